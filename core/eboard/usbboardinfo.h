// One serial port as the system describes it, and, once it answered the probe, one board found
// on it.
#pragma once

#include <QString>

class QSerialPortInfo;

struct UsbBoardInfo
{
    QString portName;
    QString systemLocation;
    QString description;
    // Set only for a board that answered: "Millennium USB Serial".
    QString name;
    QString manufacturer;
    QString serialNumber;
    bool hasVendorIdentifier = false;
    bool hasProductIdentifier = false;
    quint16 vendorIdentifier = 0;
    quint16 productIdentifier = 0;

    static UsbBoardInfo fromPort(const QSerialPortInfo &port);

    bool isNull() const { return portName.isEmpty(); }
    // A port a board may sit behind: the board's own port name, or one of the USB-serial
    // bridge chips the boards use, known by its maker's text or its vendor id (systems report
    // the texts differently).
    bool isBoardCandidate() const;
};

/*
 * Copies the system's description of a serial port into a plain record, then judges from its name,
 * maker or vendor id whether the port is worth probing for a board.
 */
#include "usbboardinfo.h"

#include <QSerialPortInfo>

UsbBoardInfo UsbBoardInfo::fromPort(const QSerialPortInfo &port)
{
    UsbBoardInfo info;
    // A null port yields a default record, for which isNull() holds.
    if (port.isNull())
        return info;
    info.portName = port.portName();
    info.systemLocation = port.systemLocation();
    info.description = port.description();
    info.manufacturer = port.manufacturer();
    info.serialNumber = port.serialNumber();
    info.hasVendorIdentifier = port.hasVendorIdentifier();
    info.hasProductIdentifier = port.hasProductIdentifier();
    info.vendorIdentifier = port.vendorIdentifier();
    info.productIdentifier = port.productIdentifier();
    return info;
}

bool UsbBoardInfo::isBoardCandidate() const
{
    if (portName.contains(QLatin1String("MILLENNIUMCHESS")))
        return true;
    static const char *const makers[] = {"FTDI", "Silicon Labs", "wch.cn"};
    // The whole text must match, case included.
    for (const char *maker : makers)
        if (manufacturer == QLatin1String(maker))
            return true;
    // FTDI, Silicon Labs and WCH (QinHeng).
    static const quint16 vendors[] = {0x0403, 0x10C4, 0x1A86};
    // An id counts only when the system reported one; otherwise the field holds no information.
    if (hasVendorIdentifier)
        for (quint16 vendor : vendors)
            if (vendorIdentifier == vendor)
                return true;
    return false;
}

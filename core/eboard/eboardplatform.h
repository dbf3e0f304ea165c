// What the board code asks of the machine, each behind a hook that tests and tools replace:
// the list of serial ports, the Bluetooth LE transport, the permission to use Bluetooth and
// the system beep.
#pragma once

#include "usbboardinfo.h"

#include <QList>

#include <functional>

class BluetoothTransport;
class QObject;

// The system's answer on the use of Bluetooth. Linux asks nothing, so the default grants it.
class BluetoothPermission
{
public:
    enum Status { Undetermined, Granted, Denied };

    virtual ~BluetoothPermission() = default;
    virtual Status status() const = 0;
    // Asks the user; the answer arrives later through the event loop.
    virtual void request(QObject *context, std::function<void(bool granted)> answer) = 0;
};

class EboardPlatform
{
public:
    using PortLister = std::function<QList<UsbBoardInfo>()>;
    using TransportFactory = std::function<BluetoothTransport *(QObject *parent)>;

    // Every serial port the system lists, in its order.
    static QList<UsbBoardInfo> availablePorts();
    static void setPortLister(PortLister lister);

    static BluetoothTransport *createBluetoothTransport(QObject *parent);
    static void setBluetoothTransportFactory(TransportFactory factory);

    static BluetoothPermission *bluetoothPermission();
    // Not owned; null restores the default.
    static void setBluetoothPermission(BluetoothPermission *permission);

    static void beep();
    static void setBeep(std::function<void()> beep);

    // Back to the system's own ports, Qt's transport, the granted permission and no beep.
    static void reset();
};

/*
 * Keeps the replaceable services of the machine in file-wide variables that the static methods
 * share, so a hook set once applies to the whole process. The port list, the transport and the
 * permission fall back to a default when their hook is empty, while an empty beep hook means
 * silence.
 */
#include "eboardplatform.h"

#include "qtbluetoothtransport.h"

#include <QSerialPortInfo>

namespace {

class GrantedPermission : public BluetoothPermission
{
public:
    Status status() const override { return Granted; }
    // Answers before it returns and ignores the context, so the caller's callback runs inside the
    // call to request().
    void request(QObject *, std::function<void(bool)> answer) override { answer(true); }
};

GrantedPermission g_granted;
EboardPlatform::PortLister g_portLister;
EboardPlatform::TransportFactory g_transportFactory;
BluetoothPermission *g_permission = nullptr;
std::function<void()> g_beep;

} // namespace

QList<UsbBoardInfo> EboardPlatform::availablePorts()
{
    if (g_portLister)
        return g_portLister();
    QList<UsbBoardInfo> ports;
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts())
        ports.append(UsbBoardInfo::fromPort(port));
    return ports;
}

void EboardPlatform::setPortLister(PortLister lister)
{
    g_portLister = std::move(lister);
}

BluetoothTransport *EboardPlatform::createBluetoothTransport(QObject *parent)
{
    if (g_transportFactory)
        return g_transportFactory(parent);
    return new QtBluetoothTransport(parent);
}

void EboardPlatform::setBluetoothTransportFactory(TransportFactory factory)
{
    g_transportFactory = std::move(factory);
}

BluetoothPermission *EboardPlatform::bluetoothPermission()
{
    // The default is a static object, so callers must not delete what they get here.
    return g_permission ? g_permission : &g_granted;
}

void EboardPlatform::setBluetoothPermission(BluetoothPermission *permission)
{
    g_permission = permission;
}

void EboardPlatform::beep()
{
    if (g_beep)
        g_beep();
}

void EboardPlatform::setBeep(std::function<void()> beep)
{
    g_beep = std::move(beep);
}

void EboardPlatform::reset()
{
    // An empty std::function tests false, which brings back the fallback branches above.
    g_portLister = nullptr;
    g_transportFactory = nullptr;
    g_permission = nullptr;
    g_beep = nullptr;
}

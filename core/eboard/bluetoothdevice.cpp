/*
 * Wraps one scan result and turns its UUID or hardware address into one comparable identifier
 * string.
 */
#include "bluetoothdevice.h"

#include <QBluetoothAddress>

BluetoothDevice::BluetoothDevice(const QBluetoothDeviceInfo &device)
    : m_device(device)
{ }

QString BluetoothDevice::getAddress() const
{
    const QBluetoothUuid uuid = m_device.deviceUuid();
    if (!uuid.isNull())
        return uuid.toString();
    return m_device.address().toString();
}

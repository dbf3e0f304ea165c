// One Bluetooth device as a scan reported it.
#pragma once

#include <QBluetoothDeviceInfo>
#include <QObject>

class BluetoothDevice : public QObject
{
    Q_OBJECT

public:
    BluetoothDevice() = default;
    explicit BluetoothDevice(const QBluetoothDeviceInfo &device);

    QBluetoothDeviceInfo getDevice() const { return m_device; }
    QString getName() const { return m_device.name(); }
    // The device's identifier: its UUID where the system hides the hardware address, else
    // (BlueZ gives a null UUID) the address.
    QString getAddress() const;
    void setDevice(const QBluetoothDeviceInfo &device) { m_device = device; }

private:
    QBluetoothDeviceInfo m_device;
};

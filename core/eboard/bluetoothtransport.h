// What the board driver needs of Bluetooth LE: a scan, one central connection, the discovery
// of one service and its details, writes with response, notifications and descriptor writes.
// Characteristics are named by their UUIDs, so that a stand-in can play the peer.
#pragma once

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothUuid>
#include <QLowEnergyCharacteristic>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QObject>

class BluetoothTransport : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Low Energy devices only; the scan ends by itself after the timeout.
    virtual void startScan(int timeoutMs) = 0;
    virtual void stopScan() = 0;

    // Makes a central connection to the device, dropping any previous one first.
    virtual void connectToDevice(const QBluetoothDeviceInfo &device) = 0;
    virtual bool hasController() const = 0;
    virtual bool isUnconnected() const = 0;
    virtual void disconnectFromDevice() = 0;
    virtual void discoverServices() = 0;
    virtual QString controllerErrorString() const = 0;

    // Opens the service of the connected device; false when the device does not offer it.
    virtual bool createService(const QBluetoothUuid &service) = 0;
    virtual bool hasService() const = 0;
    virtual void discoverDetails() = 0;
    virtual bool hasCharacteristic(const QBluetoothUuid &characteristic) const = 0;
    virtual QLowEnergyCharacteristic::PropertyTypes characteristicProperties(
        const QBluetoothUuid &characteristic) const = 0;
    // Whether the characteristic carries the client configuration descriptor of notifications.
    virtual bool hasNotificationDescriptor(const QBluetoothUuid &characteristic) const = 0;
    virtual void writeCharacteristic(const QBluetoothUuid &characteristic, const QByteArray &value) = 0;
    virtual void writeNotificationDescriptor(const QBluetoothUuid &characteristic, const QByteArray &value)
        = 0;

    // Both are released once the current signal delivery has returned, since the driver
    // releases them from their own signals.
    virtual void releaseService() = 0;
    virtual void releaseController() = 0;

signals:
    void deviceDiscovered(const QBluetoothDeviceInfo &device);
    void scanErrorOccurred(QBluetoothDeviceDiscoveryAgent::Error error);
    // The scan ended by its timeout or was stopped.
    void scanFinished();

    void connected();
    void controllerErrorOccurred(QLowEnergyController::Error error);
    void disconnected();
    void serviceDiscovered(const QBluetoothUuid &service);
    void serviceDiscoveryFinished();

    void serviceStateChanged(QLowEnergyService::ServiceState state);
    void characteristicChanged(const QBluetoothUuid &characteristic, const QByteArray &value);
    void characteristicWritten(const QBluetoothUuid &characteristic, const QByteArray &value);
    void serviceErrorOccurred(QLowEnergyService::ServiceError error);
    // A descriptor write was confirmed; `notificationDescriptor` tells whether it was the
    // characteristic's notification descriptor.
    void descriptorWritten(
        const QBluetoothUuid &characteristic, bool notificationDescriptor, const QByteArray &value);
};

// The Bluetooth LE transport over Qt Bluetooth: a discovery agent, one central controller and
// one service object.
#pragma once

#include "bluetoothtransport.h"

#include <QPointer>

// Holds at most one link at a time: connecting to another device discards the current controller
// and service. Calls that need a missing controller or service do nothing or return an empty,
// false or null answer.
class QtBluetoothTransport : public BluetoothTransport
{
    Q_OBJECT

public:
    explicit QtBluetoothTransport(QObject *parent = nullptr);
    ~QtBluetoothTransport() override;

    void startScan(int timeoutMs) override;
    void stopScan() override;

    void connectToDevice(const QBluetoothDeviceInfo &device) override;
    bool hasController() const override { return m_controller != nullptr; }
    bool isUnconnected() const override;
    void disconnectFromDevice() override;
    void discoverServices() override;
    QString controllerErrorString() const override;

    bool createService(const QBluetoothUuid &service) override;
    bool hasService() const override { return m_service != nullptr; }
    void discoverDetails() override;
    bool hasCharacteristic(const QBluetoothUuid &characteristic) const override;
    QLowEnergyCharacteristic::PropertyTypes characteristicProperties(
        const QBluetoothUuid &characteristic) const override;
    bool hasNotificationDescriptor(const QBluetoothUuid &characteristic) const override;
    void writeCharacteristic(const QBluetoothUuid &characteristic, const QByteArray &value) override;
    void writeNotificationDescriptor(const QBluetoothUuid &characteristic, const QByteArray &value) override;

    // Both may be called repeatedly and from slots of the object being released, as deletion is
    // deferred.
    void releaseService() override;
    void releaseController() override;

private:
    QLowEnergyCharacteristic characteristic(const QBluetoothUuid &uuid) const;
    // Finds the characteristic a written descriptor belongs to before passing the signal on.
    void reportDescriptorWritten(const QLowEnergyDescriptor &descriptor, const QByteArray &value);

    // Created in the constructor and owned through the QObject parent, so it is not null during
    // use.
    QBluetoothDeviceDiscoveryAgent *m_agent;
    // QPointer turns null when the object is destroyed elsewhere, which keeps the null checks
    // valid.
    QPointer<QLowEnergyController> m_controller;
    QPointer<QLowEnergyService> m_service;
};

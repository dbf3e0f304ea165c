/*
 * Carries out BluetoothTransport's operations with Qt Bluetooth objects and passes their signals
 * on as its own. The discovery agent lives as long as the transport, while the controller is
 * replaced on each connection and the service on each createService(). A session runs from
 * scanning through connectToDevice(), discoverServices(), createService() and discoverDetails() to
 * reads and writes, each step waiting for the signal of the one before. Characteristics are named
 * by UUID towards the outside and looked up in the current service at every use.
 */
#include "qtbluetoothtransport.h"

#include <QLowEnergyDescriptor>

QtBluetoothTransport::QtBluetoothTransport(QObject *parent)
    : BluetoothTransport(parent)
    , m_agent(new QBluetoothDeviceDiscoveryAgent(this))
{
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
        &BluetoothTransport::deviceDiscovered);
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this,
        &BluetoothTransport::scanErrorOccurred);
    // A scan that runs out and one that is stopped both end in scanFinished, so listeners need
    // only one path for the end.
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::finished, this, &BluetoothTransport::scanFinished);
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::canceled, this, &BluetoothTransport::scanFinished);
}

QtBluetoothTransport::~QtBluetoothTransport()
{
    // The service goes before the controller it was created from. Either pointer may be null,
    // which delete accepts.
    delete m_service;
    delete m_controller;
}

void QtBluetoothTransport::startScan(int timeoutMs)
{
    m_agent->setLowEnergyDiscoveryTimeout(timeoutMs);
    // Without an adapter Qt reports the error from inside start().
    m_agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
}

void QtBluetoothTransport::stopScan()
{
    if (m_agent->isActive())
        m_agent->stop();
}

void QtBluetoothTransport::connectToDevice(const QBluetoothDeviceInfo &device)
{
    // The old service and controller are dropped before new ones exist, so a late signal from the
    // previous link cannot pass for one of the new link. The old controller is still attached
    // while it disconnects, so listeners may hear disconnected during this call.
    releaseService();
    if (m_controller && m_controller->state() != QLowEnergyController::UnconnectedState)
        m_controller->disconnectFromDevice();
    releaseController();

    m_controller = QLowEnergyController::createCentral(device, this);
    // Everything is connected before connectToDevice() starts, so that no early signal is lost.
    connect(m_controller, &QLowEnergyController::connected, this, &BluetoothTransport::connected);
    connect(m_controller, &QLowEnergyController::errorOccurred, this,
        &BluetoothTransport::controllerErrorOccurred);
    connect(m_controller, &QLowEnergyController::disconnected, this, &BluetoothTransport::disconnected);
    connect(
        m_controller, &QLowEnergyController::serviceDiscovered, this, &BluetoothTransport::serviceDiscovered);
    connect(m_controller, &QLowEnergyController::discoveryFinished, this,
        &BluetoothTransport::serviceDiscoveryFinished);
    m_controller->connectToDevice();
}

bool QtBluetoothTransport::isUnconnected() const
{
    return !m_controller || m_controller->state() == QLowEnergyController::UnconnectedState;
}

void QtBluetoothTransport::disconnectFromDevice()
{
    if (m_controller)
        m_controller->disconnectFromDevice();
}

void QtBluetoothTransport::discoverServices()
{
    if (m_controller)
        m_controller->discoverServices();
}

QString QtBluetoothTransport::controllerErrorString() const
{
    return m_controller ? m_controller->errorString() : QString();
}

bool QtBluetoothTransport::createService(const QBluetoothUuid &service)
{
    // The previous service is gone even when this call fails, so after false hasService() is false
    // too.
    releaseService();
    if (!m_controller)
        return false;
    m_service = m_controller->createServiceObject(service, this);
    if (!m_service)
        return false;
    connect(m_service, &QLowEnergyService::stateChanged, this, &BluetoothTransport::serviceStateChanged);
    // The lambdas replace Qt's characteristic object by its UUID. Passing this as context lets
    // releaseService() cut them off together with the other connections.
    connect(m_service, &QLowEnergyService::characteristicChanged, this,
        [this](const QLowEnergyCharacteristic &c, const QByteArray &value) {
            emit characteristicChanged(c.uuid(), value);
        });
    connect(m_service, &QLowEnergyService::characteristicWritten, this,
        [this](const QLowEnergyCharacteristic &c, const QByteArray &value) {
            emit characteristicWritten(c.uuid(), value);
        });
    connect(m_service, &QLowEnergyService::errorOccurred, this, &BluetoothTransport::serviceErrorOccurred);
    connect(m_service, &QLowEnergyService::descriptorWritten, this,
        &QtBluetoothTransport::reportDescriptorWritten);
    return true;
}

void QtBluetoothTransport::discoverDetails()
{
    if (m_service)
        m_service->discoverDetails(QLowEnergyService::FullDiscovery);
}

// Without a service this returns a default, invalid characteristic, so the queries built on it
// answer false or no properties instead of needing checks of their own.
QLowEnergyCharacteristic QtBluetoothTransport::characteristic(const QBluetoothUuid &uuid) const
{
    return m_service ? m_service->characteristic(uuid) : QLowEnergyCharacteristic();
}

bool QtBluetoothTransport::hasCharacteristic(const QBluetoothUuid &uuid) const
{
    return characteristic(uuid).isValid();
}

QLowEnergyCharacteristic::PropertyTypes QtBluetoothTransport::characteristicProperties(
    const QBluetoothUuid &uuid) const
{
    return characteristic(uuid).properties();
}

bool QtBluetoothTransport::hasNotificationDescriptor(const QBluetoothUuid &uuid) const
{
    return characteristic(uuid).clientCharacteristicConfiguration().isValid();
}

void QtBluetoothTransport::writeCharacteristic(const QBluetoothUuid &uuid, const QByteArray &value)
{
    // A write to an unknown characteristic is dropped without a signal, so a caller waiting for
    // characteristicWritten should ask hasCharacteristic() first. WriteWithResponse is what makes
    // that confirmation arrive.
    const QLowEnergyCharacteristic c = characteristic(uuid);
    if (m_service && c.isValid())
        m_service->writeCharacteristic(c, value, QLowEnergyService::WriteWithResponse);
}

void QtBluetoothTransport::writeNotificationDescriptor(const QBluetoothUuid &uuid, const QByteArray &value)
{
    const QLowEnergyDescriptor descriptor = characteristic(uuid).clientCharacteristicConfiguration();
    if (m_service && descriptor.isValid())
        m_service->writeDescriptor(descriptor, value);
}

void QtBluetoothTransport::reportDescriptorWritten(
    const QLowEnergyDescriptor &descriptor, const QByteArray &value)
{
    if (!m_service)
        return;
    // Qt reports only the descriptor, so its owner is found by searching the service. The flag
    // tells whether it is the one that switches notifications; with no owner found, a null UUID
    // and false are sent.
    for (const QLowEnergyCharacteristic &c : m_service->characteristics()) {
        if (c.descriptors().contains(descriptor)) {
            emit descriptorWritten(c.uuid(), c.clientCharacteristicConfiguration() == descriptor, value);
            return;
        }
    }
    emit descriptorWritten(QBluetoothUuid(), false, value);
}

// May run inside a slot called by the service itself, where a direct delete would destroy the
// sender during its own signal. Signals are cut first, deletion waits for the event loop, and the
// cleared pointer makes hasService() false at once.
void QtBluetoothTransport::releaseService()
{
    if (!m_service)
        return;
    m_service->disconnect(this);
    m_service->deleteLater();
    m_service = nullptr;
}

// Works like releaseService() but does not close the link itself; connectToDevice() asks for the
// disconnect beforehand.
void QtBluetoothTransport::releaseController()
{
    if (!m_controller)
        return;
    m_controller->disconnect(this);
    m_controller->deleteLater();
    m_controller = nullptr;
}

// The Bluetooth LE link: boards offer a serial service whose write characteristic takes the
// protocol's messages and whose notify characteristic carries the replies. The driver scans
// for Low Energy devices, connects to the chosen board as a central, turns notifications on
// and then uses the link as it uses the USB one. The machine is kept from idle sleep while
// the link is up.
#include "eboard.h"

#include "bluetoothdevice.h"
#include "bluetoothtransport.h"
#include "boardlog.h"
#include "eboardplatform.h"
#include "log.h"
#include "os.h"
#include "services.h"

namespace {

// An upper limit only: addDeviceBLE() stops the scan as soon as it accepts a board.
constexpr int ScanTimeoutMs = 30000;

// Held for the whole process, as the system's inhibitor is.
bool g_sleepPrevented = false;

// The length is given explicitly because the values contain zero bytes, at which a plain C string
// would end. Bit 0 of this little-endian descriptor value turns notifications on.
const QByteArray NotificationsOn("\x01\x00", 2);
const QByteArray NotificationsOff("\x00\x00", 2);

} // namespace

// The words may stand anywhere in the name, so extra text around them does not hide a board.
bool Eboard::isBoardName(const QString &name)
{
    // Boards advertise "MILLENNIUM CHESS"; the other spelling is kept as well.
    return name.contains(QLatin1String("MILLENNIUM"))
        && (name.contains(QLatin1String("CHESS")) || name.contains(QLatin1String("ZEREZ")));
}

void Eboard::discoverBLEZerezBoards()
{
    if (m_bleStatus == BleScanning) {
        boardLog()->warning(LogArea::Eboard, QStringLiteral("BLE: Scan in progress, ignore scan request"));
        emit errorFromEBoardBLE(
            ScanInProgressBLE, QStringLiteral("!!! Scan in progress, ignore scan request"));
        return;
    }
    // This deletes the devices found earlier, so pointers obtained from getBLEZerezBoards() must
    // not be kept across a new discovery.
    releaseBleBoards();
    // Set before the permission is settled, so that a second request made while the user is still
    // being asked is turned away above.
    m_bleStatus = BleScanning;
    boardLog()->debug(LogArea::Eboard, QStringLiteral("BLE: Discovery - Scanning for devices..."));

    auto startScan = [this] {
        boardLog()->information(LogArea::Eboard, QStringLiteral("Bluetooth permission granted."));
        m_transport->startScan(ScanTimeoutMs);
    };
    // A refusal ends the scan as a failed one, so that a later discovery is not turned away
    // as a scan in progress.
    auto refuse = [this] {
        boardLog()->information(LogArea::Eboard, QStringLiteral("Bluetooth permission denied."));
        // An answer that arrives after the status has moved on must not overwrite the newer state.
        if (m_bleStatus != BleScanning)
            return;
        m_bleStatus = BleScanFailed;
        emit zerezBoardBLEUpdates();
    };
    BluetoothPermission *permission = EboardPlatform::bluetoothPermission();
    switch (permission->status()) {
    case BluetoothPermission::Undetermined:
        boardLog()->information(LogArea::Eboard, QStringLiteral("Requesting Bluetooth permission..."));
        permission->request(this, [startScan, refuse](bool granted) {
            if (granted)
                startScan();
            else
                refuse();
        });
        break;
    case BluetoothPermission::Granted:
        startScan();
        break;
    case BluetoothPermission::Denied:
        refuse();
        break;
    }
}

// Handles each device the scan reports: an accepted board is added to the list and ends the scan,
// while other named Low Energy devices are only logged.
void Eboard::addDeviceBLE(const QBluetoothDeviceInfo &device)
{
    if (!device.isValid()
        || !(device.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration))
        return;
    const QString name = device.name();
    if (isBoardName(name)) {
        auto *board = new BluetoothDevice(device);
        // With a filter set, a board with another identifier is dropped and the scan goes on, so
        // the wanted board can still turn up.
        if (!m_bleFilter.isEmpty() && board->getAddress() != m_bleFilter) {
            boardLog()->information(LogArea::Eboard,
                QStringLiteral("BLE: Ignored eBoard %1 at %2, not the board last connected")
                    .arg(name, board->getAddress()));
            delete board;
            return;
        }
        boardLog()->information(LogArea::Eboard, QStringLiteral("BLE: Found eBoard M2000 %1").arg(name));
        m_bleBoards.append(board);
        emit zerezBoardBLEUpdates();
        // The status stays BleScanning here; deviceScanFinishedBLE() changes it when the transport
        // reports the end of the scan.
        m_transport->stopScan();
        return;
    }
    if (!name.isEmpty())
        boardLog()->information(LogArea::Eboard,
            QStringLiteral("BLE: Discovered BLE device %1 at %2")
                .arg(name, BluetoothDevice(device).getAddress()));
}

void Eboard::deviceScanFinishedBLE()
{
    // The end of a scan may be reported after a scan error, or after a connection was begun on the
    // board just found; neither status may be replaced by BleScanFinished.
    if (m_bleStatus != BleScanning)
        return;
    boardLog()->information(
        LogArea::Eboard, QStringLiteral("BLE: Discovered %1 Bluetooth eBoards").arg(m_bleBoards.size()));
    m_bleStatus = BleScanFinished;
    emit zerezBoardBLEUpdates();
}

void Eboard::deviceScanErrorBLE(QBluetoothDeviceDiscoveryAgent::Error error)
{
    if (error == QBluetoothDeviceDiscoveryAgent::InputOutputError) {
        emit errorFromEBoardBLE(DeviceInputOutputError,
            QStringLiteral("Writing or reading from the device resulted in an error."));
        boardLog()->warning(
            LogArea::Eboard, QStringLiteral("BLE: writing or reading from the device resulted in an error."));
    } else if (error == QBluetoothDeviceDiscoveryAgent::PoweredOffError) {
        emit errorFromEBoardBLE(AdaptorPoweredOff,
            QStringLiteral("The Bluetooth adaptor is powered off, power it on before doing discovery."));
        boardLog()->warning(LogArea::Eboard,
            QStringLiteral("BLE: Bluetooth adaptor is powered off, power it on before doing discovery."));
    } else {
        emit errorFromEBoardBLE(UnknownBLEError, QStringLiteral("An unknown BLE error has occurred."));
        boardLog()->warning(
            LogArea::Eboard, QStringLiteral("BLE: An Unknown BLE error has occurred. %1").arg(int(error)));
    }
    // The failed status also lets a later discovery start, since only BleScanning blocks one.
    m_bleStatus = BleScanFailed;
    emit zerezBoardBLEUpdates();
}

// Looks the identifier up among the boards found and copies the match into m_bleDevice. The copy
// is needed because the list entries are deleted on disconnect and by each new discovery. An
// identifier that is not listed leaves the device chosen earlier in place, so the same board can
// be connected again after its list entry is gone.
void Eboard::connectToBLEZerezBoard(const QString &identifier)
{
    for (BluetoothDevice *board : std::as_const(m_bleBoards)) {
        if (board->getAddress() == identifier) {
            m_bleDevice->setDevice(board->getDevice());
            break;
        }
    }
    // A device info that was never filled is invalid, so this catches a first call whose
    // identifier matches no board.
    if (!m_bleDevice->getDevice().isValid()) {
        boardLog()->warning(LogArea::Eboard, QStringLiteral("BLE: Not a valid device"));
        emit errorFromEBoardBLE(InvalidDevice, QStringLiteral("Not a valid device"));
        return;
    }
    // The transport drops any previous service and connection before it connects anew.
    m_bleStatus = BleConnecting;
    // Taken from the device rather than from the argument, so it names the device that is really
    // being connected.
    m_bleDeviceId = m_bleDevice->getAddress();
    boardLog()->debug(LogArea::Eboard, QStringLiteral("DEVICE_BLE_CONNECTING"));
    m_transport->connectToDevice(m_bleDevice->getDevice());
}

// The steps from here to a ready link are driven by signals: service discovery, then
// serviceScanDoneBLE() opens the service, then serviceStateChangedBLE() checks its characteristics
// and sets BleReady.
void Eboard::deviceConnectedBLE()
{
    boardLog()->debug(LogArea::Eboard, QStringLiteral("BLE: deviceConnectedBLE %1").arg(m_bleStatus));
    m_bleStatus = BleDiscoveringServices;
    m_transport->discoverServices();
}

void Eboard::serviceDiscoveredBLE(const QBluetoothUuid &gatt)
{
    // Other services of the device are passed over; the status then stays BleDiscoveringServices,
    // by which serviceScanDoneBLE() knows that nothing was found.
    if (getUUID(gatt) != getUUID(ServiceUuid))
        return;
    boardLog()->information(LogArea::Eboard, QStringLiteral("BLE: M2000 eBoard service discovered."));
    m_bleStatus = BleServiceFound;
    m_serviceUuid = gatt;
}

void Eboard::serviceScanDoneBLE()
{
    if (m_bleStatus == BleServiceFound) {
        boardLog()->debug(LogArea::Eboard, QStringLiteral("BLE: Connecting to M2000 service..."));
        m_transport->createService(m_serviceUuid);
    }
    // This one test covers both a service that was not discovered and one that could not be
    // opened.
    if (!m_transport->hasService()) {
        m_bleStatus = BleServiceNotFound;
        boardLog()->warning(LogArea::Eboard, QStringLiteral("BLE: M2000 Service not found."));
        emit errorFromEBoardBLE(ServiceNotFound, QStringLiteral("Service not found"));
        return;
    }
    m_bleStatus = BleDiscoveringDetails;
    m_transport->discoverDetails();
}

void Eboard::serviceStateChangedBLE(QLowEnergyService::ServiceState state)
{
    boardLog()->debug(LogArea::Eboard, QStringLiteral("BLE: ServiceBLE state changed to %1").arg(int(state)));
    // Other states, such as the discovery being under way, are only logged; the characteristics
    // can be examined only once the details are known.
    if (state != QLowEnergyService::RemoteServiceDiscovered)
        return;

    if (!m_transport->hasCharacteristic(WriteCharacteristicUuid)) {
        boardLog()->warning(LogArea::Eboard, QStringLiteral("BLE: M2000 TRANS_RX INVALID"));
        // Any status but BleReady makes the disconnect skip the lights and the notification write,
        // which this service cannot carry. The disconnect then leaves BleDisconnected behind, and
        // the error is reported after the clean-up.
        m_bleStatus = BleServiceIncomplete;
        disconnectBLEZerezBoard();
        emit errorFromEBoardBLE(ServiceIncomplete, QStringLiteral("Service RX incomplete"));
        return;
    }
    boardLog()->debug(LogArea::Eboard,
        QStringLiteral("BLE: eBoard properties: %1")
            .arg(
                getCharacteristicProperties(m_transport->characteristicProperties(WriteCharacteristicUuid))));

    const bool haveNotify = m_transport->hasCharacteristic(NotifyCharacteristicUuid);
    // Replies arrive as notifications, so a characteristic without the descriptor that turns them
    // on is as useless as a missing one.
    if (!haveNotify || !m_transport->hasNotificationDescriptor(NotifyCharacteristicUuid)) {
        boardLog()->warning(LogArea::Eboard,
            haveNotify ? QStringLiteral("BLE: M2000 TRANS_TX No notification")
                       : QStringLiteral("BLE: M2000 TRANS_TX INVALID"));
        m_bleStatus = BleServiceIncomplete;
        disconnectBLEZerezBoard();
        emit errorFromEBoardBLE(ServiceIncomplete, QStringLiteral("Service TX incomplete"));
        return;
    }

    // The status comes before the opening sequence because writeM2000Value() chooses this link
    // only at BleReady.
    m_bleStatus = BleReady;
    setDisableSleep(true);
    m_transport->writeNotificationDescriptor(NotifyCharacteristicUuid, NotificationsOn);
    // The opening sequence starts at once, before the descriptor write is confirmed.
    m2000Ready();
    emit zerezBoardBLEUpdates();
}

void Eboard::receiveM2000ZerezBoardValue(const QBluetoothUuid &characteristic, const QByteArray &value)
{
    if (characteristic != NotifyCharacteristicUuid && characteristic != WriteCharacteristicUuid)
        return;
    for (char byte : value)
        if (!m2000ReceiveByte((unsigned char)byte))
            break;
}

// The confirmation is only logged; no later step waits for it.
void Eboard::confirmedDescriptorWriteBLE(
    const QBluetoothUuid &characteristic, bool notificationDescriptor, const QByteArray &value)
{
    if (!notificationDescriptor || characteristic != NotifyCharacteristicUuid) {
        boardLog()->debug(LogArea::Eboard, QStringLiteral("BLE: unknown write descriptor"));
        return;
    }
    if (value == NotificationsOn)
        boardLog()->debug(LogArea::Eboard, QStringLiteral("BLE: notifications now ON"));
    else if (value == NotificationsOff)
        boardLog()->debug(LogArea::Eboard, QStringLiteral("BLE: notifications now OFF"));
    else
        boardLog()->debug(LogArea::Eboard, QStringLiteral("BLE: notifications unknown/invalid"));
}

// Does not check the status itself; writeM2000Value() has done so before calling it.
void Eboard::writeM2000CharacteristicValue(const QByteArray &message)
{
    m_transport->writeCharacteristic(WriteCharacteristicUuid, message);
}

void Eboard::disconnectBLEZerezBoard()
{
    boardLog()->debug(LogArea::Eboard, QStringLiteral("BLE: disconnectBLEZerezBoard %1").arg(m_bleStatus));
    // Without a controller there is nothing to take down, and no disconnect signal is emitted.
    if (!m_transport || !m_transport->hasController())
        return;
    // Both writes need a working link, so they come before the disconnect, and only when the link
    // had become ready.
    if (m_transport->hasService() && m_bleStatus == BleReady) {
        forceLedsOff();
        if (m_transport->hasNotificationDescriptor(NotifyCharacteristicUuid))
            m_transport->writeNotificationDescriptor(NotifyCharacteristicUuid, NotificationsOff);
    }
    m_transport->disconnectFromDevice();
    // The clean-up runs at once instead of waiting for the transport's signal; the destructor
    // depends on this, as it cuts the signals right afterwards.
    deviceDisconnectedBLE();
}

// The common end of a Bluetooth link, whether closed on request, dropped by the peer or broken by
// a controller or service error. It can run more than once for one connection, so its steps must
// bear repetition.
void Eboard::deviceDisconnectedBLE()
{
    boardLog()->debug(LogArea::Eboard, QStringLiteral("BLE: deviceDisconnectedBLE %1").arg(m_bleStatus));
    m_transport->releaseService();
    // After an error the connection may still stand, so it is closed before its controller is
    // released; after a drop by the peer this is skipped.
    if (!m_transport->isUnconnected())
        m_transport->disconnectFromDevice();
    m_transport->releaseController();
    // Status and list are settled before the signals go out, so a receiver sees the final state.
    // m_bleDevice keeps its copy of the device for a reconnection.
    m_bleStatus = BleDisconnected;
    releaseBleBoards();
    emit disconnectedFromEBoardBLE();
    emit zerezBoardBLEUpdates();
    setDisableSleep(false);
}

void Eboard::deviceErrorReceivedBLE(QLowEnergyController::Error error)
{
    // Without this test a report of no error would tear down a working link.
    if (error == QLowEnergyController::NoError)
        return;
    boardLog()->warning(LogArea::Eboard, m_transport->controllerErrorString());
    deviceDisconnectedBLE();
}

void Eboard::serviceErrorBLE(QLowEnergyService::ServiceError error)
{
    boardLog()->error(
        LogArea::Eboard, QStringLiteral("BLE: Service error %1 %2").arg(int(error)).arg(m_bleStatus));
    deviceDisconnectedBLE();
}

// Lists the set flags in the table's order. Each name brings its own leading space, so Write with
// WriteNoResponse gives " Write WriteNoResp", and no flags give an empty text.
QString Eboard::getCharacteristicProperties(QLowEnergyCharacteristic::PropertyTypes properties)
{
    static const struct
    {
        QLowEnergyCharacteristic::PropertyType property;
        const char *name;
    } names[] = {
        {QLowEnergyCharacteristic::Read, " Read"},
        {QLowEnergyCharacteristic::Write, " Write"},
        {QLowEnergyCharacteristic::Notify, " Notify"},
        {QLowEnergyCharacteristic::Indicate, " Indicate"},
        {QLowEnergyCharacteristic::ExtendedProperty, " ExtendedProperty"},
        {QLowEnergyCharacteristic::Broadcasting, " Broadcast"},
        {QLowEnergyCharacteristic::WriteNoResponse, " WriteNoResp"},
        {QLowEnergyCharacteristic::WriteSigned, " WriteSigned"},
    };
    QString text;
    for (const auto &entry : names)
        if (properties & entry.property)
            text += QLatin1String(entry.name);
    return text;
}

// Gives one lower-case spelling per UUID, so that two can be compared as text. UUIDs built on the
// Bluetooth base are shortened: 0000180f-0000-1000-8000-00805f9b34fb becomes "0x180f".
QString Eboard::getUUID(const QBluetoothUuid &uuid)
{
    bool ok = false;
    const quint16 short16 = uuid.toUInt16(&ok);
    if (ok)
        return QStringLiteral("0x") + QString::number(short16, 16);
    // Reached by base UUIDs whose number exceeds 16 bits, and by full 128-bit ones, for which this
    // conversion fails too.
    const quint32 short32 = uuid.toUInt32(&ok);
    if (ok)
        return QStringLiteral("0x") + QString::number(short32, 16);
    return uuid.toString(QUuid::WithoutBraces).toLower();
}

void Eboard::setDisableSleep(bool disable)
{
    // Passes on changes only, so repeated clean-ups do not release the inhibitor twice.
    if (disable == g_sleepPrevented)
        return;
    OS::preventSleep(disable);
    g_sleepPrevented = disable;
}

void Eboard::releaseBleBoards()
{
    qDeleteAll(m_bleBoards);
    // qDeleteAll() leaves the dead pointers in the list, so it must be cleared at once.
    m_bleBoards.clear();
}

/*
 * Runs board tests without hardware. For Bluetooth, a factory hook gives each new driver a
 * FakeTransport; what the driver writes is recorded at once, reaches the simulator on a later turn
 * of the event loop, and the replies come back the same way as notifications. Tests must therefore
 * process events, with waitFor() or spin(), before they look for an answer. For serial lines,
 * socat joins two pseudo-terminals and a simulated board answers on one of them from its own
 * thread. The environment must be set up before the fakes, because it resets the hooks they
 * install.
 */
#include "eboardtestsupport.h"

#include "bluetoothdevice.h"
#include "configuration.h"
#include "eboard.h"
#include "log.h"
#include "serialboard.h"
#include "services.h"
#include "applicationenvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>

namespace eboardtest {

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return processEventsUntil(condition, timeoutMs);
}

void spin(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        // This returns at once when nothing is pending, so the short sleep keeps the loop from
        // using a whole processor core.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

QByteArray plain(const QByteArray &bytes)
{
    QByteArray text;
    // Example: 'V' is 0x56 with four bits set, so odd parity sends it as 0xD6, and the mask gives
    // 0x56 back. 'W', 0x57, has five bits set and travels unchanged.
    for (char c : bytes)
        text += char(c & 0x7F);
    return text;
}

QByteArray reply(char letter, const QByteArray &text)
{
    BoardSimulator board;
    QByteArray bytes;
    // The lambda runs directly inside sendReply(), so the bytes are there when it returns. Each
    // signal replaces the bytes of the one before.
    QObject::connect(&board, &BoardSimulator::sent, [&bytes](const QByteArray &sent) { bytes = sent; });
    board.sendReply(letter, text);
    return bytes;
}

TestEnvironment::TestEnvironment()
    : m_log(new Log)
{
    const QString path = m_dir.path();
    // The paths must be set before the Configuration is made, as QSettings applies them only to
    // objects created afterwards. Otherwise the tests would write to the user's own settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path + QStringLiteral("/settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path + QStringLiteral("/settings"));
    Services::add(new Configuration);
    Services::add(static_cast<AbstractLog *>(m_log));
    EboardPlatform::reset();
    // The variable only has to exist, even with an empty value, for the log to be copied to
    // standard error.
    if (qEnvironmentVariableIsSet("EBOARD_TEST_LOG"))
        QObject::connect(m_log, &AbstractLog::messageLogged,
            [](const QString &line) { fprintf(stderr, "%s\n", qPrintable(line)); });
}

TestEnvironment::~TestEnvironment()
{
    EboardPlatform::reset();
    // A silent log takes the place of the kept one, so that code running between tests still finds
    // a log.
    Services::add(static_cast<AbstractLog *>(new NullLog));
}

bool TestEnvironment::logged(const QString &part) const
{
    for (const QString &line : m_log->messages())
        if (line.contains(part))
            return true;
    return false;
}

PtyPair::PtyPair()
{
    m_socat.start(QStringLiteral("socat"),
        {QStringLiteral("-d"), QStringLiteral("-d"), QStringLiteral("pty,raw,echo=0"),
            QStringLiteral("pty,raw,echo=0")});
    QByteArray text;
    QElapsedTimer timer;
    timer.start();
    // With "-d -d" socat reports its progress on standard error, and this line comes once both
    // terminals are open. The text is gathered over several reads, since a line may arrive in
    // pieces; after five seconds the wait is given up.
    while (!text.contains("starting data transfer loop") && timer.elapsed() < 5000) {
        m_socat.waitForReadyRead(100);
        text += m_socat.readAllStandardError();
    }
    static const QRegularExpression ptyLine(QStringLiteral("PTY is (/dev/pts/\\d+)"));
    QStringList paths;
    for (auto it = ptyLine.globalMatch(QString::fromLatin1(text)); it.hasNext();)
        paths << it.next().captured(1);
    // Both names are set or neither, so a missing or slow socat leaves isReady() false.
    if (paths.size() == 2 && text.contains("starting data transfer loop")) {
        m_first = paths.at(0);
        m_second = paths.at(1);
    }
}

PtyPair::~PtyPair()
{
    hangUp();
}

void PtyPair::hangUp()
{
    // Makes a second call harmless, as the destructor calls this again after a test has hung up
    // itself.
    if (m_socat.state() == QProcess::NotRunning)
        return;
    // socat gets two seconds to end by itself before it is killed.
    m_socat.terminate();
    if (!m_socat.waitForFinished(2000)) {
        m_socat.kill();
        m_socat.waitForFinished(2000);
    }
}

ThreadedBoard::ThreadedBoard(const QString &path)
{
    m_thread.start();
    // An object living in the worker thread, through which calls are sent there. The SerialBoard
    // is made inside such a call because a QObject belongs to the thread that creates it, and the
    // port must get its events from the worker's loop.
    auto *home = new QObject;
    home->moveToThread(&m_thread);
    // The blocking call ensures that m_open and m_serial are set before the constructor returns.
    QMetaObject::invokeMethod(
        home,
        [this, home, path] {
            auto *serial = new SerialBoard(home);
            // A failed open still leaves a SerialBoard, so run() and the destructor work in that
            // case too; isOpen() tells the difference.
            m_open = serial->open(path);
            m_serial = serial;
        },
        Qt::BlockingQueuedConnection);
}

ThreadedBoard::~ThreadedBoard()
{
    QObject *home = m_serial ? m_serial->parent() : nullptr;
    // The board is deleted in its own thread while that loop still runs. Only then is the thread
    // stopped and waited for, as a QThread must not be destroyed while running.
    if (home)
        QMetaObject::invokeMethod(
            home, [home] { delete home; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void ThreadedBoard::run(const std::function<void(BoardSimulator &)> &call)
{
    auto *serial = static_cast<SerialBoard *>(m_serial);
    // The call may be captured by reference because the caller waits for it. Calling this from the
    // board's own thread would deadlock.
    QMetaObject::invokeMethod(
        serial, [serial, &call] { call(serial->board()); }, Qt::BlockingQueuedConnection);
}

QList<UsbBoardInfo> boardPorts(const QStringList &paths)
{
    QList<UsbBoardInfo> ports;
    for (const QString &path : paths) {
        UsbBoardInfo port;
        port.portName = path;
        port.systemLocation = path;
        port.manufacturer = QStringLiteral("FTDI");
        ports << port;
    }
    return ports;
}

FakeTransport::FakeTransport(QObject *parent)
    : BluetoothTransport(parent)
{
    connect(&simulator, &BoardSimulator::sent, this, [this](const QByteArray &bytes) {
        later([this, bytes] {
            // Checked on delivery, not on sending: a reply still under way when the link or the
            // service goes is lost.
            if (m_connected && m_service)
                emit characteristicChanged(Eboard::NotifyCharacteristicUuid, bytes);
        });
    });
}

QBluetoothDeviceInfo FakeTransport::deviceInfo(const Device &device)
{
    QBluetoothDeviceInfo info(QBluetoothAddress(device.address), device.name, 0);
    info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    return info;
}

void FakeTransport::noteStatus()
{
    // The driver is reached as the transport's parent; with another parent nothing is noted. A
    // status that comes and goes between two samples does not appear.
    auto *driver = qobject_cast<Eboard *>(parent());
    if (!driver)
        return;
    const int status = driver->bluetoothStatus();
    if (statuses.isEmpty() || statuses.constLast() != status)
        statuses << status;
}

void FakeTransport::later(std::function<void()> answer, bool controllerEvent)
{
    // The number at the time of the request is compared on delivery. If an answer is queued under
    // 3 and releaseController() makes it 4, the answer is dropped. Scan answers pass false, as
    // they belong to no controller and must survive its release.
    const int generation = m_controllerGeneration;
    QTimer::singleShot(0, this, [this, answer, generation, controllerEvent] {
        if (controllerEvent && generation != m_controllerGeneration)
            return;
        answer();
        noteStatus();
    });
}

void FakeTransport::startScan(int)
{
    noteStatus();
    if (scanFails) {
        // Emitted inside the call, unlike the other answers, so the driver must cope with an error
        // before startScan() has returned.
        emit scanErrorOccurred(QBluetoothDeviceDiscoveryAgent::InputOutputError);
        noteStatus();
        return;
    }
    m_scanning = true;
    // The flag alone would not do: after a stop and a new start it is true again, and devices
    // queued by the old scan would be reported in the new one.
    const int generation = ++m_scanGeneration;
    for (const Device &device : std::as_const(devices)) {
        later(
            [this, device, generation] {
                if (m_scanning && generation == m_scanGeneration)
                    emit deviceDiscovered(deviceInfo(device));
            },
            false);
    }
    later(
        [this, generation] {
            if (m_scanning && generation == m_scanGeneration) {
                m_scanning = false;
                emit scanFinished();
            }
        },
        false);
}

void FakeTransport::stopScan()
{
    noteStatus();
    if (!m_scanning)
        return;
    m_scanning = false;
    // Devices still queued become stale, but the end of the scan is reported all the same.
    // Stopping when no scan runs gives no signal.
    ++m_scanGeneration;
    later([this] { emit scanFinished(); }, false);
}

void FakeTransport::connectToDevice(const QBluetoothDeviceInfo &)
{
    noteStatus();
    // The old controller goes first, so that its pending answers are outdated before the new
    // connection's answer takes the current number.
    releaseService();
    releaseController();
    m_controller = true;
    later([this] {
        m_connected = true;
        emit connected();
    });
}

void FakeTransport::disconnectFromDevice()
{
    noteStatus();
    if (!m_connected)
        return;
    // The state changes at once and the signal follows later. If the controller is released before
    // that, the signal is dropped.
    m_connected = false;
    later([this] { emit disconnected(); });
}

void FakeTransport::dropLink()
{
    // Needs no call from the driver, and the signal is queued even if no connection was up.
    m_connected = false;
    later([this] { emit disconnected(); });
}

void FakeTransport::discoverServices()
{
    noteStatus();
    later([this] {
        // A foreign service comes first, so the driver has to pick the board's by its identifier.
        emit serviceDiscovered(QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::GenericAccess));
        emit serviceDiscovered(Eboard::ServiceUuid);
        emit serviceDiscoveryFinished();
    });
}

bool FakeTransport::createService(const QBluetoothUuid &service)
{
    noteStatus();
    // An unknown service or a missing controller also clears a service made earlier.
    m_service = m_controller && service == Eboard::ServiceUuid;
    return m_service;
}

void FakeTransport::discoverDetails()
{
    noteStatus();
    later([this] {
        emit serviceStateChanged(QLowEnergyService::RemoteServiceDiscovering);
        emit serviceStateChanged(QLowEnergyService::RemoteServiceDiscovered);
    });
}

bool FakeTransport::hasCharacteristic(const QBluetoothUuid &characteristic) const
{
    return m_service
        && (characteristic == Eboard::WriteCharacteristicUuid
            || characteristic == Eboard::NotifyCharacteristicUuid);
}

QLowEnergyCharacteristic::PropertyTypes FakeTransport::characteristicProperties(const QBluetoothUuid &c) const
{
    if (c == Eboard::WriteCharacteristicUuid)
        return QLowEnergyCharacteristic::Write | QLowEnergyCharacteristic::WriteNoResponse;
    return QLowEnergyCharacteristic::Notify;
}

bool FakeTransport::hasNotificationDescriptor(const QBluetoothUuid &characteristic) const
{
    return m_service && characteristic == Eboard::NotifyCharacteristicUuid && !withoutNotificationDescriptor;
}

void FakeTransport::writeCharacteristic(const QBluetoothUuid &characteristic, const QByteArray &value)
{
    noteStatus();
    // Recorded at once, so a test can read the message right after the driver's call. The driver
    // hears that the write is done before the simulator gets the bytes, and so before any reply.
    characteristicWrites << value;
    later([this, characteristic, value] {
        emit characteristicWritten(characteristic, value);
        simulator.receive(value);
    });
}

void FakeTransport::writeNotificationDescriptor(const QBluetoothUuid &characteristic, const QByteArray &value)
{
    noteStatus();
    descriptorWrites << value;
    later([this, characteristic, value] { emit descriptorWritten(characteristic, true, value); });
}

void FakeTransport::releaseService()
{
    m_service = false;
}

void FakeTransport::releaseController()
{
    // A repeated release leaves the number alone, so it does not outdate further answers.
    if (!m_controller)
        return;
    m_controller = false;
    m_connected = false;
    ++m_controllerGeneration;
}

FakeBluetooth::FakeBluetooth()
{
    EboardPlatform::setBluetoothTransportFactory([this](QObject *parent) {
        auto *transport = new FakeTransport(parent);
        // Read anew for each transport, so it can be assigned after construction, and run before
        // the driver receives the transport.
        if (setUp)
            setUp(*transport);
        m_last = transport;
        return transport;
    });
}

FakeBluetooth::~FakeBluetooth()
{
    // The factory refers to this object, so it must be removed before the object goes.
    EboardPlatform::setBluetoothTransportFactory(nullptr);
}

SilentLink::SilentLink()
{
    m_bluetooth.setUp = [](FakeTransport &transport) {
        transport.devices = {{QStringLiteral("MILLENNIUM CHESS"), QStringLiteral("00:11:22:33:44:55")}};
        transport.simulator.setSilent(true);
    };
    m_driver = std::make_unique<Eboard>();
    m_driver->discoverBLEZerezBoards();
    // On failure the link is simply not up; tests ask isReady() before using it.
    if (!waitFor([this] { return m_driver->bluetoothStatus() == Eboard::BleScanFinished; }))
        return;
    m_driver->connectToBLEZerezBoard(m_driver->getBLEZerezBoards().constFirst()->getAddress());
    if (waitFor([this] { return m_driver->isPaired(); }))
        spin(5);
    clearSent();
}

SilentLink::~SilentLink()
{
    // The board acknowledges the last lights, so that closing the link does not wait for it.
    if (m_bluetooth.transport())
        m_bluetooth.transport()->simulator.setSilent(false);
    m_driver.reset();
}

bool SilentLink::isReady() const
{
    return m_driver->isPaired();
}

QList<QByteArray> SilentLink::sent() const
{
    QList<QByteArray> texts;
    for (const QByteArray &bytes : std::as_const(m_bluetooth.transport()->characteristicWrites))
        texts << plain(bytes);
    return texts;
}

void SilentLink::clearSent()
{
    m_bluetooth.transport()->characteristicWrites.clear();
}

void SilentLink::feed(const QByteArray &chunk)
{
    // Bytes go in one by one, and the rest of the chunk is dropped once the driver returns false.
    // The cast keeps a byte with the parity bit, such as 0xD6, from becoming negative.
    for (char byte : chunk)
        if (!m_driver->m2000ReceiveByte((unsigned char)byte))
            return;
}

QByteArray ledGrid(const QByteArray &message)
{
    const QByteArray text = plain(message);
    QByteArray grid;
    // Pairs start after the three characters "L32": light 0 is read at 3 and 4, light 80 at 163
    // and 164, which leaves the checksum at 165 and 166 out. A shorter message gives a shorter
    // grid, so comparing with 81 bytes fails.
    for (int i = 0; i < 81 && 4 + 2 * i < text.size(); ++i)
        grid += char(text.mid(3 + 2 * i, 2).toInt(nullptr, 16));
    return grid;
}

void SettablePermission::request(QObject *context, std::function<void(bool granted)> reply)
{
    ++requests;
    // The answer is fixed when asked, so changing it later does not alter a reply under way. The
    // reply is dropped if the context is destroyed first, and the current status is left as the
    // test set it.
    const bool granted = answer == Granted;
    QTimer::singleShot(0, context, [reply, granted] { reply(granted); });
}

} // namespace eboardtest

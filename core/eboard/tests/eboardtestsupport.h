// Shared parts of the board tests, and of the tests of windows that show a board's state: fresh
// settings and a kept log per test, a pseudo-terminal pair from socat, the simulated board on
// its own thread, and a Bluetooth LE transport that plays a board's service with the simulator
// behind it.
#pragma once

#include "bluetoothtransport.h"
#include "boardsimulator.h"
#include "eboardplatform.h"
#include "qstringprinter.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>
#include <ostream>

class Eboard;
class Log;

namespace eboardtest {

// Processes events until the condition holds or the time runs out; returns the condition.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000);
// Processes events for a while.
void spin(int milliseconds);

// The bytes as the board reads them: bit 7 (the parity) cleared.
QByteArray plain(const QByteArray &bytes);
// A reply as a board sends it: letter, text, checksum, with odd parity.
QByteArray reply(char letter, const QByteArray &text);

// Fresh settings in a temporary folder and a kept log; the board hooks back to their defaults.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();

    Log *log() const { return m_log; }
    bool logged(const QString &part) const;

private:
    QTemporaryDir m_dir;
    Log *m_log;
};

// "socat -d -d pty,raw,echo=0 pty,raw,echo=0": two pseudo-terminals joined together.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();

    bool isReady() const { return !m_first.isEmpty(); }
    QString first() const { return m_first; }
    QString second() const { return m_second; }
    // Ends socat, which hangs up both lines as an unplugged cable does.
    void hangUp();

private:
    QProcess m_socat;
    QString m_first;
    QString m_second;
};

// The simulated board on one end of a line, answering from a thread of its own, so that the
// driver's blocking probe gets its answer.
class ThreadedBoard
{
public:
    explicit ThreadedBoard(const QString &path);
    ~ThreadedBoard();

    bool isOpen() const { return m_open; }
    // Runs a call on the simulator in its thread and waits for it.
    void run(const std::function<void(BoardSimulator &)> &call);
    template<class T>
    T read(const std::function<T(BoardSimulator &)> &call)
    {
        T value {};
        run([&](BoardSimulator &board) { value = call(board); });
        return value;
    }

private:
    QThread m_thread;
    QObject *m_serial = nullptr;
    bool m_open = false;
};

// A serial port list holding the given lines, each described as a board's FTDI bridge.
QList<UsbBoardInfo> boardPorts(const QStringList &paths);

// A board's Bluetooth LE service played in the process. What the driver writes goes to the
// simulator, whose replies come back as notifications; every answer arrives through the event
// loop, as the system's do. The statuses the driver passes through are kept in order.
class FakeTransport : public BluetoothTransport
{
    Q_OBJECT

public:
    struct Device
    {
        QString name;
        QString address;
    };

    explicit FakeTransport(QObject *parent);

    // What the next scans find, in order.
    QList<Device> devices;
    // The service offers no notification descriptor.
    bool withoutNotificationDescriptor = false;
    // The scan fails at once, as Qt without an adapter.
    bool scanFails = false;

    BoardSimulator simulator;
    QList<QByteArray> characteristicWrites;
    QList<QByteArray> descriptorWrites;
    // The driver's Bluetooth status at every call and after every answer, repeats folded.
    QList<int> statuses;
    bool scanRunning() const { return m_scanning; }

    // The board drops the link.
    void dropLink();

    void startScan(int timeoutMs) override;
    void stopScan() override;
    void connectToDevice(const QBluetoothDeviceInfo &device) override;
    bool hasController() const override { return m_controller; }
    bool isUnconnected() const override { return !m_connected; }
    void disconnectFromDevice() override;
    void discoverServices() override;
    QString controllerErrorString() const override { return QStringLiteral("fake controller error"); }
    bool createService(const QBluetoothUuid &service) override;
    bool hasService() const override { return m_service; }
    void discoverDetails() override;
    bool hasCharacteristic(const QBluetoothUuid &characteristic) const override;
    QLowEnergyCharacteristic::PropertyTypes characteristicProperties(const QBluetoothUuid &) const override;
    bool hasNotificationDescriptor(const QBluetoothUuid &characteristic) const override;
    void writeCharacteristic(const QBluetoothUuid &characteristic, const QByteArray &value) override;
    void writeNotificationDescriptor(const QBluetoothUuid &characteristic, const QByteArray &value) override;
    void releaseService() override;
    void releaseController() override;

    static QBluetoothDeviceInfo deviceInfo(const Device &device);

private:
    void noteStatus();
    // Delivers later, unless the controller it belongs to was released in between.
    void later(std::function<void()> answer, bool controllerEvent = true);

    bool m_scanning = false;
    int m_scanGeneration = 0;
    bool m_controller = false;
    bool m_connected = false;
    bool m_service = false;
    int m_controllerGeneration = 0;
};

// Installs FakeTransport for every driver made while it lives and keeps the last one made.
class FakeBluetooth
{
public:
    FakeBluetooth();
    ~FakeBluetooth();

    FakeTransport *transport() const { return m_last.data(); }
    // Applied to every transport made.
    std::function<void(FakeTransport &)> setUp;

private:
    QPointer<FakeTransport> m_last;
};

// A driver whose Bluetooth link is up, with a board that answers nothing: the test speaks for
// the board and reads what the driver wrote.
class SilentLink
{
public:
    SilentLink();
    ~SilentLink();

    bool isReady() const;
    Eboard &driver() { return *m_driver; }
    FakeTransport &transport() { return *m_bluetooth.transport(); }
    // What the driver wrote since the last clear, as the board reads it.
    QList<QByteArray> sent() const;
    void clearSent();
    // One chunk of bytes from the board, as a link hands it over.
    void feed(const QByteArray &chunk);

private:
    FakeBluetooth m_bluetooth;
    std::unique_ptr<Eboard> m_driver;
};

// The 81 light patterns of an LED message ("L32", hexadecimal pairs, checksum).
QByteArray ledGrid(const QByteArray &message);

// A permission a test sets.
class SettablePermission : public BluetoothPermission
{
public:
    Status answer = Granted;
    Status current = Granted;
    int requests = 0;

    Status status() const override { return current; }
    void request(QObject *context, std::function<void(bool granted)> reply) override;
};

} // namespace eboardtest

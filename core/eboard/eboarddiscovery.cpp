/*
 * Finds a board, connects to it and turns what its driver reports into signals for one receiver.
 * discover leads to updateList, which fills m_boards and connects to the first entry; later
 * changes reach eboardChanged, which compares the board with m_expected and emits the move,
 * takeback, position or result found. Only setPosition advances m_expected, so a receiver must
 * answer each move with its new position. Without an expected position, board changes are ignored.
 */
#include "eboarddiscovery.h"

#include "bluetoothdevice.h"
#include "configuration.h"
#include "eboard.h"
#include "eboardplatform.h"
#include "log.h"
#include "movedetection.h"
#include "services.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

constexpr int SyncDelayMs = 1000;
constexpr int ResultMessageMs = 4000;
constexpr int NotificationMessageMs = 5000;

} // namespace

EboardDiscovery *EboardDiscovery::m_instance = nullptr;

EboardDiscovery *EboardDiscovery::instance()
{
    if (!m_instance) {
        m_instance = new EboardDiscovery;
        // Gone with the application object, while timers and the event loop still work.
        qAddPostRoutine([] { delete m_instance; });
    }
    return m_instance;
}

EboardDiscovery::EboardDiscovery()
{
    m_syncTimer.setInterval(SyncDelayMs);
    m_syncTimer.setSingleShot(true);
    // The driver current when the timer fires, which initialize may have replaced.
    connect(&m_syncTimer, &QTimer::timeout, this, [this] { m_eboard->setSyncing(true); });
    initialize();
}

// The receiver is still attached when disconnected is emitted, so it hears the signal. setReceiver
// calls into the driver and so must run before the delete; the driver's signals are cut first so
// that its closing links cannot call slots here.
EboardDiscovery::~EboardDiscovery()
{
    emit disconnected();
    m_syncTimer.stop();
    setReceiver(nullptr);
    m_boards.clear();
    if (m_eboard)
        m_eboard->disconnect(this);
    delete m_eboard;
    if (m_instance == this)
        m_instance = nullptr;
}

void EboardDiscovery::initialize()
{
    m_syncTimer.stop();
    Eboard *old = m_eboard;
    // The new driver is in place before the old one goes, so m_eboard is valid for the setReceiver
    // call at the end. At construction there is no old driver.
    m_eboard = new Eboard(this);
    if (old) {
        // The old driver closes its links as it goes; nothing of that concerns the new one.
        old->disconnect(this);
        delete old;
    }
    connect(m_eboard, &Eboard::zerezBoardBLEUpdates, this, &EboardDiscovery::updateList);
    connect(m_eboard, &Eboard::zerezBoardUSBUpdates, this, &EboardDiscovery::updateList);
    connect(m_eboard, &Eboard::disconnectedFromEBoardBLE, this, &EboardDiscovery::eboardDisconnected);
    connect(m_eboard, &Eboard::disconnectedFromEBoardUSB, this, &EboardDiscovery::eboardDisconnected);
    connect(m_eboard, &Eboard::positionChanged, this, &EboardDiscovery::eboardChanged);
    connect(m_eboard, &Eboard::inSync, this, &EboardDiscovery::inSync);

    m_notifying = false;
    m_expected = Board();
    m_lastMove = Move();
    m_boards.clear();
    setReceiver(nullptr);
}

void EboardDiscovery::discover(Scope scope)
{
    // While this is set, updateList neither reports an empty list nor connects over Bluetooth; a
    // USB board is still connected at once.
    m_discovering = true;
    m_boards.clear();
    m_eboard->disconnectUSBZerezBoard();
    m_eboard->disconnectBLEZerezBoard();
    m_eboard->discoverUSBZerezBoards();
    // The list was emptied above and only updateList appends to it, so an entry here means that
    // updateList ran during these calls and no scan is needed.
    if (!m_boards.isEmpty()) {
        m_discovering = false;
        return;
    }
    const QString remembered = Services::configuration()->textValue(Configuration::eboardBluetoothBoard);
    if (scope == RememberedBoard && remembered.isEmpty()) {
        Services::log()->information(
            LogArea::Eboard, QStringLiteral("BLE: no board connected before, no scan"));
        m_discovering = false;
        emit listUpdated();
        return;
    }
    m_eboard->setBluetoothBoardFilter(scope == RememberedBoard ? remembered : QString());
    m_eboard->discoverBLEZerezBoards();
    m_discovering = false;
    // A scan that ended at once (no adapter, no permission) reported while discovering.
    if (!m_eboard->inDiscovery())
        updateList();
}

void EboardDiscovery::setReceiver(QObject *receiver)
{
    // When a receiver is destroyed, its QPointer is already null as the destroyed signal arrives.
    // Comparing pointers alone would then see null against null and return, leaving the old
    // expected position in force.
    if (receiver == m_receiver.data() && (receiver || !m_receiverEverSet))
        return;
    m_previousReceiver = m_receiver;
    if (QObject *old = m_receiver.data()) {
        m_eboard->setSyncing(false);
        disconnect(this, nullptr, old, nullptr);
        disconnect(old, nullptr, this, nullptr);
    }
    m_receiver = receiver;
    // Set while a receiver is attached, even once it is destroyed, so that its destruction
    // still detaches it in full.
    m_receiverEverSet = receiver != nullptr;
    if (receiver)
        connect(receiver, &QObject::destroyed, this, [this] { setReceiver(nullptr); });
    m_eboard->setNewAssociation();
    m_notifying = false;
    m_expected = Board();
}

bool EboardDiscovery::expectsPosition() const
{
    // Key 0 with White to move counts as no position; key 0 with Black to move still counts as
    // one.
    return !(m_expected.getKey() == 0 && m_expected.sideToMove() == White);
}

void EboardDiscovery::setPosition(const Board &position, const Move &lastMove)
{
    m_notifying = false;
    m_syncTimer.stop();
    // Read before m_expected is overwritten, as the test looks at that member.
    const bool noneBefore = !expectsPosition();
    m_expected = position;
    m_lastMove = lastMove;
    m_eboard->setSyncBoard(m_expected, m_lastMove, noneBefore);
    m_eboard->setSyncing(true);
    // This comes last because the two calls above compare the boards, and finding them equal ends
    // the association.
    if (noneBefore)
        m_eboard->setNewAssociation();
}

// The driver advances its own copy of the position by the move; m_expected stays as it is until
// setPosition.
void EboardDiscovery::showMove(const Move &move)
{
    m_notifying = false;
    m_eboard->showMove(move);
}

void EboardDiscovery::showResult(Result result)
{
    // The cast needs the numbers of Result to match those of the corresponding LedMessage values.
    m_eboard->sendLedMessage(Eboard::LedMessage(result), ResultMessageMs);
}

// Board changes and sync calls are ignored from here until setPosition, showMove or a change of
// receiver clears the flag; the end of the light message does not clear it.
void EboardDiscovery::notify()
{
    m_notifying = true;
    m_syncTimer.stop();
    m_eboard->sendLedMessage(Eboard::NotificationMessage, NotificationMessageMs);
}

// Each call restarts the single-shot timer, so calls at 0 and 600 ms light the way back at 1600
// ms. A setPosition in between cancels it.
void EboardDiscovery::sync()
{
    if (!m_notifying)
        m_syncTimer.start();
}

bool EboardDiscovery::eBoardInSync() const
{
    return m_eboard->isInSync();
}

bool EboardDiscovery::isDetected() const
{
    if (m_boards.isEmpty())
        return false;
    // A USB entry is enough, while a Bluetooth entry may only have been seen in a scan and counts
    // once paired.
    if (m_boards.first().kind == EboardEntry::Usb)
        return true;
    return m_eboard->isPaired();
}

bool EboardDiscovery::isPaired() const
{
    return !m_boards.isEmpty() && m_eboard->isPaired();
}

bool EboardDiscovery::isConnected() const
{
    return isDetected() && m_receiver;
}

bool EboardDiscovery::inDiscovery() const
{
    return m_discovering || m_eboard->inDiscovery();
}

QString EboardDiscovery::name() const
{
    return m_boards.isEmpty() ? QString() : m_boards.first().name;
}

Board EboardDiscovery::position() const
{
    if (!isDetected() || !m_receiver)
        return Board();
    return Board(m_eboard->getZerezBoardFEN());
}

// Replacing the driver cuts its signals, so eboardDisconnected does not run and the signal is
// emitted here. The receiver is detached by then and does not get it.
void EboardDiscovery::disconnectEboard()
{
    initialize();
    emit disconnected();
}

void EboardDiscovery::updateList()
{
    m_boards.clear();
    for (const UsbBoardInfo &board : m_eboard->getUSBZerezBoards())
        m_boards.append({EboardEntry::Usb, QStringLiteral("%1 (USB)").arg(board.name), board.portName});
    if (m_boards.isEmpty()) {
        for (const BluetoothDevice *device : m_eboard->getBLEZerezBoards())
            m_boards.append({EboardEntry::Bluetooth,
                QStringLiteral("%1 (%2)").arg(device->getName(), tr("Bluetooth")), device->getAddress()});
        if (m_discovering || m_eboard->inDiscovery())
            return;
        if (m_boards.isEmpty()) {
            emit listUpdated();
            return;
        }
    }
    connectEboard();
    // This follows the connection attempt because only a paired board is stored; if pairing is not
    // complete yet, this pass stores nothing.
    rememberBluetoothBoard();
    Services::configuration()->setValue(Configuration::eboardLastSeen, QDateTime::currentDateTime());
    emit listUpdated();
}

void EboardDiscovery::rememberBluetoothBoard()
{
    if (!m_eboard->isPaired())
        return;
    Configuration *configuration = Services::configuration();
    if (configuration->textValue(Configuration::eboardBluetoothBoard) != m_eboard->bluetoothBoardId())
        configuration->setValue(Configuration::eboardBluetoothBoard, m_eboard->bluetoothBoardId());
}

void EboardDiscovery::connectEboard()
{
    if (m_boards.isEmpty())
        return;
    const EboardEntry &first = m_boards.first();
    if (first.kind == EboardEntry::Usb)
        m_eboard->connectToUSBZerezBoard(first.id);
    else if (!m_eboard->isPaired())
        m_eboard->connectToBLEZerezBoard(first.id);
}

void EboardDiscovery::eboardChanged()
{
    if (!expectsPosition() || m_notifying)
        return;
    const Board board = position();
    MoveDetection detection(m_expected, m_lastMove);
    switch (detection.detect(board)) {
    case MoveDetection::MoveMade:
        m_lastMove = detection.move();
        emit moveMade(m_lastMove);
        break;
    case MoveDetection::TakebackAndMove:
        emit takeback();
        // Assigned after takeback is emitted, since a receiver that answers with setPosition
        // overwrites m_lastMove during the signal. TwoMoves sets it before each signal for the
        // same reason.
        m_lastMove = detection.move();
        emit moveMade(m_lastMove);
        break;
    case MoveDetection::Takeback:
        emit takeback();
        break;
    case MoveDetection::PositionChanged:
        emit positionChanged(board);
        break;
    case MoveDetection::ResultDeclared:
        emit positionChanged(board);
        emit resultSet(detection.result());
        break;
    case MoveDetection::TwoMoves:
        m_lastMove = detection.move();
        emit moveMade(m_lastMove);
        m_lastMove = detection.nextMove();
        emit moveMade(m_lastMove);
        break;
    default:
        break;
    }
}

void EboardDiscovery::eboardDisconnected()
{
    // Read before setReceiver clears it; the beep is for a board lost while in use.
    const bool hadReceiver = m_receiver;
    setReceiver(nullptr);
    emit disconnected();
    if (hadReceiver)
        EboardPlatform::beep();
}

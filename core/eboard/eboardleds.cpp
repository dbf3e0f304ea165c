// Synchronisation with the expected position and the board's lights: a 9 by 9 grid of lights
// at the corners of the squares, which leads the player to the position the application
// expects and shows short messages.
#include "eboard.h"

#include "bluetoothtransport.h"
#include "boardlog.h"
#include "log.h"
#include "services.h"

#include <QEventLoop>
#include <QTimer>

#include <cstring>

namespace {

// Light patterns the board plays.
constexpr unsigned char DifferencePattern = 0x33;
constexpr unsigned char TargetPattern = 0xCC;
constexpr unsigned char PromotionPattern = 0xAA;
constexpr unsigned char OccupiedPattern = 0x55;

// How long the lights wait for the board's "l" before a link is closed.
constexpr int LedAcknowledgementWaitMs = 500;
constexpr int GreetingMs = 1000;

using Grid = unsigned char[9][9];

void clearGrid(Grid &grid)
{
    std::memset(grid, 0, sizeof(Grid));
}

// Indexes run row by row from 0 to 80, so 76 is row 8, column 4. Unlike lightSquare, this replaces
// the pattern already there.
void setIndex(Grid &grid, int index, unsigned char pattern)
{
    grid[index / 9][index % 9] = pattern;
}

} // namespace

void Eboard::setSyncBoard(const Board &position, Move lastMove, bool noPositionBefore)
{
    boardLog()->debug(LogArea::Eboard, QStringLiteral("sync board to %1").arg(position.toFen()));
    m_syncBoard = position;
    // An "e-one" cannot tell pieces apart, so a first position is read back from it whole.
    if (noPositionBefore && m_boardType == EOneBoard)
        m2000GetPosition();
    else
        m2000Reread();
    m_lastMove = lastMove;
    boardLog()->debug(LogArea::Eboard, QStringLiteral("sync last move=%1\n").arg(lastMove.toAlgebraic()));
    // Must be set before the comparison below, which returns at once without a position to compare
    // with.
    m_haveSyncBoard = true;
    m_inSync = false;
    m_syncing = true;
    boardLog()->debug(LogArea::Eboard, QStringLiteral("m2000syncToBoard: %1").arg(m_syncing));
    m2000BoardDifferences();
}

// Either way the lights go out first. Switching on compares at once, so m_syncing may be false
// again on return if the board already matches.
void Eboard::setSyncing(bool on)
{
    boardLog()->debug(LogArea::Eboard, QStringLiteral("setSync to %1").arg(on));
    m2000LedsOff();
    m_syncing = on;
    if (on) {
        m_inSync = false;
        m2000BoardDifferences();
    }
}

bool Eboard::isSyncing() const
{
    boardLog()->debug(LogArea::Eboard, QStringLiteral("isSyncing = %1").arg(m_syncing));
    return m_syncing;
}

bool Eboard::isInSync() const
{
    boardLog()->debug(LogArea::Eboard, QStringLiteral("eBoard is %1 sync").arg(m_inSync ? "in" : "not"));
    return m_inSync;
}

// Needs a position from setSyncBoard and returns false without one. The move is played on
// m_syncBoard, so the squares the player still has to change show up as differences.
bool Eboard::showMove(const Move &move)
{
    boardLog()->debug(LogArea::Eboard, QStringLiteral("show move %1").arg(m_syncBoard.moveToFullSan(move)));
    if (!m_haveSyncBoard)
        return false;
    m_lastMove = move;
    m_syncBoard.doMove(move);
    m_inSync = false;
    m_syncing = true;
    m2000BoardDifferences();
    return true;
}

// Grid rows follow files and columns follow ranks. Unrotated, square 12 has file 4 and rank 1,
// which gives row 3 and lights rows 3 and 4 in columns 1 and 2. Row and column are at most 7, so
// the far corner stays inside the grid.
void Eboard::lightSquare(unsigned char (*grid)[9], int square, unsigned char pattern) const
{
    const int file = square % 8, rank = square / 8;
    const int row = m_rotated ? file : 7 - file;
    // Neighbouring squares share corners, so patterns are combined: a corner of both a target and
    // another difference gets 0xCC | 0x33 = 0xFF.
    for (int r = row; r <= row + 1; ++r)
        for (int c = rank; c <= rank + 1; ++c)
            grid[r][c] |= pattern;
}

// Compares the last known piece codes with m_syncBoard. Differences are lit and the state is left
// alone; with none, the lights go off, the board is marked in step and inSync is emitted.
void Eboard::m2000BoardDifferences()
{
    boardLog()->debug(LogArea::Eboard, QStringLiteral("haveSyncBoard: %1").arg(m_haveSyncBoard));
    if (!m_haveSyncBoard)
        return;
    unsigned char differences[64];
    const int count = m_syncBoard.m2000BoardDifferences(m_codes, differences);
    boardLog()->debug(LogArea::Eboard, QStringLiteral("changes %1").arg(count));

    Grid grid;
    clearGrid(grid);
    if (count) {
        const bool haveMove = m_lastMove.isLegal();
        for (int i = 0; i < count; ++i) {
            // If the last move goes to square 28, a difference on 28 gets 0xCC and one on 12 gets
            // 0x33.
            const bool target = haveMove && differences[i] == m_lastMove.to();
            lightSquare(grid, differences[i], target ? TargetPattern : DifferencePattern);
        }
        // Marks on the two outer rows, around the middle columns, name the promotion piece.
        static const int rookMarks[] = {4, 5, 76, 77};
        static const int bishopMarks[] = {3, 4, 75, 76};
        static const int knightMarks[] = {3, 4, 5, 75, 76, 77};
        // The promotion piece is asked for only when the move is legal. Pieces without a case
        // here, the queen among them, get no marks.
        switch (m_lastMove.isLegal() ? m_lastMove.promotedPiece() : NoPieceType) {
        case Rook:
            for (int index : rookMarks)
                setIndex(grid, index, PromotionPattern);
            break;
        case Bishop:
            for (int index : bishopMarks)
                setIndex(grid, index, PromotionPattern);
            break;
        case Knight:
            for (int index : knightMarks)
                setIndex(grid, index, PromotionPattern);
            break;
        default:
            break;
        }
        m2000OutputLeds(grid);
        return;
    }

    boardLog()->debug(LogArea::Eboard, QStringLiteral("no changes: board in sync"));
    m2000LedsOff();
    // The state is settled before inSync is emitted, so a slot that calls isInSync sees true.
    // Clearing the last move keeps its target square from being marked in later differences.
    m_inSync = true;
    m_lastMove = Move();
    m_syncing = false;
    // The association ends the first time the board is found in step, on either link; only
    // over Bluetooth is it greeted, by lighting the occupied squares for a moment.
    if (m_newAssociation && m_bleStatus == BleReady) {
        fillMessage(grid, OccupiedMessage);
        m2000OutputLeds(grid);
        m_ledMessageShowing = true;
        scheduleLedEnd(GreetingMs);
    }
    m_newAssociation = false;
    emit inSync();
}

void Eboard::fillMessage(unsigned char (*grid)[9], LedMessage message) const
{
    // The parameter is a pointer, so sizeof(grid) would cover only a pointer's size; the type
    // gives all 81 bytes. Clearing here also lets callers pass an uninitialised or used grid.
    std::memset(grid, 0, sizeof(Grid));
    switch (message) {
    case WhiteWinsMessage:
    case DrawMessage:
    case BlackWinsMessage:
        // White's win lights column 0, along the first rank, Black's win column 8, and a draw
        // passes both tests and lights both.
        for (int row = 0; row < 9; ++row) {
            if (message != BlackWinsMessage)
                grid[row][0] = DifferencePattern;
            if (message != WhiteWinsMessage)
                grid[row][8] = DifferencePattern;
        }
        break;
    case NotificationMessage:
        for (int index : {0, 8, 72, 80})
            grid[index / 9][index % 9] = DifferencePattern;
        break;
    case DiagonalsMessage:
        for (int r = 0; r < 9; ++r) {
            grid[r][r] = DifferencePattern;
            grid[r][8 - r] = DifferencePattern;
        }
        break;
    case AllLedsMessage:
        std::memset(grid, DifferencePattern, sizeof(Grid));
        break;
    case RotatedMessage: {
        // Each row gets the same nine bytes, so all lights in a column share one pattern.
        static const unsigned char running[9] = {0x80, 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
        for (int row = 0; row < 9; ++row)
            std::memcpy(grid[row], running, 9);
        break;
    }
    case OccupiedMessage:
        for (int square = 0; square < 64; ++square)
            if (m_codes[square] != Empty)
                lightSquare(grid, square, OccupiedPattern);
        break;
    default:
        break;
    }
}

// With 0 milliseconds no timer is started, and the message stays until other lights are sent.
void Eboard::sendLedMessage(LedMessage message, int milliseconds)
{
    Grid grid;
    fillMessage(grid, message);
    m2000OutputLeds(grid);
    if (milliseconds) {
        m_ledMessageShowing = true;
        scheduleLedEnd(milliseconds);
    }
}

void Eboard::scheduleLedEnd(int milliseconds)
{
    // One timer per message, owned by the driver, so that none outlives it.
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        // Deletion is deferred because the timer is still delivering this very signal.
        timer->deleteLater();
        m2000LedEndMessage();
    });
    timer->start(milliseconds);
}

void Eboard::m2000LedEndMessage()
{
    boardLog()->debug(LogArea::Eboard, QStringLiteral("LedEndMessage: leds off"));
    m_ledMessageShowing = false;
    m2000LedsOff();
    m2000Reread();
}

void Eboard::testLeds()
{
    boardLog()->debug(LogArea::Eboard, QStringLiteral("testLEDs"));
    static int message = 0;
    // Advances before use, so the first call shows message 1 and the sixth shows message 0.
    message = (message + 1) % 6;
    sendLedMessage(LedMessage(message), 3000);
}

void Eboard::m2000LedsOff()
{
    m2000AllLeds(0);
}

void Eboard::m2000AllLeds(unsigned char pattern)
{
    Grid grid;
    std::memset(grid, pattern, sizeof(Grid));
    m2000OutputLeds(grid);
}

void Eboard::forceLedsOff()
{
    m2000LedsOff();
    waitForLedAcknowledgement();
}

// Blocks for at most LedAcknowledgementWaitMs and does not tell the caller whether the answer
// came. Other events are delivered while the nested loop runs, so callers must expect state to
// change during the call.
void Eboard::waitForLedAcknowledgement()
{
    if (!m_ledAckPending)
        return;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(LedAcknowledgementWaitMs);
    m_ackWait = &loop;
    loop.exec();
    // The loop lives on this stack frame, so the pointer must not outlast it.
    m_ackWait = nullptr;
}

// The board manager: discovery order, the one receiver, and what a board change becomes.
#include "configuration.h"
#include "eboard.h"
#include "eboarddiscovery.h"
#include "eboardtestsupport.h"
#include "services.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace eboardtest;

namespace {

// A receiving tab as the manager expects one to behave: it follows every move and takeback
// with its own position and asks for the lights on any other change.
class Tab : public QObject
{
public:
    // Each connection has the tab as its context object, so Qt cuts them all when the tab is
    // destroyed. The manager is held by reference and must outlive the tab.
    Tab(EboardDiscovery &manager, const Board &start)
        : m_manager(manager)
        , m_position(start)
    {
        // The new position goes back to the manager from within the slot. When one frame holds two
        // moves, the tab has thus already followed the first when the second arrives.
        connect(&manager, &EboardDiscovery::moveMade, this, [this](Move move) {
            events << QStringLiteral("moveMade ") + move.toAlgebraic();
            m_moves << move;
            m_position.doMove(move);
            m_manager.setPosition(m_position, move);
        });
        connect(&manager, &EboardDiscovery::takeback, this, [this] {
            events << QStringLiteral("takeback");
            // Needs a move recorded by an earlier moveMade, since takeLast() must not be called on
            // an empty list. The move before it, or a null move if there is none, becomes the last
            // move the manager is told.
            m_position.undoMove(m_moves.takeLast());
            m_manager.setPosition(m_position, m_moves.isEmpty() ? Move() : m_moves.constLast());
        });
        connect(&manager, &EboardDiscovery::positionChanged, this, [this] {
            events << QStringLiteral("positionChanged");
            m_manager.sync();
        });
        connect(&manager, &EboardDiscovery::resultSet, this,
            [this](Result result) { events << QStringLiteral("resultSet %1").arg(int(result)); });
    }

    // The order matters: a new receiver hears of no board change until a position is set after it.
    void attach()
    {
        m_manager.setReceiver(this);
        m_manager.setPosition(m_position, Move());
    }

    QStringList events;

private:
    EboardDiscovery &m_manager;
    Board m_position;
    QList<Move> m_moves;
};

class ManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // With no USB port to try, discovery goes on to Bluetooth.
        EboardPlatform::setPortLister([] { return QList<UsbBoardInfo>(); });
        // The hook reads the device list when it runs, not when it is installed. A test that
        // changes the list has to call disconnectEboard() afterwards to get a transport that knows
        // the new one.
        bluetooth.setUp = [this](FakeTransport &transport) { transport.devices = devices; };
        // A driver made with the hooks above.
        manager.disconnectEboard();
    }

    // Discovers the Bluetooth board and waits until the link is up.
    void connectBoard()
    {
        manager.discover();
        ASSERT_TRUE(waitFor([&] { return manager.isDetected(); }));
        // Detection alone is not enough: the simulated board must also have been told to report
        // its changes before a test moves pieces.
        ASSERT_TRUE(waitFor([&] { return board().reportsChanges(); }));
    }
    // Looked up on each call rather than kept, because the simulator belongs to the transport and
    // a reconnect may bring another one.
    BoardSimulator &board() { return bluetooth.transport()->simulator; }
    // The board shows a position, in one square frame.
    void show(const char *placement)
    {
        board().setPlacement(QString::fromLatin1(placement));
        board().sendSquareFrame();
        // Runs the event loop briefly so that the frame gets through to the receiver before the
        // test checks its events.
        spin(20);
    }

    TestEnvironment environment;
    FakeBluetooth bluetooth;
    QList<FakeTransport::Device> devices {
        {QStringLiteral("MILLENNIUM CHESS"), QStringLiteral("00:11:22:33:44:55")}};
    // Constructed before SetUp() runs, hence the disconnect there. As the last member it is
    // destroyed first, while the fake Bluetooth and the device list still exist.
    EboardDiscovery manager;
};

} // namespace

TEST_F(ManagerTest, MovesTakebacksRecapturesAndResultsReachTheReceiverInPlayOrder)
{
    connectBoard();
    Tab tab(manager, Board(QStringLiteral("r1bqkb1r/pppppppp/5n2/3n4/8/2N5/PPPPPPPP/R1BQKBNR w KQkq - 0 1")));
    tab.attach();
    ASSERT_TRUE(manager.isConnected());

    // Knight takes on d5 and the other knight takes back: d5 looks unchanged.
    show("r1bqkb1r/pppppppp/8/3n4/8/8/PPPPPPPP/R1BQKBNR");
    // Both captures arrive in a single frame, yet the receiver gets them as two moves in the order
    // they were played.
    EXPECT_EQ(tab.events, (QStringList {"moveMade c3d5", "moveMade f6d5"}));

    tab.events.clear();
    show("r1bqkb1r/pppppppp/8/3n4/4P3/8/PPPP1PPP/R1BQKBNR");
    // Going back to the placement before e2e4 is read as taking that move back, not as a new move.
    show("r1bqkb1r/pppppppp/8/3n4/8/8/PPPPPPPP/R1BQKBNR");
    EXPECT_EQ(tab.events, (QStringList {"moveMade e2e4", "takeback"}));

    tab.events.clear();
    // The kings stand on e4 and d5, both light squares, which announces a win for White. The
    // change of position is reported before the result.
    show("r1bq1b1r/pppppppp/8/3k4/4K3/8/PPPPPPPP/R1BQ1BNR");
    EXPECT_EQ(tab.events, (QStringList {"positionChanged", "resultSet 1"}));
}

TEST_F(ManagerTest, UsbBoardsComeFirstAndBluetoothIsNotScanned)
{
    PtyPair line;
    ASSERT_TRUE(line.isReady());
    // The checks follow discover() without any wait, so the board must answer while that call is
    // running, from a thread of its own.
    ThreadedBoard usbBoard(line.second());
    EboardPlatform::setPortLister([&] { return boardPorts({line.first()}); });
    manager.disconnectEboard();

    manager.discover();
    ASSERT_EQ(manager.boards().size(), 1);
    EXPECT_EQ(manager.boards().at(0).kind, EboardEntry::Usb);
    EXPECT_TRUE(manager.isDetected());
    EXPECT_TRUE(bluetooth.transport()->statuses.isEmpty());
    // Lets go of the port while the board thread and the terminal pair still exist; both end with
    // this scope.
    manager.disconnectEboard();
}

TEST_F(ManagerTest, OneReceiverAtATime)
{
    connectBoard();
    Tab first(manager, Board::p_standardBoard);
    first.attach();

    // The same receiver again changes nothing.
    manager.setReceiver(&first);
    show("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR");
    // Had the repeated call counted as a new receiver, the expected position would be gone and
    // this move would go unreported.
    EXPECT_EQ(first.events, QStringList {"moveMade e2e4"});

    // Another one cuts the first off; until it sets a position, changes mean nothing.
    Tab second(manager, Board(QStringLiteral("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1")));
    manager.setReceiver(&second);
    EXPECT_EQ(manager.previousReceiver(), &first);
    EXPECT_FALSE(manager.driver()->isSyncing());
    show("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR");
    EXPECT_TRUE(second.events.isEmpty());

    // The position already includes e7e5, the move that went unheard, so the next frame differs
    // from it by g1f3 alone.
    manager.setPosition(
        Board(QStringLiteral("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2")), Move());
    show("rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R");
    EXPECT_EQ(second.events, QStringList {"moveMade g1f3"});
    EXPECT_EQ(first.events, QStringList {"moveMade e2e4"});
}

TEST_F(ManagerTest, ADestroyedReceiverIsDroppedAndHearsNothingMore)
{
    connectBoard();
    // The spies listen to the manager itself, so they would also catch a signal sent out with no
    // tab left to hear it.
    QSignalSpy moves(&manager, &EboardDiscovery::moveMade);
    QSignalSpy changes(&manager, &EboardDiscovery::positionChanged);
    {
        Tab tab(manager, Board::p_standardBoard);
        tab.attach();
    }
    EXPECT_EQ(manager.receiver(), nullptr);
    // The board is still linked and sends its frame below, but without a receiver the manager does
    // not count as connected.
    EXPECT_FALSE(manager.isConnected());
    show("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR");
    EXPECT_EQ(moves.count(), 0);
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(ManagerTest, ANotificationHoldsBoardChangesBack)
{
    connectBoard();
    Tab tab(manager, Board::p_standardBoard);
    tab.attach();
    manager.notify();
    show("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR");
    EXPECT_TRUE(tab.events.isEmpty());

    // A position set ends the hold.
    manager.setPosition(Board::p_standardBoard, Move());
    // The frame is compared with the start position just set, not with the e4 placement shown
    // during the hold, so it reads as d2d4.
    show("rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR");
    EXPECT_EQ(tab.events, QStringList {"moveMade d2d4"});
}

TEST_F(ManagerTest, TheLastSeenTimeIsStoredOnlyWhenABoardWasFound)
{
    Configuration *settings = Services::configuration();
    devices.clear();
    manager.disconnectEboard();
    QSignalSpy listed(&manager, &EboardDiscovery::listUpdated);
    manager.discover();
    // Both conditions are needed: inDiscovery() alone could also be false before the search has
    // begun, while a listUpdated signal shows that it got somewhere.
    ASSERT_TRUE(waitFor([&] { return !manager.inDiscovery() && listed.count() >= 1; }));
    EXPECT_TRUE(manager.boards().isEmpty());
    EXPECT_FALSE(settings->value(Configuration::eboardLastSeen).toDateTime().isValid());

    devices = {{QStringLiteral("MILLENNIUM CHESS"), QStringLiteral("00:11:22:33:44:55")}};
    manager.disconnectEboard();
    connectBoard();
    const QDateTime seen = settings->value(Configuration::eboardLastSeen).toDateTime();
    EXPECT_TRUE(seen.isValid());
    // secsTo() counts from the stored time to now, so a stamp older than five seconds fails.
    EXPECT_LE(seen.secsTo(QDateTime::currentDateTime()), 5);
}

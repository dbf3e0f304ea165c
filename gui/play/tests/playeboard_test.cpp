// The play tab and a simulated electronic board on a pseudo-terminal pair.
#include "playtestsupport.h"

using namespace playtest;

namespace {

// Plays a game in the play tab with moves that come from an electronic board. In the first test
// they travel the whole way: the simulator is started with a move to play, EboardDiscovery detects
// it, the connect action makes the tab the receiver, and the engine's reply goes back to the
// simulator. The second test needs no simulator and emits the discovery object's signals itself.
// Both share EboardDiscovery::instance(), so each triggers the action a second time and checks
// that no receiver is left.
class PlayEboardTest : public PlayTest
{
protected:
    void TearDown() override
    {
        // The tab goes before the board it may be linked to, and both go before the base class
        // cleans up.
        tab.reset();
        board.stop();
        PlayTest::TearDown();
    }

    SimulatedBoard board;
};

} // namespace

TEST_F(PlayEboardTest, ABoardMoveIsTheUsersAndTheEnginesMoveIsLit)
{
    ASSERT_TRUE(board.start({QStringLiteral("--verbose"), QStringLiteral("--delay"), QStringLiteral("3000"),
        QStringLiteral("--play"), QStringLiteral("e2e4")}));
    EboardDiscovery *boards = EboardDiscovery::instance();
    boards->discover();
    ASSERT_TRUE(waitFor([boards] { return boards->isDetected(); }, 20000));

    tab = std::make_unique<PlayZerezTab>();
    ASSERT_TRUE(tab->start(setup(White, QStringLiteral("60")), fakeEngine(QStringLiteral("mute"))));
    ASSERT_TRUE(waitFor([this] { return tab->controller()->engine()->state() >= Engine::Ready; }));
    tab->handleAction(Action(ActionKey::ConnectEBoard));
    EXPECT_EQ(boards->receiver(), tab.get());
    EXPECT_TRUE(boards->isConnected());

    // The simulated user plays e2e4 on the board.
    ASSERT_TRUE(waitFor([this] { return tab->game().plyCount() == 1; }, 20000));
    EXPECT_EQ(tab->game().move().toAlgebraic(), QStringLiteral("e2e4"));
    EXPECT_TRUE(tab->controller()->isEngineToMove());

    // The engine's answer goes to the board's lights.
    board.simulator.readAll();
    // The reply is emitted by hand as the engine's own signal. It is parsed after e2e4, so e5 is
    // read as Black's move.
    emit tab->controller()->engine()->bestMove(tab->game().position().parseMove(QStringLiteral("e5")));
    // Output can arrive in pieces, so the chunks are joined and the whole text is searched on each
    // poll.
    QByteArray heard;
    ASSERT_TRUE(waitFor([&] {
        board.simulator.waitForReadyRead(20);
        heard += board.simulator.readAll();
        return heard.contains("received L");
    }, 10000)) << heard.toStdString();
    EXPECT_EQ(tab->game().plyCount(), 2);

    // The action again lets the board go.
    tab->handleAction(Action(ActionKey::ConnectEBoard));
    EXPECT_EQ(boards->receiver(), nullptr);
}

// The board's moves, take-backs and results reach the game only while this tab receives them.
TEST_F(PlayEboardTest, TheBoardsSignalsReachTheGameOnlyWhileTheTabReceivesThem)
{
    EboardDiscovery *boards = EboardDiscovery::instance();
    tab = std::make_unique<PlayZerezTab>();
    ASSERT_TRUE(tab->start(setup(White, QStringLiteral("60")), fakeEngine(QStringLiteral("mute"))));
    ASSERT_TRUE(waitFor([this] { return tab->controller()->engine()->state() >= Engine::Ready; }));
    const Move e4 = tab->game().position().parseMove(QStringLiteral("e4"));
    emit boards->moveMade(e4);
    EXPECT_EQ(tab->game().plyCount(), 0) << "not linked";

    tab->handleAction(Action(ActionKey::ConnectEBoard));
    ASSERT_EQ(boards->receiver(), tab.get());
    emit boards->moveMade(e4);
    EXPECT_EQ(tab->game().plyCount(), 1);
    emit boards->takeback();
    EXPECT_EQ(tab->game().plyCount(), 0);
    emit boards->resultSet(Draw);
    EXPECT_EQ(tab->game().result(), Draw);

    tab->handleAction(Action(ActionKey::ConnectEBoard));
    EXPECT_EQ(boards->receiver(), nullptr);
    // A result other than the stored Draw, so that a signal still getting through would show.
    emit boards->resultSet(WhiteWins);
    EXPECT_EQ(tab->game().result(), Draw);
}

// Playing through games instead of editing them: guessing mode, the replay's pace and its
// waiting, and the read-only game-set tab.
#include "databasezereztab.h"
#include "gamesetzereztab.h"
#include "shellmessages.h"
#include "shelltestsupport.h"

#include <gamesetexplorer.h>
#include <explorerfactory.h>
#include <gameviewexplorer.h>

#include <applicationenvironment.h>
#include <appenvironment.h>
#include <configuration.h>
#include <database.h>
#include <eboarddiscovery.h>
#include <filterdescription.h>
#include <gameboardview.h>
#include <notification.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace shelltest;

namespace {

// Fourteen plies, a count that the guessing test checks directly. Changing the moves also affects
// the tests that step to a fixed node or search for the position after 2... Nc6.
const QString ruyLopez = QStringLiteral("e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6");

class DatabaseTabPlayTest : public ShellTest
{
protected:
    // The tab is destroyed before the base class cleans up. Left to the member's own destructor,
    // it would outlive ShellTest::TearDown(), because googletest deletes the fixture only after
    // that call.
    void TearDown() override
    {
        tab.reset();
        ShellTest::TearDown();
    }

    // Writes three games and opens a tab on them. Their order matters, since the game-set tests
    // address them as 1, 2 and 3. The third shuffles the knights out and back before 1. e4, so it
    // reaches after eight plies the position that the first reaches after four.
    void open()
    {
        const QString file = writeDatabase(path(QStringLiteral("play.tqp")),
            {makeGame(QStringLiteral("Anna"), QStringLiteral("Bert"), ruyLopez),
                makeGame(QStringLiteral("Carl"), QStringLiteral("Dora"), QStringLiteral("d4 d5 c4 e6")),
                makeGame(QStringLiteral("Emil"), QStringLiteral("Fay"), QStringLiteral("Nf3 Nf6 Ng1 Ng8 e4 e5 Nf3 Nc6"))});
        tab = std::make_unique<DatabaseZerezTab>(openDatabase(file));
        tab->resize(1200, 800);
        // The database need not accept a save as soon as the tab is constructed, so events are
        // processed until it does. Tests that change the game can then start from a writable
        // database.
        ASSERT_TRUE(processEventsUntil([this] { return tab->database()->canWrite(QStringLiteral("save game")); }));
    }

    // Searches the tab's whole top-level window, since the bubble need not be a direct child of
    // the tab. It returns an empty string while there is no bubble, so callers can poll it.
    QString notice() const
    {
        auto *bubble = tab->window()->findChild<Notification *>();
        return bubble ? bubble->label()->text() : QString();
    }

    // Null until a test calls open().
    std::unique_ptr<DatabaseZerezTab> tab;
};

TEST_F(DatabaseTabPlayTest, GuessingModeLeavesTheGameAlone)
{
    open();
    tab->show();
    tab->setActionChecked(ActionKey::TogglePuzzleMode, true);
    EXPECT_EQ(tab->boardView()->currentMode(), InteractiveBoardView::PuzzleMode);
    EXPECT_TRUE(tab->isPuzzleMode());

    // The count is taken before the move so that a ply added by the guess would show up. Squares
    // run from a1 = 0 along the ranks, so 11 is d2 and 27 is d4.
    const int plies = tab->game().plyCount();
    tab->onBoardMoveMade(tab->game().position().createMove(11, 27), Qt::NoModifier); // d4, not the game's
    EXPECT_EQ(tab->game().plyCount(), plies);
    tab->handleAction(Action(ActionKey::RemoveAllVariations));
    EXPECT_EQ(notice(), QStringLiteral("\u26A0\uFE0F You are guessing moves"));
    // Hiding moves is refused while guessing is on, and its check mark must stay off as well. The
    // same action with the same argument is accepted below, once the mode has been left.
    tab->handleAction(Action(ActionKey::HideMoves, 1));
    EXPECT_EQ(notice(), QStringLiteral("\u26A0\uFE0F Close Puzzle explorer first"));
    EXPECT_FALSE(tab->isActionChecked(ActionKey::HideMoves));

    tab->setActionChecked(ActionKey::TogglePuzzleMode, false);
    EXPECT_EQ(tab->boardView()->currentMode(), InteractiveBoardView::DatabaseMode);
    tab->handleAction(Action(ActionKey::HideMoves, 1));
    EXPECT_TRUE(tab->isActionChecked(ActionKey::HideMoves));
}

TEST_F(DatabaseTabPlayTest, GuessCommandsStepThroughTheGameOrShowTheWrongMove)
{
    open();
    tab->show();
    tab->setActionChecked(ActionKey::TogglePuzzleMode, true);
    tab->game().goToStart();
    tab->updateBoard();

    // A right guess shows the next move, with the reply when asked for.
    // (The main line's nodes are numbered in playing order.)
    tab->handleAction(Action(ActionKey::ShowTheNextPuzzle, 0));
    EXPECT_EQ(tab->game().current(), 1);
    // With 1 as its argument the command advances two plies, from node 1 through the guessed 1...
    // e5 to the reply 2. Nf3 at node 3. The reply may arrive later, hence the wait.
    tab->handleAction(Action(ActionKey::ShowTheNextPuzzle, 1));
    ASSERT_TRUE(processEventsUntil([this] { return tab->game().current() == 3; }));

    // A wrong one is played on the board, taken back, and named once the animation ends.
    const Move wrong = tab->game().position().parseMove(QStringLiteral("a6"));
    ASSERT_TRUE(wrong.isLegal());
    tab->handleAction(Action(ActionKey::RetryCurrentPuzzle, wrong.toInt()));
    // The message is the sign that the animation is over. The checks that follow therefore see the
    // final state: still on node 3, with the wrong move not added to the 14 plies.
    ASSERT_TRUE(processEventsUntil([this] { return notice().contains(QStringLiteral("This is not a correct move")); }));
    EXPECT_EQ(tab->game().current(), 3);
    EXPECT_EQ(tab->game().plyCount(), 14);
}

TEST_F(DatabaseTabPlayTest, PanelProposalsBecomeTheBoardsArrowByPriority)
{
    open();
    // Both panels are GameView explorers. What sets them apart for the tab is the id and the
    // priority sent with each signal.
    AbstractExplorer *engine = tab->createExplorer(ExplorerType::GameView, QString(), true);
    AbstractExplorer *tablebase = tab->createExplorer(ExplorerType::GameView, QString(), true);
    ASSERT_TRUE(engine && tablebase);
    const Board position = tab->game().position();
    const Move first = position.parseMove(QStringLiteral("a3"));
    const Move second = position.parseMove(QStringLiteral("h3"));
    const Move third = position.parseMove(QStringLiteral("g3"));
    ASSERT_TRUE(first.isLegal() && second.isLegal() && third.isLegal());

    emit engine->bestMoveChanged(first, 1012, engine->explorerId());
    EXPECT_EQ(tab->boardView()->bestMove(), first);
    // The endgame database's 2000 outranks any engine depth.
    emit tablebase->bestMoveChanged(second, 2000, tablebase->explorerId());
    EXPECT_EQ(tab->boardView()->bestMove(), second);
    // Priority 1030 beats the engine's earlier 1012 but not 2000, so the arrow stays put. The move
    // still has to be remembered, because the withdrawal below must bring back g3 and not the
    // older a3.
    emit engine->bestMoveChanged(third, 1030, engine->explorerId());
    EXPECT_EQ(tab->boardView()->bestMove(), second);
    // Withdrawn, it gives the arrow back to the engine's latest move.
    emit tablebase->bestMoveChanged(Move(), 0, tablebase->explorerId());
    EXPECT_EQ(tab->boardView()->bestMove(), third);
}

TEST_F(DatabaseTabPlayTest, TheReplayStepsAtItsPaceOnlyInTheActiveWindow)
{
    open();
    // Delay in seconds against the expected timer interval in milliseconds. A delay of 0 gives 100
    // ms, not a zero interval.
    const struct
    {
        int delay;
        int interval;
    } paces[] = {{0, 100}, {3, 3000}};
    for (const auto &pace : paces) {
        apptest::setSetting(Configuration::advancedReplayDelay, pace.delay);
        // The second round starts the replay while the first is still running, so the new pace
        // must take effect without a stop in between.
        tab->handleAction(Action(ActionKey::ReplayCurrentGame, 1));
        ASSERT_NE(tab->replayTimer(), nullptr);
        EXPECT_EQ(tab->replayTimer()->interval(), pace.interval);
        EXPECT_TRUE(tab->isActionChecked(ActionKey::ReplayCurrentGame));
    }
    tab->handleAction(Action(ActionKey::ReplayCurrentGame, 0));
    EXPECT_EQ(tab->replayTimer(), nullptr);

    // A pace of a second leaves the game's end many seconds away, even on a loaded machine.
    apptest::setSetting(Configuration::advancedReplayDelay, 1);
    tab->show();
    tab->activateWindow();
    QApplication::setActiveWindow(tab.get());
    ASSERT_TRUE(processEventsUntil([this] { return tab->isActiveWindow(); }));
    tab->handleAction(Action(ActionKey::ReplayCurrentGame, 1));
    ASSERT_TRUE(processEventsUntil([this] { return tab->game().current() >= 1; }));

    // Another window active: the replay waits and keeps its timer going.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(processEventsUntil([this] { return !tab->isActiveWindow(); }));
    // Read only after the tab has lost activation, since a step could still happen while waiting
    // for that.
    const unsigned short held = tab->game().current();
    // Longer than the one-second pace, so at least one tick falls due while the tab is inactive
    // and must not move the game.
    QTest::qWait(1300);
    EXPECT_EQ(tab->game().current(), held);
    EXPECT_TRUE(tab->replayTimer()->isActive());
    QApplication::setActiveWindow(tab.get());
    // The replay resumes on activation alone, without the action being sent again.
    ASSERT_TRUE(processEventsUntil([this, held] { return tab->game().current() > held; }));
    tab->handleAction(Action(ActionKey::ReplayCurrentGame, 0));
}

// The tab's side of the electronic board, driven by the manager's signals as a board would.
TEST_F(DatabaseTabPlayTest, TheElectronicBoardPlaysTheMainLineAndOneTabHoldsIt)
{
    open();
    EboardDiscovery *manager = EboardDiscovery::instance();
    // Sent without an argument, the action works as a toggle: this call connects, and a repeated
    // one on the same tab disconnects.
    tab->handleAction(Action(ActionKey::ConnectEBoard));
    EXPECT_TRUE(tab->isActionChecked(ActionKey::ConnectEBoard));

    // In a variation (1. e4 d5 beside 1... e5) a move made on the board lands on the main line.
    tab->game().forward();
    // Squares 51 and 35 are d7 and d5. The cursor must end up inside the variation, which the
    // assertion below confirms before the board's move is sent.
    tab->game().addVariation(tab->game().position().createMove(51, 35)); // d5
    tab->updateBoard();
    ASSERT_FALSE(tab->game().isMainline());
    emit manager->moveMade(tab->game().position().createMove(28, 35)); // 2. exd5
    EXPECT_TRUE(tab->game().isMainline());
    const unsigned short afterMove = tab->game().current();

    emit manager->takeback();
    EXPECT_NE(tab->game().current(), afterMove);
    emit manager->resultSet(WhiteWins);
    EXPECT_EQ(tab->game().tag(QStringLiteral("Result")), QStringLiteral("1-0"));
    EXPECT_TRUE(tab->game().isModified());

    // A position the game does not hold changes nothing.
    const unsigned short before = tab->game().current();
    // Two kings and a single pawn, a position that no point of this short opening can match.
    emit manager->positionChanged(Board(QStringLiteral("8/8/8/4k3/8/8/4P3/4K3 w - - 0 1")));
    EXPECT_EQ(tab->game().current(), before);

    // A second tab takes the board.
    DatabaseZerezTab second(openDatabase(tab->database()->filename()));
    // All tabs share the one manager, so connecting here must also clear the first tab's check
    // mark. The last toggle releases the board again.
    second.handleAction(Action(ActionKey::ConnectEBoard));
    EXPECT_TRUE(second.isActionChecked(ActionKey::ConnectEBoard));
    EXPECT_FALSE(tab->isActionChecked(ActionKey::ConnectEBoard));
    second.handleAction(Action(ActionKey::ConnectEBoard));
    EXPECT_FALSE(second.isActionChecked(ActionKey::ConnectEBoard));
}

TEST_F(DatabaseTabPlayTest, TheGameSetTabOpensGamesAtTheSearchedPosition)
{
    open();
    Game searched = makeGame(QString(), QString(), QStringLiteral("e4 e5 Nf3 Nc6"));
    // The search position is the one after the last move, so the cursor has to stand at the end
    // before position() is read.
    searched.goToEnd();
    GameSet set(tab->database(), {1, 3});
    set.setDescription(FilterDescription(FilterDescription::Position, searched.position().toFen()));
    GameSetZerezTab setTab(set);
    EXPECT_EQ(setTab.gameId(), 1);
    EXPECT_EQ(setTab.game().current(), 4);
    // Game 3 gets there at move 4 instead of move 2, so the match cannot depend on the move
    // number.
    setTab.loadGame(3); // reached again only at ply 8
    EXPECT_EQ(setTab.game().current(), 8);
    EXPECT_EQ(setTab.panel()->currentGame(), 3);

    setTab.onGameLinkClicked(QUrl(QStringLiteral("move:5")));
    EXPECT_EQ(setTab.game().current(), 5);
    // A link with another scheme than "move" leaves the cursor where it was.
    setTab.onGameLinkClicked(QUrl(QStringLiteral("cmt:2")));
    EXPECT_EQ(setTab.game().current(), 5);
    // 70000 exceeds 65535, the largest 16-bit node number, and would wrap to 4464. The expected
    // outcome is the start of the game, not a wrapped node or the old position.
    setTab.onGameLinkClicked(QUrl(QStringLiteral("move:70000")));
    EXPECT_EQ(setTab.game().current(), 0);

    // Game ids start at 1, so 0 means that no game is loaded.
    GameSetZerezTab empty(GameSet(tab->database(), {}));
    EXPECT_EQ(empty.gameId(), 0);
}

TEST_F(DatabaseTabPlayTest, ARandomGameShowsEveryGameOnceBeforeRepeating)
{
    open();
    GameSetZerezTab setTab(GameSet(tab->database(), {1, 2, 3}));
    // The game shown on opening counts as seen. Three more draws must then cover the set in
    // whatever order they come; independent random picks would sometimes repeat one game and miss
    // another.
    QSet<int> seen {int(setTab.gameId())};
    for (int i = 0; i < 3; ++i) {
        setTab.handleAction(Action(ActionKey::LoadRandomGame));
        seen.insert(int(setTab.gameId()));
    }
    EXPECT_EQ(seen, (QSet<int> {1, 2, 3}));
}

} // namespace

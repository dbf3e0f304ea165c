/*
 * Drives a whole play tab through running games and checks that the controller, the board, the
 * clocks and the panels stay in step: book and engine moves, takebacks, pauses, resignations,
 * fallen flags and tournament mode. Input enters as the board view's move signal, as an action
 * given to the tab, or as a signal of the engine or the book emitted by the test. Signals are
 * mostly checked right after they are emitted, while work of a live engine and the board's
 * animation have to be waited for. Modal dialogs block the call that opens them, so their answers
 * are prepared before that call.
 */
#include "clockexplorer.h"
#include "playtestsupport.h"
#include "saveexplorer.h"
#include "shellmessages.h"

#include <bookinterface.h>
#include <engineanalysisbrowser.h>
#include <engineexplorer.h>
#include <explorerfactory.h>
#include <enginedialog.h>
#include <gameviewexplorer.h>
#include <modifierquery.h>
#include <movedata.h>
#include <notification.h>
#include <os.h>
#include <paths.h>
#include <setupdialog.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

using namespace playtest;
using namespace shelltest;

namespace {

// The helpers act on the inherited tab, so play() has to come first, and it may be called again in
// one test to replace the tab. Moves are given in short notation and read in the tab's current
// position, which ties them to the order of the game.
class PlayTabTest : public PlayTest
{
protected:

    // A shown tab running the game against the engine, its engine ready.
    void play(const Game &game, const EngineData &engine)
    {
        // The assignment destroys the former tab only after the new one is built, so both exist
        // for a moment.
        tab = std::make_unique<PlayZerezTab>();
        tab->resize(900, 600);
        tab->show();
        ASSERT_TRUE(tab->start(game, engine));
        // The engine gets ready in the background. Without this wait a test could act, or look for
        // sent commands, before the engine can take any.
        ASSERT_TRUE(waitFor([this] { return tab->controller()->engine()->state() >= Engine::Ready; }));
    }
    // Compares whole lines; use sentStarting() for commands such as "go", whose arguments vary
    // with the clocks.
    bool sent(const QString &line) const { return sentLines(*tab).contains(line); }
    bool sentStarting(const QString &start) const
    {
        for (const QString &line : sentLines(*tab))
            if (line.startsWith(start))
                return true;
        return false;
    }
    QString notice() const
    {
        auto *bubble = tab->window()->findChild<Notification *>();
        return bubble ? bubble->label()->text() : QString();
    }
    // The user's move as the board view gives it.
    void userMove(const QString &san) { emit tab->boardView()->moveMade(tab->game().position().parseMove(san), Qt::NoModifier); }
    // The engine's line for the current position, with a score from its side.
    void engineLine(const QString &moves, int score)
    {
        // Each move is read in the position left by the one before it, so a copy of the board is
        // played forward. The finished line is then parsed against the tab's untouched position,
        // where it begins.
        Board board = tab->game().position();
        QStringList uci;
        for (const QString &text : moves.split(QLatin1Char(' '))) {
            const Move move = board.parseMove(text);
            uci << move.toAlgebraic();
            board.doMove(move);
        }
        Analysis line;
        line.fromString(QStringLiteral("info depth 20 score cp %1 pv %2").arg(score).arg(uci.join(QLatin1Char(' '))),
            tab->game().position());
        emit tab->controller()->engine()->analysisUpdated(line);
    }
    // Turn and animation are separate states: the turn can be the user's while the engine's move
    // still slides over the board. Tests wait for both before they make the next move.
    bool playerToMoveWithBoardFree() const { return tab->controller()->isPlayerToMove() && !tab->boardView()->isAnimated(); }

};

// A book answer of one move and so many games.
MoveDataList bookAnswer(const Board &board, const QString &san, int games)
{
    // The games are entered as White wins, but the test that uses this cares just for their
    // number, which decides whether the book closes.
    MoveData row(board.parseMove(san));
    row.setResult(WhiteWins, games);
    return MoveDataList {row};
}

} // namespace

TEST_F(PlayTabTest, SetUpFromTheTagsAndTheEnginesOwnBookOnRequest)
{
    // The counter is shared by the whole process, so the test compares with the value found here
    // and not with zero.
    const int sleeping = OS::sleepRequests();
    // This setting means the engine's own book: the tab's limit is 0 and the engine is told to use
    // OwnBook.
    apptest::setSetting(Configuration::gamePlayBook, QStringLiteral("internal:"));
    Game game = setup(Black, QStringLiteral("60"), QString(), QStringLiteral("DeepTorvex 15.4"));
    // The lower-case value shows that the comparison is with exactly "White"; whatever else stands
    // in the tag makes the user Black.
    game.setTag(QStringLiteral("Human"), QStringLiteral("black"));
    play(game, torvex());
    EXPECT_EQ(OS::sleepRequests(), sleeping + 1);
    EXPECT_EQ(tab->mode(), 4);
    EXPECT_EQ(tab->windowTitle(), QStringLiteral("Playing game"));
    EXPECT_EQ(tab->controller()->playerColor(), Black) << "only \"White\" makes the user White";
    EXPECT_TRUE(tab->isFlipped());
    EXPECT_TRUE(tab->game().tag(QStringLiteral("Human")).isEmpty());
    EXPECT_EQ(tab->controller()->engineRating(), 2800);
    EXPECT_EQ(tab->controller()->bookLimit(), 0) << "the engine's book, none of ours";
    // The engine opens at once on its own clock.
    ASSERT_TRUE(waitFor([this] { return tab->game().plyCount() == 1 && playerToMoveWithBoardFree(); }));
    EXPECT_TRUE(sent(QStringLiteral("setoption name OwnBook value true")));
    EXPECT_TRUE(tab->clockPanel()->isClockRunning(Black));
    // Ending the tab has to give back its sleep request, or the count would grow with each game.
    tab.reset();
    EXPECT_EQ(OS::sleepRequests(), sleeping);
}

TEST_F(PlayTabTest, AnEmptyBookSettingUsesNoBookAtAll)
{
    play(setup(Black, QStringLiteral("m200"), QString(), QStringLiteral("DeepTorvex 15.4")), torvex());
    // The limit is 0 with the engine's own book as well, so it cannot tell the two cases apart;
    // the missing OwnBook command below does that.
    EXPECT_EQ(tab->controller()->bookLimit(), 0);
    // The engine searches at once: no book was asked, and the engine's own stays off.
    ASSERT_TRUE(waitFor([this] { return sentStarting(QStringLiteral("go ")); }));
    EXPECT_FALSE(sent(QStringLiteral("setoption name OwnBook value true")));

    // The coach comes and goes with its command, and the setting remembers it.
    const bool coached = tab->coachPanel() != nullptr;
    tab->handleAction(Action(ActionKey::ToggleCoach));
    // A closed panel is deleted later by Qt, normally when the event loop runs again. Sending
    // those events here makes the deletion happen before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Both checks are relative to the state found at the start, so the test holds whether the
    // coach is shown by default or not.
    EXPECT_EQ(tab->coachPanel() != nullptr, !coached);
    EXPECT_EQ(Services::configuration()->boolValue(Configuration::gamePlayCoach), !coached);
}

TEST_F(PlayTabTest, AStrengthLimitedEnginesBookClosesEarlyOnlyForRareMoves)
{
    apptest::setSetting(Configuration::gamePlayBook, QStringLiteral("test:none"));
    apptest::setSetting(Configuration::gamePlayLimit, 2);
    // Elo 1600: 8 × 15 games is never below the chance (0..99); 8 × 1 game mostly is.
    int closed[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
        const int games = run == 0 ? 15 : 1;
        for (quint32 seed = 0; seed < 20; ++seed) {
            Game game = setup(Black, QStringLiteral("m200"));
            game.setTag(QStringLiteral("WhiteElo"), QStringLiteral("1600"));
            play(game, fakeEngine(QStringLiteral("mute")));
            // 9999 stands for an open book; after the book move the limit is either still this or
            // 1, which ends the book with the ply just played.
            ASSERT_EQ(tab->controller()->bookLimit(), 9999);
            // Seeding comes after the start and before the book's answer, because the random
            // number is drawn when that answer arrives.
            tab->controller()->seedRandom(seed);
            emit tab->controller()->book()->moves(bookAnswer(tab->game().position(), QStringLiteral("e4"), games));
            ASSERT_EQ(tab->game().plyCount(), 1) << "the book move is played";
            // A second generator with the same seed repeats the controller's first draw. This
            // holds only while the controller makes no other draw between the seeding and this
            // decision.
            QRandomGenerator same(seed);
            // With 15 games 8 * 15 = 120 is above each draw from 0 to 99, so the book stays open.
            // With 1 game the 8 is below the draws 9 to 99, so it closes in 91 cases of 100.
            const bool expectClosed = 8 * games < int(same.bounded(100));
            EXPECT_EQ(tab->controller()->bookLimit() == 1, expectClosed) << seed;
            closed[run] += tab->controller()->bookLimit() == 1 ? 1 : 0;
        }
    }
    EXPECT_EQ(closed[0], 0);
    // About 18 of the 20 seeds are expected to close the book; asking for more than 10 leaves
    // ample room, and fixed seeds make the outcome repeatable.
    EXPECT_GT(closed[1], 10);
}

TEST_F(PlayTabTest, ABookMoveThatIsNotLegalIsDroppedAndTheEngineAsked)
{
    apptest::setSetting(Configuration::gamePlayBook, QStringLiteral("test:none"));
    play(setup(Black, QStringLiteral("m200")), stockfish());
    // Built from its squares without a position, since parsing in the starting position is no way
    // to get an illegal move like e2e5.
    MoveData row(Move::fromAlgebraic(QStringLiteral("e2e5")));
    row.setResult(WhiteWins, 10);
    emit tab->controller()->book()->moves(MoveDataList {row});
    // The drop shows at once, before the engine's own move arrives through the event loop.
    EXPECT_EQ(tab->game().plyCount(), 0);
    ASSERT_TRUE(waitFor([this] { return tab->game().plyCount() == 1; }));
    EXPECT_TRUE(sentStarting(QStringLiteral("go ")));
}

TEST_F(PlayTabTest, TakebackOnEitherTurnNeverGoesBehindTheStart)
{
    // The user as Black after the engine's first move: only that move can go.
    play(setup(Black, QStringLiteral("m200")), stockfish());
    ASSERT_TRUE(waitFor([this] { return playerToMoveWithBoardFree(); }));
    tab->handleAction(Action(ActionKey::TakeBackMove));
    EXPECT_EQ(tab->game().plyCount(), 0);
    EXPECT_FALSE(tab->game().move().isNullMove());
    // The engine is to move again and moves.
    ASSERT_TRUE(waitFor([this] { return tab->game().plyCount() == 1 && playerToMoveWithBoardFree(); }));

    // Two plies on the user's turn; on the engine's turn only the user's last move, and the
    // engine is not asked again.
    userMove(tab->game().sideToMove() == Black ? QStringLiteral("e5") : QStringLiteral("e4"));
    // Ply 1 was the engine's, ply 2 is the user's and ply 3 the engine's reply.
    ASSERT_TRUE(waitFor([this] { return tab->game().plyCount() == 3 && playerToMoveWithBoardFree(); }));
    // Watched only from here on, so the earlier takeback is not counted. Taking back two plies
    // must still be announced as one takeback.
    QSignalSpy taken(tab->controller(), &PlayController::takebackExecuted);
    tab->handleAction(Action(ActionKey::TakeBackMove));
    // From 3 plies to 1: the engine's reply and the user's move before it go together, otherwise
    // the engine would be to move and would answer again.
    EXPECT_EQ(tab->game().plyCount(), 1);
    EXPECT_EQ(taken.size(), 1);
    EXPECT_TRUE(tab->controller()->isPlayerToMove());
    EXPECT_TRUE(tab->clockPanel()->isClockRunning(Black) || !tab->clockPanel()->timeControl().isTimeEnabled());

    // Replay restores both plies and gives the turn back to the user.
    tab->handleAction(Action(ActionKey::PlayLastMoveAgain));
    EXPECT_EQ(tab->game().plyCount(), 3);
    EXPECT_TRUE(tab->controller()->isPlayerToMove());
    // A new move empties the replay stack: replay then only shows the engine's move again.
    userMove(QStringLiteral("Nc6"));
    ASSERT_TRUE(waitFor([this] { return tab->game().plyCount() == 5 && playerToMoveWithBoardFree(); }));
    tab->handleAction(Action(ActionKey::PlayLastMoveAgain));
    // With no ply left to restore the count stays at 5; the command may show the last move but
    // must not add one.
    EXPECT_EQ(tab->game().plyCount(), 5);
}

TEST_F(PlayTabTest, TakebackOnTheEnginesTurnTakesOnlyTheUsersMove)
{
    // The mute engine does not answer, which keeps the game on the engine's turn for as long as
    // the test needs it.
    play(setup(White, QStringLiteral("60")), fakeEngine(QStringLiteral("mute")));
    userMove(QStringLiteral("e4"));
    ASSERT_EQ(tab->game().plyCount(), 1);
    ASSERT_TRUE(tab->controller()->isEngineToMove());
    tab->handleAction(Action(ActionKey::TakeBackMove));
    EXPECT_EQ(tab->game().plyCount(), 0);
    EXPECT_TRUE(tab->controller()->isPlayerToMove());
    EXPECT_FALSE(tab->boardView()->isLocked());
    EXPECT_TRUE(tab->clockPanel()->isClockRunning(White));
    // The clock goes back as well: the user has his full 60 seconds again, whatever the move took.
    EXPECT_EQ(tab->clockPanel()->milisecondsLeft(White), 60000);
    // Nothing more to take back: nothing happens.
    tab->handleAction(Action(ActionKey::TakeBackMove));
    EXPECT_EQ(tab->game().plyCount(), 0);
}

TEST_F(PlayTabTest, TheUsersClicksPlayHisMoveWithTheDefaultSettings)
{
    play(setup(White, QStringLiteral("60")), fakeEngine(QStringLiteral("mute")));
    // Guessing is on by default and takes part in how clicks are understood, so the test makes
    // sure of it before clicking. The other tests emit the finished move and pass this step by.
    ASSERT_TRUE(tab->boardView()->isSuggestionEnabled(GameBoardView::Guessing));
    clickMove(*tab, tab->game().position().parseMove(QStringLiteral("Nf3")));
    ASSERT_EQ(tab->game().plyCount(), 1);
    EXPECT_EQ(tab->game().move().toAlgebraic(), QStringLiteral("g1f3"));
}

// The engine's name in the notation header opens the options of the running engine, to look
// at only; the user's own name opens nothing.
TEST_F(PlayTabTest, TheEnginesNameShowsItsOptionsReadOnly)
{
    play(setup(White, QStringLiteral("60")), stockfish());
    // Both flags start with the value that fails the test, so a dialog that was not read properly
    // cannot pass as read-only.
    struct Seen
    {
        bool editable = true;
        bool restoreShown = true;
        QString hash;
    };
    QList<Seen> seen;
    // The dialog holds up the signal that opens it. The timer goes on ticking in the dialog's own
    // event loop, where it can find the active modal window, read it and close it.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&seen] {
        auto *dialog = qobject_cast<EngineDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto *rows = dialog->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
        Seen view;
        view.editable = rows->editTriggers() != QAbstractItemView::NoEditTriggers;
        // Asks whether the button was hidden on purpose; isVisible() would also be false if merely
        // its parent were not shown.
        view.restoreShown = !dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::RestoreDefaults)->isHidden();
        for (int row = 0; row < rows->rowCount(); ++row)
            if (rows->item(row, 0)->text() == QLatin1String("Hash"))
                view.hash = rows->item(row, 1)->text();
        seen.append(view);
        // Closing the dialog lets the blocked emit return. It also keeps the next tick from
        // reading the same dialog twice, so the size of the list is the number of dialogs opened.
        dialog->reject();
    });
    watch.start();
    // White is the user and Event is no player at all, so neither may open a dialog.
    emit tab->gameView()->showTag(QStringLiteral("White"));
    emit tab->gameView()->showTag(QStringLiteral("Event"));
    EXPECT_TRUE(seen.isEmpty());
    emit tab->gameView()->showTag(QStringLiteral("Black"));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_FALSE(seen[0].editable);
    EXPECT_FALSE(seen[0].restoreShown);
    EXPECT_EQ(seen[0].hash, tab->controller()->engine()->engineData().currentValue(QStringLiteral("Hash")).toString());
}

TEST_F(PlayTabTest, SwappingSidesHandsTheMoveToTheEngine)
{
    play(setup(White, QStringLiteral("m200")), stockfish());
    // The answer has to be in place before the action, which asks its question and waits for the
    // reply.
    ShellMessages::script({true});
    tab->handleAction(Action(ActionKey::SwapColors));
    EXPECT_EQ(ShellMessages::shownTexts(), QStringList {QStringLiteral("Do you want to switch sides?")});
    EXPECT_EQ(tab->controller()->playerColor(), Black);
    EXPECT_EQ(tab->game().tag(QStringLiteral("White")), QStringLiteral("Stockfish"));
    EXPECT_EQ(tab->game().tag(QStringLiteral("Black")), QStringLiteral("Tester"));
    EXPECT_TRUE(tab->isFlipped());
    // The engine now has White in an unplayed game, so it must make the first move.
    ASSERT_TRUE(waitFor([this] { return tab->game().plyCount() == 1; }));

    // This time the question is refused, and the colours have to stay as they are.
    ShellMessages::script({false});
    tab->handleAction(Action(ActionKey::SwapColors));
    EXPECT_EQ(tab->controller()->playerColor(), Black);
}

TEST_F(PlayTabTest, MatingTheEngineWinsAndItsLaterCrashChangesNothing)
{
    Game game = setup(White, QStringLiteral("60"));
    // The king on g8 is hemmed in by its own pawns, so Ra8 is mate in one.
    game.setStartingBoard(Board(QStringLiteral("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1")));
    play(game, fakeEngine(QStringLiteral("mute")));
    userMove(QStringLiteral("Ra8#"));
    EXPECT_EQ(tab->game().result(), WhiteWins);
    EXPECT_EQ(notice(), QStringLiteral("Checkmate: you won."));
    EXPECT_EQ(tab->savePanel()->result(), WhiteWins);
    EXPECT_FALSE(tab->clockPanel()->isClockRunning());
    // Actions on a finished game only say so.
    tab->handleAction(Action(ActionKey::ShowHint));
    EXPECT_EQ(notice(), QStringLiteral("This game is finished."));

    // The engine's end is announced by hand after the mate. In a running game it would lose the
    // game for the engine and add a comment about quitting; here the result and the comment must
    // stay.
    emit tab->controller()->engine()->exited();
    EXPECT_EQ(tab->game().result(), WhiteWins);
    EXPECT_FALSE(tab->game().comment().contains(QStringLiteral("quit")));
}

TEST_F(PlayTabTest, AFallenFlagAgainstALoneKingIsADraw)
{
    ShellMessages::script({true});
    Game game = setup(White, QStringLiteral("60"));
    // White has a bare king against king and queen. When Black's time runs out White cannot win,
    // since a lone king can never mate, so the game is drawn.
    game.setStartingBoard(Board(QStringLiteral("4k3/4q3/8/8/8/8/8/4K3 w - - 0 1")));
    play(game, fakeEngine(QStringLiteral("mute")));
    userMove(QStringLiteral("Kd1"));
    ASSERT_TRUE(tab->clockPanel()->isClockRunning(Black));
    // Setting the time to 0 and calling the check directly makes the flag fall now, without
    // waiting for a tick of the clock.
    tab->clockPanel()->setTime(Black, 0);
    tab->clockPanel()->clocks()->checkTime();
    EXPECT_EQ(ShellMessages::shownTexts(), QStringList {QStringLiteral("The engine has overstepped the time limit.")});
    EXPECT_EQ(tab->game().result(), Draw) << "White has no mating material";
}

TEST_F(PlayTabTest, TheUserPlaysOnAfterTakingExtraTime)
{
    play(setup(White, QStringLiteral("60")), fakeEngine(QStringLiteral("mute")));
    // Queued before the flag falls: checkTime() opens the dialog and blocks, and the shot is
    // delivered in the dialog's own event loop. If no dialog is open by then, it does nothing.
    QTimer::singleShot(0, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            dialog->findChild<QSpinBox *>(QStringLiteral("timeSpin"))->setValue(5);
            dialog->accept();
        }
    });
    tab->clockPanel()->setTime(White, 0);
    tab->clockPanel()->clocks()->checkTime();
    EXPECT_EQ(tab->game().result(), ResultUnknown);
    userMove(QStringLiteral("e4"));
    EXPECT_EQ(tab->game().plyCount(), 1) << "the added time lifts the fallen flag";
}

TEST_F(PlayTabTest, TheScriptedEnginesIllegalMoveAndCrashLoseTheGame)
{
    // The fake engine is told to answer with e2e5. An illegal move loses the game for White, so
    // the user wins as Black.
    play(setup(Black, QStringLiteral("m200")), fakeEngine(QStringLiteral("normal"), QStringLiteral("e2e5")));
    ASSERT_TRUE(waitFor([this] { return tab->game().result() != ResultUnknown; }));
    EXPECT_EQ(tab->game().result(), BlackWins);
    // The illegal move does not become a ply, so there is no move to hang the remark on and it
    // stands before the first one.
    EXPECT_EQ(tab->game().precomment(0), QStringLiteral("Illegal move: e2e5"));
    EXPECT_TRUE(tab->game().nags(0).isEmpty()) << "the flag did not fall";

    ShellMessages::script({});
    // This engine quits when it is told to search, which happens only after the user's d4. The
    // remark about it then belongs to that last move.
    play(setup(White, QStringLiteral("m200")), fakeEngine(QStringLiteral("crash-on-go")));
    userMove(QStringLiteral("d4"));
    ASSERT_TRUE(waitFor([this] { return tab->game().result() != ResultUnknown; }));
    EXPECT_EQ(tab->game().result(), WhiteWins);
    EXPECT_EQ(tab->game().comment(), QStringLiteral("Engine has unexpectedly quit."));
}

TEST_F(PlayTabTest, TheEngineResignsOnlyAfterTenPliesAndNeverAgainOncePlayedOn)
{
    // Black's engine is down a queen and a rook.
    Game game = setup(White, QStringLiteral("m200"));
    game.setStartingBoard(Board(QStringLiteral("4k3/pppp4/8/8/8/8/PPPP4/QR2K3 w - - 0 1")));
    play(game, fakeEngine(QStringLiteral("mute")));
    // White's and Black's moves alternate in one list, and the controller's turn decides in the
    // loop who makes the next one.
    const QStringList moves = QStringLiteral("a3 a6 b3 b6 c3 c6 d3 d6 Kd2 Kd7 Kc2 Kc7").split(QLatin1Char(' '));
    for (const QString &move : moves) {
        if (tab->controller()->isPlayerToMove()) {
            userMove(move);
        } else {
            // The line goes first because the engine's move is judged by the latest score. -1500
            // counts for the engine, which is to move: it is fifteen pawns down.
            engineLine(move, -1500);
            emit tab->controller()->engine()->bestMove(tab->game().position().parseMove(move));
            // The wait ends either way, with the turn back at the user or with the resignation.
            // Without the second condition the last round could wait in vain.
            ASSERT_TRUE(waitFor([this] { return playerToMoveWithBoardFree() || tab->game().result() != ResultUnknown; }));
        }
        if (tab->game().plyCount() < 10) {
            EXPECT_EQ(tab->game().result(), ResultUnknown) << tab->game().plyCount();
        }
        if (tab->game().result() != ResultUnknown)
            break;
    }
    ASSERT_EQ(tab->game().result(), WhiteWins);
    // The engine was as badly lost from its first move on, but gives up only with Kd7, the tenth
    // ply.
    EXPECT_EQ(tab->game().plyCount(), 10);
    EXPECT_EQ(notice(), QStringLiteral("The computer resigned, but make a move to keep playing."));
    // The result stands until the user plays on: the game's commands only say it is finished.
    const struct
    {
        ActionKey key;
        int value;
    } finishedCommands[] = {{ActionKey::OfferADraw, 0}, {ActionKey::ShowHint, 0}, {ActionKey::PlayMove, 0},
        {ActionKey::PauseGame, 1}, {ActionKey::Resign, 0}};
    for (const auto &command : finishedCommands) {
        SCOPED_TRACE(int(command.key));
        // Old bubbles are removed because each command is expected to show the same text; a
        // leftover would make the check pass for a command that says nothing.
        qDeleteAll(tab->window()->findChildren<Notification *>());
        tab->handleAction(Action(command.key, command.value));
        EXPECT_EQ(notice(), QStringLiteral("This game is finished."));
        EXPECT_EQ(tab->game().result(), WhiteWins);
        EXPECT_FALSE(tab->controller()->isPaused());
    }
    // The user's move on the finished game lifts the result. The next line carries the same lost
    // score as before, so only the memory of the first resignation holds back a second one.
    userMove(QStringLiteral("Kc2"));
    EXPECT_EQ(tab->game().result(), ResultUnknown);
    engineLine(QStringLiteral("Kc7"), -1500);
    emit tab->controller()->engine()->bestMove(tab->game().position().parseMove(QStringLiteral("Kc7")));
    ASSERT_TRUE(waitFor([this] { return playerToMoveWithBoardFree(); }));
    EXPECT_EQ(tab->game().result(), ResultUnknown) << "no second resignation";
}

TEST_F(PlayTabTest, TournamentModeWritesTheLiveFileAndResumesPaused)
{
    // Alt held while the tab is made switches tournament mode on for the run.
    ModifierQuery::setQuery([] { return Qt::KeyboardModifiers(Qt::AltModifier); });
    play(setup(White, QStringLiteral("60")), fakeEngine(QStringLiteral("mute")));
    // The replaced query is taken away as soon as the tab exists. The mode stays on through the
    // setting, so the tab made at the end of the test has it too.
    ModifierQuery::setQuery({});
    EXPECT_TRUE(Services::configuration()->boolValue(Configuration::tournamentMode));
    EXPECT_EQ(tab->windowTitle(), QStringLiteral("Playing game [TM]"));
    EXPECT_FALSE(tab->clockPanel()->forfeitWarning());
    EXPECT_TRUE(tab->boardView()->autoFillBackground()) << "the board fills its background";
    const QString live = Paths::liveDatabaseDirectory() + QStringLiteral("/tournament.pgn");
    // Reads the file afresh at each call, as it changes with each move. A file that cannot be
    // opened gives an empty text, and the checks for its contents then fail.
    auto liveText = [&] {
        QFile file(live);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    EXPECT_TRUE(liveText().contains(QStringLiteral("[White \"Tester\"]")));
    userMove(QStringLiteral("e4"));
    EXPECT_TRUE(liveText().contains(QStringLiteral("1.e4")));
    // No wait follows here: without animation the move is on the board and in the file by the time
    // the signal returns.
    emit tab->controller()->engine()->bestMove(tab->game().position().parseMove(QStringLiteral("e5")));
    EXPECT_FALSE(tab->boardView()->isAnimated()) << "no animation in tournament mode";
    EXPECT_TRUE(liveText().contains(QStringLiteral("1.e4 e5")));
    // The engine's move stays pending, in dark red, until the user's next move.
    EXPECT_TRUE(tab->boardView()->autoFillBackground());
    EXPECT_EQ(tab->boardView()->palette().color(QPalette::Window), QColor(0xaf, 0x00, 0x00));
    // Playing on confirms the engine's pending move, which takes the red background away.
    userMove(QStringLiteral("Nf3"));
    EXPECT_FALSE(tab->boardView()->autoFillBackground());
    emit tab->controller()->engine()->bestMove(tab->game().position().parseMove(QStringLiteral("Nc6")));
    EXPECT_TRUE(liveText().contains(QStringLiteral("2.Nf3 Nc6")));
    // A flag falling is not the program's business in tournament mode.
    tab->clockPanel()->setTime(White, 0);
    // Outside this mode the same two calls would have ended the game or opened a dialog; here the
    // result must remain open.
    tab->clockPanel()->clocks()->checkTime();
    EXPECT_EQ(tab->game().result(), ResultUnknown);

    // Resumed with the engine to move: paused.
    Game resumed = setup(White, QStringLiteral("60"), QStringLiteral("e4"));
    // After e4 the engine is to move, so a normal start would set it searching at once. Being
    // paused means that no "go" has been sent at all.
    play(resumed, fakeEngine(QStringLiteral("mute")));
    EXPECT_TRUE(tab->controller()->isPaused());
    EXPECT_TRUE(tab->isActionChecked(ActionKey::PauseGame));
    EXPECT_FALSE(sentStarting(QStringLiteral("go")));
}

// The game's commands on a running game: the board turns with its setting, the game goes to the
// clipboard as one unwrapped text, the engine panel names the engine and shows its lines, and
// the evaluation graph comes and goes.
TEST_F(PlayTabTest, TheCommandsOfARunningGameActOnItAndItsPanels)
{
    // Twenty plies give a move text well beyond the 80 columns at which PGN is usually wrapped, so
    // a line break in the copied text would be noticed. White, the user, is to move afterwards.
    const QString opening = QStringLiteral("e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6 c3 O-O h3 Nb8 d4 Nbd7");
    play(setup(White, QStringLiteral("60"), opening, QStringLiteral("Fake")), fakeEngine(QStringLiteral("mute")));
    AbstractConfiguration *settings = Services::configuration();

    // The checks are relative to the setting found here, and a second flip puts it back.
    const bool flip = settings->boolValue(Configuration::gamePlayBoardFlip);
    EXPECT_EQ(tab->isFlipped(), flip) << "the user plays White";
    tab->handleAction(Action(ActionKey::FlipBoard));
    EXPECT_EQ(settings->boolValue(Configuration::gamePlayBoardFlip), !flip);
    EXPECT_EQ(tab->isFlipped(), !flip);
    tab->handleAction(Action(ActionKey::FlipBoard));
    EXPECT_EQ(tab->isFlipped(), flip);

    tab->handleAction(Action(ActionKey::Copy));
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains(QStringLiteral("[White \"Tester\"]"))) << copied.toStdString();
    EXPECT_TRUE(copied.contains(QStringLiteral("1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 4.Ba4 Nf6 5.O-O Be7 6.Re1 b5 7.Bb3 d6 8.c3 O-O "
                                               "9.h3 Nb8 10.d4 Nbd7 *")))
        << "one line: " << copied.toStdString();

    tab->handleAction(Action(ActionKey::ToggleMatchAnalysis));
    const QList<AbstractExplorer *> enginePanels = tab->factory()->explorers(ExplorerType::Engine);
    ASSERT_EQ(enginePanels.size(), 1);
    auto *engines = qobject_cast<EngineExplorer *>(enginePanels.first());
    ASSERT_NE(engines, nullptr);
    EXPECT_EQ(engines->browser()->format(0), EngineAnalysisBrowser::namedFormat(QStringLiteral("Fake")));
    // The engine must be on move before its line is sent; the user's Bc2 brings that about.
    userMove(QStringLiteral("Bc2"));
    ASSERT_TRUE(tab->controller()->isEngineToMove());
    engineLine(QStringLiteral("c7c5 d4d5"), 25);
    EXPECT_EQ(engines->browser()->line(0).variation().size(), 2) << "the engine's line reaches the panel";
    tab->handleAction(Action(ActionKey::ToggleMatchAnalysis));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tab->factory()->explorers(ExplorerType::Engine).isEmpty());

    const qsizetype graphs = tab->factory()->explorers(ExplorerType::Evaluation).size();
    tab->handleAction(Action(ActionKey::ToggleEvaluationChart));
    // The graph may be open or closed at the start, so the expected number is derived: 0 becomes
    // 1, and an open graph goes away.
    EXPECT_EQ(tab->factory()->explorers(ExplorerType::Evaluation).size(), graphs == 0 ? 1 : 0);
    tab->handleAction(Action(ActionKey::ToggleEvaluationChart));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tab->factory()->explorers(ExplorerType::Evaluation).size(), graphs);

}

// Pausing on the engine's turn stops its search and its clock and drops the move the stopped
// search answers; resuming asks the engine again on its running clock, and a forced move makes it
// answer at once.
TEST_F(PlayTabTest, PausingOnTheEnginesTurnDropsItsMoveAndAForcedMoveIsPlayedAtOnce)
{
    // This engine thinks until it is told to stop and then answers e7e5, so the test decides when
    // the search ends.
    play(setup(White, QStringLiteral("60")), fakeEngine(QStringLiteral("until-stop"), QStringLiteral("e7e5")));
    QSignalSpy glyphs(tab.get(), &ZerezTab::statusChanged);
    Engine *engine = tab->controller()->engine();
    auto searches = [this] {
        const QStringList sent = sentLines(*tab);
        // Counts search commands by their beginning, so that a resumed search shows up as one
        // more.
        return std::count_if(sent.cbegin(), sent.cend(), [](const QString &line) { return line.startsWith(QLatin1String("go ")); });
    };
    userMove(QStringLiteral("e4"));
    // The pause has to meet a search in progress; paused earlier, there would be no answer to
    // drop.
    ASSERT_TRUE(waitFor([engine] { return engine->isBusy(); })) << "the engine thinks";
    tab->handleAction(Action(ActionKey::PauseGame, 1));
    EXPECT_TRUE(tab->controller()->isPaused());
    EXPECT_FALSE(tab->clockPanel()->isClockRunning());
    EXPECT_TRUE(tab->boardView()->isLocked());
    ASSERT_FALSE(glyphs.isEmpty());
    EXPECT_EQ(glyphs.last().at(0).value<FontAwesomeIcon>(), IconPause);
    // The stopped search answers; its move is dropped.
    auto answers = [engine] {
        // A dropped move leaves no trace in the game, so the engine's log has to prove that the
        // answer came. Only then does an unchanged ply count mean something.
        QFile transcript(engine->logFile());
        return transcript.open(QIODevice::ReadOnly) ? transcript.readAll().count("\n   bestmove ") : 0;
    };
    ASSERT_TRUE(waitFor([&] { return answers() == 1; }));
    EXPECT_EQ(tab->game().plyCount(), 1);
    EXPECT_EQ(engine->state(), Engine::Ready);

    // Taken while paused, so that exactly one new search after resuming can be told from none or
    // two.
    const qsizetype before = searches();
    tab->handleAction(Action(ActionKey::PauseGame, 0));
    EXPECT_FALSE(tab->controller()->isPaused());
    EXPECT_EQ(glyphs.last().at(0).value<FontAwesomeIcon>(), IconPlay);
    EXPECT_TRUE(tab->clockPanel()->isClockRunning(Black));
    ASSERT_TRUE(waitFor([&] { return engine->isBusy() && searches() == before + 1; })) << "asked again";
    EXPECT_EQ(tab->game().plyCount(), 1);

    // Stops the search just as the pause did, but here the answer e7e5 is played, because the game
    // is running.
    tab->handleAction(Action(ActionKey::PlayMove));
    ASSERT_TRUE(waitFor([this] { return tab->game().plyCount() == 2 && playerToMoveWithBoardFree(); }));
    EXPECT_EQ(tab->game().move().toAlgebraic(), QStringLiteral("e7e5"));
    EXPECT_TRUE(tab->clockPanel()->isClockRunning(White));
}

// An accepted edit of the position starts the game again from it; a cancelled one only resumes
// the clocks. A click on a move in the notation browses the game only once it has ended.
TEST_F(PlayTabTest, AnEditedPositionStartsTheGameAgainAndOnlyAnEndedGameIsBrowsed)
{
    play(setup(White, QStringLiteral("60"), QStringLiteral("e4 e5")), fakeEngine(QStringLiteral("mute")));
    const QString edited = QStringLiteral("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
    // Prepares the answer to the setup dialog and so must be called before the action that opens
    // it. The shot arrives in the dialog's own event loop; an empty position text means cancel.
    auto answerSetup = [](const QString &fen) {
        QTimer::singleShot(0, [fen] {
            auto *dialog = qobject_cast<SetupDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (fen.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->setPosition(Board(fen));
            dialog->accept();
        });
    };
    answerSetup(QString());
    tab->handleAction(Action(ActionKey::SetupBoard));
    EXPECT_EQ(tab->game().plyCount(), 2) << "cancelled";
    EXPECT_TRUE(tab->clockPanel()->isClockRunning(White)) << "the clocks go on";

    answerSetup(edited);
    tab->handleAction(Action(ActionKey::SetupBoard));
    EXPECT_EQ(tab->game().plyCount(), 0);
    // The edited position becomes the start of a new game: the two plies already played are gone
    // and White, to move in it, has the running clock.
    EXPECT_EQ(tab->game().startingPosition().toFen(), edited);
    EXPECT_EQ(tab->game().result(), ResultUnknown);
    EXPECT_FALSE(tab->boardView()->isLocked());
    EXPECT_TRUE(tab->clockPanel()->isClockRunning(White));

    userMove(QStringLiteral("Kf1"));
    emit tab->controller()->engine()->bestMove(tab->game().position().parseMove(QStringLiteral("Kh8")));
    ASSERT_TRUE(waitFor([this] { return playerToMoveWithBoardFree(); }));
    // A copy is walked to its first move to learn how that move is addressed, so the tab's own
    // game stays at its end.
    Game first = tab->game();
    first.goToStart();
    first.forward();
    const QUrl firstMove(QStringLiteral("move:%1").arg(first.current()));
    emit tab->gameView()->clicked(firstMove);
    EXPECT_EQ(tab->game().current(), tab->game().lastMove()) << "a running game is not browsed";
    userMove(QStringLiteral("Ra8#"));
    ASSERT_EQ(tab->game().result(), WhiteWins);
    // The same click as before the mate, so the ended game is the only difference. Now the game
    // and the board both go to the first move.
    emit tab->gameView()->clicked(firstMove);
    EXPECT_EQ(tab->game().current(), first.current());
    EXPECT_EQ(tab->boardView()->board().toFen(), first.position().toFen());
}

// A position the engine would resign is proposed as the result to save the game with, and the
// proposal goes back to "*" once the position is not lost any more; neither counts as the
// user's choice to save the game.
TEST_F(PlayTabTest, ALostPositionOfTheEngineIsProposedAsTheResultToSave)
{
    Game game = setup(White, QStringLiteral("m200"));
    game.setStartingBoard(Board(QStringLiteral("4k3/pppp4/8/8/8/8/PPPP4/QR2K3 w - - 0 1")));
    play(game, fakeEngine(QStringLiteral("mute")));
    // One row is a move of each side, the engine's score for its own move and the result the panel
    // should propose after it. The third row, at +30, has to take the proposal back.
    const struct
    {
        const char *user;
        const char *engine;
        int score;
        Result proposed;
    } moves[] = {{"a3", "a6", -1500, WhiteWins}, {"b3", "b6", -1500, WhiteWins}, {"c3", "c6", 30, ResultUnknown},
        {"d3", "d6", -1500, WhiteWins}};
    for (const auto &step : moves) {
        SCOPED_TRACE(step.engine);
        userMove(QString::fromLatin1(step.user));
        // Sent before the move, since the proposal is made from the latest score when the engine's
        // move arrives.
        engineLine(QString::fromLatin1(step.engine), step.score);
        emit tab->controller()->engine()->bestMove(tab->game().position().parseMove(QString::fromLatin1(step.engine)));
        ASSERT_TRUE(waitFor([this] { return playerToMoveWithBoardFree(); }));
        EXPECT_EQ(tab->savePanel()->result(), step.proposed);
        // Holds for the first round alone, after two plies. Later the length of the game may tick
        // the box by itself, which would say nothing about the proposal.
        if (tab->game().plyCount() < 4) {
            EXPECT_EQ(tab->savePanel()->findChild<QCheckBox *>()->checkState(), Qt::PartiallyChecked) << "a proposal is no choice";
        }
    }
    // Eight plies were played, two fewer than the engine needs before it resigns, so the lost
    // scores could lead to proposals only.
    EXPECT_EQ(tab->game().result(), ResultUnknown) << "no resignation within ten plies";
    EXPECT_EQ(tab->savePanel()->findChild<QCheckBox *>()->checkState(), Qt::Checked) << "eight plies: not short";
}

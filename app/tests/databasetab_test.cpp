/*
 * Drives a database tab over small real files and compares its game, board, database, panels and
 * messages after each step a user could take. Most tests start from one tab on game 1 of three,
 * act through handleAction, a played move or a panel's signal, and read the state back directly. A
 * modal dialog or message box would block the test, so its answer is prepared before the action
 * that opens it, by a zero timer or by ShellMessages::script. The tests of WorkBase, the other
 * special databases and PGN saving build tabs of their own.
 */
#include "databasezereztab.h"
#include "gamelist.h"
#include "gamehistory.h"
#include "shellmessages.h"
#include "shelltestsupport.h"

#include <abstractexplorer.h>
#include <explorerfactory.h>
#include <gamelistexplorer.h>
#include <gameviewexplorer.h>
#include <zerezbrowser.h>

#include <applicationenvironment.h>
#include <appenvironment.h>
#include <configuration.h>
#include <database.h>
#include <databaseprotection.h>
#include <gameboardview.h>
#include <gameset.h>
#include <filterdescription.h>
#include <helperprocess.h>
#include <modifierquery.h>
#include <notification.h>
#include <paths.h>
#include <services.h>
#include <setupdialog.h>
#include <tooldock.h>
#include <test_paths.h>
#include <torvexhelper.h>
#include <variationdialog.h>

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QFile>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QTest>
#include <QTextBlock>
#include <QListWidget>
#include <QPointer>
#include <QUrl>

using namespace shelltest;

namespace {

// Opens one tab on three games of 12, 2 and 1 plies. The tests count on these lengths and on the
// different first moves e4, d4 and c4.
class DatabaseTabTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        const QString file = writeDatabase(path(QStringLiteral("three.tqp")),
            {makeGame(QStringLiteral("Anna"), QStringLiteral("Bert"), QStringLiteral("e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5")),
                makeGame(QStringLiteral("Carl"), QStringLiteral("Dora"), QStringLiteral("d4 d5")),
                makeGame(QStringLiteral("Emil"), QStringLiteral("Fay"), QStringLiteral("c4"))});
        tab = std::make_unique<DatabaseZerezTab>(openDatabase(file));
        // Without this wait a save or a lock test could meet the refusal that belongs to the index
        // and not to the test.
        waitForIndex(tab->database());
    }

    // Writing waits for the search index that opening starts.
    static void waitForIndex(Database *database)
    {
        ASSERT_TRUE(processEventsUntil([database] { return database->canWrite(QStringLiteral("save game")); }));
    }

    void TearDown() override
    {
        // The tab goes before the base class cleans up, because it may still need the environment
        // while it closes.
        tab.reset();
        ShellTest::TearDown();
    }

    // Plays a move given by its squares on the tab's board, as the user would.
    void play(int from, int to)
    {
        // The move is built from the current position, so the squares must fit the side to move.
        // Without a modifier, a move that differs from the next one is added as a variation.
        tab->onBoardMoveMade(tab->game().position().createMove(from, to), Qt::NoModifier);
    }

    // Answers the next modal dialog (the header editor) once it shows.
    static void answerDialog(bool accept)
    {
        // The action that opens the dialog blocks in the dialog's own event loop, and the timer
        // fires in there. So this has to be called before the action. The flag is captured by
        // value because this function has long returned by then.
        QTimer::singleShot(0, [accept] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
    }

    // The tests that reopen a database replace this tab, so pointers taken from it do not outlast
    // a reset.
    std::unique_ptr<DatabaseZerezTab> tab;
};

// Squares count from a1 = 0 along the ranks, so a square is 8 * (rank - 1) + file with file a = 0:
// c2 is 8 + 2 = 10, e4 is 24 + 4 = 28 and d8 is 56 + 3 = 59.
constexpr int c2 = 10, c4 = 26, d2 = 11, d4 = 27, e2 = 12, e4 = 28, f2 = 13, f3 = 21, g2 = 14, g4 = 30, e7 = 52,
              e5 = 36, d8 = 59, h4 = 31;

} // namespace

// The modified flag depends on the distance to the saved state and not on the mere presence of
// undo steps.
TEST_F(DatabaseTabTest, MovesUndoAndRedoFollowTheSavedState)
{
    EXPECT_EQ(tab->gameId(), 1);
    EXPECT_EQ(tab->windowTitle(), QStringLiteral("three"));
    play(e2, e4);
    EXPECT_FALSE(tab->game().isModified()) << "the next move only steps on";
    // Stepping along the existing line is an undo step too, although it changes nothing in the
    // game.
    EXPECT_EQ(tab->undoCount(), 1);
    tab->moveBy(-1);
    // The stored game goes on with e4 here, so d4 becomes a variation and thus a real change.
    play(d2, d4);
    EXPECT_TRUE(tab->game().isModified());
    EXPECT_EQ(tab->undoCount(), 2);
    tab->handleAction(Action(ActionKey::Undo));
    EXPECT_FALSE(tab->game().isModified()) << "back at the saved state";
    EXPECT_EQ(tab->game().variationCount(0), 0);
    tab->handleAction(Action(ActionKey::Redo));
    EXPECT_TRUE(tab->game().isModified());
    // The sum accepts the variation at the start node or at the node after it, as long as there is
    // exactly one.
    EXPECT_EQ(tab->game().variationCount(0) + tab->game().variationCount(tab->game().nextMove(0)), 1);
}

// Goes through the save twice, first with the header editor cancelled and then accepted, to show
// that only the second one touches the database, the number and the signals.
TEST_F(DatabaseTabTest, SavingANewGameAddsItAtTheEnd)
{
    QSignalSpy changed(tab.get(), &DatabaseZerezTab::currentGameChanged);
    QSignalSpy saved(tab.get(), &DatabaseZerezTab::gameSaved);
    tab->handleAction(Action(ActionKey::NewGame));
    EXPECT_EQ(tab->gameId(), 0);
    play(e2, e4);
    ASSERT_TRUE(tab->game().isModified());

    // Prepared before the action, since handleAction returns only after the dialog has closed.
    answerDialog(false);
    tab->handleAction(Action(ActionKey::SaveGame));
    EXPECT_EQ(tab->database()->size(), 3) << "a cancelled header editor saves nothing";
    // The unsaved move must survive the cancel, because the second attempt below saves the same
    // game.
    EXPECT_TRUE(tab->game().isModified());
    EXPECT_EQ(saved.count(), 0);

    answerDialog(true);
    tab->handleAction(Action(ActionKey::SaveGame));
    EXPECT_EQ(tab->database()->size(), 4);
    EXPECT_EQ(tab->gameId(), 4);
    ASSERT_FALSE(changed.isEmpty());
    // The signal also reported the change to number 0 for the new game, so only its last report is
    // compared. The database held 3 games, which makes the new one number 4.
    EXPECT_EQ(changed.last()[0].toInt(), 4);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_FALSE(tab->game().isModified());
    EXPECT_EQ(tab->gameList()->gameList()->currentGame(), 4) << "the saved game is the current row";
    EXPECT_EQ(tab->database()->game(4).plyCount(), 1);
}

// Saving writes the game's classification as its ECO code when the game has none, and over the
// one it has only when the setting asks for it.
TEST_F(DatabaseTabTest, SavingSetsTheEcoCodeWhenMissingOrAsked)
{
    // The classification comes from this table of openings, so it is loaded before the code of
    // game 2 is read.
    ASSERT_TRUE(Game::loadEcoFile(QStringLiteral(":/data/eco/quillon.eco")));
    tab->setCurrentGame(2, DatabaseZerezTab::Record);
    const QString classified = tab->game().eco();
    ASSERT_FALSE(classified.isEmpty());
    // A00 is the stored code in the cases below. If the game were classified as A00 too, keeping
    // and overwriting would look the same.
    ASSERT_NE(classified, QStringLiteral("A00"));
    const struct
    {
        bool overwrite;
        const char *stored;
        QString saved;
    } cases[] = {
        {false, "", classified},
        {false, "A00", QStringLiteral("A00")},
        {true, "A00", classified},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.overwrite);
        apptest::setSetting(Configuration::advancedOverwriteEco, c.overwrite);
        // The tag is set on the tab's own game, so each case starts from its stored code whatever
        // the case before has saved.
        tab->game().setTag(QStringLiteral("ECO"), QString::fromLatin1(c.stored));
        ASSERT_TRUE(tab->saveGame());
        // Reads the game back from the database, as the tab's copy would not prove that the code
        // was written.
        EXPECT_EQ(tab->database()->game(2).tag(QStringLiteral("ECO")), c.saved) << c.stored;
    }
}

// Takes the three answers in turn on one tab: Cancel keeps it open, No leaves the database as it
// was, Yes writes the game.
TEST_F(DatabaseTabTest, LeavingAModifiedGameAsks)
{
    // A step far beyond the length of the game stops at its start.
    tab->moveBy(-1000);
    play(d2, d4);
    ShellMessages::script({int(ShellMessages::Cancel)});
    EXPECT_FALSE(tab->queryClose(ZerezTab::Closing));
    EXPECT_TRUE(tab->game().isModified());
    EXPECT_TRUE(ShellMessages::shownTexts().first().contains(QStringLiteral("was modified")));

    ShellMessages::script({int(ShellMessages::No)});
    EXPECT_TRUE(tab->queryClose(ZerezTab::Closing));
    EXPECT_FALSE(tab->game().isModified()) << "No drops the flag";
    // The variation d4 never reached the database, though the tab's game still contains it.
    EXPECT_EQ(tab->database()->game(1).variationCount(0), 0);

    tab->moveBy(-1000);
    play(c2, c4);
    ASSERT_TRUE(tab->game().isModified());
    ShellMessages::script({int(ShellMessages::Yes)});
    EXPECT_TRUE(tab->queryClose(ZerezTab::Closing));
    EXPECT_FALSE(tab->game().isModified());
    Game stored = tab->database()->game(1);
    // The tab's game kept d4 after the No, and c4 came on top of it, so the Yes stores two
    // variations at the start.
    EXPECT_EQ(stored.variationCount(0), 2) << "Yes replaced game 1";
}

TEST_F(DatabaseTabTest, ARefusedSaveKeepsTheGameModified)
{
    play(d2, d4);
    QSignalSpy saved(tab.get(), &DatabaseZerezTab::gameSaved);
    // The saved index marks the place in the undo history that matches the stored game. A save
    // that fails must not move it.
    const int savedIndex = tab->savedIndex();
    // Under a lock the action is refused before the save, with the lock's reason.
    tab->database()->lock(DatabaseProtection::Copying);
    tab->handleAction(Action(ActionKey::SaveGame));
    EXPECT_TRUE(tab->game().isModified());
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(tab->savedIndex(), savedIndex);
    ASSERT_NE(tab->window()->findChild<Notification *>(), nullptr);
    // The notice is the plain lock reason, without the sign that warnings carry.
    EXPECT_EQ(tab->window()->findChild<Notification *>()->label()->text(), tab->database()->writeLockReason());
    tab->database()->unlock(DatabaseProtection::Copying);
    // Saving directly meets the write check with its error box.
    tab->database()->lock(DatabaseProtection::Copying);
    // Calling saveGame directly skips the check made by the action, so the refusal comes as a box,
    // which needs an answer.
    ShellMessages::script({QVariant()});
    EXPECT_FALSE(tab->saveGame());
    EXPECT_EQ(ShellMessages::shownTexts().size(), 1) << "the write-lock reason";
    tab->database()->unlock(DatabaseProtection::Copying);

    // A replace the database refuses (the game number is gone) must not mark the game saved.
    ShellMessages::script({QVariant()});
    // The database has only three games, so replacing number 99 is bound to fail although no lock
    // is held.
    tab->setGameId(99, DatabaseZerezTab::Revisit);
    tab->handleAction(Action(ActionKey::SaveGame));
    EXPECT_TRUE(tab->game().isModified());
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(tab->savedIndex(), savedIndex);
    // Undo leads back to the untouched saved index, which clears the flag, and redo leaves it
    // again. Had the failed save moved the index, the two results would be the other way round.
    tab->undo();
    EXPECT_FALSE(tab->game().isModified());
    tab->redo();
    EXPECT_TRUE(tab->game().isModified()) << "undo and redo still know the unsaved change";
}

// The limit lies between 59 and 60 characters, and both sides of it are tried.
TEST_F(DatabaseTabTest, MessagesByLength)
{
    tab->notify(QString(59, QLatin1Char('x')));
    EXPECT_TRUE(ShellMessages::shownTexts().isEmpty()) << "a notification";
    ShellMessages::script({QVariant()});
    tab->notify(QString(60, QLatin1Char('x')));
    EXPECT_EQ(ShellMessages::shownTexts().size(), 1) << "a box";
    apptest::setSetting(Configuration::quitting, true);
    // Setting a new script also empties the list of shown texts, so the box from above is not
    // counted here.
    ShellMessages::script({});
    tab->notify(QString(80, QLatin1Char('x')));
    tab->showError(QStringLiteral("failed"));
    EXPECT_TRUE(ShellMessages::shownTexts().isEmpty()) << "no boxes while quitting";
}

// A warning short enough for a notification carries the warning sign; a longer one is a box.
TEST_F(DatabaseTabTest, ShortWarningsAreSignedNotifications)
{
    tab->showWarning(QStringLiteral("no engine"));
    EXPECT_TRUE(ShellMessages::shownTexts().isEmpty());
    auto *bubble = tab->window()->findChild<Notification *>();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->label()->text(), QStringLiteral("\u26A0\uFE0F no engine"));
    // Removes the first bubble, so that the longer warning starts without one in the window.
    delete bubble;
    ShellMessages::script({QVariant()});
    tab->showWarning(QString(60, QLatin1Char('x')));
    // The box shows the text as it was given, without the warning sign.
    EXPECT_EQ(ShellMessages::shownTexts(), QStringList {QString(60, QLatin1Char('x'))});
}

// A hidden tab reports a checked action from the event loop, a visible one at once.
TEST_F(DatabaseTabTest, AHiddenTabReportsCheckedActionsLater)
{
    // Counts the reports of both halves, so the second one, made while the tab is visible, has to
    // bring the count to 2 at once.
    QSignalSpy checked(tab.get(), &ZerezTab::actionChecked);
    tab->setActionChecked(ActionKey::ToggleBook, true);
    // The state itself changes immediately and only the signal is put off.
    EXPECT_TRUE(tab->isActionChecked(ActionKey::ToggleBook));
    EXPECT_EQ(checked.count(), 0) << "not while the tab is hidden";
    ASSERT_TRUE(checked.wait(5000));
    // The third argument of the signal is the new checked state.
    EXPECT_EQ(checked.at(0).at(2).toBool(), true);
    tab->show();
    tab->setActionChecked(ActionKey::ToggleBook, false);
    EXPECT_EQ(checked.count(), 2);
    EXPECT_FALSE(tab->isActionChecked(ActionKey::ToggleBook));
}

// A modifier pressed and released alone reaches the board (Shift shows the next suggestion
// for the square under the pointer); one held while the position changed does not.
TEST_F(DatabaseTabTest, AModifierAloneReachesTheBoard)
{
    // The squares get their place on the screen from the size of the shown tab, so this comes
    // before a square is looked up.
    tab->resize(900, 700);
    tab->show();
    GameBoardView *board = tab->boardView();
    QSignalSpy again(board, &InteractiveBoardView::hoveredAgain);
    // Square 6 is g1, counted from a1 = 0.
    const QPoint g1 = board->squareRect(6).center();
    // The board learns the square under the pointer from this move event. Without it there would
    // be no square to show a suggestion for.
    QMouseEvent hover(QEvent::MouseMove, g1, board->mapToGlobal(g1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(board, &hover);
    // Sends press and release straight to the tab, so the keyboard focus does not matter. If
    // asked, the position changes between the two.
    const auto press = [this](Qt::Key key, bool moveBetween) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(tab.get(), &down);
        if (moveBetween)
            tab->handleAction(Action(ActionKey::Move5MovesForward));
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(tab.get(), &up);
    };
    press(Qt::Key_Shift, false);
    EXPECT_EQ(again.count(), 1);
    press(Qt::Key_A, false);
    EXPECT_EQ(again.count(), 1) << "not a modifier";
    // Game 1 has 12 plies and is still at its start, so the jump of ten plies really changes the
    // position.
    press(Qt::Key_Shift, true);
    EXPECT_EQ(again.count(), 1) << "the position changed while it was held";
}

// After a position search a game opens where its main line reaches the searched position;
// after any other filter at the node the filter remembers for it, else at the start.
TEST_F(DatabaseTabTest, AGameOpensAtTheSearchedPositionOrTheRememberedNode)
{
    // The searched position is the one after 1. e4 e5, while the remembered node lies two plies
    // later, so the two rules lead to different places in game 1.
    tab->game().goToNode(0);
    tab->game().forward(2);
    const QString searched = tab->game().position().toFen();
    // The lambda is called on the spot. It steps from ply 2 to ply 4 and gives the node after 2...
    // Nc6.
    const unsigned short fourth = [this] {
        tab->game().forward(2);
        return tab->game().current();
    }();
    const struct
    {
        FilterDescription::Type type;
        int game;
        QString fen; // empty: the node remembered by the filter
    } cases[] = {
        {FilterDescription::Position, 1, searched},
        {FilterDescription::Position, 2, QString()}, // the position is not in its main line
        {FilterDescription::Filter, 1, QString()},
    };
    // In turn the cases expect the position after two plies, the start of game 2, and the node
    // after four plies of game 1.
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.type));
        GameSet filter(tab->database(), {1, 2, 3});
        filter.setDescription(FilterDescription(c.type, searched));
        // Only game 1 gets a remembered node, so game 2 falls back to its start.
        filter.setPosition(1, fourth);
        tab->gameList()->setFilter(filter);
        // Goes by way of game 3, so that the game under test is really opened and not just chosen
        // again while it is shown.
        tab->setCurrentGame(3, DatabaseZerezTab::Record);
        tab->setCurrentGame(c.game, DatabaseZerezTab::Record);
        if (!c.fen.isEmpty())
            EXPECT_EQ(tab->game().position().toFen(), c.fen);
        else
            EXPECT_EQ(tab->game().current(), c.game == 1 ? fourth : 0);
        // The board must have followed as well and not only the tab's game.
        EXPECT_EQ(tab->boardView()->board().toFen(), tab->game().position().toFen());
    }
}

// A move link of the notation goes to its node; a number too large for a node means the start.
TEST_F(DatabaseTabTest, MoveLinksOfTheNotationGoToTheirNode)
{
    // Finds the node after five plies and then returns to the start, so that the link has
    // somewhere to go.
    tab->game().goToNode(0);
    tab->game().forward(5);
    const unsigned short fifth = tab->game().current();
    tab->game().goToNode(0);
    // Moving inside the game does not tell the board, so the two are brought together first.
    tab->updateBoard();
    // Emitting the signal stands in for a click on the link in the notation panel.
    emit tab->gameView()->clicked(QUrl(QStringLiteral("move:%1").arg(fifth)));
    EXPECT_EQ(tab->game().current(), fifth);
    EXPECT_EQ(tab->boardView()->board().toFen(), tab->game().position().toFen());
    // A node is an unsigned short, which ends at 65535. Simply cut down, 70000 would become 70000
    // - 65536 = 4464, so the number must be checked before it is converted.
    emit tab->gameView()->clicked(QUrl(QStringLiteral("move:70000")));
    EXPECT_EQ(tab->game().current(), 0);
    // The tab is at the start at this point, so following the link by mistake would show as node
    // five.
    emit tab->gameView()->clicked(QUrl(QStringLiteral("other:%1").arg(fifth)));
    EXPECT_EQ(tab->game().current(), 0) << "another scheme is ignored";
}

// Squares drawn on the board go into the comment of the current move, at the start of a line
// into its precomment, as a change that undo takes back.
TEST_F(DatabaseTabTest, DrawnHighlightsGoIntoTheComment)
{
    GameBoardView *board = tab->boardView();
    QSignalSpy modified(tab.get(), &ZerezTab::gameModified);
    // The start comes second, so that the precomment is the latest change when undo is called at
    // the end.
    for (const int plies : {2, 0}) {
        SCOPED_TRACE(plies);
        tab->game().goToNode(0);
        tab->game().forward(plies);
        tab->updateBoard();
        // The text is put on the board first and then announced by the signal, which makes the tab
        // read it.
        board->setHighligths(QStringLiteral("[%csl Rd4]"));
        emit board->highlightsChanged();
        const QString text = plies == 0 ? tab->game().precomment() : tab->game().comment();
        EXPECT_TRUE(text.contains(QStringLiteral("[%csl Rd4]"))) << text.toStdString();
        EXPECT_TRUE(tab->game().isModified());
    }
    // Each round reports its change exactly once.
    EXPECT_EQ(modified.count(), 2);
    // A single undo takes back only the last round, which wrote the precomment.
    tab->undo();
    EXPECT_FALSE(tab->game().precomment().contains(QStringLiteral("%csl"))) << "undo takes it back";
}

// A move that a panel hands over is entered with the modifiers held at that moment: Control
// replaces the next move, no modifier adds a variation.
TEST_F(DatabaseTabTest, AMoveFromAPanelTakesTheModifiersHeldNow)
{
    // Both cases hand over d4 at the start of game 1, whose own next move is e4.
    const struct
    {
        Qt::KeyboardModifiers held;
        bool mainLine;
    } cases[] = {{Qt::NoModifier, false}, {Qt::ControlModifier, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.held));
        // Leaving for game 3 and coming back loads game 1 afresh, which drops the variation or the
        // replaced line of the round before.
        tab->setCurrentGame(3, DatabaseZerezTab::Record);
        tab->setCurrentGame(1, DatabaseZerezTab::Record);
        tab->game().goToNode(0);
        const Move d4 = tab->game().position().parseMove(QStringLiteral("d4"));
        // The query stands in for the real keyboard. It refers to the loop variable, so it is
        // taken away again before the round ends.
        ModifierQuery::setQuery([&c] { return c.held; });
        // The move travels inside the action as an integer.
        tab->handleAction(Action(ActionKey::MoveWasUpdated, d4.toInt()));
        ModifierQuery::setQuery({});
        EXPECT_EQ(tab->game().isMainline(), c.mainLine);
        tab->game().goToNode(0);
        // With Control, d4 has become the next move of the main line, and otherwise e4 is still
        // there.
        EXPECT_EQ(tab->game().move(tab->game().nextMove()) == d4, c.mainLine);
        // Without this, choosing a game in the next round would ask whether to save the change.
        tab->game().setModified(false);
    }
}

// The width left by one case carries over to the next, so the order of the table matters.
TEST_F(DatabaseTabTest, BoardWidthFollowsTheUpperHeight)
{
    GameBoardView *board = tab->boardView();
    // An arbitrary width that the rule does not produce here, so it shows whether the limit was
    // left alone.
    board->setMaximumWidth(777);
    const struct
    {
        int height;
        int width;
    } cases[] = {{189, 777}, {190, 201}, {100, 201}, {400, 425}};
    // Below a height of 190 nothing is changed: 189 leaves the 777, and 100 leaves the 201 from
    // the case before. From 190 on, the widths here equal the height plus a sixteenth, rounded
    // down: 190 + 11 = 201 and 400 + 25 = 425.
    for (const auto &c : cases) {
        tab->upperSplitter()->resize(600, c.height);
        tab->stretchBoard();
        EXPECT_EQ(board->maximumWidth(), c.width) << c.height;
    }
}

TEST_F(DatabaseTabTest, StepsAndAnimation)
{
    // Five moves are ten plies, which game 1 with its 12 plies can take in full.
    tab->handleAction(Action(ActionKey::Move5MovesForward));
    EXPECT_EQ(tab->game().plyCount(), 12);
    EXPECT_EQ(tab->game().position().toFen(), tab->boardView()->board().toFen()) << "ten plies at once";
    EXPECT_FALSE(tab->boardView()->isAnimated());
    // The game stands at ply 10, so there is still a move to step over.
    tab->handleAction(Action(ActionKey::MoveForward));
    EXPECT_TRUE(tab->boardView()->isAnimated()) << "one ply is animated";
    tab->handleAction(Action(ActionKey::MoveToTheEndOfTheGame));
    const QString end = tab->game().position().toFen();
    // At the last ply there is no next move, so the step has to leave the position alone.
    tab->handleAction(Action(ActionKey::MoveForward));
    EXPECT_EQ(tab->game().position().toFen(), end);
}

TEST_F(DatabaseTabTest, VariationPopupChoosesTheLineToFollow)
{
    // Without variations the step simply follows the main line.
    tab->handleAction(Action(ActionKey::MoveForwardWithPopup));
    EXPECT_EQ(tab->game().current(), 1);
    EXPECT_EQ(tab->findChild<VariationDialog *>(), nullptr);

    // Added at the node after 1. e4 as a second answer beside e5. The returned node is where the
    // choice in the pop-up must lead.
    const unsigned short sicilian = tab->game().addVariation(QStringLiteral("c5"));
    // Adding the variation may have moved the game, and the pop-up is only offered where the line
    // branches.
    tab->game().goToNode(1);
    const auto popup = [this] {
        tab->handleAction(Action(ActionKey::MoveForwardWithPopup));
        // The dialog may be deleted behind the test's back. A QPointer turns null then, where a
        // plain pointer would dangle.
        return QPointer<VariationDialog>(tab->findChild<VariationDialog *>());
    };
    QPointer<VariationDialog> dialog = popup();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // The key A picks the entry of the added variation in the list.
    QTest::keyClick(dialog->findChild<QListWidget *>(), Qt::Key_A);
    EXPECT_EQ(tab->game().current(), sicilian);
    // The game has moved at once, but the board catches up while its animation runs, so the events
    // are processed until both agree.
    EXPECT_TRUE(processEventsUntil(
        [this] { return tab->boardView()->board().toFen() == tab->game().position().toFen(); }))
        << "the board plays the move";

    // Another position on the board closes an open pop-up.
    tab->handleAction(Action(ActionKey::MoveBackward));
    // Finishes the deletion of the first dialog, so that the search for a child cannot find it
    // again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dialog = popup();
    ASSERT_NE(dialog, nullptr);
    tab->handleAction(Action(ActionKey::MoveToTheEndOfTheGame));
    // The dialog may be deleted already or merely hidden, and both count as closed.
    EXPECT_FALSE(dialog && dialog->isVisible());
}

TEST_F(DatabaseTabTest, LayoutSaveAndRestore)
{
    // The splitter can only share out real space, so the tab gets a size and is shown before sizes
    // are set.
    tab->resize(900, 700);
    tab->show();
    AbstractExplorer *extra = tab->createExplorer(ExplorerType::GameView, QString(), true);
    ASSERT_NE(extra, nullptr);
    // The tab starts with one panel in the dock, and the new one makes two.
    EXPECT_EQ(tab->toolDock()->count(), 2);
    tab->upperSplitter()->setSizes({500, 400});
    // The splitter fits the wanted sizes to the space it has, so the real ones are read back for
    // the comparison.
    const QList<int> sizes = tab->upperSplitter()->sizes();
    tab->handleAction(Action(ActionKey::FlipBoard, 1));
    tab->handleAction(Action(ActionKey::SaveTabLayout));

    // From here on, board side, panels and sizes are changed away from the saved layout, so that
    // restoring has something to bring back.
    tab->handleAction(Action(ActionKey::FlipBoard, 0));
    extra->close();
    // Deleting the panel takes it out of the dock at once, which the count below relies on.
    delete extra;
    tab->upperSplitter()->setSizes({800, 100});
    EXPECT_EQ(tab->toolDock()->count(), 1);

    tab->handleAction(Action(ActionKey::RestoreTabLayout));
    EXPECT_EQ(tab->toolDock()->count(), 2) << "the second notation panel is made again";
    EXPECT_EQ(tab->upperSplitter()->sizes(), sizes);
    EXPECT_TRUE(tab->isFlipped());
}

// WorkBase is written without a question as long as it can be. Only when writing is impossible
// does the user have to decide.
TEST_F(DatabaseTabTest, TheWorkBaseSavesSilently)
{
    // The place of the file is what makes it the WorkBase, so it is written to that path.
    const QString file = writeDatabase(Paths::databasePath(Paths::WorkBase),
        {makeGame(QStringLiteral("W"), QStringLiteral("B"), QStringLiteral("e4"))});
    DatabaseZerezTab work(openDatabase(file));
    waitForIndex(work.database());
    work.moveBy(-1);
    // The stored game starts with e4, so d4 adds a variation, and that is what the silent save
    // must write.
    work.onBoardMoveMade(work.game().position().createMove(d2, d4), Qt::NoModifier);
    ASSERT_TRUE(work.game().isModified());
    EXPECT_TRUE(work.queryClose(ZerezTab::Closing));
    EXPECT_TRUE(ShellMessages::shownTexts().isEmpty());
    EXPECT_EQ(work.database()->game(1).variationCount(0), 1);

    work.moveBy(-1000);
    work.onBoardMoveMade(work.game().position().createMove(c2, c4), Qt::NoModifier);
    ASSERT_TRUE(work.game().isModified());
    // Puts the database in the state of a file that may not be written.
    work.database()->lock(DatabaseProtection::FilePermission);
    // The scripted answer is the user's decision about losing the change: false keeps the tab
    // open, and true further down lets it close.
    ShellMessages::script({false});
    EXPECT_FALSE(work.queryClose(ZerezTab::Closing)) << "a read-only WorkBase: cancel";
    ASSERT_EQ(ShellMessages::shownTexts().size(), 1);
    EXPECT_TRUE(ShellMessages::shownTexts().first().contains(QStringLiteral("read-only")));
    ShellMessages::script({true});
    EXPECT_TRUE(work.queryClose(ZerezTab::Closing)) << "abandon";
}

// A game saved without the header editor gets no tags from the user, so the tab has to fill them
// in itself.
TEST_F(DatabaseTabTest, TheWorkBaseNamesANewGameItSavesSilently)
{
    const QString file = writeDatabase(Paths::databasePath(Paths::WorkBase),
        {makeGame(QStringLiteral("W"), QStringLiteral("B"), QStringLiteral("e4"))});
    DatabaseZerezTab work(openDatabase(file));
    waitForIndex(work.database());
    work.handleAction(Action(ActionKey::NewGame));
    ASSERT_EQ(work.gameId(), 0);
    work.onBoardMoveMade(work.game().position().createMove(d2, d4), Qt::NoModifier);
    ASSERT_TRUE(work.game().isModified());
    EXPECT_TRUE(work.queryClose(ZerezTab::Closing));
    // The new game had number 0 and is added after the stored one, as number 2.
    ASSERT_EQ(work.database()->size(), 2);
    const Game saved = work.database()->game(2);
    EXPECT_EQ(saved.tag(TagDate), QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")));
    EXPECT_FALSE(saved.tag(TagWhite).isEmpty()) << "named after its opening or its phase";
    // Game 1 must keep its own tags, which shows that the new game was added and did not replace
    // it.
    EXPECT_EQ(work.database()->game(1).tag(TagWhite), QStringLiteral("W"));
}

// Also steps through the list with the actions for the next and the first game, which start from
// the game that is current.
TEST_F(DatabaseTabTest, HistoryRecordsChosenGames)
{
    tab->setCurrentGame(3, DatabaseZerezTab::Record);
    tab->setCurrentGame(2, DatabaseZerezTab::Record);
    // Each game was left within 2 seconds for the next one, which replaced it.
    ASSERT_EQ(tab->history()->size(), 1);
    // The entry left is the game chosen last. The star is the result of a game that is not
    // decided.
    EXPECT_EQ(tab->history()->item(0).description, QStringLiteral("Carl - Dora *"));
    tab->handleAction(Action(ActionKey::LoadNextGame));
    EXPECT_EQ(tab->gameId(), 3);
    tab->handleAction(Action(ActionKey::LoadFirstGame));
    EXPECT_EQ(tab->gameId(), 1);
}

TEST_F(DatabaseTabTest, ReopeningReturnsToTheLastGameAndNode)
{
    // The name is read now, because the tab that knows it is destroyed before the file is opened
    // again.
    const QString file = tab->filename();
    tab->setCurrentGame(2, DatabaseZerezTab::Record);
    tab->moveBy(2);
    // This stores the current game and node, which the second tab reads when it opens.
    tab->saveSettings();
    tab.reset();
    // Objects of the old tab that wait for deletion must be gone before the same file is opened
    // anew.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    tab = std::make_unique<DatabaseZerezTab>(openDatabase(file));
    EXPECT_EQ(tab->gameId(), 2);
    // Only the first field of the FEN is compared, the placement of the pieces.
    EXPECT_EQ(tab->game().position().toFen().section(QLatin1Char(' '), 0, 0),
        QStringLiteral("rnbqkbnr/ppp1pppp/8/3p4/3P4/8/PPP1PPPP/RNBQKBNR")) << "after 1. d4 d5";
}

// The special databases keep the games of their history, but reopen each at its start.
TEST_F(DatabaseTabTest, ASpecialDatabaseReopensItsLastGameAtTheStart)
{
    // Each of the three kinds gets its own file at its own path, so the rounds do not disturb each
    // other.
    for (const Paths::SpecialType type : {Paths::WorkBase, Paths::PlayedGames, Paths::EngineGames}) {
        const QString file = writeDatabase(Paths::databasePath(type),
            {makeGame(QStringLiteral("W"), QStringLiteral("B"), QStringLiteral("e4 e5 Nf3")),
                makeGame(QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("d4 d5 c4"))});
        auto special = std::make_unique<DatabaseZerezTab>(openDatabase(file));
        waitForIndex(special->database());
        special->setCurrentGame(2, DatabaseZerezTab::Record);
        special->moveBy(2);
        // Asks to close before the settings are saved, in the order in which a tab is closed.
        ASSERT_TRUE(special->queryClose(ZerezTab::Closing));
        special->saveSettings();
        // The game was left after two plies, yet the history has the start as its node.
        EXPECT_EQ(special->history()->move(2), 0) << type;
        special.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        special = std::make_unique<DatabaseZerezTab>(openDatabase(file));
        // The number is remembered as usual, and only the node within the game is not.
        EXPECT_EQ(special->gameId(), 2) << type;
        EXPECT_EQ(special->game().current(), 0) << type;
    }
}

// Choosing a game that is already shown is not ignored, although its number stays the same.
TEST_F(DatabaseTabTest, ChoosingTheShownGameAgainGoesToItsOpeningNode)
{
    tab->setCurrentGame(2, DatabaseZerezTab::Record);
    tab->moveBy(2);
    // If the game were still at its start, the check after the second choice would prove nothing.
    ASSERT_NE(tab->game().current(), 0);
    // Without a searched position the opening node of a chosen game is its start.
    tab->setCurrentGame(2, DatabaseZerezTab::Record);
    EXPECT_EQ(tab->gameId(), 2);
    EXPECT_EQ(tab->game().current(), 0);
    EXPECT_EQ(tab->boardView()->board().toFen(), tab->game().position().toFen());
}

TEST_F(DatabaseTabTest, TheDatabasesOwnFlipListTurnsTheBoard)
{
    // The list as the management dialog stores it for this database, then announces it.
    tab->database()->setConfiguration(Database::ConfigFlipPlayers, QStringList {QStringLiteral("Dora")});
    // Storing the list does not reach the open tab by itself, and this action makes it read the
    // list.
    tab->handleAction(Action(ActionKey::SetFlipPlayers));
    tab->setCurrentGame(2, DatabaseZerezTab::Record);
    EXPECT_TRUE(tab->isFlipped()) << "Dora has Black";
    // In game 3 Emil plays Fay, so nothing tells the board which way to turn and it stays as game
    // 2 left it.
    tab->setCurrentGame(3, DatabaseZerezTab::Record);
    EXPECT_TRUE(tab->isFlipped()) << "neither player is listed: the board stays";
}

// Both changes go through the same action, and the place in the game decides what happens to the
// moves.
TEST_F(DatabaseTabTest, SetUpPositionAtTheStartAndMidGame)
{
    // Answers the set-up dialog with a position once it shows.
    const auto answerWith = [](const QString &fen) {
        // The timer fires inside the dialog's event loop. The text is captured by value, since the
        // timer may outlive the caller's string.
        QTimer::singleShot(0, [fen] {
            auto *dialog = qobject_cast<SetupDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->setPosition(Board(fen));
            dialog->accept();
        });
    };
    // At the start: the game keeps the moves that still fit the changed position.
    const QString noQueen = QStringLiteral("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    // This position only lacks the black queen. She makes no move in game 1, so its 12 plies still
    // fit and are expected to stay.
    ASSERT_TRUE(tab->game().atStart());
    const int plies = tab->game().plyCount();
    answerWith(noQueen);
    tab->handleAction(Action(ActionKey::SetupBoard));
    EXPECT_EQ(tab->game().startingPosition().toFen(), noQueen);
    EXPECT_EQ(tab->game().plyCount(), plies);
    EXPECT_TRUE(tab->game().isModified());

    // Mid-game: a new game from the position.
    tab->moveBy(3);
    // After three plies the set-up no longer changes the start of this game, so the old moves are
    // not carried over.
    const QString ending = QStringLiteral("4k3/8/8/8/8/8/4P3/4K3 w - - 0 40");
    answerWith(ending);
    tab->handleAction(Action(ActionKey::SetupBoard));
    EXPECT_EQ(tab->game().startingPosition().toFen(), ending);
    EXPECT_EQ(tab->game().plyCount(), 0);

    // Both undone in turn.
    tab->handleAction(Action(ActionKey::Undo));
    EXPECT_EQ(tab->game().startingPosition().toFen(), noQueen);
    EXPECT_EQ(tab->game().plyCount(), plies);
    tab->handleAction(Action(ActionKey::Undo));
    EXPECT_EQ(tab->game().startingPosition().toFen(), Board::p_standardBoard.toFen());

    // Cancel changes nothing.
    QTimer::singleShot(0, [] { qobject_cast<QDialog *>(QApplication::activeModalWidget())->reject(); });
    // The timer above rejects the dialog, and a cancelled set-up must leave the starting position
    // as it is.
    tab->handleAction(Action(ActionKey::SetupBoard));
    EXPECT_EQ(tab->game().startingPosition().toFen(), Board::p_standardBoard.toFen());
}

namespace {

// A click on a move of the notation makes that node current.
TEST_F(DatabaseTabTest, ClickOnAMoveOfTheNotationMakesItCurrent)
{
    // The notation is laid out only in a shown tab, and the click needs the place of the text on
    // the screen.
    tab->resize(900, 700);
    tab->show();
    ZerezBrowser *browser = tab->gameView()->browser();
    // A negative x means that the link was not found yet. It also ends the outer loop, as the
    // break further down only leaves the inner one.
    QPoint point(-1, -1);
    for (QTextBlock block = browser->document()->begin(); block.isValid() && point.x() < 0; block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorHref() == QLatin1String("move:7")) {
                QTextCursor cursor(browser->document());
                // One character into the link lies safely within its text, whereas its first
                // position could still count as the text before it.
                cursor.setPosition(it.fragment().position() + 1);
                // The rectangle is given in coordinates of the viewport, which is why the click
                // below goes to the viewport and not to the browser.
                point = browser->cursorRect(cursor).center();
                break;
            }
    ASSERT_GE(point.x(), 0);
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    EXPECT_EQ(tab->game().current(), 7);
}

} // namespace

// A small PGN database is written back after every change, a large one only when asked.
using PgnAutoSaveTest = ShellTest;

// The alias gives these tests a suite name of their own without the tab that the other fixture
// opens.
TEST_F(PgnAutoSaveTest, SmallPgnDatabasesAreSavedAfterEachChange)
{
    // The limit is 1000 games, and both sides of it are tried.
    for (const int games : {1000, 1001}) {
        SCOPED_TRACE(games);
        const QString file = path(QStringLiteral("auto%1.pgn").arg(games));
        {
            // The inner block closes the file, so that its content is written out before the tab
            // opens it.
            QFile pgn(file);
            ASSERT_TRUE(pgn.open(QIODevice::WriteOnly));
            for (int i = 1; i <= games; ++i)
                pgn.write(QStringLiteral("[White \"W%1\"]\n[Black \"B%1\"]\n[Result \"*\"]\n\n1. e4 *\n\n").arg(i).toUtf8());
        }
        auto tab = std::make_unique<DatabaseZerezTab>(openDatabase(file));
        // Reading and indexing a thousand games may take long, so the wait has a higher limit.
        ASSERT_TRUE(processEventsUntil([&tab] { return tab->database()->canWrite(QStringLiteral("save")); }, 60000));
        Game changed = tab->database()->game(2);
        changed.setTag(QStringLiteral("White"), QStringLiteral("Renamed"));
        ASSERT_TRUE(tab->database()->replace(2, changed));
        if (games <= 1000) {
            // The save follows the change with some delay, and the cleared flag shows that it is
            // done.
            EXPECT_TRUE(processEventsUntil([&tab] { return !tab->database()->isModified(); }));
        }
        // For the large file there is no end to wait for, so the pending events run once to let an
        // unwanted save show itself.
        QCoreApplication::processEvents();
        QFile pgn(file);
        ASSERT_TRUE(pgn.open(QIODevice::ReadOnly));
        // The file itself is read, as the database in memory has the new name in both rounds.
        EXPECT_EQ(pgn.readAll().contains("Renamed"), games <= 1000);
        EXPECT_EQ(tab->database()->isModified(), games > 1000);
        // The large database still counts as modified, and clearing the flag keeps it from being
        // written when the tab closes.
        tab->database()->setModified(false); // nothing written at the end either
    }
}

TEST_F(DatabaseTabTest, ClicksMoveAndTheThreatComesFromTheHelper)
{
    // The helper has to be there for the whole test, since the threat is asked for only near its
    // end.
    const apptest::HelperProcess helper;
    tab->resize(900, 640);
    tab->show();
    tab->handleAction(Action(ActionKey::NewGame));
    // With the default settings a click on a piece and one on its target make the move.
    GameBoardView *board = tab->boardView();
    for (const Square square : {Square(6), Square(21)}) { // g1, f3
        const QPoint point = board->squareRect(square).center();
        // The board is told where the pointer is before it gets the click, as it would be with a
        // real mouse.
        QMouseEvent hover(QEvent::MouseMove, point, board->mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(board, &hover);
        QTest::mouseClick(board, Qt::LeftButton, Qt::NoModifier, point);
    }
    // Two clicks make one move, so the first click alone must not have changed the game.
    ASSERT_EQ(tab->game().plyCount(), 1);
    EXPECT_EQ(tab->game().move().toAlgebraic(), QStringLiteral("g1f3"));

    // View > Show threat: the helper's best move for White, were White to move again, runs on the board.
    tab->handleAction(Action(ActionKey::ShowThreat));
    // The answer comes from another process, hence the long limit. The animation starts only once
    // the move is known.
    EXPECT_TRUE(processEventsUntil([board] { return board->isAnimated(); }, 60000));
    // The threat is only shown: the board's position still equals the game's, which has Black to
    // move.
    EXPECT_EQ(board->board().toFen(), tab->game().position().toFen());
}

TEST_F(DatabaseTabTest, SavingANewGameAsksTheHelperForItsResult)
{
    const apptest::HelperProcess helper;
    tab->handleAction(Action(ActionKey::NewGame));
    // 1.f3 e5 2.g4 Qh4#: the final position is lost for White.
    play(f2, f3);
    play(e7, e5);
    play(g2, g4);
    play(d8, h4);
    bool preset = false;
    // The lambda runs while handleAction is still inside the dialog, so the local variable it
    // refers to is alive.
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), QStringLiteral("SaveDialog"));
        auto *blackWins = dialog->findChild<QRadioButton *>(QStringLiteral("result0Button"));
        ASSERT_NE(blackWins, nullptr);
        // The helper answers while the dialog is open. This wait keeps processing events, so the
        // answer can arrive and check the button.
        preset = QTest::qWaitFor([&] { return blackWins->isChecked(); }, 30000);
        // Closing the dialog lets handleAction return, whatever the wait has found. The result is
        // checked after that.
        dialog->close();
    });
    tab->handleAction(Action(ActionKey::SaveGame));
    EXPECT_TRUE(preset) << "the helper's verdict on the final position presets the result";
}

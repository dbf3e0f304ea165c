// The duplicate review panel on pairs from the real duplicate search of a native database, and
// the guess-the-move panel on a game of a database tab.
#include "faketab.h"
#include "shelltestsupport.h"

#include <duplicateexplorer.h>
#include <explorerfactory.h>
#include <titlebar.h>
#include <puzzleexplorer.h>

#include <database.h>
#include <duplicatesearch.h>
#include <gameheader.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace shelltest;

namespace {

// Five games written in one go give the panel two real pairs and one game without a copy. The tab
// owns the panel, and both use the database through plain pointers.
class DuplicatePanelTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        const Game game = makeGame(QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("e4 e5 Nf3 Nc6 Bb5"));
        const Game other = makeGame(QStringLiteral("Cleo"), QStringLiteral("Dan"), QStringLiteral("d4 d5 c4"));
        const Game lone = makeGame(QStringLiteral("Eve"), QStringLiteral("Finn"), QStringLiteral("c4 e5"));
        // Games are numbered from 1 in this order: 1 and 2 are alike, 3 stands alone, 4 and 5 are
        // alike. That gives the two pairs expected below.
        database.reset(openDatabase(writeDatabase(path(QStringLiteral("dups.tqp")), {game, game, lone, other, other})));
        tab = std::make_unique<FakeTab>(1);
        tab->tabDatabase = database.get();
        pairs = HeaderDuplicate::candidates(database.get(), nullptr, DuplicateList(database.get()));
        // A fatal failure here skips the test body, so no test runs with a null panel; TearDown()
        // still runs.
        ASSERT_EQ(pairs.size(), 2);
        panel = new DuplicateExplorer(tab.get(), pairs);
        // As a child of the tab the panel is deleted with it, so the fixture never deletes it
        // itself.
        panel->setParent(tab.get());
    }
    void TearDown() override
    {
        // The tab and its panel go before the database they point to. The base class comes last,
        // so that a message box shown while they close still counts.
        tab.reset();
        database.reset();
        ShellTest::TearDown();
    }

    std::unique_ptr<Database> database;
    std::unique_ptr<FakeTab> tab;
    DuplicateList pairs;
    DuplicateExplorer *panel = nullptr;
};

TEST_F(DuplicatePanelTest, ShowsTheOtherSideOfThePair)
{
    // Which copy counts as the original is read from the pair, not assumed.
    const DuplicateGame first = pairs.first();
    panel->setCurrentGame(first.duplicate);
    EXPECT_EQ(panel->titleBar()->windowTitle(),
        QStringLiteral("Duplicates: game %1 is the original of game %2").arg(first.original).arg(first.duplicate));
    EXPECT_EQ(panel->swapButton()->text(), QStringLiteral("Mark this game as duplicate"));
    EXPECT_EQ(panel->shownGame().tag(QStringLiteral("White")), database->game(first.original).tag(QStringLiteral("White")));
    // Without this, two empty tags would also pass as equal.
    EXPECT_FALSE(panel->shownGame().tag(QStringLiteral("White")).isEmpty());
    EXPECT_FALSE(panel->content()->isHidden());

    QSignalSpy swapped(panel, &DuplicateExplorer::swapped);
    panel->swapButton()->click();
    ASSERT_EQ(swapped.size(), 1);
    // The new original comes first in the signal: swapping original 1 and duplicate 2 sends 2, 1.
    EXPECT_EQ(swapped.first().at(0).toInt(), first.duplicate);
    EXPECT_EQ(swapped.first().at(1).toInt(), first.original);
    EXPECT_EQ(panel->pairs().original(first.original), first.duplicate);

    // The new original, seen from its side.
    panel->setCurrentGame(first.duplicate);
    // The current game has the same number as before but is now the original, so the title calls
    // the other game the duplicate.
    EXPECT_EQ(panel->titleBar()->windowTitle(),
        QStringLiteral("Duplicates: game %1 is a duplicate of %2").arg(first.original).arg(first.duplicate));
    EXPECT_EQ(panel->swapButton()->text(), QStringLiteral("Mark this game as original"));

    // Game 3 belongs to no pair: the panel shrinks to its title.
    panel->setCurrentGame(3);
    EXPECT_EQ(panel->titleBar()->windowTitle(), QStringLiteral("Duplicates: no similar game"));
    EXPECT_TRUE(panel->content()->isHidden());
    EXPECT_EQ(panel->maximumHeight(), panel->titleBar()->height());
}

TEST_F(DuplicatePanelTest, KeepBothGamesMovesToTheNextPair)
{
    // The search puts a game in one pair only; a list may still hold an original with two
    // duplicates (game 2 and game 5 are copies of game 1 and game 4 respectively; here both
    // are taken as copies of game 1).
    pairs = DuplicateList(database.get());
    pairs << DuplicateGame(1, 2) << DuplicateGame(1, 5);
    // The panel got its pairs when it was made, so a new list needs a new panel. Deleting the old
    // one also takes it off the tab's children.
    delete panel;
    panel = new DuplicateExplorer(tab.get(), pairs);
    panel->setParent(tab.get());
    const int original = 1;
    panel->setCurrentGame(original);
    // Both pairs contain game 1; the first in the list is shown.
    EXPECT_EQ(panel->currentPair().duplicate, pairs[0].duplicate);
    QSignalSpy rejected(panel, &DuplicateExplorer::rejected);
    panel->keepButton()->click();
    ASSERT_EQ(rejected.size(), 1);
    // Keeping both games rejects the pair by its duplicate's number, here 2, and the pair with
    // game 5 moves up.
    EXPECT_EQ(rejected.first().first().toInt(), pairs[0].duplicate);
    EXPECT_EQ(panel->currentPair().duplicate, pairs[1].duplicate);

    QList<qint64> filters;
    QObject::connect(panel, &AbstractExplorer::filterSelected, panel, [&filters](const GameSet &set) { filters.append(set.size()); });
    panel->titlebarButtonClicked(FontAwesomeIcon(0xF0B0));
    // One click sends one set, and with only the pair of games 1 and 5 left it holds a single
    // game.
    EXPECT_EQ(filters, QList<qint64>{1});

    // This rejects the last pair of game 1, so the panel has nothing more to show for it.
    panel->keepButton()->click();
    EXPECT_EQ(panel->titleBar()->windowTitle(), QStringLiteral("Duplicates: no similar game"));
    EXPECT_EQ(rejected.size(), 2);
}

TEST_F(DuplicatePanelTest, AChangeOfSizeForgetsEveryPair)
{
    // A pair is on show before the count changes, so the calls below would have something to act
    // on if it were kept.
    panel->setCurrentGame(pairs[0].duplicate);
    // The database reports a new game count.
    emit database->sizeChanged(int(database->size()) + 1);
    EXPECT_TRUE(panel->pairs().isEmpty());
    // The spies start after the size change and so record only the two direct calls, which must do
    // nothing without a pair.
    QSignalSpy swapped(panel, &DuplicateExplorer::swapped);
    QSignalSpy rejected(panel, &DuplicateExplorer::rejected);
    panel->swap();
    panel->rejectDuplicate();
    EXPECT_TRUE(swapped.isEmpty());
    EXPECT_TRUE(rejected.isEmpty());
    // The fixture's own list still has the numbers that the panel has dropped.
    panel->setCurrentGame(pairs[0].duplicate);
    EXPECT_EQ(panel->titleBar()->windowTitle(), QStringLiteral("Duplicates: no similar game"));
}

// Carries out the panel's moves as the database tab does.
class GuessTab : public FakeTab
{
public:
    GuessTab()
        : FakeTab(1)
    { }
    void handleAction(const Action &action) override
    {
        FakeTab::handleAction(action);
        // Zero means that the action moves nothing. Two plies are a guessed move and the reply to
        // it; one ply only passes the turn to the other side.
        int plies = 0;
        if (action.key() == ActionKey::ShowTheNextPuzzle)
            plies = action.value() != 0 ? 2 : 1;
        else if (action.key() == ActionKey::GoToTheNextPuzzleMove)
            plies = 2;
        if (plies > 0) {
            game().forward(plies);
            updateBoard();
        }
        // A jump asks the panels first, as every change of the current move does.
        if (action.key() == ActionKey::MoveTo) {
            // One refusing panel cancels the whole jump. A jump to the current node changes
            // nothing, so nobody is asked.
            const auto node = (unsigned short)action.value();
            for (AbstractExplorer *panel : findChildren<AbstractExplorer *>())
                if (node != game().current() && !panel->queryChangePosition(AbstractExplorer::ChangeMove))
                    return;
            game().goToNode(node);
            updateBoard();
        }
    }
};

class PuzzlePanelTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The database stays empty because the game under test is put straight into the tab.
        database.reset(openDatabase(writeDatabase(path(QStringLiteral("train.tqp")), {})));
        tab = std::make_unique<GuessTab>();
        tab->tabDatabase = database.get();
        // Ten plies: White guesses five moves.
        tab->game() = makeGame(QStringLiteral("W"), QStringLiteral("B"),
            QStringLiteral("e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7"));
        tab->updateBoard();
    }
    void TearDown() override
    {
        tab.reset();
        database.reset();
        ShellTest::TearDown();
    }
    // Makes the panel through the tab's factory, with the settings text a saved panel would have.
    // The tab owns the result.
    PuzzleExplorer *open(const QString &settings = QString())
    {
        auto *panel = qobject_cast<PuzzleExplorer *>(tab->factory()->create(ExplorerType::Puzzle, settings));
        panel->setParent(tab.get());
        return panel;
    }
    // Reports a move as if made on the board. The text is read in the current position, so the
    // move must be legal there; the game itself advances only when the panel asks GuessTab for it.
    void answer(const QString &san) { emit tab->moveMade(tab->game().position().parseMove(san)); }

    std::unique_ptr<Database> database;
    std::unique_ptr<GuessTab> tab;
};

TEST_F(PuzzlePanelTest, CountsFirstAttemptsOnly)
{
    PuzzleExplorer *panel = open();
    EXPECT_EQ(panel->total(), 5);
    EXPECT_EQ(panel->titleBar()->windowTitle(), QStringLiteral("Guess the move (move 0/5)"));
    EXPECT_EQ(panel->status(), QStringLiteral("Guess the move"));
    EXPECT_EQ(tab->handled.first().key(), ActionKey::FlipBoard);
    EXPECT_EQ(tab->handled.first().value(), 0);

    // Browsing is refused until a right guess.
    EXPECT_FALSE(panel->queryChangePosition(AbstractExplorer::ChangeMove));
    EXPECT_TRUE(panel->queryChangePosition(AbstractExplorer::ChangeGame));

    // A legal move, but not the one played: the position stays, so e4 can be tried next.
    answer(QStringLiteral("d4"));
    EXPECT_EQ(tab->handled.last().key(), ActionKey::RetryCurrentPuzzle);
    answer(QStringLiteral("e4"));
    EXPECT_EQ(panel->titleBar()->windowTitle(), QStringLiteral("Guess the move (move 1/5)"));
    // The wrong d4 has settled this move's score, and finding e4 afterwards does not improve it.
    EXPECT_EQ(panel->status(), QStringLiteral("You got 0/1 correct (0%)"));
    EXPECT_TRUE(panel->queryChangePosition(AbstractExplorer::ChangeMove));
    // The right guess allows one change of move, and the question before this one used it up.
    EXPECT_FALSE(panel->queryChangePosition(AbstractExplorer::ChangeMove));

    answer(QStringLiteral("Nf3"));
    answer(QStringLiteral("Bb5"));
    // 2 of 3 is 66.67 percent; the fraction is cut off, not rounded.
    EXPECT_EQ(panel->status(), QStringLiteral("You got 2/3 correct (66%)"));

    // A skip lowers the total only at the expected position.
    panel->titlebarButtonClicked(FontAwesomeIcon(0xF04E));
    // Skipping Ba4 takes one move off the five. GuessTab then plays Ba4 and Nf6, which makes O-O
    // the next guess.
    EXPECT_EQ(panel->total(), 4);
    EXPECT_EQ(tab->handled.last().key(), ActionKey::GoToTheNextPuzzleMove);
    answer(QStringLiteral("O-O"));
    EXPECT_TRUE(panel->isFinished());
    EXPECT_EQ(panel->status(), QStringLiteral("This game is finished. You got 3/4 correct (75%)"));
    EXPECT_EQ(tab->handled.last().key(), ActionKey::Notify);
    tab->game().goToEnd();

    // At the end of the line a try only notifies.
    const int before = int(tab->handled.size());
    emit tab->moveMade(Move());
    ASSERT_EQ(tab->handled.size(), before + 1);
    EXPECT_EQ(tab->handled.last().data(), QStringLiteral("This game is finished."));
    // The skipped move appears in neither number.
    EXPECT_EQ(panel->settingsToText(), QStringLiteral("correct=3;wrong=1"));
}

TEST_F(PuzzlePanelTest, RestartGoesBackToTheStartOfTheGame)
{
    tab->game().forward(2);
    PuzzleExplorer *panel = open();
    // After e4 e5 White has Nf3, Bb5, Ba4 and O-O left.
    EXPECT_EQ(panel->total(), 4);
    panel->titlebarButtonClicked(FontAwesomeIcon(0xF021));
    EXPECT_TRUE(tab->game().atStart());
    EXPECT_EQ(panel->total(), 5);
    EXPECT_EQ(panel->titleBar()->windowTitle(), QStringLiteral("Guess the move (move 0/5)"));
    EXPECT_FALSE(panel->queryChangePosition(AbstractExplorer::ChangeMove)) << "the restart allows no browsing";
}

TEST_F(PuzzlePanelTest, ARestoredSeriesContinuesItsScore)
{
    tab->game().forward(2);
    tab->updateBoard();
    PuzzleExplorer *panel = open(QStringLiteral("correct=3;wrong=1"));
    // The restored score stands for 3 + 1 = 4 moves done, and four more lie ahead, hence 4/8.
    EXPECT_EQ(panel->titleBar()->windowTitle(), QStringLiteral("Guess the move (move 4/8)"));

    // Switching sides plays one move and starts over for Black, with the board turned.
    panel->titlebarButtonClicked(FontAwesomeIcon(0xF10C));
    EXPECT_EQ(tab->handled.last().key(), ActionKey::FlipBoard);
    // White is to move here, so a value of 0, one ply in GuessTab, is enough to give Black the
    // turn; the board is turned after that.
    EXPECT_EQ(tab->handled[tab->handled.size() - 2].key(), ActionKey::ShowTheNextPuzzle);
    EXPECT_EQ(tab->handled[tab->handled.size() - 2].value(), 0);
}

TEST_F(PuzzlePanelTest, AGameWithoutMovesHasNothingToGuess)
{
    // The game has moves, but none after the current position, and only those count.
    tab->game().goToEnd();
    tab->updateBoard();
    PuzzleExplorer *panel = open();
    EXPECT_EQ(panel->status(), QStringLiteral("No moves to guess"));
    EXPECT_EQ(panel->total(), 0);
}

} // namespace

// The multi-engine panel: slots named by the tab, lines that follow the game, and the order of
// the engines by the board's orientation.
#include "faketab.h"
#include "shelltestsupport.h"

#include <engineanalysisbrowser.h>
#include <engineexplorer.h>
#include <explorerfactory.h>
#include <titlebar.h>


using namespace shelltest;

namespace {

const Board start(QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));

// Builds a line as an engine would report it and parses it against the starting position. The
// depth fills the first place and the moves the second; the fixed time of 1000 ms is what the
// panel later shows as 0:01.
Analysis analysisLine(const QString &moves, int depth = 12)
{
    Analysis analysis;
    analysis.fromString(QStringLiteral("info depth %1 score cp 20 time 1000 nodes 5000 pv %2").arg(depth).arg(moves), start);
    return analysis;
}

class EngineExplorerTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        tab = std::make_unique<FakeTab>(3);
        tab->updateBoard();
        panel = qobject_cast<EngineExplorer *>(tab->factory()->create(ExplorerType::Engine, QString()));
        // A fatal failure here keeps the test body from running, so the tests can use the panel
        // without a null check.
        ASSERT_NE(panel, nullptr);
        // The tab now owns the panel, and resetting the tab in TearDown deletes both.
        panel->setParent(tab.get());
    }
    void TearDown() override
    {
        tab.reset();
        ShellTest::TearDown();
    }
    QString text() const { return panel->browser()->toPlainText(); }
    // Plays one move and lets the panel hear of it through updateBoard. The assertion stops an
    // illegal move before it reaches the game, but it leaves just this helper, not the calling
    // test.
    void play(const QString &san)
    {
        ASSERT_TRUE(tab->game().position().parseMove(san).isLegal()) << san.toStdString();
        tab->game().addMove(san);
        tab->updateBoard();
    }

    std::unique_ptr<FakeTab> tab;
    EngineExplorer *panel = nullptr;
};

TEST_F(EngineExplorerTest, NamedSlotsListBlackAboveWhiteUnlessFlipped)
{
    EXPECT_EQ(panel->titleBar()->windowTitle(), QStringLiteral("Engine analysis"));
    EXPECT_EQ(panel->action(), ActionKey::ToggleMatchAnalysis);
    panel->setEngineName(0, QStringLiteral("White Engine"));
    panel->setEngineName(1, QStringLiteral("Black Engine"));
    // Slot 0 is White and slot 1 Black, so the text runs against the slot order while the board is
    // not flipped.
    EXPECT_EQ(text(), QStringLiteral("Black Engine: \nNo analysis \nWhite Engine: \nNo analysis "));
    panel->setAnalysis(0, analysisLine(QStringLiteral("e2e4 e7e5")));
    EXPECT_TRUE(text().startsWith(QStringLiteral("Black Engine:")));
    EXPECT_TRUE(text().contains(QStringLiteral("White Engine: 0:01/12"))) << text().toStdString();
    emit tab->flipped(true);
    // Brings the text up to date at once, so that the new order can be read on the next line.
    panel->browser()->updateView();
    EXPECT_TRUE(text().startsWith(QStringLiteral("White Engine:")));

    // Naming a slot again clears its line.
    panel->setEngineName(0, QStringLiteral("White Engine"));
    EXPECT_TRUE(text().startsWith(QStringLiteral("White Engine: \nNo analysis")));
}

TEST_F(EngineExplorerTest, NamesAreShownAsWritten)
{
    panel->setEngineName(0, QStringLiteral("X %d <i>"));
    // The percent sign must not be taken for a format place, nor the angle brackets for markup.
    EXPECT_EQ(text(), QStringLiteral("X %d <i>: \nNo analysis "));
}

TEST_F(EngineExplorerTest, APredictedLineGoesOnOneMoveShorterAndAnyOtherClears)
{
    panel->setEngineName(0, QStringLiteral("A"));
    panel->setEngineName(1, QStringLiteral("B"));
    panel->setAnalysis(0, analysisLine(QStringLiteral("e2e4 e7e5 g1f3")));
    panel->setAnalysis(1, analysisLine(QStringLiteral("d2d4 d7d5")));
    // Slot 0 expected e2e4: its three moves become two and its depth goes from 12 to 11. Slot 1
    // expected d2d4, so its line is dropped.
    play(QStringLiteral("e4"));
    const Analysis kept = panel->browser()->line(0);
    ASSERT_EQ(kept.variation().size(), 2);
    EXPECT_EQ(kept.depth(), 11);
    EXPECT_EQ(kept.move().toAlgebraic(), QStringLiteral("e7e5"));
    EXPECT_TRUE(panel->browser()->line(1).isEmpty());
    EXPECT_TRUE(text().contains(QStringLiteral("1...e5"))) << text().toStdString();

    // The hover preview reads a slot's line cut after a ply; a click changes nothing.
    EXPECT_EQ(panel->browser()->analysis(1, 1).variation().size(), 1);
    // Slots count from 1 here: this is the two-move line that line(0) returned above. A ply of -1
    // leaves it uncut, and a slot number out of range gives an empty line.
    EXPECT_EQ(panel->browser()->analysis(1, -1).variation().size(), 2);
    EXPECT_TRUE(panel->browser()->analysis(5, 1).isEmpty());
    const QString before = text();
    emit panel->browser()->anchorClicked(QUrl(QStringLiteral("pv:1.1")));
    EXPECT_EQ(text(), before);
    EXPECT_EQ(tab->game().position().getKey(), panel->browser()->position().getKey());
}

TEST_F(EngineExplorerTest, ALineForSlotOneFirstLeavesSlotZeroEmpty)
{
    panel->setAnalysis(1, analysisLine(QStringLiteral("e2e4")));
    // Giving slot 1 a line creates slot 0 as well, without text but with the default format.
    ASSERT_EQ(panel->browser()->slotCount(), 2);
    EXPECT_TRUE(panel->browser()->line(0).formattedText().isEmpty());
    EXPECT_EQ(panel->browser()->format(0), QStringLiteral("%a %m"));
    // Naming slot 1 first gives slot 0 an empty format.
    auto *other = new EngineExplorer(tab.get());
    other->setParent(tab.get());
    other->setEngineName(1, QStringLiteral("B"));
    // Here slot 0 came into being through a name instead of a line, and its format stays empty.
    EXPECT_TRUE(other->browser()->format(0).isEmpty());
}

} // namespace

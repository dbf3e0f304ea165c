/*
 * Checks the chart of engine scores and the panel that feeds it. Values enter a chart by its key,
 * and painting then settles the range from the height, the step from the width and the number of
 * moves, and the read-out from the mouse position. That is why the tests call grab() before they
 * read range(), step() or hoverText(). The last test goes through the panel, where startGame()
 * names charts 0 and 1 and addAnalysis() turns an engine line into a point.
 */
#include "matchevaluationexplorer.h"
#include "matchevaluationwidget.h"

#include <analysis.h>
#include <board.h>

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// Moves the mouse to x and paints, which computes the read-out.
QString hoverAt(MatchEvaluationWidget &widget, int x)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(x, 20), widget.mapToGlobal(QPointF(x, 20)), Qt::NoButton, Qt::NoButton,
            Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
    // grab() renders at once, whereas a repaint requested by the widget would wait for the event
    // loop.
    widget.grab();
    return widget.hoverText();
}

TEST(MatchEvaluationTest, RangeFollowsTheHeightAndNeverDropsToZero)
{
    MatchEvaluationWidget widget;
    // The expected values fit 40 pixels per unit up to a range of 4 (100 gives 2), a plateau of 4
    // until 400, and 80 pixels per unit from there (800 gives 10). A height of 30 would give 0 and
    // is raised to 1.
    const QList<QPair<int, int>> cases = {{100, 2}, {160, 4}, {200, 4}, {328, 4}, {399, 4}, {400, 5}, {800, 10}, {30, 1}};
    for (const auto &[height, range] : cases) {
        widget.resize(250, height);
        widget.grab();
        EXPECT_EQ(widget.range(), range) << height;
    }
    // At 30 pixels the mapping still works: the top of the range at the top.
    widget.addChart(0, QStringLiteral("A"), Qt::red);
    widget.addValue(0, QPointF(1, 5.0));
    EXPECT_EQ(widget.scorePoint(QPointF(1, 5.0)).y(), 0.0);
}

TEST(MatchEvaluationTest, GridLabelsReadFromTopToBottom)
{
    // Grid lines are counted downwards from the middle, so the sign is turned round for the label,
    // and zero falls on the minus side.
    EXPECT_EQ(MatchEvaluationWidget::lineLabel(-4), QStringLiteral("+4.0"));
    EXPECT_EQ(MatchEvaluationWidget::lineLabel(0), QStringLiteral("-0.0"));
    EXPECT_EQ(MatchEvaluationWidget::lineLabel(4), QStringLiteral("-4.0"));
}

TEST(MatchEvaluationTest, ValuesBeyondTheRangeSitOnTheEdgeAndKeepTheirValueInTheReadOut)
{
    MatchEvaluationWidget widget;
    widget.resize(250, 200);
    widget.show();
    widget.addValue(0, QPointF(1, 9.0)); // no chart yet: dropped
    EXPECT_EQ(widget.firstMove(), 0);
    widget.addChart(0, QStringLiteral("Alpha"), Qt::red);
    widget.addChart(1, QStringLiteral("Beta"), Qt::blue);
    widget.addValue(0, QPointF(10, 9.0));
    widget.addValue(1, QPointF(10, -0.25));
    widget.addValue(0, QPointF(11, -7.5));
    widget.addValue(1, QPointF(12, 0.5));
    EXPECT_EQ(widget.firstMove(), 10);
    EXPECT_EQ(widget.lastMove(), 12);
    // The first move, 10, is column 0. A score of 9.0 is held at the top edge and -7.5 at the
    // bottom, y = 200; zero lies halfway, at 100.
    EXPECT_EQ(widget.scorePoint(QPointF(10, 9.0)), QPointF(0, 0));
    EXPECT_EQ(widget.scorePoint(QPointF(11, -7.5)).y(), 200.0);
    EXPECT_EQ(widget.scorePoint(QPointF(12, 0.0)).y(), 100.0);

    widget.grab(); // the step: min(20, 250 / 3)
    ASSERT_EQ(widget.step(), 20);
    // Column 25 / 20 = 1 is move 10 + 1 = 11, where Beta has no value and is left out. 41 / 20 = 2
    // gives move 12.
    EXPECT_EQ(hoverAt(widget, 25), QStringLiteral("Move 11\nAlpha: -7.50"));
    EXPECT_EQ(hoverAt(widget, 41), QStringLiteral("Move 12\nBeta: 0.50"));
    // Column 0 is hidden (x must be above 0), and so are moves beyond the last.
    EXPECT_EQ(hoverAt(widget, 0), QString());
    // 70 / 20 = 3 would be move 13, past the last one.
    EXPECT_EQ(hoverAt(widget, 70), QString());
    widget.addChart(1, QStringLiteral("Beta"), Qt::blue); // replaced: no points left
    widget.addValue(0, QPointF(13, 1.0));
    widget.grab();
    EXPECT_EQ(hoverAt(widget, 41), QString()); // move 12 holds no value now
    EXPECT_EQ(hoverAt(widget, 61), QStringLiteral("Move 13\nAlpha: 1.00"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&widget, &leave);
    widget.grab();
    EXPECT_EQ(widget.hoverText(), QString());
}

TEST(MatchEvaluationTest, BothValuesOfAMoveAppearInKeyOrder)
{
    MatchEvaluationWidget widget;
    widget.resize(250, 200);
    widget.show();
    // Added in reverse, so the order of the read-out can only come from the keys.
    widget.addChart(1, QStringLiteral("Black"), Qt::blue);
    widget.addChart(0, QStringLiteral("White"), Qt::red);
    widget.addValue(1, QPointF(1, -0.3));
    widget.addValue(0, QPointF(1, 0.2));
    widget.addValue(0, QPointF(2, 0.4));
    widget.grab();
    EXPECT_EQ(hoverAt(widget, widget.step()), QStringLiteral("Move 2\nWhite: 0.40"));
    widget.addValue(1, QPointF(2, 0.1));
    EXPECT_EQ(hoverAt(widget, widget.step() + 1), QStringLiteral("Move 2\nWhite: 0.40\nBlack: 0.10"));
}

TEST(MatchEvaluationTest, LegendMovesToTheBottomWhenMoreValuesLieHigh)
{
    MatchEvaluationWidget widget;
    widget.addChart(0, QStringLiteral("A"), Qt::red);
    widget.addChart(1, QStringLiteral("B"), Qt::blue);
    // One value above +2.0 and one below -2.0 are a tie, which leaves the legend where it is. The
    // 2.01 further down makes it two against one.
    widget.addValue(0, QPointF(5, 2.5));
    widget.addValue(1, QPointF(5, -2.5));
    widget.addValue(1, QPointF(6, 2.0)); // not above +2.0
    EXPECT_FALSE(widget.labelLocation());
    widget.addValue(0, QPointF(6, 2.01));
    EXPECT_TRUE(widget.labelLocation());
    // Points left of the first move do not count.
    widget.addValue(1, QPointF(3, -5.0));
    widget.addValue(1, QPointF(4, -5.0));
    EXPECT_TRUE(widget.labelLocation());
}

TEST(MatchEvaluationTest, StepShrinksToOnePixelForLongGames)
{
    MatchEvaluationWidget widget;
    widget.resize(250, 200);
    widget.addChart(0, QStringLiteral("A"), Qt::red);
    widget.addValue(0, QPointF(1, 0.0));
    widget.addValue(0, QPointF(100, 0.0)); // 250 / 100 = 2 pixels
    // The step is worked out while painting, so each new value needs a grab() before step() is
    // read.
    widget.grab();
    EXPECT_EQ(widget.step(), 2);
    widget.addValue(0, QPointF(130, 0.0)); // 250 / 130 = 1
    widget.grab();
    EXPECT_EQ(widget.step(), 1);
    widget.addValue(0, QPointF(400, 0.0)); // 0 pixels per move still draws one
    widget.grab();
    EXPECT_EQ(widget.step(), 1);
}

TEST(MatchEvaluationTest, PanelStartsEachGameWithTwoNamedCurvesAndKeepsTheScale)
{
    MatchEvaluationExplorer panel(nullptr);
    MatchEvaluationWidget *chart = panel.chart();
    panel.startGame(QStringLiteral("Stockfish"), QStringLiteral("Torvex"));
    Analysis line;
    line.fromString(QStringLiteral("info depth 9 score cp -150 pv e2e4"),
            Board(QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1")));
    // The colour selects the chart, Black being 1, and the number is the move. The score of -150
    // centipawns arrives as -1.5 with its sign unchanged.
    panel.addAnalysis(Black, 7, line);
    ASSERT_EQ(chart->charts().size(), 2);
    EXPECT_EQ(chart->charts()[0].name, QStringLiteral("Stockfish"));
    EXPECT_EQ(chart->charts()[1].points, QList<QPointF>{QPointF(7, -1.5)});
    // Starting a game replaces both charts: the names change sides and the old points are gone.
    panel.startGame(QStringLiteral("Torvex"), QStringLiteral("Stockfish"));
    EXPECT_TRUE(chart->charts()[1].points.isEmpty());
    EXPECT_EQ(chart->charts()[1].name, QStringLiteral("Stockfish"));
    EXPECT_EQ(chart->firstMove(), 7); // a new game continues the scale
}

} // namespace

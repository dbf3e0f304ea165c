/*
 * Checks the geometry, painting and mouse handling of ChartView and EvaluationWidget. The helpers
 * paint a widget into an image and send it mouse events directly, so no window has to be shown and
 * the result can be read on the next line. Expected positions are computed from the widget's own
 * font metrics, margins and bar width, because fonts differ between systems. Pixel checks compare
 * exact colours.
 */
#include "chartview.h"
#include "evaluationwidget.h"

#include <palette.h>

#include <QDate>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QImage render(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Leaving out DrawWindowBackground keeps the unpainted pixels transparent, so a colour found
    // later was painted by the widget.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void moveMouse(QWidget &widget, QPoint position)
{
    QMouseEvent event(QEvent::MouseMove, position, widget.mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

void press(QWidget &widget, QPoint position)
{
    QMouseEvent event(QEvent::MouseButtonPress, position, widget.mapToGlobal(position), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

bool rowHas(const QImage &image, int y, QColor color)
{
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == color)
            return true;
    return false;
}

EvaluationList evaluations(const QList<int> &values)
{
    EvaluationList list;
    for (int i = 0; i < values.size(); ++i) {
        Evaluation e;
        // Ids start at 1 while columns start at 0: the second bar has id 2, the number that
        // setCurrent() and clicked() use below.
        e.setId(static_cast<unsigned short>(i + 1));
        e.setEvaluation(values.at(i));
        e.setLabel(QStringLiteral("eval %1").arg(i));
        list << e;
    }
    return list;
}

} // namespace

TEST(ChartView, CuesAtEveryStepBelowTheMaximum)
{
    ChartView chart;
    chart.resize(300, 200);
    chart.setLineColor(Qt::black);
    chart.setBrush(Qt::NoBrush);
    chart.setYRange(2200, 2700, 100);
    chart.addPoint(10, 2300, "a", "");
    chart.addPoint(20, 2400, "b", "");
    // The plot ends above one line of labels and 3 more pixels. With a font 17 high, h is 180 and
    // the cue of 2300 lies at 180 - 100 * 180 / 500 = 144.
    const int h = 200 - chart.fontMetrics().height() - 3;
    QImage image = render(chart);
    const QColor cue(0xC5, 0xC5, 0xC5);
    for (int d = 100; d < 500; d += 100) {
        const int y = h - d * h / 500;
        // One row either way is allowed for rounding.
        EXPECT_TRUE(rowHas(image, y, cue) || rowHas(image, y - 1, cue) || rowHas(image, y + 1, cue))
            << "cue of " << 2200 + d;
    }
    EXPECT_FALSE(rowHas(image, 0, cue)) << "no cue at the maximum";

    // A point above the maximum is at the top edge, one below the minimum at the bottom.
    EXPECT_EQ(chart.chartPoint({20, 3000, {}, {}}).y(), 0);
    EXPECT_EQ(chart.chartPoint({20, 1000, {}, {}}).y(), h);
}

TEST(ChartView, FewerThanTwoPointsPaintNothingAndBadRangesStaySafe)
{
    ChartView chart;
    chart.resize(200, 100);
    chart.addPoint(5, 10, "x", "tip");
    chart.addPoint(5, 99, "y", "other"); // the first point of an x stays
    QImage image = render(chart);
    for (int y = 0; y < image.height(); ++y)
        ASSERT_FALSE(rowHas(image, y, QColor(0xC5, 0xC5, 0xC5)));
    // The second point had the same x and was dropped, so the chart holds a single point and gives
    // a point with x 0 here.
    EXPECT_EQ(chart.pointAt(QPoint(10, 0)).x, 0);

    chart.addPoint(6, 20, "z", "");
    const int h = 100 - chart.fontMetrics().height() - 3;
    // Minimum equal to maximum, minimum above maximum, and a step of 0. Taken as they are, they
    // would divide by zero, turn the scale over or never advance; for each, render() must return
    // and the point lie on the bottom edge.
    for (auto range : {std::tuple{0, 0, 1}, std::tuple{500, 100, 100}, std::tuple{0, 1000, 0}}) {
        chart.setYRange(std::get<0>(range), std::get<1>(range), std::get<2>(range));
        render(chart);
        EXPECT_EQ(chart.chartPoint({6, 20, {}, {}}).y(), h);
    }
    chart.resize(0, 100);
    EXPECT_FALSE(chart.pointAt(QPoint(0, 0)).isValid()) << "zero width hovers nothing";
}

// The dates span 39 * 45 = 1755 days from Julian day 2458864. The vertex at x = 0 therefore needs
// 1000 * -2458864, beyond the 32-bit minimum of about -2.15 billion, and lands near -1.4 million.
TEST(ChartView, RatingHistoryOverRealDatesStaysInsideTheWidget)
{
    // Wide enough that W × (x − x0) for the first vertex, at x = 0, needs more than 32 bits.
    ChartView chart;
    chart.resize(1000, 150);
    chart.clear();
    chart.setYRange(2200, 2700, 100);
    const QDate start(2020, 1, 15);
    for (int i = 0; i < 40; ++i) {
        const QDate date = start.addDays(i * 45);
        // The ratings run from 2300 to at most 2649, inside the range, so no point depends on
        // clamping.
        chart.addPoint(int(date.toJulianDay()), 2300 + (i * 37) % 350, date.toString("yyyy"),
                       QStringLiteral("%1: %2").arg(date.toString("yyyy-MM-dd")).arg(2300));
    }
    const QPolygonF polygon = chart.chart();
    // The first vertex, (0, 0), lies far left; every data point lies inside.
    EXPECT_LT(polygon.first().x(), -100000);
    for (int i = 1; i < polygon.size(); ++i) {
        EXPECT_GE(polygon[i].x(), 0);
        EXPECT_LE(polygon[i].x(), 1000);
        EXPECT_GE(polygon[i].y(), 0);
        EXPECT_LE(polygon[i].y(), 150);
    }
    EXPECT_EQ(polygon.last().x(), 1000);

    // Labels: first at 0, last right-aligned, one per year in between, 25 pixels apart.
    const auto legend = chart.legend();
    ASSERT_GE(legend.size(), 3);
    EXPECT_EQ(legend[0], qMakePair(0, QStringLiteral("2020")));
    // Entry 1 is the label of the last point, which falls in November 2024; the middle labels
    // follow from index 2.
    EXPECT_EQ(legend[1].second, QStringLiteral("2024"));
    const int advance = chart.fontMetrics().horizontalAdvance("2020");
    QStringList middle;
    int previousEnd = advance;
    for (int i = 2; i < legend.size(); ++i) {
        middle << legend[i].second;
        EXPECT_GE(legend[i].first, previousEnd + 25 - 1);
        previousEnd = legend[i].first + advance;
        // The last label starts at 1000 - advance, so a middle one has to end 25 pixels before
        // that.
        EXPECT_LE(previousEnd, 1000 - advance - 25);
    }
    EXPECT_EQ(middle.removeDuplicates(), 0) << "same-year points give one label";

    // Hovering picks the first point at or after the pointer's date.
    moveMouse(chart, QPoint(500, 50));
    const ChartView::ChartPoint hovered = chart.hoveredPoint();
    EXPECT_TRUE(hovered.isValid());
    // Pixel 500 is about 877 days in. The next point, 20 * 45 = 900 days in, lies near pixel 512;
    // 499 leaves a pixel for rounding.
    EXPECT_GE(chart.chartPoint(hovered).x(), 499);
}

TEST(ChartView, MiddleLabelsKeepTheirDistance)
{
    ChartView chart;
    chart.resize(300, 100);
    chart.setYRange(0, 100, 10);
    // Points at 0, 1, 2, ... 10 with labels; widths decide which middle ones fit.
    for (int i = 1; i <= 11; ++i)
        chart.addPoint(i, 50, QStringLiteral("L%1").arg(i), "");
    // Eleven points over 300 pixels are 30 apart, too close for a label plus its gap of 25, so
    // some middle labels must be missing.
    const auto legend = chart.legend();
    const int first = chart.fontMetrics().horizontalAdvance("L1");
    for (int i = 2; i < legend.size(); ++i)
        EXPECT_GE(legend[i].first, first + 25);
    EXPECT_LT(legend.size(), 11);
}

TEST(EvaluationWidget, LayoutOfAWidget200High)
{
    // A parent font at which the chart's digit height is 10.
    QWidget parent;
    // Grows the font by quarter points until the digits are 10 high. The assertion after the loop
    // insists on exactly 10, because the numbers below hold for that height alone.
    for (double size = 6; size < 30; size += 0.25) {
        QFont font = parent.font();
        font.setPointSizeF(size);
        parent.setFont(font);
        EvaluationWidget probe(&parent);
        if (probe.digitHeight() >= 10)
            break;
    }
    EvaluationWidget widget(&parent);
    ASSERT_EQ(widget.digitHeight(), 10);
    widget.fitToContent(QSize(400, 200));
    EXPECT_EQ(widget.pixelsPerPawn(), 21);
    EXPECT_EQ(widget.range(), 400);
    // A full bar is 4 pawns * 21 = 84 pixels, so bars reach from row 92 up to 8 and down to 176.
    EXPECT_EQ(widget.zeroLine(), 92);
}

TEST(EvaluationWidget, BarsAndCurrentColumn)
{
    Palette::initializeColors();
    EvaluationWidget widget;
    widget.resize(400, 200);
    widget.setEvaluations(evaluations({900, 3, -250, 0}), 0);
    const int p = widget.pixelsPerPawn();
    const int zero = widget.zeroLine();
    const int w = widget.barWidth();
    const int range = widget.range();
    // From a width of 3 the middle of a bar has a pixel on either side, so the samples below miss
    // its edges.
    ASSERT_GE(w, 3);
    QImage image = render(widget);
    const int x0 = widget.margin() + w / 2;
    // +900 reaches full height: range in pawns times P.
    const int full = range / 100 * p;
    EXPECT_EQ(image.pixelColor(x0, zero - full + 1), Palette::color(Palette::ChartWhite));
    EXPECT_NE(image.pixelColor(x0, zero - full - 1), Palette::color(Palette::ChartWhite));
    // -250 goes down 2.5 pawns.
    const int x2 = widget.margin() + 2 * w + w / 2;
    // At 21 pixels per pawn the bar is 250 * 21 / 100 = 52 long, and the sample is taken 2 pixels
    // before its end.
    EXPECT_EQ(image.pixelColor(x2, zero + 250 * p / 100 - 2), Palette::color(Palette::ChartBlack));

    // +3 draws no bar, but the current column is tinted.
    const int x1 = widget.margin() + w + w / 2;
    const QColor before = image.pixelColor(x1, zero - 1);
    widget.setCurrent(2);
    QImage tinted = render(widget);
    EXPECT_NE(tinted.pixelColor(x1, zero - 1), before);
    EXPECT_NE(tinted.pixelColor(x1, zero - 1), Palette::color(Palette::ChartWhite));
    EXPECT_EQ(tinted.pixelColor(x1, 3), tinted.pixelColor(x1, zero - 1)) << "the whole column";
}

TEST(EvaluationWidget, ThinBarsHaveNoOutline)
{
    Palette::initializeColors();
    EvaluationWidget widget;
    widget.resize(400, 200);
    QList<int> values(300, 200);
    widget.setEvaluations(evaluations(values), 0);
    // 300 bars in 400 pixels leave one whole pixel each, so the two neighbouring samples below
    // belong to two bars.
    EXPECT_EQ(widget.barWidth(), 1);
    QImage image = render(widget);
    const int zero = widget.zeroLine();
    EXPECT_EQ(image.pixelColor(widget.margin() + 10, zero - 2), Palette::color(Palette::ChartWhiteEdge));
    EXPECT_EQ(image.pixelColor(widget.margin() + 11, zero - 2), Palette::color(Palette::ChartWhiteEdge));
}

TEST(EvaluationWidget, MoveLabelsFollowTheStartPly)
{
    EvaluationWidget widget;
    widget.resize(600, 200);
    widget.setEvaluations(evaluations(QList<int>(40, 0)), 59);
    const auto labels = widget.moveLabels();
    ASSERT_GE(labels.size(), 3);
    // Index i is ply 59 + i + 1, so index 9 is ply 69, White's move 35. Labels come every fifth
    // move, ten plies apart. From ply 0, index 8 is ply 9, move 5.
    EXPECT_EQ(labels[0], qMakePair(9, QStringLiteral("35")));
    EXPECT_EQ(labels[1], qMakePair(19, QStringLiteral("40")));
    EXPECT_EQ(labels[2], qMakePair(29, QStringLiteral("45")));

    widget.setEvaluations(evaluations(QList<int>(40, 0)), 0);
    EXPECT_EQ(widget.moveLabels().value(0), qMakePair(8, QStringLiteral("5")));
}

TEST(EvaluationWidget, ClicksOnBarsOnly)
{
    EvaluationWidget widget;
    widget.resize(400, 200);
    widget.setEvaluations(evaluations({50, -50, 80}), 0);
    QSignalSpy clicked(&widget, &EvaluationWidget::clicked);
    const int w = widget.barWidth();
    struct Case { int x; int expected; };
    // One pixel left of the first bar, inside the second, and just past the third.
    for (const Case &c : {Case{widget.margin() - 1, -1}, Case{widget.margin() + w + 1, 2},
                          Case{widget.margin() + 3 * w + 1, -1}}) {
        moveMouse(widget, QPoint(c.x, 50));
        press(widget, QPoint(c.x, 50));
        if (c.expected < 0) {
            EXPECT_EQ(clicked.size(), 0) << c.x;
        } else {
            ASSERT_EQ(clicked.size(), 1) << c.x;
            // takeFirst() also empties the spy, so the next case counts from zero.
            EXPECT_EQ(clicked.takeFirst().at(0).toInt(), c.expected);
        }
    }
    moveMouse(widget, QPoint(widget.margin() + 1, 50));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &leave);
    // The press hits the first bar but follows a leave event without a new move, so a click
    // depends on the hovered bar and not on the press position alone.
    press(widget, QPoint(widget.margin() + 1, 50));
    EXPECT_EQ(clicked.size(), 0) << "after the pointer left";
}

TEST(EvaluationWidget, TooLowWidgetDrawsAtZero)
{
    EvaluationWidget widget;
    widget.resize(200, 10);
    widget.setEvaluations(evaluations({500, -500}), 0);
    // A height of 10 leaves no room for even one pawn, so the range drops to 0 or below and there
    // is nothing to scale the bars by.
    EXPECT_LE(widget.range(), 0);
    QImage image = render(widget); // no bar between crossed bounds
    EXPECT_NE(image.pixelColor(widget.margin() + 1, 2), Palette::color(Palette::ChartWhite));
}

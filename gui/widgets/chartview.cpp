/*
 * Draws a filled line chart with grid lines, a row of labels below and a marker with a tool tip at
 * the hovered point. m_points has to be ordered by x, since its first and last elements are taken
 * as the ends of the horizontal axis. chartPoint() maps a point to pixels and pointAt() maps a
 * mouse position back to a point. Mouse moves store that point in m_hovered, and paintEvent()
 * draws everything from there.
 */
#include "chartview.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

ChartView::ChartView(QWidget *parent)
    : QWidget(parent)
    , m_legendHeight(fontMetrics().height() + 3)
    , m_brush(QLinearGradient())
    , m_lineColor(palette().color(QPalette::WindowText))
{
    // Without tracking, move events arrive only while a button is pressed.
    setMouseTracking(true);
}

void ChartView::addPoint(int x, int y, const QString &label, const QString &toolTip)
{
    // No repaint is requested here, so many points can be added before a single update().
    m_points.insert(ChartPoint{x, y, label, toolTip});
}

void ChartView::clear()
{
    m_points.clear();
    m_yMinimum = 0;
    m_yMaximum = 1000;
}

void ChartView::setYRange(int minimum, int maximum, int step)
{
    m_yMinimum = minimum;
    m_yMaximum = maximum;
    m_yStep = step;
}

QPoint ChartView::chartPoint(const ChartPoint &point) const
{
    const qint64 h = chartHeight();
    if (m_points.empty() || !hasRange())
        return QPoint(0, int(h));
    // Dates as x lie near 2,460,000: the products need 64 bits.
    const qint64 x0 = m_points.begin()->x;
    const qint64 span = qint64(m_points.rbegin()->x) - x0;
    const qint64 sx = span == 0 ? 0 : qint64(width()) * (point.x - x0) / span;
    const qint64 r = qint64(m_yMaximum) - m_yMinimum;
    // Values outside the range are drawn on its edge.
    const qint64 c = std::clamp<qint64>(qint64(point.y) - m_yMinimum, 0, r);
    // Pixel rows count downwards, hence the subtraction: at height 100 and range 0 to 1000, y 250
    // lands on row 75.
    return QPoint(int(sx), int(h - c * h / r));
}

QPolygonF ChartView::chart() const
{
    QPolygonF polygon;
    if (m_points.empty())
        return polygon;
    polygon << chartPoint(ChartPoint{0, 0, {}, {}});
    for (const ChartPoint &point : m_points)
        polygon << chartPoint(point);
    // The closing corner lies under the last point; if the range starts above 0, its y of 0 is
    // clamped to the bottom edge.
    polygon << chartPoint(ChartPoint{m_points.rbegin()->x, 0, {}, {}});
    return polygon;
}

ChartView::ChartPoint ChartView::pointAt(QPoint position) const
{
    if (m_points.size() < 2 || width() == 0)
        return {};
    const int x0 = m_points.begin()->x;
    const double span = double(m_points.rbegin()->x) - x0;
    // The reverse of the horizontal mapping: with x from 10 to 20 over 200 pixels, position 100
    // gives 15. The first point at or to the right of that is taken, and past the last one an
    // empty point is returned.
    const int x = int(x0 + position.x() / (width() / span));
    auto it = m_points.lower_bound(ChartPoint{x, 0, {}, {}});
    return it == m_points.end() ? ChartPoint() : *it;
}

// The first and last labels have fixed places at the two edges. Those between are placed from left
// to right, with at least 25 pixels to the label before and to the last one.
QList<QPair<int, QString>> ChartView::legend() const
{
    QList<QPair<int, QString>> entries;
    if (m_points.size() < 2)
        return entries;
    const QFontMetrics metrics = fontMetrics();
    const ChartPoint &first = *m_points.begin();
    const ChartPoint &last = *m_points.rbegin();
    const int w = width();
    entries << qMakePair(0, first.label);
    entries << qMakePair(w - metrics.horizontalAdvance(last.label), last.label);
    if (m_points.size() < 3)
        return entries;
    const double scale = double(w) / (double(last.x) - first.x);
    // With a width of 400 and labels 40 wide, nextFree starts at 65 and rightLimit is 335. A label
    // at 100 fits, as it ends at 140, and moves nextFree to 165.
    int nextFree = metrics.horizontalAdvance(first.label) + 25;
    const int rightLimit = w - metrics.horizontalAdvance(last.label) - 25;
    QString remembered;
    for (const ChartPoint &point : m_points) {
        // Only the first point of a run with the same label is tried; if it does not fit, the rest
        // of the run stays unlabelled.
        if (point.label == remembered)
            continue;
        remembered = point.label;
        const double d = (double(point.x) - first.x) * scale;
        const int advance = metrics.horizontalAdvance(point.label);
        if (d >= nextFree && d + advance <= rightLimit) {
            entries << qMakePair(int(d), point.label);
            nextFree = int(d + advance + 25);
        }
    }
    return entries;
}

void ChartView::mouseMoveEvent(QMouseEvent *event)
{
    const ChartPoint point = pointAt(QPoint(qRound(event->position().x()), 0));
    // Repaints only when another point is hovered, not on every mouse move.
    if (point.x != m_hovered.x) {
        m_hovered = point;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void ChartView::paintEvent(QPaintEvent *)
{
    if (m_points.size() < 2)
        return;
    QPainter painter(this);
    const QPen linePen(m_lineColor, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(linePen);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.setBrush(m_brush);
    painter.drawPolygon(chart(), Qt::OddEvenFill);

    const int w = width();
    const int h = chartHeight();
    if (hasRange()) {
        painter.save();
        painter.setPen(QPen(QColor(0xC5, 0xC5, 0xC5), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setRenderHint(QPainter::Antialiasing, false);
        const qint64 r = qint64(m_yMaximum) - m_yMinimum;
        // Leaves room for four digits and a margin of 5 pixels at the right edge.
        const int labelX = w - painter.fontMetrics().horizontalAdvance(QStringLiteral("2999")) - 5;
        // Lines lie strictly inside the range: 0 to 1000 with step 250 gives 250, 500 and 750. The
        // loop needs a positive step to end.
        for (qint64 d = m_yStep; d < r; d += m_yStep) {
            const double y = h - double(d) * h / double(r);
            painter.drawLine(QPointF(0, y), QPointF(w, y));
            painter.drawText(QPointF(labelX, y - 5), QString::number(m_yMinimum + d));
        }
        painter.restore();
    }

    painter.save();
    painter.setPen(QPen(QColor(Qt::darkGray), 1));
    for (const auto &entry : legend())
        painter.drawText(QPoint(entry.first, height() - 3), entry.second);
    painter.restore();

    painter.setBrush(Qt::white);
    const QPoint s = chartPoint(m_hovered);
    // A QRect built from two points includes both corners, so the marker is 8 pixels wide and
    // high.
    painter.drawEllipse(QRect(QPoint(s.x() - 4, s.y() - 4), QPoint(s.x() + 3, s.y() + 3)));
    if (m_hovered.toolTip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(mapToGlobal(s), m_hovered.toolTip, this);
}

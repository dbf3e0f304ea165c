/*
 * Draws evaluation curves over move numbers, with a grid, a legend and a readout under the mouse.
 * Values are collected per curve by key, and each change only requests a repaint. The vertical
 * scale is fixed when the widget is resized, the horizontal step each time the curves are drawn.
 * Painting runs from grid to curves to legend to hover mark, and the hover code relies on the step
 * the curves have just set.
 */
#include "matchevaluationwidget.h"

#include <palette.h>

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QToolTip>

#include <algorithm>
#include <cmath>

MatchEvaluationWidget::MatchEvaluationWidget(QWidget *parent)
    : QWidget(parent)
{
    // Without tracking, move events would arrive only while a button is held down.
    setMouseTracking(true);
    // The parent's font at 0.7 times its size, whichever unit that size is in.
    QFont small = parent ? parent->font() : font();
    if (small.pointSizeF() > 0)
        small.setPointSizeF(small.pointSizeF() * 0.7);
    else if (small.pixelSize() > 0)
        small.setPixelSize(std::max(1, int(small.pixelSize() * 0.7)));
    setFont(small);
}

void MatchEvaluationWidget::addChart(int key, const QString &name, const QColor &color)
{
    m_charts.insert(key, Chart{{}, name, color});
    update();
}

void MatchEvaluationWidget::addValue(int key, QPointF point)
{
    // A value for a key without a chart is dropped.
    auto chart = m_charts.find(key);
    if (chart == m_charts.end())
        return;
    chart->points.append(point);
    // Zero stands for "no value yet"; the first value's move becomes the left edge of the chart.
    if (m_firstMove == 0)
        m_firstMove = int(point.x());
    m_lastMove = std::max(m_lastMove, int(point.x()));
    update();
}

void MatchEvaluationWidget::setChartColor(int key, const QColor &color)
{
    m_charts[key].color = color;
    update();
}

void MatchEvaluationWidget::clear()
{
    m_charts.clear();
    update();
}

// Maps a move and its value to a position, with zero at half height and values beyond the range
// held at the edge. At height 320, range 4, step 10 and first move 5, the point (8, 2.0) lands at
// (30, 80).
QPointF MatchEvaluationWidget::scorePoint(QPointF point) const
{
    const int h = height();
    const double value = std::clamp(point.y(), double(-m_range), double(m_range));
    return {double(m_step) * (point.x() - m_firstMove), double(h / 2) - 0.5 * h * value / m_range};
}

// True when more values lie above +2 than below -2. The legend then goes to the bottom, away from
// the curves; on a tie it stays at the top.
bool MatchEvaluationWidget::labelLocation() const
{
    int above = 0;
    int below = 0;
    for (const Chart &chart : m_charts)
        for (const QPointF &point : chart.points) {
            if (point.x() < m_firstMove)
                continue;
            if (point.y() > 2.0)
                ++above;
            else if (point.y() < -2.0)
                ++below;
        }
    return above > below;
}

// Chooses how many pawns fit on each side of zero. A height of 120 gives 120/40 = 3, heights from
// 168 to 327 give 4, and from 328 on there is one pawn per 80 pixels, so 400 gives 5.
void MatchEvaluationWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int h = height();
    const int e = h / 8;
    int divisor;
    if (std::min(e, 40) <= 20)
        divisor = 40;
    else
        divisor = h < 328 ? 2 * e : 80;
    // A splitter can squeeze the panel below 40 pixels; the grid and the mapping divide by it.
    m_range = std::max(1, h / divisor);
}

void MatchEvaluationWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Frame, &option, &painter, this);
    // From here on drawing uses the full widget size as its coordinates, and the painter shrinks
    // it into the area inside the margins. The background and frame above are painted before this
    // so that they reach the edges.
    painter.setViewport(rect().adjusted(m_margin, m_margin, -m_margin, -m_margin));
    painter.setWindow(rect());
    drawHorizontalLines(painter);
    drawCharts(painter);
    drawLegend(painter);
    drawHover(painter);
}

void MatchEvaluationWidget::drawHorizontalLines(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int w = width();
    const int spacing = height() / (2 * m_range);
    QPen zeroPen(palette().color(QPalette::Text));
    // A cosmetic pen keeps its width although the painter is scaled.
    zeroPen.setCosmetic(true);
    QPen gridPen(Palette::color(Palette::ChartGrid));
    gridPen.setCosmetic(true);
    const QColor labelColor = Palette::color(Palette::ChartAxis);
    // Draws 2 * range + 1 lines: at height 320 and range 4 they lie 40 apart, with zero at 160.
    for (int i = -m_range; i <= m_range; ++i) {
        const int y = spacing * (m_range + i);
        painter.setPen(i == 0 ? zeroPen : gridPen);
        painter.drawLine(0, y, w, y);
        painter.setPen(labelColor);
        painter.drawText(QRect(QPoint(0, y), QPoint(w - 1, y + spacing - 1)), Qt::AlignRight | Qt::AlignTop, lineLabel(i));
    }
}

QString MatchEvaluationWidget::lineLabel(int i)
{
    // Lines run top down, so the sign turns: the top line is +range, the middle one -0.0.
    return QStringLiteral("%1%2.0").arg(i < 0 ? QLatin1Char('+') : QLatin1Char('-')).arg(std::abs(i));
}

void MatchEvaluationWidget::drawCharts(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Must be set before scorePoint() is used. With 600 pixels and moves 1 to 40 the step is 15,
    // unless the maximum is smaller. It never falls below 1, as drawHover() divides by it.
    m_step = std::min(m_maxStep, width() / (m_lastMove - m_firstMove + 1));
    if (m_step < 2)
        m_step = 1;
    for (const Chart &chart : std::as_const(m_charts)) {
        QPen pen(chart.color);
        pen.setCosmetic(true);
        painter.setPen(pen);
        QPolygonF line;
        for (const QPointF &point : chart.points)
            line << scorePoint(point);
        painter.drawPolyline(line);
    }
}

void MatchEvaluationWidget::drawLegend(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QFontMetrics metrics(font());
    const int y = labelLocation() ? height() - m_margin - metrics.height() : m_margin;
    int x = m_margin;
    for (const Chart &chart : std::as_const(m_charts)) {
        const QRect bounds = metrics.boundingRect(chart.name);
        const int w = bounds.right() - bounds.left();
        const int h = bounds.bottom() - bounds.top();
        painter.setPen(chart.color);
        painter.setBrush(chart.color);
        painter.drawRoundedRect(QRect(x, y, w + 2 * m_margin + 1, m_margin + h + 1), 5, 5, Qt::AbsoluteSize);
        painter.setPen(palette().color(QPalette::Base));
        painter.drawText(QPoint(x + m_margin, y + h + 1), chart.name);
        // The box is w + 1 + 2 margins wide, so this leaves one margin between neighbours.
        x += w + 1 + 3 * m_margin;
    }
    painter.setBrush(Qt::NoBrush);
}

void MatchEvaluationWidget::drawHover(QPainter &painter)
{
    // With step 15, a mouse at x = 47 is in column 3, which is move 4 when the chart starts at
    // move 1.
    const int column = m_step > 0 ? m_hoverPos.x() / m_step : -1;
    if (m_hoverPos.x() <= 0 || column < 0 || m_firstMove + column > m_lastMove) {
        m_hoverText.clear();
        QToolTip::hideText();
        return;
    }
    QPen linePen(Palette::color(Palette::CurrentMarker));
    linePen.setCosmetic(true);
    painter.setPen(linePen);
    const int x = column * m_step;
    painter.drawLine(x, m_margin, x, height() - 2 * m_margin);
    const int move = m_firstMove + column;
    QString text = tr("Move %1").arg(move);
    for (const Chart &chart : std::as_const(m_charts)) {
        for (const QPointF &point : chart.points) {
            if (int(point.x()) != move)
                continue;
            text += QStringLiteral("\n%1: %2").arg(chart.name).arg(point.y(), 0, 'f', 2);
            const QPointF at = scorePoint(point);
            painter.setPen(chart.color);
            painter.setBrush(chart.color);
            painter.drawEllipse(QRectF(at.x() - 3, at.y() - 3, 6, 6));
            painter.setBrush(Qt::NoBrush);
            break;
        }
    }
    // Each curve with a value at this move added a line of its own; without a line break there is
    // nothing to report.
    if (!text.contains(QLatin1Char('\n'))) {
        m_hoverText.clear();
        QToolTip::hideText();
        return;
    }
    m_hoverText = text;
    QToolTip::showText(mapToGlobal(m_hoverPos), text, this, rect());
}

void MatchEvaluationWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    const QPoint rounded(int(std::round(at.x())), int(std::round(at.y())));
    // Only the horizontal position selects a move, so purely vertical motion needs no repaint.
    const bool moved = rounded.x() != m_hoverPos.x();
    m_hoverPos = rounded;
    if (moved)
        update();
}

void MatchEvaluationWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // An x of 0 counts as no hover, so the next paint clears the text and hides the tooltip.
    m_hoverPos = QPoint();
    update();
}

/*
 * Draws a game's evaluations as a bar chart and turns mouse positions back into evaluation
 * indexes. fitToContent() derives the scale, zero line and bar width from the widget's size and
 * the number of evaluations, so it runs on each resize and each new list. Painting, hit testing
 * and labels all read those values. Mouse events just change the hovered index and ask for a
 * repaint; the paint event then draws the highlight and shows or hides the tooltip.
 */
#include "evaluationwidget.h"

#include <palette.h>

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

QFont smallerFont(QFont font)
{
    // The point size is not positive for a font set in pixels, which is then scaled in pixels and
    // kept at 1 or more.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 0.7);
    else
        font.setPixelSize(std::max(1, int(font.pixelSize() * 0.7)));
    return font;
}

QPen chartPen(Palette::Color color)
{
    return QPen(Palette::color(color), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

EvaluationWidget::EvaluationWidget(QWidget *parent)
    : QWidget(parent)
{
    // The font must be reduced first, as the label sizes below are measured with it.
    setFont(smallerFont(font()));
    const QFontMetrics metrics = fontMetrics();
    m_digitHeight = metrics.boundingRect(QStringLiteral("9")).height();
    m_axisLabelWidth = metrics.horizontalAdvance(QStringLiteral("+4"));
    m_moveLabelWidth = metrics.horizontalAdvance(QStringLiteral("+299"));
    // Without tracking, move events would arrive just while a button is held, and hovering would
    // do nothing.
    setMouseTracking(true);
}

void EvaluationWidget::setEvaluations(const EvaluationList &evaluations, int startPly)
{
    m_evaluations = evaluations;
    m_startPly = startPly;
    m_hoveredIndex = -1;
    m_status = Ready;
    // The bar width depends on the number of evaluations, so a new list needs a new fit even at
    // the same size.
    fitToContent(size());
    update();
}

void EvaluationWidget::setStatus(Status status)
{
    m_status = status;
    // Analyzing keeps the evaluations, so the bars stay visible behind the message.
    if (status == Empty || status == NoMoves) {
        m_evaluations.clear();
        m_hoveredIndex = -1;
        m_startPly = 0;
    }
    update();
}

void EvaluationWidget::setCurrent(unsigned short nodeId)
{
    if (nodeId == m_current)
        return;
    m_current = nodeId;
    if (!m_evaluations.isEmpty())
        update();
}

void EvaluationWidget::fitToContent(QSize size)
{
    // Three margins and the line of move numbers are taken off the height. With height 200 and
    // digits 10 high, 175 pixels remain: 175 / 8 gives 21 pixels per pawn, and 175 / 42 gives 4
    // pawns each way, a range of 400. The zero line falls at (200 - 5 - 10) / 2 = 92.
    const int chartHeight = size.height() - 3 * m_margin - m_digitHeight;
    m_pixelsPerPawn = std::clamp(chartHeight / 8, 15, 30);
    // A widget too low for one pawn gets a negative range (integer division rounds toward 0).
    m_range = (chartHeight / (2 * m_pixelsPerPawn)) * 100;
    m_zeroLine = (size.height() - m_margin - m_digitHeight) / 2;
    // An empty list keeps the previous bar width, which avoids a division by zero. Bars are at
    // least 1 pixel wide, so a list longer than the available pixels runs past the chart's right
    // end.
    if (!m_evaluations.isEmpty()) {
        const int n = int(m_evaluations.size());
        m_barWidth = std::clamp((size.width() - 3 * m_margin - m_axisLabelWidth) / n, 1, 40);
    }
}

int EvaluationWidget::moveAt(QPoint position) const
{
    if (m_barWidth <= 0)
        return -1;
    // Floor, so that a pointer just left of the first bar is not taken for bar 0.
    const int offset = position.x() - m_margin;
    // With margin 5 and bars 4 wide, x = 13 gives 8 / 4 = bar 2, while x = 3 gives -1; plain
    // division of -2 by 4 would give 0.
    const int index = offset < 0 ? -1 : offset / m_barWidth;
    return index >= int(m_evaluations.size()) ? -1 : index;
}

QList<QPair<int, QString>> EvaluationWidget::moveLabels() const
{
    QList<QPair<int, QString>> labels;
    const int n = int(m_evaluations.size());
    if (n == 0 || m_moveLabelWidth <= 0)
        return labels;
    // The step grows by 10 plies until the labels fit. For 300 evaluations and room for 13 labels,
    // 30 and 15 are too many, and a step of 30 leaves 10.
    const int fit = std::max(1, width() / m_moveLabelWidth);
    int step = 10;
    while (n / step > fit)
        step += 10;
    int first = 0;
    // Finds the first index whose label is a multiple of step / 2. With start ply 0 and step 10
    // that is index 8, labelled 8 / 2 + 1 = 5, then index 18, labelled 10.
    while (first < n && (first + m_startPly + 2) % step != 0)
        ++first;
    for (int k = first; k < n; k += step)
        labels << qMakePair(k, QString::number((k + m_startPly) / 2 + 1));
    return labels;
}

void EvaluationWidget::mousePressEvent(QMouseEvent *event)
{
    // Relies on the index kept by the move events, not on the position of the press.
    if (m_hoveredIndex >= 0 && m_hoveredIndex < m_evaluations.size())
        emit clicked(m_evaluations.at(m_hoveredIndex).id());
    QWidget::mousePressEvent(event);
}

void EvaluationWidget::mouseMoveEvent(QMouseEvent *event)
{
    // The height is ignored, so a whole column reacts, even where its bar is short or absent.
    const int index = moveAt(QPoint(qRound(event->position().x()), 0));
    if (index != m_hoveredIndex) {
        m_hoveredIndex = index;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void EvaluationWidget::leaveEvent(QEvent *event)
{
    if (m_hoveredIndex >= 0) {
        m_hoveredIndex = -1;
        update();
    }
    QWidget::leaveEvent(event);
}

void EvaluationWidget::resizeEvent(QResizeEvent *event)
{
    fitToContent(event->size());
    QWidget::resizeEvent(event);
}

void EvaluationWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    QStyleOptionFrame frame;
    frame.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);

    // The bars come first, so that the grid and axis lines are drawn over them.
    paintBars(painter);
    if (m_status == NoMoves)
        paintMessage(painter, tr("No moves"));
    else if (m_status == Analyzing)
        paintMessage(painter, tr("Analyzing..."));
    else if (!m_evaluations.isEmpty())
        paintLegend(painter);

    // The tooltip follows the hovered index here, because each change of that index ends in a
    // repaint.
    if (m_hoveredIndex < 0 || m_hoveredIndex >= m_evaluations.size()) {
        QToolTip::hideText();
    } else {
        const Evaluation &hovered = m_evaluations.at(m_hoveredIndex);
        const int y = m_zeroLine - (hovered.evaluation() > 0 ? 15 : 45);
        QToolTip::showText(mapToGlobal(QPoint(m_hoveredIndex * m_barWidth, y)), hovered.label(), this);
    }
}

void EvaluationWidget::paintBars(QPainter &painter)
{
    const int w = m_barWidth;
    const bool thin = w < 3;
    // Crossed bounds (a widget too low for one pawn) limit every evaluation to 0.
    const int limit = std::max(0, m_range);
    for (int i = 0; i < m_evaluations.size(); ++i) {
        const Evaluation &evaluation = m_evaluations.at(i);
        const int x = m_margin + i * w;
        const int v = std::clamp(evaluation.evaluation(), -limit, limit);
        // Evaluations are in hundredths of a pawn. At 30 pixels per pawn, 150 gives t = 4500 and p
        // = 45.
        const int t = v * m_pixelsPerPawn;
        const int p = t / 100;
        const bool above = v > 0;
        const bool current = evaluation.id() == m_current;
        const bool marked = i == m_hoveredIndex || current;
        QColor fill;
        // Below 3 pixels an outline would leave no room for a fill, so the bar is painted in the
        // edge colour alone.
        if (thin) {
            fill = Palette::color(above ? Palette::ChartWhiteEdge : Palette::ChartBlackEdge);
        } else {
            fill = Palette::color(above ? Palette::ChartWhite : Palette::ChartBlack);
            painter.setPen(chartPen(above ? Palette::ChartWhiteEdge : Palette::ChartBlackEdge));
        }
        if (marked)
            fill = Palette::color(above ? Palette::Highlight : Palette::HighlightDark);
        // The corners are the bar's first and last pixels; an outline lies on the edge pixels.
        QRect bar;
        // t reaches 100 when the bar is at least one pixel high; at 30 pixels per pawn an
        // evaluation of 3 gives 90 and draws nothing. Bars above end one pixel over the zero line
        // and bars below start on it, so 150 and -150 are both 45 pixels high.
        if (t >= 100)
            bar = QRect(QPoint(x, m_zeroLine - p), QPoint(x + w - 1, m_zeroLine - 1));
        else if (t <= -100)
            bar = QRect(QPoint(x, m_zeroLine), QPoint(x + w - 1, m_zeroLine - p - 1));
        if (bar.isValid()) {
            if (thin) {
                painter.fillRect(bar, fill);
            } else {
                painter.setBrush(fill);
                // A one-pixel outline makes drawRect() cover one pixel more than the rectangle's
                // width and height, hence the reduction.
                painter.drawRect(bar.adjusted(0, 0, -1, -1));
            }
        }
        // The column of the current position is filled even when its evaluation gives no bar; the
        // first and last pixel rows are left out.
        if (current)
            painter.fillRect(QRect(QPoint(x, 1), QPoint(x + w - 1, height() - 2)), Palette::color(Palette::CurrentMarker));
    }
    // Resets the brush the bars used, so that later shapes are not filled.
    painter.setBrush(Qt::NoBrush);
}

void EvaluationWidget::paintLegend(QPainter &painter)
{
    const QFontMetrics metrics = painter.fontMetrics();
    if (m_range >= -99) {
        const int n = m_range / 100;
        const int right = width() - 2 * m_margin - m_axisLabelWidth;
        // A range of 400 gives nine lines, from -4 to 4; a range of 0 leaves just the zero line.
        for (int j = -n; j <= n; ++j) {
            const int y = m_zeroLine - j * m_pixelsPerPawn;
            painter.setPen(chartPen(j == 0 ? Palette::ChartAxis : Palette::ChartGrid));
            painter.drawLine(m_margin, y, right, y);
        }
        painter.setPen(chartPen(Palette::ChartAxis));
        for (int j = -n; j <= n; ++j) {
            const QString text = j > 0 ? QStringLiteral("+%1").arg(j) : QString::number(j);
            // Half a digit's height moves the baseline down, which centres the number on its grid
            // line.
            const int y = m_zeroLine - j * m_pixelsPerPawn + m_digitHeight / 2;
            painter.drawText(QPoint(width() - 1 - m_margin - metrics.horizontalAdvance(text), y), text);
        }
    }
    painter.setPen(chartPen(Palette::ChartAxis));
    for (const auto &label : moveLabels())
        painter.drawText(QPoint(m_margin + label.first * m_barWidth, height() - m_margin), label.second);
}

void EvaluationWidget::paintMessage(QPainter &painter, const QString &text)
{
    // The larger font and the pen are confined to this call by save() and restore().
    painter.save();
    QFont font = painter.font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 3);
    else
        font.setPixelSize(font.pixelSize() * 3);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(Palette::color(Palette::ChartMessage));
    // The strip of the move numbers is left out, so the text is centred over the chart area.
    painter.drawText(QRect(QPoint(0, 0), QPoint(width() - 1, height() - 1 - m_digitHeight - m_margin)),
                     Qt::AlignCenter, text);
    painter.restore();
}

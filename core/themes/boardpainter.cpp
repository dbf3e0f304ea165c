#include "boardpainter.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr double Pi = 3.1415926;
constexpr double HalfPi = 1.5707963;

QPoint centre(QRect rect)
{
    return QPoint((rect.left() + rect.right()) / 2, (rect.top() + rect.bottom()) / 2);
}

} // namespace

void BoardPainter::drawHighlight(QPainter &painter, QRect rect, bool light, const QColor &color)
{
    QColor fill = color;
    if (color == QColor(Qt::yellow)) {
        // Pure yellow glares on dark squares; a darker yellow reads the same.
        if (!light)
            fill = QColor(0xcc, 0xcc, 0x00);
        fill.setAlpha(light ? 96 : 128);
    } else {
        fill.setAlpha(light ? 64 : 96);
    }
    painter.fillRect(rect, fill);
}

QPolygonF BoardPainter::arrowPolygon(QRect from, QRect to)
{
    const QPoint start = centre(from);
    const QPoint end = centre(to);
    const int sixth = from.width() / 6;
    const int w = sixth < 4 ? 3 : sixth;
    const double head = 2.0 * w;
    const double h = std::trunc(0.83 * head);
    const double dx = end.x() - start.x();
    const double dy = end.y() - start.y();
    const double length = std::sqrt(dx * dx + dy * dy);
    const double half = w / 2.0;

    double angle;
    if (std::fabs(dy) <= 0.001)
        angle = dx > 0 ? -HalfPi : HalfPi;
    else
        angle = std::atan(dx / dy) + (dy >= 0 ? Pi : 0.0);
    const double c = std::cos(angle);
    const double s = std::sin(angle);

    // The arrow along the local y axis from the start, turned onto the line.
    const QPointF local[] = {{-half, 0}, {half, 0}, {half, length - head}, {h, length - head}, {0, length},
        {-h, length - head}, {-half, length - head}, {-half, 0}};
    QPolygonF polygon;
    polygon.reserve(8);
    for (const QPointF &p : local)
        polygon.append(QPointF(start.x() - p.x() * c - p.y() * s, start.y() + p.x() * s - p.y() * c));
    return polygon;
}

void BoardPainter::drawArrow(QPainter &painter, QRect from, QRect to, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor outline = color;
    outline.setAlpha(164);
    QColor fill = color;
    fill.setAlpha(96);
    painter.setPen(outline);
    painter.setBrush(fill);
    painter.drawPolygon(arrowPolygon(from, to), Qt::OddEvenFill);
    painter.restore();
}

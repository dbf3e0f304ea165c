// The painting of coloured squares and arrows, shared by the board views and the diagrams.
#pragma once

#include <QColor>
#include <QPolygonF>
#include <QRect>

class QPainter;

class BoardPainter
{
public:
    static void drawHighlight(QPainter &painter, QRect rect, bool light, const QColor &color);
    static void drawArrow(QPainter &painter, QRect from, QRect to, const QColor &color);
    // The arrow from the centre of one square to the centre of another; also the hit area
    // by which a click finds an arrow.
    static QPolygonF arrowPolygon(QRect from, QRect to);
};

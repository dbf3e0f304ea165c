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
    // Fills the rectangle; under a scaled painter in device pixels, where filling is fast.
    static void fillRect(QPainter &painter, QRect rect, const QColor &color);
    static void drawArrow(QPainter &painter, QRect from, QRect to, const QColor &color);
    // The arrow from the centre of one square to the centre of another; also the hit area
    // by which a click finds an arrow.
    static QPolygonF arrowPolygon(QRect from, QRect to);
    // The device pixels per logical pixel the painter paints at: the scale of its device
    // transform, which is right also where a widget renders into a high-density image (the
    // painter's device is then the widget); the device's ratio when the transform turns.
    static double devicePixelRatio(const QPainter &painter);
    // How many arrow images were rendered so far (arrows are drawn from images).
    static int arrowRenders();
};

// What the diagrams need of the board views: a piece set, square colours, and the
// painting of coloured squares and arrows. Until the piece and board themes exist, the
// pieces are the chess glyphs of DejaVu Sans and the squares the configured light and
// dark colours. Everything paints on any thread (QImage surfaces only).
#pragma once
#include <pieces.h>

#include <QColor>
#include <QFont>
#include <QRect>

class QPainter;

class PieceThemeCache
{
public:
    PieceThemeCache();
    void update() { }
    void draw(QPainter &painter, QRect rect, Piece piece) const;

private:
    QString m_family;
};

class SquareThemeCache
{
public:
    SquareThemeCache();
    void update();
    void draw(QPainter &painter, QRect rect, unsigned char square) const;

private:
    QColor m_light;
    QColor m_dark;
};

class BoardPainter
{
public:
    static void drawHighlight(QPainter &painter, QRect rect, bool light, const QColor &color);
    static void drawArrow(QPainter &painter, QRect from, QRect to, const QColor &color);
};

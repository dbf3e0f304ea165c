// The column of surplus pieces beside the board: for each kind, the pieces one side has
// more of than the other (by kind, not by value).
#pragma once

#include <board.h>
#include <piecethemecache.h>

#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>

class PieceTheme;
class QPainter;

class MaterialBalance : public QObject
{
    Q_OBJECT

public:
    explicit MaterialBalance(QObject *parent = nullptr);

    void setPosition(const Board &board);
    void setSize(int size) { m_size = size; }
    int size() const { return m_size; }
    void setTheme(PieceTheme *theme) { m_cache.setTheme(theme); }
    void configure() { m_cache.update(); }

    // White's surplus pieces come first in the list, then Black's.
    QList<Piece> surplus() const { return m_surplus; }
    QList<Piece> capturedPieces(Color color) const;
    // One piece wide, one piece high per surplus piece.
    QSize piecesSize(Color color) const;
    // The pieces one below the other, each a square of the rectangle's width.
    void drawPieces(QPainter &painter, QRect rect, Color color);

private:
    PieceThemeCache m_cache;
    QList<Piece> m_surplus;
    int m_size = 0;
};

/*
 * Counts a position's pieces once in setPosition() and keeps the surplus as a list, from which the
 * captured pieces, the column's size and its painting are derived.
 */
#include "materialbalance.h"

MaterialBalance::MaterialBalance(QObject *parent)
    : QObject(parent)
{
}

void MaterialBalance::setPosition(const Board &board)
{
    int counts[BlackPawn + 1] = {};
    // Values beyond BlackPawn are counted as Empty, which keeps the index inside the array.
    for (int square = 0; square < 64; ++square)
        ++counts[board.pieceAt(square) <= BlackPawn ? board.pieceAt(square) : Empty];
    m_surplus.clear();
    for (int piece = WhiteKing; piece <= BlackPawn; ++piece) {
        // Eight white pawns against six add two white ones; for the black pawn the result is -2
        // and adds nothing.
        const int surplus = counts[piece] - counts[Pieces::oppositePiece(Piece(piece))];
        for (int i = 0; i < surplus; ++i)
            m_surplus.append(Piece(piece));
    }
}

QList<Piece> MaterialBalance::capturedPieces(Color color) const
{
    qsizetype firstBlack = 0;
    while (firstBlack < m_surplus.size() && Pieces::isWhite(m_surplus.at(firstBlack)))
        ++firstBlack;
    return color == White ? m_surplus.first(firstBlack) : m_surplus.sliced(firstBlack);
}

QSize MaterialBalance::piecesSize(Color color) const
{
    return QSize(m_size, m_size * int(capturedPieces(color).size()));
}

void MaterialBalance::drawPieces(QPainter &painter, QRect rect, Color color)
{
    const int side = rect.width();
    int y = rect.top();
    for (Piece piece : capturedPieces(color)) {
        m_cache.draw(painter, QRect(rect.left(), y, side, side), piece);
        y += side;
    }
}

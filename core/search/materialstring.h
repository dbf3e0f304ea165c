// The material text of a material search written from a set-up board, as the position-search
// dialog sends it: White's pieces, " v ", Black's (as a difference from White's where both
// vary alike), kings left out; optional squares widen a count to a range, and the bishop
// condition marks the bishops' square colours.
#pragma once

#include "searchquery.h"

#include <board.h>

#include <QList>
#include <QSet>
#include <QString>

class MaterialString
{
public:
    struct Range
    {
        qint32 min = 0;
        qint32 max = 0;

        bool isFixed() const { return min == max; }
        Range operator-(const Range &other) const { return Range{min - other.min, max - other.max}; }
    };

    MaterialString(const Board &board, const QList<quint8> &optionalSquares, SearchQuery::BishopModifier modifier);
    MaterialString(const QString &fen, const QList<quint8> &optionalSquares, SearchQuery::BishopModifier modifier);

    QString text() const;
    // Indexed by piece code.
    QList<Range> pieceCounts() const;
    static QString pieceSpecifier(Range range, Piece piece);
    static QString differenceSpecifier(Range range, Piece piece);
    // The first bishop of the colour stands on a light square; false without one.
    bool isLightBishop(Color color) const;

private:
    Board m_board;
    QSet<int> m_optional;
    SearchQuery::BishopModifier m_modifier;
};

/*
 * Counts the board's pieces into ranges in one pass over the squares, then writes both sides type
 * by type, and last puts the square-colour marks on the bishops. An object keeps just what its
 * constructor was given, so text() counts afresh at each call. The marks are put in by replacing
 * the bishop's letter in the finished strings, so that step has to stay last.
 */
#include "materialstring.h"

#include <pieces.h>

namespace {

const PieceType Order[] = {Queen, Rook, Bishop, Knight, Pawn};

QChar letter(Piece piece)
{
    return Pieces::PieceSymbols.at(piece);
}

} // namespace

MaterialString::MaterialString(
    const Board &board, const QList<quint8> &optionalSquares, SearchQuery::BishopModifier modifier)
    : m_board(board)
    , m_optional(optionalSquares.cbegin(), optionalSquares.cend())
    , m_modifier(modifier)
{ }

MaterialString::MaterialString(
    const QString &fen, const QList<quint8> &optionalSquares, SearchQuery::BishopModifier modifier)
    : MaterialString(Board(fen), optionalSquares, modifier)
{ }

QList<MaterialString::Range> MaterialString::pieceCounts() const
{
    QList<Range> counts(13);
    for (int square = 0; square < 64; ++square) {
        const Piece piece = m_board.pieceAt(square);
        if (piece == Empty || Pieces::pieceType(piece) == King)
            continue;
        // An optional piece raises the maximum alone: two white rooks, one of them on an optional
        // square, give 1 to 2, written "1-2R". An optional square without a piece has no effect.
        if (!m_optional.contains(square))
            ++counts[piece].min;
        ++counts[piece].max;
    }
    return counts;
}

QString MaterialString::pieceSpecifier(Range range, Piece piece)
{
    if (range.max == 0)
        return QString();
    if (range.min != range.max)
        return QStringLiteral("%1-%2%3").arg(range.min).arg(range.max).arg(letter(piece));
    if (range.max == 1)
        return QString(letter(piece));
    return QStringLiteral("%1%2").arg(range.max).arg(letter(piece));
}

QString MaterialString::differenceSpecifier(Range range, Piece piece)
{
    // Only the minimum is read, so the caller must pass a difference whose two ends are equal. A
    // negative number brings its own minus sign.
    const int difference = range.min;
    if (difference == 0)
        return QStringLiteral("=%1").arg(letter(piece));
    if (difference > 0)
        return QStringLiteral("+%1%2").arg(difference).arg(letter(piece));
    return QStringLiteral("%1%2").arg(difference).arg(letter(piece));
}

bool MaterialString::isLightBishop(Color color) const
{
    const Piece bishop = Pieces::pieceOfColor(Bishop, color);
    for (int square = 0; square < 64; ++square) {
        // File plus rank index is odd on a light square: square 0 gives 0, dark, and square 1
        // gives 1, light.
        if (m_board.pieceAt(square) == bishop)
            return ((square & 7) + square / 8) % 2 == 1;
    }
    return false;
}

QString MaterialString::text() const
{
    const QList<Range> counts = pieceCounts();
    QString white;
    QString black;
    for (const PieceType type : Order) {
        const Piece whitePiece = Pieces::pieceOfColor(type, White);
        const Piece blackPiece = Pieces::pieceOfColor(type, Black);
        const Range mine = counts.at(whitePiece);
        const Range theirs = counts.at(blackPiece);
        white += pieceSpecifier(mine, whitePiece);
        const Range difference = theirs - mine;
        // Ranges of 0-1 for White and 1-2 for Black differ by 1 at both ends, so Black gets "+1".
        // With 1-2 against 1-3 the ends differ by 0 and 1, and Black's own range is written.
        if (!theirs.isFixed() && !mine.isFixed() && difference.min == difference.max)
            black += differenceSpecifier(difference, blackPiece);
        else
            black += pieceSpecifier(theirs, blackPiece);
    }
    // The maximum counts, so a lone bishop on an optional square is marked too.
    const bool whiteSingle = counts.at(WhiteBishop).max == 1;
    const bool blackSingle = counts.at(BlackBishop).max == 1;
    switch (m_modifier) {
    case SearchQuery::BishopsAsInPosition:
        if (whiteSingle)
            white.replace(QLatin1Char('B'), isLightBishop(White) ? QStringLiteral("lB") : QStringLiteral("dB"));
        if (blackSingle)
            black.replace(QLatin1Char('b'), isLightBishop(Black) ? QStringLiteral("lb") : QStringLiteral("db"));
        break;
    case SearchQuery::OppositeBishops:
    case SearchQuery::SameBishops:
        // The relation needs a bishop on each side, and Black's letter alone carries it.
        if (whiteSingle && blackSingle)
            black.replace(QLatin1Char('b'),
                m_modifier == SearchQuery::OppositeBishops ? QStringLiteral("ob") : QStringLiteral("sb"));
        break;
    default:
        break;
    }
    return white + QStringLiteral(" v ") + black;
}

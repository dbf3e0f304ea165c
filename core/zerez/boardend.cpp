// End of game from the position alone, and the material rules behind resignation, draw offers
// and adjudication of engine games.
#include "board.h"

#include <cstdlib>

#include "attacks.h"

namespace {

// A snapshot of one side's packed material word, four bits to each count; it does not follow later
// changes of the board.
struct Material
{
    int queens, rooks, bishops, knights, men, pawns, pieces;

    explicit Material(quint32 word)
        : queens((word >> 24) & 15)
        , rooks((word >> 20) & 15)
        , bishops((word >> 16) & 15)
        , knights((word >> 12) & 15)
        , men((word >> 8) & 15)
        , pawns((word >> 4) & 15)
        , pieces(word & 15)
    { }

    // A pawn counts 100 on this scale, so queen and rook together make 1475, the threshold
    // engineResigns() tests.
    int pieceValue() const { return queens * 975 + rooks * 500 + (bishops + knights) * 325; }
    int total() const { return pieceValue() + pawns * 100; }
};

// Keeps one bit per occupied file, so ranks and doubled pawns drop out: pawns on a2, a3 and c4
// give 5 (bits 0 and 2).
quint64 pawnFiles(quint64 pawns)
{
    quint64 files = 0;
    for (int f = 0; f < 8; ++f)
        if (pawns & Board::g_bbFileMask[f])
            files |= 1ULL << f;
    return files;
}

} // namespace

bool Board::isCheckmate() const
{
    return inCheck() && !hasLegalMove();
}

bool Board::isStalemate() const
{
    return !inCheck() && !hasLegalMove();
}

bool Board::isMaterialDraw() const
{
    if (bbQueens | bbRooks | bbPawns)
        return false;
    const Material white(material[White]), black(material[Black]);
    // One side must be down to its king and the other may have at most one minor piece, since
    // everything else was ruled out above.
    return (white.men == 0 && black.pieces <= 1) || (black.men == 0 && white.pieces <= 1);
}

bool Board::isEndOfGame() const
{
    // Mate and stalemate both leave no legal move, so check need not be tested.
    return isMaterialDraw() || !hasLegalMove();
}

bool Board::canSideWin(Color side) const
{
    if (side > Black)
        return false;
    const Material own(material[side]), other(material[side ^ 1]);
    if (own.queens || own.rooks || own.pawns || own.bishops + own.knights > 1)
        return true;
    // A lone bishop needs an enemy man that can block its own king's escape: a knight, a pawn, or
    // a bishop on the other square colour.
    if (own.bishops == 1) {
        if (other.knights || other.pawns)
            return true;
        const bool ownDark = pieces(side, Bishop) & g_bbSqCol;
        const quint64 otherBishops = pieces(oppositeColor(side), Bishop);
        return otherBishops & (ownDark ? ~g_bbSqCol : g_bbSqCol);
    }
    if (own.knights == 1)
        return other.pawns || other.knights || other.bishops || other.rooks;
    return false;
}

// The score is seen from `side`, so a lost position is negative. Material deficit and score must
// both pass the margin built up here.
bool Board::engineResigns(Color side, int score, int trend, int elo) const
{
    if (side > Black)
        return false;
    const Material own(material[side]), other(material[side ^ 1]);
    const int deficit = other.total() - own.total();
    int margin = 325;
    // Weaker play resigns later, by a squared step: 1800 gives 10 steps and adds 100, 1400 gives
    // 20 and adds 400.
    if (elo < 2200) {
        const int steps = (2200 - elo) / 40;
        margin += steps * steps;
    }
    if (trend > 0)
        margin += trend;
    if (own.queens && own.pieceValue() >= 1475)
        margin += margin / 2;
    // A lone queen against a rook or more is hard to convert.
    if (own.pieceValue() >= 500 && other.pieceValue() == 975)
        margin += 150;
    // With the base margin of 325, being a rook down (deficit 500) is enough once the score is
    // -425 or lower.
    return deficit > margin && other.pieceValue() >= 500 && score <= -(margin + 100);
}

bool Board::engineAcceptsDraw(Color side, int score, int &trend, int count) const
{
    if (side > Black)
        return false;
    const Material own(material[side]), other(material[side ^ 1]);
    if (!own.pawns && !other.pawns && own.total() == other.total() && std::abs(score) < 50)
        return true;

    // Repeated calls with a growing count soften the refusal: 4 tolerates a score of 16, 10
    // tolerates 100.
    int tolerance = count >= 4 ? count * count : 0;
    bool weak = false;
    if (!own.pawns) {
        if ((own.men == 2 && own.knights == 2) || own.pieceValue() < 500) {
            tolerance = qMax(tolerance, 100);
            weak = true;
        }
        if (!other.pawns && std::abs(own.total() - other.total()) < 325) {
            tolerance = qMax(tolerance, 100);
            weak = true;
        }
    }
    if (std::abs(own.total() - other.total()) <= 100 && own.pieces == 1 && other.pieces == 1) {
        const quint64 bishops = bbBishops;
        // With one bishop each, bishops on both square colours means opposite-coloured bishops.
        if (own.bishops == 1 && other.bishops == 1 && (bishops & g_bbSqCol) && (bishops & ~g_bbSqCol))
            tolerance = qMax(tolerance, 60);
        if (own.pieceValue() <= 325 && other.pieceValue() <= 325 && popCount(bbPawns) <= 1)
            tolerance = qMax(tolerance, 60);
    }
    // A score above the tolerance, now or after adding the trend, means playing on.
    if (score > tolerance || score + trend > tolerance)
        return false;
    if (score < -99 || weak)
        return true;

    const bool sameFiles = pawnFiles(pieces(White, Pawn)) == pawnFiles(pieces(Black, Pawn));
    int m = 80;
    if (sameFiles && material[White] == material[Black])
        m = 30;
    else if (sameFiles && Material(material[White]).pieceValue() == Material(material[Black]).pieceValue())
        m = 50;
    // The closer the structures, the earlier a draw is taken. With equal material and files (m =
    // 30), score -20 and tolerance 16 give -10 - 8 + 30 = 12, so it is accepted from move 13.
    return moveNumber > score / 2 - tolerance / 2 + m;
}

Result Board::adjudicatePosition(Color side, int score1, int score2, int margin, int) const
{
    // Both scores are from the view of `side` and must agree: with margin 100, 350 and 350 decide
    // the game, 350 and 250 do not.
    if (score1 > margin + 200 && score2 > margin + 200)
        return side == White ? WhiteWins : BlackWins;
    if (score1 < -200 - margin && score2 < -200 - margin)
        return side == White ? BlackWins : WhiteWins;
    return moveNumber >= 51 ? Draw : ResultUnknown;
}

// Returns whether the letters should be read rotated. `decided` is only ever set to true, so the
// caller must initialise it.
bool Board::m2000RotationCheck(const char *letters, bool rotated, bool &decided) const
{
    int normalMismatches = 0, rotatedMismatches = 0, emptyCount = 0;
    int whiteKing[2] = {-1, -1}, blackKing[2] = {-1, -1};
    for (int i = 0; i < 64; ++i) {
        const char c = letters[i];
        if (c == '.')
            ++emptyCount;
        // The two readings differ by a half turn: letter 0 is h1 (7) in one and a8 (56) in the
        // other.
        const int normalSquare = i ^ 7, rotatedSquare = i ^ 56;
        if (PieceLetters[squares[normalSquare]] != c)
            ++normalMismatches;
        if (PieceLetters[squares[rotatedSquare]] != c)
            ++rotatedMismatches;
        if (c == 'K') {
            whiteKing[0] = normalSquare;
            whiteKing[1] = rotatedSquare;
        } else if (c == 'k') {
            blackKing[0] = normalSquare;
            blackKing[1] = rotatedSquare;
        }
    }
    if (emptyCount == 62) {
        // Bare kings on a4/a5 or h4/h5 are the board's signal for its orientation.
        for (int reading = 0; reading < 2; ++reading) {
            const int wk = whiteKing[reading], bk = blackKing[reading];
            if ((wk == 24 || wk == 31) && bk == wk + 8) {
                decided = true;
                return reading == 1;
            }
        }
    }
    // The current orientation is kept unless the other has at least three fewer mismatches, so a
    // few misread squares or a move in progress do not flip it.
    if (!rotated)
        return rotatedMismatches + 3 <= normalMismatches;
    return !(normalMismatches + 3 <= rotatedMismatches);
}

// Writes the differing squares in ascending order; `out` needs room for 64 entries.
int Board::m2000BoardDifferences(const unsigned char *codes, unsigned char *out) const
{
    int count = 0;
    for (int s = 0; s < 64; ++s)
        if (codes[s] != squares[s])
            out[count++] = (unsigned char)s;
    return count;
}

#include "openingreach.h"

#include "attacks.h"

#include <cstdlib>

namespace OpeningReach {

namespace {

int count(const Board &board, Color side, PieceType type)
{
    return popCount(board.pieces(side, type));
}

// Squares of a bitboard, at most eight of them (pawns of one side).
int squaresOf(quint64 bits, int *squares)
{
    int n = 0;
    while (bits && n < 8)
        squares[n++] = popLsb(bits);
    return n;
}

// Kuhn's augmenting path for target pawn i over the origins it may come from.
bool assign(int i, const quint8 *origins, int *pawnOf, quint8 &tried)
{
    for (int j = 0; j < 8; ++j) {
        if (!(origins[i] & (1u << j)) || (tried & (1u << j)))
            continue;
        tried |= quint8(1u << j);
        if (pawnOf[j] < 0 || assign(pawnOf[j], origins, pawnOf, tried)) {
            pawnOf[j] = i;
            return true;
        }
    }
    return false;
}

// Every pawn of the target comes from its own pawn of `from`, on its file or, one file per
// capture, beside it, never from a rank ahead of it.
bool pawnsCanAdvance(const Board &from, const Board &target, Color side, int captures)
{
    int wanted[8];
    int present[8];
    const int wantedCount = squaresOf(target.pieces(side, Pawn), wanted);
    const int presentCount = squaresOf(from.pieces(side, Pawn), present);
    quint8 origins[8] = {};
    for (int i = 0; i < wantedCount; ++i) {
        for (int j = 0; j < presentCount; ++j) {
            const int ranks
                = side == White ? (wanted[i] >> 3) - (present[j] >> 3) : (present[j] >> 3) - (wanted[i] >> 3);
            const int files = std::abs((wanted[i] & 7) - (present[j] & 7));
            if (ranks >= 0 && files <= ranks && files <= captures)
                origins[i] |= quint8(1u << j);
        }
        if (!origins[i])
            return false;
    }
    int pawnOf[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    for (int i = 0; i < wantedCount; ++i) {
        quint8 tried = 0;
        if (!assign(i, origins, pawnOf, tried))
            return false;
    }
    return true;
}

} // namespace

bool canStillReach(const Board &from, const Board &target)
{
    if (target.castling & ~from.castling)
        return false;
    for (const Color side : {White, Black}) {
        const Color other = side == White ? Black : White;
        const int pawns = count(from, side, Pawn);
        const int targetPawns = count(target, side, Pawn);
        if (targetPawns > pawns || popCount(target.pieces(side)) > popCount(from.pieces(side)))
            return false;
        const int promotions = pawns - targetPawns;
        for (const PieceType type : {Queen, Rook, Bishop, Knight}) {
            if (count(target, side, type) > count(from, side, type) + promotions)
                return false;
        }
        const int captures = popCount(from.pieces(other)) - popCount(target.pieces(other));
        if (!pawnsCanAdvance(from, target, side, captures))
            return false;
    }
    return true;
}

} // namespace OpeningReach

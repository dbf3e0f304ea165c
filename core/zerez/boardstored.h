// Stored moves checked and played inline, for the loops that replay stored lines by the
// million (the record decoder's above all); Board::playStored() is the same, out of line.
#pragma once

#include "attacks.h"
#include "board.h"
#include "positionkeys.h"

namespace StoredMoves {

// The reach of each piece type but the pawn from a square, on an empty board.
inline const quint64 *const PieceReach[7] = {nullptr, Board::g_bbKingAttacks, Board::g_bbQueenAttacks,
    Board::g_bbRookAttacks, Board::g_bbBishopAttacks, Board::g_bbKnightAttacks, nullptr};

// By piece code (the type plus 6 for Black), the piece codes an ordinary move of that man
// lands on, as bits: for a man of the side to move, an empty square or an enemy man other
// than the king; for anything else, none.
constexpr quint16 ordinaryLandings(Color us, unsigned piece)
{
    return piece - 6 * us - King < 6 ? quint16(1u | (0x7Cu << (6 * (us == White ? Black : White)))) : 0;
}
template<Color Us>
inline constexpr quint16 OrdinaryLandings[13] = {ordinaryLandings(Us, 0), ordinaryLandings(Us, 1),
    ordinaryLandings(Us, 2), ordinaryLandings(Us, 3), ordinaryLandings(Us, 4), ordinaryLandings(Us, 5),
    ordinaryLandings(Us, 6), ordinaryLandings(Us, 7), ordinaryLandings(Us, 8), ordinaryLandings(Us, 9),
    ordinaryLandings(Us, 10), ordinaryLandings(Us, 11), ordinaryLandings(Us, 12)};

// By piece code, what the man on a move's destination puts in the move: the capture flag
// and, in the undo bits, the type taken; nothing for an empty square.
constexpr quint32 landingBits(unsigned piece)
{
    return piece == Empty ? 0u : unsigned(Move::CaptureFlag) | ((piece > WhitePawn ? piece - 6 : piece) << 16);
}
inline constexpr quint32 LandingBits[13] = {landingBits(0), landingBits(1), landingBits(2), landingBits(3),
    landingBits(4), landingBits(5), landingBits(6), landingBits(7), landingBits(8), landingBits(9),
    landingBits(10), landingBits(11), landingBits(12)};

} // namespace StoredMoves

// The ordinary moves, by far the most of any record, are checked and played here directly:
// a man of the side to move going to an empty square or taking an enemy man other than the
// king, without castling, promotion or en passant. The rest take checkedMove() and doMove(),
// which this path gives the same result as. The side is a template argument, so colours,
// piece codes and pawn directions are constants. Always inline: in the replay loops, the
// call and the registers it saves would cost as much as checking the move.
template<Color Us, bool Keyed>
[[gnu::always_inline]] inline Move Board::playStoredBy(Move stored)
{
    constexpr Color Them = Us == White ? Black : White;
    constexpr int Up = Us == White ? 8 : -8;
    const unsigned squarePair = stored.getMove() & 0xFFF;
    const unsigned from = squarePair >> 6, to = squarePair & 63;
    const unsigned piece = squares[from];
    const unsigned target = squares[to];
    if (!((StoredMoves::OrdinaryLandings<Us>[piece] >> target) & 1))
        return playStoredInFull(stored);
    const unsigned type = piece - 6 * Us;
    const quint64 fromBit = g_bbSqMask[from], toBit = g_bbSqMask[to];
    if (type == Pawn) {
        // Promotions and en passant go the full way.
        if (Us == White ? to >= 56 : to < 8)
            return playStoredInFull(stored);
        if (target != Empty) {
            if (!(g_bbPawnAttacks[Us][from] & toBit))
                return playStoredInFull(stored);
        } else if (int(to) != int(from) + Up
            && (int(to) != int(from) + 2 * Up || (from >> 3) != (Us == White ? 1u : 6u)
                || squares[int(from) + Up] != Empty)) {
            return playStoredInFull(stored);
        }
    } else if (!(StoredMoves::PieceReach[type][from] & toBit)
        || (g_bbInBetween[from][to] & (bbWhite | bbBlack))) {
        // Knights and king steps have nothing in between; a king step onto a square without a
        // man of ours is never castling, in Zerez960 too. What does not reach its square this
        // way (castling, or a move the position refuses) is left to the full check.
        return playStoredInFull(stored);
    }

    // Our king must not stand attacked once the man moved, taking what stood on `to`.
    const unsigned king = type == King ? to : kingSquare[Us];
    if (king < 64) {
        const quint64 attackers = bb[Them] & ~toBit;
        if (((g_bbPawnAttacks[Us][king] & bbPawns) | (g_bbKnightAttacks[king] & bbKnights)
                | (g_bbKingAttacks[king] & bbKings))
            & attackers)
            return Move();
        quint64 sliders = attackers
            & (((bbBishops | bbQueens) & g_bbBishopAttacks[king]) | ((bbRooks | bbQueens) & g_bbRookAttacks[king]));
        if (sliders) {
            const quint64 after = ((bbWhite | bbBlack) ^ fromBit) | toBit;
            do {
                if (!(g_bbInBetween[king][popLsb(sliders)] & after))
                    return Move();
            } while (sliders);
        }
    }

    // The move with its undo information, as fillUndo() gives it.
    const unsigned ep = epSquare;
    const unsigned rights = castling;
    const unsigned clock = halfMoveClock;
    const unsigned undo = ((rights & 15) << 3) | (ep ? (ep << 7) | (1u << 14) : (clock > 127 ? 127 : clock) << 7);
    const Move move(squarePair | StoredMoves::LandingBits[target] | (undo << 16));

    // doMove() for such a move: the bitboards and the key first, the byte fields last.
    quint64 keyChange = 0;
    if constexpr (Keyed) {
        keyChange = g_positionKeys[piece][from] ^ g_positionKeys[piece][to];
        if (ep)
            keyChange ^= g_positionKeys[0][ep];
    }
    unsigned lost = 0;
    if (rights) {
        lost = rights & (castlingMask[from] | castlingMask[to]);
        if (Keyed && lost)
            keyChange ^= g_castlingKeys[lost];
    }
    bb[Us] ^= fromBit | toBit;
    bb[1 + type] ^= fromBit | toBit;
    if (target != Empty) {
        bb[Them] ^= toBit;
        bb[1 + target - 6 * Them] ^= toBit;
        material[Them] -= MaterialIncrement[target];
        if constexpr (Keyed)
            keyChange ^= g_positionKeys[target][to];
    }
    unsigned newEp = 0;
    // Only a square an opposing pawn can actually take on becomes the en-passant square.
    if (type == Pawn && int(to) == int(from) + 2 * Up && (g_bbDuo[to] & bb[Them] & bbPawns)) {
        newEp = to - Up;
        if constexpr (Keyed)
            keyChange ^= g_positionKeys[0][newEp];
    }
    if constexpr (Keyed)
        key ^= keyChange;
    squares[from] = Empty;
    squares[to] = (unsigned char)piece;
    epSquare = (unsigned char)newEp;
    castling = (unsigned char)(rights ^ lost);
    halfMoveClock = target != Empty || type == Pawn ? 0 : (unsigned char)(clock + 1);
    if (type == King)
        kingSquare[Us] = (unsigned char)to;
    if (Us == Black)
        ++moveNumber;
    toMove = Them;
    return move;
}

// playStored() without keeping the position key up to date.
[[gnu::always_inline]] inline Move Board::playStoredUnkeyed(Move stored)
{
    return toMove == White ? playStoredBy<White, false>(stored) : playStoredBy<Black, false>(stored);
}

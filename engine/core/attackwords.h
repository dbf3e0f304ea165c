// Incremental attack words: adding and removing one piece's attacks, repairing sliding
// rays when a square is vacated, occupied or changes its occupant, the attack updates of
// castling, and the threat bookkeeping read from the attack words after every move.
// Each operation works on the attack entries of one side.
#pragma once

#include <cstdint>

#include "position.h"

namespace engine {

// Per-kind attack operations on the piece of `side` standing on `square`.
void AddPawnAttacks(SearchPosition &pos, int side, int square);
void AddKnightAttacks(SearchPosition &pos, int side, int square);
void AddBishopAttacks(SearchPosition &pos, int side, int square);
void AddRookAttacks(SearchPosition &pos, int side, int square);
void AddQueenAttacks(SearchPosition &pos, int side, int square);
void AddKingAttacks(SearchPosition &pos, int side, int square);
void RemovePawnAttacks(SearchPosition &pos, int side, int square);
void RemoveKnightAttacks(SearchPosition &pos, int side, int square);
void RemoveSliderAttacks(SearchPosition &pos, int side, int square); // bishop, rook or queen
void RemoveKingAttacks(SearchPosition &pos, int side, int square);

using AttackOperation = void (*)(SearchPosition &, int, int);
// Indexed by kind (0 and 1 pawn, 2 knight, 3 bishop, 4 rook, 5 queen, 6 king).
extern const AttackOperation kAddAttacks[8];
extern const AttackOperation kRemoveAttacks[8];

inline void AddAttacks(SearchPosition &pos, int side, int square)
{
    kAddAttacks[pos.board[square]](pos, side, square);
}
inline void RemoveAttacks(SearchPosition &pos, int side, int square)
{
    kRemoveAttacks[pos.board[square]](pos, side, square);
}

// Ray repairs for one side. `pieceClass` is the ray class (0, 40, 48, 56) of the piece
// that left, arrived or was replaced.
void ExtendRaysThroughSquare(SearchPosition &pos, int side, int square, int pieceClass);
void BlockRaysAtSquare(SearchPosition &pos, int side, int square, int pieceClass);
void UpdateXrayRays(SearchPosition &pos, int side, int square, int oldClass, int newClass);

// The repairs for every side that has sliders in its x-ray word on the square.
inline bool HasSliders(const SearchPosition &pos, int side, int square)
{
    return (pos.attacks[side][square].xray & kAttackSliderMask) != 0;
}
void ExtendRaysBothSides(SearchPosition &pos, int square, int pieceClass);
void BlockRaysBothSides(SearchPosition &pos, int square, int pieceClass);
void UpdateXrayRaysBothSides(SearchPosition &pos, int square, int oldClass, int newClass);

// Castling: the king from `kingOrigin`; `to` is the move's to-square (the king's
// destination in standard chess, the castling rook's square in Zerez960 mode).
void UpdateCastlingAttacks(SearchPosition &pos, int side, int other, int kingOrigin, int to, bool make);
void UpdateZerez960CastlingAttacks(
    SearchPosition &pos, int side, int other, int kingOrigin, int to, bool make);

// Recomputes the threat bookkeeping of the pieces on the given squares (no kings).
void UpdatePieceThreats(SearchPosition &pos, uint64_t whiteSquares, uint64_t blackSquares);
// The refresh after a move: pieces whose attack situation changed.
void RefreshThreats(SearchPosition &pos);
void ClearSquareThreat(SearchPosition &pos, int side, int square);

} // namespace engine

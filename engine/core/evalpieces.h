// Piece terms of the positional evaluation: placement tables, mobility over safe squares, and
// the rules of each kind (outposts, bishops and their pawns, trapped pieces, rooks on open
// files and the seventh rank, the king's distance from the pawns).
#pragma once

#include "evalpawns.h"
#include "position.h"

namespace engine {

// Piece terms of one side, a pair in that side's view.
int EvaluatePieces(SearchPosition &pos, int side, const PawnEntry &entry);

// The tables, exposed for the spot checks of the tests (White's squares, a1 = 0).
extern const int kKnightSquare[64];
extern const int kBishopSquare[64];
extern const int kRookSquare[64];
extern const int kQueenSquare[64];
extern const int kKingSquare[64];
extern const int kKnightMobility[9];
extern const int kBishopMobility[14];
extern const int kRookMobility[15];
extern const int kQueenMobility[28];
extern const int kKnightOutpost[64];
extern const int kBishopOutpost[64];
extern const int kSeventhRank[2][8];

} // namespace engine

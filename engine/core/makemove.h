// Making and taking back moves on a search position. Both are incremental: the attack
// words, keys, material and threat bookkeeping change through the per-piece operations.
#pragma once

#include "position.h"

namespace engine {

// Plays a pseudo-legal move and pushes an undo record. Returns 1 when the mover's king is
// not attacked afterwards, else 0; the move is made either way and must be taken back.
int MakeMove(SearchPosition &pos, MoveCode move);
// MakeMove for a position whose table entry nobody reads (quiescence nodes below the plies that
// probe, perft): the same move, without loading the entry into the cache (the evaluation cache
// slot is still loaded).
int MakeMoveWithoutProbe(SearchPosition &pos, MoveCode move);
// Takes back the move of the top undo record.
void UnmakeMove(SearchPosition &pos);
// Passes the turn (null-move pruning); attack words and castling rights stay.
void MakeNullMove(SearchPosition &pos);
void UnmakeNullMove(SearchPosition &pos);

// Material-code flags (multiples of 0x4000) for material the code cannot describe:
// a third knight, a third rook, a third bishop or else a second bishop on one square colour.
uint16_t UnusualMaterialFlags(const SearchPosition &pos, int side);

} // namespace engine

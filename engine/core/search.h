// Node search and quiescence search of the single search thread.
#pragma once

#include "position.h"

namespace engine {

// Flags argument bits.
constexpr int kNoNullMove = 0x1000;
constexpr int kAfterNullMove = 0x400;
constexpr int kChildFlagMask = 0xdb7f;

int SearchNode(SearchPosition &pos, int ply, int depth, int alpha, int beta, int flags, int nodeType);
int QuiescenceSearch(SearchPosition &pos, int ply, int q, int alpha, int beta, int flags, int nodeType);

// The draw score of the side to move (its draw value, plus the material term when swindling).
int DrawScore(const SearchPosition &pos);

// Repetition of the current position: inside the search one earlier occurrence, before the root two.
bool IsRepetition(const SearchPosition &pos, int rootPly);

// Late-move reduction in half-plies for a depth and the number of moves searched.
int LateMoveReduction(int depth, int movesSearched);

// Resets per-search state of the thread (killers, selective depth, node counter).
void PrepareThreadForSearch(SearchPosition &root);

// Ply of the root position within the position's ply counter (for repetition limits).
extern int g_rootPly;

} // namespace engine

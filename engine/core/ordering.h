// Move ordering: exchange estimates from the attack words, capture scores with check bonuses, and
// the full ordering of the main search (killers and counter moves, histories, losing captures last).
#pragma once

#include "position.h"

namespace engine {

// Ordering flags (generator flags).
constexpr int kOrderUnderpromotions = 1;
constexpr int kOrderThreatValue = 2;
constexpr int kOrderChecks = 0x20;

// Expected loss (<= 0) of moving to the move's square, from the exchange table.
int ExpectedLoss(SearchPosition &pos, int side, MoveCode move, bool promotionAsQueen);
int ExchangeLoss(SearchPosition &pos, int side, MoveCode move);

void ScoreCaptures(SearchPosition &pos, int side, int flags, ScoredMove *first, ScoredMove *end);
// Uses the history tables of the thread that owns the position's block.
void ScoreQuietMoves(SearchPosition &pos, int side, int flags, int ply, ScoredMove *first, ScoredMove *end);

// History-table index of a move of the piece on its from-square (piece index x 4096 + from-to).
int HistoryIndexOf(const SearchPosition &pos, MoveCode move);

} // namespace engine

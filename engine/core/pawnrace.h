// Pawn races and pawn endings: the king-race test, the king-and-pawn-against-king classifier
// (backed by the exact retrograde table of kpk.h), and the evaluations of the two pawn-ending
// classes.
#pragma once

#include <cstdint>

#include "position.h"

namespace engine {

// 1 when side s's king reaches square q (with tempo t) no later than the enemy king can
// contest it; a narrow geometric win also counts a close call.
int KingReachesSquare(const SearchPosition &pos, int s, int q, int t, int &closeCalls);

// King and pawn against king with side s to move: the score in s's view and the verdict
// (won 0x700 or drawn 0xe00).
int ClassifyKingPawnVsKing(int s, int strongKing, int weakKing, int pawn, uint32_t &verdict);

// Class 19 and class 18 evaluations for the side to move; `score` is the material score
// so far in that side's view.
int EvaluateKingPawnVsKing(SearchPosition &pos, int side, uint32_t &verdict);
int EvaluatePawnEnding(SearchPosition &pos, int side, int score, int stronger, uint32_t &verdict);

extern const int kPawnEndingKing[64];
extern const int kRaceBonus[8];

} // namespace engine

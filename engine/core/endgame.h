// Endgame class rules: the scaling rules of wrong-bishop and bishop-and-pawn endings, queen
// against pawn, rook and pawn against rook, and the mating evaluation of a bare king; plus
// the two entry points through which the evaluation frame reaches all endgame knowledge.
#pragma once

#include <cstdint>

#include "position.h"

namespace engine {

// Class rules of the material dispatch: a term in the stronger side's view.
int EndgameClassRule(SearchPosition &pos, int cls, int stronger, uint32_t &verdict);
// The full-path rules of kinds 16 to 19 at search ply `ply` (the root is ply 1): the new score for
// the side to move.
int EndgameFullRule(
    SearchPosition &pos, int kind, int side, int score, int stronger, int ply, uint32_t &verdict);

void ScaleWrongBishopRookPawn(SearchPosition &pos, int side, int stronger, uint32_t &verdict);
void ScaleBishopPawnVsMinor(SearchPosition &pos, int stronger);
int QueenVsPawn(SearchPosition &pos, int stronger, uint32_t &verdict);
int RookPawnVsRook(SearchPosition &pos, int stronger);
int MatingTerm(SearchPosition &pos, int stronger, int score);

} // namespace engine

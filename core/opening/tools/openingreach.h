// A cheap test whether a game standing in one position can still reach another: necessary
// conditions only, so "no" is certain and "yes" may be wrong. Pawns never move back and change
// file only by capturing, castling rights never return, and material only shrinks except that
// a pawn may become a piece. The test is monotone along a game: when a position cannot reach a
// target, no later position of the same game can.
#pragma once

#include "board.h"

namespace OpeningReach {

bool canStillReach(const Board &from, const Board &target);

} // namespace OpeningReach

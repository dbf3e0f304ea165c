// Tactical helpers read from the attack words: pins, skewers and x-ray attacks on a piece, whether
// the side to move stands to lose more than a margin to existing threats, promotion threats, and
// the plain line test.
#pragma once

#include "position.h"

namespace engine {

// Charges pin and skewer penalties of the enemy sliders attacking the piece of side on square to
// threatSum; returns the largest value exposed behind the piece (0 when none).
int EvaluatePinsOnSquare(SearchPosition &pos, int side, int square, int &threatSum);

// True when side stands to lose more than margin (score units) to the threats against its pieces.
bool ThreatExceedsMargin(SearchPosition &pos, int side, int margin);

// Value of a promotion threat of the other side that exceeds margin, or 0.
int PromotionThreat(SearchPosition &pos, int side, int margin);

// 1 when b lies on a queen line from a with nothing between them (b itself may be occupied).
int IsLineOpen(const SearchPosition &pos, int a, int b);

} // namespace engine

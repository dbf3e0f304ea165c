// The local book's two listings: the book moves of the current position with their statistics, and
// the tries along the request's game (the book's alternatives to the moves played).
#pragma once

#include <cstdint>

namespace helper {

// FIDE's rating difference by percentage score, 0 to 100 (antisymmetric about 50).
extern const int16_t kScoreToRatingDifference[101];

// One line per book move of the position among its legal moves; "No book found" without a usable
// book, "No book moves" when the position has none. Lines are written only once requests are
// enabled (flags bit 24).
void PrintBookMoves(int side, uint32_t flags);

// One line per ply of the request's game up to the first ply after the last one found in the book.
void PrintBookTries();

} // namespace helper

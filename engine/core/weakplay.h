// Weak play under a low strength limit: after the search, a worse root move may take the best
// one's place, chosen at random with weights that make human-looking slips more likely than
// blunders of pieces.
#pragma once

#include <cstdint>

#include "position.h"

namespace engine {

// The random generator of the strength limit (book skipping, weak play).
inline uint32_t NextWeakRandom(uint32_t &x)
{
    x = x * 328474821u + 1u;
    return x;
}

// The window below the best score in which the root search still scores the other moves exactly.
int WeakPlayDelta(int elo);

// Runs the choice on the root move list (the caller checks strength limit, Elo <= 1199, timed mode,
// a legal root move and that the best move is not a book move). seed starts the generator,
// elapsedMs is the search time so far. Returns true when another move was put in first place.
bool ChooseWeakMove(SearchPosition &root, int elo, uint32_t seed, int32_t elapsedMs);

} // namespace engine

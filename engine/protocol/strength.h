// Playing at a chosen rating: one table ties ratings to node rates of the main thread in both
// directions; the start-up calibration measures this machine's speed, whose rating is the highest
// UCI_Elo offered.
#pragma once

#include <cstdint>

namespace engine {

int RatingOfSpeed(uint64_t nodesPerSecond);
uint32_t RateOfRating(int rating);

// UCI_LimitStrength true (the caller sets the thread count).
void EnableStrengthLimit();
// UCI_LimitStrength false.
void DisableStrengthLimit();
// UCI_Elo: clamped to the advertised range and stored; returns the rating taken.
int SetUciElo(int value);

} // namespace engine

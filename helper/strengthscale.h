// The strength scale: an Elo figure as an amount of search work (a strength value that doubles per
// segment of the engine's rating table) and back, and the conversions between Elo and search time
// on this machine (its speed figure, nodes per second).
#pragma once

#include <cstdint>

namespace helper {

// The scale has segments from 500 to 3694; Elo figures outside are taken at its ends.
constexpr int kLowestElo = 501;
constexpr int kHighestElo = 3694;

uint32_t EloToStrength(int elo);
int StrengthToElo(uint64_t strength);

// Milliseconds of an analysis request given as an Elo (EloToStrength x 90000 / speed).
uint64_t AnalysisTimeOfElo(int elo, uint32_t speedFigure);
// Milliseconds of a conversion request and of the game printers (EloToStrength x 25000 / speed).
uint64_t TimeOfElo(int elo, uint32_t speedFigure);
// Elo of a search time (StrengthToElo of time x speed / 25000).
int EloOfTime(uint64_t milliseconds, uint32_t speedFigure);

} // namespace helper

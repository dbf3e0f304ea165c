// Strength scale; see strengthscale.h. The breakpoints are the engine's rating table: its node
// rates per rating are this scale's strength values.
#include "strengthscale.h"

#include "strength.h"

namespace helper {

namespace {

// A zero speed figure cannot come from the calibration; it is never divided by.
uint64_t Speed(uint32_t speedFigure)
{
    return speedFigure ? speedFigure : 1;
}

} // namespace

uint32_t EloToStrength(int elo)
{
    if (elo < kLowestElo)
        elo = kLowestElo;
    if (elo > kHighestElo)
        elo = kHighestElo;
    return engine::RateOfRating(elo);
}

int StrengthToElo(uint64_t strength)
{
    return engine::RatingOfSpeed(strength);
}

uint64_t AnalysisTimeOfElo(int elo, uint32_t speedFigure)
{
    return uint64_t(EloToStrength(elo)) * 90000 / Speed(speedFigure);
}

uint64_t TimeOfElo(int elo, uint32_t speedFigure)
{
    return uint64_t(EloToStrength(elo)) * 25000 / Speed(speedFigure);
}

int EloOfTime(uint64_t milliseconds, uint32_t speedFigure)
{
    // Times beyond any request are capped before the product so that it stays in 64 bits.
    if (milliseconds > (uint64_t(1) << 31))
        milliseconds = uint64_t(1) << 31;
    return StrengthToElo(milliseconds * Speed(speedFigure) / 25000);
}

} // namespace helper

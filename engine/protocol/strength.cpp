// Strength limit and speed calibration; see strength.h.
#include "strength.h"

#include "engineoptions.h"
#include "timemanager.h"

namespace engine {

namespace {

// Entry i: the rating of a search speed of 2^i nodes per second.
constexpr int kRatingOfRate[28] = {500, 600, 800, 1000, 1200, 1440, 1660, 1880, 2100, 2320, 2542, 2737, 2886,
    3003, 3106, 3176, 3233, 3283, 3326, 3366, 3406, 3446, 3494, 3534, 3574, 3614, 3654, 3694};

} // namespace

int RatingOfSpeed(uint64_t x)
{
    int a = 0;
    while (a < 26 && (uint64_t(1) << (a + 1)) < x)
        ++a;
    const uint64_t base = uint64_t(1) << a;
    if (x < base)
        x = base;
    // Speeds beyond the table continue its last segment; the product stays far inside 64 bits.
    return int(
        kRatingOfRate[a] + int64_t((x - base) * uint64_t(kRatingOfRate[a + 1] - kRatingOfRate[a]) / base));
}

uint32_t RateOfRating(int e)
{
    if (e <= kRatingOfRate[0])
        return 16;
    int j = 0;
    while (j < 27 && kRatingOfRate[j] < e)
        ++j;
    if (kRatingOfRate[j] < e)
        j = 27; // beyond the table: the last segment
    const int i = j - 1;
    const int64_t span = int64_t(1) << i;
    const int64_t rate
        = span + (int64_t(e - kRatingOfRate[i]) * span) / (kRatingOfRate[j] - kRatingOfRate[i]);
    return rate <= 16 ? 16 : uint32_t(rate > 0xffffffffLL ? 0xffffffffLL : rate);
}

void EnableStrengthLimit()
{
    Options.optionBits |= kOptLimitStrength;
    Options.searchBits |= kOptLimitStrength;
    Options.strengthRate = RateOfRating(int(Options.uciElo));
}

void DisableStrengthLimit()
{
    Options.optionBits &= ~kOptLimitStrength;
    Options.searchBits &= ~kOptLimitStrength;
    Options.strengthRate = 0;
}

int SetUciElo(int v)
{
    // A rating outside the advertised range is taken as the nearest end of it.
    if (v > int(Options.uciEloMax))
        v = int(Options.uciEloMax);
    if (v < int(Options.uciEloMin))
        v = int(Options.uciEloMin);
    Options.uciElo = uint32_t(v);
    if (Options.searchBits & kOptLimitStrength)
        Options.strengthRate = RateOfRating(v);
    return v;
}

} // namespace engine

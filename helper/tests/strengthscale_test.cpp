// The strength scale: its edges, its clamps and the conversions through this machine's speed.
#include "strengthscale.h"

#include <gtest/gtest.h>

using namespace helper;

TEST(StrengthScale, EloToStrengthAtTheSegmentEdges)
{
    const struct
    {
        int elo;
        uint32_t strength;
    } cases[] = {
        {600, 16}, // 2, raised to 16
        {1200, 16},
        {1201, 16}, // 16 + 16 / 240
        {2100, 256}, // the top of segment 7
        {2101, 257}, // 256 + 256 / 220
        {3600, 27682406},
        {3694, 1u << 27},
        // Outside the scale: taken at its ends, so there is no missing segment.
        {500, 16},
        {-40, 16},
        {3695, 1u << 27},
        {100000, 1u << 27},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EloToStrength(c.elo), c.strength) << c.elo;
}

TEST(StrengthScale, StrengthToEloAtTheSegmentEdges)
{
    const struct
    {
        uint64_t strength;
        int elo;
    } cases[] = {
        {0, 500},
        {2, 600},
        {16, 1200},
        {256, 2100},
        {uint64_t(1) << 26, 3654}, // segment 25
        {uint64_t(1) << 27, 3694},
        {uint64_t(1) << 28, 3774}, // past the table, the last segment goes on
        {3000000, 3466}, // a machine of 3,000,000 nodes per second: between 3446 and 3494
    };
    for (const auto &c : cases)
        EXPECT_EQ(StrengthToElo(c.strength), c.elo) << c.strength;
}

TEST(StrengthScale, ConversionsThroughTheSpeedFigure)
{
    EXPECT_EQ(TimeOfElo(3600, 1000000), 692060u);
    EXPECT_EQ(AnalysisTimeOfElo(2100, 1000000), 256u * 90000 / 1000000);
    // At the top of the advertised range (the Elo of the machine's own speed) the time is about 25 s:
    // the product of 2,970,965 and 25000 does not fit in 32 bits.
    EXPECT_EQ(StrengthToElo(3000000), 3466);
    EXPECT_EQ(EloToStrength(3466), 2970965u);
    EXPECT_EQ(TimeOfElo(3466, 3000000), 24758u);
    EXPECT_EQ(EloOfTime(25000, 1 << 20), StrengthToElo(1 << 20));
    // A speed figure of 0 cannot come from a calibration; it is never divided by.
    EXPECT_EQ(TimeOfElo(2100, 0), 256u * 25000);
}

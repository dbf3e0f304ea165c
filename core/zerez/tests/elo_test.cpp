/*
 * Compares the Elo functions with fixed integer results: performance from an average and a
 * percentage, rating change from two ratings and a result, and the percentage tables read in both
 * directions. The rows concentrate on rounding, on the ends of the tables and on input outside
 * them.
 */
#include "elo.h"

#include <gtest/gtest.h>

TEST(Elo, Performance)
{
    struct Case {
        double average, percentage;
        int expected;
    };
    // Percentages outside 0 to 100 count as the nearest end, so -20 gives 2000 - 800 = 1200.
    // Halves round away from zero, hence -1 for an average of -0.5.
    const Case cases[] = {
        {2000, 50, 2000},
        {2000, 100, 2800},
        {2000, 66.5, 2125}, // the percentage rounds to 67
        {1999.5, 0, 1200}, // the average rounds to 2000
        {2000, -20, 1200},
        {2000, 140, 2800},
        {-0.5, 50, -1},
        {0, 33.3, -125},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Elo::performance(c.average, c.percentage), c.expected) << c.average << " " << c.percentage;
}

TEST(Elo, RatingChange)
{
    struct Case {
        int rating, opponent;
        Result result;
        int expected;
    };
    // A win scores 50 minus the number of smaller table entries, a draw 50 less than a win and a
    // loss 100 less: 8, -42 and -92 for D = 400. A rating of 0 or an unknown result gives 0.
    const Case cases[] = {
        {2400, 2400, WhiteWins, 50},
        {2400, 2000, WhiteWins, 8}, // D = 400: 42 entries are smaller
        {2000, 2400, BlackWins, -8},
        {2000, 2400, WhiteWins, 92},
        {2400, 2000, Draw, -42},
        {2403, 2400, Draw, 0}, // a difference of 3 counts as none
        {2404, 2400, Draw, -1},
        {20000, 2000, WhiteWins, -1}, // beyond the open top band all 51 entries are smaller
        {0, 2000, WhiteWins, 0},
        {2000, 0, WhiteWins, 0},
        {2000, 2400, ResultUnknown, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Elo::ratingChange(c.rating, c.opponent, c.result), c.expected)
            << c.rating << " " << c.opponent << " " << int(c.result);
}

TEST(Elo, PercentageTablesBothWays)
{
    EXPECT_EQ(Elo::tqpExpectedPercentage(0), 50);
    EXPECT_EQ(Elo::tqpExpectedPercentage(1), 51);
    EXPECT_EQ(Elo::tqpExpectedPercentage(-1), 50);
    EXPECT_EQ(Elo::tqpExpectedPercentage(8), 52);
    EXPECT_EQ(Elo::tqpExpectedPercentage(801), 101);
    EXPECT_EQ(Elo::tqpExpectedPercentage(-801), 0);
    EXPECT_EQ(Elo::tqpRatingChange(75), 193);
    EXPECT_EQ(Elo::tqpRatingChange(-5), -800);
    EXPECT_EQ(Elo::tqpRatingChange(101), 800);
    EXPECT_EQ(Elo::tqpRatingChange(1), -677);
    EXPECT_EQ(Elo::tqpRatingChange(49), -7);
    // The result is the index of the first element not less than the value: the first of two equal
    // ones, or the size when all are smaller.
    EXPECT_EQ(Elo::lowerBound({1, 3, 3, 7}, 3), 1);
    EXPECT_EQ(Elo::lowerBound({1, 3, 3, 7}, 8), 4);
}

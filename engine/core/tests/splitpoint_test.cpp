// How many helpers a split takes.
#include "splitpoint.h"

#include <gtest/gtest.h>

namespace {

// Compares MostHelpers with a table of move counts below, at and above its cap.
TEST(SplitHelpers, AtMostTwoFewerThanTheLegalMovesAndNeverMoreThanSeven)
{
    struct Case
    {
        // Nine moves just reach the cap (9 - 2 = 7); ten would give 8 without it.
        int legal, most;
    } cases[] = {{2, 0}, {3, 1}, {4, 2}, {8, 6}, {9, 7}, {10, 7}, {40, 7}};
    for (const Case &c : cases)
        EXPECT_EQ(engine::MostHelpers(c.legal), c.most) << c.legal;
}

} // namespace

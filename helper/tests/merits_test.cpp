// The merit rules and the line kinds at their edges.
#include "merits.h"

#include <gtest/gtest.h>

using namespace helper;

namespace {

MeritReference Reference(int top, std::initializer_list<int> scores, int topDepth = 10)
{
    const std::vector<int> s(scores);
    return MeritReferenceOf(top, s.data(), int(s.size()), topDepth);
}

} // namespace

TEST(Merits, SearchedLinesAgainstTheBest)
{
    // Best 100 (scale 1), second best 50: x = 50, M = 160.
    const MeritReference r = Reference(100, {100, 93, 92, 50, -100});
    EXPECT_EQ(r.x, 92);
    EXPECT_EQ(SearchedMerit(r, 100, 10), 4); // not better than x + M
    EXPECT_EQ(SearchedMerit(r, 93, 10), 4); // 7 below the best: a candidate
    EXPECT_EQ(SearchedMerit(r, 92, 10), 3); // 8 below: not
    EXPECT_EQ(SearchedMerit(r, 93, 9), 3); // a shallower line is no candidate
    EXPECT_EQ(SearchedMerit(r, 100 - 32, 10), 3);
    EXPECT_EQ(SearchedMerit(r, 100 - 33, 10), 2);
    EXPECT_EQ(SearchedMerit(r, 100 - 96, 10), 2);
    EXPECT_EQ(SearchedMerit(r, 100 - 97, 10), 1);
    EXPECT_EQ(SearchedMerit(r, 100 - 192, 10), 1);
    EXPECT_EQ(SearchedMerit(r, 100 - 193, 10), 0);

    // The only good move: far above every other.
    const MeritReference only = Reference(400, {400, 0, -50});
    EXPECT_EQ(only.m, 133 < 160 ? 160 : 133);
    EXPECT_EQ(SearchedMerit(only, 400, 10), 5);
    // Large scores are compared on a compressed scale; a losing line against a winning best is 0.
    EXPECT_EQ(SearchedMerit(only, 400 - 300, 10), 1); // 300 x 192 / 400 = 144
    EXPECT_EQ(SearchedMerit(only, -193, 10), 0);
}

TEST(Merits, MateScores)
{
    const MeritReference mateInOne = Reference(8191, {8191, 641, 192});
    EXPECT_EQ(SearchedMerit(mateInOne, 641, 10), 2);
    EXPECT_EQ(SearchedMerit(mateInOne, 193, 10), 1);
    EXPECT_EQ(SearchedMerit(mateInOne, 192, 10), 0);
    EXPECT_EQ(SearchedMerit(mateInOne, 8100, 10), 3);
    // A slower mate: the best line that does not mate is the reference.
    const MeritReference mate = Reference(8000, {8000, 700, 100});
    EXPECT_EQ(mate.x, 700);
    EXPECT_EQ(mate.m, 233);
    EXPECT_EQ(SearchedMerit(mate, 8000, 10), 5);
    EXPECT_EQ(SearchedMerit(mate, 641, 10), 3);
    EXPECT_EQ(SearchedMerit(mate, -191, 10), 1);
    EXPECT_EQ(SearchedMerit(mate, -192, 10), 0);
}

TEST(Merits, BookLinesByTheirClass)
{
    EXPECT_EQ(BookMerit(8), 8);
    EXPECT_EQ(BookMerit(6), 8);
    EXPECT_EQ(BookMerit(5), 7);
    EXPECT_EQ(BookMerit(3), 7);
    EXPECT_EQ(BookMerit(2), 6);
}

TEST(Merits, KindWords)
{
    EXPECT_STREQ(KindWord(LineKind(false, false, -225)), "psac");
    EXPECT_STREQ(KindWord(LineKind(false, false, -224)), "xsac");
    EXPECT_STREQ(KindWord(LineKind(true, true, -300)), "obv");
    EXPECT_STREQ(KindWord(LineKind(true, false, 0)), "bad");
    EXPECT_STREQ(KindWord(kKindBook), "book");
}

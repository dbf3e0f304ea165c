#include "engine_fixture.h"
#include "exchange.h"
#include "fen.h"
#include "searchcore.h"
#include "state.h"
#include "threats.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace engine;

using ThreatsTest = SearchCoreFixture;

TEST_F(ThreatsTest, ThreatMarginCases)
{
    struct Case
    {
        const char *fen;
        int margin;
        bool exceeds;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, false}, {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", -262136, false},
        {"4k3/8/8/8/1p4p1/2N2N2/8/4K3 w - - 0 1", 100, true}, // two knights hang
        {"4k3/8/8/3q4/8/4p3/3R4/4K3 w - - 0 1", 100, false}, // the rook can take the queen
        {"4k3/8/8/8/8/4p3/3R4/4K3 w - - 0 1", 100, false}, // the rook simply steps away
        {"4k3/8/8/8/4P3/8/5n2/4K3 w - - 0 1", 100, false}, // the attacked pawn steps to a free square
        {"4k3/8/3p4/8/4P3/8/5n2/4K3 w - - 0 1", 100, true}, // its square in front is held by a pawn
        {"4k3/8/3p4/5b2/4P3/8/5n2/4K3 w - - 0 1", 100, false}, // it attacks a piece itself
        {"4k3/8/8/8/8/3p4/4N3/4K3 w - - 0 1", 100, false}, // the knight has safe squares
        {"4k3/4r3/8/8/8/3p4/4N3/4K3 w - - 0 1", 100, true}, // but is pinned against its king
    };
    for (const auto &c : cases) {
        SearchPosition &pos = Load(c.fen);
        EXPECT_EQ(ThreatExceedsMargin(pos, pos.sideToMove, c.margin), c.exceeds) << c.fen;
    }
}

TEST_F(ThreatsTest, BishopPinnedAgainstItsKing)
{
    SearchPosition &pos = Load("4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1");
    int sum = 0;
    EXPECT_EQ(EvaluatePinsOnSquare(pos, kWhite, E2, sum), 1888);
    EXPECT_LE(sum, -38);
}

TEST_F(ThreatsTest, SkewerExposesTheRookBehind)
{
    // The white rook on d4 is attacked by the black bishop on a7; the queen on f2 stands behind it.
    SearchPosition &pos = Load("4k3/b7/8/8/3R4/8/5Q2/4K3 w - - 0 1");
    int sum = 0;
    EXPECT_GT(EvaluatePinsOnSquare(pos, kWhite, D4, sum), 0);
    EXPECT_LT(sum, 0);
}

TEST_F(ThreatsTest, LineTest)
{
    SearchPosition &empty = Load("7k/8/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(IsLineOpen(empty, B2, G7), 1);
    EXPECT_EQ(IsLineOpen(empty, A1, B3), 0);
    EXPECT_EQ(IsLineOpen(empty, A1, H8), 1) << "the far end may be occupied";
    SearchPosition &blocked = Load("7k/8/8/8/3P4/8/8/K7 w - - 0 1");
    EXPECT_EQ(IsLineOpen(blocked, A1, H8), 0);
}

TEST_F(ThreatsTest, PromotionThreats)
{
    SearchPosition &free = Load("4k3/8/8/8/8/8/p7/4K3 w - - 0 1");
    EXPECT_EQ(PromotionThreat(free, kWhite, 0), 1120);
    SearchPosition &guarded = Load("4k3/8/8/8/8/8/p7/1R2K3 w - - 0 1");
    EXPECT_EQ(PromotionThreat(guarded, kWhite, 0), 0);
}

TEST_F(ThreatsTest, PromotionThreatsByTheSquareAhead)
{
    // Black pawns on their seventh rank against White; a large negative margin lets every value out.
    SearchPosition &attacked = Load("4k3/8/8/8/8/8/p6R/4K3 w - - 0 1");
    EXPECT_EQ(PromotionThreat(attacked, kWhite, -1000), 0) << "a pawn under threat is not counted";
    SearchPosition &occupied = Load("4k3/8/8/8/8/3b4/1p6/1N2K3 w - - 0 1");
    ASSERT_GT(occupied.threatValue[B1], 0);
    EXPECT_EQ(PromotionThreat(occupied, kWhite, -1000), 8 * occupied.threatValue[B1] - 128);
    // The rook b1 covers a1; the black rook behind the pawn covers it once the pawn has gone.
    const int rook = ExchangeClassOfCounts(0, 0, 0, 1, 0, false);
    for (const bool behind : {false, true}) {
        SearchPosition &pos = Load(behind ? "r3k3/8/8/8/8/8/p7/1R2K3 w - - 0 1" : "4k3/8/8/8/8/8/p7/1R2K3 w - - 0 1");
        const int x = g_exchangeTable[rook][behind ? rook : 0];
        EXPECT_EQ(PromotionThreat(pos, kWhite, -1000), 8 * x < 1120 ? 8 * x - 128 : 1120) << behind;
    }
}

} // namespace

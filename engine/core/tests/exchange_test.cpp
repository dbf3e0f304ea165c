// Exchange classes and the exchange table on the cases the rules name.
#include <gtest/gtest.h>

#include "exchange.h"
#include "state.h"
#include "tables.h"

using namespace engine;

namespace {

class ExchangeTest : public testing::Test
{
protected:
    void SetUp() override { InitEngineCore(); }
    // Attack-word count bits of a set of attackers.
    static uint32_t Word(int pawns, int knights, int bishops, int rooks, int queens, bool king)
    {
        return pawns * kCountIncrement[kPawn] + knights * kCountIncrement[kKnight]
            + bishops * kCountIncrement[kBishop] + rooks * kCountIncrement[kRook]
            + queens * kCountIncrement[kQueen] + (king ? kCountIncrement[kKing] : 0);
    }
};

TEST_F(ExchangeTest, ClassesOfOrdinaryAndSpilledCounts)
{
    EXPECT_EQ(ExchangeClass(0), 0);
    EXPECT_EQ(ExchangeClass(Word(2, 2, 1, 2, 1, true)), 2 + 6 + 9 + 36 + 54 + 108);
    EXPECT_EQ(ExchangeClass(Word(0, 0, 2, 0, 0, false)), 10);
    EXPECT_EQ(ExchangeClass(Word(0, 0, 0, 0, 2, false)), 162);
    EXPECT_EQ(ExchangeClass(Word(0, 0, 0, 3, 0, false)), 45);
    EXPECT_EQ(ExchangeClass(Word(0, 3, 0, 0, 0, false)), 15);
}

TEST_F(ExchangeTest, TableFollowsTheExchangeRule)
{
    int pawn = ExchangeClass(Word(1, 0, 0, 0, 0, false));
    int twoRooks = ExchangeClass(Word(0, 0, 0, 2, 0, false));
    int king = ExchangeClass(Word(0, 0, 0, 0, 0, true));
    EXPECT_EQ(g_exchangeTable[pawn][pawn], 16); // a knight loses 52 - 16 = 36
    EXPECT_EQ(g_exchangeTable[twoRooks][pawn], 64); // a rook loses 16
    EXPECT_EQ(g_exchangeTable[king][pawn], 156); // a lone king never wins a defended piece
    EXPECT_EQ(g_exchangeTable[0][pawn], 156);
    EXPECT_EQ(g_exchangeTable[pawn][0], 0); // an undefended piece loses everything
    for (int a = 0; a < kExchangeClasses; ++a) {
        for (int d = 0; d < kExchangeClasses; ++d) {
            ASSERT_EQ(g_exchangeTable[a][d], ExchangeRuleValue(a, d));
        }
    }
}

TEST_F(ExchangeTest, MoreDefendersNeverLowerTheEntry)
{
    // The threat refresh after a move relies on this: a piece that is safe stays safe when a
    // defender is added.
    for (int a = 0; a < kExchangeClasses; ++a) {
        for (int d = 0; d < kExchangeClasses; ++d) {
            int p = d % 3, n = d / 3 % 3, b = d / 9 % 2, r = d / 18 % 3, q = d / 54 % 2, k = d / 108;
            int more[] = {p < 2 ? d + 1 : -1, n < 2 ? d + 3 : -1, b < 1 ? d + 9 : -1, r < 2 ? d + 18 : -1,
                q < 1 ? d + 54 : -1, k < 1 ? d + 108 : -1};
            for (int e : more) {
                if (e >= 0) {
                    ASSERT_GE(g_exchangeTable[a][e], g_exchangeTable[a][d]) << a << " " << d << " " << e;
                }
            }
        }
    }
}

} // namespace

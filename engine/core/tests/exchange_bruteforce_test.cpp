/*
 * Checks the engine's exchange table against a slow recursive model that plays each capture
 * sequence on plain piece lists. A class number is unpacked into attackers and defenders, the
 * first capture is forced, and the two sides then recapture in turn. The result is what the
 * defenders win back, so a piece worth more than its entry loses the difference. Further tests
 * pack piece counts into attack words to check the class mapping and a few entries.
 */
#include "exchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Straightforward reading of the exchange rule on explicit piece lists.
std::vector<int> PiecesOf(int cls)
{
    // The class is a mixed-radix number with place values 1, 3, 9, 18, 54 and 108. Pieces go in
    // cheapest first, because the front of the list captures next.
    std::vector<int> v;
    v.insert(v.end(), cls % 3, 16);
    v.insert(v.end(), (cls / 3) % 3, 52);
    v.insert(v.end(), (cls / 9) % 2, 52);
    v.insert(v.end(), (cls / 18) % 3, 80);
    v.insert(v.end(), (cls / 54) % 2, 156);
    if (cls / 108)
        v.push_back(-156); // negative marks the king
    return v;
}

// Best gain for side s when it may take a piece worth v. Declining is worth 0, hence the max. Both
// lists are copies, and each call uses up one piece, so the recursion ends.
int G(std::vector<int> s, std::vector<int> t, int v)
{
    if (s.empty())
        return 0;
    // The king is last in its list, so it may capture only when the other side has nothing left to
    // retake with.
    if (s.front() < 0 && !t.empty())
        return 0;
    int first = std::abs(s.front());
    s.erase(s.begin());
    return std::max(0, v - G(t, s, first));
}

// Two rooks against one pawn: the first rook stands to lose 80, the second retakes 16, giving 80 -
// 16 = 64. With no attackers the entry is the maximum, 156.
int BruteForce(int a, int d)
{
    auto attackers = PiecesOf(a);
    if (attackers.empty())
        return 156;
    int first = std::abs(attackers.front());
    attackers.erase(attackers.begin());
    return G(PiecesOf(d), attackers, first);
}

uint32_t Word(int pawns, int knights, int bishops, int rooks, int queens, int king)
{
    // Fields are joined by OR, so a count too big for its field would corrupt its neighbour: at
    // most 3 knights, bishops or rooks, and one king.
    return uint32_t(pawns) << 26 | uint32_t(knights) << 24 | uint32_t(bishops) << 22 | uint32_t(rooks) << 20
        | uint32_t(queens) << 17 | uint32_t(king) << 16;
}

class ExchangeBruteForceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { engine::InitExchangeTables(); }
};

TEST_F(ExchangeBruteForceTest, TableEqualsBruteForceForAllClassPairs)
{
    for (int a = 0; a < engine::kExchangeClasses; ++a)
        for (int d = 0; d < engine::kExchangeClasses; ++d)
            ASSERT_EQ(engine::g_exchangeTable[a][d], BruteForce(a, d))
                << "attackers " << a << " defenders " << d;
}

TEST_F(ExchangeBruteForceTest, ClassOfCountsWithinRangesIsTheFormula)
{
    for (int p = 0; p <= 2; ++p)
        for (int n = 0; n <= 2; ++n)
            for (int b = 0; b <= 1; ++b)
                for (int r = 0; r <= 2; ++r)
                    for (int q = 0; q <= 1; ++q)
                        for (int k = 0; k <= 1; ++k)
                            EXPECT_EQ(engine::ExchangeClass(Word(p, n, b, r, q, k)),
                                p + 3 * n + 9 * b + 18 * r + 54 * q + 108 * k);
}

TEST_F(ExchangeBruteForceTest, CountsOutsideTheRangesSpillIntoCheaperPlaces)
{
    // The excess keeps its weight in the class sum: three rooks give 2 * 18 + 9 = 45, two queens
    // 54 + 108 = 162.
    struct Case
    {
        uint32_t word;
        int cls;
    } cases[] = {
        {Word(0, 0, 2, 0, 0, 0), 10}, // second bishop as a pawn
        {Word(0, 0, 0, 0, 2, 0), 162}, // two queens as a queen and a king
        {Word(0, 0, 0, 3, 0, 0), 45}, // third rook as a bishop
        {Word(0, 3, 0, 0, 0, 0), 15}, // third knight as a bishop
    };
    for (const Case &c : cases)
        EXPECT_EQ(engine::ExchangeClass(c.word), c.cls);
}

TEST_F(ExchangeBruteForceTest, KnownEntries)
{
    auto entry = [](uint32_t a, uint32_t d) { return engine::ExchangeEntry(a, d); };
    EXPECT_EQ(entry(Word(1, 0, 0, 0, 0, 0), Word(1, 0, 0, 0, 0, 0)), 16); // knight loses 36
    EXPECT_EQ(entry(Word(0, 0, 0, 2, 0, 0), Word(1, 0, 0, 0, 0, 0)), 64); // rook loses 16
    EXPECT_EQ(entry(Word(0, 0, 0, 0, 0, 1), Word(1, 0, 0, 0, 0, 0)), 156); // lone king never wins
    EXPECT_EQ(entry(0, Word(1, 0, 0, 0, 0, 0)), 156);
    EXPECT_EQ(entry(Word(0, 1, 0, 0, 0, 0), 0), 0); // undefended: anything is lost
}

} // namespace

// The material balance table: class numbering, the telling entries and the
// rules every entry follows.
#include "board.h"
#include "materialclasses.h"

#include <gtest/gtest.h>

#include <bit>
#include <initializer_list>

namespace {

using namespace MaterialClass;

// Builds an expected flag word from bit positions, so the cases below read as lists. Order and
// repeats don't matter, since each position is ORed in. Positions must be 0 to 63, and the quint64
// cast keeps shifts of 32 and more from running off an int.
quint64 bits(std::initializer_list<int> list)
{
    quint64 v = 0;
    for (int b : list)
        v |= quint64(1) << b;
    return v;
}

struct TableEnvironment
{
    TableEnvironment() { Board::initialize(); }
};

// Fills the board's tables on the first call; the static local makes later calls return at once. A
// test that reads g_materialTable has to call this first.
const TableEnvironment &env()
{
    static TableEnvironment e;
    return e;
}

TEST(MaterialClasses, NumberingAndCounts)
{
    EXPECT_EQ(classOf(0, 0, NoBishop, 0), 0);
    // The highest class: two queen counts, three rook counts, four bishop classes and three knight
    // counts give 72 numbers, 0 to 71. A count beyond its limit gives Outside instead of running
    // into another class.
    EXPECT_EQ(classOf(1, 2, BishopPair, 2), 71);
    EXPECT_EQ(classOf(2, 0, NoBishop, 0), Outside);
    EXPECT_EQ(classOf(0, 3, NoBishop, 0), Outside);
    EXPECT_EQ(classOf(0, 0, NoBishop, 3), Outside);
    // counts undoes classOf. The full round trip also proves that no two classes share the same
    // counts.
    for (int c = 0; c < Count; ++c) {
        const Counts k = counts(c);
        EXPECT_EQ(classOf(k.queens, k.rooks, k.bishopClass, k.knights), c);
    }
}

struct Telling
{
    const char *what;
    int white;
    int black;
    quint64 flags;
};

// Below bit 26 each side brings in its own bit, and equal balances share one: rook v knight lists
// 5 and 1, two rooks each only 10.
TEST(MaterialClasses, TellingEntries)
{
    env();
    const Telling cases[] = {
        {"queen v two rooks", classOf(1, 0, NoBishop, 0), classOf(0, 2, NoBishop, 0),
            bits({11, 10, 30, 40, 43, 52, 58})},
        {"rook v knight", classOf(0, 1, NoBishop, 0), classOf(0, 0, NoBishop, 1),
            bits({5, 1, 31, 41, 43, 49, 51, 57})},
        {"rook v light bishop", classOf(0, 1, NoBishop, 0), classOf(0, 0, LightBishop, 0),
            bits({5, 1, 31, 40, 44, 49, 51, 56})},
        {"queen v bishop and two knights", classOf(1, 0, NoBishop, 0), classOf(0, 0, LightBishop, 2),
            bits({11, 3, 29, 44, 48, 52, 60})},
        {"bishop pair v two knights", classOf(0, 0, BishopPair, 0), classOf(0, 0, NoBishop, 2),
            bits({2, 29, 48, 51, 53, 55})},
        {"light v dark bishop", classOf(0, 0, LightBishop, 0), classOf(0, 0, DarkBishop, 0),
            bits({1, 28, 40, 45, 47, 48, 51})},
        {"bishops of one colour", classOf(0, 0, DarkBishop, 0), classOf(0, 0, DarkBishop, 0),
            bits({1, 28, 40, 45, 46, 48, 51})},
        {"nothing v nothing", 0, 0, bits({0, 28, 40, 43, 48, 51})},
        {"two rooks each", classOf(0, 2, NoBishop, 0), classOf(0, 2, NoBishop, 0),
            bits({10, 28, 40, 43, 51})},
        {"rook v nothing", classOf(0, 1, NoBishop, 0), 0, bits({5, 0, 33, 40, 43, 49, 51})},
        {"queen v rook and bishop", classOf(1, 0, NoBishop, 0), classOf(0, 1, DarkBishop, 0),
            bits({11, 6, 30, 40, 44, 49, 52, 59})},
        {"bishop pair v bishop and knight", classOf(0, 0, BishopPair, 0), classOf(0, 0, LightBishop, 1),
            bits({2, 29, 41, 48, 51, 53, 54})},
        {"knight v bishop", classOf(0, 0, NoBishop, 1), classOf(0, 0, DarkBishop, 0),
            bits({1, 29, 41, 44, 48, 51, 53})},
        {"rook v two minors", classOf(0, 1, NoBishop, 0), classOf(0, 0, NoBishop, 2),
            bits({5, 2, 30, 43, 49, 51})},
    };
    for (const Telling &t : cases) {
        // The computed flags and the filled table are both held against the list, so a fault in
        // filling shows apart from one in the rule.
        EXPECT_EQ(relationFlags(t.white, t.black), t.flags) << t.what;
        EXPECT_EQ(Board::g_materialTable[t.white][t.black], t.flags) << t.what;
    }
}

TEST(MaterialClasses, EveryEntryFollowsTheRules)
{
    env();
    const quint64 neverSet = bits({26, 27, 34, 35, 36, 37, 38, 39, 61, 62, 63});
    const quint64 patternBits = (quint64(1) << 26) - 1;
    // Flags that must read the same from either side: 28 to 33 and 53 to 60. Bits 40 to 52 are
    // left out of the comparison along with the pattern bits.
    const quint64 countDependent = bits({30, 31, 32, 33, 56, 57, 58, 59, 60, 28, 29, 53, 54, 55});
    for (int w = 0; w < Count; ++w) {
        for (int b = 0; b < Count; ++b) {
            const quint64 f = Board::g_materialTable[w][b];
            EXPECT_NE(f & patternBits, 0u) << w << " " << b;
            EXPECT_EQ(f & neverSet, 0u) << w << " " << b;
            // Exactly one relation of the unit values.
            EXPECT_EQ(std::popcount(f & bits({28, 29, 30, 31, 32, 33})), 1) << w << " " << b;
            // Colour reversal keeps everything but the pattern bits.
            EXPECT_EQ(f & countDependent, Board::g_materialTable[b][w] & countDependent) << w << " " << b;
        }
        // Equal material sets bit 28, and with exactly one relation allowed that leaves 29 to 33
        // clear.
        EXPECT_TRUE(Board::g_materialTable[w][w] & bits({28})) << w;
    }
}

} // namespace

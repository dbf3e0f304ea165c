// Material queries: the query language, the admissible material flags and
// the per-position test in both orientations.
#include "board.h"
#include "gamesignature.h"
#include "materialclasses.h"
#include "materialquery.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using MC = MaterialConstraints;

class MaterialQueryTest : public ::testing::Test
{
protected:
    // Runs once before the suite's first test, so g_materialTable is filled when Enumeration
    // compares with it.
    static void SetUpTestSuite() { Board::initialize(); }
};

// Reads a query into mc and passes the parser's code through. 10 is success, and the tests below
// use a parsed mc only after asserting it. enumerateMaterialCombinations reports success with the
// same number.
int parse(MC &mc, const char *text)
{
    return Board::p_standardBoard.setMaterialConstraints(mc, text);
}

struct CodeCase
{
    const char *query;
    int code;
};

// Near misses stand beside accepted forms. A relation to the other side is refused on White's part
// (=Q gives 1, +Q and -Q give 2) but accepted on Black's, and B v ob passes where 2B v ob gives 6.
// Blanks count too: a doubled or a missing one gives 7.
TEST_F(MaterialQueryTest, ParseCodes)
{
    const CodeCase cases[] = {
        {"Q v q", 10},
        {"W:Q v q", 10},
        {"k v k", 10},
        {"Q2", 0},
        {"Q2 v q", 4},
        {"=Q v q", 1},
        {"+Q v q", 2},
        {"-Q v q", 2},
        {"Q v q+", 3},
        {"Q v q+1", 3},
        {"Q v q+1+p", 3},
        {"Q v +1 q", 3},
        {"10P v p", 4},
        {"X v q", 4},
        {"*QQ v q", 4},
        {"2-xR v r", 5},
        {"Q v 2-r", 5},
        {"Q v 2-", 5},
        {"dQ v q", 6},
        {"2B v ob", 6},
        {"B v sb", 10},
        {"lB v dB", 10},
        {"Q  v q", 7},
        {"QR", 7},
        {"Q v q r", 7},
        {"Q vq", 7},
        {"Q v =", 8},
        {"R* v r", 8},
        {"R* v =", 10},
        {"Q*P v q+1p", 10},
        {"Q v q+1+2p", 10},
        {"QQ v q", 10},
        {"B v ob", 10},
        {"dB v q", 10},
        {"R v q-1+1p", 10},
    };
    for (const CodeCase &c : cases) {
        // A fresh object for each query, so nothing that a refused text left behind reaches the
        // next.
        MC mc;
        EXPECT_EQ(parse(mc, c.query), c.code) << c.query;
    }
}

// One expected entry of the parsed constraints. color 0 is the query's first side, 1 its second.
// For the kinds that refer to White, minimum and maximum are offsets from White's count and not
// counts themselves, so they can be negative.
struct Slot
{
    int color;
    int slot;
    int minimum;
    int maximum;
    int kind;
};

struct ParseCase
{
    const char *query;
    std::vector<Slot> bounds;
};

// Only the listed slots are checked. In BM v BN one bishop is certain and M is either minor, so
// White has 1 to 2 bishops, 0 to 1 knights and exactly 2 minors. In R v q-1+1p Black's pawns run
// from one fewer than White's to one more. A piece that Q v q doesn't name is held to 0.
TEST_F(MaterialQueryTest, ParsedConstraints)
{
    const ParseCase cases[] = {
        {"Q v q",
            {{0, MC::Queens, 1, 1, MC::Single}, {1, MC::Queens, 1, 1, MC::Single},
                {0, MC::Rooks, 0, 0, MC::Exact}, {1, MC::Pawns, 0, 0, MC::Exact},
                {0, MC::Minors, 0, 0, MC::Range}, {1, MC::Minors, 0, 0, MC::Range}}},
        {"2R v RB",
            {{0, MC::Rooks, 2, 2, MC::Exact}, {1, MC::Rooks, 1, 1, MC::Single},
                {1, MC::Bishops, 1, 1, MC::Single}, {1, MC::Minors, 1, 1, MC::Range}}},
        {"BM v BN",
            {{0, MC::Bishops, 1, 2, MC::Range}, {0, MC::Knights, 0, 1, MC::Range},
                {0, MC::Minors, 2, 2, MC::Exact}}},
        {"R* v =",
            {{0, MC::Rooks, 1, 1, MC::Single}, {1, MC::Rooks, 0, 0, MC::Exact},
                {0, MC::Queens, 0, 1, MC::Range}, {1, MC::Queens, 0, 0, MC::SameAsWhite},
                {0, MC::Pawns, 0, 8, MC::Range}, {1, MC::Pawns, 0, 0, MC::SameAsWhite},
                {1, MC::Bishops, 0, 0, MC::SameAsWhite}}},
        {"Q*P v q+1p", {{0, MC::Pawns, 0, 9, MC::Range}, {1, MC::Pawns, 1, 1, MC::WhitePlus}}},
        {"Q v q+1+2p", {{0, MC::Pawns, 0, 0, MC::Exact}, {1, MC::Pawns, 1, 2, MC::WhitePlusRange}}},
        {"R v q-1+1p", {{1, MC::Pawns, -1, 1, MC::WhitePlusRange}}},
        {"Q v q-p", {{1, MC::Pawns, -1, -1, MC::WhiteMinus}}},
        {"B v ob", {{0, MC::Bishops, 1, 1, MC::Single}, {1, MC::Bishops, 1, 1, MC::OppositeBishops}}},
        {"dB v q", {{0, MC::Bishops, 1, 1, MC::DarkBishop}, {0, MC::Minors, 1, 1, MC::Range}}},
        {"QQ v q", {{0, MC::Queens, 2, 2, MC::Exact}}},
        {"2-3P v =p", {{0, MC::Pawns, 2, 3, MC::Range}, {1, MC::Pawns, 0, 0, MC::SameAsWhite}}},
    };
    for (const ParseCase &c : cases) {
        MC mc;
        ASSERT_EQ(parse(mc, c.query), 10) << c.query;
        for (const Slot &s : c.bounds) {
            EXPECT_EQ(mc.minimum[s.color][s.slot], s.minimum)
                << c.query << " side " << s.color << " slot " << s.slot;
            EXPECT_EQ(mc.maximum[s.color][s.slot], s.maximum)
                << c.query << " side " << s.color << " slot " << s.slot;
            EXPECT_EQ(mc.kind[s.color][s.slot], s.kind)
                << c.query << " side " << s.color << " slot " << s.slot;
        }
    }
}

// mc and pattern are used again from query to query, so parsing and enumerating must replace what
// the previous one left.
TEST_F(MaterialQueryTest, Enumeration)
{
    MC mc;
    GameSignature pattern;
    ASSERT_EQ(parse(mc, "Q v q"), 10);
    ASSERT_EQ(Board::p_standardBoard.enumerateMaterialCombinations(pattern, mc, White), 10);
    const int queen = MaterialClass::classOf(1, 0, 0, 0);
    // The query adds bits 34 and 39 to the table entry; the entries themselves never hold bits 34
    // to 39.
    EXPECT_EQ(pattern.materialSig(), Board::g_materialTable[queen][queen] | (1ull << 34) | (1ull << 39));
    // Just one combination is admissible, so no flag can differ between combinations.
    EXPECT_EQ(mc.varyingFlags, 0u);

    // One bishop each of either colour: the colour flags vary.
    ASSERT_EQ(parse(mc, "B v b"), 10);
    ASSERT_EQ(Board::p_standardBoard.enumerateMaterialCombinations(pattern, mc, White), 10);
    EXPECT_EQ(mc.varyingFlags, (1ull << 46) | (1ull << 47));

    // Opposite bishops only.
    ASSERT_EQ(parse(mc, "B v ob"), 10);
    ASSERT_EQ(Board::p_standardBoard.enumerateMaterialCombinations(pattern, mc, White), 10);
    EXPECT_TRUE(pattern.materialSig() & (1ull << 47));
    EXPECT_FALSE(pattern.materialSig() & (1ull << 46));

    // Nothing admissible leaves the pattern alone.
    GameSignature untouched;
    // The parser takes the reversed range. Enumeration then finds no queen count that is at least
    // 2 and at most 1, and answers 9.
    ASSERT_EQ(parse(mc, "2-1Q v q"), 10);
    EXPECT_EQ(Board::p_standardBoard.enumerateMaterialCombinations(untouched, mc, White), 9);
    EXPECT_EQ(untouched.materialSig(), 0u);
}

// expected is 1 for a match, 2 for no match now without giving the game up, and 0 when the game is
// given up. Orientation White reads the query as written, Black exchanges the sides and NoColor
// takes either.
struct MatchCase
{
    const char *query;
    const char *fen;
    Color orientation;
    int expected;
};

// An answer of 2 is no promise: with bishops on c1 and f8, B v ob gives 2 although neither bishop
// can change its square colour and no pawn is left. For Q*P v q+1+2p two white pawns ask for three
// or four black ones, so four match.
TEST_F(MaterialQueryTest, PositionMatch)
{
    const MatchCase cases[] = {
        {"Q v q", "3qk3/8/8/8/8/8/8/3QK3 w - - 0 1", White, 1},
        {"QR v q", "3qk3/8/8/8/8/8/4P3/R2QK3 w - - 0 1", White, 2},
        {"Q v r", "3rk3/8/8/8/8/8/8/3QK3 w - - 0 1", White, 1},
        {"Q v r", "3qk3/8/8/8/8/8/8/3RK3 w - - 0 1", White, 0},
        {"Q v r", "3qk3/8/8/8/8/8/8/3RK3 w - - 0 1", Black, 1},
        {"Q v r", "3qk3/8/8/8/8/8/8/3RK3 w - - 0 1", NoColor, 1},
        {"Q v r", "3rk3/8/8/8/8/8/8/3QK3 w - - 0 1", Black, 0},
        {"2Q v q", "3qk3/8/8/8/8/8/8/2QQK3 w - - 0 1", White, 1},
        {"Q3P v q", "3qk3/pp6/8/8/8/8/PP6/3QK3 w - - 0 1", White, 0}, // White's pawns are too few for ever
        {"Q v q", "3qk3/pp6/8/8/8/8/PP6/3QK3 w - - 0 1", White, 2}, // pawns may still go
        {"R* v =", "4k3/ppp5/8/8/8/8/PPP5/R3K3 w - - 0 1", White, 1},
        {"R* v =", "4k3/pp6/8/8/8/8/PPP5/R3K3 w - - 0 1", White, 2},
        {"R* v =", "4k3/ppp5/8/8/8/8/PPP5/RN2K3 w - - 0 1", White, 2},
        // c1 and f8 are dark squares, c8 is a light one.
        {"B v ob", "2b1k3/8/8/8/8/8/8/2B1K3 w - - 0 1", White, 1},
        {"B v ob", "4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", White, 2},
        {"B v sb", "4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", White, 1},
        {"B v sb", "2b1k3/8/8/8/8/8/8/2B1K3 w - - 0 1", White, 2},
        {"dB v b", "2b1k3/8/8/8/8/8/8/2B1K3 w - - 0 1", White, 1},
        {"lB v b", "2b1k3/8/8/8/8/8/8/2B1K3 w - - 0 1", White, 0},
        {"Q v q+1p", "3qk3/p7/8/8/8/8/8/3QK3 w - - 0 1", White, 1},
        {"Q v q+1p", "3qk3/pp6/8/8/8/8/8/3QK3 w - - 0 1", White, 2},
        {"Q*P v q+1p", "3qk3/ppp5/8/8/8/8/PP6/3QK3 w - - 0 1", White, 1},
        {"Q*P v q+1+2p", "3qk3/pppp4/8/8/8/8/PP6/3QK3 w - - 0 1", White, 1},
        {"R v N", "4k3/8/8/8/8/8/8/R2NK3 w - - 0 1", White, 2},
    };
    for (const MatchCase &c : cases) {
        MC mc;
        GameSignature pattern;
        ASSERT_EQ(parse(mc, c.query), 10) << c.query;
        // pattern is filled for one orientation and must be tested with the same one. The asserts
        // end the test, because a match against an unfilled pattern would say nothing.
        ASSERT_EQ(Board::p_standardBoard.enumerateMaterialCombinations(pattern, mc, c.orientation), 10)
            << c.query;
        const Board position(QString::fromLatin1(c.fen));
        EXPECT_EQ(position.materialMatch(pattern, mc, c.orientation), c.expected)
            << c.query << " on " << c.fen << " orientation " << int(c.orientation);
    }
}

// Constraints can be taken from a set-up position as well as from text. White's c1 bishop and g1
// knight make two minors, and Black's c8 bishop stands on a light square.
TEST_F(MaterialQueryTest, ConstraintsFromAPosition)
{
    MC mc;
    const Board board(QStringLiteral("2b1k3/pp6/8/8/8/8/PPP5/R1B1K1N1 w - - 0 1"));
    board.buildMaterialConstraints(mc, BishopSquareColours);
    EXPECT_EQ(mc.kind[0][MC::Bishops], MC::DarkBishop);
    EXPECT_EQ(mc.kind[1][MC::Bishops], MC::LightBishop);
    EXPECT_EQ(mc.minimum[0][MC::Pawns], 3);
    EXPECT_EQ(mc.maximum[0][MC::Minors], 2);
    GameSignature pattern;
    ASSERT_EQ(board.enumerateMaterialCombinations(pattern, mc, White), 10);
    // A position has to satisfy the constraints built from it.
    EXPECT_EQ(board.materialMatch(pattern, mc, White), 1);
    board.buildMaterialConstraints(mc, OppositeBishopsForBlack);
    EXPECT_EQ(mc.kind[1][MC::Bishops], MC::OppositeBishops);
    // Allowing a queen widens the fixed zero to 0 to 1, hence the change to Range.
    EXPECT_EQ(board.addMaterialConstraint(mc, White, Queen), 10);
    EXPECT_EQ(mc.maximum[0][MC::Queens], 1);
    EXPECT_EQ(mc.kind[0][MC::Queens], MC::Range);
    // Black's one bishop plus the knight now allowed gives at most two minors.
    board.addMaterialConstraint(mc, Black, Knight);
    EXPECT_EQ(mc.maximum[1][MC::Minors], 2);
}

// The filter sees only the signature, not the board. In the class table rook v bishop and rook v
// knight share bits 5 and 1, so the two games have to be told apart by finer flags.
TEST_F(MaterialQueryTest, GameSignatureFiltersByMaterial)
{
    MC mc;
    GameSignature pattern;
    ASSERT_EQ(parse(mc, "R v B"), 10);
    ASSERT_EQ(Board::p_standardBoard.enumerateMaterialCombinations(pattern, mc, White), 10);
    GameSignature game;
    game.setMaterialSig(Board(QStringLiteral("4k3/8/8/8/8/8/8/R3Kb2 w - - 0 1")).sampleMaterial());
    EXPECT_TRUE(game.canContainMaterial(pattern, mc));
    game.setMaterialSig(Board(QStringLiteral("4k3/8/8/8/8/8/8/R3Kn2 w - - 0 1")).sampleMaterial());
    EXPECT_FALSE(game.canContainMaterial(pattern, mc));
}

} // namespace

/*
 * Checks the table that maps a pair of material codes, one for each side, to a packed entry. An
 * entry is either ordinary, with a correction and a scale, or a class entry, with an endgame class
 * and a scale, so the tests ask IsClassEntry before they decode the rest. The table is built once
 * for the whole suite and then only read. Fixed rows pin single entries, while a sweep over all
 * pairs checks the symmetry.
 */
#include "materialtable.h"

#include <gtest/gtest.h>

namespace {

using namespace engine::material;

class MaterialTableTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitMaterialTable(); }
};

// Codes add up: R + LB is a rook with a light-squared bishop, and a bare number counts pawns, so R
// + 4 is a rook and four pawns.
constexpr int P = PawnCode, N = KnightCode, LB = LightBishopCode, DB = DarkBishopCode, R = RookCode,
              Q = QueenCode;

TEST_F(MaterialTableTest, KeepsTheBindingRows)
{
    struct Row
    {
        // The correction is seen from own's side: -192 for a rook against a bishop, 192 for the
        // bishop against the rook.
        int own, other, correction, scale;
    } rows[] = {
        {647, 647, 0, 0},
        {R, LB, -192, 4},
        {R, DB, -192, 4},
        {R, N, -192, 6},
        {LB, R, 192, 4},
        {R + LB, R, -365, 5},
        {R + DB, R, -365, 5},
        {R + N, R, -358, 3},
        {Q, R, -102, 0},
        {Q, 2 * R, 44, 2},
        {Q, R + LB, -132, 3},
        {Q, R + DB, -132, 3},
        {Q, Q, 0, 4},
        {R, R, 0, 1},
        {LB + DB + 8, 2 * N + 8, 13, 0},
        {2 * R + 4, Q + 4, 14, 0},
        {R + 4, LB + N + 4, 42, 0},
        {R + 4, DB + N + 4, 42, 0},
        {Q + P, Q, -94, 0},
        {N + P, N, -96, 4},
        {LB, P, -256, 1},
        {DB, 2 * N, 361, 1},
        {R + P, R + P, 0, 3},
    };
    for (const Row &r : rows) {
        uint16_t e = Table[r.own][r.other];
        ASSERT_FALSE(IsClassEntry(e)) << r.own << " vs " << r.other;
        EXPECT_EQ(CorrectionOf(e), r.correction) << r.own << " vs " << r.other;
        EXPECT_EQ(ScaleOf(e), r.scale) << r.own << " vs " << r.other;
    }
}

TEST_F(MaterialTableTest, CorrectionsAreAntisymmetricClassesAndScalesSymmetric)
{
    for (int a = 0; a < CodeCount; ++a)
        for (int b = 0; b < CodeCount; ++b) {
            // The sweep includes a == b, where an ordinary correction must equal its own negative
            // and so be 0, as for queen against queen.
            uint16_t e = Table[a][b], m = Table[b][a];
            ASSERT_EQ(IsClassEntry(e), IsClassEntry(m)) << a << " " << b;
            ASSERT_EQ(ScaleOf(e), ScaleOf(m)) << a << " " << b;
            if (IsClassEntry(e))
                ASSERT_EQ(ClassOf(e), ClassOf(m)) << a << " " << b;
            else
                ASSERT_EQ(CorrectionOf(e), -CorrectionOf(m)) << a << " " << b;
        }
}

TEST_F(MaterialTableTest, EndgameClasses)
{
    struct Row
    {
        // The class alone does not fix the scale: bishop and pawn against a bishop gives 6 with
        // both bishops on light squares, but 1 with bishops on opposite colours.
        int own, other, cls, scale;
    } rows[] = {
        {0, 0, DeadDraw, 0},
        {N, 0, DeadDraw, 1},
        {0, LB, DeadDraw, 1},
        {LB, DB, MinorVsMinor, 0},
        {2 * N, 0, MinorVsMinor, 1},
        {P, 0, PawnVsKing, 4},
        {0, P, PawnVsKing, 4},
        {P, P, PawnEnding, 3},
        {2, 2, PawnEnding, 15},
        {3, 0, PawnEnding, 0},
        {LB + P, 0, BishopPawnsVsKing, 11},
        {DB + 3, 0, BishopPawnsVsKing, 0},
        {R, 0, MatingMaterial, 0},
        {Q, 0, MatingMaterial, 0},
        {LB + N, 0, MatingMaterial, 0},
        {Q + P, 0, MatingMaterial, 0},
        {Q, P, QueenVsPawn, 0},
        {R + P, R, RookPawnVsRook, 15},
        {LB + P, N, BishopPawnVsMinor, 5},
        {LB + P, LB, BishopPawnVsMinor, 6},
        {DB + P, LB, BishopPawnVsMinor, 1},
        {3, DB + 2, PawnsVsBishopPawns, 0},
    };
    for (const Row &r : rows) {
        uint16_t e = Table[r.own][r.other];
        ASSERT_TRUE(IsClassEntry(e)) << r.own << " vs " << r.other;
        EXPECT_EQ(ClassOf(e), r.cls) << r.own << " vs " << r.other;
        EXPECT_EQ(ScaleOf(e), r.scale) << r.own << " vs " << r.other;
    }
    // Heavier material against a bare king is an ordinary entry.
    EXPECT_TRUE(IsClassEntry(Table[Q + R][0])); // exactly 1742
    // One pawn more lifts the side above 1742, and the entry is no longer a class entry.
    EXPECT_FALSE(IsClassEntry(Table[Q + R + P][0]));
}

TEST_F(MaterialTableTest, OrdinaryEntriesFollowTheFallbackFormula)
{
    const int a = 2 * R + LB + 5, b = Q + N + 6;
    auto side = [](int code) {
        Counts c = CountsOfCode(code);
        // The formula takes one bishop count, so light and dark bishops are added together.
        return SideMaterial {
            ValueSumOfCode(code), c.pawns, c.knights, c.lightBishops + c.darkBishops, c.rooks, c.queens};
    };
    // The expected value comes from the formula itself, so this checks that the table uses it, not
    // the numbers it yields.
    EXPECT_EQ(CorrectionOf(Table[a][b]), FallbackCorrection(side(a), side(b)));
}

TEST_F(MaterialTableTest, CodesAndValueSums)
{
    EXPECT_EQ(CodeOf(Counts {8, 2, 1, 1, 2, 1}), 647);
    EXPECT_EQ(ValueSumOfCode(647), 4812);
}

} // namespace

// King and pawn against king: the evaluation's table against a separately written retrograde
// solver over every legal position, both sides to move, pawn on any file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "kpk.h"

using namespace engine;

namespace {

// A plain solver on (file, rank) coordinates with its own move rules: it shares nothing with
// the engine's table but the rules of chess.
class ReferenceKpk
{
public:
    ReferenceKpk()
        : result_(size_t(2) * 64 * 64 * 64, 0)
    {
        Solve();
    }
    // 1 won for the pawn side, 0 drawn, -1 illegal.
    int At(int stm, int wk, int bk, int p) const { return result_[Index(stm, wk, bk, p)]; }

private:
    static size_t Index(int stm, int wk, int bk, int p)
    {
        // Side to move is the top digit, 0 for the pawn's side (White) and 1 for the bare king;
        // the pawn's square varies fastest.
        return ((size_t(stm) * 64 + wk) * 64 + bk) * 64 + p;
    }
    // Also true when both squares are the same.
    static bool Near(int a, int b) { return std::abs(a % 8 - b % 8) <= 1 && std::abs(a / 8 - b / 8) <= 1; }
    // The pawn moves up the board, so it hits the two squares one rank higher on the neighbouring
    // files.
    static bool PawnHits(int p, int sq) { return sq / 8 == p / 8 + 1 && std::abs(sq % 8 - p % 8) == 1; }
    static std::vector<int> Around(int sq)
    {
        std::vector<int> out;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = sq % 8 + df, r = sq / 8 + dr;
                if ((df || dr) && f >= 0 && f < 8 && r >= 0 && r < 8)
                    out.push_back(r * 8 + f);
            }
        return out;
    }
    bool Legal(int stm, int wk, int bk, int p) const
    {
        if (p / 8 < 1 || p / 8 > 6 || wk == bk || wk == p || bk == p || Near(wk, bk))
            return false;
        // With White to move, Black's king may not already stand in the pawn's check; with Black
        // to move that is an ordinary check.
        return !(stm == 0 && PawnHits(p, bk));
    }
    // Sweeps the whole table until a pass changes nothing. A cell is written once, when the
    // positions one move on settle it, so the loop must end. Updates are made in place: a later
    // cell of the same pass may already use them, which affects the number of passes but not the
    // result.
    void Solve()
    {
        // 0 unknown, 1 won, 2 drawn, 3 illegal
        std::vector<signed char> v(result_.size(), 0);
        for (int stm = 0; stm < 2; ++stm)
            for (int wk = 0; wk < 64; ++wk)
                for (int bk = 0; bk < 64; ++bk)
                    for (int p = 0; p < 64; ++p)
                        if (!Legal(stm, wk, bk, p))
                            v[Index(stm, wk, bk, p)] = 3;
        bool changed = true;
        while (changed) {
            changed = false;
            for (int stm = 0; stm < 2; ++stm)
                for (int wk = 0; wk < 64; ++wk)
                    for (int bk = 0; bk < 64; ++bk)
                        for (int p = 8; p < 56; ++p) {
                            signed char &cell = v[Index(stm, wk, bk, p)];
                            if (cell != 0)
                                continue;
                            const int r = stm == 0 ? White(v, wk, bk, p) : Black(v, wk, bk, p);
                            // Zero means that some move still leads to an unknown cell; a later
                            // pass tries again.
                            if (r) {
                                cell = char(r);
                                changed = true;
                            }
                        }
        }
        // Cells still unknown at the end are draws too: no chain of moves forces a win from them,
        // so 0 and 2 both become 0.
        for (size_t i = 0; i < v.size(); ++i)
            result_[i] = v[i] == 1 ? 1 : v[i] == 3 ? -1 : 0;
    }
    // One won successor is enough for 1. Without one, an unknown successor defers the answer, and
    // otherwise the position is drawn, which also covers White having no move at all.
    int White(const std::vector<signed char> &v, int wk, int bk, int p) const
    {
        bool unknown = false;
        auto take = [&](int value) {
            if (value == 1)
                return true;
            if (value == 0)
                unknown = true;
            return false;
        };
        for (int to : Around(wk))
            if (to != p && !Near(to, bk) && take(v[Index(1, to, bk, p)]))
                return 1;
        const int one = p + 8;
        if (one != wk && one != bk) {
            if (one / 8 == 7) {
                // Promotion ends the search of this line: it is a win unless Black's king can take
                // the new piece, that is, stands next to it while White's king does not. With
                // kings on a4 and c8, a7-a8 wins because c8 is two files away.
                if (!Near(bk, one) || Near(wk, one))
                    return 1;
            } else {
                if (take(v[Index(1, wk, bk, one)]))
                    return 1;
                // Tested inside the check of the first square, so the pawn cannot jump over a
                // king.
                const int two = p + 16;
                if (p / 8 == 1 && two != wk && two != bk && take(v[Index(1, wk, bk, two)]))
                    return 1;
            }
        }
        return unknown ? 0 : 2;
    }
    // Mirror image of White: one drawn successor is enough for 2, and a win for the pawn needs all
    // king steps to be known wins.
    int Black(const std::vector<signed char> &v, int wk, int bk, int p) const
    {
        bool unknown = false, moved = false;
        for (int to : Around(bk)) {
            if (Near(to, wk) || PawnHits(p, to))
                continue;
            moved = true;
            // A pawn guarded by its king was already ruled out by the Near test, so this capture
            // is legal and leaves bare kings.
            if (to == p)
                return 2;
            const signed char r = v[Index(0, wk, to, p)];
            if (r == 2)
                return 2;
            if (r == 0)
                unknown = true;
        }
        // A king without a step is scored as stalemate.
        if (!moved)
            return 2;
        return unknown ? 0 : 1;
    }
    std::vector<signed char> result_;
};

} // namespace

TEST(EvalKpk, AgreesWithRetrogradeSolverEverywhere)
{
    const ReferenceKpk reference;
    int compared = 0, wins = 0, mismatches = 0;
    for (int stm = 0; stm < 2; ++stm)
        for (int wk = 0; wk < 64; ++wk)
            for (int bk = 0; bk < 64; ++bk)
                for (int p = 8; p < 56; ++p) {
                    const int expected = reference.At(stm, wk, bk, p);
                    // Legality must agree before results are compared; a difference here stops the
                    // test at once.
                    ASSERT_EQ(KpkLegal(wk, bk, p, stm), expected >= 0);
                    if (expected < 0)
                        continue;
                    ++compared;
                    // Expected is 0 or 1 here, so the sum counts the wins.
                    wins += expected;
                    // The counter goes up for each mismatch, but details are printed for the first
                    // nine only, which keeps a broken table from flooding the output.
                    if (KpkWins(wk, bk, p, stm) != (expected == 1) && ++mismatches < 10)
                        ADD_FAILURE() << "stm " << stm << " wk " << wk << " bk " << bk << " p " << p;
                }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(wins, compared / 2); // most positions of the ending are won
}

TEST(EvalKpk, KnownPositions)
{
    struct Case
    {
        int wk, bk, p, stm;
        bool won;
    };
    // Squares are rank * 8 + file from zero, so e6 is 5 * 8 + 4 = 44. The first two pairs differ
    // in the side to move alone: the opposition matters in the second pair but not in the first.
    const Case cases[] = {
        {44 /*e6*/, 60 /*e8*/, 36 /*e5*/, 0, true},
        {44, 60, 36, 1, true},
        {36 /*e5*/, 52 /*e7*/, 28 /*e4*/, 0, false}, // the defender holds the opposition
        {36, 52, 28, 1, true},
        {4 /*e1*/, 56 /*a8*/, 32 /*a5*/, 0, false}, // rook pawn, king in the corner
        {24 /*a4*/, 58 /*c8*/, 48 /*a7*/, 0, true}, // promotes with check, the queen safe
        {0 /*a1*/, 57 /*b8*/, 40 /*a6*/, 0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KpkWins(c.wk, c.bk, c.p, c.stm), c.won)
            << c.wk << " " << c.bk << " " << c.p << " " << c.stm;
}

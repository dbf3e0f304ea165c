// Perft of the generators and make/unmake against published counts (shallow depths; the
// deep ones run in the engine-perft benchmark), and the move tests checked against make on
// every generated move.
#include <set>

#include "engine_fixture.h"
#include "makemove.h"
#include "movegen.h"
#include "perft.h"
#include "tables.h"

using namespace engine;

namespace {

// Runs one table of positions through three kinds of test. PerftTest compares only node totals,
// while MoveTestAgreement and PseudoLegalityCoverage walk the same positions recursively and
// compare move by move, so a failure there names the move. Both walks pair each MakeMove with an
// UnmakeMove before trying the next move, also when the move proves illegal. They count their
// comparisons in a member, so a walk that compared almost nothing can't pass.
struct PerftCase
{
    const char *fen;
    int depth;
    uint64_t nodes;
};

// The fifth row is the fourth with the board flipped and the colours swapped, so both expect 9467.
// The last three rows name the castling rooks by file (HFhf, HEhe, gd), as Chess960 set-ups do.
const PerftCase kPerftCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
    {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 3, 9467},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3, 89890},
    {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 3, 12189},
    {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", 3, 18002},
    {"qbbnrkr1/p1pppppp/1p4n1/8/2P5/6N1/PP1PPPPP/1BRNBKRQ w gd - 1 9", 3, 18908},
};

class PerftTest : public EngineTest, public testing::WithParamInterface<PerftCase>
{
};

TEST_P(PerftTest, MatchesPublishedCount)
{
    SearchPosition &pos = Setup(GetParam().fen);
    EXPECT_EQ(Perft(pos, GetParam().depth), GetParam().nodes);
}

INSTANTIATE_TEST_SUITE_P(StandardPositions, PerftTest, testing::ValuesIn(kPerftCases));

// Walks the tree and checks, for every generated move, that the move tests agree with make.
class MoveTestAgreement : public EngineTest
{
protected:
    void Walk(SearchPosition &pos, int depth)
    {
        ScoredMove list[kMovesPerPly];
        ScoredMove *end = GeneratePseudoLegalMoves(pos, list);
        for (ScoredMove *m = list; m < end; ++m) {
            MoveCode move = m->move;
            // Only the squares, and the piece for a promotion, go in; IsPseudoLegalMove must fill
            // in the other kind bits itself, which the comparison with the generated move then
            // checks.
            MoveCode checked = move & kMoveSquaresMask;
            if (IsPromotion(move)) {
                checked |= MoveKind(move);
            }
            ASSERT_EQ(IsPseudoLegalMove(pos, checked), 1) << std::hex << move;
            ASSERT_EQ(checked, move) << "kind bits completed differently";
            // Both answers are taken before MakeMove changes the position they are about.
            int legal = IsMoveLegal(pos, move);
            int givesCheck = GivesCheck(pos, move);
            int enemy = pos.sideToMove ^ 1;
            ASSERT_EQ(MakeMove(pos, move), legal) << std::hex << move;
            // After make, the mover's direct attacks on the enemy king's square tell whether the
            // move checks. Castling is left out of the comparison.
            bool check = pos.attacks[enemy ^ 1][KingSquare(pos, enemy)].direct != 0;
            if (MoveKind(move) != kMoveCastle) {
                ASSERT_EQ(givesCheck != 0, check) << std::hex << move;
            }
            ++moves;
            if (legal && depth > 1) {
                Walk(pos, depth - 1);
            }
            UnmakeMove(pos);
        }
    }

    int moves = 0;
};

TEST_F(MoveTestAgreement, PseudoLegalityLegalityAndCheckAgreeWithMake)
{
    for (const PerftCase &c : kPerftCases) {
        SearchPosition &pos = Setup(c.fen);
        Walk(pos, 3);
    }
    EXPECT_GT(moves, 100000);
}

} // namespace

namespace {

// Every from-to pair of a position: IsPseudoLegalMove accepts exactly the generated moves
// (with the queen for promotions), when the side to move is not in check.
class PseudoLegalityCoverage : public EngineTest
{
protected:
    void Walk(SearchPosition &pos, int depth)
    {
        ScoredMove list[kMovesPerPly];
        ScoredMove *end = GenerateCaptures(pos, pos.sideToMove, 0, list);
        end = GenerateQuietMoves(pos, pos.sideToMove, 0, end);
        if (!InCheck(pos)) {
            std::set<MoveCode> generated;
            for (ScoredMove *m = list; m < end; ++m) {
                generated.insert(m->move);
            }
            // 4096 = 64 * 64 square pairs, with no kind bits set.
            for (int squares = 0; squares < 4096; ++squares) {
                MoveCode move = MoveCode(squares);
                bool accepted = IsPseudoLegalMove(pos, move) == 1;
                ASSERT_EQ(accepted, generated.count(move) == 1) << std::hex << squares << " gives " << move;
                ++checked;
            }
        }
        // The return stands after the comparison, so the last level is compared too: depth 2
        // covers the root and the positions one legal move away.
        if (depth <= 1) {
            return;
        }
        for (ScoredMove *m = list; m < end; ++m) {
            if (MakeMove(pos, m->move)) {
                Walk(pos, depth - 1);
            }
            UnmakeMove(pos);
        }
    }

    long checked = 0;
};

TEST_F(PseudoLegalityCoverage, AcceptsExactlyTheGeneratedMoves)
{
    for (const PerftCase &c : kPerftCases) {
        SearchPosition &pos = Setup(c.fen);
        Walk(pos, 2);
    }
    // At 4096 pairs a position, this needs at least 245 positions out of check (245 * 4096 =
    // 1003520).
    EXPECT_GT(checked, 1000000);
}

} // namespace

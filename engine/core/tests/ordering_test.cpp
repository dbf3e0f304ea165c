// Move ordering: the exchange estimate of a single move, the capture scores and the quiet-move
// scores with their special values and blended histories.
#include "engine_fixture.h"
#include "exchange.h"
#include "fen.h"
#include "makemove.h"
#include "movegen.h"
#include "ordering.h"
#include "searchstate.h"
#include "tables.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace engine;

class OrderingTest : public SearchCoreFixture
{
protected:
    MoveCode Legal(SearchPosition &pos, const char *text)
    {
        MoveCode m = ParseMoveText(text);
        EXPECT_TRUE(IsPseudoLegalMove(pos, m)) << text;
        return m;
    }
};

// Scores the quiet moves of the side to move as the main search does; returns the score of `move`
// less the score its generator gave it.
int QuietScoreOf(SearchPosition &pos, MoveCode move)
{
    ScoredMove list[256];
    ScoredMove *end = GenerateQuietMoves(pos, pos.sideToMove, 0, list);
    ScoredMove generated[256];
    std::copy(list, end, generated);
    ScoreQuietMoves(pos, pos.sideToMove, 0, 1, list, end);
    for (int i = 0; i < end - list; ++i)
        if ((list[i].move & kMoveSquaresMask) == (move & kMoveSquaresMask))
            return list[i].score - generated[i].score;
    ADD_FAILURE() << "move not generated";
    return 0;
}

struct Pieces
{
    int pawns = 0, knights = 0, bishops = 0, rooks = 0, queens = 0;
    bool king = false;
};

// The expected loss of a piece of `value` on a square with these attackers and defenders.
int LossOf(Pieces attackers, Pieces defenders, int value)
{
    const auto cls = [](Pieces p) {
        return ExchangeClassOfCounts(p.pawns, p.knights, p.bishops, p.rooks, p.queens, p.king);
    };
    const int e = g_exchangeTable[cls(attackers)][cls(defenders)];
    return 8 * e < value ? 8 * e - value : 0;
}

TEST_F(OrderingTest, ExchangeEstimateCountsThePiecesThatWillMeetOnTheSquare)
{
    struct Case
    {
        const char *fen;
        const char *move;
        Pieces enemy, own; // on the to-square once the move is made, as read off the board
        int value; // of the piece that stands there then
        int asQueen; // ExpectedLoss with every promotion counted as a queen: value, or 0 for the same
        const char *why;
    } cases[] = {
        {"4k3/8/4p3/8/4P3/2N5/8/4K3 w - - 0 1", "c3d5", {.pawns = 1}, {.pawns = 1}, 384, 0,
            "the knight no longer defends the square it goes to"},
        {"4k3/8/3p4/8/4P3/8/8/4RK2 w - - 0 1", "e4e5", {.pawns = 1}, {.rooks = 1}, 118, 0,
            "a push keeps nothing of the pawn's own; the rook behind it comes in"},
        {"4k3/8/2p5/3n4/4P3/8/8/3RK2b w - - 0 1", "e4d5", {.pawns = 1, .bishops = 1}, {.rooks = 1}, 118, 0,
            "the enemy bishop behind the capturing pawn comes in"},
        {"7r/1P5k/8/8/8/8/8/1R2K3 w - - 0 1", "b7b8q", {.rooks = 1}, {.rooks = 1}, 1152, 0,
            "a queen promotion counts as a queen, with the rook behind"},
        {"7r/1P5k/8/8/8/8/8/1R2K3 w - - 0 1", "b7b8n", {.rooks = 1}, {}, 118, 1152,
            "an under-promotion counts as the pawn, without the rook behind"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        SearchPosition &pos = Load(c.fen);
        const MoveCode move = Legal(pos, c.move);
        const int loss = LossOf(c.enemy, c.own, c.value);
        EXPECT_EQ(ExchangeLoss(pos, pos.sideToMove, move), loss);
        Pieces own = c.own;
        if (c.asQueen)
            own.rooks = 1;
        EXPECT_EQ(ExpectedLoss(pos, pos.sideToMove, move, true), c.asQueen ? LossOf(c.enemy, own, c.asQueen) : loss);
    }
    // A square the enemy does not attack costs nothing.
    SearchPosition &pos = Load("4k3/8/8/8/8/2N5/8/4K3 w - - 0 1");
    EXPECT_EQ(ExchangeLoss(pos, kWhite, Legal(pos, "c3d5")), 0);
}

TEST_F(OrderingTest, CaptureScoresAddTheLossTheCheckBonusAndAnEighthOfTheThreat)
{
    // Nxc7+ from two files and one rank off the king; the knight on b5 is attacked by the a6 pawn.
    SearchPosition &pos = Load("4k3/2p5/p7/1N6/8/8/8/4K3 w - - 0 1");
    const MoveCode capture = Legal(pos, "b5c7");
    ASSERT_GT(pos.threatValue[B5], 8);
    const int threat = pos.threatValue[B5] / 8;
    for (const int flags : {0, kOrderChecks}) {
        ScoredMove m {capture, 118};
        ScoreCaptures(pos, kWhite, flags, &m, &m + 1);
        EXPECT_EQ(m.score, 118 + (flags ? 4 * (2 - 3) + 44 : 0) + threat) << flags;
        EXPECT_EQ((m.move & kMoveCheckFlag) != 0, flags != 0) << flags;
    }
    // A promotion that already carries its check bit counts as a queen, g = 3 files to d8.
    SearchPosition &promotion = Load("3k4/6P1/8/8/8/8/8/4K3 w - - 0 1");
    ScoredMove m {MoveCode(Legal(promotion, "g7g8q") | kMoveCheckFlag), 1120};
    ScoreCaptures(promotion, kWhite, kOrderChecks, &m, &m + 1);
    EXPECT_EQ(m.score, 1120 + 4 * (5 - 3) + 44 + promotion.threatValue[G7] / 8);
    // Any promotion counts as a queen here, with the rook behind it.
    SearchPosition &under = Load("7r/1P5k/8/8/8/8/8/1R2K3 w - - 0 1");
    ScoredMove n {Legal(under, "b7b8n"), 0};
    ScoreCaptures(under, kWhite, 0, &n, &n + 1);
    EXPECT_EQ(n.score, LossOf({.rooks = 1}, {.rooks = 1}, 1152) + under.threatValue[B7] / 8);
    // Before Rxa5 the black rook reaches a5 only through the capturing rook: the square counts as
    // not attacked.
    SearchPosition &xray = Load("r3k3/8/R7/p7/8/8/8/4K3 w - - 0 1");
    ASSERT_EQ(xray.attacks[kBlack][A5].direct, 0u);
    ASSERT_NE(xray.attacks[kBlack][A5].xray, 0u);
    ScoredMove x {Legal(xray, "a6a5"), 118};
    ScoreCaptures(xray, kWhite, 0, &x, &x + 1);
    EXPECT_EQ(x.score, 118 + xray.threatValue[A6] / 8);
    // A capture onto a square the enemy attacks loses what the estimate says.
    SearchPosition &defended = Load("4k3/8/2p5/3p4/8/8/6Q1/4K3 w - - 0 1");
    ScoredMove q {Legal(defended, "g2d5"), 118};
    ScoreCaptures(defended, kWhite, 0, &q, &q + 1);
    EXPECT_EQ(q.score, 118 + LossOf({.pawns = 1}, {}, 1152) + defended.threatValue[G2] / 8);
}

TEST_F(OrderingTest, QuietScoresOfSpecialMovesAndOfHistoryNearTheThreshold)
{
    // Special moves: counter moves of the opponent's last move and the killers of the ply.
    SearchPosition &pos = Load("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    ThreadBlock &t = *MainThread;
    const struct
    {
        const char *move;
        int special;
    } specials[] = {{"g1f3", 0x7f80}, {"b1c3", 0x7e80}, {"e2e4", 0x7f00}, {"d2d4", 0x7e00}};
    pos.undoTop->historyIndex = uint16_t(52 + 64 * 1 + 384);
    pos.firstKillers[1] = uint16_t(HistoryIndexOf(pos, Legal(pos, specials[0].move)));
    pos.secondKillers[1] = uint16_t(HistoryIndexOf(pos, Legal(pos, specials[1].move)));
    t.counterMoves[pos.undoTop->historyIndex][0] = uint16_t(HistoryIndexOf(pos, Legal(pos, specials[2].move)));
    t.counterMoves[pos.undoTop->historyIndex][1] = uint16_t(HistoryIndexOf(pos, Legal(pos, specials[3].move)));
    for (const auto &s : specials) {
        const MoveCode code = Legal(pos, s.move);
        EXPECT_EQ(QuietScoreOf(pos, code), s.special - 30000) << s.move;
        EXPECT_EQ(t.history[HistoryIndexOf(pos, code)], NeutralHistory) << s.move << " restored";
    }

    // Nc3 steps into the d4 pawn's attack: with the blended history at 16000 or less the history
    // shrinks by 128 and the loss counts; above it the history stands alone. The continuation rows
    // of a set-up position read as neutral.
    SearchPosition &attacked = Load("4k3/8/8/8/3p4/8/8/1N2K3 w - - 0 1");
    attacked.firstKillers[1] = attacked.secondKillers[1] = 0;
    const MoveCode move = Legal(attacked, "b1c3");
    const int loss = LossOf({.pawns = 1}, {}, 384);
    ASSERT_LT(loss, 0);
    const struct
    {
        int history, blended;
        bool shrinks;
    } rows[] = {{16000, 15999, true}, {16004, 16000, true}, {16008, 16001, false}};
    for (const auto &r : rows) {
        t.history[HistoryIndexOf(attacked, move)] = uint16_t(r.history);
        const int expected = r.shrinks ? r.blended / 128 + loss : r.blended;
        EXPECT_EQ(QuietScoreOf(attacked, move), expected - 30000) << r.history;
    }
}

TEST_F(OrderingTest, HistoryBlendsTheContinuationsOfOneTwoAndFourPliesBack)
{
    SearchPosition &pos = Load("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    for (const char *m : {"g1f3", "g8f6", "f3g1", "f6g8"})
        ASSERT_TRUE(MakeMove(pos, Legal(pos, m)));
    ThreadBlock &t = *MainThread;
    pos.firstKillers[1] = pos.secondKillers[1] = 0;
    const MoveCode move = Legal(pos, "e2e4");
    const int target = E4 + 64 * (kPawn - 1) + 384 * kWhite;
    const struct
    {
        int history, rows[4]; // by plies back 1, 2, 3, 4
        int blended;
    } cases[] = {
        {3000, {1000, 2000, 30000, 4000}, (3000 + 1000 + 2000 + 4000) / 4},
        {10000, {40000, 40000, 0, 40000}, 32128}, // a sum above 129023
    };
    for (const auto &c : cases) {
        t.history[HistoryIndexOf(pos, move)] = uint16_t(c.history);
        for (int back = 0; back < 4; ++back) {
            const int index = pos.undoTop[-back].historyIndex;
            ASSERT_NE(index, 0);
            t.continuation[index][target] = uint16_t(c.rows[back]);
        }
        EXPECT_EQ(QuietScoreOf(pos, move), c.blended - 30000) << c.history;
    }
    for (int i = 0; i < 4; ++i)
        UnmakeMove(pos);
}

} // namespace

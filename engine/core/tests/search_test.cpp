// The search side of the core in-process: evaluation frame, ordering, history rule, node search.
#include "engine_fixture.h"
#include "eval.h"
#include "fen.h"
#include "makemove.h"
#include "matethreat.h"
#include "movegen.h"
#include "ordering.h"
#include "rootsearch.h"
#include "nodesearch.h"
#include "searchcore.h"
#include "searchstate.h"
#include "searchsupport.h"
#include "setup.h"
#include "state.h"
#include "tt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

using namespace engine;

class SearchCoreTest : public SearchCoreFixture
{
protected:
    void SetUp() override
    {
        SearchCoreFixture::SetUp();
        Search.silent = true;
        Search.drawValue[0] = Search.drawValue[1] = 0;
    }
    void TearDown() override
    {
        Search.silent = false;
        SearchCoreFixture::TearDown();
    }
    MoveCode Move(const char *text)
    {
        MoveCode m = ParseMoveText(text);
        EXPECT_TRUE(IsPseudoLegalMove(RootPosition(), m)) << text;
        return m;
    }
};

TEST_F(SearchCoreTest, StartPositionIsBalancedMaterial)
{
    SearchPosition &pos = Load("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(Evaluate(pos, 1, 128, -16384, 16384), 12);
    EXPECT_EQ(pos.undoTop->flags & kVerdictMask, 0u);
}

TEST_F(SearchCoreTest, DeadDrawsAndStalemateShortcut)
{
    struct Case
    {
        const char *fen;
        uint32_t verdict;
        int score;
    } cases[] = {
        {"8/8/4k3/8/8/3NK3/8/8 w - - 0 1", kVerdictDeadDraw, (384 >> 7)}, // king and knight
        {"8/8/4k3/8/8/3NK3/8/8 b - - 0 1", kVerdictDeadDraw, -(384 >> 7)},
        {"8/8/8/8/8/8/8/k1K5 w - - 0 1", kVerdictDeadDraw, 0}, // bare kings
        // Black king boxed in, pawns blocked, not in check: stalemate without search.
        {"7k/5Q2/8/8/p7/P7/8/6K1 b - - 0 1", kVerdictStalemate, 0},
    };
    for (const auto &c : cases) {
        SearchPosition &pos = Load(c.fen);
        EXPECT_EQ(Evaluate(pos, 1, 128, -16384, 16384), c.score) << c.fen;
        EXPECT_EQ(pos.undoTop->flags & kVerdictMask, c.verdict) << c.fen;
    }
}

TEST_F(SearchCoreTest, TwoKnightsAgainstCorneredKingIsExactlyTheDrawValue)
{
    Search.drawValue[0] = 7;
    SearchPosition &pos = Load("k7/8/8/8/8/3NN3/8/4K3 w - - 0 1");
    EXPECT_EQ(Evaluate(pos, 1, 128, -16384, 16384), 7);
    EXPECT_EQ(pos.undoTop->flags & kVerdictMask, 0u);
}

TEST_F(SearchCoreTest, LargeScoresAreCompressed)
{
    // Two queens and more against a bare king: far above 4096 before compression.
    SearchPosition &pos = Load("k7/8/8/8/8/8/2NNBB2/1QQRRK2 w - - 0 1");
    const int score = Evaluate(pos, 1, 128, -16384, 16384);
    const int raw = pos.valueSum[0] - pos.valueSum[1] + 12;
    EXPECT_LT(score, raw);
    EXPECT_GT(score, 4096);
    // Room for the positional terms too (mobility of the heavy pieces, king safety, mop-up).
    EXPECT_LE(score, 4096 + (raw + 1600 - 4096) / 4);
}

// The frame's own arithmetic, with the positional terms detached: the material codes the table
// cannot hold, the scale pulling towards the draw value, compression, the lazy exit.
TEST_F(SearchCoreTest, FrameStepsWithoutThePositionalTerms)
{
    struct Case
    {
        const char *what, *fen;
        int whiteDraw, depth, alpha, score;
        uint32_t verdict;
    } cases[] = {
        // 2304 + 12 - 64 for the second queen; the fallback adds nothing; kings e1/e8: 100 - (112 + 24).
        {"two queens", "4k3/8/8/8/8/8/8/2QQK3 w - - 0 1", 0, 128, -16384, 2252 - 36, 0},
        // Both bishops on light squares are one light bishop: a single minor piece, a dead draw.
        {"two light bishops", "4k3/8/8/8/8/8/8/1B2KB2 w - - 0 1", 0, 128, -16384, 768 >> 7, kVerdictDeadDraw},
        {"two light bishops, draw value", "4k3/8/8/8/8/8/8/1B2KB2 w - - 0 1", 9, 128, -16384, 9 + 6,
            kVerdictDeadDraw},
        // Rook against rook, scale 1: 12 - ((12 + 40) * 15) / 16, pulled to the draw value -40.
        {"rook against rook, scale 1", "r3k3/8/8/8/8/8/8/4K2R w - - 0 1", -40, 128, -16384, 12 - 48, 0},
        // Black's 12 is -12 for White: -12 - ((-12 + 40) * 15) / 16 = -38, 38 for Black.
        {"rook against rook, Black to move", "r3k3/8/8/8/8/8/8/4K2R b - - 0 1", -40, 128, -16384, 38, 0},
        // 5020 + 12 - 64, fallback 16 (two rooks -26, bishop pair 74, knight pair -32), kings -13:
        // 4971 compressed to 4096 + 875 / 4.
        {"compression", "k7/8/8/8/8/8/2NNBB2/1QQRRK2 w - - 0 1", 0, 128, -16384, 4096 + 875 / 4, 0},
        // At depth 0 a window far above the score takes the estimate 16 - (previous evaluation + gain).
        {"lazy exit", "4k3/8/8/8/8/8/8/2QQK3 w - - 0 1", 0, 0, 5000, 16 - 100, 0},
    };
    const auto positional = EvaluatePositionalHook;
    EvaluatePositionalHook = nullptr;
    for (const Case &c : cases) {
        Search.drawValue[0] = c.whiteDraw;
        Search.drawValue[1] = -c.whiteDraw;
        SearchPosition &pos = Load(c.fen);
        (pos.undoTop - 1)->staticEval = 100;
        (pos.undoTop - 1)->flags = 0;
        pos.lastGain = 0;
        EXPECT_EQ(Evaluate(pos, 1, c.depth, c.alpha, c.alpha + 1), c.score) << c.what;
        EXPECT_EQ(pos.undoTop->flags & kVerdictMask, c.verdict) << c.what;
    }
    EvaluatePositionalHook = positional;
}

// Blocked pawns and a boxed-in king: stalemate without search, worth the side's draw value.
TEST_F(SearchCoreTest, StalemateShortcutGivesTheDrawValueOfTheSideToMove)
{
    Search.drawValue[0] = -23;
    Search.drawValue[1] = 23;
    SearchPosition &pos = Load("7k/5Q2/8/8/p7/P7/8/6K1 b - - 0 1");
    EXPECT_EQ(Evaluate(pos, 1, 128, -16384, 16384), 23);
    EXPECT_EQ(pos.undoTop->flags & kVerdictMask, kVerdictStalemate);
    EXPECT_EQ(pos.undoTop->staticEval, 23);
}

TEST_F(SearchCoreTest, CaptureOfDefendedQueenByPawnSortsFirstLosingCaptureLast)
{
    // White pawn takes a defended queen on d5; the white queen can take a pawn defended by a pawn.
    SearchPosition &pos = Load("4k3/8/2p5/3q4/4P3/8/6Q1/4K3 w - - 0 1");
    ScoredMove list[256];
    ScoredMove *end = GenerateCaptures(pos, 0, 0, list);
    end = GenerateQuietMoves(pos, 0, 0, end);
    ScoreQuietMoves(pos, 0, 0, 1, list, end);
    int pawnTakesQueen = -99999, queenTakesPawn = 99999, bestQuiet = -99999, worstQuiet = 99999;
    for (ScoredMove *m = list; m < end; ++m) {
        const int from = MoveFrom(m->move), to = MoveTo(m->move);
        if (from == E4 && to == D5)
            pawnTakesQueen = m->score;
        else if (m->move & kMoveCapture && from == G2)
            queenTakesPawn = m->score;
        else if (!(m->move & (kMoveCapture | 0x2000))) {
            bestQuiet = std::max<int>(bestQuiet, m->score);
            worstQuiet = std::min<int>(worstQuiet, m->score);
        }
    }
    EXPECT_GT(pawnTakesQueen, bestQuiet);
    EXPECT_GE(pawnTakesQueen, 30003 + 1152 - 100);
    if (queenTakesPawn != 99999) {
        EXPECT_LT(queenTakesPawn, worstQuiet);
    }
}

TEST_F(SearchCoreTest, KillersSortAboveOrdinaryQuietMoves)
{
    SearchPosition &pos = Load("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const MoveCode first = Move("g1f3"), second = Move("b1c3");
    pos.firstKillers[1] = uint16_t(HistoryIndexOf(pos, first));
    pos.secondKillers[1] = uint16_t(HistoryIndexOf(pos, second));
    ScoredMove list[256];
    ScoredMove *end = GenerateQuietMoves(pos, 0, 0, list);
    const uint16_t before = MainThread->history[HistoryIndexOf(pos, first)];
    ScoreQuietMoves(pos, 0, 0, 1, list, end);
    int firstScore = 0, secondScore = 0, others = -99999;
    for (ScoredMove *m = list; m < end; ++m) {
        if ((m->move & kMoveSquaresMask) == (first & kMoveSquaresMask))
            firstScore = m->score;
        else if ((m->move & kMoveSquaresMask) == (second & kMoveSquaresMask))
            secondScore = m->score;
        else
            others = std::max<int>(others, m->score);
    }
    EXPECT_GT(firstScore, secondScore);
    EXPECT_GT(secondScore, others);
    EXPECT_LT(firstScore, 30003);
    EXPECT_EQ(MainThread->history[HistoryIndexOf(pos, first)], before) << "special values are restored";
}

TEST_F(SearchCoreTest, OrderedGenerationGivesTheScoresOfScoringTheGeneratedList)
{
    // Positions with castlings, promotions, pieces and pawns moving into attacked squares, and checks;
    // the histories random, with counter moves and killers among the moves.
    const char *fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
        "2r1k3/1P3ppp/8/3n4/2B5/4q3/5PPP/R3K2R w KQ - 0 1",
        "4k3/8/8/1b6/8/8/3P4/R3K2R w KQ - 0 1",
    };
    std::mt19937 random(7);
    for (const char *fen : fens) {
        SCOPED_TRACE(fen);
        SearchPosition &pos = Load(fen);
        ThreadBlock &t = *MainThread;
        for (auto &h : t.history)
            h = uint16_t(random() % 32001);
        for (auto &row : t.continuation)
            for (auto &c : row)
                c = uint16_t(random() % 32001);
        const int side = pos.sideToMove;
        ScoredMove reference[256];
        ScoredMove *referenceEnd;
        if (InCheck(pos)) {
            int out = 0;
            referenceEnd = GenerateEvasions(pos, side, kOrderUnderpromotions, &out, reference);
        } else {
            referenceEnd = GenerateCaptures(pos, side, kOrderUnderpromotions, reference);
            referenceEnd = GenerateQuietMoves(pos, side, kOrderUnderpromotions, referenceEnd);
        }
        const int count = int(referenceEnd - reference);
        ASSERT_GE(count, 4);
        pos.undoTop->historyIndex = uint16_t(5 + 64 * 2 + 384 * (side ^ 1));
        t.counterMoves[pos.undoTop->historyIndex][0] = uint16_t(HistoryIndexOf(pos, reference[count - 1].move));
        t.counterMoves[pos.undoTop->historyIndex][1] = uint16_t(HistoryIndexOf(pos, reference[count / 2].move));
        pos.firstKillers[1] = uint16_t(HistoryIndexOf(pos, reference[count - 2].move));
        pos.secondKillers[1] = uint16_t(HistoryIndexOf(pos, reference[count / 3].move));

        // The node's classes: 9 for evasions, 3 (with the mover's threat value) otherwise.
        ScoreQuietMoves(pos, side, InCheck(pos) ? 9 : 3, 1, reference, referenceEnd);
        ScoredMove ordered[256];
        ScoredMove *orderedEnd = GenerateOrderedMoves(pos, 1, InCheck(pos), ordered);
        ASSERT_EQ(orderedEnd - ordered, count);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(ordered[i].move, reference[i].move) << i;
            EXPECT_EQ(ordered[i].score, reference[i].score) << i;
        }
    }
}

TEST(HistoryRuleTest, BonusAndMalusStayWithinBounds)
{
    struct Case
    {
        uint16_t value;
        int amount;
        bool bonus;
        uint16_t expected;
    } cases[] = {
        {16000, 1568, true, 17568},
        {16000, 1568, false, 14432},
        {32000, 1568, true, 32000},
        {0, 1568, false, 0},
        {16000, 1344, true, 17344},
    };
    for (const auto &c : cases) {
        uint16_t v = c.value;
        if (c.bonus)
            HistoryBonus(v, c.amount);
        else
            HistoryMalus(v, c.amount);
        EXPECT_EQ(v, c.expected);
    }
    EXPECT_EQ(HistoryAmount(7, 0), 1568);
    EXPECT_EQ(HistoryAmount(6, 0), 1344);
}

// The pick works in vectors of four with a tail taken from the list's end: every length up to a
// few vectors, scores from a narrow range (many ties) and from the whole range, must give the
// plain scan's sequence, the first of equal scores first.
TEST(MovePickTest, PicksAsAPlainScanForEveryLengthAndTie)
{
    std::mt19937 random(7);
    for (const int range : {3, 65536}) {
        for (int n = 1; n <= 41; ++n) {
            for (int round = 0; round < 20; ++round) {
                ScoredMove picked[64], plain[64];
                for (int i = 0; i < n; ++i) {
                    plain[i].move = uint16_t(random());
                    plain[i].score = int16_t(range == 65536 ? int(random() % 65536) - 32768
                                                            : int(random() % range) * 100 - 100);
                    picked[i] = plain[i];
                }
                for (int at = 0; at < n; ++at) {
                    int best = at;
                    for (int i = at + 1; i < n; ++i)
                        if (plain[i].score > plain[best].score)
                            best = i;
                    std::swap(plain[at], plain[best]);
                    ASSERT_EQ(detail::PickBest(picked + at, picked + n), picked + at);
                    ASSERT_EQ(picked[at].move, plain[at].move) << "length " << n << " pick " << at;
                    ASSERT_EQ(picked[at].score, plain[at].score);
                }
            }
        }
    }
}

TEST(ReductionTableTest, KnownEntries)
{
    EXPECT_EQ(LateMoveReduction(2, 40), 0);
    EXPECT_EQ(LateMoveReduction(3, 10), 2);
    EXPECT_EQ(LateMoveReduction(3, 11), 4);
    EXPECT_EQ(LateMoveReduction(12, 63), 12);
    EXPECT_EQ(LateMoveReduction(40, 70), 14);
    EXPECT_EQ(LateMoveReduction(3, 0), 0);
}

TEST_F(SearchCoreTest, NodesAtTheMaximumPlyReturnTheStaticEvaluation)
{
    SearchPosition &pos = Load("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    PrepareThreadForSearch(pos);
    const int stat = Evaluate(pos, MaxSearchPly, 0, -8192, 8192);
    EXPECT_EQ(SearchNode(pos, MaxSearchPly, 30, 0, -8192, 8192, 0, 0), stat);
    EXPECT_EQ(QuiescenceSearch(pos, MaxSearchPly + 5, -3, -8192, 8192, 0, 0),
        Evaluate(pos, MaxSearchPly + 5, -3, -8192, 8192));
    // Just below the limit a deep search still stays inside the per-ply arrays.
    const int v = SearchNode(pos, MaxSearchPly - 3, 6, 0, -8192, 8192, 0, 0);
    EXPECT_GT(v, -8192);
    EXPECT_LT(v, 8192);
}

TEST_F(SearchCoreTest, RepetitionInsideTheSearchIsADraw)
{
    // The root is a position of the game: coming back to it once is no repetition yet. A position
    // first reached inside the search repeats at its first return.
    SearchPosition &pos = Load("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    g_rootPly = int(pos.ply);
    const struct
    {
        const char *move;
        bool repetition;
    } line[] = {
        {"a1a2", false}, {"e8d8", false}, {"a2a1", false}, {"d8e8", false}, // back at the root
        {"a1a2", true}, // the position after a1a2 again
        {"e8d8", true},
    };
    for (const auto &step : line) {
        ASSERT_TRUE(MakeMove(pos, Move(step.move)));
        EXPECT_EQ(IsRepetition(pos, g_rootPly), step.repetition) << "after " << step.move;
    }
    for (size_t i = 0; i < std::size(line); ++i)
        UnmakeMove(pos);
    EXPECT_FALSE(IsRepetition(pos, g_rootPly));
}

TEST_F(SearchCoreTest, ThreatsThatUndoTheLastMoveAreNotConnected)
{
    SearchPosition &pos = Load("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1");
    MoveCode last = Move("g1f3");
    ASSERT_TRUE(MakeMove(pos, last));
    pos.undoTop->flags |= 0x10; // a safe move
    EXPECT_EQ(ThreatConnects(pos, *pos.undoTop, MakeMoveCode(F3, G1)), 0);
    // The knight moving on to attack something is connected to its last move.
    EXPECT_EQ(ThreatConnects(pos, *pos.undoTop, MakeMoveCode(F3, E5)), 1);
    UnmakeMove(pos);
}

TEST_F(SearchCoreTest, QuietMoveRepetitionTest)
{
    SearchPosition &pos = Load("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    g_rootPly = int(pos.ply);
    for (const char *m : {"a1a2", "e8d8", "a2a1"}) {
        MoveCode code = Move(m);
        ASSERT_TRUE(MakeMove(pos, code));
    }
    EXPECT_EQ(CheckMoveRepetition(pos, Move("d8e8")), 1) << "back to the root, a position of the game";
    EXPECT_EQ(CheckMoveRepetition(pos, Move("d8d7")), 0);
    ASSERT_TRUE(MakeMove(pos, Move("d8e8")));
    EXPECT_EQ(CheckMoveRepetition(pos, Move("a1a2")), 2) << "a position reached inside the search";
    for (int i = 0; i < 4; ++i)
        UnmakeMove(pos);
    // Played in the game instead: one earlier occurrence before the root.
    for (const char *m : {"a1a2", "e8d8", "a2a1"}) {
        MoveCode code = Move(m);
        ASSERT_TRUE(ApplyGameMove(RootPosition().sideToMove, code));
    }
    SearchPosition &root = RootPosition();
    g_rootPly = int(root.ply);
    EXPECT_EQ(CheckMoveRepetition(root, Move("d8e8")), 1);
    // Once more in the game: the root is the start position again, and a search that comes back to
    // it finds it for the third time.
    ASSERT_TRUE(ApplyGameMove(root.sideToMove, Move("d8e8")));
    SearchPosition &again = RootPosition();
    g_rootPly = int(again.ply);
    for (const char *m : {"a1a2", "e8d8", "a2a1"})
        ASSERT_TRUE(MakeMove(again, Move(m)));
    EXPECT_EQ(CheckMoveRepetition(again, Move("d8e8")), 2);
    for (int i = 0; i < 3; ++i)
        UnmakeMove(again);
}

TEST_F(SearchCoreTest, RepetitionBeforeTheRootNeedsTwoEarlierOccurrences)
{
    Load("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    const char *cycle[] = {"a1a2", "e8d8", "a2a1", "d8e8"};
    auto play = [this](const char *m) {
        SearchPosition &pos = RootPosition();
        MoveCode code = Move(m);
        ASSERT_TRUE(ApplyGameMove(pos.sideToMove, code));
    };
    for (const char *m : cycle)
        play(m);
    // The start position has occurred twice in the game now; once more only inside the search.
    SearchPosition &pos = RootPosition();
    g_rootPly = int(pos.ply);
    for (int i = 0; i < 4; ++i) {
        MoveCode code = Move(cycle[i]);
        ASSERT_TRUE(MakeMove(pos, code));
        if (i == 1) {
            // After two plies: the position after a1a2 e8d8 occurred once before the root.
            EXPECT_FALSE(IsRepetition(pos, g_rootPly));
        }
    }
    EXPECT_TRUE(IsRepetition(pos, g_rootPly)) << "the root position comes back inside the search";
    for (int i = 0; i < 4; ++i)
        UnmakeMove(pos);
    // Play the cycle once more in the game: now the start position has two earlier occurrences.
    for (const char *m : cycle)
        play(m);
    SearchPosition &again = RootPosition();
    g_rootPly = int(again.ply) + 4; // pretend the search started here
    EXPECT_TRUE(IsRepetition(again, int(again.ply)));
}

// The evaluation of 6rk/p5pp/8/6N1/8/8/8/Q5K1 after a7a6 stores Nf7 mate as the threat of White.
constexpr const char *kSmotherFen = "6rk/p5pp/8/6N1/8/8/8/Q5K1 b - - 0 1";

TEST_F(SearchCoreTest, QuiescenceTriesTheStoredThreatWhereItGeneratesNoChecks)
{
    SearchPosition &pos = Load(kSmotherFen);
    PrepareThreadForSearch(pos);
    ASSERT_TRUE(MakeMove(pos, Move("a7a6")));
    // Black's side bit: White generates captures only, and Nf7 is none.
    EXPECT_EQ(QuiescenceSearch(pos, 2, -1, -8192, 8192, 0x2, 0), 8190);
    EXPECT_EQ(pos.undoTop->flags & kUndoThreatMoveStored, kUndoThreatMoveStored);
    UnmakeMove(pos);
}

TEST_F(SearchCoreTest, NodeSearchAnswersTheStoredThreatFirst)
{
    SearchPosition &pos = Load(kSmotherFen);
    PrepareThreadForSearch(pos);
    ASSERT_TRUE(MakeMove(pos, Move("a7a6")));
    EXPECT_EQ(SearchNode(pos, 2, 1, 0, -8192, 8192, 0, 0), 8190);
    // The first entry of the ply's list is the first move searched: the stored threat, not a capture.
    EXPECT_EQ(MainThread->moves[2][0].move & kMoveSquaresMask, MakeMoveCode(G5, F7));
    UnmakeMove(pos);
}

TEST_F(SearchCoreTest, QuiescenceKeepsTheMaximumGainOfTheLastQuietMove)
{
    SearchPosition &pos = Load("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    PrepareThreadForSearch(pos);
    const int before = Evaluate(pos, 1, 0, -8192, 8192);
    ASSERT_TRUE(MakeMove(pos, Move("f1c4")));
    const int index = pos.undoTop->historyIndex;
    MainThread->maxGain[index] = -3000;
    QuiescenceSearch(pos, 2, 0, -8192, 8192, 0, 0);
    ASSERT_NE(pos.undoTop->flags & kEvalComputed, 0u);
    EXPECT_EQ(MainThread->maxGain[index], -(before + pos.undoTop->staticEval));
    UnmakeMove(pos);
}

TEST_F(SearchCoreTest, QuiescenceBeyondTheEvaluationPlyLimitReturnsTheEvaluation)
{
    // White could win the queen; past the limit the node answers with its evaluation alone.
    SearchPosition &pos = Load("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
    PrepareThreadForSearch(pos);
    const int limit = g_eval.evalPlyLimit;
    g_eval.evalPlyLimit = 4;
    const int v = QuiescenceSearch(pos, 6, 0, -8192, 8192, 0, 0);
    EXPECT_NE(pos.undoTop->flags & kBeyondPlyLimit, 0u);
    EXPECT_EQ(v, Evaluate(pos, 6, 0, -8192, 8192));
    g_eval.evalPlyLimit = limit;
}

TEST_F(SearchCoreTest, QuiescenceStoresTheSingleReplyOfACheck)
{
    // Ra1+ leaves only Rc1, covered by the rook on c8.
    SearchPosition &pos = Load("2R5/7k/8/8/8/8/r1R3PP/7K b - - 0 1");
    PrepareThreadForSearch(pos);
    tt::Hash.enabled = true;
    ASSERT_TRUE(MakeMove(pos, Move("a2a1")));
    EXPECT_GT(QuiescenceSearch(pos, 2, 0, -8192, 8192, 0, 0), -7800);
    tt::ProbeResult r {};
    ASSERT_TRUE(tt::Probe(pos.sideToMove, uint32_t(pos.key), uint32_t(pos.key >> 32), 2, r));
    EXPECT_EQ(r.move, MakeMoveCode(C2, C1));
    EXPECT_NE(r.flags & tt::SingleReply, 0u);
    UnmakeMove(pos);
    tt::Hash.enabled = false;
}

TEST_F(SearchCoreTest, QuiescenceGeneratesChecksByDepthAndByTheMarksOfTheKing)
{
    // Ra8 mates at once, but only where the node generates quiet checks.
    const struct
    {
        int q, flags;
        uint32_t marks; // of White's king in the node's record
        bool checks;
    } cases[] = {
        {0, 0, 0, true},
        {-1, 0x4, 0, true}, // the narrower class after a full-width node
        {0, 0x2, 0, false}, // Black has raised alpha above: captures only
        {-2, 0, 0, false},
        {-2, 0, KingDangerBit(kWhite), true},
        {-3, 0, KingDangerBit(kWhite), true},
        {-4, 0, KingDangerBit(kWhite), false},
        // A mating check of the own king lowers the stand pat by 416 once a full-width node is on
        // the path.
        {-5, 0x4, MatingCheckBit(kWhite), true},
        {-6, 0x4, MatingCheckBit(kWhite), false},
    };
    for (const auto &c : cases) {
        SearchPosition &pos = Load("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
        PrepareThreadForSearch(pos);
        const int e = Evaluate(pos, 1, c.q, -8192, 8192);
        pos.undoTop->flags |= c.marks;
        const int v = QuiescenceSearch(pos, 1, c.q, -8192, 8192, c.flags, 0);
        EXPECT_EQ(v, c.checks ? 8193 - 2 : e - ((c.marks & MatingCheckBit(kWhite)) ? 416 : 0)) << c.q << " " << c.flags << " " << c.marks;
    }
}

TEST_F(SearchCoreTest, QuiescenceCountsAnUnsearchedCaptureOnlyUpToAlpha)
{
    // Qxd5 loses the queen and is not searched; below the window its estimate e + gain still lifts
    // the result above the stand pat, but never above alpha.
    SearchPosition &pos = Load("4k3/8/2p5/3p4/8/8/6Q1/4K3 w - - 0 1");
    PrepareThreadForSearch(pos);
    tt::Hash.enabled = true;
    const int e = Evaluate(pos, 1, 0, -8192, 8192);
    ASSERT_EQ(pos.undoTop->evalDetail, 0);
    const int alpha = e - 1100;
    detail::StoreHash(pos, tt::UpperBound, e - 1200, 0, 1, 0);
    // Black's side bit: White generates the capture only.
    const int v = QuiescenceSearch(pos, 1, 0, alpha, e + 100, 0x2, 0);
    const ScoredMove &capture = MainThread->moves[1][0];
    ASSERT_EQ(capture.move & kMoveSquaresMask, MakeMoveCode(G2, D5));
    ASSERT_LT(capture.score, -32);
    ASSERT_GT(e + capture.score + 32, alpha);
    EXPECT_EQ(v, alpha);
    tt::Hash.enabled = false;
}

TEST_F(SearchCoreTest, QuiescenceLineMarksTheChecksItPlays)
{
    // Rxe2+ takes with check; with Black's side bit the captures are generated without check
    // detection, and the line still shows the check.
    for (const int flags : {0, 0x2}) {
        SearchPosition &pos = Load("4k3/8/8/8/8/8/4r3/4RK2 w - - 0 1");
        PrepareThreadForSearch(pos);
        QuiescenceSearch(pos, 1, 0, -8192, 8192, flags, 0);
        EXPECT_EQ(MainThread->pv[1][0], MakeMoveCode(E1, E2, kMoveCapture) | kMoveCheckFlag) << flags;
    }
}

TEST_F(SearchCoreTest, QuiescenceTakesARepetitionWhenTheDrawBeatsItsBest)
{
    // Black, a rook down, checks only onto squares a white rook holds; Re1+ repeats the position
    // it reached two moves earlier. It is searched, and scores the draw, only while the draw value
    // of Black exceeds what Black has.
    for (const int drawValue : {0, 150, -2000}) {
        SearchPosition &pos = Load("7R/8/2k5/8/4r3/8/8/R6K b - - 0 1");
        PrepareThreadForSearch(pos);
        g_rootPly = int(pos.ply);
        Search.drawValue[kBlack] = drawValue;
        Search.drawValue[kWhite] = -drawValue;
        for (const char *m : {"e4e1", "h1h2", "e1e4", "h2h1"})
            ASSERT_TRUE(MakeMove(pos, Move(m))) << m;
        ASSERT_EQ(CheckMoveRepetition(pos, Move("e4e1")), 2);
        const int e = Evaluate(pos, 5, 0, -8192, 8192);
        ASSERT_LT(e, -300);
        const int v = QuiescenceSearch(pos, 5, 0, -8192, 8192, 0, 0);
        EXPECT_EQ(v, drawValue > e ? drawValue : e) << drawValue;
        for (int i = 0; i < 4; ++i)
            UnmakeMove(pos);
    }
    Search.drawValue[kBlack] = Search.drawValue[kWhite] = 0;
}

TEST_F(SearchCoreTest, CheckWithoutALegalEvasionIsMateInBothSearches)
{
    // Back-rank mate: whatever evasion a generator offers is illegal.
    SearchPosition &pos = Load("6k1/8/8/8/8/8/r4PPP/6K1 b - - 0 1");
    PrepareThreadForSearch(pos);
    ASSERT_TRUE(MakeMove(pos, Move("a2a1")));
    EXPECT_EQ(QuiescenceSearch(pos, 2, 0, -8192, 8192, 0, 0), 2 - 8193);
    EXPECT_EQ(QuiescenceSearch(pos, 2, -10, -8192, 8192, 0, 0), 2 - 8193);
    EXPECT_EQ(SearchNode(pos, 2, 3, 0, -8192, 8192, 0, 0), 2 - 8193);
    UnmakeMove(pos);
}

TEST_F(SearchCoreTest, ACaptureFromTheTableIsSearchedFirstInBothSearches)
{
    // exd5 takes a queen and orders first, unless the table names Rxh7.
    SearchPosition &pos = Load("4k3/7r/8/3q4/4P3/8/8/4K2R w - - 0 1");
    PrepareThreadForSearch(pos);
    tt::Hash.enabled = true;
    for (const bool quiescence : {false, true}) {
        tt::ClearHash(false, pos.key);
        detail::StoreHash(pos, tt::LowerBound, 0, 0, 1, MakeMoveCode(H1, H7));
        if (quiescence)
            QuiescenceSearch(pos, 1, 0, -8192, 8192, 0, 0);
        else
            SearchNode(pos, 1, 1, 0, -8192, 8192, 0, 0);
        EXPECT_EQ(MainThread->moves[1][0].move & kMoveSquaresMask, MakeMoveCode(H1, H7)) << quiescence;
    }
    tt::Hash.enabled = false;
}

TEST(MoveClassTest, OnlyCapturesAndQueenPromotionsAreTacticalForReductions)
{
    // Kinds 6 and 7 (rook and bishop promotions) carry the capture bit of kind 4 in their code.
    const struct
    {
        uint16_t kind;
        bool quiet;
    } cases[] = {
        {kMoveQuiet, true}, {kMoveCastle, true}, {kMovePromoteQueen, false}, {kMovePromoteKnight, true},
        {kMoveCapture, false}, {kMoveEnPassant, false}, {kMovePromoteRook, true}, {kMovePromoteBishop, true},
    };
    for (const auto &c : cases) {
        const MoveCode move = MakeMoveCode(B7, A8, c.kind);
        EXPECT_EQ(detail::IsQuietForReduction(move), c.quiet) << std::hex << c.kind;
        EXPECT_EQ(detail::IsQuietForReduction(MoveCode(move | kMoveCheckFlag)), c.quiet) << std::hex << c.kind;
    }
}

// A quiet hash move that parries a threat right after the opponent raised one answers a threat with
// a threat: with "Combinations" on it is extended a whole ply at once, off by half a ply carried on.
TEST_F(SearchCoreTest, CombinationsExtendAThreatAnsweredAtOnce)
{
    for (const int nodeType : {0, -1}) {
        for (const bool combinations : {false, true}) {
            // The knight, attacked by a pawn, steps away to safety.
            SearchPosition &pos = Load("4k3/8/8/3p4/4N3/8/8/4K3 w - - 0 1");
            MainThread->settings.combinations = combinations;
            pos.undoTop->flags |= detail::kUndoRaisesThreat;
            pos.undoTop->staticEval = 0;
            ASSERT_EQ(MakeMove(pos, Move("Nf2")), 1);
            pos.undoTop->flags |= detail::kUndoHashMove;
            int carry = 0;
            const int ext = ClassifyMove(pos, -8192, carry, nodeType);
            EXPECT_TRUE(pos.undoTop->flags & detail::kUndoEasesThreat) << nodeType;
            EXPECT_EQ(ext, combinations ? 1 : 0) << nodeType << " " << combinations;
            EXPECT_EQ(carry, combinations ? 0 : 1) << nodeType << " " << combinations;
            UnmakeMove(pos);
        }
    }
    MainThread->settings.combinations = 0;
}

// A free passed pawn two steps from promotion is flagged; a pawn beside it on the next file does not
// stop it, one in front of it on that file does. Both sides, both neighbouring files.
TEST_F(SearchCoreTest, PassedPawnPushIsStoppedOnlyByPawnsInFrontOfIt)
{
    const struct
    {
        const char *fen, *move;
        bool passed;
    } cases[] = {
        {"4k3/8/5p2/8/4P3/8/8/4K3 w - - 0 1", "e4e5", false}, // three steps: not flagged
        {"4k3/8/5p2/4P3/8/8/8/4K3 w - - 0 1", "e5e6", true}, // beside, higher file
        {"4k3/8/3p4/4P3/8/8/8/4K3 w - - 0 1", "e5e6", true}, // beside, lower file
        {"4k3/5p2/8/4P3/8/8/8/4K3 w - - 0 1", "e5e6", false}, // in front
        {"4k3/8/8/8/3p4/2P5/8/4K3 b - - 0 1", "d4d3", true}, // beside, lower file
        {"4k3/8/8/8/3p4/4P3/8/4K3 b - - 0 1", "d4d3", true}, // beside, higher file
        {"4k3/8/8/8/3p4/8/4P3/4K3 b - - 0 1", "d4d3", false}, // in front
    };
    for (const auto &c : cases) {
        SearchPosition &pos = Load(c.fen);
        ASSERT_EQ(MakeMove(pos, Move(c.move)), 1) << c.fen;
        int carry = 0;
        ClassifyMove(pos, -8192, carry, 1);
        EXPECT_EQ((pos.undoTop->flags & detail::kUndoPassedPawnPush) != 0, c.passed) << c.fen;
        UnmakeMove(pos);
    }
}

// White's king can only step between h1 and g1. Inside the search, coming back to a position is a
// draw: the node scores it with the draw value of its own side, whichever that is.
TEST_F(SearchCoreTest, RepetitionScoresTheDrawValueOfTheNodesSide)
{
    for (const int whiteDraw : {37, -37}) {
        SearchPosition &pos = Load("8/p7/b7/8/8/4k3/r7/7K w - - 0 1");
        PrepareThreadForSearch(pos);
        g_rootPly = int(pos.ply);
        Search.drawValue[kWhite] = whiteDraw;
        Search.drawValue[kBlack] = -whiteDraw;
        for (const char *m : {"h1g1", "a6b5", "g1h1", "b5a6"})
            ASSERT_EQ(MakeMove(pos, Move(m)), 1) << m;
        // Kg1, the only move, repeats the position after the first Kg1.
        EXPECT_EQ(SearchNode(pos, 5, 2, 0, -8192, 8192, 0, 0), whiteDraw);
        for (int i = 0; i < 4; ++i)
            UnmakeMove(pos);
    }
}

// The line of a node marks a move that gives check, as the root's and a split point's lines do.
TEST_F(SearchCoreTest, TheLineMarksAMoveThatGivesCheck)
{
    SearchPosition &pos = Load("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    PrepareThreadForSearch(pos);
    EXPECT_GT(SearchNode(pos, 1, 2, 0, -8192, 8192, 0, 0), 7799);
    const uint16_t *line = MainThread->pv[1];
    EXPECT_EQ(line[0] & 0x7fff, Move("d1d8") & 0x7fff);
    EXPECT_TRUE(line[0] & kMoveCheckFlag);
}

// The number of moves a node lists for the side to move out of check, and how many of them the last
// search of that node at ply 1 left marked as pruned.
int PrunedEntriesAtPlyOne(SearchPosition &pos)
{
    ScoredMove moves[256];
    ScoredMove *end = GenerateCaptures(pos, pos.sideToMove, kOrderUnderpromotions, moves);
    end = GenerateQuietMoves(pos, pos.sideToMove, kOrderUnderpromotions, end);
    int pruned = 0;
    for (int i = 0; i < int(end - moves); ++i)
        pruned += MainThread->moves[1][i].score == int16_t(0x8002);
    return pruned;
}

// The singular test searches the alternatives of the hash move at half the depth: from depth 10
// that is shallow enough for move-count and futility pruning, which then applies as at any node of
// that depth.
TEST_F(SearchCoreTest, TheSingularTestPrunesAtItsHalvedDepth)
{
    // Nxh4 takes the queen: every alternative falls far below the table's score less 15.
    SearchPosition &pos = Load("rnb1kbnr/pppp1ppp/8/4p3/4P2q/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 3");
    PrepareThreadForSearch(pos);
    tt::Hash.enabled = true;
    tt::ClearHash(false, pos.key);
    detail::StoreHash(pos, tt::LowerBound, 900, 10, 1, Move("f3h4"));
    SearchNode(pos, 1, 10, 0, 1999, 2000, 0, 1);
    EXPECT_GT(PrunedEntriesAtPlyOne(pos), 0);
    // The same bound without a move: the capture, stored as the threat to play, is searched first,
    // but it is no candidate for the test, so the node searches at its full depth and prunes nothing.
    tt::ClearHash(false, pos.key);
    Evaluate(pos, 1, 10, -8192, 8192);
    detail::StoreHash(pos, tt::LowerBound, 900, 10, 1, 0);
    pos.undoTop->flags |= kUndoThreatMoveStored;
    pos.undoTop->storedMove = Move("f3h4");
    SearchNode(pos, 1, 10, 0, 1999, 2000, 0, 1);
    EXPECT_EQ(MainThread->pv[1][0], 0) << "all fail low";
    EXPECT_EQ(PrunedEntriesAtPlyOne(pos), 0);
    tt::Hash.enabled = false;
}

// A threat that the evaluation stored is searched, not pruned, when a shallow table entry's move
// keeps the place of the hash move.
TEST_F(SearchCoreTest, AStoredThreatBesideAShallowHashMoveIsNotPruned)
{
    SearchPosition &pos = Load("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    PrepareThreadForSearch(pos);
    tt::Hash.enabled = true;
    tt::ClearHash(false, pos.key);
    const MoveCode threat = Move("b1a3");
    for (const bool stored : {false, true}) {
        Evaluate(pos, 1, 3, -8192, 8192);
        detail::StoreHash(pos, 0, 0, 0, 1, Move("e2e4")); // depth 0, with the cached evaluation
        if (stored) {
            pos.undoTop->flags |= kUndoThreatMoveStored;
            pos.undoTop->storedMove = threat;
        }
        SearchNode(pos, 1, 3, 0, 999, 1000, 0, 1);
        int threatScore = 0;
        for (int i = 0; i < 20; ++i)
            if (MainThread->moves[1][i].move == threat)
                threatScore = MainThread->moves[1][i].score;
        EXPECT_EQ(threatScore == int16_t(0x8002), !stored) << stored;
        pos.undoTop->flags &= ~kUndoThreatMoveStored;
        pos.undoTop->storedMove = 0;
    }
    tt::Hash.enabled = false;
}

TEST_F(SearchCoreTest, StandPatTakesTheTableBoundThatTightensIt)
{
    // No capture and no check for White: the quiescence search returns its stand pat.
    SearchPosition &pos = Load("1n2k3/pppp4/8/8/8/8/PPPP4/1N2K3 w - - 0 1");
    PrepareThreadForSearch(pos);
    tt::Hash.enabled = true;
    const int e = Evaluate(pos, 1, 0, -8192, 8192);
    ASSERT_EQ(pos.undoTop->flags & kVerdictMask, 0u);
    const struct
    {
        uint32_t bound;
        int offset; // of the stored score from the evaluation
        int standPat;
    } cases[] = {
        {tt::LowerBound, 50, e + 50},
        {tt::LowerBound, -50, e},
        {tt::UpperBound, -50, e - 50},
        {tt::UpperBound, 50, e},
        {tt::ExactBound, 50, e + 50},
        {tt::ExactBound, -50, e - 50},
        {tt::ExactBound, 0, e},
    };
    for (const auto &c : cases) {
        tt::ClearHash(false, pos.key);
        detail::StoreHash(pos, c.bound, e + c.offset, 0, 1, 0);
        EXPECT_EQ(QuiescenceSearch(pos, 1, 0, -8192, 8192, 0, 0), c.standPat) << c.bound << " " << c.offset;
    }
    tt::Hash.enabled = false;
}

TEST_F(SearchCoreTest, TableHitHandsItsCachedEvaluationToTheNodeRecord)
{
    SearchPosition &pos = Load("1n2k3/pppp4/8/8/8/8/PPPP4/1N2K3 w - - 0 1");
    PrepareThreadForSearch(pos);
    tt::Hash.enabled = true;
    UndoRecord &own = *pos.undoTop;
    const struct
    {
        bool evalStored;
        MoveCode move;
        bool hit;
    } cases[] = {
        {true, 0, true},
        {true, Move("b1c3"), true},
        {true, MakeMoveCode(H1, H7), false}, // not possible here: a key collision
        {false, 0, true},
    };
    for (const auto &c : cases) {
        tt::ClearHash(true, pos.key);
        own.flags = (own.flags & ~(kEvalComputed | 0xfu)) | (c.evalStored ? kEvalComputed | 0x5u : 0u);
        own.evalDetail = 9;
        own.staticEval = -321;
        detail::StoreHash(pos, tt::LowerBound, 40, 3, 1, c.move);
        own.flags &= ~(kEvalComputed | 0xfu);
        own.evalDetail = 0;
        own.staticEval = 1234;
        tt::ProbeResult r {};
        EXPECT_EQ(detail::ProbeHash(pos, 1, r), c.hit) << c.move;
        const bool filled = c.hit && c.evalStored;
        EXPECT_EQ(own.flags & (kEvalComputed | 0xfu), filled ? kEvalComputed | 0x5u : 0u) << c.move;
        EXPECT_EQ(own.evalDetail, filled ? 9 : 0) << c.move;
        EXPECT_EQ(own.staticEval, filled ? -321 : 1234) << c.move;
        if (!c.hit) {
            EXPECT_EQ(r.flags, 0u);
            EXPECT_EQ(r.move, 0);
        }
    }
    // The quiescence search stands pat on the evaluation the table handed over.
    tt::ClearHash(true, pos.key);
    const int e = Evaluate(pos, 1, 0, -8192, 8192);
    ASSERT_NE(own.flags & kEvalComputed, 0u);
    own.staticEval = int16_t(e + 77);
    detail::StoreHash(pos, 0, 0, 0, 1, 0);
    own.flags &= ~kEvalComputed;
    EXPECT_EQ(QuiescenceSearch(pos, 1, 0, -8192, 8192, 0, 0), e + 77);
    tt::Hash.enabled = false;
}

TEST_F(SearchCoreTest, StalemateFoundThroughIllegalMovesIsStored)
{
    // The pinned knight's moves are all the side has, and each is illegal.
    SearchPosition &pos = Load("kn5R/2K5/8/p7/P7/4B3/8/8 b - - 0 1");
    PrepareThreadForSearch(pos);
    tt::Hash.enabled = true;
    const struct
    {
        int alpha, beta;
        uint32_t bound;
    } cases[] = {
        {-100, 100, tt::ExactBound},
        {50, 100, tt::UpperBound},
        {-100, -50, tt::LowerBound},
    };
    for (const auto &c : cases) {
        tt::ClearHash(true, pos.key);
        EXPECT_EQ(SearchNode(pos, 1, 3, 0, c.alpha, c.beta, 0, 0), 0) << c.alpha;
        tt::ProbeResult r {};
        ASSERT_TRUE(tt::Probe(pos.sideToMove, uint32_t(pos.key), uint32_t(pos.key >> 32), 1, r)) << c.alpha;
        EXPECT_EQ(r.flags & tt::ExactBound, c.bound) << c.alpha;
        EXPECT_EQ(r.score, 0);
        EXPECT_EQ(r.depth, 3);
        EXPECT_EQ(r.move, 0);
    }
    tt::Hash.enabled = false;
}

TEST_F(SearchCoreTest, ReducedCheckGetsItsDepthBackBeforeTheTableCutsOff)
{
    // After Ra8+ the king has at most five moves. A reduced, classified check far above beta is
    // searched at its parent's depth less one more than the number of evasions: from depth 12 that
    // is deeper than the table's entry, which therefore does not decide; from depth 3 it is not.
    // The evaluation the test needs may come from the node's own record or from the table alone.
    SearchPosition &pos = Load("4k3/8/8/8/8/8/3PPP2/R3K3 w - - 0 1");
    PrepareThreadForSearch(pos);
    tt::Hash.enabled = true;
    ASSERT_TRUE(MakeMove(pos, Move("a1a8")));
    Evaluate(pos, 2, 1, -8192, 8192); // in check, only a search node's evaluation is a full one
    ASSERT_NE(pos.undoTop->flags & kEvalComputed, 0u);
    ASSERT_GE(pos.undoTop->staticEval - 416, -3000);
    const uint32_t evaluatedFlags = pos.undoTop->flags;
    constexpr int kStored = 4321;
    for (const bool onlyTheTable : {false, true}) {
        for (const int parentDepth : {3, 12}) {
            UndoRecord &own = *pos.undoTop;
            own.flags = evaluatedFlags;
            tt::ClearHash(false, pos.key);
            detail::StoreHash(pos, tt::LowerBound, kStored, 2, 2, 0);
            if (onlyTheTable)
                own.flags &= ~kEvalComputed;
            own.flags |= detail::kUndoReduced | 0x10;
            own.depth = uint8_t(parentDepth);
            const int v = SearchNode(pos, 2, 1, 0, -3001, -3000, 0, -1);
            if (parentDepth == 3) {
                EXPECT_EQ(v, kStored) << "depth 1 recovers nothing: the entry decides " << onlyTheTable;
            } else {
                EXPECT_NE(v, kStored) << "searched at the recovered depth " << onlyTheTable;
                EXPECT_LT(v, 0);
            }
        }
    }
    UnmakeMove(pos);
    tt::Hash.enabled = false;
}

TEST_F(SearchCoreTest, NodeSearchInCheckKeepsTheMaximumGainOfTheCheck)
{
    SearchPosition &pos = Load("4k3/8/8/8/8/8/3PPP2/R3K3 w - - 0 1");
    PrepareThreadForSearch(pos);
    const int before = Evaluate(pos, 1, 0, -8192, 8192);
    ASSERT_TRUE(MakeMove(pos, Move("a1a8")));
    ASSERT_NE(pos.undoTop->flags & kUndoGivesCheck, 0u);
    const int index = pos.undoTop->historyIndex;
    MainThread->maxGain[index] = -3000;
    SearchNode(pos, 2, 1, 0, -8192, 8192, 0, -1);
    ASSERT_NE(pos.undoTop->flags & kEvalComputed, 0u) << "the node in check evaluates";
    EXPECT_EQ(MainThread->maxGain[index], -(before + pos.undoTop->staticEval));
    UnmakeMove(pos);
}

TEST_F(SearchCoreTest, ReplyToANullMoveSearchesItsMoves)
{
    // Far above beta at little depth: an ordinary node returns its evaluation without a move, the
    // reply to a null move (flag 0x400) searches.
    SearchPosition &pos = Load("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    PrepareThreadForSearch(pos);
    ASSERT_TRUE(MakeMove(pos, Move("e2e4")));
    ASSERT_TRUE(MakeMove(pos, Move("e7e5")));
    for (const int flags : {0, kAfterNullMove}) {
        const uint64_t nodes = *pos.nodeCounter;
        const int v = SearchNode(pos, 3, 3, 0, -1001, -1000, flags, -1);
        EXPECT_GE(v, -1000) << flags;
        if (flags == 0) {
            EXPECT_EQ(*pos.nodeCounter, nodes) << "static null-move pruning";
        } else {
            EXPECT_GT(*pos.nodeCounter, nodes) << "no pruning before the moves after a null move";
        }
    }
    UnmakeMove(pos);
    UnmakeMove(pos);
}

TEST_F(SearchCoreTest, LearnedEntryReturnsWithoutRewardingItsMove)
{
    // The same cut-off from the table, once learned and once an ordinary lower bound: only the
    // ordinary one rewards its quiet move.
    SearchPosition &pos = Load("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    PrepareThreadForSearch(pos);
    tt::Hash.enabled = true;
    ASSERT_TRUE(MakeMove(pos, Move("e2e4")));
    ASSERT_TRUE(MakeMove(pos, Move("e7e5")));
    const MoveCode move = Move("g1f3");
    const int index = HistoryIndexOf(pos, move);
    for (const bool learned : {true, false}) {
        tt::ClearHash(true, pos.key);
        if (learned) {
            tt::StoreLearnEntry(pos.sideToMove, uint32_t(pos.key), uint32_t(pos.key >> 32), 300, 10, move, 0);
        } else {
            detail::StoreHash(pos, tt::LowerBound, 300, 10, 3, move);
        }
        const uint16_t history = MainThread->history[index];
        EXPECT_EQ(SearchNode(pos, 3, 4, 0, 99, 100, 0, -1), 300) << learned;
        EXPECT_EQ(MainThread->pv[3][0] & kMoveSquaresMask, move & kMoveSquaresMask);
        if (learned) {
            EXPECT_EQ(MainThread->history[index], history);
        } else {
            EXPECT_GT(MainThread->history[index], history);
        }
    }
    UnmakeMove(pos);
    UnmakeMove(pos);
    tt::Hash.enabled = false;
}

TEST_F(SearchCoreTest, EvasionThatGetsMatedLeavesASingleReply)
{
    // After Ng6+ Black may take the knight with the pawn, which Rh3 mates, or with the queen.
    SearchPosition &pos = Load("5r1k/6pp/3q4/4N3/2B5/4R3/5PPP/6K1 w - - 0 1");
    PrepareThreadForSearch(pos);
    tt::Hash.enabled = true;
    ASSERT_TRUE(MakeMove(pos, Move("e5g6")));
    EXPECT_GT(SearchNode(pos, 2, 3, 0, -8192, 8192, 0, 0), -7800);
    tt::ProbeResult r {};
    ASSERT_TRUE(tt::Probe(pos.sideToMove, uint32_t(pos.key), uint32_t(pos.key >> 32), 2, r));
    EXPECT_EQ(r.move, MakeMoveCode(D6, G6));
    EXPECT_NE(r.flags & tt::SingleReply, 0u);
    UnmakeMove(pos);
    tt::Hash.enabled = false;
}

TEST_F(SearchCoreTest, CutOffPunishesOnlyTheQuietMovesThatDidNotRaiseAlpha)
{
    // With the histories as set, h2h3 is searched first and raises alpha, g2g3 second and fails
    // low, then Ra8 mates: the cut-off punishes g2g3 but not the move that had raised alpha.
    SearchPosition &pos = Load("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
    PrepareThreadForSearch(pos);
    const MoveCode first = Move("h2h3"), second = Move("g2g3"), mate = Move("a1a8");
    uint16_t *history = MainThread->history;
    history[HistoryIndexOf(pos, first)] = 31000;
    history[HistoryIndexOf(pos, second)] = 30000;
    history[HistoryIndexOf(pos, mate)] = 29000;
    EXPECT_GE(SearchNode(pos, 1, 2, 0, -8192, 4000, 0, 0), 4000);
    EXPECT_EQ(MainThread->pv[1][0] & kMoveSquaresMask, mate & kMoveSquaresMask);
    EXPECT_EQ(history[HistoryIndexOf(pos, first)], 31000);
    EXPECT_LT(history[HistoryIndexOf(pos, second)], 30000);
    EXPECT_GT(history[HistoryIndexOf(pos, mate)], 29000);
}

TEST_F(SearchCoreTest, NodeMarksAMatingCheckFirstSeenThere)
{
    // After a7a6 White faces Nf2 mate, which its evaluation finds; the node marks it as new
    // (what the extensions of its moves read) without any table entry.
    SearchPosition &pos = Load("q5k1/p7/8/8/6n1/8/P5PP/6RK b - - 0 1");
    PrepareThreadForSearch(pos);
    ASSERT_TRUE(MakeMove(pos, Move("a7a6")));
    SearchNode(pos, 2, 2, 0, -8192, 8192, 0, 0);
    ASSERT_NE(pos.undoTop->flags & MatingCheckBit(kWhite), 0u);
    EXPECT_NE(pos.undoTop->flags & 0x10000000u, 0u);
    UnmakeMove(pos);
}

// The record after a root move carries what the root knows of the move into the node search below:
// its depth, place and history, whether it led the iteration, the kind of window, the safety the
// root list found for it, and a free passed pawn on its way to promotion.
TEST_F(SearchCoreTest, TheRecordAfterARootMoveTellsTheNodeSearchWhatTheRootKnows)
{
    constexpr uint32_t kPassedPawnFlags = detail::kUndoPassedPawnPush | detail::kUndoPawnToSeventh;
    const char *const fen = "8/7k/4P3/2p5/8/8/3P4/Q3K3 w - - 0 1";
    // The root list classifies every move once, before its first score.
    Load(fen);
    GoLimits g {};
    g.mode = ModeTimed;
    g.depth = 1;
    g.time[0] = g.time[1] = -1;
    StartThinking(g);
    const auto rootMove = [&](MoveCode move) -> const RootMove * {
        for (int i = 0; i < Root.count; ++i)
            if ((Root.moves[i].line[0] & kMoveSquaresMask) == (move & kMoveSquaresMask))
                return &Root.moves[i];
        return nullptr;
    };
    const struct
    {
        const char *move;
        int index;
        bool rootBest, nullWindow, research;
        int historyValue;
        int historyByte, moveClass;
        bool hashMoveFlag, passedPawnFlags;
    } cases[] = {
        {"Kf1", 0, false, false, false, 20000, 255, 3, false, false}, // the first move, full window
        {"Kf1", 3, false, false, false, 20000, 156, 3, false, false},
        {"Kf1", 3, false, true, false, 15999, 124, 1, false, false}, // safe, null window
        {"Qd4", 2, false, true, false, 15999, 124, 0, false, false}, // the c5 pawn takes the queen
        {"Qd4", 2, true, true, false, 15999, 124, 2, true, false}, // it led the iteration
        {"Qd4", 2, true, false, false, 15999, 124, 3, true, false},
        {"Qd4", 2, false, true, true, 15999, 124, 2, true, false}, // searched again after a fail high
        {"e7", 4, false, true, false, 32000, 250, 1, false, true},
        {"e7", 0, false, false, true, 32000, 255, 2, true, true},
    };
    for (const auto &c : cases) {
        SearchPosition &pos = Setup(fen);
        const MoveCode move = Move(c.move);
        const RootMove *listed = rootMove(move);
        ASSERT_NE(listed, nullptr) << c.move;
        ASSERT_EQ(MakeMove(pos, move), 1) << c.move;
        // Its threat changes, as the list kept them.
        EXPECT_EQ(listed->threatChange[0], pos.threatChange[0]) << c.move;
        EXPECT_EQ(listed->threatChange[1], pos.threatChange[1]) << c.move;
        const RootMoveSearch search {move, c.index, c.rootBest, listed->safe, c.nullWindow, c.research};
        PrepareRootChild(pos, search, 7, c.historyValue);
        const UndoRecord &child = *pos.undoTop;
        const std::string label = std::string(c.move) + " at " + std::to_string(c.index);
        EXPECT_EQ(child.depth, 7) << label;
        EXPECT_EQ(child.historyByte, c.historyByte) << label;
        EXPECT_EQ(child.parentMoveNumber, c.index) << label;
        EXPECT_EQ(MoveClassOf(child.flags), c.moveClass) << label;
        EXPECT_EQ((child.flags & detail::kUndoHashMove) != 0, c.hashMoveFlag) << label;
        EXPECT_EQ((child.flags & kPassedPawnFlags) == kPassedPawnFlags, c.passedPawnFlags) << label;
        UnmakeMove(pos);
    }
}

TEST_F(SearchCoreTest, RootSearchFindsMateInProcess)
{
    Load("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    GoLimits g {};
    g.mode = ModeTimed;
    g.depth = 4;
    g.time[0] = g.time[1] = -1;
    StartThinking(g);
    EXPECT_EQ(Root.moves[0].line[0] & kMoveSquaresMask, (A1 << 6) | A8);
    EXPECT_EQ(Root.moves[0].score, 8191);
}

} // namespace


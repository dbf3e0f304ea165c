// The root search's lines and choices in-process: several lines, weak play under the strength
// limit, and the time formulas that shorten or stretch the time for a move.
#include "engine_fixture.h"
#include "eval.h"
#include "fen.h"
#include "movegen.h"
#include "rootsearch.h"
#include "searchcore.h"
#include "searchio.h"
#include "searchstate.h"
#include "setup.h"
#include "state.h"
#include "threadtotals.h"
#include "timemanager.h"
#include "weakplay.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace engine;

struct PrintedLine
{
    int multipv, score, depth;
    uint16_t first;
    int state, length;
    int storedLength; // of the line the printed move keeps
};
std::vector<PrintedLine> g_printed;
std::vector<uint16_t> g_bestMoves;

int LineLength(const uint16_t *line)
{
    int length = 0;
    while (line && line[length])
        ++length;
    return length;
}
void CaptureInfoLine(const uint16_t *line, int multipv, int state, int score, int depth, int)
{
    int stored = -1;
    for (int i = 0; line && i < Root.count; ++i)
        if (Root.moves[i].line[0] == line[0])
            stored = LineLength(Root.moves[i].line);
    g_printed.push_back({multipv, score, depth, line ? line[0] : uint16_t(0), state, LineLength(line), stored});
}
void CaptureBestMove(const uint16_t *line)
{
    g_bestMoves.push_back(line ? line[0] : uint16_t(0));
}

class RootLinesTest : public SearchCoreFixture
{
protected:
    void SetUp() override
    {
        SearchCoreFixture::SetUp();
        Search.silent = true;
        Search.drawValue[0] = Search.drawValue[1] = 0;
        MainThread->settings.multiPv = 0;
        MainThread->settings.strengthLimit = 0;
        MainThread->settings.elo = 0;
        savedIo = Io;
        g_printed.clear();
        g_bestMoves.clear();
    }
    void TearDown() override
    {
        Io = savedIo;
        MainThread->settings.multiPv = 0;
        MainThread->settings.strengthLimit = 0;
        Search.silent = false;
        SearchCoreFixture::TearDown();
    }
    // A fixed-depth search that prints its final lines into the capture; listed: "go searchmoves".
    void SearchToDepth(int depth, const std::vector<uint16_t> &listed = {})
    {
        Search.silent = false;
        Io.printInfoLine = CaptureInfoLine;
        Io.printBestMove = CaptureBestMove;
        Io.printDepthLine = nullptr;
        Io.reportProgress = nullptr;
        Io.readInput = nullptr;
        Io.inputAvailable = nullptr;
        GoLimits g {};
        g.mode = ModeTimed;
        g.depth = depth;
        g.time[0] = g.time[1] = -1;
        g.searchMoves = listed.data();
        g.searchMoveCount = int(listed.size());
        g.retainHash = retainHash;
        StartThinking(g);
        Search.silent = true;
    }
    static uint16_t Squares(const char *text) { return uint16_t(ParseMoveText(text) & kMoveSquaresMask); }
    SearchIo savedIo {};
    bool retainHash = false;
};

TEST_F(RootLinesTest, SeveralLinesAreSortedAndReportedOncePerLine)
{
    // The pawns can take a queen, a rook or a knight: three lines in that order.
    Load("k7/8/8/1q1r1n2/2P1P1P1/8/8/K7 w - - 0 1");
    MainThread->settings.multiPv = 3;
    SearchToDepth(5);
    ASSERT_EQ(Root.lineCount, 3);
    EXPECT_EQ(Root.moves[0].line[0] & kMoveSquaresMask, Squares("c4b5"));
    for (int k = 1; k < 3; ++k) {
        EXPECT_GE(Root.moves[k - 1].score, Root.moves[k].score) << k;
        EXPECT_EQ(Root.moves[k].iteration, 5) << "every line is searched exactly in the last iteration";
    }
    // No line outside the three beats the third one.
    for (int k = 3; k < Root.count; ++k)
        EXPECT_LE(Root.moves[k].score, Root.moves[2].score) << k;
    ASSERT_EQ(g_printed.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(g_printed[size_t(k)].multipv, k + 1);
        EXPECT_EQ(g_printed[size_t(k)].first, Root.moves[k].line[0]);
        EXPECT_EQ(g_printed[size_t(k)].score, Root.moves[k].score);
    }
    ASSERT_EQ(g_bestMoves.size(), 1u);
    EXPECT_EQ(g_bestMoves[0] & kMoveSquaresMask, Squares("c4b5"));
    const int bestScore = Root.moves[0].score;

    // One line finds the same best move. Its score may differ a little: the other lines'
    // windows let the full evaluation prune a different tree.
    MainThread->settings.multiPv = 1;
    g_printed.clear();
    SearchToDepth(5);
    EXPECT_EQ(Root.lineCount, 1);
    EXPECT_EQ(Root.moves[0].line[0] & kMoveSquaresMask, Squares("c4b5"));
    EXPECT_NEAR(Root.moves[0].score, bestScore, 50);
    ASSERT_EQ(g_printed.size(), 1u);
    EXPECT_EQ(g_printed[0].multipv, 0);
}

TEST_F(RootLinesTest, MoreLinesThanMovesReportsEveryMove)
{
    // Kb1 and h4 are the only legal moves.
    Load("7k/8/8/8/8/7P/2r5/K7 w - - 0 1");
    MainThread->settings.multiPv = 3;
    SearchToDepth(3);
    EXPECT_EQ(Root.lineCount, 2);
    ASSERT_EQ(g_printed.size(), 2u);
    EXPECT_EQ(g_printed[0].multipv, 1);
    EXPECT_EQ(g_printed[1].multipv, 2);
    EXPECT_NE(g_printed[0].first, g_printed[1].first);
}

TEST_F(RootLinesTest, SeveralLinesKeepAMateFirst)
{
    Load("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    MainThread->settings.multiPv = 2;
    SearchToDepth(4);
    EXPECT_EQ(Root.moves[0].line[0] & kMoveSquaresMask, Squares("a1a8"));
    EXPECT_EQ(Root.moves[0].score, 8191);
    EXPECT_LT(Root.moves[1].score, 7800);
}

TEST_F(RootLinesTest, SearchMovesLeaveTheOtherMovesOutOfTheSearchAndTheLines)
{
    // Best is taking the queen; the client allows only the two knight captures.
    Load("k7/8/8/1q1r1n2/2P1P1P1/8/8/K7 w - - 0 1");
    MainThread->settings.multiPv = 3;
    const std::set<uint16_t> listed = {Squares("e4f5"), Squares("g4f5")};
    SearchToDepth(5, {listed.begin(), listed.end()});
    ASSERT_EQ(Root.listedCount, 2);
    EXPECT_EQ(Root.lineCount, 2) << "only listed moves become lines";
    ASSERT_EQ(g_printed.size(), 2u);
    for (const PrintedLine &line : g_printed)
        EXPECT_EQ(listed.count(line.first & kMoveSquaresMask), 1u) << line.first;
    ASSERT_EQ(g_bestMoves.size(), 1u);
    EXPECT_EQ(listed.count(g_bestMoves[0] & kMoveSquaresMask), 1u);
    // The others keep an empty line, the lowest score and the decided flag, behind the listed ones.
    for (int k = 2; k < Root.count; ++k) {
        EXPECT_EQ(Root.moves[k].line[0], 0) << k;
        EXPECT_EQ(Root.moves[k].score, -8192) << k;
        EXPECT_TRUE(Root.moves[k].flags & 0x80) << k;
    }

    // One listed move and one line: that move is played whatever the others are worth.
    MainThread->settings.multiPv = 1;
    g_printed.clear();
    g_bestMoves.clear();
    SearchToDepth(4, {Squares("c4d5")});
    ASSERT_EQ(g_bestMoves.size(), 1u);
    EXPECT_EQ(g_bestMoves[0] & kMoveSquaresMask, Squares("c4d5"));

    // A list that matches no move of the position is set aside: every move is searched.
    g_bestMoves.clear();
    SearchToDepth(4, {Squares("h7h8")});
    EXPECT_EQ(Root.listedCount, Root.count);
    ASSERT_EQ(g_bestMoves.size(), 1u);
    EXPECT_EQ(g_bestMoves[0] & kMoveSquaresMask, Squares("c4b5"));
}

TEST_F(RootLinesTest, PassBeginsAgainWhenEveryMoveFailsLow)
{
    // The queen's side drives the bare king to the edge: deeper iterations find every reply worse
    // than the window that the last iteration's score set.
    Load("8/8/8/3k4/8/8/8/K6Q b - - 0 1");
    SearchToDepth(14);
    EXPECT_GE(Root.passRestarts, 1);
    // The lowered window still ends with an exact best move of the last iteration.
    EXPECT_EQ(Root.moves[0].reportState, 4);
    EXPECT_EQ(Root.moves[0].iteration, 14);
    EXPECT_EQ(Root.moves[0].score, Root.moves[0].previousScore);
    EXPECT_LT(Root.moves[0].score, -1000);
    ASSERT_EQ(g_bestMoves.size(), 1u);
    EXPECT_EQ(g_bestMoves[0], Root.moves[0].line[0]);
}

// The search's clock reads as if it had run for seconds already, so that progress output starts.
void ClockAlreadyRunning(int iteration)
{
    if (iteration == 0)
        timeman::Time.wallSec -= 2;
}

TEST_F(RootLinesTest, BoundsKeepTheMoveAndTheReplyItExpects)
{
    // Deeper iterations drive the bare king to the edge: the queen's side fails high again and
    // again, the king's side fails low.
    struct Case
    {
        const char *fen;
        int state;
    } cases[] = {{"8/8/8/3k4/8/8/8/K6Q w - - 0 1", 6}, {"8/8/8/3k4/8/8/8/K6Q b - - 0 1", 2}};
    RootIterationHook = ClockAlreadyRunning;
    for (const Case &c : cases) {
        Load(c.fen);
        g_printed.clear();
        SearchToDepth(12);
        int bounds = 0;
        for (const PrintedLine &p : g_printed) {
            if (p.state != 2 && p.state != 6)
                continue;
            EXPECT_LE(p.storedLength, 2) << c.fen << ": the move keeps its reply, nothing beyond";
            EXPECT_LE(p.length, p.storedLength) << c.fen;
            bounds += p.state == c.state && p.storedLength == 2;
        }
        EXPECT_GE(bounds, 1) << c.fen;
    }
    RootIterationHook = nullptr;
}

// After every iteration from the fifth on (the list is no longer sorted by score): the moves that
// were best or beat the best stand first, as a block; those that beat the best only with the null
// window and not with the full one are counted.
int g_nearMisses = 0;
bool g_blockBroken = false;
void CheckTheMovesThatBeatTheBest(int iteration)
{
    if (iteration < 5)
        return;
    int flagged = 0;
    for (int i = 0; i < Root.count; ++i)
        // A move that failed high while no move had a result yet, and then fell below alpha, keeps
        // its place.
        if ((Root.moves[i].flags & kRootBest) && Root.moves[i].reportState != 2) {
            g_blockBroken = g_blockBroken || i != flagged;
            ++flagged;
            // Beat the best as a bound, never as an exact score.
            g_nearMisses += i > 0 && Root.moves[i].reportState == 6;
        }
}

TEST_F(RootLinesTest, AMoveThatBeatsTheBestOnlyInTheNullWindowComesSecond)
{
    const char *fens[] = {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbqkb1r/pp1p1ppp/4pn2/2p5/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 0 4",
        "2rq1rk1/pp1bppbp/3p1np1/4n3/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 12",
        "r2q1rk1/pp2bppp/2n1pn2/3p4/3P4/2NBPN2/PP3PPP/R2Q1RK1 w - - 0 10",
        "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7"};
    g_nearMisses = 0;
    g_blockBroken = false;
    RootIterationHook = CheckTheMovesThatBeatTheBest;
    for (const char *fen : fens) {
        Load(fen);
        SearchToDepth(11);
    }
    RootIterationHook = nullptr;
    EXPECT_GT(g_nearMisses, 0) << "the positions give the case";
    EXPECT_FALSE(g_blockBroken) << "a move that came close waits right behind the best";
}

// A search to a depth ends when its iterations are done, not by a stop: it answers with stop reason 0.
TEST_F(RootLinesTest, ADepthLimitEndsTheSearchWithoutAStopReason)
{
    for (int depth : {1, 4}) {
        Load("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
        GoLimits g {};
        g.mode = ModeTimed;
        g.depth = depth;
        g.time[0] = g.time[1] = -1;
        EXPECT_EQ(StartThinking(g), 0) << depth;
        EXPECT_EQ(Search.iterations, depth);
    }
}

// Once the first move has failed low, a later move that beats alpha with the null window fails high
// like any other: a lower bound is shown before its exact score.
TEST_F(RootLinesTest, AMoveThatBeatsAlphaAfterTheFirstFailedLowFailsHigh)
{
    const char *fens[] = {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbqkb1r/pp1p1ppp/4pn2/2p5/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 0 4",
        "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7"};
    RootIterationHook = ClockAlreadyRunning;
    int shown = 0, silent = 0;
    for (const char *fen : fens) {
        Load(fen);
        g_printed.clear();
        SearchToDepth(12);
        uint16_t failedLow = 0; // the first move, while no other move has taken over
        for (const PrintedLine &p : g_printed) {
            if (p.state == 2) {
                failedLow = p.first;
            } else if (failedLow && p.first != failedLow && (p.state == 6 || p.state == 4)) {
                ++(p.state == 6 ? shown : silent);
                failedLow = 0;
            } else if (p.state == 4) {
                failedLow = 0;
            }
        }
    }
    RootIterationHook = nullptr;
    EXPECT_GT(shown, 0) << "the positions give the case";
    EXPECT_EQ(silent, 0) << "a move took over from a failed-low first move without failing high";
}

// Weak play works on the root list of a finished search; the tests give it scores of their own.
class WeakPlayTest : public RootLinesTest
{
protected:
    void Prepare(const char *fen, std::initializer_list<int> gaps)
    {
        Load(fen);
        SearchToDepth(2);
        ASSERT_GE(Root.count, 16);
        int k = 0;
        for (int gap : gaps)
            Root.moves[k++].score = 100 - gap;
        for (; k < Root.count; ++k)
            Root.moves[k].score = 100 - 3;
        Root.rootScore = 10000; // the root value never lets a candidate in
        saved = Root;
    }
    // Index of the move chosen for each seed; 0 when the best move stayed.
    std::vector<int> Choices(int elo, int32_t elapsed, int seeds)
    {
        std::vector<int> out;
        for (int seed = 1; seed <= seeds; ++seed) {
            Root = saved;
            const uint16_t before = Root.moves[0].line[0];
            int chosen = 0;
            if (ChooseWeakMove(RootPosition(), elo, uint32_t(seed) * 7919u, elapsed)) {
                EXPECT_NE(Root.moves[0].line[0], before);
                for (int k = 1; k < Root.count; ++k)
                    if (saved.moves[k].line[0] == Root.moves[0].line[0])
                        chosen = k;
                EXPECT_EQ(Root.moves[chosen].line[0], before) << "the best move takes the chosen one's place";
            }
            out.push_back(chosen);
        }
        Root = saved;
        return out;
    }
    RootState saved;
};

TEST_F(WeakPlayTest, OnlyTheFirstFewMovesCanReplaceTheBest)
{
    struct Case
    {
        int elo;
        int lastIndex; // highest index that may be chosen
    } cases[] = {{1199, 2}, {900, 8}, {600, 14}};
    for (const Case &c : cases) {
        Prepare("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {0, 1, 2});
        std::set<int> seen;
        for (int k : Choices(c.elo, 100, 300))
            seen.insert(k);
        EXPECT_LE(*seen.rbegin(), c.lastIndex) << c.elo;
        EXPECT_GT(*seen.rbegin(), 0) << c.elo << ": some seed picks a weaker move";
    }
}

TEST_F(WeakPlayTest, MovesFarBelowTheBestAreNeverChosen)
{
    // Elo 1199: n = 2, so even the widest test needs the candidate within (2 + 16)^2 = 324.
    Prepare("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {0, 400, 400});
    for (int k : Choices(1199, 100, 300))
        EXPECT_EQ(k, 0);
}

TEST_F(WeakPlayTest, LongThinkingMakesSlipsRarer)
{
    Prepare("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {0, 1, 2});
    auto count = [](const std::vector<int> &v) {
        int n = 0;
        for (int k : v)
            n += k != 0;
        return n;
    };
    const int quick = count(Choices(1199, 100, 400));
    const int slow = count(Choices(1199, 60000, 400));
    EXPECT_GT(quick, slow);
}

TEST_F(RootLinesTest, StrengthLimitedSearchPlaysTheMoveItReports)
{
    Load("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    MainThread->settings.strengthLimit = 1;
    MainThread->settings.elo = 1199;
    SearchToDepth(4);
    EXPECT_EQ(Root.weakDelta, 96);
    ASSERT_EQ(g_bestMoves.size(), 1u);
    EXPECT_EQ(g_bestMoves[0], Root.moves[0].line[0]);
    // Above the weak-play ratings the search plays its best move.
    MainThread->settings.elo = 1500;
    g_bestMoves.clear();
    SearchToDepth(4);
    EXPECT_EQ(Root.weakDelta, 0);
    EXPECT_FALSE(Root.weakMoveChosen);
}

// Weak play searches the moves behind the best in a full window: one that falls below it leaves
// the iteration unsettled (its time is cut less), as a fail low of the best would.
int g_unsettledByLaterMoves = 0;
void CountUnsettledIterations(int iteration)
{
    // Without fail lows and fail highs of its own, only a later move's fail low unsettles it.
    if (iteration >= 2 && Root.trouble && !Root.failLowInIteration && !Root.failHighInIteration)
        ++g_unsettledByLaterMoves;
}

TEST_F(RootLinesTest, WeakPlayMovesFallingBelowTheirWindowUnsettleTheIteration)
{
    // The queen stands attacked: nearly every move that leaves it there loses it.
    // Also the knights' opening, and deeper: the case needs a later move below its window in an
    // iteration whose own moves neither failed low nor high.
    const char *fens[] = {"rnb1kbnr/pppp1ppp/8/4p3/4P2q/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
        "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"};
    MainThread->settings.strengthLimit = 1;
    MainThread->settings.elo = 1000;
    g_unsettledByLaterMoves = 0;
    RootIterationHook = CountUnsettledIterations;
    for (const char *fen : fens)
        for (int depth : {9, 11}) {
            Load(fen);
            SearchToDepth(depth);
        }
    RootIterationHook = nullptr;
    ASSERT_GT(Root.weakDelta, 0);
    EXPECT_GT(g_unsettledByLaterMoves, 0);
}

// The move-ordering tables start neutral at every search unless "Retain Hash" keeps them. The
// entries belong to moves of a black queen, which this position lacks, so no search touches them.
TEST_F(RootLinesTest, RetainHashKeepsTheHistoriesForTheNextSearch)
{
    constexpr int kBlackQueenTarget = 4 + 64 * (kQueen - 1) + 384 * kBlack;
    constexpr int kBlackQueenMove = (6 * kBlack + kQueen - 1) * 4096 + 100;
    for (const bool retain : {false, true}) {
        Load("r1b1kbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
        ThreadBlock &t = *MainThread;
        t.history[kBlackQueenMove] = 20000;
        t.continuation[kBlackQueenTarget][7] = 100;
        t.counterMoves[kBlackQueenTarget][0] = 1234;
        t.maxGain[kBlackQueenTarget] = 50;
        retainHash = retain;
        SearchToDepth(3);
        EXPECT_EQ(t.history[kBlackQueenMove], retain ? 20000 : NeutralHistory) << retain;
        EXPECT_EQ(t.continuation[kBlackQueenTarget][7], retain ? 100 : NeutralHistory) << retain;
        EXPECT_EQ(t.counterMoves[kBlackQueenTarget][0], retain ? 1234 : 0) << retain;
        EXPECT_EQ(t.maxGain[kBlackQueenTarget], retain ? 50 : 0) << retain;
    }
}

// Under the strength limit up to "UCI_Elo" 2299 the search stands on the static evaluation from
// the iteration number plus (Elo - 1200) / 100 plies on (Elo 1299 and below: plus 0).
TEST_F(RootLinesTest, StrengthLimitCutsTheSearchAtTheEvaluationPlyLimit)
{
    const char *fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    constexpr int kDepth = 5;
    struct Case
    {
        int strengthLimit, elo, deepest; // deepest: the highest selective depth allowed, 0: none
    } cases[] = {{1, 1200, kDepth}, {1, 1299, kDepth}, {1, 1500, kDepth + 3}, {1, 2400, 0}, {0, 1200, 0}};
    for (const Case &c : cases) {
        Load(fen);
        MainThread->settings.strengthLimit = uint8_t(c.strengthLimit);
        MainThread->settings.elo = uint16_t(c.elo);
        SearchToDepth(kDepth);
        const int deepest = int(DeepestSelectiveDepth());
        if (c.deepest)
            EXPECT_LE(deepest, c.deepest) << c.elo;
        else
            EXPECT_GT(deepest, kDepth + 3) << c.strengthLimit << " " << c.elo;
    }
    // The last search, without the strength limit, evaluates in full up to the default depth limit.
    EXPECT_EQ(g_eval.evalPlyLimit, kDefaultDepthLimit);
}

TEST(WeakPlayDeltaTest, GrowsAsTheRatingFalls)
{
    EXPECT_EQ(WeakPlayDelta(1199), 96);
    EXPECT_EQ(WeakPlayDelta(1000), 8 * 7 * 7);
    EXPECT_EQ(WeakPlayDelta(600), 8 * 15 * 15);
}

TEST_F(RootLinesTest, ClearLeadShortensTheTime)
{
    SearchPosition &pos = Load("k7/8/8/8/8/8/8/K6R w - - 0 1");
    SearchToDepth(2);
    ASSERT_GE(Root.count, 2);
    struct Case
    {
        const char *what;
        bool clearLead;
        int changeIteration;
        int trouble;
        int share;
        int finalScoreBefore;
        int32_t extension;
    } cases[] = {
        {"plain", true, 1, 0, 50, 500, -1000},
        {"lead not clear", false, 1, 0, 50, 500, 77},
        {"best changed later", true, 4, 0, 50, 500, 77},
        {"trouble halves", true, 1, 1, 50, 500, -500},
        {"large share", true, 1, 0, 80, 500, -2000},
        {"score moved since the last search", true, 0, 0, 50, 0, -500},
    };
    for (const Case &c : cases) {
        Root.target = 8000;
        Root.extension = 77;
        Root.clearLead = c.clearLead;
        Root.changeIteration = c.changeIteration;
        Root.trouble = c.trouble;
        Root.moves[0].score = 500;
        Root.bestScore = 500;
        Root.secondScore = 100;
        Root.previousFinalScore = c.finalScoreBefore;
        Root.expectedPosition = false;
        ShortenWhenDecided(pos, 8, c.share);
        EXPECT_EQ(Root.extension, c.extension) << c.what;
    }
    // Too early in the search nothing changes.
    Root.extension = 77;
    ShortenWhenDecided(pos, 6, 50);
    EXPECT_EQ(Root.extension, 77);
}

TEST_F(RootLinesTest, RecapturesAndPredictedRepliesSaveMoreTime)
{
    // Black's knight has just taken the bishop on d5; the queen takes it back.
    Load("k7/8/5n2/3B4/8/8/8/K2Q4 b - - 0 1");
    const MoveCode knightTakes = ParseMoveText("f6d5");
    ASSERT_TRUE(ApplyGameMove(kBlack, knightTakes));
    SearchPosition &pos = RootPosition();
    SearchToDepth(2);
    MoveCode recapture = ParseMoveText("d1d5");
    ASSERT_TRUE(IsPseudoLegalMove(pos, recapture));
    MoveCode quiet = ParseMoveText("a1b1");
    ASSERT_TRUE(IsPseudoLegalMove(pos, quiet));
    struct Case
    {
        const char *what;
        MoveCode best;
        bool predicted;
        int32_t extension;
    } cases[] = {
        {"recapture of equal value", recapture, false, -4000},
        {"quiet best move", quiet, false, -1000},
        {"the predicted reply came", quiet, true, -3000},
    };
    for (const Case &c : cases) {
        Root.target = 8000;
        Root.clearLead = true;
        Root.changeIteration = 1;
        Root.trouble = 0;
        Root.moves[0].line[0] = c.best;
        Root.moves[0].score = Root.bestScore = Root.previousFinalScore = 500;
        Root.secondScore = 100;
        Root.expectedPosition = c.predicted;
        Root.predictedReply = c.predicted ? knightTakes : 0;
        ShortenWhenDecided(pos, 8, 50);
        EXPECT_EQ(Root.extension, c.extension) << c.what;
    }
}

TEST_F(RootLinesTest, ExpectedPositionUsesThePreviousSearch)
{
    // This search's last iteration scored 250, the previous search ended at 200 after 20 iterations,
    // and the move now scores 220. In the expected position the previous search is the reference
    // until this one nears its depth, and stable iterations save time.
    Load("k7/8/8/8/8/8/8/K6R w - - 0 1");
    Search.mode = ModeTimed;
    Root.target = 4096;
    Root.hardMax = 100000;
    Root.movetime = timeman::NoMoveTime;
    Root.depthLimit = 100;
    Root.instability = 0;
    Root.referenceScore = 250;
    Root.previousFinalScore = 200;
    Root.previousIterations = 20;
    Root.failLowInIteration = Root.failHighInIteration = false;
    Root.stableIterations = 10;
    RootMove rm {};
    rm.score = 220;
    struct Case
    {
        const char *what;
        bool expected;
        int state;
        int d;
        int factor; // f of the formula: extension = target * 8 * f / 4096 - target
    } cases[] = {
        {"own last iteration", false, 4, 5, 22 * 30 + 768},
        {"previous search", true, 4, 5, 512 - 40},
        {"fail high", true, 6, 5, 512 + 256},
        {"near the previous depth", true, 4, 19, 22 * 30 - 256 + 768 - 40},
    };
    for (const Case &c : cases) {
        Root.expectedPosition = c.expected;
        UpdateExtension(rm, c.state, c.d);
        EXPECT_EQ(Root.extension, 8 * c.factor - 4096) << c.what;
    }
    Search.mode = ModeIdleAfterTimed;
}

TEST_F(RootLinesTest, ExpectedPositionFollowsTheGameFromThePreviousRoot)
{
    SearchPosition &pos = Load("k7/8/8/8/8/8/7P/K7 w - - 0 1");
    SearchToDepth(2); // remembers this root for the next search
    const uint64_t firstRoot = pos.key;
    EXPECT_EQ(Root.previousRootKey, firstRoot);
    ASSERT_TRUE(ApplyGameMove(kWhite, ParseMoveText("h2h3")));
    ASSERT_TRUE(ApplyGameMove(kBlack, ParseMoveText("a8b8")));
    SearchToDepth(2);
    EXPECT_TRUE(Root.expectedPosition);
    // Another game (a new set-up) is not the expected position.
    Load("1k6/8/8/8/8/7P/8/K7 w - - 0 1");
    SearchToDepth(2);
    EXPECT_FALSE(Root.expectedPosition);
}

} // namespace

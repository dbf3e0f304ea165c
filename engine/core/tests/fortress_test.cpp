// The fortress test of infinite analysis: a root move whose score stops growing from one exact
// result to the next reports it closer and closer to the draw value.
#include "engine_fixture.h"
#include "rootsearch.h"
#include "searchio.h"
#include "searchstate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace engine;

class FortressTest : public SearchCoreFixture
{
protected:
    void SetUp() override
    {
        SearchCoreFixture::SetUp();
        savedIo = Io;
        Search.drawValue[0] = Search.drawValue[1] = 0;
        MainThread->settings.multiPv = 0;
        MainThread->settings.strengthLimit = 0;
        Load("k7/8/1p1p1p1p/pPpPpPpP/P1P1P1P1/8/8/K6B w - - 0 1");
    }
    void TearDown() override
    {
        Io = savedIo;
        Root.fortressTest = false;
        Search.silent = true;
        SearchCoreFixture::TearDown();
    }
    // Exact results of one move at iterations from..., returning the scores it reports.
    std::vector<int> Results(RootMove &rm, int from, const std::vector<int> &scores)
    {
        std::vector<int> reported;
        int d = from;
        for (int v : scores) {
            const int shown = WithFortressScore(rm, v, v, d);
            UpdateFortressCounter(rm, v, d);
            reported.push_back(shown);
            ++d;
        }
        return reported;
    }
    SearchIo savedIo {};
};

TEST_F(FortressTest, ScoreWithoutProgressLeansToTheDrawValue)
{
    Root.fortressTest = true;
    Search.drawValue[0] = 16; // White to move
    RootMove rm {};
    // Ten exact results of 400: the first sets the reference, each later one adds to the counter.
    const std::vector<int> shown = Results(rm, 16, std::vector<int>(10, 400));
    EXPECT_EQ(shown[0], 400);
    EXPECT_EQ(shown[1], 400) << "the counter is still 0 when the second result comes";
    EXPECT_EQ(shown[2], 16 + (400 - 16) * 7 / 8);
    EXPECT_EQ(shown[5], 16 + (400 - 16) * 4 / 8);
    EXPECT_EQ(shown[9], 16) << "eight results without progress report the draw value";
    EXPECT_EQ(rm.fortressCounter, 8);
    EXPECT_EQ(rm.fortressIteration, 25);
    EXPECT_EQ(Root.fortressMaxCounter, 8);

    // Progress (more than 1/128 above the last score) lowers the counter again; a mate stands.
    Results(rm, 26, {404, 410, 420});
    EXPECT_EQ(rm.fortressCounter, 5);
    EXPECT_EQ(WithFortressScore(rm, 7900, 7900, 29), 7900);
}

TEST_F(FortressTest, OnlyInInfiniteAnalysisFromRootDepthFifteen)
{
    RootMove rm {};
    Root.fortressTest = true;
    Results(rm, 10, std::vector<int>(6, 400)); // iterations 10 to 15: root depths up to 14
    EXPECT_EQ(rm.fortressCounter, 0);
    Root.fortressTest = false;
    Results(rm, 20, std::vector<int>(6, 400));
    EXPECT_EQ(rm.fortressCounter, 0);
}

// A clear advantage that has not been measured for some iterations is searched again at each root
// depth it missed (as far back as the largest counter of the search reaches), and every one of
// those results counts; otherwise the iteration's result alone counts, without a search.
TEST_F(FortressTest, AClearAdvantageIsMeasuredAgainAtTheDepthsItMissed)
{
    Search.silent = true;
    GoLimits g {};
    g.mode = ModeTimed;
    g.depth = 3;
    g.time[0] = g.time[1] = -1;
    StartThinking(g);
    ASSERT_GT(Root.moves[0].previousScore, 191) << "the bishop up is a clear advantage";
    const RootMove searched = Root.moves[0];
    const int clear = searched.previousScore;
    struct Case
    {
        int score, lastDepth, largestCounter;
        int measured; // root depths searched again: 0 for the iteration's result alone
    } cases[] = {
        {clear, 3, 5, 5}, // root depths 11 to 15
        {clear, 13, 5, 2}, // 14 and 15
        {clear, 15, 5, 0}, // measured at this depth already
        {clear, 3, 0, 0}, // no counter in the search yet
        {100, 3, 5, 0}, // no clear advantage
        {-400, 3, 5, 0}, // below the draw value
    };
    Root.fortressTest = true;
    for (const Case &c : cases) {
        const std::string label = std::to_string(c.score) + " last measured at " + std::to_string(c.lastDepth)
            + ", largest counter " + std::to_string(c.largestCounter);
        Search.stopReason = 0;
        MainThread->stopFlag = 0;
        Root.fortressMaxCounter = c.largestCounter;
        RootMove &rm = Root.moves[0];
        rm = searched;
        rm.previousScore = c.score;
        rm.fortressDepth = c.lastDepth;
        rm.fortressScore = 8000; // the first result counts as no progress
        rm.fortressCounter = 0;
        const uint64_t nodes = MainThread->nodes;
        MeasureFortress(RootPosition(), 0, 16);
        EXPECT_EQ(MainThread->nodes > nodes, c.measured > 0) << label;
        // Each result adds one without progress and takes one off with it (not below 0).
        EXPECT_GE(rm.fortressCounter, 1) << label;
        EXPECT_LE(rm.fortressCounter, c.measured > 0 ? c.measured : 1) << label;
        EXPECT_EQ(rm.fortressDepth, 15) << label;
        EXPECT_EQ(rm.score, searched.score) << label << ": the iteration's score stands";
        EXPECT_EQ(rm.line[0], searched.line[0]) << label;
    }
}

// Infinite analysis with "Detect Fortress" counts the best move's late results and reports its score
// between the search score and the draw value; without the option nothing is counted.
int g_stopAfter;
bool StopWanted()
{
    return Search.iterations >= g_stopAfter;
}
void StopNow()
{
    StopAllThreads(StopCommand);
}

TEST_F(FortressTest, AnalysisReportsTheBestMovesScoreThroughItsCounter)
{
    for (bool detect : {false, true}) {
        Load("k7/8/1p1p1p1p/pPpPpPpP/P1P1P1P1/8/8/K6B w - - 0 1");
        g_stopAfter = 22;
        Io = SearchIo {};
        Io.stopReason = savedIo.stopReason;
        Io.stopAll = savedIo.stopAll;
        Io.iterationsDone = savedIo.iterationsDone;
        Io.mainNodes = savedIo.mainNodes;
        Io.totalNodes = savedIo.totalNodes;
        Io.inputAvailable = StopWanted;
        Io.readInput = StopNow;
        Search.silent = false;
        GoLimits g {};
        g.mode = ModeInfinite;
        g.time[0] = g.time[1] = -1;
        g.detectFortress = detect;
        StartThinking(g);
        Search.silent = true;
        const RootMove &best = Root.moves[0];
        ASSERT_GE(Search.iterations, 22);
        if (!detect) {
            EXPECT_EQ(best.fortressDepth, 0);
            EXPECT_EQ(best.score, best.previousScore);
            continue;
        }
        EXPECT_GT(best.fortressDepth, 14) << "exact results of the late iterations were counted";
        // The reported score lies between the search score and the draw value.
        const int draw = Search.drawValue[0];
        EXPECT_GE(best.score, std::min(draw, best.previousScore));
        EXPECT_LE(best.score, std::max(draw, best.previousScore));
    }
}

} // namespace

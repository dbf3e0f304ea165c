// The search threads as the reports and the pause see them, in-process with real helper threads:
// the totals of a two-thread search, a helper's tables at the start of a search, and a helper held at
// node entry while a pause lasts.
#include "engine_fixture.h"
#include "rootsearch.h"
#include "searchio.h"
#include "searchpause.h"
#include "searchstate.h"
#include "searchsupport.h"
#include "threads.h"
#include "threadtotals.h"
#include "timemanager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#if defined(__SANITIZE_THREAD__)
// The search threads share the hash tables and the evaluation cache without locks on purpose (the
// entries carry check bits), and the reports read the helpers' counters while they count: the same
// list as the engine programs' suppressions file, built into this test program.
extern "C" const char *__tsan_default_suppressions()
{
    return "race:engine::tt::Probe\nrace:engine::tt::Store\nrace:WriteEntry\nrace:engine::Evaluate\n"
           "race:engine::SearchNodesOfAllThreads\nrace:engine::DeepestSelectiveDepth\n";
}
#endif

namespace {

using namespace engine;
using namespace std::chrono_literals;

class ThreadControlTest : public SearchCoreFixture
{
protected:
    void SetUp() override
    {
        SearchCoreFixture::SetUp();
        ASSERT_EQ(StartHelperThreads(2), 0);
        SetThreadsInUse(2);
        savedIo = Io;
        Search.silent = true;
        MainThread->settings.multiPv = 0;
        MainThread->settings.strengthLimit = 0;
    }
    void TearDown() override
    {
        Io = savedIo;
        StopHelperThreads();
        SearchCoreFixture::TearDown();
    }
    SearchIo savedIo {};
};

TEST_F(ThreadControlTest, ReportsCountTheNodesOfEveryThread)
{
    Load("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    GoLimits g {};
    g.mode = ModeTimed;
    g.depth = 11;
    g.time[0] = g.time[1] = -1;
    BeginHelperSearch();
    StartThinking(g);
    EndHelperSearch();
    const ThreadBlock &helper = *Threads.blocks[1];
    ASSERT_GT(helper.nodes, 0u) << "the helper took part in the search";
    EXPECT_EQ(SearchNodesOfAllThreads(), MainThread->nodes + helper.nodes);
    // The final report (bestmove's "nodes") shows the sum, not the main thread's share.
    EXPECT_EQ(timeman::Time.displayedNodes, MainThread->nodes + helper.nodes);
    EXPECT_EQ(DeepestSelectiveDepth(), std::max(MainThread->selDepth, helper.selDepth));

    // A helper outside the thread count is not counted.
    SetThreadsInUse(1);
    EXPECT_EQ(SearchNodesOfAllThreads(), MainThread->nodes);
    EXPECT_EQ(DeepestSelectiveDepth(), MainThread->selDepth);
}

// The first progress line, printed from a node of the main thread half a second into the search,
// shows that thread's own selective depth; the later reports show the largest of the threads.
int g_printedSelDepth = -1;
void CaptureSelDepth(const uint16_t *, int, int, int, int, int selDepth)
{
    g_printedSelDepth = selDepth;
}

TEST_F(ThreadControlTest, FirstProgressLineShowsTheMainThreadsSelectiveDepth)
{
    Load("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    Io.printInfoLine = CaptureSelDepth;
    Root.count = 1;
    Root.lineCount = 1;
    Root.moves[0].line[0] = uint16_t(ParseMoveText("f1b5"));
    Root.moves[0].line[1] = 0;
    Root.moves[0].reportState = 0;
    MainThread->selDepth = 7;
    Threads.blocks[1]->selDepth = 30;
    timeman::Time.reportLevel = 2;
    timeman::StampClocks();
    for (const int lines : {1, 2}) {
        Root.lineCount = lines;
        Root.count = lines;
        Root.moves[1] = Root.moves[0];
        g_printedSelDepth = -1;
        Search.silent = false;
        Search.progressStarted = false;
        StartProgressOutput();
        EXPECT_FALSE(Search.progressStarted) << "not before half a second";
        timeman::Time.wallSec -= 1;
        StartProgressOutput();
        Search.silent = true;
        EXPECT_TRUE(Search.progressStarted);
        EXPECT_EQ(g_printedSelDepth, 7) << lines;
        timeman::Time.wallSec += 1;
    }
    Search.progressStarted = false;
    Root.count = Root.lineCount = 0;
}

// A helper's tables carry over from search to search like the main thread's; when the histories are
// reset (a new game, "Clear Hash", a search with "Retain Hash" off) it clears its own before it next
// searches.
TEST_F(ThreadControlTest, HelperClearsItsHistoriesWhenTheyAreReset)
{
    ThreadBlock &helper = *Threads.blocks[1];
    // What an earlier search left behind.
    helper.history[5] = 20000;
    helper.continuation[3][7] = 100;
    helper.counterMoves[9][1] = 1234;
    helper.maxGain[11] = 50;
    BeginHelperSearch();
    EXPECT_EQ(helper.staleHistories.load(std::memory_order_acquire), 0);
    EndHelperSearch();
    EXPECT_EQ(helper.history[5], 20000);
    EXPECT_EQ(helper.continuation[3][7], 100);

    ResetHistories();
    BeginHelperSearch();
    for (int i = 0; i < 2000 && helper.staleHistories.load(std::memory_order_acquire); ++i)
        std::this_thread::sleep_for(1ms);
    EndHelperSearch();
    EXPECT_EQ(helper.history[5], NeutralHistory);
    EXPECT_EQ(helper.continuation[3][7], NeutralHistory);
    EXPECT_EQ(helper.counterMoves[9][1], 0);
    EXPECT_EQ(helper.maxGain[11], 0);
}

TEST_F(ThreadControlTest, PausedHelperHoldsAtTheNextNodeUntilThePauseEnds)
{
    std::atomic<int> nodesEntered {0};
    PauseSearchThreads(true);
    // A search thread with the helper's index entering two nodes.
    std::thread helper([&] {
        CurrentSearchThread = Threads.blocks[1];
        detail::Poll();
        ++nodesEntered;
        detail::Poll();
        ++nodesEntered;
    });
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(nodesEntered.load(), 0) << "the helper went on during the pause";
    PauseSearchThreads(false);
    for (int i = 0; i < 2000 && nodesEntered.load() < 2; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(nodesEntered.load(), 2) << "the helper stayed held after the pause";
    if (nodesEntered.load() < 2)
        PauseSearchThreads(false);
    helper.join();
}

} // namespace

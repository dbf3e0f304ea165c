// In-process checks of the engine program's parts: rating table, keyword matching, processor
// topology and the start and end of helper threads.
#include "memoryhooks.h"
#include "platform.h"
#include "searchcore.h"
#include "strength.h"
#include "threads.h"
#include "ucicommands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace engine;

// The pairs 2100 with 256 and 3694 with 1 << 27 are checked in both directions. The low end isn't
// symmetric: ratings 500 and 600 both give rate 16, while speeds 1 and 2 give ratings 500 and 600.
TEST(StrengthLimit, RatingTableWorksBothWays)
{
    struct Case
    {
        int rating;
        uint32_t rate;
    } rates[] = {{2100, 256}, {600, 16}, {2000, 197}, {500, 16}, {3694, 1u << 27}};
    for (const Case &c : rates)
        EXPECT_EQ(RateOfRating(c.rating), c.rate) << c.rating;

    struct Speed
    {
        uint64_t nodesPerSecond;
        int rating;
    } speeds[] = {{1000000, 3402}, {256, 2100}, {1, 500}, {2, 600}, {1ull << 27, 3694}};
    for (const Speed &s : speeds)
        EXPECT_EQ(RatingOfSpeed(s.nodesPerSecond), s.rating) << s.nodesPerSecond;
    // Beyond the table the last segment goes on.
    EXPECT_GT(RatingOfSpeed(1ull << 28), 3694);
}

TEST(UciKeywords, MatchWholeWordsWithoutRegardToCase)
{
    struct Case
    {
        const char *text;
        const char *word;
        bool match;
        const char *rest;
    } cases[] = {
        {"position startpos", "position", true, "startpos"},
        {"POSITION\tstartpos", "position", true, "startpos"},
        {"positions", "position", false, "positions"},
        {"go", "go", true, ""},
        {"go\r", "go", true, ""},
        {"Threads value 2", "Threads", true, "value 2"},
        {"Thread value 2", "Threads", false, "Thread value 2"},
        {"", "uci", false, ""},
    };
    for (const Case &c : cases) {
        // A match moves the cursor past the word and the white space after it, so "position
        // startpos" leaves "startpos" and "go\r" leaves nothing. A miss must leave it where it
        // was, so that the same text can be tried against another keyword.
        const char *cursor = c.text;
        EXPECT_EQ(MatchKeyword(cursor, c.word), c.match) << c.text;
        EXPECT_STREQ(cursor, c.rest) << c.text;
    }
}

// Builds a small copy of the cpuN/topology folders that Linux offers under /sys, and removes it
// when the test ends. The process id in the folder name keeps test programs running at the same
// time apart.
struct TempTree
{
    TempTree()
    {
        root = std::filesystem::temp_directory_path() / ("cpu-topology-" + std::to_string(getpid()));
        std::filesystem::create_directories(root);
    }
    ~TempTree() { std::filesystem::remove_all(root); }
    void addCpu(int cpu, int package, int core)
    {
        const auto dir = root / ("cpu" + std::to_string(cpu)) / "topology";
        std::filesystem::create_directories(dir);
        std::FILE *f = std::fopen((dir / "physical_package_id").c_str(), "w");
        std::fprintf(f, "%d\n", package);
        std::fclose(f);
        f = std::fopen((dir / "core_id").c_str(), "w");
        std::fprintf(f, "%d\n", core);
        std::fclose(f);
    }
    std::filesystem::path root;
};

TEST(Platform, PhysicalCoresCountDistinctCoresOfTheAllowedProcessors)
{
    TempTree tree;
    tree.addCpu(0, 0, 0);
    tree.addCpu(1, 0, 1);
    tree.addCpu(2, 0, 0); // hyper-thread of cpu0
    tree.addCpu(3, 0, 1);
    tree.addCpu(4, 1, 0); // same core number on another package
    // The package and core pairs are (0,0), (0,1), (0,0), (0,1) and (1,0), so five processors make
    // three distinct cores.
    const int all[] = {0, 1, 2, 3, 4};
    EXPECT_EQ(CountPhysicalCores(tree.root.c_str(), all, 5), 3);
    // Processors 0 and 2 share the pair (0,0) and count once, though the tree holds more cores:
    // only the listed processors matter.
    const int some[] = {0, 2};
    EXPECT_EQ(CountPhysicalCores(tree.root.c_str(), some, 2), 1);
    // Without topology files the logical count stands.
    const int unknown[] = {0, 7};
    // Processor 0 has its files here; processor 7 alone lacks them, and that is enough to fall
    // back to the length of the list.
    EXPECT_EQ(CountPhysicalCores(tree.root.c_str(), unknown, 2), 2);

    // These calls ask the real machine, so only bounds that hold on any host can be checked.
    EXPECT_GE(LogicalProcessorCount(), 1);
    EXPECT_GE(PhysicalCoreCount(), 1);
    EXPECT_LE(PhysicalCoreCount(), LogicalProcessorCount());
    char home[512];
    EXPECT_TRUE(HomeFolder(home, sizeof home));
    EXPECT_EQ(home[0], '/');
    EXPECT_GT(PhysicalMemoryBytes(), 0u);
}

TEST(HelperThreads, StartPauseAndEnd)
{
    ASSERT_TRUE(InitSearchCore(1));
    ASSERT_EQ(StartHelperThreads(4), 0);
    // The count includes the main thread at index 0, so the helpers are 1 to 3, and a stopped pool
    // has a count of 1, not 0.
    EXPECT_EQ(Threads.created, 4);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(Threads.state[i].load(), kThreadRunning);
    // A request above the number of created threads is cut down to it, here from 9 to 4.
    SetThreadsInUse(9);
    EXPECT_EQ(Threads.inUse.load(), 4);
    BeginHelperSearch();
    PauseHelperThreads(true);
    PauseHelperThreads(false);
    EndHelperSearch();
    StopHelperThreads();
    EXPECT_EQ(Threads.created, 1);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(Threads.state[i].load(), 0);
}

TEST(HelperThreads, MemoryRefusedToOneHelperFailsTheStartInsteadOfWaiting)
{
    ASSERT_TRUE(InitSearchCore(1));
    auto *const original = AllocateHelperBlock;
    // Only index 2 is refused, so helper 1 gets its memory first and the failed start has to take
    // it back, which the checks of the count and of state[1] show.
    AllocateHelperBlock = [](int index, uint64_t bytes) -> void * {
        return index == 2 ? nullptr : AllocateEngineBlock(bytes);
    };
    // EXPECT rather than ASSERT matters here: an early return would skip the line that restores
    // the allocator, and later tests would run with the refusing one.
    EXPECT_EQ(StartHelperThreads(4), 2);
    EXPECT_EQ(Threads.created, 1);
    EXPECT_EQ(Threads.state[1].load(), 0);
    AllocateHelperBlock = original;
    // A later start works again.
    EXPECT_EQ(StartHelperThreads(3), 0);
    EXPECT_EQ(Threads.created, 3);
    StopHelperThreads();
}

} // namespace

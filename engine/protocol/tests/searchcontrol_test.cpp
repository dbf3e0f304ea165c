// Steering a running search from the client's side: "go searchmoves", pondering with "ponderhit",
// and "pause"/"continue", in both engine builds as child processes.
#include "ucisession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct BuildCase
{
    const char *label;
    std::string (*path)();
    int threads; // set only in the multi-threaded build
};

void PrintTo(const BuildCase &c, std::ostream *os)
{
    *os << c.label;
}

class SearchControl : public ::testing::TestWithParam<BuildCase>
{
protected:
    // An engine with small tables and the case's thread count.
    void Start()
    {
        session = std::make_unique<Session>(GetParam().path());
        ASSERT_TRUE(session->ok);
        std::vector<std::string> setup = {"setoption name Hash value 16"};
        if (GetParam().threads > 1)
            setup.push_back("setoption name Threads value " + std::to_string(GetParam().threads));
        session->exchange(setup);
    }
    UciProcess &engine() { return session->engine; }
    std::unique_ptr<Session> session;
};

// The node count of an info line, or -1.
long long NodesOf(const std::string &line)
{
    static const std::regex nodes(" nodes ([0-9]+)");
    std::smatch m;
    if (line.rfind("info ", 0) != 0 || !std::regex_search(line, m, nodes))
        return -1;
    return std::stoll(m[1]);
}

long long MostNodes(const std::vector<std::string> &lines)
{
    long long most = -1;
    for (const std::string &line : lines)
        most = std::max(most, NodesOf(line));
    return most;
}

// Processor time the child has used (user and system), in clock ticks.
long long ProcessorTicks(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The fields after the command name, which is in parentheses and may hold blanks.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stoll(field);
        if (i == 15)
            stime = std::stoll(field);
    }
    return utime + stime;
}

bool IsMoveText(const std::string &move)
{
    return std::regex_match(move, std::regex("[a-h][1-8][a-h][1-8][qrbnQRBN]?"));
}

TEST_P(SearchControl, SearchMovesLimitTheSearchedAndReportedMoves)
{
    Start();
    const std::set<std::string> listed = {"a2a3", "h2h3"};
    engine().sendLine("position startpos");
    engine().sendLine("go depth 6 searchmoves a2a3 h2h3");
    std::vector<std::string> out;
    ASSERT_TRUE(engine().readUntil("bestmove", out, 60s));
    EXPECT_EQ(listed.count(BestMoveOf(out)), 1u) << out.back();
    int lines = 0;
    for (const std::string &line : out)
        if (!FirstPvMove(line).empty()) {
            ++lines;
            EXPECT_EQ(listed.count(FirstPvMove(line)), 1u) << line;
        }
    EXPECT_GE(lines, 1);

    // With more lines asked for than moves listed, only the listed moves are reported.
    session->exchange({"setoption name MultiPV value 3"});
    engine().sendLine("go depth 5 searchmoves a2a3 h2h3");
    out.clear();
    ASSERT_TRUE(engine().readUntil("bestmove", out, 60s));
    std::set<std::string> reported;
    for (const std::string &line : out)
        if (line.find(" multipv 3 ") != std::string::npos)
            ADD_FAILURE() << "a third line: " << line;
        else if (!FirstPvMove(line).empty())
            reported.insert(FirstPvMove(line));
    EXPECT_EQ(reported, listed);
    EXPECT_EQ(listed.count(BestMoveOf(out)), 1u) << out.back();
    session->exchange({"setoption name MultiPV value 1"});

    // "depth" after the list is read as a move: no depth limit, so the search goes on until "stop".
    engine().sendLine("go searchmoves a2a3 h2h3 depth 2");
    out.clear();
    EXPECT_FALSE(engine().readUntil("bestmove", out, 800ms));
    engine().sendLine("stop");
    ASSERT_TRUE(engine().readUntil("bestmove", out, 20s));
    EXPECT_EQ(listed.count(BestMoveOf(out)), 1u) << out.back();

    // A list of which no move can be played is set aside rather than answered without a move.
    engine().sendLine("go depth 3 searchmoves e2e5 a1a8");
    out.clear();
    ASSERT_TRUE(engine().readUntil("bestmove", out, 60s));
    EXPECT_TRUE(IsMoveText(BestMoveOf(out))) << out.back();
}

TEST_P(SearchControl, PonderSearchAnswersOnlyAfterPonderhitOrStop)
{
    Start();
    // Pondering on Black's reply: no answer however long it runs.
    engine().sendLine("position startpos moves e2e4 e7e5");
    engine().sendLine("go ponder wtime 2000 btime 2000");
    std::vector<std::string> out;
    EXPECT_FALSE(engine().readUntil("bestmove", out, 1200ms));
    // The reply came: now the search runs on a short clock and, with the pondering time as a head
    // start, answers soon.
    engine().sendLine("ponderhit");
    ASSERT_TRUE(engine().readUntil("bestmove", out, 30s));
    EXPECT_TRUE(IsMoveText(BestMoveOf(out))) << out.back();

    // The reply did not come: "stop" ends the ponder search.
    engine().sendLine("position startpos moves e2e4");
    engine().sendLine("go ponder wtime 2000 btime 2000");
    out.clear();
    EXPECT_FALSE(engine().readUntil("bestmove", out, 1200ms));
    engine().sendLine("stop");
    ASSERT_TRUE(engine().readUntil("bestmove", out, 30s));
    EXPECT_TRUE(IsMoveText(BestMoveOf(out))) << out.back();

    // "ponderhit" outside a ponder search changes nothing: the engine stays idle and searches again.
    out = session->exchange({"ponderhit"});
    EXPECT_EQ(BestMoveOf(out), "");
    engine().sendLine("go depth 3");
    out.clear();
    ASSERT_TRUE(engine().readUntil("bestmove", out, 60s));
    EXPECT_TRUE(IsMoveText(BestMoveOf(out))) << out.back();
}

TEST_P(SearchControl, PauseHoldsEveryThreadUntilTheNextLine)
{
    Start();
    engine().sendLine("position startpos");
    engine().sendLine("go infinite");
    std::vector<std::string> before;
    // The once-a-second node line shows that the search is under way.
    ASSERT_TRUE(engine().readUntil("info nodes", before, 20s));
    engine().sendLine("pause");
    usleep(300 * 1000);
    engine().readUntil("no such line", before, 100ms);
    const long long nodesBefore = MostNodes(before);
    ASSERT_GT(nodesBefore, 0);

    // Paused, the engine uses (next to) no processor time: a searching thread would use all of it.
    const long long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const long long start = ProcessorTicks(engine().pid());
    std::vector<std::string> during;
    engine().readUntil("no such line", during, 1000ms);
    const long long used = ProcessorTicks(engine().pid()) - start;
    EXPECT_LT(used, ticksPerSecond / 4) << "processor ticks used in one second of pause";
    EXPECT_TRUE(during.empty()) << during.front();

    // "continue" lets the search go on: the node count grows again, and "stop" still answers.
    engine().sendLine("continue");
    std::vector<std::string> after;
    bool grew = false;
    for (int i = 0; i < 20 && !grew; ++i) {
        ASSERT_TRUE(engine().readUntil("info", after, 20s));
        grew = NodesOf(after.back()) > nodesBefore;
    }
    EXPECT_TRUE(grew);
    engine().sendLine("stop");
    ASSERT_TRUE(engine().readUntil("bestmove", after, 20s));
    EXPECT_TRUE(IsMoveText(BestMoveOf(after))) << after.back();
    EXPECT_TRUE(Contains(session->exchange({}), "readyok"));
}

INSTANTIATE_TEST_SUITE_P(Engines, SearchControl,
    ::testing::Values(BuildCase {"Deep", DeepEnginePath, 2}, BuildCase {"Deep4", DeepEnginePath, 4},
        BuildCase {"Single", SingleEnginePath, 1}),
    [](const ::testing::TestParamInfo<BuildCase> &test) { return std::string(test.param.label); });

} // namespace

// Searches shared by several threads through split points, driven through the multi-threaded engine
// as a child process. Under ThreadSanitizer a race ends the engine with status 66, which the final
// wait of every test sees.
#include "uciprocess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct Engine
{
    explicit Engine(int threads)
        : process(DeepEnginePath())
    {
        process.sendLine("uci");
        std::vector<std::string> lines;
        ok = process.readUntil("uciok", lines);
        setThreads(threads);
    }
    void setThreads(int threads)
    {
        process.sendLine("setoption name Hash value 16");
        process.sendLine("setoption name Threads value " + std::to_string(threads));
        process.sendLine("isready");
        std::vector<std::string> lines;
        EXPECT_TRUE(process.readUntil("readyok", lines));
    }
    // Runs one search; returns its lines up to "bestmove" (empty when it never ended).
    std::vector<std::string> search(const std::string &position, const std::string &go)
    {
        process.sendLine(position);
        process.sendLine(go);
        std::vector<std::string> lines;
        if (!process.readUntil("bestmove", lines, 120s))
            lines.clear();
        return lines;
    }
    int quit()
    {
        process.sendLine("quit");
        return process.wait(60s);
    }
    UciProcess process;
    bool ok = false;
};

// The move of the closing "bestmove" line, or "" when there is none.
std::string BestMoveOf(const std::vector<std::string> &lines)
{
    const std::string head = "bestmove ";
    if (lines.empty() || lines.back().rfind(head, 0) != 0)
        return "";
    const std::string rest = lines.back().substr(head.size());
    return rest.substr(0, rest.find(' '));
}

bool IsMoveText(const std::string &move)
{
    return (move.size() == 4 || move.size() == 5) && move[0] >= 'a' && move[0] <= 'h' && move[1] >= '1'
        && move[1] <= '8' && move[2] >= 'a' && move[2] <= 'h' && move[3] >= '1' && move[3] <= '8';
}

// The score of the last "info depth" line, as "cp N" or "mate N".
std::string LastScoreOf(const std::vector<std::string> &lines)
{
    std::string score;
    for (const std::string &line : lines) {
        const size_t at = line.find(" score ");
        if (line.rfind("info depth", 0) != 0 || at == std::string::npos)
            continue;
        std::istringstream words(line.substr(at + 7));
        std::string kind, value;
        words >> kind >> value;
        score = kind + " " + value;
    }
    return score;
}

TEST(SplitSearch, FourThreadsFindTheMatesOneThreadFinds)
{
    struct Case
    {
        const char *fen;
        const char *score;
        const char *move;
    } cases[] = {
        {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", "mate 2", "d5f6"},
        {"1rb4r/pkPp3p/1b1P3n/1Q6/N3Pp2/8/P1P3PP/7K w - - 1 1", "mate 2", "b5d5"},
        {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", "mate 3", "f8c5"},
        {"6k1/3b3r/1p1p4/p1n2p2/1PPNpP1q/P3Q1p1/1R1RB1P1/5K2 b - - 0 1", "mate 5", "h4f4"},
        {"2q1nk1r/4Rp2/1ppp1P2/6Pp/3p1B2/3P3P/PPP1Q3/6K1 w - - 0 1", "mate 5", "e7e8"},
    };
    for (int threads : {1, 4}) {
        Engine engine(threads);
        ASSERT_TRUE(engine.ok);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.fen) + " threads " + std::to_string(threads));
            const std::vector<std::string> lines
                = engine.search(std::string("position fen ") + c.fen, "go depth 11");
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(LastScoreOf(lines), c.score);
            EXPECT_EQ(BestMoveOf(lines), c.move);
        }
        EXPECT_EQ(engine.quit(), 0);
    }
}

// The same middle-game position searched to a fixed depth by 1 to 4 threads, the thread count
// changed between searches: every search ends with a legal move (with two threads helpers never
// join on their own, with three or more they do).
TEST(SplitSearch, EveryThreadCountPlaysALegalMove)
{
    const std::set<std::string> legal
        = {"a1b1", "a1c1", "a1d1", "a2a3", "a2a4", "b2b3", "c3a4", "c3b1", "c3b5", "c3d1", "d2c1", "d2e3",
            "d2f4", "d2g5", "d2h6", "d5d6", "d5e6", "e1c1", "e1d1", "e1f1", "e1g1", "e2a6", "e2b5", "e2c4",
            "e2d1", "e2d3", "e2f1", "e5c4", "e5c6", "e5d3", "e5d7", "e5f7", "e5g4", "e5g6", "f3d3", "f3e3",
            "f3f4", "f3f5", "f3f6", "f3g3", "f3g4", "f3h3", "f3h5", "g2g3", "g2g4", "g2h3", "h1f1", "h1g1"};
    Engine engine(1);
    ASSERT_TRUE(engine.ok);
    for (int threads : {2, 3, 4, 2, 1, 4}) {
        SCOPED_TRACE(threads);
        engine.setThreads(threads);
        const std::vector<std::string> lines = engine.search(
            "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
            "go depth 9");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(legal.count(BestMoveOf(lines)), 1u) << lines.back();
    }
    EXPECT_EQ(engine.quit(), 0);
}

TEST(SplitSearch, StopEndsAFourThreadSearchWithItsBestMove)
{
    Engine engine(4);
    ASSERT_TRUE(engine.ok);
    for (const char *position :
        {"position startpos", "position startpos moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4"}) {
        SCOPED_TRACE(position);
        engine.process.sendLine(position);
        engine.process.sendLine("go infinite");
        usleep(400 * 1000);
        engine.process.sendLine("stop");
        std::vector<std::string> lines;
        ASSERT_TRUE(engine.process.readUntil("bestmove", lines, 30s));
        EXPECT_TRUE(IsMoveText(BestMoveOf(lines))) << lines.back();
    }
    EXPECT_EQ(engine.quit(), 0);
}

// Short searches one after the other: helpers go to sleep and are woken again each time, and a
// search that ends while splits are being set up must not leave a thread behind.
TEST(SplitSearch, ManyShortSearchesInARowAllEnd)
{
    Engine engine(4);
    ASSERT_TRUE(engine.ok);
    const char *positions[] = {"position startpos moves e2e4", "position startpos moves d2d4 g8f6 c2c4 e7e6",
        "position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"};
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::string> lines = engine.search(
            positions[i % 3], i % 2 ? "go movetime 20" : "go depth " + std::to_string(4 + i % 5));
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(BestMoveOf(lines), "");
    }
    EXPECT_EQ(engine.quit(), 0);
}

} // namespace

// Real searches through the input loop of the search test tool, run as a child process.
#include "test_paths.h"
#include "uciprocess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// Used with regex_match, so the whole line has to fit: a bound may follow only a cp score, and a
// pv, when there is one, holds at least one move.
const std::regex kInfoLine(
    "info depth \\d+ seldepth \\d+ time \\d+ nodes \\d+ nps \\d+ score "
    "(cp -?\\d+( (upper|lower)bound)?|mate -?\\d+)( pv( [a-h][1-8][a-h][1-8][qrbn]?)+)?");
const std::regex kSummaryLine("info time \\d+ nps \\d+ nodes \\d+ cpuload \\d+");
const std::regex kBestMoveLine(
    "bestmove ([a-h][1-8][a-h][1-8][qrbn]?|0000)( ponder [a-h][1-8][a-h][1-8][qrbn]?)?");

struct SearchResult
{
    std::vector<std::string> lines;
    std::string lastInfo;
    std::string bestMove;
    bool finished = false;
};

// Sends the position before the go command, then gathers the output up to bestmove. Later lines
// overwrite earlier ones, so lastInfo ends as the last line with a score. If the wait gives up,
// finished stays false.
SearchResult RunSearch(UciProcess &engine, const std::string &fen, const std::string &go)
{
    SearchResult r;
    engine.sendLine("position fen " + fen);
    engine.sendLine(go);
    r.finished = engine.readUntil("bestmove", r.lines);
    for (const std::string &line : r.lines) {
        if (line.rfind("info depth", 0) == 0 && line.find(" score ") != std::string::npos)
            r.lastInfo = line;
        if (line.rfind("bestmove ", 0) == 0) {
            std::smatch m;
            std::regex_search(line, m, std::regex("bestmove (\\S+)"));
            r.bestMove = m[1];
        }
    }
    return r;
}

// Drops whatever follows the number: "score cp 35 lowerbound pv e2e4" gives "cp 35". A line
// without a score, or an empty one, gives "".
std::string ScoreOf(const std::string &info)
{
    std::smatch m;
    return std::regex_search(info, m, std::regex("score (cp -?\\d+|mate -?\\d+)")) ? std::string(m[1]) : "";
}

// Lines of other kinds pass unchecked. A failed ASSERT leaves only this function; the calling test
// goes on with its own checks.
void ExpectWellFormed(const SearchResult &r)
{
    ASSERT_TRUE(r.finished);
    // At least one line has to come ahead of the summary and bestmove; this also keeps the size()
    // - 2 index below in range.
    ASSERT_GE(r.lines.size(), 3u);
    for (const std::string &line : r.lines) {
        if (line.rfind("info depth", 0) == 0 && line.find(" score ") != std::string::npos) {
            EXPECT_TRUE(std::regex_match(line, kInfoLine)) << line;
        } else if (line.rfind("info time", 0) == 0) {
            EXPECT_TRUE(std::regex_match(line, kSummaryLine)) << line;
        } else if (line.rfind("bestmove", 0) == 0) {
            EXPECT_TRUE(std::regex_match(line, kBestMoveLine)) << line;
        }
    }
    EXPECT_TRUE(std::regex_match(r.lines[r.lines.size() - 2], kSummaryLine))
        << "the summary precedes bestmove";
}

class SearchDriverTest : public ::testing::Test
{
protected:
    // Google Test builds a new fixture for each test, so each one talks to its own child process.
    // A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(engine.started());
        engine.sendLine("uci");
        std::vector<std::string> lines;
        ASSERT_TRUE(engine.readUntil("uciok", lines));
    }
    UciProcess engine {testpaths::binDir() + "/engine-search-test"};
};

TEST_F(SearchDriverTest, SolvesForcedMatesWithExactScores)
{
    // Mates count the moves of the mating side, and the sign is seen from the side to move, so
    // "mate -2" means it is being mated. In the pawn ending, g7+ Kh7, g8=Q+ Kh6, Qg6 is mate 3:
    // five half-moves, within the depth of 7.
    struct Case
    {
        const char *fen;
        const char *score;
        std::set<std::string> moves; // empty: any move
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "mate 1", {"a1a8"}},
        {"k7/8/1K6/2Q5/8/8/8/8 w - - 0 1", "mate 1", {"c5c8", "c5f8", "c5a7"}}, // Qc7 and Qb5 stalemate
        {"6bn/5Ppk/6pp/8/8/8/8/K7 w - - 0 1", "mate 1", {"f7f8n"}}, // only the knight mates
        {"r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "mate 1", {"a8a1"}},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "mate 1", {"h5f7"}},
        {"6k1/pp3ppp/8/8/8/8/1Q3PPP/3R2K1 w - - 0 1", "mate 1", {"d1d8"}},
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", "mate 2", {}},
        {"2k5/8/1K6/8/8/8/8/7R w - - 0 1", "mate 2", {}},
        {"7k/5K2/6P1/8/8/8/8/8 w - - 0 1", "mate 3", {"g6g7"}}, // quiet king moves stalemate
        {"k7/8/1K6/8/8/8/8/2Q5 b - - 0 1", "mate -2", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        SearchResult r = RunSearch(engine, c.fen, "go depth 7");
        ExpectWellFormed(r);
        EXPECT_EQ(ScoreOf(r.lastInfo), c.score) << r.lastInfo;
        if (!c.moves.empty()) {
            EXPECT_TRUE(c.moves.count(r.bestMove)) << r.bestMove;
        }
        // Matters for the cases with an empty move set, where nothing else asks for a real move.
        EXPECT_NE(r.bestMove, "0000");
    }
}

TEST_F(SearchDriverTest, PositionWithoutLegalMovesReportsItsScoreAndNoMove)
{
    struct Case
    {
        const char *fen;
        const char *score;
    } cases[] = {
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "mate 0"}, // checkmated: -8192
        {"k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", "cp 0"}, // stalemate: the draw value
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        SearchResult r = RunSearch(engine, c.fen, "go depth 5");
        ExpectWellFormed(r);
        EXPECT_EQ(ScoreOf(r.lastInfo), c.score) << r.lastInfo;
        // kInfoLine already refuses a pv without moves; this refuses one with moves as well.
        EXPECT_EQ(r.lastInfo.find(" pv"), std::string::npos) << "no empty pv";
        EXPECT_EQ(r.bestMove, "0000");
        // Compares the whole line, because kBestMoveLine would also accept a ponder move after
        // 0000 and bestMove holds only the first word.
        EXPECT_EQ(r.lines.back(), "bestmove 0000");
    }
}

TEST_F(SearchDriverTest, TimedSearchesEndWithinTheirBudget)
{
    struct Case
    {
        const char *go;
        int budgetMs;
    } cases[] = {
        {"go movetime 300", 300},
        {"go wtime 3000 btime 3000", 3000}, // the budget of one move is far below the clock
        {"go wtime 1000 btime 1000 winc 0 binc 0 movestogo 1", 1000},
    };
    // White is to move, so wtime is the clock that counts in the cases that give both.
    const char *fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.go);
        // The time taken includes sending the commands and reading the output, which is part of
        // what the slack below is for: "go movetime 300" may take just under 2300 ms.
        auto start = std::chrono::steady_clock::now();
        SearchResult r = RunSearch(engine, fen, c.go);
        auto took
            = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        ExpectWellFormed(r);
        EXPECT_NE(r.bestMove, "0000");
        // Generous: the search must end on its own, well within its budget plus start-up slack.
        EXPECT_LT(took.count(), c.budgetMs + 2000);
    }
}

TEST_F(SearchDriverTest, InfiniteSearchAnswersOnlyAfterStop)
{
    engine.sendLine("position startpos moves e2e4 e7e5");
    engine.sendLine("go infinite");
    std::vector<std::string> lines;
    // Running into the timeout is the wanted result: an answer within 700 ms would mean that the
    // search ended without being told to.
    EXPECT_FALSE(engine.readUntil("bestmove", lines, std::chrono::milliseconds(700)));
    engine.sendLine("isready");
    ASSERT_TRUE(engine.readUntil("readyok", lines, std::chrono::seconds(5)))
        << "isready is answered during a search";
    engine.sendLine("stop");
    ASSERT_TRUE(engine.readUntil("bestmove", lines, std::chrono::seconds(10)));
    EXPECT_TRUE(std::regex_match(lines.back(), kBestMoveLine)) << lines.back();
}

TEST_F(SearchDriverTest, CrlfStopAndLongPositionLines)
{
    // A long game of knight moves back and forth, sent as one line.
    std::string line = "position startpos moves";
    // Each round brings all four knight moves back to the starting position with White to move, so
    // the line stays legal at any length. 200 rounds make 800 moves, or 4000 characters after the
    // opening words.
    for (int i = 0; i < 200; ++i)
        line += " g1f3 g8f6 f3g1 f6g8";
    engine.sendLine(line + "\r");
    engine.sendLine("go infinite\r");
    std::vector<std::string> lines;
    // Waits for a complaint that should not come, which also gives the search 300 ms to run before
    // the stop.
    EXPECT_FALSE(engine.readUntil("info string illegal", lines, std::chrono::milliseconds(300)));
    // If the carriage return were taken as part of the word, the command would not be recognised
    // and the endless search would never give its bestmove.
    engine.sendLine("stop\r");
    ASSERT_TRUE(engine.readUntil("bestmove", lines, std::chrono::seconds(10)));
}

TEST_F(SearchDriverTest, EndOfInputEndsTheProcessCleanly)
{
    engine.sendLine("position startpos");
    engine.sendLine("go infinite");
    // Neither "stop" nor "quit" is sent, so the end of input alone has to break off the infinite
    // search.
    engine.closeInput();
    std::vector<std::string> lines;
    EXPECT_TRUE(engine.readUntil("exiting with code=0", lines, std::chrono::seconds(10)));
    // Checks the status of the process itself, besides the code it printed.
    EXPECT_EQ(engine.wait(), 0);
}

} // namespace

// Searches shared by several threads through split points, driven through the multi-threaded engine
// as a child process. Under ThreadSanitizer a race ends the engine with status 66, which the final
// wait of every test sees.
#include "uciprocess.h"

#include "fen.h"
#include "makemove.h"
#include "movegen.h"
#include "state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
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
std::string SplitBestMoveOf(const std::vector<std::string> &lines)
{
    const std::string head = "bestmove ";
    if (lines.empty() || lines.back().rfind(head, 0) != 0)
        return "";
    const std::string rest = lines.back().substr(head.size());
    return rest.substr(0, rest.find(' '));
}

bool IsSplitMoveText(const std::string &move)
{
    return (move.size() == 4 || move.size() == 5) && move[0] >= 'a' && move[0] <= 'h' && move[1] >= '1'
        && move[1] <= '8' && move[2] >= 'a' && move[2] <= 'h' && move[3] >= '1' && move[3] <= '8';
}

// The legal moves of a position in lower-case coordinates, from the engine core of this process.
std::set<std::string> LegalMoves(const char *fen)
{
    engine::ResetEngineState();
    std::string text = fen;
    EXPECT_EQ(engine::ParseFen(text.data()), 1) << fen;
    engine::SearchPosition &pos = engine::RootPosition();
    engine::ScoredMove list[engine::kMovesPerPly];
    engine::ScoredMove *end = engine::GeneratePseudoLegalMoves(pos, list);
    std::set<std::string> legal;
    for (const engine::ScoredMove *m = list; m < end; ++m) {
        if (engine::MakeMove(pos, m->move)) {
            char move[8];
            std::string name = engine::MoveToText(m->move, move);
            std::transform(
                name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            legal.insert(name);
        }
        engine::UnmakeMove(pos);
    }
    engine::ResetEngineState();
    return legal;
}

// Plays the moves from the position with the engine core of this process; the number of moves that
// were legal in turn (all of them for a sound line).
size_t LegalPrefix(const char *fen, const std::vector<std::string> &moves)
{
    engine::ResetEngineState();
    std::string text = fen;
    EXPECT_EQ(engine::ParseFen(text.data()), 1) << fen;
    engine::SearchPosition &pos = engine::RootPosition();
    size_t played = 0;
    for (; played < moves.size(); ++played) {
        engine::ScoredMove list[engine::kMovesPerPly];
        engine::ScoredMove *end = engine::GeneratePseudoLegalMoves(pos, list);
        bool found = false;
        for (const engine::ScoredMove *m = list; m < end && !found; ++m) {
            char name[8];
            engine::MoveToText(m->move, name);
            std::string lower = name;
            std::transform(
                lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            if (lower != moves[played])
                continue;
            found = engine::MakeMove(pos, m->move) != 0;
            if (!found)
                engine::UnmakeMove(pos);
        }
        if (!found)
            break;
    }
    engine::ResetEngineState();
    return played;
}

// The moves of the pv of an info line, in lower case.
std::vector<std::string> PvMoves(const std::string &line)
{
    std::vector<std::string> moves;
    const size_t pv = line.find(" pv ");
    if (pv == std::string::npos)
        return moves;
    std::istringstream words(line.substr(pv + 4));
    std::string move;
    while (words >> move) {
        std::transform(
            move.begin(), move.end(), move.begin(), [](unsigned char c) { return std::tolower(c); });
        moves.push_back(move);
    }
    return moves;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The number after a word of an info line, or def when the word is missing.
int NumberAfter(const std::string &line, const std::string &word, int def = -1)
{
    const size_t at = line.find(" " + word + " ");
    return at == std::string::npos ? def : std::atoi(line.c_str() + at + word.size() + 2);
}

// Varied positions: openings, middle games, endings, a side in check with few replies, a promotion.
const char *const kVariedPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R1BQKB1R w KQ - 0 8",
    "2r2rk1/pp1bqppp/2n1pn2/3p4/3P4/P1NBPN2/1PQ2PPP/2R2RK1 w - - 0 14",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 3 3",
    "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "4k3/1p3pp1/p1p4p/8/1P1P4/P3K3/5PPP/8 w - - 0 30",
    "6k1/5ppp/8/8/3r4/8/5PPP/3R2K1 b - - 0 40",
    "3r2k1/1P3ppp/8/8/8/8/5PPP/6K1 w - - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "2kr3r/ppp2ppp/2n5/2b1p3/4P1b1/2NP1N2/PPP2PPP/R1B1KB1R w KQ - 2 9",
};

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
            EXPECT_EQ(SplitBestMoveOf(lines), c.move);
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
        EXPECT_EQ(legal.count(SplitBestMoveOf(lines)), 1u) << lines.back();
    }
    EXPECT_EQ(engine.quit(), 0);
}

// Four threads share the root's later moves: the answer is a legal move, and the last line reported
// is the line of that move and can be played (a shared move that beats the best takes the lead with
// the line its own search found). A short clock stops searches in the middle of an iteration.
TEST(SplitSearch, FourThreadsAnswerALegalMoveThatLeadsTheLastLine)
{
    Engine engine(4);
    ASSERT_TRUE(engine.ok);
    for (const char *fen : kVariedPositions) {
        const std::set<std::string> legal = LegalMoves(fen);
        ASSERT_FALSE(legal.empty()) << fen;
        for (const char *go : {"go depth 9", "go movetime 150"}) {
            SCOPED_TRACE(std::string(fen) + " " + go);
            const std::vector<std::string> lines = engine.search(std::string("position fen ") + fen, go);
            ASSERT_FALSE(lines.empty());
            const std::string best = Lower(SplitBestMoveOf(lines));
            EXPECT_EQ(legal.count(best), 1u) << lines.back();
            std::string lastPv;
            for (const std::string &line : lines)
                if (!FirstPvMove(line).empty() && line.find("bound") == std::string::npos)
                    lastPv = line;
            if (std::string(go) == "go depth 9") {
                const std::vector<std::string> pv = PvMoves(lastPv);
                ASSERT_FALSE(pv.empty());
                EXPECT_EQ(pv.front(), best);
                // The whole line is played from the position: a line taken from the wrong search is not.
                EXPECT_EQ(LegalPrefix(fen, pv), pv.size()) << lastPv;
            }
        }
    }
    EXPECT_EQ(engine.quit(), 0);
}

// Several lines are not shared at the root; with four threads they still come out in order, each
// with its own legal first move, the best of them played.
TEST(SplitSearch, FourThreadsReportThreeLinesInOrder)
{
    Engine engine(4);
    ASSERT_TRUE(engine.ok);
    engine.process.sendLine("setoption name MultiPV value 3");
    for (const char *fen : {kVariedPositions[1], kVariedPositions[3], kVariedPositions[6]}) {
        SCOPED_TRACE(fen);
        const std::set<std::string> legal = LegalMoves(fen);
        const std::vector<std::string> lines
            = engine.search(std::string("position fen ") + fen, "go depth 9");
        ASSERT_FALSE(lines.empty());
        std::map<int, std::string> last; // the last line of each number at depth 9
        for (const std::string &line : lines)
            if (NumberAfter(line, "depth") == 9 && NumberAfter(line, "multipv") > 0)
                last[NumberAfter(line, "multipv")] = line;
        ASSERT_EQ(last.size(), 3u);
        std::set<std::string> firsts;
        int previous = 1 << 20;
        for (const auto &[number, line] : last) {
            const std::string first = Lower(FirstPvMove(line));
            EXPECT_EQ(legal.count(first), 1u) << line;
            firsts.insert(first);
            const int score = NumberAfter(line, "cp", 1 << 20);
            EXPECT_LE(score, previous) << line;
            previous = score;
        }
        EXPECT_EQ(firsts.size(), 3u);
        EXPECT_EQ(Lower(SplitBestMoveOf(lines)), Lower(FirstPvMove(last[1])));
    }
    EXPECT_EQ(engine.quit(), 0);
}

// "searchmoves" with enough moves to share: only listed moves are searched, reported and played.
TEST(SplitSearch, FourThreadsKeepToTheListedMoves)
{
    Engine engine(4);
    ASSERT_TRUE(engine.ok);
    const std::set<std::string> listed = {"a2a3", "b2b3", "g1f3", "d2d4", "h2h4", "b1a3"};
    const std::vector<std::string> lines
        = engine.search("position startpos", "go depth 10 searchmoves a2a3 b2b3 g1f3 d2d4 h2h4 b1a3");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(listed.count(SplitBestMoveOf(lines)), 1u) << lines.back();
    for (const std::string &line : lines) {
        if (!FirstPvMove(line).empty()) {
            EXPECT_EQ(listed.count(FirstPvMove(line)), 1u) << line;
        }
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
        EXPECT_TRUE(IsSplitMoveText(SplitBestMoveOf(lines))) << lines.back();
    }
    // Stops at varied moments, most of them while the root's later moves are shared.
    int delay = 60;
    for (const char *fen : kVariedPositions) {
        SCOPED_TRACE(fen);
        const std::set<std::string> legal = LegalMoves(fen);
        engine.process.sendLine(std::string("position fen ") + fen);
        engine.process.sendLine("go infinite");
        usleep(delay * 1000);
        delay = delay * 3 / 2 % 700;
        engine.process.sendLine("stop");
        std::vector<std::string> lines;
        ASSERT_TRUE(engine.process.readUntil("bestmove", lines, 30s));
        EXPECT_EQ(legal.count(Lower(SplitBestMoveOf(lines))), 1u) << lines.back();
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
        EXPECT_NE(SplitBestMoveOf(lines), "");
    }
    EXPECT_EQ(engine.quit(), 0);
}

} // namespace

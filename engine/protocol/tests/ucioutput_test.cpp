/*
 * Checks the exact text the engine writes for moves, scores, info lines and the best move. Move
 * and score texts are built into a local buffer and compared case by case. The line printers write
 * to the global stream UciOut, so Captured redirects it and the tests examine the returned string.
 * Other inputs, such as node counts, the clock offset and the silent flag, travel through the
 * globals timeman::Time and Search, so a test that changes the offset or the flag puts it back
 * afterwards.
 */
#include "searchstate.h"
#include "timemanager.h"
#include "ucioutput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

namespace {

using namespace engine;

// Takes a plain function pointer, so only lambdas without captures fit: their move lines are
// declared inside them.
std::string Captured(void (*print)())
{
    char *data = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&data, &size);
    FILE *saved = UciOut;
    UciOut = f;
    print();
    UciOut = saved;
    // The memory stream sets data and size when it is flushed or closed, so the close must come
    // before the string is built. The buffer then belongs to the caller, who frees it.
    std::fclose(f);
    std::string out(data, size);
    std::free(data);
    return out;
}

TEST(UciOutputTest, MoveTexts)
{
    // The low six bits are the target square and the next six the origin, counted from a1 = 0:
    // 0x031c is 12 * 64 + 28, e2 to e4. The top four bits choose a promotion letter or leave the
    // text unchanged.
    struct Case
    {
        uint16_t move;
        const char *text;
    } cases[] = {
        {0x031c, "e2e4"},
        {0x2000 | (52 << 6) | 60, "e7e8q"},
        {0x3000 | (52 << 6) | 60, "e7e8n"},
        {0x6000 | (52 << 6) | 60, "e7e8r"},
        {0x7000 | (52 << 6) | 60, "e7e8b"},
        {0x4000 | 0x8000 | (12 << 6) | 21, "e2f3"},
        {0x1106, "e1g1"},
        {4096, "0000"},
        {0, "0000"},
    };
    for (const Case &c : cases) {
        char text[8];
        MoveText(c.move, text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(UciOutputTest, ScoreTexts)
{
    // Mate scores count plies down from 8192 and print as moves: 8186 is 7 plies counting itself,
    // 7 / 2 = 3. Others scale by 100 / 128 and drop the fraction, so 7799 gives 6092 and -1 gives
    // 0.
    struct Case
    {
        int score, bound;
        const char *text;
    } cases[] = {
        {8191, 4, "mate 1"},
        {8189, 4, "mate 2"},
        {8186, 4, "mate 3"},
        {-8190, 4, "mate -1"},
        {-8188, 4, "mate -2"},
        {128, 4, "cp 100"},
        {-1, 4, "cp 0"},
        {-128, 2, "cp -100 upperbound"},
        {64, 6, "cp 50 lowerbound"},
        {7799, 3, "cp 6092"},
    };
    for (const Case &c : cases) {
        char text[64];
        ScoreText(c.score, c.bound, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.score;
    }
}

TEST(UciOutputTest, InfoAndBestMoveLines)
{
    timeman::StampClocks();
    timeman::Time.displayedNodes = 1234;
    timeman::Time.displayedNps = 5678;
    std::string info = Captured([] {
        static const uint16_t line[] = {0x031c, uint16_t((52 << 6) | 36), 0};
        PrintInfoLine(line, 0, 4, 8189, 3, 5);
    });
    EXPECT_TRUE(std::regex_match(info,
        std::regex("info depth 3 seldepth 5 time \\d+ nodes 1234 nps 5678 "
                   "score mate 2 pv e2e4 e7e5\n")))
        << info;
    std::string multi = Captured([] {
        static const uint16_t line[] = {0x031c, 0};
        PrintInfoLine(line, 2, 6, 200, 7, 9);
    });
    // A line number of 0 left multipv out above; 2 prints it.
    EXPECT_NE(multi.find("info multipv 2 depth 7 "), std::string::npos) << multi;
    EXPECT_NE(multi.find(" score cp 156 lowerbound pv e2e4\n"), std::string::npos) << multi;

    std::string best = Captured([] {
        static const uint16_t line[] = {0x031c, uint16_t((52 << 6) | 36), 0};
        PrintBestMove(line);
    });
    EXPECT_TRUE(std::regex_match(best,
        std::regex("info time \\d+ nps 5678 nodes 1234 cpuload \\d+\n"
                   "bestmove e2e4 ponder e7e5\n")))
        << best;
    std::string alone = Captured([] {
        static const uint16_t line[] = {0x031c, 0};
        PrintBestMove(line);
    });
    // The newline right after the move proves that no ponder part follows a one-move line.
    EXPECT_NE(alone.find("bestmove e2e4\n"), std::string::npos) << alone;
    std::string none = Captured([] {
        static const uint16_t line[] = {0};
        PrintBestMove(line);
    });
    EXPECT_NE(none.find("bestmove 0000\n"), std::string::npos) << none;
    // No legal move: the info line has no empty "pv".
    std::string mated = Captured([] {
        static const uint16_t line[] = {0};
        PrintInfoLine(line, 0, 3, -8192, 0, 0);
    });
    EXPECT_EQ(mated.find("pv"), std::string::npos) << mated;
    // A double space would betray a field left out without its separator.
    EXPECT_EQ(mated.find("  "), std::string::npos) << mated;
}

// After a ponderhit the clocks are stamped again; the time pondered (the offset) still counts.
TEST(UciOutputTest, TimeCountsFromTheSearchStartAcrossAPonderhit)
{
    timeman::StampClocks();
    timeman::Time.offset = 7000;
    std::string out = Captured([] {
        static const uint16_t line[] = {0x031c, 0};
        PrintInfoLine(line, 0, 4, 10, 1, 1);
        PrintBestMove(line);
    });
    timeman::Time.offset = 0;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("info depth 1 seldepth 1 time (\\d+) ")));
    EXPECT_GE(std::stoi(m[1]), 7000) << out;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("info time (\\d+) ")));
    EXPECT_GE(std::stoi(m[1]), 7000) << out;
}

TEST(UciOutputTest, SilentSearchPrintsNoInfoLine)
{
    Search.silent = true;
    std::string info = Captured([] {
        static const uint16_t line[] = {0x031c, 0};
        PrintInfoLine(line, 0, 4, 10, 1, 1);
    });
    Search.silent = false;
    EXPECT_TRUE(info.empty());
}

} // namespace

/*
 * Checks over real pipes how a reader cuts a byte stream into lines and when it reports one as
 * ready. Two tests compare the complete list of lines from a text fed by a second thread; the
 * other two write small pieces by hand and query LineAvailable in between. A reader is bound to
 * the pipe's read end, and a null line marks the end of input, which comes only once the write end
 * is closed.
 */
#include "linereader.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace engine;

// Feeds text through a pipe and collects every line the reader hands out.
std::vector<std::string> LinesOf(const std::string &text)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // A pipe holds a limited amount, so writing a long text before reading any of it could block
    // forever.
    std::thread writer([&] {
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(fds[1], text.data() + done, std::min<size_t>(text.size() - done, 1000));
            if (n <= 0)
                break;
            done += size_t(n);
        }
        // Without this close the read loop would wait for more input and never see null.
        close(fds[1]);
    });
    LineReader r;
    InitLineReader(r, fds[0]);
    std::vector<std::string> lines;
    size_t len = 0;
    while (const char *line = ReadLine(r, &len)) {
        // Building a string from the pointer stops at the first zero byte, so this also checks
        // that the line is terminated exactly at len.
        EXPECT_EQ(std::string(line).size(), len);
        lines.emplace_back(line, len);
    }
    writer.join();
    FreeLineReader(r);
    close(fds[0]);
    return lines;
}

TEST(LineReaderTest, SplitsLinesAndStripsLineEnds)
{
    // In the last case the first carriage return ends "a", the second forms one line end with the
    // line feed and gives an empty line, and the final one ends another empty line after "b".
    struct Case
    {
        std::string input;
        std::vector<std::string> lines;
    } cases[] = {
        {"uci\nisready\n", {"uci", "isready"}},
        {"stop\r\npause\r\ncontinue\r\n", {"stop", "pause", "continue"}},
        {"go depth 3\nquit", {"go depth 3", "quit"}}, // last line without line end keeps its last char
        {"\n\nx\n", {"", "", "x"}},
        {"", {}},
        {"e\r", {"e"}},
        {"isready\rgo depth 3\rstop\r", {"isready", "go depth 3", "stop"}}, // a carriage return alone
        {"a\r\r\nb\n\r", {"a", "", "b", ""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LinesOf(c.input), c.lines) << c.input;
}

TEST(LineReaderTest, LongLinesArriveWhole)
{
    std::string moves = "position startpos moves";
    // Each round adds 10 characters, so the line is 23 + 30000 = 30023 long, well over the 16384
    // checked below.
    for (int i = 0; i < 3000; ++i)
        moves += i % 2 ? " g8f6 f6g8" : " g1f3 f3g1";
    auto lines = LinesOf(moves + "\nisready\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], moves);
    EXPECT_GT(lines[0].size(), 4096u * 4);
    EXPECT_EQ(lines[1], "isready");
}

TEST(LineReaderTest, AvailabilityCountsBufferedLines)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    LineReader r;
    InitLineReader(r, fds[0]);
    EXPECT_FALSE(LineAvailable(r));
    ASSERT_EQ(write(fds[1], "a\nb\n", 4), 4);
    EXPECT_TRUE(LineAvailable(r));
    EXPECT_STREQ(ReadLine(r, nullptr), "a");
    EXPECT_TRUE(LineAvailable(r)) << "the second line is in the buffer already";
    EXPECT_STREQ(ReadLine(r, nullptr), "b");
    EXPECT_FALSE(LineAvailable(r));
    close(fds[1]);
    EXPECT_TRUE(LineAvailable(r)) << "end of input can be read without waiting";
    EXPECT_EQ(ReadLine(r, nullptr), nullptr);
    FreeLineReader(r);
    close(fds[0]);
}

// A carriage return ends the line at once; the line feed of a "\r\n" that comes later is no line.
TEST(LineReaderTest, CarriageReturnEndsALineWithoutWaitingForMore)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    LineReader r;
    InitLineReader(r, fds[0]);
    ASSERT_EQ(write(fds[1], "isready\r", 8), 8);
    EXPECT_TRUE(LineAvailable(r));
    EXPECT_STREQ(ReadLine(r, nullptr), "isready");
    ASSERT_EQ(write(fds[1], "\n", 1), 1);
    EXPECT_FALSE(LineAvailable(r)) << "the late line feed belongs to the line read";
    ASSERT_EQ(write(fds[1], "sto", 3), 3);
    EXPECT_FALSE(LineAvailable(r)) << "part of a line";
    ASSERT_EQ(write(fds[1], "p\n", 2), 2);
    EXPECT_TRUE(LineAvailable(r));
    EXPECT_STREQ(ReadLine(r, nullptr), "stop");
    close(fds[1]);
    // The swallowed line feed must not turn up as an empty line at the end either.
    EXPECT_EQ(ReadLine(r, nullptr), nullptr);
    FreeLineReader(r);
    close(fds[0]);
}

} // namespace

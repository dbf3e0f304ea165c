/*
 * Feeds raw chunks, cut as a read may cut them, to OutputLineSplitter and checks the text lines
 * that come back. A line may be spread over several chunks; its unfinished part stays in the
 * splitter as pending bytes, so the calls on one splitter depend on each other.
 */
#include "enginetestsupport.h"
#include "outputlines.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase
{
    const char *name;
    QList<QByteArray> chunks;
    QList<QString> lines;
    qsizetype pending;
};

TEST(OutputLineSplitter, CutsDecodesAndTrimsCompleteLines)
{
    const SplitCase cases[] = {
        {"crlf", {"readyok\r\n"}, {"readyok"}, 0},
        {"blank line", {"   \n\n"}, {"", ""}, 0},
        {"partial line waits", {"uciok\nbestm"}, {"uciok"}, 5},
        {"line over reads", {"best", "move e2e4", " ponder e7e5\n"}, {"bestmove e2e4 ponder e7e5"}, 0},
        {"utf-8", {"caf\xC3\xA9\n"}, {QStringLiteral("café")}, 0},
        {"latin-1 when not utf-8", {"caf\xE9\n"}, {QStringLiteral("café")}, 0},
        {"mixed lines", {"\xE9\n\xC3\xA9\n"}, {QStringLiteral("é"), QStringLiteral("é")}, 0},
        {"tabs and blanks", {"\t info depth 1 \r\n"}, {"info depth 1"}, 0},
    };
    for (const SplitCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own splitter, since bytes left pending by one would run into the next.
        OutputLineSplitter splitter;
        QList<QString> lines;
        for (const QByteArray &chunk : c.chunks)
            lines += splitter.split(chunk);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(splitter.pendingBytes(), c.pending);
        EXPECT_EQ(splitter.takeCutLines(), 0);
    }
}

TEST(OutputLineSplitter, CapsALineAndDropsItsRestUpToTheLineEnd)
{
    const qsizetype limit = OutputLineSplitter::lineLimit;
    OutputLineSplitter splitter;
    // The long line arrives in pieces; memory never holds more than the cap.
    QList<QString> lines = splitter.split("first\n" + QByteArray(limit - 10, 'x'));
    // Ten bytes are free below the cap, so ten of the hundred y are kept and the rest is dropped.
    lines += splitter.split(QByteArray(100, 'y'));
    EXPECT_LE(splitter.pendingBytes(), limit);
    lines += splitter.split(QByteArray(3 * limit, 'z'));
    // The long line has no end yet, but nothing of it is pending any more.
    EXPECT_EQ(splitter.pendingBytes(), 0);
    lines += splitter.split("zzz\nreadyok\n");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), "first");
    EXPECT_EQ(lines.at(1).size(), limit);
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral("x") + QString(10, QLatin1Char('y'))));
    EXPECT_EQ(lines.at(2), "readyok");
    // Reading the number of cut lines sets it back to 0.
    EXPECT_EQ(splitter.takeCutLines(), 1);
    EXPECT_EQ(splitter.takeCutLines(), 0);

    // A line of exactly the cap is whole.
    lines = splitter.split(QByteArray(limit, 'a') + "\nb\n");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0).size(), limit);
    EXPECT_EQ(lines.at(1), "b");
}

} // namespace

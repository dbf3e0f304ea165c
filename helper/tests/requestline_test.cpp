// Request lines, the queue of waiting requests and the remembered aborts.
#include "pendinglines.h"
#include "requestline.h"

#include <gtest/gtest.h>

#include <string>

using namespace helper;

// Exercises three pieces of the helper through their functions: the parser that fills a
// RequestLine, the queue of waiting lines and the table of aborted ids. The queue and the table
// are global state, so their tests empty them before use. Both depend on order: a dropped line
// uncovers the next one, and taking an id frees its slot.
TEST(RequestLine, ReadsIdLimitPositionAndMoves)
{
    RequestLine r;
    ASSERT_TRUE(ParseRequestLine("id 7 time 300 position startpos", r));
    EXPECT_EQ(r.id, 7);
    EXPECT_EQ(r.limit, Limit::Time);
    EXPECT_EQ(r.value, 300);
    EXPECT_TRUE(r.hasPosition && r.startpos && !r.moves);

    // Keywords match in either case. The FEN text ends before the two blanks in front of moves.
    ASSERT_TRUE(ParseRequestLine("ID 9 Elo 2400 position fen 8/8/8/8/8/8/8/K1k5 w - - 0 1  moves a1a2 c1c2", r));
    EXPECT_EQ(r.limit, Limit::Elo);
    EXPECT_EQ(std::string(r.fenText, r.fenLength), "8/8/8/8/8/8/8/K1k5 w - - 0 1");
    EXPECT_STREQ(r.moves, "a1a2 c1c2");

    // The same r is used again, so hasPosition must be reset by the parse.
    ASSERT_TRUE(ParseRequestLine("id 3 depth 8", r));
    EXPECT_EQ(r.limit, Limit::Depth);
    EXPECT_FALSE(r.hasPosition);

    // A bare position passes with neither startpos nor fen set, which callers must expect.
    ASSERT_TRUE(ParseRequestLine("id 4 position", r));
    EXPECT_TRUE(r.hasPosition && !r.startpos && !r.fen);
}

TEST(RequestLine, MalformedLinesAreDropped)
{
    RequestLine r;
    for (const char *line : {"", "7 time 300 position startpos", "id x time 300", "id", "idle 7", "id 0 position startpos",
             "id 99999999999 position startpos", "id 7 time position startpos", "id 7 elo -5 position startpos",
             "id 7 depth"})
        EXPECT_FALSE(ParseRequestLine(line, r)) << line;
}

TEST(RequestLine, IdOfAWaitingLine)
{
    EXPECT_EQ(RequestIdOf("kw id 12 time 5"), 12);
    EXPECT_EQ(RequestIdOf("kw idx 12"), -1);
    // The first id is followed by no number, so the scan goes on to the second.
    EXPECT_EQ(RequestIdOf("kw id x id 4"), 4);
}

TEST(PendingLines, OldestFirstAndGrowing)
{
    ClearPendingLines();
    const std::string longLine(40000, 'x');
    ASSERT_TRUE(QueuePendingLine("first"));
    ASSERT_TRUE(QueuePendingLine(longLine.c_str()));
    ASSERT_TRUE(QueuePendingLine("third"));
    EXPECT_STREQ(OldestPendingLine(), "first");
    DropOldestPendingLine();
    EXPECT_EQ(std::string(OldestPendingLine()), longLine);
    DropOldestPendingLine();
    ASSERT_TRUE(QueuePendingLine("fourth"));
    EXPECT_STREQ(OldestPendingLine(), "third");
    DropOldestPendingLine();
    EXPECT_STREQ(OldestPendingLine(), "fourth");
    DropOldestPendingLine();
    EXPECT_EQ(OldestPendingLine(), nullptr);
    // Past the limit a line is refused (the caller answers it with an error line).
    const std::string huge(kPendingLimitBytes, 'y');
    // The queue is empty here, so the line's own length causes the refusal.
    EXPECT_FALSE(QueuePendingLine(huge.c_str()));
    ClearPendingLines();
}

TEST(PendingLines, TheThirtyThirdAbortOverwritesSlotZero)
{
    Aborted = AbortedIds {};
    // Ids 1 to 32 fill slots 0 to 31, then 33 wraps round and replaces id 1.
    for (int id = 1; id <= 33; ++id)
        RememberAbortedId(id);
    EXPECT_EQ(Aborted.ids[0], 33);
    EXPECT_FALSE(TakeAbortedId(1));
    EXPECT_TRUE(TakeAbortedId(2));
    EXPECT_FALSE(TakeAbortedId(2)); // the slot was freed
    EXPECT_TRUE(TakeAbortedId(33));
}

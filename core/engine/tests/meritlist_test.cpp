// The merit list the board, the coach and the move dialog read.
#include "enginetestsupport.h"
#include "meritlist.h"

#include "board.h"

#include <gtest/gtest.h>

namespace {

MeritList listOf(const Board &board, const QList<QPair<const char *, int>> &entries)
{
    MeritList list;
    int score = 100;
    for (const auto &[move, merit] : entries)
        list.addEvaluation({board.parseMove(QString::fromLatin1(move)), Move(), Merit(merit), score -= 10});
    return list;
}

unsigned char square(const char *name)
{
    return (unsigned char)((name[1] - '1') * 8 + (name[0] - 'a'));
}

TEST(MeritList, LooksMovesUpBySquareInTheHelpersOrder)
{
    const Board start(QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    const MeritList empty;
    EXPECT_TRUE(empty.bestMove().moveIsZero());
    EXPECT_EQ(empty.score(), 0);
    EXPECT_EQ(empty.evaluate(start.parseMove(QStringLiteral("e4"))), NoMerit);
    EXPECT_FALSE(empty.hasKillerMove());

    const MeritList list = listOf(start, {{"e4", 4}, {"Nf3", 5}, {"e3", 2}, {"Nh3", 0}, {"d4", 4}});
    EXPECT_EQ(list.bestMove().toAlgebraic(), "e2e4");
    EXPECT_EQ(list.score(), 90);
    EXPECT_EQ(list.score(4), 50);
    EXPECT_EQ(list.score(-1), 0);
    EXPECT_EQ(list.score(5), 0);
    EXPECT_EQ(list[2].toAlgebraic(), "e2e3");
    EXPECT_EQ(list.evaluate(start.parseMove(QStringLiteral("Nh3"))), Blunder);
    EXPECT_TRUE(list.hasKillerMove());

    // Moves touching e2: e4, then e3; after the last one back to the first.
    EXPECT_EQ(list.bestMove(square("e2")).toAlgebraic(), "e2e4");
    EXPECT_EQ(list.bestMove(square("e2"), start.parseMove(QStringLiteral("e4"))).toAlgebraic(), "e2e3");
    EXPECT_EQ(list.bestMove(square("e2"), start.parseMove(QStringLiteral("e3"))).toAlgebraic(), "e2e4");
    // A move not in the list starts from the top without wrapping.
    EXPECT_EQ(list.bestMove(square("g1"), start.parseMove(QStringLiteral("c4"))).toAlgebraic(), "g1f3");
    EXPECT_TRUE(list.bestMove(square("c2"), start.parseMove(QStringLiteral("c4"))).moveIsZero());
    EXPECT_TRUE(empty.bestMove(square("e2")).moveIsZero());
    // A click on g1 while g1-f3 is shown selects g1-h3, then g1-f3 again.
    EXPECT_EQ(list.nextMove(square("g1"), square("f3")).toAlgebraic(), "g1h3");
    EXPECT_EQ(list.nextMove(square("g1"), square("h3")).toAlgebraic(), "g1f3");
    EXPECT_TRUE(list.nextMove(square("g1"), square("e4")).moveIsZero());
}

TEST(MeritList, MeritsPerTargetSquareKillerMovesAndColours)
{
    const Board promotion(QStringLiteral("1r5k/P7/8/8/8/8/8/K7 w - - 0 50"));
    // A move without a merit marks nothing and leaves its square to a later move.
    const MeritList list = listOf(promotion, {{"a8=Q", 8}, {"axb8=N", -1}, {"axb8=Q", 2}, {"a8=N", 1}});
    EXPECT_EQ(list.meritsFor(square("a7")),
        (QList<QPair<unsigned char, int>> {{square("a8"), 8}, {square("b8"), 2}}));
    EXPECT_TRUE(list.meritsFor(square("a1")).isEmpty());
    // The first entry of class 5 or more has class 8: no stand-out move, even with a class 5 after it.
    EXPECT_FALSE(list.hasKillerMove());
    const Board start(QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    EXPECT_FALSE(listOf(start, {{"e4", 8}, {"d4", 5}}).hasKillerMove());
    EXPECT_TRUE(listOf(start, {{"e4", 3}, {"d4", 5}, {"c4", 8}}).hasKillerMove());

    // 0xAARRGGBB: red, green and orange marks, none for a merit out of range.
    EXPECT_EQ(MeritList::color(Blunder), 0xa0ff0000u);
    EXPECT_EQ(MeritList::color(Merit(3)), 0x6011cc11u);
    EXPECT_EQ(MeritList::color(Merit(6)), 0xa0ff8000u);
    EXPECT_EQ(MeritList::color(Merit(9)) >> 24, 0u);
    EXPECT_EQ(MeritList::color(Merit(-2)), 0x00ccccccu);
}

} // namespace

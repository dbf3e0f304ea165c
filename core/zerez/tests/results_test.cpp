/*
 * Checks the tally of game results and the PGN helpers for result texts and tag values. A tally is
 * filled by indexing it with a result, then read back as scores, shares and text, and parsed again
 * from its own text. The tests share only the small tally built by sampleTally, which each caller
 * gets as a fresh copy, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "pgnstandard.h"
#include "results.h"

#include <limits>

namespace {

Results sampleTally()
{
    Results r;
    r[WhiteWins] = 3;
    r[Draw] = 2;
    r[BlackWins] = 1;
    r[ResultUnknown] = 4;
    return r;
}

TEST(Results, CountsAndScores)
{
    const Results r = sampleTally();
    EXPECT_EQ(r.games(), 10);
    EXPECT_EQ(r.finishedGames(), 6);
    // A draw counts half: 3 + 2 / 2 = 4 for White and 1 + 2 / 2 = 2 for Black.
    EXPECT_DOUBLE_EQ(r.score(), 4.0);
    EXPECT_DOUBLE_EQ(r.score(White), 4.0);
    EXPECT_DOUBLE_EQ(r.score(Black), 2.0);
    // The score percentage leaves unfinished games out, 4 of 6, while the share of a single result
    // is taken of all games, 2 of 10.
    EXPECT_NEAR(r.percentage(), 66.6667, 0.001);
    EXPECT_DOUBLE_EQ(r.percentage(Draw), 20.0);
    EXPECT_EQ(r.differentResults(), 4);
    // The stored order is unknown, white wins, draws, black wins, which differs from the display
    // order tested below.
    EXPECT_EQ(r.toString(), QStringLiteral("4 3 2 1"));
    EXPECT_EQ(Results::fromString(r.toString()), r);
    EXPECT_EQ((r + r).games(), 20);
}

TEST(Results, TextLinesInDisplayOrder)
{
    EXPECT_EQ(sampleTally().text(),
        QStringLiteral("<b>White wins:</b> 3 (30%)<br><b>Black wins:</b> 1 (10%)<br>"
                       "<b>Draws:</b> 2 (20%)<br><b>Unfinished:</b> 4 (40%)"));
    Results r;
    r[WhiteWins] = 1;
    r[Draw] = 2;
    EXPECT_EQ(r.text(QStringLiteral("W"), WhiteWins), QStringLiteral("<b>W:</b> 1 (33%)"));
    EXPECT_EQ(r.text(QStringLiteral("D"), Draw), QStringLiteral("<b>D:</b> 2 (67%)"));
    // A result with a count of zero gets no line, and a label left out of the list falls back to
    // its default.
    EXPECT_EQ(
        r.text({QStringLiteral("Mine")}), QStringLiteral("<b>Mine:</b> 1 (33%)<br><b>Draws:</b> 2 (67%)"));
    EXPECT_EQ(Results().text(), QString());
    // An empty tally has no games to divide by and must give 0.
    EXPECT_EQ(Results().percentage(), 0.0);
    EXPECT_EQ(Results().percentage(WhiteWins), 0.0);
}

TEST(Results, LenientTextAndRangeChecks)
{
    // The two spaces enclose an empty field, which reads as zero but keeps its place, so the 7
    // lands at index 2.
    const Results parsed = Results::fromString(QStringLiteral("5  7"));
    EXPECT_EQ(parsed.at(0), 5);
    EXPECT_EQ(parsed.at(1), 0);
    EXPECT_EQ(parsed.at(2), 7);
    EXPECT_EQ(parsed.at(3), 0);
    EXPECT_EQ(Results::fromString(QStringLiteral("a b c d e")), Results());
    EXPECT_EQ(Results::fromString(QStringLiteral("1 2 3 4 5")).toString(), QStringLiteral("1 2 3 4"));
    Results r;
    EXPECT_EQ(r.at(4), 0);
    EXPECT_EQ(r.at(-1), 0);
    // Writing outside the four counts changes nothing, just as reading there gives 0.
    r.setAt(7, 1);
    EXPECT_EQ(r, Results());
}

// Tallies read from books and files can hold counts near the limit of a count: sums stop at
// the largest count, shares are taken of the true total.
TEST(Results, CountsNearTheLimitNeitherWrapNorDistortShares)
{
    constexpr int most = std::numeric_limits<int>::max();
    Results r;
    r[WhiteWins] = most;
    r[Draw] = most;
    r[BlackWins] = 2;
    r[ResultUnknown] = most;
    EXPECT_EQ(r.games(), most);
    EXPECT_EQ(r.finishedGames(), most);
    // The true total is three times the limit plus 2. A share of the capped total would come out
    // as 100% instead of a third.
    EXPECT_NEAR(r.percentage(Draw), 100.0 / 3, 0.001);
    // One win for each draw scores 1.5 points in 2 games, or 75%; the two losses do not show at
    // this size.
    EXPECT_NEAR(r.percentage(), 75.0, 0.001);
    EXPECT_EQ((r + r).at(WhiteWins), most);
    r.add(WhiteWins);
    EXPECT_EQ(r.at(WhiteWins), most);
}

TEST(PgnStandard, ResultTexts)
{
    const struct
    {
        const char *text;
        Result result;
    } cases[] = {
        {"1-0", WhiteWins},
        {"0-1", BlackWins},
        {"+/-", WhiteWins},
        {"-/+", BlackWins},
        {"1/2-1/2", Draw},
        {"(+)-(-)", WhiteWins},
        {"(-)-(+)", BlackWins},
        {"*", ResultUnknown},
        {"1/2", ResultUnknown},
        {" 1-0", ResultUnknown},
        {"", ResultUnknown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PgnStandard::stringToResult(QString::fromLatin1(c.text)), c.result) << c.text;
    EXPECT_EQ(PgnStandard::stringToResult(QString::fromUtf8("½-½")), Draw);
    // The single character counts as a draw, although the spelled-out "1/2" in the table above
    // does not.
    EXPECT_EQ(PgnStandard::stringToResult(QString::fromUtf8("½")), Draw);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(PgnStandard::stringToResult(PgnStandard::resultToString(Result(r))), Result(r));
    EXPECT_EQ(PgnStandard::resultToString(Result(9)), QString());
}

TEST(PgnStandard, TagNamesAndEmptyValues)
{
    EXPECT_EQ(PgnStandard::tagNames().size(), 14);
    EXPECT_EQ(PgnStandard::tagNames().at(TagPlyCount), QStringLiteral("PlyCount"));
    EXPECT_EQ(PgnStandard::colorTag(Black), QStringLiteral("Black"));
    // What counts as empty depends on the tag: a lone "?" is a value for a date but none for an
    // event.
    EXPECT_FALSE(PgnStandard::isEmptyValue(TagDate, QStringLiteral("?")));
    EXPECT_TRUE(PgnStandard::isEmptyValue(TagDate, QStringLiteral("????.??.??")));
    EXPECT_TRUE(PgnStandard::isEmptyValue(TagDate, QStringLiteral("0")));
    EXPECT_TRUE(PgnStandard::isEmptyValue(TagEvent, QStringLiteral("?")));
    EXPECT_TRUE(PgnStandard::isEmptyValue(QStringLiteral("-")));
    EXPECT_FALSE(PgnStandard::isEmptyValue(QStringLiteral("??")));
}

} // namespace

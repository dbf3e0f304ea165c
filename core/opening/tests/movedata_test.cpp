/*
 * Checks how rows of opening data are read from text, scored, drawn at random and built up from
 * games. Single rows are filled by parsing or by setters; lists of rows are then rescaled,
 * renumbered and picked from; last come the statistics, which take games one at a time and hand
 * back a row. Tests share no state but the constants and the row() helper, so they can run in
 * whatever order.
 */
#include "movedata.h"

#include "elo.h"
#include "movedatastatistics.h"
#include "openingtestsupport.h"

#include <QRandomGenerator>
#include <QSet>

#include <cmath>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

using openingtest::move;

namespace {

// Black is to move at move number 1, which is where the "1..." prefix of the expected reply text
// comes from.
const QString MoveDataAfterE4 = QStringLiteral("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
const QString Promotion = QStringLiteral("8/4P3/8/8/8/8/k7/7K w - - 0 40");

// The move is 12 to 28 (e2 to e4, counting squares from a1 = 0) whatever the text says, so a test
// that tells rows apart by move must call setMove(). The games all go in as White wins, so results
// other than a win have to be set afterwards.
MoveData row(const QString &text, int games = 0, double playability = 0.0)
{
    MoveData data(Move(12, 28));
    data.setMoveText(text);
    data.setResult(WhiteWins, games);
    data.setPlayability(playability);
    return data;
}

} // namespace

TEST(MoveData, ParsesTenFieldReplyLines)
{
    MoveData white;
    // The leading blank, the double blank and the line end do not count as fields: ten remain,
    // with the "v" between the two averages being one of them.
    ASSERT_TRUE(white.parse(
        QStringLiteral(" e2e4!?  55.3% games=120 +50=40-30 year=2019 elo=2410 v 2395 perf=2450 play=34.5%\n"),
        Board::p_standardBoard));
    EXPECT_EQ(white.move(), move(Board::p_standardBoard, "e2e4"));
    EXPECT_EQ(white.moveText(), QStringLiteral("1.e4!?"));
    // Four counts, each followed by a blank: unknown results first, then White wins, draws and
    // Black wins. The line has no "*" count, so the first is 0.
    EXPECT_EQ(white.results(), QStringLiteral("0 50 40 30 "));
    EXPECT_EQ(white.games(), 120);
    // The score is worked out from the counts, (5000 + 2000) / 120 = 58.33, and not taken from the
    // 55.3% in the line.
    EXPECT_DOUBLE_EQ(white.percentage(), (50 * 100 + 40 * 50) / 120.0);
    EXPECT_EQ(white.lastYear(), 2019);
    EXPECT_EQ(white.averageRating(), 2410);
    EXPECT_EQ(white.ratingPerformance(), 2450);
    EXPECT_DOUBLE_EQ(white.playability(), 34.5);
    EXPECT_FALSE(white.isNovelty());

    // With Black to move the ratings are Black's: the second average, and the performance
    // derived from White's.
    MoveData black;
    ASSERT_TRUE(black.parse(
        QStringLiteral("g8f6 45.0% games=10 *2+3=2-3 year=x elo=2400 v 2300 perf=2450 play=5%"), Board(MoveDataAfterE4)));
    EXPECT_EQ(black.moveText(), QStringLiteral("1...Nf6"));
    EXPECT_EQ(black.averageRating(), 2300);
    // 2400 + 2300 - 2450 = 2250: White performed 50 above his average, so Black performed 50 below
    // his own.
    EXPECT_EQ(black.ratingPerformance(), 2250);
    EXPECT_EQ(black.results(), QStringLiteral("2 3 2 3 "));
    // A year that is no number leaves 0 and does not make the line fail.
    EXPECT_EQ(black.lastYear(), 0);
}

TEST(MoveData, ParsesNoveltiesAndRejectsOtherLines)
{
    MoveData novelty;
    ASSERT_TRUE(novelty.parse(QStringLiteral("e2e4 novelty play=12.5%"), Board::p_standardBoard));
    EXPECT_EQ(novelty.moveText(), QStringLiteral("1.e4"));
    EXPECT_EQ(novelty.games(), 0);
    EXPECT_DOUBLE_EQ(novelty.playability(), 12.5);
    EXPECT_TRUE(novelty.isNovelty());

    // In order: nine fields, eleven fields, a wrong keyword, an illegal move, a move cut short, a
    // file off the board, and an empty line.
    const char *const rejected[] = {
        "e2e4 55.3% games=120 +50=40-30 year=2019 elo=2410 v 2395 perf=2450",
        "e2e4 55.3% games=120 +50=40-30 year=2019 elo=2410 v 2395 perf=2450 play=34.5% extra",
        "e2e4 novel play=12.5%",
        "e2e5 novelty play=1%",
        "e2 novelty play=1%",
        "i2e4 novelty play=1%",
        "",
    };
    for (const char *line : rejected) {
        // A new row for each line, so nothing set by an earlier attempt can influence the next.
        MoveData data;
        EXPECT_FALSE(data.parse(QString::fromLatin1(line), Board::p_standardBoard)) << line;
    }
}

TEST(MoveData, PromotionLetterOnlyInUpperCase)
{
    struct Case {
        const char *field;
        PieceType piece;
        const char *text;
    };
    // The fields hold neither number nor "=": the 40 comes from the board and the "=" is added
    // when the text is made. With no letter at all the pawn becomes a queen.
    const Case cases[] = {
        {"e7e8Q!", Queen, "40.e8=Q!"},
        {"e7e8N", Knight, "40.e8=N"},
        // A lower-case letter still names the piece but stays part of the annotation.
        {"e7e8q", Queen, "40.e8=Qq"},
        {"e7e8", Queen, "40.e8=Q"},
    };
    for (const Case &c : cases) {
        MoveData data;
        ASSERT_TRUE(data.parseMove(QString::fromLatin1(c.field), Board(Promotion))) << c.field;
        EXPECT_EQ(data.move().promotedPiece(), c.piece) << c.field;
        EXPECT_EQ(data.moveText(), QString::fromLatin1(c.text));
    }
}

TEST(MoveData, AnnotationValueAndGoodMoves)
{
    struct Case {
        const char *text;
        int value;
        bool good;
    };
    // The order of the marks matters: "!?" gives -1 and is still good, "?!" gives -2 and is not.
    // The last case has marks without a move before them, and they count nothing.
    const Case cases[] = {
        {"1.e4!!", 2, true},
        {"1.e4!", 1, true},
        {"1.e4", 0, true},
        {"1.e4!?", -1, true},
        {"1.e4?!", -2, false},
        {"1.e4?", -3, false},
        {"1.e4??", -6, false},
        {"!!", 0, true},
    };
    for (const Case &c : cases) {
        const MoveData data = row(QString::fromLatin1(c.text));
        EXPECT_EQ(data.nagValue(), c.value) << c.text;
        EXPECT_EQ(data.isGood(), c.good) << c.text;
    }
}

TEST(MoveData, ScoreTexts)
{
    MoveData data;
    data.setResult(WhiteWins, 3);
    data.setResult(Draw, 1);
    // Shares are of the 4 games together, 3/4 and 1/4. Black wins, with no games, get no entry.
    EXPECT_EQ(data.scoreText(), QStringLiteral("<b>White wins:</b> 3 (75%)<br><b>Draws:</b> 1 (25%)"));
    EXPECT_EQ(data.scoreText(QStringLiteral("Wins"), WhiteWins), QStringLiteral("<b>Wins:</b> 3 (75%)"));
}

TEST(MoveDataList, AdjustPlayability)
{
    // Rows that already sum to 100, or to almost nothing, stay as they are.
    MoveDataList hundred {row("1.e4", 1, 60), row("1.d4", 1, 40)};
    hundred.adjustPlayability(White);
    EXPECT_DOUBLE_EQ(hundred.at(0).playability(), 60);
    // The sum is 0.05; scaling it to 100 would turn 0.03 into 60.
    MoveDataList tiny {row("1.e4", 1, 0.03), row("1.d4", 1, 0.02)};
    tiny.adjustPlayability(White);
    EXPECT_DOUBLE_EQ(tiny.at(0).playability(), 0.03);
    // The sum is 40, so both rows are multiplied by 100 / 40 = 2.5.
    MoveDataList given {row("1.e4", 1, 30), row("1.d4", 1, 10)};
    given.adjustPlayability(White);
    EXPECT_DOUBLE_EQ(given.at(0).playability(), 75);
    EXPECT_DOUBLE_EQ(given.at(1).playability(), 25);

    // Without any playability it follows from the scores: (p + 0.45)^10 × games, doubled for "!",
    // none for "?", and a share under 0.12 percent dropped.
    auto scored = [](const char *text, int wins, int draws, int losses) {
        MoveData data = row(QString::fromLatin1(text));
        data.setResult(WhiteWins, wins);
        data.setResult(Draw, draws);
        data.setResult(BlackWins, losses);
        return data;
    };
    // The first two score 0.7, so both weigh 1.15^10 × 100, about 405, and the "!" doubles the
    // second: shares of 1/3 and 2/3. The third scores 0.95 but its mark excludes it. The last
    // weighs 0.45^10, about 0.0003, far below the limit. Its weight must also leave the total,
    // since keeping it would move the first share by about 0.00001, more than the tolerance
    // allows.
    MoveDataList deduced {scored("1.e4", 60, 20, 20), scored("1.d4!", 60, 20, 20), scored("1.c4?!", 90, 10, 0),
        scored("1.b4", 0, 0, 1)};
    deduced.adjustPlayability(White);
    EXPECT_NEAR(deduced.at(0).playability(), 100.0 / 3, 1e-9);
    EXPECT_NEAR(deduced.at(1).playability(), 200.0 / 3, 1e-9);
    EXPECT_EQ(deduced.at(2).playability(), 0.0);
    EXPECT_EQ(deduced.at(3).playability(), 0.0);

    // Black scores from the other side and gets a higher base: 1.25^10 against 0.85^10.
    MoveDataList black {scored("1...e5", 30, 0, 70), scored("1...c5", 70, 0, 30)};
    black.adjustPlayability(Black);
    const double strong = std::pow(1.25, 10), weak = std::pow(0.85, 10);
    // Black scores 0.7 and 0.3, and the base is 0.55. Both rows have 100 games, so the game count
    // cancels out and the first gets about 97.9 percent.
    EXPECT_NEAR(black.at(0).playability(), 100 * strong / (strong + weak), 1e-9);
}

TEST(MoveDataList, WeightedChoicesReachEveryCandidate)
{
    // A fixed seed makes the draws the same in every run.
    QRandomGenerator generator(26);
    // Two one-game rows: each must be drawn, the questionable row never.
    MoveDataList byGames {row("1.e4", 1), row("1.d4", 1), row("1.f3?", 100)};
    // row() gave the three rows the same move; without distinct ones the set could not show which
    // row was drawn.
    byGames[1].setMove(Move(11, 27));
    byGames[2].setMove(Move(13, 21));
    QSet<unsigned> drawn;
    for (int i = 0; i < 200; ++i)
        drawn.insert(byGames.randomMove(generator).getMove());
    EXPECT_EQ(drawn, (QSet<unsigned> {Move(12, 28).getMove(), Move(11, 27).getMove()}));

    // The two weights are below 1, so a draw that cut them to whole numbers would never reach
    // these rows. The middle row has a game but no playability and must not turn up.
    MoveDataList byPlay {row("1.e4", 1, 0.5), row("1.d4", 1, 0.0), row("1.c4", 1, 0.5)};
    byPlay[1].setMove(Move(11, 27));
    byPlay[2].setMove(Move(10, 26));
    drawn.clear();
    for (int i = 0; i < 200; ++i)
        drawn.insert(byPlay.randomPlayable(generator).getMove());
    EXPECT_EQ(drawn, (QSet<unsigned> {Move(12, 28).getMove(), Move(10, 26).getMove()}));

    // With no candidate left the result is a move that is not legal, so a caller has to test
    // isLegal() before playing it.
    EXPECT_FALSE((MoveDataList {row("1.e4", 0), row("1.d4?", 10)}).randomMove(generator).isLegal());
    EXPECT_FALSE((MoveDataList {row("1.e4", 5, 0.0)}).randomPlayable(generator).isLegal());
    EXPECT_FALSE(MoveDataList().randomMove().isLegal());
}

TEST(MoveDataList, UpdateMoveNumber)
{
    // The new number has one digit more than the old, and the dots that tell White's move from
    // Black's must survive the change.
    MoveDataList rows {row("5...Nf6"), row("5.e4")};
    rows.updateMoveNumber(12);
    EXPECT_EQ(rows.at(0).moveText(), QStringLiteral("12...Nf6"));
    EXPECT_EQ(rows.at(1).moveText(), QStringLiteral("12.e4"));
}

TEST(MoveDataStatistics, RatingsCountOnlyWithinFourHundredPoints)
{
    const Move e4(12, 28);
    // A win of the much stronger side counts for the results and the year, not for the ratings.
    MoveDataStatistics lopsided;
    // The arguments are game, move, side to judge for, result, year, White's rating and Black's
    // rating. Here the gap is 500 points.
    lopsided.addGame(7, e4, White, WhiteWins, 1999, 2700, 2200);
    MoveData data = lopsided.moveData();
    EXPECT_EQ(data.result(WhiteWins), 1);
    EXPECT_EQ(data.lastYear(), 1999);
    EXPECT_EQ(data.averageRating(), 0);
    EXPECT_EQ(data.ratingPerformance(), 0);
    EXPECT_EQ(data.game(), 7);

    // Black's upset win counts, with the opponent clipped to 400 points above.
    MoveDataStatistics upset;
    upset.addGame(1, e4, Black, BlackWins, 2001, 2500, 2000);
    data = upset.moveData();
    EXPECT_EQ(data.averageRating(), 2000);
    // The opponent's 2500 is cut to 2000 + 400 = 2400, and one win from one game is a score of 100
    // percent.
    EXPECT_EQ(data.ratingPerformance(), Elo::performance(2400, 100));

    // Averages round half away from zero; unknown results and unrated games add no rating.
    MoveDataStatistics mixed;
    mixed.addGame(1, e4, White, Draw, 2010, 2001, 2001);
    mixed.addGame(2, Move(11, 27), White, BlackWins, 2005, 2002, 2002);
    mixed.addGame(3, e4, White, ResultUnknown, 2020, 2600, 2600);
    mixed.addGame(4, e4, White, WhiteWins, 0, 0, 2600);
    data = mixed.moveData();
    EXPECT_EQ(data.move(), e4);
    EXPECT_EQ(data.game(), 4);
    EXPECT_EQ(data.games(), 4);
    EXPECT_EQ(data.lastYear(), 2020);
    EXPECT_EQ(data.averageRating(), 2002);
    // Only the first two games have usable ratings: opponents of 2001 and 2002 average 2001.5, and
    // a draw and a loss score 25 percent. The row's own average, also 2001.5, is shown as 2002,
    // while the performance starts from the unrounded value.
    EXPECT_EQ(data.ratingPerformance(), Elo::performance(2001.5, 25));
}

// Games gathered in two runs and added give the row one run gives, wherever the split falls:
// the figures, the last game and the first legal move.
TEST(MoveDataStatistics, AddingALaterRunEqualsOneRun)
{
    struct Added
    {
        int game;
        Move move;
        Color side;
        Result result;
        int year;
        int white;
        int black;
    };
    const Move e4(12, 28);
    // The first game has no legal move, so after a split behind it the move must come from the
    // later run. The others bring in an upset, a lopsided win, an unknown result and a game
    // without year or White rating.
    const std::vector<Added> games {{3, Move(), Black, Draw, 1990, 2400, 2450}, {5, e4, Black, BlackWins, 2001, 2500, 2000},
        {8, e4, White, WhiteWins, 1999, 2700, 2200}, {9, e4, Black, WhiteWins, 2015, 2300, 2350},
        {12, e4, White, ResultUnknown, 2020, 2600, 2600}, {14, e4, Black, Draw, 0, 0, 2100},
        {20, e4, White, BlackWins, 2003, 2450, 2800}};
    const auto figures = [](const MoveDataStatistics &statistics) {
        const MoveData row = statistics.moveData();
        return std::tuple(row.move(), row.game(), row.games(), row.results(), row.lastYear(), row.averageRating(),
            row.ratingPerformance());
    };
    MoveDataStatistics whole;
    for (const Added &a : games)
        whole.addGame(a.game, a.move, a.side, a.result, a.year, a.white, a.black);
    // Split 0 leaves the first run empty and the last split leaves the later one empty, so adding
    // to nothing and adding nothing are covered too.
    for (size_t split = 0; split <= games.size(); ++split) {
        MoveDataStatistics first;
        MoveDataStatistics later;
        for (size_t i = 0; i < games.size(); ++i) {
            const Added &a = games[i];
            (i < split ? first : later).addGame(a.game, a.move, a.side, a.result, a.year, a.white, a.black);
        }
        // The direction matters: the earlier run takes in the later one, as the last game and the
        // first legal move depend on the order.
        first.add(later);
        EXPECT_EQ(figures(first), figures(whole)) << split;
    }
}

// The lines of one position over time, and the vote on the best move.
#include "analysishistory.h"
#include "bestmove.h"
#include "enginetestsupport.h"

#include "board.h"

#include <gtest/gtest.h>

namespace {

const char *const historyStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class AnalysisHistoryTest : public testing::Test
{
protected:
    Analysis line(int index, int depth, int cp, const char *moves, const char *extra = "") const
    {
        Analysis analysis;
        analysis.fromString(QStringLiteral("info depth %1 multipv %2 score cp %3 %4 time 3000 pv %5")
                                .arg(depth)
                                .arg(index)
                                .arg(cp)
                                .arg(QLatin1String(extra), QLatin1String(moves)),
            board);
        return analysis;
    }

    const Board board {QString::fromLatin1(historyStartFen)};
};

TEST_F(AnalysisHistoryTest, ThresholdsOfImportantChanges)
{
    const struct
    {
        int previous, now;
        const char *previousMoves, *moves;
        bool important;
    } cases[] = {
        {250, 280, "e2e4 e7e5", "e2e4 e7e5", true}, // 30 > 25
        {250, 274, "e2e4 e7e5", "e2e4 e7e5", false},
        {400, 450, "e2e4 e7e5", "e2e4 e7e5", false}, // threshold 75
        {400, 450, "e2e4 e7e5", "e2e4 c7c5", true}, // a move of the first seven changed
        {800, 900, "e2e4 e7e5", "e2e4 e7e5", false}, // 125 from 900 on
        {-600, -700, "e2e4 e7e5", "e2e4 e7e5", false}, // 100 at 700 below zero too
        {10, 10, "e2e4", "e2e4 e7e5", true}, // the previous line is shorter
        {10, 10, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6", "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 d7d6", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AnalysisHistory::isChangeImportant(line(1, 10, c.previous, c.previousMoves), line(1, 11, c.now, c.moves)),
            c.important)
            << c.previous << " " << c.now << " " << c.moves;
    }
    // A bound is never important.
    EXPECT_FALSE(AnalysisHistory::isChangeImportant(line(1, 10, 0, "e2e4"), line(1, 11, 500, "d2d4", "lowerbound")));
}

TEST_F(AnalysisHistoryTest, KeepsCurrentPreviousAndHistoryLinesWithTheirArrows)
{
    AnalysisHistory history;
    history.setPosition(board);
    history.setLines(2);
    history.append(line(1, 8, 20, "e2e4 e7e5"));
    history.append(line(2, 8, 10, "d2d4 d7d5"));
    // Index 1 now starts with d4, which index 2 showed: it rose from a lower line.
    history.append(line(1, 9, 40, "d2d4 d7d5"));
    EXPECT_EQ(history.line(0).symbol(), Analysis::NewBestMove);
    // Index 2 now starts with e4, which index 1 showed: it fell from a better line.
    history.append(line(2, 9, 30, "e2e4 e7e5"));
    EXPECT_EQ(history.line(1).symbol(), Analysis::FallenMove);
    // Same move, higher and lower evaluations.
    history.append(line(1, 10, 90, "d2d4 g8f6"));
    EXPECT_EQ(history.line(0).symbol(), Analysis::SameMoveBetter);
    history.append(line(1, 11, 20, "d2d4 g8f6"));
    EXPECT_EQ(history.line(0).symbol(), Analysis::SameMoveWorse);
    // An unimportant change keeps the parser's symbol; a bound too.
    history.append(line(1, 12, 25, "d2d4 g8f6"));
    EXPECT_EQ(history.line(0).symbol(), Analysis::NoSymbol);
    history.append(line(1, 13, 400, "c2c4 g8f6", "lowerbound"));
    EXPECT_EQ(history.line(0).symbol(), Analysis::NoSymbol);
    EXPECT_EQ(history.historyCount(), 6);
    EXPECT_EQ(history.last().depth(), 13);
    EXPECT_TRUE(history.line(0).formattedText().startsWith(QStringLiteral("<a href=\"analysis:1\">")));
    EXPECT_TRUE(history.history(0).formattedText().startsWith(QStringLiteral("<span title=\"0:03/8")));

    // An index beyond the line count goes nowhere.
    history.append(line(3, 14, 0, "g1f3"));
    EXPECT_EQ(history.historyCount(), 6);
    EXPECT_EQ(history.lineCount(), 2);
    EXPECT_TRUE(history.line(5).isEmpty());
}

TEST_F(AnalysisHistoryTest, SingleLineModeKeepsShortDeepLinesOnlyInTheHistory)
{
    AnalysisHistory history;
    history.setPosition(board);
    history.append(line(1, 12, 20, "e2e4 e7e5"));
    EXPECT_EQ(history.historyCount(), 1);
    EXPECT_TRUE(history.isEmpty());
    history.append(line(1, 10, 20, "e2e4 e7e5"));
    EXPECT_EQ(history.line(0).depth(), 10);
    history.clear();
    EXPECT_TRUE(history.isEmpty());
    EXPECT_EQ(history.historyCount(), 0);
    EXPECT_TRUE(history.last().isEmpty());
}

TEST_F(AnalysisHistoryTest, DisplayListsAndCopiedTexts)
{
    AnalysisHistory history;
    history.setPosition(board);
    history.setLines(3);
    history.append(line(1, 8, 20, "e2e4 e7e5"));
    history.append(line(1, 9, 22, "e2e4 e7e5"));
    history.append(line(1, 10, 80, "d2d4 d7d5"));
    history.append(line(2, 10, 10, "e2e4 e7e5"));

    EXPECT_EQ(history.format(StandardView).size(), 2);
    EXPECT_EQ(history.format(CompleteHistory).size(), 3);
    // Newest first; the depth-9 line differs too little from the depth-8 one.
    const QList<QString> important = history.format(ImportantChanges);
    ASSERT_EQ(important.size(), 2);
    EXPECT_TRUE(important.at(0).contains(QStringLiteral("history:3")));
    EXPECT_TRUE(important.at(1).contains(QStringLiteral("history:2")));
    EXPECT_EQ(history.format(OnlyEvaluation),
        (QList<QString> {QStringLiteral("<a href=\"pv:1.999\" class=\"white\"><b>+0.80/10\u2191</b></a>"),
            QStringLiteral("<a href=\"pv:2.999\" class=\"white\"><b>+0.10/10\u2193</b></a>")}));
    EXPECT_TRUE(history.format(AnalysisMode(9)).isEmpty());

    EXPECT_EQ(history.text(StandardView, AnalysisHistory::BestLine), "+0.80/10 1.d4 d5\n");
    // All lines: the empty third line too.
    EXPECT_EQ(history.text(StandardView, AnalysisHistory::AllLines), "+0.80/10 1.d4 d5\n+0.10/10 1.e4 e5\n/0 \n");
    EXPECT_EQ(history.text(CompleteHistory, AnalysisHistory::AllLines),
        "0:03: +0.20/8 1.e4 e5\n0:03: +0.22/9 1.e4 e5\n0:03: +0.80/10 1.d4 d5\n");
    EXPECT_EQ(history.text(OnlyEvaluation, AnalysisHistory::BestLine), "+0.80/10\n");
    EXPECT_EQ(AnalysisHistory().text(StandardView, AnalysisHistory::AllLines), "");
}

TEST(BestMoveVote, ElectsTheHighestLatestPriority)
{
    Board::initialize();
    const Board board(QString::fromLatin1(historyStartFen));
    const Move e4 = board.parseMove(QStringLiteral("e4"));
    const Move d4 = board.parseMove(QStringLiteral("d4"));
    const Move c4 = board.parseMove(QStringLiteral("c4"));

    BestMove vote;
    vote.setPosition(board);
    EXPECT_FALSE(vote.isValid());
    EXPECT_TRUE(vote.bestMove().moveIsZero());
    EXPECT_TRUE(vote.update(e4, 1020, 1));
    EXPECT_TRUE(vote.update(d4, 2000, 2));
    EXPECT_EQ(vote.bestMove(), d4);
    EXPECT_FALSE(vote.update(c4, 1500, 3));
    // Withdrawing a source that is not elected changes nothing.
    EXPECT_FALSE(vote.removeSource(1));
    EXPECT_EQ(vote.bestMove(), d4);
    // The elected source withdrawing elects the highest remaining one.
    EXPECT_TRUE(vote.removeSource(2));
    EXPECT_EQ(vote.bestMove(), c4);
    EXPECT_EQ(vote.highestPriority(), 1500);
    EXPECT_FALSE(vote.update(e4, 1020, 1));
    EXPECT_TRUE(vote.update(Move(), 0, 3));
    EXPECT_EQ(vote.bestMove(), e4);

    // The same priority takes over; the elected source lowering its own stays elected.
    EXPECT_TRUE(vote.update(d4, 1020, 2));
    EXPECT_FALSE(vote.update(e4, 1010, 1));
    EXPECT_FALSE(vote.update(d4, 1005, 2));
    EXPECT_EQ(vote.bestMove(), d4);
    EXPECT_EQ(vote.highestPriority(), 1005);

    // The same position keeps the proposals; the other side to move drops them.
    vote.setPosition(board);
    EXPECT_TRUE(vote.isValid());
    Board blackToMove = board;
    blackToMove.setSideToMove(Black);
    vote.setPosition(blackToMove);
    EXPECT_FALSE(vote.isValid());
    EXPECT_EQ(vote.highestPriority(), 0);
}

} // namespace

/*
 * Checks how Analysis reads UCI info lines, keeps them as bytes, cuts and extends its moves, and
 * merges search counters into a statistics text. Most tests parse a line with fromString against a
 * Board, because the position decides which moves are legal, how they are numbered and whose view
 * the score has to be turned from. Expected scores are from White's side throughout.
 */
#include "analysis.h"
#include "enginetestsupport.h"

#include "board.h"
#include "pgncomment.h"

#include <gtest/gtest.h>

namespace {

const char *const startFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Black to move: scores and win/draw/loss figures read here must be turned round to White's view.
const char *const afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
// The position after 1.e4 e5 2.Nf3, where Black's reply has to be numbered "2...".
const char *const afterNf3 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2";
// A white pawn on a7 about to promote; the move number 50 in the FEN must show up in "50.a8=Q".
const char *const promotion = "8/P6k/8/8/8/8/8/K7 w - - 0 50";

// One info line with all that must be read from it. The defaults are what a line that says nothing
// about a field must yield, so a case names just the fields its line sets, and a value leaking
// into another field fails the test.
struct ParseCase
{
    const char *name;
    const char *fen;
    const char *info;
    // 1 is expected without "multipv", and also for "multipv 0" and for a number too large to
    // read.
    int lineIndex = 1;
    // 4294967296 does not fit 32 bits and must read as 0, not as a wrapped or clipped number.
    int depth = 0;
    // Negative numbers are accepted here: "seldepth -5" stays -5.
    int selectiveDepth = 0;
    // "cp 35" is expected as 35 with White to move and as -35 with Black to move.
    int evaluation = 0;
    // Positive when White mates. "mate 3" with Black to move becomes -3, and the evaluation is
    // then mateToEvaluation of that same signed number.
    int mate = 0;
    // A bound word after a mate score is not taken up, so "mate 2 lowerbound" stays Exact.
    Analysis::Bound bound = Analysis::Exact;
    // The legal start of the pv. Reading stops at the first illegal or null move: "e2e4 e2e4 e7e5"
    // keeps "e2e4" and drops the legal-looking rest, which would belong to another position.
    const char *moves = "";
    // Comes from "currmove" or else from the first move of the pv, and stays empty if that move is
    // not legal in the position.
    const char *currentMove = "";
    // Milliseconds. When missing, it is worked out from nodes and speed: 500 nodes at 100 per
    // second give 5 seconds, so 5000.
    int time = 0;
    // The largest signed 64-bit count is read exactly; 18446744073709551615 is beyond it and gives
    // 0.
    qint64 nodes = 0;
    // When missing, it is worked out from nodes and time: 500 nodes in 200 ms give 2500. A result
    // too large for 32 bits stops at 4294967295 instead of wrapping.
    quint32 nps = 0;
    // Indexed by Result. Slot 0 is 1000 in the cases with figures and 0 in the others; the rest
    // are White wins, draws and Black wins. "wdl 600 300 100" with Black to move therefore gives
    // 100, 300, 600.
    quint16 wdl[4] = {0, 0, 0, 0};
    int currentMoveNumber = 0;
    // Unsigned, so 4294967295 is still a valid count.
    quint32 tbhits = 0;
};

// Joins the moves into one text so that a whole line is compared at once; a line without moves
// gives an empty text, like the default of ParseCase.
QString movesText(const Analysis &line)
{
    QStringList moves;
    for (const Move move : line.variation())
        moves << move.toAlgebraic();
    return moves.join(QLatin1Char(' '));
}

// Runs each case through a fresh Analysis and compares every field, also those the line does not
// mention.
TEST(Analysis, ParsesInfoLinesWithScoresFromWhitesSide)
{
    // Besides plain lines, the cases fix how odd input is read. A keyword needs a value after it,
    // so "info nodes 5 depth" leaves the depth at 0. An unknown score kind is skipped together
    // with its value, so "score wdl 7 depth 3" still finds the depth and sets no win/draw/loss
    // figures. Words after "info string" are read like others, and so are keywords that follow the
    // pv, where the moves must end without swallowing them.
    const ParseCase cases[] = {
        {.name = "full line, White to move",
            .fen = startFen,
            .info = "info depth 20 seldepth 31 multipv 2 score cp 35 nodes 1000 nps 5000 time 200 pv e2e4 e7e5",
            .lineIndex = 2, .depth = 20, .selectiveDepth = 31, .evaluation = 35, .moves = "e2e4 e7e5",
            .currentMove = "1.e4", .time = 200, .nodes = 1000, .nps = 5000},
        {.name = "same line, Black to move",
            .fen = afterE4,
            .info = "info depth 20 seldepth 31 multipv 2 score cp 35 nodes 1000 nps 5000 time 200 pv e7e5 g1f3",
            .lineIndex = 2, .depth = 20, .selectiveDepth = 31, .evaluation = -35, .moves = "e7e5 g1f3",
            .currentMove = "1...e5", .time = 200, .nodes = 1000, .nps = 5000},
        {.name = "Black mates in 3 with Black to move",
            .fen = afterE4, .info = "info depth 9 score mate 3 pv d7d5", .depth = 9,
            .evaluation = PgnComment::mateToEvaluation(-3), .mate = -3, .moves = "d7d5", .currentMove = "1...d5"},
        {.name = "mate -3 with Black to move", .fen = afterE4, .info = "info depth 9 score mate -3 pv d7d5", .depth = 9,
            .evaluation = PgnComment::mateToEvaluation(3), .mate = 3, .moves = "d7d5", .currentMove = "1...d5"},
        {.name = "upper bound", .fen = startFen, .info = "info depth 3 score cp 10 upperbound pv e2e4", .depth = 3,
            .evaluation = 10, .bound = Analysis::UpperBound, .moves = "e2e4", .currentMove = "1.e4"},
        {.name = "a mate score reads no bound", .fen = startFen, .info = "info depth 3 score mate 2 lowerbound",
            .depth = 3, .evaluation = PgnComment::mateToEvaluation(2), .mate = 2},
        {.name = "our lower bound, two blanks before pv", .fen = afterNf3,
            .info = "info depth 13 seldepth 23 time 522 nodes 274531 nps 524915 score cp -43 lowerbound  pv g8f6 ",
            .depth = 13, .selectiveDepth = 23, .evaluation = 43, .bound = Analysis::LowerBound, .moves = "g8f6",
            .currentMove = "2...Nf6", .time = 522, .nodes = 274531, .nps = 524915},
        {.name = "ours, Black to move", .fen = afterE4,
            .info = "info depth 6 seldepth 12 time 4 nodes 2445 nps 489000 score cp -25 pv d7d5 d1f3 d5e4 f3e4 b8c6 "
                    "b1c3 ",
            .depth = 6, .selectiveDepth = 12, .evaluation = 25, .moves = "d7d5 d1f3 d5e4 f3e4 b8c6 b1c3",
            .currentMove = "1...d5", .time = 4, .nodes = 2445, .nps = 489000},
        {.name = "our statistics line, the last word never a keyword", .fen = afterE4,
            .info = "info time 39 nps 667769 nodes 26043 cpuload 948", .time = 39, .nodes = 26043, .nps = 667769},
        {.name = "stockfish with win/draw/loss, Black to move", .fen = afterE4,
            .info = "info depth 8 seldepth 8 multipv 1 score cp -33 wdl 2 953 45 nodes 8964 nps 426857 hashfull 1 "
                    "tbhits 0 time 21 pv e7e5 g1f3 b8c6 d2d4 e5d4 f3d4 g8f6 d4c6 b7c6",
            .depth = 8, .selectiveDepth = 8, .evaluation = 33, .moves = "e7e5 g1f3 b8c6 d2d4 e5d4 f3d4 g8f6 d4c6 b7c6",
            .currentMove = "1...e5", .time = 21, .nodes = 8964, .nps = 426857, .wdl = {1000, 45, 953, 2}},
        {.name = "wdl with Black to move", .fen = afterE4, .info = "info depth 1 wdl 600 300 100 pv e7e5",
            .depth = 1, .moves = "e7e5", .currentMove = "1...e5", .wdl = {1000, 100, 300, 600}},
        {.name = "wdl with White to move", .fen = startFen, .info = "info wdl 600 300 100 depth 2",
            .depth = 2, .wdl = {1000, 600, 300, 100}},
        {.name = "time from speed in whole seconds", .fen = startFen, .info = "info nodes 500 nps 100 depth 1",
            .depth = 1, .time = 5000, .nodes = 500, .nps = 100},
        {.name = "speed from time", .fen = startFen, .info = "info nodes 500 time 200 depth 1", .depth = 1,
            .time = 200, .nodes = 500, .nps = 2500},
        {.name = "info string", .fen = startFen, .info = "info string depth 20", .depth = 20},
        {.name = "illegal second pv move", .fen = startFen, .info = "info depth 4 pv e2e4 e2e4 e7e5", .depth = 4,
            .moves = "e2e4", .currentMove = "1.e4"},
        {.name = "two words", .fen = startFen, .info = "info depth"},
        {.name = "value as last word", .fen = startFen, .info = "info depth 7", .depth = 7},
        {.name = "keyword as last word", .fen = startFen, .info = "info nodes 5 depth", .nodes = 5},
        {.name = "multipv 0", .fen = startFen, .info = "info multipv 0 depth 3", .depth = 3},
        {.name = "currmove", .fen = startFen, .info = "info depth 5 currmove g1f3 currmovenumber 3", .depth = 5,
            .currentMove = "1.Nf3", .currentMoveNumber = 3},
        {.name = "currmove not a move", .fen = startFen, .info = "info currmove e2e5 depth 5", .depth = 5},
        {.name = "out of range numbers", .fen = startFen,
            .info = "info depth 4294967296 seldepth -5 multipv 99999999999 nodes 18446744073709551615 nps "
                    "4294967296 tbhits 4294967295 time x12 pv",
            .selectiveDepth = -5, .tbhits = 4294967295u},
        {.name = "huge counts derive without overflow", .fen = startFen,
            .info = "info nodes 9223372036854775807 time 1 depth 1", .depth = 1, .time = 1,
            .nodes = 9223372036854775807, .nps = 4294967295u},
        {.name = "unknown score kind skips its value", .fen = startFen, .info = "info score wdl 7 depth 3", .depth = 3},
        {.name = "score without value", .fen = startFen, .info = "info depth 2 score cp", .depth = 2},
        {.name = "null moves end a line", .fen = startFen, .info = "info depth 2 pv e2e4 -- e7e5", .depth = 2,
            .moves = "e2e4", .currentMove = "1.e4"},
        {.name = "promotion letter in either case", .fen = promotion, .info = "info depth 2 pv a7a8Q h7g6 a8a6",
            .depth = 2, .moves = "a7a8q h7g6 a8a6", .currentMove = "50.a8=Q"},
        {.name = "keywords after the pv are read", .fen = startFen, .info = "info pv e2e4 depth 3 nodes 7", .depth = 3,
            .moves = "e2e4", .currentMove = "1.e4", .nodes = 7},
    };
    for (const ParseCase &c : cases) {
        // Names the case in a failure message, since all cases share the same checks.
        SCOPED_TRACE(c.name);
        Analysis line;
        line.fromString(QString::fromLatin1(c.info), Board(QString::fromLatin1(c.fen)));
        EXPECT_EQ(line.lineIndex(), c.lineIndex);
        EXPECT_EQ(line.depth(), c.depth);
        EXPECT_EQ(line.selectiveDepth(), c.selectiveDepth);
        EXPECT_EQ(line.evaluation(), c.evaluation);
        EXPECT_EQ(line.mate(), c.mate);
        // The distance to mate carries no sign, whichever side is mating.
        EXPECT_EQ(line.movesToMate(), std::abs(c.mate));
        EXPECT_EQ(line.bound(), c.bound);
        EXPECT_EQ(movesText(line), QString::fromLatin1(c.moves));
        EXPECT_EQ(line.currentMoveText(), QString::fromLatin1(c.currentMove));
        EXPECT_EQ(line.timeElapsed(), c.time);
        EXPECT_EQ(line.nodes(), c.nodes);
        EXPECT_EQ(line.nodesPerSecond(), c.nps);
        EXPECT_EQ(line.currentMoveNumber(), c.currentMoveNumber);
        EXPECT_EQ(line.tablebaseHits(), c.tbhits);
        // Relies on the Result values running without gaps from ResultUnknown to BlackWins.
        for (int r = ResultUnknown; r <= BlackWins; ++r)
            EXPECT_EQ(line.wdl(Result(r)), c.wdl[r]) << "slot " << r;
        EXPECT_EQ(line.hasWdl(), c.wdl[0] != 0);
        // A line counts as filled when it has both a depth and moves; "info depth 7" alone is
        // still empty.
        EXPECT_EQ(line.isEmpty(), c.depth == 0 || QByteArray(c.moves).isEmpty());
    }
}

// Writes a parsed line to bytes and reads it back, then feeds shortened and foreign bytes to the
// reader.
TEST(Analysis, KeepsDepthScoreTimeAndMovesInItsByteForm)
{
    const Board board(QString::fromLatin1(afterE4));
    Analysis line;
    line.fromString(QStringLiteral("info depth 12 multipv 3 score mate -4 nodes 90 time 1234 pv e7e5 g1f3 b8c6"), board);
    const QByteArray bytes = line.toByteArray();
    // 16 bytes of header and 4 for each of the three moves, 28 in all.
    ASSERT_EQ(bytes.size(), 16 + 3 * 4);
    // The depth comes first as a big-endian 32-bit number: 12 is 0000000c.
    EXPECT_EQ(bytes.left(4), QByteArray::fromHex("0000000c"));

    Analysis read;
    read.fromByteArray(bytes);
    // The line index is not stored, so the 3 from "multipv 3" comes back as 0; the same holds for
    // the 90 nodes below.
    EXPECT_EQ(read.lineIndex(), 0);
    EXPECT_EQ(read.depth(), 12);
    // The stored mate is already in White's view: "mate -4" with Black to move became 4.
    EXPECT_EQ(read.mate(), 4);
    EXPECT_EQ(read.evaluation(), line.evaluation());
    EXPECT_EQ(read.timeElapsed(), 1234);
    EXPECT_EQ(read.nodes(), 0);
    EXPECT_EQ(read.variation(), line.variation());
    EXPECT_EQ(read.toByteArray(), bytes);
    EXPECT_EQ(read.positionAfter(board).toFen(), line.positionAfter(board).toFen());

    // The header alone is a valid form: the depth is kept, but without moves the line is empty.
    read.fromByteArray(bytes.left(16));
    EXPECT_TRUE(read.isEmpty());
    EXPECT_EQ(read.depth(), 12);
    // 22 bytes are the header, one whole move and half of the next; the half is left out.
    read.fromByteArray(bytes.left(22));
    EXPECT_EQ(read.variation().size(), 1);
    // Less than a header gives no depth, and the 12 read before into the same object must not
    // remain.
    read.fromByteArray(QByteArray::fromHex("000001"));
    EXPECT_EQ(read.depth(), 0);

    // Stored moves that do not fit the position are not played.
    read.fromByteArray(bytes.left(16) + QByteArray::fromHex("ffffffff"));
    EXPECT_EQ(read.positionAfter(board).toFen(), board.toFen());
}

// Follows one line of three moves through cutting by count and through dropping and adding its
// first move.
TEST(Analysis, CutsAndExtendsItsMoves)
{
    const Board board(QString::fromLatin1(startFen));
    Analysis line;
    line.fromString(QStringLiteral("info depth 10 pv e2e4 e7e5 g1f3"), board);
    EXPECT_EQ(line.move().toAlgebraic(), "e2e4");
    EXPECT_EQ(movesText(line.truncated(2)), "e2e4 e7e5");
    // -1 and any count that reaches the end keep the whole line.
    EXPECT_EQ(movesText(line.truncated(-1)), "e2e4 e7e5 g1f3");
    EXPECT_EQ(movesText(line.truncated(3)), "e2e4 e7e5 g1f3");
    EXPECT_EQ(line.positionAfter(board, 1).toFen(), board.after(line.move()).toFen());
    EXPECT_EQ(line.positionAfter(board, 0).toFen(), board.toFen());
    EXPECT_EQ(line.positionAfter(board, -2).toFen(), board.toFen()) << "only -1 stands for the whole line";
    // A count past the end stops at the last of the three moves.
    EXPECT_EQ(line.positionAfter(board, 9).toFen(), line.positionAfter(board).toFen());

    Analysis after = line;
    // When the given move is the first of the line, it is removed and the depth goes down by one,
    // from 10 to 9, as if the move had been played.
    after.truncateMove(line.move());
    EXPECT_EQ(movesText(after), "e7e5 g1f3");
    EXPECT_EQ(after.depth(), 9);
    after.prependMove(line.move());
    EXPECT_EQ(movesText(after), "e2e4 e7e5 g1f3");
    // e7e5 is the second move here, not the first, so the line no longer fits the game and is
    // cleared, with the depth back at 0 and the line index at 1.
    after.truncateMove(line.variation().at(1));
    EXPECT_TRUE(after.isEmpty());
    EXPECT_EQ(after.lineIndex(), 1);
    EXPECT_EQ(after.depth(), 0);
}

// Feeds several info lines into one running total, as a search prints them, and checks what is
// merged and how it is written.
TEST(Analysis, MergesSearchCountersAndWritesStatistics)
{
    // After 1.e4 e5 2.Bc4 Bc5: White's third move.
    const Board board(QStringLiteral("rnbqk1nr/pppp1ppp/8/2b1p3/2B1P3/8/PPPP1PPP/RNBQK1NR w KQkq - 2 3"));
    Analysis totals;
    Analysis line;
    line.fromString(QStringLiteral("info depth 20 seldepth 31 currmovenumber 4 currmove g1f3"), board);
    // Set again after each parse, since the info text does not carry the number of legal moves,
    // which the statistics show as the 35 in "4/35".
    line.setLegalMoves(35);
    EXPECT_TRUE(totals.update(line));
    // update tells whether anything changed, so the same line a second time gives false.
    EXPECT_FALSE(totals.update(line));
    line.fromString(QStringLiteral("info time 5000 nodes 1200000 nps 640000"), board);
    line.setLegalMoves(35);
    EXPECT_TRUE(totals.update(line));
    // Parts from two info lines meet here: 5000 ms as 0:05, depth 20 with selective depth 31, move
    // 4 of 35, and 1200000 nodes and 640000 per second shortened to 1.2M and 640K.
    EXPECT_EQ(totals.statistics(), "0:05/20-31, 4/35: 3.Nf3, 1.2M nodes (640K nps)");

    // A new depth resets the selective depth and the move number; tablebase hits always count.
    line.fromString(QStringLiteral("info depth 21 tbhits 2000"), board);
    line.setLegalMoves(35);
    EXPECT_TRUE(totals.update(line));
    // The "-31" and "4/35" are gone with the new depth, while the move, time and node counts from
    // the earlier lines stay.
    EXPECT_EQ(totals.statistics(), "0:05/21: 3.Nf3, 1.2M nodes (640K nps), 2K tbhits");
    // Unlike the repeat further up, this one reports a change, because the line carries tablebase
    // hits.
    EXPECT_TRUE(totals.update(line));
    // Evaluation and moves are not merged.
    line.fromString(QStringLiteral("info depth 21 score cp 50 pv g1f3"), board);
    line.setLegalMoves(35);
    totals.update(line);
    EXPECT_EQ(totals.evaluation(), 0);
    EXPECT_TRUE(totals.variation().isEmpty());

    Analysis empty;
    // A total that was never fed writes nothing, not a row of zeros.
    EXPECT_EQ(empty.statistics(), "");
    // One millisecond short of an hour: the time is cut to whole seconds, not rounded up, and the
    // hour appears first at 3600000.
    line.fromString(QStringLiteral("info depth 1 time 3599999"), board);
    EXPECT_EQ(line.formattedTimeElapsed(), "59:59");
    line.fromString(QStringLiteral("info depth 1 time 3600000"), board);
    EXPECT_EQ(line.formattedTimeElapsed(), "1:00:00");
}

} // namespace

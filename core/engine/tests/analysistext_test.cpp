// The text and HTML forms of analysis lines.
#include "analysis.h"
#include "enginetestsupport.h"

#include "configuration.h"
#include "moveformatter.h"
#include "services.h"

#include "board.h"

#include <gtest/gtest.h>

namespace {

// Checks how an Analysis turns into text and HTML: scores, times, win/draw/loss figures, comments,
// move lists and whole layouts. lineOf() parses an engine's info line on a given position, and the
// tests compare the results with exact strings. Engine figures count from the side to move while
// the texts show White's view, so one position has White to move and the other Black. The piece
// notation comes from the shared configuration, which one test changes.
const char *const textStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// After 1.e4 e5 2.Nf3 ... 11...: Black's twelfth move.
const char *const blackToMoveFen = "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 12";

// The position matters beyond the moves: the parser uses its side to move to turn scores and
// win/draw/loss figures to White's view. The info text must therefore be written from that side.
Analysis lineOf(const char *fen, const QString &info)
{
    Analysis line;
    line.fromString(info, Board(QString::fromLatin1(fen)));
    return line;
}

// Each case checks the plain and the HTML form of one score. The link's "3" is the index given to
// evaluationHtml(), and the class follows the sign from White's view, with zero counted as white.
// For Black to move, "cp 35" becomes -35 for White, hence "-0.35" and class "black".
TEST(AnalysisText, EvaluationsInPawnsOrMates)
{
    const struct
    {
        const char *fen;
        const char *score;
        const char *text;
        const char *html;
    } cases[] = {
        {textStartFen, "cp 0", "0.00", "<a href=\"pv:3.999\" class=\"white\"><b>0.00/20</b></a>"},
        {textStartFen, "cp 1", "+0.01", "<a href=\"pv:3.999\" class=\"white\"><b>+0.01/20</b></a>"},
        {textStartFen, "cp -150", "-1.50", "<a href=\"pv:3.999\" class=\"black\"><b>-1.50/20</b></a>"},
        {textStartFen, "mate 3", "#3", "<a href=\"pv:3.999\" class=\"white\"><b>#3/20</b></a>"},
        // Mate scores are White's view: Black mating in 3.
        {textStartFen, "mate -3", "#-3", "<a href=\"pv:3.999\" class=\"black\"><b>#-3/20</b></a>"},
        {blackToMoveFen, "cp 35", "-0.35", "<a href=\"pv:3.999\" class=\"black\"><b>-0.35/20</b></a>"},
    };
    for (const auto &c : cases) {
        const Board board(QString::fromLatin1(c.fen));
        // The line's move has to be legal for the side to move, so each of the two positions gets
        // its own.
        const QString move = board.sideToMove() == White ? QStringLiteral("e2e4") : QStringLiteral("g8f6");
        const Analysis line = lineOf(c.fen, QStringLiteral("info depth 20 score %1 pv %2").arg(QLatin1String(c.score), move));
        EXPECT_EQ(line.evaluationText(), c.text) << c.score;
        EXPECT_EQ(line.evaluationHtml(3), c.html) << c.score;
    }

    // A line that was never parsed has no score: its plain text is empty, while the HTML form
    // shows a notice.
    const Analysis empty;
    EXPECT_EQ(empty.evaluationText(), "");
    EXPECT_EQ(empty.evaluationHtml(1), "<i>No analysis</i>");

    // The change markers follow the depth.
    Analysis marked = lineOf(textStartFen, QStringLiteral("info depth 9 score cp 20 pv d2d4"));
    // The order is that of the numeric values of Analysis::Symbol, because the loop casts the
    // array index to the enum. Value 0 has no arrow.
    const char *const arrows[] = {"", "\u2197", "\u2198", "\u2191", "\u2193"};
    for (int symbol = 0; symbol <= 4; ++symbol) {
        marked.setSymbol(Analysis::Symbol(symbol));
        EXPECT_TRUE(marked.evaluationHtml(0).endsWith(QStringLiteral("+0.20/9%1</b></a>").arg(QString::fromUtf8(arrows[symbol]))));
    }
}

// Times drop the fraction of a second and show hours only from one hour on: 3599999 ms is still
// "59:59", 3600000 ms is "1:00:00". 3725000 ms is 3600 + 2 * 60 + 5 seconds, "1:02:05", with
// minutes padded once hours are shown.
TEST(AnalysisText, TimesWinDrawLossAndComments)
{
    const struct
    {
        int ms;
        const char *text;
    } times[] = {{3599999, "59:59"}, {3600000, "1:00:00"}, {65000, "1:05"}, {307000, "5:07"}, {3725000, "1:02:05"}};
    for (const auto &t : times) {
        const Analysis line = lineOf(textStartFen, QStringLiteral("info depth 1 time %1").arg(t.ms));
        EXPECT_EQ(line.formattedTimeElapsed(), t.text) << t.ms;
    }

    // Black to move: the engine's own figures come back turned around.
    const Analysis wdl = lineOf(blackToMoveFen, QStringLiteral("info depth 3 wdl 46 501 453 pv g8f6"));
    // The engine reports 46 wins, 501 draws and 453 losses per thousand for Black. For White, wins
    // and losses change places: 45.3% won, 50.1% drawn, 4.6% lost.
    EXPECT_EQ(wdl.wdlScore(), "45.3%+ 50.1%= 4.6%-");
    EXPECT_EQ(lineOf(textStartFen, QStringLiteral("info depth 3 pv e2e4")).wdlScore(), "");

    const Analysis line = lineOf(textStartFen, QStringLiteral("info depth 20 score cp 35 time 5000 pv e2e4"));
    EXPECT_EQ(line.comment(QStringLiteral("Stockfish"), Analysis::ShortComment), "Stockfish: +0.35/20");
    EXPECT_EQ(line.comment(QStringLiteral("Stockfish"), Analysis::TimedComment), "Stockfish (0:05): +0.35/20");
    // The value 2 is neither of the two formats above and gives an empty text instead of falling
    // back to one of them.
    EXPECT_EQ(line.comment(QStringLiteral("Stockfish"), Analysis::CommentFormat(2)), "");
}

// Numbering starts from the position's own move number: with Black to move at move 12 the first
// move is "12...Nc6", and the number appears again at White's 13.Bb5. In the links, "2" is the
// index passed in and the part after the dot counts the moves from 1.
TEST(AnalysisText, MovesAsPlainTextAndLinks)
{
    const Board board(QString::fromLatin1(blackToMoveFen));
    const Analysis line = lineOf(blackToMoveFen, QStringLiteral("info depth 14 score cp -20 pv b8c6 f1b5 a7a6"));
    EXPECT_EQ(line.plainMoves(board), "12...Nc6 13.Bb5 a6");
    // Links in the user's piece notation.
    Services::configuration()->setValue(Configuration::exportPieceFormat, StandardFormat);
    EXPECT_EQ(line.formattedMoves(board, 2),
        "<a href='pv:2.1'>12...Nc6</a> <a href='pv:2.2'>13.Bb5</a> <a href='pv:2.3'>a6</a>");
    // The configuration is shared and is not put back here, so a later test that shows piece
    // letters has to set the format itself. The next test expects only pawn moves, which have no
    // piece letter.
    Services::configuration()->setValue(Configuration::exportPieceFormat, FigurineFormat);
    EXPECT_TRUE(line.formattedMoves(board, 2).startsWith("<a href='pv:2.1'>12...<span class=\"fig\">"));

    const Analysis white = lineOf(textStartFen, QStringLiteral("info depth 2 pv e2e4 e7e5 g1f3"));
    EXPECT_EQ(white.plainMoves(Board(QString::fromLatin1(textStartFen))), "1.e4 e5 2.Nf3");
    EXPECT_EQ(Analysis().plainMoves(board), "");
}

// The input sets multipv to 2 while format() is given index 7, so the cases can tell them apart:
// %l links to "analysis:2", %h to "history:7", and the inner pv links use 7. Numbers are shortened
// in %s: 1200000 nodes become "1.2M" and 640000 per second "640K".
TEST(AnalysisText, ExpandsLayouts)
{
    const Board board(QString::fromLatin1(textStartFen));
    Analysis line = lineOf(textStartFen,
        QStringLiteral("info depth 20 seldepth 31 multipv 2 score cp 35 wdl 400 500 100 nodes 1200000 nps 640000 "
                       "time 5000 pv e2e4 e7e5"));
    const struct
    {
        // Covers the edges too: %% gives a percent sign, an unknown letter gives nothing, and a
        // lone % at the end stays. "%%d %x %z" therefore leaves "%d" and the two blanks. In the
        // last case the character dropped after % lies outside ASCII and must go as a whole.
        const char *layout;
        const char *text;
    } cases[] = {
        {"%e/%d %M", "+0.35/20 1.e4 e5"},
        {"%D|%p|%t|%w", "20(31)|1.e4|0:05|40.0%+ 50.0%= 10.0%-"},
        {"%%d %x %z", "%d  "},
        {"ends in %", "ends in %"},
        {"%s", "0:05/20-31: 1.e4, 1.2M nodes (640K nps)"},
        {"%l", "<a href=\"analysis:2\"><a href=\"pv:7.999\" class=\"white\"><b>+0.35/20</b></a></a>"},
        {"%h", "<a href=\"history:7\"><a href=\"pv:7.999\" class=\"white\"><b>+0.35/20</b></a></a>"},
        {"%a %m",
            "<a href=\"pv:7.999\" class=\"white\"><b>+0.35/20</b></a> <a href='pv:7.1'>1.e4</a> <a href='pv:7.2'>e5</a>"},
        {"\u00e9%\u4e2d.", "\u00e9."},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(line.format(board, QString::fromUtf8(c.layout), 7), QString::fromUtf8(c.text)) << c.layout;
        // format() also keeps its result in the line, where formattedText() returns it.
        EXPECT_EQ(line.formattedText(), QString::fromUtf8(c.text));
    }

    Analysis empty;
    // Of these placeholders only %a has something to show for an empty line; the others vanish and
    // leave the four bars.
    EXPECT_EQ(empty.format(board, QStringLiteral("%a|%e|%s|%p|%w"), 1), "<i>No analysis</i>||||");
    // Analysis::StandardFormat is a layout, not the piece format of the same name used in the
    // previous test. The blank at the end belongs to the layout and stays when there are no moves
    // to follow it.
    EXPECT_EQ(empty.format(board, Analysis::StandardFormat, 1),
        "<a href=\"analysis:1\"><i>No analysis</i></a> ");
}

} // namespace

// The preview of an engine line made from the "info" lines of Debian's stockfish.
#include "boardpreview.h"

#include <interactiveboardview.h>
#include <textbrowser.h>

#include <appenvironment.h>
#include <configuration.h>

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The last line with moves that stockfish prints for the position.
Analysis stockfishLine(const Board &board, int depth)
{
    QProcess engine;
    engine.start(QStringLiteral("/usr/games/stockfish"), {});
    EXPECT_TRUE(engine.waitForStarted());
    engine.write(QStringLiteral("uci\nposition fen %1\ngo depth %2\n").arg(board.toFen()).arg(depth).toLatin1());
    QString last;
    QByteArray pending;
    // Ends on the engine's "bestmove", or when nothing arrives for 20 seconds or the process
    // exits. In the latter cases the last line seen so far is used, possibly an empty one.
    while (engine.waitForReadyRead(20000)) {
        pending += engine.readAll();
        bool done = false;
        // A read can stop in the middle of a line, so only text up to a newline is taken and the
        // rest waits in pending for the next read.
        while (pending.contains('\n')) {
            const qsizetype end = pending.indexOf('\n');
            const QString line = QString::fromLatin1(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            // The blanks around "pv" matter: "multipv 1" contains "pv " but not " pv ", so that
            // field alone does not make a line count as one with moves.
            if (line.startsWith(QLatin1String("info")) && line.contains(QLatin1String(" pv ")))
                last = line;
            done = done || line.startsWith(QLatin1String("bestmove"));
        }
        if (done)
            break;
    }
    // Lets the engine leave by itself; destroying a QProcess that is still running kills it.
    engine.write("quit\n");
    engine.waitForFinished();
    Analysis analysis;
    analysis.fromString(last, board);
    analysis.format(board, Analysis::StandardFormat, 1);
    return analysis;
}

// The engine runs twice for the whole suite, not for each test, and the two resulting lines are
// shared and must not be changed by a test. Each test does get its own preview, already showing
// the first line from the standard position.
class BoardPreviewTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_line = new Analysis(stockfishLine(Board::p_standardBoard, 14));
        s_other = new Analysis(stockfishLine(Board(QStringLiteral(
                                                 "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3")),
                                             10));
    }
    static void TearDownTestSuite()
    {
        delete s_line;
        delete s_other;
    }
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body. Six moves are enough for the jump from ply
        // 1 to the end of the line to be at least five plies long.
        ASSERT_GE(s_line->variation().size(), 6) << "stockfish gave too short a line";
        preview.setPosition(Board::p_standardBoard);
        preview.setAnalysis(*s_line, 0);
    }
    // The expected board comes from the analysis itself, not from the preview's stepping. after(1)
    // is the board a fresh preview shows.
    Board after(int plies) const { return s_line->positionAfter(Board::p_standardBoard, plies); }

    BoardPreview preview;
    static Analysis *s_line;
    static Analysis *s_other;
};

Analysis *BoardPreviewTest::s_line = nullptr;
Analysis *BoardPreviewTest::s_other = nullptr;

} // namespace

TEST_F(BoardPreviewTest, PositionsAreClampedToTheLine)
{
    const int moves = int(s_line->variation().size());
    EXPECT_EQ(preview.ply(), 1);
    EXPECT_EQ(preview.boardView()->board().toFen(), after(1).toFen());
    preview.showPosition(999);
    EXPECT_EQ(preview.ply(), moves);
    EXPECT_EQ(preview.boardView()->board().toFen(), after(moves).toFen());
    // analysis() returns the line cut off at the shown ply, so its length equals the ply, here the
    // whole line.
    EXPECT_EQ(preview.analysis().variation().size(), moves);
    EXPECT_EQ(preview.moveText()->textCursor().selectedText().isEmpty(), false);
    // The label's text holds 999 although ply() has been clamped to the line's length.
    EXPECT_TRUE(preview.scoreLabel()->text().contains(QLatin1String("pv:1.999")));
}

TEST_F(BoardPreviewTest, OneStepIsAnimatedALongJumpIsSetAtOnce)
{
    preview.showNextPosition(1);
    EXPECT_EQ(preview.ply(), 2);
    EXPECT_TRUE(preview.boardView()->isAnimated());
    EXPECT_TRUE(preview.isLocked());

    preview.showPosition(1);
    // Ten plies on from ply 1 would be 11; a line of 8 moves stops at 8. The board is compared
    // right away, since a jump without animation has to be complete on return.
    preview.showNextPosition(10);
    const int target = std::min(11, int(s_line->variation().size()));
    EXPECT_EQ(preview.ply(), target);
    EXPECT_FALSE(preview.boardView()->isAnimated());
    EXPECT_EQ(preview.boardView()->board().toFen(), after(target).toFen());
    EXPECT_EQ(preview.analysis().variation().size(), target);
}

TEST_F(BoardPreviewTest, LockedLinesStayUntilHidden)
{
    // Stepping locks the preview, so the other analysis set below must change neither board nor
    // score.
    preview.showNextPosition(2);
    const QString fen = preview.boardView()->board().toFen();
    const QString score = preview.scoreLabel()->text();
    preview.setAnalysis(*s_other, 0);
    EXPECT_EQ(preview.boardView()->board().toFen(), fen);
    EXPECT_EQ(preview.scoreLabel()->text(), score);

    // A widget that was never shown gets no hide event, so it is shown first.
    preview.show();
    preview.hide();
    EXPECT_FALSE(preview.isLocked());
    preview.setPosition(Board(QStringLiteral("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3")));
    preview.setAnalysis(*s_other, 0);
    EXPECT_NE(preview.boardView()->board().toFen(), fen);
}

TEST_F(BoardPreviewTest, NearTheBottomRightCornerItOpensLeftAndAbove)
{
    const QRect area = preview.screen()->virtualGeometry();
    preview.moveTo(QPoint(100, 100));
    EXPECT_EQ(preview.pos(), QPoint(100, 120));
    const QPoint corner(area.right() - 10, area.bottom() - 10);
    preview.moveTo(corner);
    // Horizontally the preview is held 5 pixels from the area's edge, vertically it sits 20 above
    // the point. With right at 1919, the point at (1909, 1069) and a preview of 300 by 400, it
    // lands at (1614, 649).
    EXPECT_EQ(preview.pos(), QPoint(area.right() - preview.width() - 5, corner.y() - preview.height() - 20));
    EXPECT_TRUE(preview.windowFlags().testFlag(Qt::ToolTip));
}

TEST_F(BoardPreviewTest, TheGameFontSizesTheBoardAndTheMoveText)
{
    // The board's squares are twice the line spacing of the game font, at most a 22nd of the screen.
    const int screenHeight = preview.screen()->geometry().height();
    for (const int size : {6, 8}) {
        apptest::setSetting(Configuration::advancedGameFontSize, size);
        preview.configure();
        QFont font = QApplication::font();
        font.setPointSize(size);
        const int spacing = QFontMetrics(font).lineSpacing();
        // With a line spacing of 13 on a screen 1080 high, the square is min(49, 26) = 26 and the
        // side 8 * 26 + 2 = 210. On a screen 400 high the limit of 18 applies and gives 146.
        const int side = 8 * std::min(screenHeight / 22, 2 * spacing) + 2;
        EXPECT_EQ(preview.boardView()->minimumHeight(), side) << size;
        preview.fitTextSize(1);
        EXPECT_LE(preview.moveText()->height(), spacing + 2) << size;
    }
    // The fixture does not reset settings, so the changed font size has to be undone here for the
    // tests that follow.
    apptest::resetSettings();
    preview.configure();
}

/*
 * Tests the browser that shows an engine's lines: message levels, delayed rebuilds, height,
 * statistics, copying, cached lines and the hover preview. The fixture supplies a fresh browser at
 * the start position. Tests feed it text in the form an engine sends, parsed by line(), and call
 * settle() where the delayed update has to run before they look at the document. Signal spies
 * count how often the view rebuilds or reports a best move.
 */
#include "shelltestsupport.h"

#include <analysisbrowser.h>
#include <boardpreview.h>

#include <analysiscache.h>
#include <appenvironment.h>
#include <configuration.h>
#include <services.h>

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QTest>
#include <QtMath>

using namespace shelltest;

namespace {

const QString startFen = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");

Analysis line(const Board &board, const QString &info)
{
    Analysis analysis;
    analysis.fromString(info, board);
    return analysis;
}

// Counts the rebuilds a message change causes.
class CountingBrowser : public AbstractAnalysisBrowser
{
public:
    Analysis analysis(int, int) const override { return {}; }
    void updateView() override { ++rebuilds; }
    int rebuilds = 0;
};

class AnalysisBrowserTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        browser = std::make_unique<AnalysisBrowser>();
        board = Board(startFen);
        browser->setPosition(board);
    }

    // The reverse of SetUp: the browser goes while the base fixture's environment still stands.
    void TearDown() override
    {
        browser.reset();
        ShellTest::TearDown();
    }

    // Lets the update timer fire.
    void settle()
    {
        // A failed ASSERT leaves this function only, and the calling test runs on.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !browser->isUpdatePending(); }, 5000));
    }

    std::unique_ptr<AnalysisBrowser> browser;
    Board board;
};

// A message replaces one of the same or a lower level. The six rebuilds come from Loading, the
// quit message, its clearing, locked, also a notice and quit; the two messages of lower level,
// clearTemporaryMessage at level 3 and the first clearMessage on an empty view cause none.
TEST(AnalysisMessages, LevelsDecideWhatReplacesWhat)
{
    CountingBrowser view;
    view.clearMessage();
    EXPECT_EQ(view.rebuilds, 0);

    view.setMessage(QStringLiteral("Loading"), 1);
    // A level 1 text is wrapped in a coloured span, while the texts of levels 2 and 3 checked
    // below come back unchanged, markup included.
    EXPECT_TRUE(view.extraHtml().startsWith(QStringLiteral("<span style='color: #")));
    view.setMessage(QStringLiteral("Engine <b>X</b> has unexpectedly quit."), 3);
    view.setMessage(QStringLiteral("Missing engine file: "), 2);
    view.setMessage(QStringLiteral("The engine is stopped."), 1);
    EXPECT_EQ(view.messageLevel(), 3);
    EXPECT_EQ(view.extraHtml(), QStringLiteral("Engine <b>X</b> has unexpectedly quit."));
    view.clearTemporaryMessage();
    EXPECT_EQ(view.messageLevel(), 3);
    view.clearMessage();
    EXPECT_EQ(view.messageLevel(), 0);
    EXPECT_TRUE(view.extraHtml().isEmpty());

    view.setMessage(QStringLiteral("locked"), 2);
    view.setMessage(QStringLiteral("also a notice"), 2);
    EXPECT_EQ(view.extraHtml(), QStringLiteral("also a notice"));
    view.setMessage(QStringLiteral("quit"), 3);
    EXPECT_EQ(view.messageLevel(), 3);
    EXPECT_EQ(view.rebuilds, 6);
    EXPECT_GT(view.lineHeight(), 0);
}

// Feeds 15 lines, five depths of three, before the event loop gets a chance to run the timer, so
// the text may change just once.
TEST_F(AnalysisBrowserTest, BurstOfLinesRebuildsOnce)
{
    browser->setLines(3);
    QSignalSpy rebuilds(browser.get(), &QTextEdit::textChanged);
    QSignalSpy best(browser.get(), &AnalysisBrowser::bestMoveChanged);
    for (int depth = 5; depth <= 9; ++depth)
        for (int index = 1; index <= 3; ++index)
            browser->addAnalysis(line(board,
                QStringLiteral("info depth %1 multipv %2 score cp %3 time 10 pv %4 e7e5 g1f3")
                    .arg(depth)
                    .arg(index)
                    .arg(40 - 10 * index)
                    .arg(QStringList{QStringLiteral("e2e4"), QStringLiteral("d2d4"), QStringLiteral("c2c4")}[index - 1])));
    EXPECT_TRUE(browser->isUpdatePending());
    EXPECT_EQ(rebuilds.size(), 0);
    settle();
    EXPECT_EQ(rebuilds.size(), 1);
    EXPECT_EQ(browser->visibleLines(), 3);
    // One report per depth from 5 to 9; the second and third lines cause none. The number sent
    // with the last is 1009, which is 1000 plus depth 9.
    EXPECT_EQ(best.size(), 5);
    EXPECT_EQ(best.last().at(1).toInt(), 1009);
    EXPECT_EQ(browser->suggestedMoves(), QStringLiteral("e2e4 d2d4 c2c4"));

    // Clicks on a line's evaluation and on its third move.
    QSignalSpy clicked(browser.get(), &AnalysisBrowser::analysisClicked);
    // Anchors read pv:line.move. Move 999 lies past the end and yields the whole line of three,
    // pv:2.3 ends at the third move and pv:2.1 at the first.
    emit browser->anchorClicked(QUrl(QStringLiteral("pv:2.999")));
    emit browser->anchorClicked(QUrl(QStringLiteral("pv:2.3")));
    emit browser->anchorClicked(QUrl(QStringLiteral("pv:2.1")));
    ASSERT_EQ(clicked.size(), 3);
    EXPECT_EQ(clicked.at(0).first().value<Analysis>().variation().size(), 3);
    EXPECT_EQ(clicked.at(0).first().value<Analysis>().move().toAlgebraic(), QStringLiteral("d2d4"));
    EXPECT_EQ(clicked.at(1).first().value<Analysis>().variation().size(), 3);
    EXPECT_EQ(clicked.at(2).first().value<Analysis>().variation().size(), 1);
    QSignalSpy urls(browser.get(), &AnalysisBrowser::urlClicked);
    emit browser->anchorClicked(QUrl(QStringLiteral("restart")));
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(urls.first().first().toString(), QStringLiteral("restart"));
}

// The panel sizes itself by heightForLines: the lines as the view lays them out must fit it, neither
// clipped (a scroll bar) nor with empty rows below, for the game fonts the preferences store
// (none on a fresh profile, which draws in the view's own font) and each piece format.
TEST_F(AnalysisBrowserTest, HeightForLinesFitsTheLinesDrawn)
{
    struct Case {
        const char *family;
        int size;
        int pieceFormat;
    };
    const Case cases[] = {{"", 0, 0}, {"Sans Serif", 9, 0}, {"DejaVu Serif", 16, 0}, {"Sans Serif", 9, 3}, {"", 0, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.family << " " << c.size << " format " << c.pieceFormat);
        apptest::setSetting(Configuration::advancedGameFontFamily, QString::fromLatin1(c.family));
        apptest::setSetting(Configuration::advancedGameFontSize, c.size);
        apptest::setSetting(Configuration::advancedPieceFormat, c.pieceFormat);
        // Built anew for each case, after the settings are stored, so that it starts out with
        // them.
        browser = std::make_unique<AnalysisBrowser>();
        browser->setPosition(board);
        browser->setLines(3);
        // The second depth changes the evaluations: each line gets an arrow.
        for (int depth = 19; depth <= 20; ++depth) {
            // Scores go from -10, -20 and -30 at depth 19 to 190, 180 and 170 at depth 20, and the
            // settle() after each depth lets both be drawn.
            for (int index = 1; index <= 3; ++index)
                browser->addAnalysis(line(board,
                    QStringLiteral("info depth %1 multipv %2 score cp %3 time 10 pv %4 g8f6 b1c3 d7d5 d1h5")
                        .arg(depth)
                        .arg(index)
                        .arg(depth == 19 ? -10 * index : 200 - 10 * index)
                        .arg(QStringList{QStringLiteral("g1f3"), QStringLiteral("e2e4"), QStringLiteral("d2d4")}[index - 1])));
            settle();
        }
        ASSERT_EQ(browser->visibleLines(), 3);
        browser->resize(600, browser->heightForLines(3));
        browser->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(browser.get()));
        const int room = browser->viewport()->height();
        // Rounded up, so that a fraction of a pixel counts as overflow. A room of 62 with 60 drawn
        // passes; 63 with 60 fails, as the spare space must stay below three pixels.
        const int drawn = qCeil(browser->document()->size().height());
        EXPECT_LE(drawn, room);
        EXPECT_LT(room - drawn, 3) << "room for " << double(room - drawn) / browser->lineHeight() << " more lines";
    }
}

// Statistics alone replace the statistics line in place; the lines below it stay.
TEST_F(AnalysisBrowserTest, StatisticsRefreshTheirLineAndLeaveTheEngineLines)
{
    browser->setMode(StandardViewAndStatistics);
    browser->addAnalysis(line(board, QStringLiteral("info depth 7 score cp 25 pv e2e4 e7e5")));
    settle();
    // The first statistics arrive after the lines were shown without any.
    browser->addStatistics(QStringLiteral("Nodes: 1000"));
    settle();
    QStringList shown = browser->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(shown.size(), 2) << browser->toPlainText().toStdString();
    EXPECT_EQ(shown.at(0), QStringLiteral("Nodes: 1000"));
    EXPECT_TRUE(shown.at(1).contains(QStringLiteral("/7"))) << shown.at(1).toStdString();

    QSignalSpy rebuilds(browser.get(), &AnalysisBrowser::linesChanged);
    browser->addStatistics(QStringLiteral("Nodes: 2000"));
    settle();
    shown = browser->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.at(0), QStringLiteral("Nodes: 2000"));
    EXPECT_TRUE(shown.at(1).contains(QStringLiteral("/7")));
    // The second statistics must change the text without a linesChanged signal, which shows that
    // the engine lines were not rebuilt.
    EXPECT_TRUE(rebuilds.isEmpty());
}

// The same line of multipv 2 is fed in both modes: CompleteHistory drops it and leaves no update
// pending, StandardView schedules one.
TEST_F(AnalysisBrowserTest, HistoryModesIgnoreSecondaryLines)
{
    browser->setLines(2);
    for (AnalysisMode mode : {CompleteHistory, StandardView}) {
        browser->setMode(mode);
        browser->clearAnalysis();
        browser->addAnalysis(line(board, QStringLiteral("info depth 4 multipv 2 score cp 10 pv d2d4")));
        EXPECT_EQ(browser->isUpdatePending(), mode == StandardView) << int(mode);
        settle();
    }
}

TEST_F(AnalysisBrowserTest, ModesAboveFourShowNoLines)
{
    browser->addAnalysis(line(board, QStringLiteral("info depth 4 score cp 10 pv d2d4 d7d5")));
    // Shows that the line was there, so the empty results after the change come from the mode.
    EXPECT_FALSE(browser->analysis(1, -1).isEmpty());
    browser->setMode(AnalysisMode(5));
    EXPECT_TRUE(browser->analysis(1, -1).isEmpty());
    EXPECT_TRUE(browser->analysis(2, 1).isEmpty());
}

TEST_F(AnalysisBrowserTest, CopyTexts)
{
    QApplication::clipboard()->setText(QStringLiteral("untouched"));
    // With nothing to copy, the clipboard must keep its old content.
    browser->copyAll();
    browser->copyBest();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("untouched"));

    browser->addAnalysis(line(board, QStringLiteral("info depth 7 score cp 25 pv e2e4 e7e5")));
    browser->copyAll();
    const QString all = QApplication::clipboard()->text();
    // copyAll works here without settle(), so it does not depend on the delayed update. The
    // statistics come first in the copy, and without them it begins with a line break.
    EXPECT_TRUE(all.startsWith(QLatin1Char('\n'))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("/7 "))) << all.toStdString();
    browser->copyBest();
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("/7 ")));

    browser->addStatistics(QStringLiteral("Nodes: 1000"));
    settle();
    browser->copyAll();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("Nodes: 1000\n")));
}

// On g7 the queen gives check, guarded by her king, so Black is mated; on f7 she gives no check
// but covers g8, g7 and h7, which leaves Black without a move. The result appears right after
// setPosition, without settle().
TEST_F(AnalysisBrowserTest, MatesAndStalematesNameTheResult)
{
    browser->setPosition(Board(QStringLiteral("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1")));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("White wins: checkmate")));
    browser->setPosition(Board(QStringLiteral("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1")));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Draw: stalemate")));
}

TEST_F(AnalysisBrowserTest, RevisitedPositionShowsItsCachedLine)
{
    // A cache of its own in this test's cache folder, closed before the test's folders go.
    Services::add(new AnalysisCache);
    // A local object, so that its destructor also runs when a failed ASSERT returns early. The
    // cast tells Services which service to clear, which a bare nullptr could not.
    struct Closer {
        ~Closer() { Services::add(static_cast<AnalysisCache *>(nullptr)); }
    } closer;
    ASSERT_NE(Services::analysisCache(), nullptr);
    browser->setEngineId(QStringLiteral("Cache Engine"));
    browser->addAnalysis(line(board, QStringLiteral("info depth 20 score cp 30 time 4000 pv e2e4 e7e5 g1f3 b8c6")));
    // Leaving the position stores its line; coming back shows it.
    const Board afterE4(QStringLiteral("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"));
    browser->setPosition(afterE4);
    QSignalSpy best(browser.get(), &AnalysisBrowser::bestMoveChanged);
    browser->setPosition(board);
    // Coming back reports the cached line once, with 1000 plus its depth of 20.
    ASSERT_EQ(best.size(), 1);
    EXPECT_EQ(best.first().at(1).toInt(), 1020);
    EXPECT_TRUE(browser->isCacheRelevant());
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Cached:"))) << browser->toPlainText().toStdString();

    browser->addAnalysis(line(board, QStringLiteral("info depth 12 score cp 20 time 100 pv d2d4 d7d5 c2c4")));
    // Depth 12 is below the cached 20, so the cached line stays the best and nothing is reported.
    // The next line, of equal depth 20, takes over even with a lower score and less time.
    EXPECT_EQ(best.size(), 1);
    browser->addAnalysis(line(board, QStringLiteral("info depth 20 score cp 20 time 100 pv d2d4 d7d5 c2c4")));
    ASSERT_EQ(best.size(), 2);
    EXPECT_EQ(best.last().at(1).toInt(), 1020);
    EXPECT_FALSE(browser->isCacheRelevant());
}

} // namespace

namespace {

// The point of the view's viewport over the anchor, or (-1, -1).
QPoint anchorPoint(const AnalysisBrowser &view, const QString &anchor)
{
    // Looks at every second pixel, row by row from the top, and gives the first hit, so the point
    // lies near the link's upper edge.
    for (int y = 0; y < view.viewport()->height(); y += 2)
        for (int x = 0; x < view.viewport()->width(); x += 2)
            if (view.anchorAt(QPoint(x, y)) == anchor)
                return {x, y};
    return {-1, -1};
}

void hover(AnalysisBrowser &view, QPoint point)
{
    // Sent straight to the viewport, where a scroll area gets its mouse events, without moving the
    // real pointer.
    QMouseEvent move(QEvent::MouseMove, point, view.viewport()->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
        Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
}

TEST_F(AnalysisBrowserTest, HoverPreviewStepsThroughTheLineAndGivesTheFocusBack)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *editor = new QLineEdit;
    layout->addWidget(editor);
    browser->setParent(&window);
    // The fixture owns the view: it leaves the window before the window goes, whatever fails.
    struct Unparent {
        AnalysisBrowser *view;
        // Locals are destroyed in reverse order, so this runs before window's destructor, which
        // would otherwise delete the view that the unique_ptr also deletes.
        ~Unparent() { view->setParent(nullptr); }
    } unparent{browser.get()};
    layout->addWidget(browser.get());
    window.resize(500, 300);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The editor holds the focus first, so that the end of the preview can be seen to give it
    // back.
    editor->setFocus();
    browser->addAnalysis(line(board, QStringLiteral("info depth 12 score cp 30 time 100 pv e2e4 e7e5 g1f3 b8c6")));
    settle();
    const QPoint point = anchorPoint(*browser, QStringLiteral("pv:1.2"));
    ASSERT_NE(point, QPoint(-1, -1)) << browser->toHtml().toStdString();

    // Too soon after entering the view: nothing; after the pause the same link shows the preview.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(browser.get(), &enter);
    hover(*browser, point);
    EXPECT_FALSE(browser->preview()->isVisible());
    QTest::qWait(AbstractAnalysisBrowser::hoverDelayMs + 20);
    hover(*browser, point);
    ASSERT_TRUE(browser->preview()->isVisible());
    EXPECT_EQ(browser->preview()->ply(), 2);
    EXPECT_TRUE(browser->hasFocus());

    struct Step {
        Qt::Key key;
        int ply;
    };
    // The line has four moves: from ply 2, Right gives 3 and Left 2 again, End and Down jump to 4,
    // Home and Up to 1.
    for (const Step step : {Step{Qt::Key_Right, 3}, Step{Qt::Key_Left, 2}, Step{Qt::Key_End, 4}, Step{Qt::Key_Home, 1},
             Step{Qt::Key_Down, 4}, Step{Qt::Key_Up, 1}}) {
        QTest::keyClick(browser.get(), step.key);
        EXPECT_EQ(browser->preview()->ply(), step.ply) << step.key;
    }
    QTest::keyClick(browser.get(), Qt::Key_Escape);
    EXPECT_FALSE(browser->preview()->isVisible());
    EXPECT_TRUE(editor->hasFocus());

    // Return takes the line up to the move shown into the game.
    QSignalSpy clicked(browser.get(), &AnalysisBrowser::analysisClicked);
    // Moves off the link first, so that coming back counts as a new hover. No second pause is
    // needed, as the time since the Enter event already exceeds the delay.
    hover(*browser, QPoint(0, 0));
    hover(*browser, point);
    ASSERT_TRUE(browser->preview()->isVisible());
    QTest::keyClick(browser.get(), Qt::Key_Right);
    QTest::keyClick(browser.get(), Qt::Key_Return);
    EXPECT_FALSE(browser->preview()->isVisible());
    ASSERT_EQ(clicked.size(), 1);
    // Right took the preview from ply 2 to 3, so Return hands over three of the four moves.
    EXPECT_EQ(clicked.first().first().value<Analysis>().variation().size(), 3);
}

} // namespace

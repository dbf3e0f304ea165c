// Drag gestures with the real pointer, under Xvfb: Debian's xdotool moves the mouse of the
// X server, and the board sees what a user's hand makes of it. Run by CTest through xvfb-run.
#include <gameboardview.h>
#include <pieceswidget.h>
#include <setupboardview.h>

#include <appenvironment.h>
#include <paths.h>
#include <piecetheme.h>
#include <squaretheme.h>
#include <helperprocess.h>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Fixture for tests in which a separate xdotool process moves the pointer. Since the input arrives
// from outside, tests have to keep their event loop running and wait for results with a time
// limit.
class GestureTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The shipped piece set and board, as the application shows them.
        Paths::setDataRoot(apptest::shippedDataRoot());
        // Comes after the data root is set, so that the themes are read from the shipped data.
        PieceTheme::defaultTheme()->restoreConfiguration();
        SquareTheme::defaultTheme()->restoreConfiguration();
    }

    void SetUp() override
    {
        // On another platform plugin the windows wouldn't be on the X server whose pointer xdotool
        // moves. A fatal failure here skips the test body, which would otherwise just run into its
        // time limits.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run";
        ASSERT_EQ(PieceTheme::defaultTheme()->name(), QStringLiteral("Alpha"));
        ASSERT_EQ(SquareTheme::defaultTheme()->name(), QStringLiteral("Light wood"));
    }

    // Presses at the first point, moves through the others in steps and releases at the last.
    static void gesture(const QList<QPoint> &points)
    {
        // The whole gesture is one xdotool command line, so its timing doesn't depend on starting
        // a process for each step. The list must hold at least one point.
        QStringList arguments {QStringLiteral("mousemove"), QString::number(points.first().x()),
            QString::number(points.first().y()), QStringLiteral("sleep"), QStringLiteral("0.3"),
            QStringLiteral("mousedown"), QStringLiteral("1")};
        // Starts at 1 because the first point was already used for the press.
        for (qsizetype i = 1; i < points.size(); ++i)
            arguments << QStringLiteral("sleep") << QStringLiteral("0.15") << QStringLiteral("mousemove")
                      << QString::number(points.at(i).x()) << QString::number(points.at(i).y());
        arguments << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mouseup")
                  << QStringLiteral("1");
        // Started without waiting for its end: the test must return to its event loop to handle
        // the moves while they happen. The process object belongs to the application and deletes
        // itself when xdotool finishes.
        auto *xdotool = new QProcess(qApp);
        QObject::connect(xdotool, &QProcess::finished, xdotool, &QObject::deleteLater);
        xdotool->start(QStringLiteral("xdotool"), arguments);
        ASSERT_TRUE(xdotool->waitForStarted(5000));
    }
};

// Clicks with the left button at each point in turn, the pointer travelling between them.
void clicks(const QList<QPoint> &points)
{
    // As with gesture, the clicks are still to come when this returns, so the caller has to wait
    // for their effect.
    QStringList arguments;
    for (const QPoint &point : points)
        arguments << QStringLiteral("mousemove") << QString::number(point.x()) << QString::number(point.y())
                  << QStringLiteral("sleep") << QStringLiteral("0.4") << QStringLiteral("click") << QStringLiteral("1")
                  << QStringLiteral("sleep") << QStringLiteral("0.2");
    auto *xdotool = new QProcess(qApp);
    QObject::connect(xdotool, &QProcess::finished, xdotool, &QObject::deleteLater);
    xdotool->start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(xdotool->waitForStarted(5000));
}

void pointAt(QPoint point)
{
    // Blocks until xdotool has exited. The pointer is then in place, but the view sees the move
    // only once the test processes events.
    QProcess::execute(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())});
}

// The screen as the user sees it, into the folder TQP_SCREENSHOTS names (if set).
void screenshot(const char *name)
{
    // The result of saving is ignored, so an unwritable folder doesn't fail a test.
    const QString folder = qEnvironmentVariable("TQP_SCREENSHOTS");
    if (!folder.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

Square square(const char *name)
{
    // Ranks count in eights from a1 = 0: "e2" gives 1 * 8 + 4 = 12. The name isn't checked, so it
    // must be a lower-case file and a rank digit.
    return Square((name[1] - '1') * 8 + (name[0] - 'a'));
}

QPoint onScreen(const BoardView &view, const char *name)
{
    // Valid only once the view is shown and has its final place; a later move or resize makes the
    // point stale.
    return view.mapToGlobal(view.squareRect(square(name)).center());
}

} // namespace

TEST_F(GestureTest, PieceDraggedFromE2ToE4PlaysOneMove)
{
    GameBoardView view;
    view.setBoard(Board::p_standardBoard);
    view.resize(480, 440);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSignalSpy made(&view, &GameBoardView::moveMade);
    const QPoint e2 = onScreen(view, "e2");
    const QPoint e4 = onScreen(view, "e4");
    // The short first step gets the drag going close to e2, then the pointer passes e3 on its way
    // to e4.
    gesture({e2, e2 + QPoint(12, -6), (e2 + e4) / 2, e4});
    ASSERT_TRUE(QTest::qWaitFor([&] { return made.count() == 1; }, 15000));
    EXPECT_EQ(made.at(0).at(0).value<Move>(), Move::fromAlgebraic(QStringLiteral("e2e4")));
    // Leaves time for a second move to arrive, should the release also be taken as a click.
    QTest::qWait(200);
    EXPECT_EQ(made.count(), 1);
    EXPECT_FALSE(view.isDragging());
}

TEST_F(GestureTest, PieceFromTheRowDroppedOnTheSetUpBoard)
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *board = new SetupBoardView;
    auto *row = new PiecesWidget;
    row->setMinimumSize(80, 240);
    layout->addWidget(board, 1);
    layout->addWidget(row);
    window.resize(600, 440);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    board->setBoard(Board(QStringLiteral("4k3/8/8/8/8/8/8/4K3 w - - 0 1")));
    QSignalSpy dragged(row, &PiecesWidget::pieceDragged);
    // Read after the window is exposed, when the layout has given the row its place. The row's
    // indexes start at 0, the piece values at 1.
    const QPoint queen = row->mapToGlobal(row->pieceRect(BlackQueen - 1).center());
    const QPoint d5 = onScreen(*board, "d5");
    // The last two points both lie in d5, so the board sees the pointer move within the target
    // before the release.
    gesture({queen, queen - QPoint(10, 0), (queen + d5) / 2, d5 + QPoint(3, 0), d5});
    // The condition is tested only between rounds of event handling. A drag that runs its own loop
    // inside the press handler is therefore over when this returns, and the board can be checked
    // at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dragged.count() == 1; }, 15000));
    EXPECT_EQ(dragged.at(0).at(0).value<Piece>(), BlackQueen);
    // 35 is d5: 4 * 8 + 3.
    EXPECT_EQ(board->board().pieceAt(35), BlackQueen);
    EXPECT_EQ(row->pieces().size(), 12);
}

TEST_F(GestureTest, ClicksOnAPieceAndATargetPlayThatMoveWhileTheHelperSuggests)
{
    // The default settings: moves are guessed from the helper's merits, in every tab.
    const apptest::HelperProcess helper;
    // Declared after the helper and so destroyed before it: the helper outlives the view.
    GameBoardView view;
    view.setBoard(Board::p_standardBoard);
    view.resize(480, 440);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Without guessing enabled, the wait for highlighted squares below could only time out.
    ASSERT_TRUE(view.isSuggestionEnabled(GameBoardView::Guessing));
    QSignalSpy made(&view, &GameBoardView::moveMade);

    // The pointer resting on the knight brings the helper's suggestion for it.
    pointAt(onScreen(view, "g1"));
    // Two squares make up the suggestion, the knight's own and a target. The long limit allows for
    // the helper's start and its calculation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.highlightedSquares().size() == 2; }, 60000));
    EXPECT_TRUE(view.highlightedSquares().contains(square("g1")));
    screenshot("suggestion");

    // A click on it and one on h3 play Ng1-h3, whatever was suggested.
    clicks({onScreen(view, "g1"), onScreen(view, "h3")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return made.count() == 1; }, 15000));
    EXPECT_EQ(made.at(0).at(0).value<Move>(), Move::fromAlgebraic(QStringLiteral("g1h3")));
}

TEST_F(GestureTest, DraggedPieceShowsTheQualityOfItsTargetsAndTheThreatIsShown)
{
    const apptest::HelperProcess helper;
    GameBoardView view;
    // 1.e4 e5 2.Bc4 Nc6 3.Qh5, Black to move: White threatens Qxf7 mate.
    view.setBoard(Board(QStringLiteral("r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 3 3")));
    view.resize(480, 440);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QPoint d8 = onScreen(view, "d8");
    pointAt(d8);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.merits().isEmpty(); }, 60000));
    // Fetched while the merits are known to be there; these pairs of target and merit decide which
    // squares are compared at the end.
    const QList<QPair<unsigned char, int>> marks = view.merits().meritsFor(square("d8"));
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(marks.isEmpty());
    // Moves the pointer off the queen to an empty square and gives the view time to repaint, so
    // the reference picture is taken without the hover over d8.
    pointAt(onScreen(view, "a3"));
    QTest::qWait(300);
    const QImage before = QGuiApplication::primaryScreen()->grabWindow(0).toImage();

    // The queen held over b5, which she cannot reach: a mark on each of her targets.
    const QPoint b5 = onScreen(view, "b5");
    // Unlike gesture, this leaves the button down when xdotool exits, so the screen can be
    // captured in mid-drag. The small step of (-15, 10) starts the drag before the jump to b5.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(d8.x()),
        QString::number(d8.y()), QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mousedown"),
        QStringLiteral("1"), QStringLiteral("mousemove"), QString::number(d8.x() - 15), QString::number(d8.y() + 10),
        QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mousemove"), QString::number(b5.x()),
        QString::number(b5.y())});
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.isDragging(); }, 5000));
    QTest::qWait(300);
    const QImage during = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    screenshot("quality");
    // Goes back to d8 before releasing, so the queen is put down where she came from and the
    // button isn't left pressed.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(d8.x()),
        QString::number(d8.y()), QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mouseup"),
        QStringLiteral("1")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.isDragging(); }, 5000));
    for (const auto &[target, merit] : marks) {
        const QPoint centre = view.mapToGlobal(view.squareRect(Square(target)).center());
        // Both pictures cover the whole screen, so a global point serves directly as a pixel
        // position. The centre of each target must have changed between them.
        EXPECT_NE(during.pixel(centre), before.pixel(centre)) << "no mark on square " << int(target);
    }

    view.showThreat();
    // The threat appears only after the helper has answered, hence the long limit; the short wait
    // after it puts the screenshot into the running animation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.isAnimated(); }, 60000));
    QTest::qWait(150);
    screenshot("threat");
}

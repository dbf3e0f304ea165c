// Drag gestures with the real pointer, under Xvfb: Debian's xdotool moves the mouse of the
// X server, and the board sees what a user's hand makes of it. Run by CTest through xvfb-run.
#include <gameboardview.h>
#include <pieceswidget.h>
#include <setupboardview.h>

#include <appenvironment.h>
#include <paths.h>
#include <piecetheme.h>
#include <squaretheme.h>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class GestureTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The shipped piece set and board, as the application shows them.
        Paths::setDataRoot(apptest::shippedDataRoot());
        PieceTheme::defaultTheme()->restoreConfiguration();
        SquareTheme::defaultTheme()->restoreConfiguration();
    }

    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run";
        ASSERT_EQ(PieceTheme::defaultTheme()->name(), QStringLiteral("Alpha"));
        ASSERT_EQ(SquareTheme::defaultTheme()->name(), QStringLiteral("Light wood"));
    }

    // Presses at the first point, moves through the others in steps and releases at the last.
    static void gesture(const QList<QPoint> &points)
    {
        QStringList arguments {QStringLiteral("mousemove"), QString::number(points.first().x()),
            QString::number(points.first().y()), QStringLiteral("sleep"), QStringLiteral("0.3"),
            QStringLiteral("mousedown"), QStringLiteral("1")};
        for (qsizetype i = 1; i < points.size(); ++i)
            arguments << QStringLiteral("sleep") << QStringLiteral("0.15") << QStringLiteral("mousemove")
                      << QString::number(points.at(i).x()) << QString::number(points.at(i).y());
        arguments << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mouseup")
                  << QStringLiteral("1");
        auto *xdotool = new QProcess(qApp);
        QObject::connect(xdotool, &QProcess::finished, xdotool, &QObject::deleteLater);
        xdotool->start(QStringLiteral("xdotool"), arguments);
        ASSERT_TRUE(xdotool->waitForStarted(5000));
    }
};

QPoint onScreen(const BoardView &view, const char *name)
{
    const Square square = Square((name[1] - '1') * 8 + (name[0] - 'a'));
    return view.mapToGlobal(view.squareRect(square).center());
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
    gesture({e2, e2 + QPoint(12, -6), (e2 + e4) / 2, e4});
    QTRY_COMPARE_WITH_TIMEOUT(made.count(), 1, 15000);
    EXPECT_EQ(made.at(0).at(0).value<Move>(), Move::fromAlgebraic(QStringLiteral("e2e4")));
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
    const QPoint queen = row->mapToGlobal(row->pieceRect(BlackQueen - 1).center());
    const QPoint d5 = onScreen(*board, "d5");
    gesture({queen, queen - QPoint(10, 0), (queen + d5) / 2, d5 + QPoint(3, 0), d5});
    QTRY_COMPARE_WITH_TIMEOUT(dragged.count(), 1, 15000);
    EXPECT_EQ(dragged.at(0).at(0).value<Piece>(), BlackQueen);
    EXPECT_EQ(board->board().pieceAt(35), BlackQueen);
    EXPECT_EQ(row->pieces().size(), 12);
}

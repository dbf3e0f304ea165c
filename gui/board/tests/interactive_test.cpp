/*
 * Exercises InteractiveBoardView, the layer that turns mouse input into hover, click, drop and
 * highlight signals and animates moves. A small subclass supplies the rules for dragging and
 * dropping, signal spies record what comes out, and painted images are sampled where only the
 * pixels show the result. The mode decides what a right click does: in database mode it draws
 * squares and arrows, in play mode it is reported as a click. A made move changes the position
 * when its animation lands, a shown move leaves it alone, and a new position drops marks and
 * animations.
 */
#include "boardtestsupport.h"

#include <boardpainter.h>
#include <gameboardview.h>
#include <interactiveboardview.h>

#include <appenvironment.h>
#include <configuration.h>

#include <QSignalSpy>

#include <functional>

#include <gtest/gtest.h>

using namespace boardtest;

namespace {

// Pieces may be picked up anywhere and dropped on the board's left half only.
class HalfBoardView : public InteractiveBoardView
{
protected:
    bool canDrag(Square square) const override { return board().pieceAt(square) != Empty; }
    // The low three bits of a square are its file: b4 has file 1 and is accepted, g4 has file 6
    // and is refused. NoSquare is ruled out first, because masking would turn it into some file as
    // well.
    bool canDrop(Square, Square to) const override { return to != NoSquare && (to & 7) < 4; }
};

// The standard position, which the model builds once its tables exist.
const Board &startBoard()
{
    return Board::p_standardBoard;
}

// One spy per mouse signal, so a test can check a single kind or, through total(), that nothing at
// all was sent. It has to be created before the input it is to record.
struct Spies
{
    explicit Spies(InteractiveBoardView &view)
        : hovered(&view, &InteractiveBoardView::hovered)
        , clicked(&view, &InteractiveBoardView::clicked)
        , dropped(&view, &InteractiveBoardView::dropped)
        , droppedAway(&view, &InteractiveBoardView::droppedAway)
        , dragged(&view, &InteractiveBoardView::dragged)
        , highlights(&view, &InteractiveBoardView::highlightsChanged)
    {
    }
    int total() const
    {
        return int(hovered.count() + clicked.count() + dropped.count() + droppedAway.count() + dragged.count()
            + highlights.count());
    }

    QSignalSpy hovered, clicked, dropped, droppedAway, dragged, highlights;
};

} // namespace

TEST(InteractiveBoardView, LockedViewIgnoresTheMouse)
{
    HalfBoardView view;
    prepare(view);
    view.setBoard(startBoard());
    view.setCurrentMode(InteractiveBoardView::DatabaseMode);
    view.setLocked(true);
    Spies spies(view);
    move(view, centre(view, square("e4")), Qt::NoButton);
    drag(view, centre(view, square("b2")), centre(view, square("b4")));
    click(view, centre(view, square("e4")));
    drag(view, centre(view, square("g1")), centre(view, square("f3")), Qt::RightButton);
    EXPECT_EQ(spies.total(), 0);
    EXPECT_FALSE(view.hasActiveHighlight());
    EXPECT_TRUE(view.highlights().isEmpty());
    EXPECT_EQ(view.hoveredSquare(), NoSquare);

    view.setLocked(false);
    move(view, centre(view, square("e4")), Qt::NoButton);
    EXPECT_EQ(spies.hovered.count(), 1);
    EXPECT_EQ(view.hoveredSquare(), square("e4"));
    // The pointer can go without a last mouse move, so leaving has to clear the square and report
    // it as a hover over NoSquare.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    EXPECT_EQ(view.hoveredSquare(), NoSquare);
    EXPECT_EQ(spies.hovered.last().at(0).value<Square>(), NoSquare);
}

TEST(InteractiveBoardView, DragsDropOrFallAway)
{
    HalfBoardView view;
    prepare(view);
    view.setBoard(startBoard());
    Spies spies(view);
    drag(view, centre(view, square("b2")), centre(view, square("b4")));
    ASSERT_EQ(spies.dropped.count(), 1);
    EXPECT_EQ(spies.dragged.count(), 1);
    EXPECT_EQ(spies.dropped.at(0).at(0).value<Square>(), square("b2"));
    EXPECT_EQ(spies.dropped.at(0).at(1).value<Square>(), square("b4"));
    EXPECT_FALSE(view.isDragging());

    // Refused on the board: nothing. Off the board: dropped away.
    drag(view, centre(view, square("g2")), centre(view, square("g4")));
    EXPECT_EQ(spies.dropped.count(), 1);
    EXPECT_EQ(spies.droppedAway.count(), 0);
    drag(view, centre(view, square("g2")), QPoint(view.width() - 2, 150));
    EXPECT_EQ(spies.droppedAway.count(), 1);
    // A drag from an empty square never starts; the release is a click.
    drag(view, centre(view, square("e4")), centre(view, square("e5")));
    // One drag from b2 and two from g2 make three; the one from empty e4 is missing here and
    // counted as a click.
    EXPECT_EQ(spies.dragged.count(), 3);
    EXPECT_EQ(spies.clicked.count(), 1);
}

TEST(InteractiveBoardView, UserSquaresAndArrowsInDatabaseMode)
{
    HalfBoardView view;
    prepare(view);
    view.setBoard(startBoard());
    view.setCurrentMode(InteractiveBoardView::DatabaseMode);
    Spies spies(view);

    // Without a modifier the mark is green, with Shift red and with Control yellow; the same click
    // again takes it away.
    click(view, centre(view, square("e4")), Qt::RightButton);
    EXPECT_EQ(view.highlightString(), QStringLiteral("[%csl Ge4]"));
    EXPECT_EQ(spies.clicked.count(), 0) << "a right click draws in database mode";
    click(view, centre(view, square("e4")), Qt::RightButton);
    EXPECT_TRUE(view.highlights().isEmpty());

    drag(view, centre(view, square("g1")), centre(view, square("f3")), Qt::RightButton, Qt::ShiftModifier);
    ASSERT_EQ(view.highlights().size(), 1);
    EXPECT_EQ(view.highlights().at(0), BoardHighlight(square("g1"), square("f3"), HighlightColors::Red));
    click(view, centre(view, square("d4")), Qt::RightButton, Qt::ControlModifier);
    // Squares are written before arrows, although the arrow was drawn first.
    EXPECT_EQ(view.highlightString(), QStringLiteral("[%csl Yd4][%cal Rg1f3]"));

    // A right click on the arrow's body, beside the squares' centres, removes the arrow.
    const QPolygonF arrow = BoardPainter::arrowPolygon(view.squareRect(square("g1")), view.squareRect(square("f3")));
    // A point 60% of the way from the middle of the polygon's first two corners to its fifth. The
    // assertions after it make sure that it lies in neither end square, so the click has to hit
    // the arrow's shape.
    const QPoint body = ((arrow[0] + arrow[1]) / 2 * 0.4 + arrow[4] * 0.6).toPoint();
    ASSERT_NE(view.squareAt(body), square("g1"));
    ASSERT_NE(view.squareAt(body), square("f3"));
    click(view, body, Qt::RightButton);
    EXPECT_EQ(view.highlightString(), QStringLiteral("[%csl Yd4]"));
    // One signal for each change: e4 on, e4 off, arrow on, d4 on, arrow off.
    EXPECT_EQ(spies.highlights.count(), 5);

    view.setHighligths(QStringLiteral("[%cal Ge2e4]"));
    EXPECT_EQ(view.highlights().size(), 1);
    view.setBoard(Board(QStringLiteral("8/8/8/8/8/8/8/K6k w - - 0 1")));
    EXPECT_TRUE(view.highlights().isEmpty()) << "a new position drops the marks";
}

TEST(InteractiveBoardView, OtherModesReportRightClicks)
{
    HalfBoardView view;
    prepare(view);
    view.setBoard(startBoard());
    view.setCurrentMode(InteractiveBoardView::PlayMode);
    QSignalSpy clicked(&view, &InteractiveBoardView::clicked);
    click(view, centre(view, square("e4")), Qt::RightButton);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(1).value<Qt::MouseButton>(), Qt::RightButton);
    EXPECT_TRUE(view.highlights().isEmpty());

    QSignalSpy indicator(&view, &InteractiveBoardView::moveIndicatorClicked);
    click(view, view.moveIndicatorRect(Black).center());
    click(view, view.moveIndicatorRect(White).center());
    ASSERT_EQ(indicator.count(), 2);
    EXPECT_EQ(indicator.at(0).at(0).value<Color>(), Black);
    EXPECT_EQ(indicator.at(1).at(0).value<Color>(), White);
}

TEST(InteractiveBoardView, AnimationLengthsFollowDistanceAndSpeed)
{
    HalfBoardView view;
    prepare(view);
    view.setBoard(startBoard());
    // A made move takes 150 ms per square of straight distance, a shown one 300. g1-f3 is the root
    // of 5, about 2.236 squares, hence 335. a1-a8 would take 1050 over 7 squares but is held to
    // 600, or 1200 when shown. A factor of 0.001 still leaves 15 ms, a tenth; for shown moves 0.5
    // counts as 1 and 4.0 as 2.
    const struct
    {
        const char *move;
        int mode;
        double factor;
        int duration;
    } cases[] = {
        {"e2e3", InteractiveBoardView::MakeMove, 1.0, 150},
        {"e2e4", InteractiveBoardView::MakeMove, 1.0, 300},
        {"g1f3", InteractiveBoardView::MakeMove, 1.0, 335},
        {"a1a8", InteractiveBoardView::MakeMove, 1.0, 600},
        {"e2e3", InteractiveBoardView::ShowMove, 1.0, 300},
        {"a1a8", InteractiveBoardView::ShowMove, 1.0, 1200},
        {"e2e3", InteractiveBoardView::MakeMove, 2.0, 300},
        {"e2e3", InteractiveBoardView::MakeMove, 0.001, 15},
        {"e2e3", InteractiveBoardView::ShowMove, 0.5, 300},
        {"e2e3", InteractiveBoardView::ShowMove, 4.0, 600},
    };
    for (const auto &c : cases) {
        view.setAnimationFactor(c.factor);
        // Built from the squares alone; a1-a8 is blocked on this board, but only the distance
        // matters for the length.
        const Move move = Move::fromAlgebraic(QString::fromLatin1(c.move));
        if (c.mode == InteractiveBoardView::ShowMove)
            view.showAnimatedMove(move);
        else
            view.makeAnimatedMove(move);
        EXPECT_TRUE(view.isAnimated());
        EXPECT_EQ(view.animationDuration(), c.duration) << c.move << " " << c.factor;
        view.setBoard(Board());
        EXPECT_FALSE(view.isAnimated()) << "a new position drops the animation";
        view.setBoard(startBoard());
    }
}

TEST(InteractiveBoardView, SecondAnimationCompletesTheFirst)
{
    HalfBoardView view;
    prepare(view);
    view.setShowLastMove(true);
    view.setBoard(startBoard());
    QSignalSpy finished(&view, &InteractiveBoardView::animationFinished);
    QSignalSpy changed(&view, &BoardView::positionChanged);
    const Move e4 = startBoard().parseMove(QStringLiteral("e4"));
    view.makeAnimatedMove(e4);
    EXPECT_EQ(view.board().pieceAt(square("e2")), WhitePawn) << "the position changes when the move lands";
    const Board afterE4 = startBoard().after(e4);
    const Move e5 = afterE4.parseMove(QStringLiteral("e5"));
    // Starting a second move lands the first at once: its signal, its last-move mark and one
    // position change are there without waiting.
    view.makeAnimatedMove(e5);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(view.board().pieceAt(square("e4")), WhitePawn);
    EXPECT_EQ(view.lastMove(), e4);
    EXPECT_EQ(changed.count(), 1);

    // Taking back shows the position before the move; a shown move changes nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!view.isAnimated(), 2000);
    EXPECT_EQ(view.board().pieceAt(square("e5")), BlackPawn);
    EXPECT_EQ(view.lastMove(), e5);
    view.undoAnimatedMove(view.lastMove());
    // Comes while the undo is running and so completes it. That is the third finished signal,
    // after e4 and e5, and its false tells an undo from a made move.
    view.showAnimatedMove(Move::fromAlgebraic(QStringLiteral("g1f3")));
    EXPECT_EQ(view.board().pieceAt(square("e7")), BlackPawn);
    EXPECT_EQ(finished.count(), 3);
    EXPECT_FALSE(finished.last().at(0).toBool());
    EXPECT_EQ(view.board().pieceAt(square("g1")), WhiteKnight);

    // The moving piece is hidden on its square while the sprite carries it.
    const QImage image = paint(view, 1.0, false);
    // The board still has the knight on g1, so the bare square colour shows that painting leaves
    // it out.
    EXPECT_EQ(pixelAt(image, centre(view, square("g1"))), DarkSquareColor);
}

TEST(InteractiveBoardView, LastMoveMarksUseTheAlphaOfEachSquare)
{
    HalfBoardView view;
    prepare(view);
    view.setShowLastMove(true);
    view.setBoard(Board(QStringLiteral("4k3/8/8/8/8/8/8/4K3 w - - 0 1")));
    view.setColor(BoardView::LastMoveMark, QColor(0, 0, 128));
    view.setLastMove(Move::fromAlgebraic(QStringLiteral("g1f3")));
    EXPECT_TRUE(view.isLastMoveShown());
    const QImage image = paint(view);
    // From dark g1 (alpha 96) to light f3 (alpha 64); e3 stays as it is.
    const auto mixed = [](QRgb square, int alpha) {
        // Ordinary blending of one colour over another. With alpha 96 a channel keeps 159/255 of
        // the square and blue gains 128 * 96 / 255, about 48; with alpha 64 it keeps 191/255 and
        // blue gains about 32.
        return qRgb(qRed(square) * (255 - alpha) / 255, qGreen(square) * (255 - alpha) / 255,
            (qBlue(square) * (255 - alpha) + 128 * alpha) / 255);
    };
    const struct
    {
        const char *square;
        QRgb color;
    } cases[] = {{"g1", mixed(DarkSquareColor, 96)}, {"f3", mixed(LightSquareColor, 64)}, {"e3", DarkSquareColor}};
    for (const auto &c : cases) {
        const QRgb pixel = pixelAt(image, view.squareRect(square(c.square)).topLeft() + QPoint(3, 3));
        EXPECT_NEAR(qRed(pixel), qRed(c.color), 2) << c.square;
        EXPECT_NEAR(qBlue(pixel), qBlue(c.color), 2) << c.square;
    }
}

// A move added on the board plays it on the position shown, as the position itself plays it,
// and marks it as the last move; castling, en passant and promotion included.
TEST(InteractiveBoardView, MarksAndSpeedFollowTheSettings)
{
    HalfBoardView view;
    prepare(view);
    view.setBoard(Board(QStringLiteral("4k3/8/8/8/8/8/8/4K3 w - - 0 1")));
    view.setLastMove(Move::fromAlgebraic(QStringLiteral("g1f3")));
    view.setBestMove(Move::fromAlgebraic(QStringLiteral("e2e4")));
    // e3 lies under the best-move arrow, g1 is the last move's dark origin.
    const QPoint e3 = centre(view, square("e3"));
    const QPoint g1 = view.squareRect(square("g1")).topLeft() + QPoint(3, 3);
    const auto plain = [](QRgb p) { return p == DarkSquareColor; };
    // Marks are blended with the square beneath, so these checks compare channels with a margin
    // instead of asking for a fixed colour.
    const auto lighter = [](QRgb p) { return qRed(p) > qRed(DarkSquareColor) + 20; };
    const auto red = [](QRgb p) { return qRed(p) > qGreen(p) + 40; };
    const auto green = [](QRgb p) { return qGreen(p) > qRed(p) + 40; };
    // Each case samples one point with the default settings and again after the change, so that a
    // mark already in the wrong state is noticed. boardEngineMove colours the last-move mark,
    // which must be switched on with it to be seen.
    const struct
    {
        QList<std::pair<int, QVariant>> settings;
        QPoint point;
        std::function<bool(QRgb)> before;
        std::function<bool(QRgb)> after;
    } cases[] = {
        {{{Configuration::boardShowBestMove, false}}, e3, lighter, plain},
        {{{Configuration::boardBestMoveColor, QStringLiteral("#ff0000")}}, e3, lighter, red},
        {{{Configuration::boardShowLastMove, true}}, g1, plain, [](QRgb p) { return p != DarkSquareColor; }},
        {{{Configuration::boardShowLastMove, true}, {Configuration::boardEngineMove, QStringLiteral("#00ff00")}}, g1,
            plain, green},
    };
    for (const auto &c : cases) {
        const QRgb before = pixelAt(paint(view), c.point);
        EXPECT_TRUE(c.before(before)) << std::hex << before;
        for (const auto &[key, value] : c.settings)
            apptest::setSetting(key, value);
        // New settings reach the marks through configure(); after the reset it is called again so
        // the next case starts from the defaults.
        view.configure();
        const QRgb after = pixelAt(paint(view), c.point);
        EXPECT_TRUE(c.after(after)) << std::hex << after << " for key " << std::dec << c.settings.first().first;
        apptest::resetSettings();
        view.configure();
    }

    // The replay speed scales every animation: 3 ms per unit and square.
    view.setBoard(startBoard());
    for (const int speed : {50, 100}) {
        // 50 gives 150 ms and 100 gives 300 for a single square. The speed is set without
        // configure(), so the animation has to pick it up by itself.
        apptest::setSetting(Configuration::advancedReplayAnimationSpeed, speed);
        view.makeAnimatedMove(Move::fromAlgebraic(QStringLiteral("e2e3")));
        EXPECT_EQ(view.animationDuration(), 3 * speed);
        view.setBoard(startBoard());
    }
    apptest::resetSettings();
}

TEST(InteractiveBoardView, AddedMovesArePlayedOnThePositionShown)
{
    const struct
    {
        const char *fen;
        const char *san;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Nf3"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", "exd6"},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b8=N"},
    };
    for (const auto &c : cases) {
        // A new view for each case, so neither position nor last move is carried over.
        InteractiveBoardView view;
        prepare(view);
        Board board;
        ASSERT_TRUE(board.fromFen(QString::fromLatin1(c.fen))) << c.fen;
        view.setBoard(board);
        const Move move = board.parseMove(QString::fromLatin1(c.san));
        ASSERT_TRUE(move.isLegal()) << c.san;
        view.addMove(move);
        // Comparing the whole FEN also covers castling rights, the en passant square and the move
        // counters, which a look at the pieces would miss. The move is played at once, with no
        // animation to wait for.
        EXPECT_EQ(view.board().toFen(), board.after(move).toFen()) << c.san;
        EXPECT_EQ(view.lastMove(), move) << c.san;
    }
}

/*
 * Drives the position editor's board view and the piece palette with synthetic mouse, key and drag
 * events and compares what they then report. Board tests mostly read the placement field of the
 * FEN, so castling, en passant and clocks matter only where a test picks those fields out.
 * SetupBoardTest gives each test a fresh view and a spy on its warnings. Palette tests use a
 * subclass whose drag returns a preset answer at once, so a single mouse press runs a whole drag.
 * Both widgets receive foreign drags through dropOn, which carries a piece as one byte of mime
 * data.
 */
#include "boardtestsupport.h"

#include <pieceswidget.h>
#include <setupboardview.h>

#include <appenvironment.h>

#include <QDrag>
#include <QMimeData>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace boardtest;

namespace {

// A toolkit drop as another widget's drag makes it: the entry, then the drop if accepted.
bool dropOn(QWidget &widget, const QByteArray &data, QPoint point, const QString &type = SetupBoardView::PieceMimeType)
{
    // The mime data can live on the stack because sendEvent delivers synchronously; neither event
    // outlives this function.
    QMimeData mime;
    mime.setData(type, data);
    QDragEnterEvent enter(point, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &enter);
    // A refused entry and a refused drop both return false, so a test that cares about the effect
    // has to look at the widget as well.
    if (!enter.isAccepted())
        return false;
    QDropEvent event(point, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // With the flag cleared beforehand, a true result can only come from a handler that accepted
    // the drop.
    event.setAccepted(false);
    QApplication::sendEvent(&widget, &event);
    return event.isAccepted();
}

// The placement part of the shown position's FEN.
QString placement(const SetupBoardView &view)
{
    // Field 0 of the space-separated FEN: "4k3/8/8/8/8/8/8/4K3 w - - 0 1" gives
    // "4k3/8/8/8/8/8/8/4K3".
    return view.board().toFen().section(QLatin1Char(' '), 0, 0);
}

class SetupBoardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        prepare(view);
        view.setBoard(Board(QStringLiteral("4k3/8/8/8/8/8/8/4K3 w - - 0 1")));
    }

    // A key event carries no position, so the square is chosen by where the mouse cursor stands.
    // The cursor must therefore be moved before the event is sent.
    void key(const char *name, const QString &text, Qt::KeyboardModifiers modifiers = {})
    {
        QCursor::setPos(view.mapToGlobal(centre(view, square(name))));
        // The key code is 0, so only the text and the modifiers can tell the view which piece is
        // meant.
        QKeyEvent event(QEvent::KeyPress, 0, modifiers, text);
        QApplication::sendEvent(&view, &event);
    }

    bool drop(const QByteArray &data, QPoint point, const QString &type = SetupBoardView::PieceMimeType)
    {
        return dropOn(view, data, point, type);
    }

    // Must stay declared before the spy: members are built in this order and the spy connects to
    // the view in its initializer.
    SetupBoardView view;
    QSignalSpy warnings {&view, &SetupBoardView::warning};
};

} // namespace

TEST(SetupBoardView, StartsFromTheStandardPosition)
{
    SetupBoardView view;
    EXPECT_EQ(view.board().toFen(), Board::p_standardBoard.toFen());
    EXPECT_EQ(view.defaultPiece(), WhiteKing);
    EXPECT_EQ(view.currentMode(), InteractiveBoardView::PlayMode);
}

TEST_F(SetupBoardTest, ClicksAndKeysPutAndClearPieces)
{
    // The steps run in order on one view, so each expected placement is the starting position of
    // the next step, and inserting or reordering a row changes all rows after it. The last column
    // is the default piece expected after the step. A refused pawn on h8 and the unknown letter x
    // leave both values as they were.
    const struct
    {
        const char *action;
        const char *square;
        const char *placement;
        Piece defaultPiece;
    } steps[] = {
        {"key Q", "d4", "4k3/8/8/8/3Q4/8/8/4K3", WhiteQueen},
        {"click", "c3", "4k3/8/8/8/3Q4/2Q5/8/4K3", WhiteQueen},
        {"click", "c3", "4k3/8/8/8/3Q4/8/8/4K3", WhiteQueen},
        {"key q", "d4", "4k3/8/8/8/3q4/8/8/4K3", BlackQueen},
        {"key q", "d4", "4k3/8/8/8/8/8/8/4K3", BlackQueen},
        {"key n", "f5", "4k3/8/8/5n2/8/8/8/4K3", BlackKnight},
        {"key space", "f5", "4k3/8/8/8/8/8/8/4K3", BlackKnight},
        // Shift turns a black piece white.
        {"key shift r", "a7", "4k3/R7/8/8/8/8/8/4K3", WhiteRook},
        // A second white king moves White's king.
        {"key K", "b2", "4k3/R7/8/8/8/8/1K6/8", WhiteKing},
        // Pawns never stand on the first or eighth rank.
        {"key P", "h8", "4k3/R7/8/8/8/8/1K6/8", WhiteKing},
        {"key P", "h7", "4k3/R6P/8/8/8/8/1K6/8", WhitePawn},
        // Right clicks put the default piece in the other colour and keep the default...
        {"right", "h6", "4k3/R6P/7p/8/8/8/1K6/8", WhitePawn},
        // ... unless they clear that piece, which then becomes the default.
        {"right", "h6", "4k3/R6P/8/8/8/8/1K6/8", BlackPawn},
        {"click", "g4", "4k3/R6P/8/8/6p1/8/1K6/8", BlackPawn},
        {"middle", "a7", "4k3/7P/8/8/6p1/8/1K6/8", BlackPawn},
        {"key x", "c5", "4k3/7P/8/8/6p1/8/1K6/8", BlackPawn},
    };
    for (const auto &step : steps) {
        const QString action = QString::fromLatin1(step.action);
        const QPoint point = centre(view, square(step.square));
        // The last character of the action is the text to type: "key Q" sends Q. "key space" needs
        // its own branch because its last character is e, and "key shift r" has to be caught
        // before the plain case, which would send r without the modifier.
        if (action == QStringLiteral("click"))
            click(view, point);
        else if (action == QStringLiteral("right"))
            click(view, point, Qt::RightButton);
        else if (action == QStringLiteral("middle"))
            click(view, point, Qt::MiddleButton);
        else if (action == QStringLiteral("key space"))
            key(step.square, QStringLiteral(" "));
        else if (action.startsWith(QStringLiteral("key shift ")))
            key(step.square, action.right(1), Qt::ShiftModifier);
        else
            key(step.square, action.right(1));
        // The action and square are printed because the loop goes on after a failure, and later
        // rows may then fail only as a consequence.
        EXPECT_EQ(placement(view), QString::fromLatin1(step.placement)) << step.action << " " << step.square;
        EXPECT_EQ(view.defaultPiece(), step.defaultPiece) << step.action << " " << step.square;
    }
    // The refused pawn on h8 is silent: it changes nothing and raises no warning.
    EXPECT_EQ(warnings.count(), 0);
}

TEST_F(SetupBoardTest, SixteenPiecesASide)
{
    // White: king and fifteen more.
    view.setBoard(Board(QStringLiteral("4k3/8/8/8/8/PPPPPPPP/RNBQ1BNR/4K3 w - - 0 1")));
    // Taken from the view, so the next check asks only whether the refused queen left the
    // placement untouched.
    const QString full = placement(view);
    view.setPieceAt(WhiteQueen, square("d5"), NoSquare);
    EXPECT_EQ(placement(view), full);
    // Fatal on purpose: with an empty spy the at(0) below would be out of range.
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_EQ(warnings.at(0).at(0).toString(), QStringLiteral("Each side can only have 16 pieces."));
    // Replacing a white piece by another succeeds; Black may still add pieces.
    view.setPieceAt(WhiteQueen, square("b2"), NoSquare);
    // The queen takes the place of the b2 pawn, so White still has 16 and the limit isn't
    // exceeded.
    EXPECT_EQ(view.board().pieceAt(square("b2")), WhiteQueen);
    // Black has only the king here, which shows that the limit is counted for each colour
    // separately.
    view.setPieceAt(BlackQueen, square("d5"), NoSquare);
    EXPECT_EQ(view.board().pieceAt(square("d5")), BlackQueen);
    EXPECT_EQ(warnings.count(), 1);
}

TEST_F(SetupBoardTest, DragsMoveCopyAndRemove)
{
    view.setBoard(Board(QStringLiteral("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1")));
    drag(view, centre(view, square("a1")), centre(view, square("a5")));
    EXPECT_EQ(placement(view), QStringLiteral("4k3/8/8/R7/8/8/8/4K3"));
    // Field 2 is the castling field. The board started with Q, and moving the rook from a1 must
    // clear it, or the FEN would claim a right without its rook.
    EXPECT_EQ(view.board().toFen().section(QLatin1Char(' '), 2, 2), QStringLiteral("-"))
        << "the rook left its origin";
    // With Control held the rook is copied: a5 keeps its own and c5 gets a second.
    drag(view, centre(view, square("a5")), centre(view, square("c5")), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(placement(view), QStringLiteral("4k3/8/8/R1R5/8/8/8/4K3"));
    // Control-dragging onto the same piece clears the target.
    drag(view, centre(view, square("a5")), centre(view, square("c5")), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(placement(view), QStringLiteral("4k3/8/8/R7/8/8/8/4K3"));
    // Off the board the piece is gone; a pawn refuses the last rank and stays.
    drag(view, centre(view, square("a5")), QPoint(view.width() - 2, 100));
    // The release point, two pixels in from the right edge, lies inside the widget but outside the
    // squares.
    EXPECT_EQ(placement(view), QStringLiteral("4k3/8/8/8/8/8/8/4K3"));
    view.setPieceAt(BlackPawn, square("b2"), NoSquare);
    drag(view, centre(view, square("b2")), centre(view, square("b1")));
    EXPECT_EQ(view.board().pieceAt(square("b2")), BlackPawn);
    EXPECT_EQ(view.defaultPiece(), BlackPawn);
}

TEST_F(SetupBoardTest, MarksFollowDraggedPieces)
{
    view.setBoard(Board(QStringLiteral("4k3/8/8/8/8/8/8/R3K2R w - - 0 1")));
    view.setMarkedSquares({square("a1")});
    EXPECT_TRUE(view.markedSquares().isEmpty()) << "ignored while marking is off";
    view.setMarkingEnabled(true);
    // Three tries at marking: the a1 rook takes the mark, the king on e1 doesn't, and c3 is empty,
    // so its mark is kept but not reported yet.
    click(view, centre(view, square("a1")), Qt::LeftButton, Qt::ShiftModifier);
    click(view, centre(view, square("e1")), Qt::LeftButton, Qt::ShiftModifier);
    click(view, centre(view, square("c3")), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(view.markedSquares(), QList<unsigned char>({square("a1")})) << "no king, no empty square";
    // Clicks with Shift or Control only mark; a plain click would have put or cleared a piece.
    EXPECT_EQ(placement(view), QStringLiteral("4k3/8/8/8/8/8/8/R3K2R"));

    drag(view, centre(view, square("a1")), centre(view, square("a4")));
    EXPECT_EQ(view.markedSquares(), QList<unsigned char>({square("a4")}));
    const QImage image = paint(view);
    // a4 is a light square, so an unmarked corner pixel would have the plain light colour. The
    // mark has to colour the square there too, beyond the disc.
    EXPECT_NE(pixelAt(image, view.squareRect(square("a4")).topLeft() + QPoint(1, 1)), LightSquareColor + 0u)
        << "the corner is outside the disc";

    // The empty c3 keeps its mark, which shows once a piece stands there.
    view.setPieceAt(WhiteBishop, square("c3"), NoSquare);
    QList<unsigned char> marked = view.markedSquares();
    // Sorted so that the check doesn't depend on the order in which the view lists its marks.
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, QList<unsigned char>({square("c3"), square("a4")}));
    // The unmarked position leaves out the pieces on marked squares: the a4 rook and the c3 bishop
    // go, the kings and the h1 rook stay.
    EXPECT_EQ(view.unmarkedPosition().toFen().section(QLatin1Char(' '), 0, 0), QStringLiteral("4k3/8/8/8/8/8/8/4K2R"));

    click(view, centre(view, square("c3")), Qt::LeftButton, Qt::AltModifier);
    drag(view, centre(view, square("a4")), QPoint(view.width() - 2, 100));
    EXPECT_TRUE(view.markedSquares().isEmpty());
    // Puts a rook back on a4. A mark merely hidden by the empty square, as on c3 earlier, would
    // show again now.
    view.setBoard(Board(QStringLiteral("4k3/8/8/8/R7/8/8/4K3 w - - 0 1")));
    EXPECT_TRUE(view.markedSquares().isEmpty()) << "the removed rook took its mark along";
}

TEST_F(SetupBoardTest, SideToMoveMarkerClearsEnPassant)
{
    view.setBoard(Board(QStringLiteral("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 3")));
    // Checked first, because the later "-" proves nothing unless the board really held d6 before
    // the click.
    ASSERT_EQ(view.board().toFen().section(QLatin1Char(' '), 3, 3), QStringLiteral("d6"));
    // White is to move, and a click on White's own marker hands the move to Black.
    click(view, view.moveIndicatorRect(White).center());
    EXPECT_EQ(view.board().sideToMove(), Black);
    EXPECT_EQ(view.board().toFen().section(QLatin1Char(' '), 3, 3), QStringLiteral("-"));
    view.toggleSideToMove();
    EXPECT_EQ(view.board().sideToMove(), White);
}

TEST_F(SetupBoardTest, DropsOfPieceData)
{
    // The payload is a single byte holding the piece's value.
    EXPECT_TRUE(drop(QByteArray(1, char(BlackBishop)), centre(view, square("c6"))));
    EXPECT_EQ(view.board().pieceAt(square("c6")), BlackBishop);
    // Data from elsewhere: wrong type, empty, or a byte that is no piece.
    EXPECT_FALSE(drop(QByteArray(1, char(WhiteQueen)), centre(view, square("c5")), QStringLiteral("text/plain")));
    EXPECT_FALSE(drop(QByteArray(), centre(view, square("c5"))));
    // The pieces use the values 1 to 12, so 0 and 13 are the nearest invalid neighbours; -1 and
    // 100 lie well outside.
    for (const char byte : {char(0), char(13), char(-1), char(100)})
        EXPECT_FALSE(drop(QByteArray(1, byte), centre(view, square("c5")))) << int(byte);
    EXPECT_FALSE(drop(QByteArray(1, char(WhiteQueen)), QPoint(view.width() - 2, 100)));
    // Either answer to the drop is allowed here; the check fails only if it is accepted and a
    // piece then stands on c8.
    EXPECT_FALSE(drop(QByteArray(1, char(WhitePawn)), centre(view, square("c8"))) && view.board().pieceAt(square("c8")));
    // Only the first bishop was added, so none of the refused drops touched the board.
    EXPECT_EQ(placement(view), QStringLiteral("4k3/8/2b5/8/8/8/8/4K3"));
}

namespace {

// The drag's nested loop replaced by its answer.
class TestPiecesWidget : public PiecesWidget
{
public:
    // What the next drag reports back to the widget; a test sets it before the mouse press.
    Qt::DropAction answer = Qt::IgnoreAction;
    QByteArray data;
    QSize image;

protected:
    // Runs inside the mouse press handler and returns at once, so the results can be checked
    // directly after the press. The data and size are copied out here, which spares the tests from
    // relying on the drag's lifetime.
    Qt::DropAction execDrag(QDrag *drag) override
    {
        data = drag->mimeData()->data(SetupBoardView::PieceMimeType);
        // The logical size, so the expected 46 by 46 holds on a scaled screen as well.
        image = drag->pixmap().deviceIndependentSize().toSize();
        return answer;
    }
};

} // namespace

TEST(PiecesWidget, EditorPaletteInTwoColumns)
{
    TestPiecesWidget row;
    row.resize(100, 300);
    row.show();
    // Cells of min(100 / 2, 300 / 6) = 50 pixels, pieces 46.
    EXPECT_EQ(row.pieceSize(), 46);
    // Indexes run down the first column, then the second: index 7 is column 1, row 1, at (46, 46).
    // The pieces are packed 46 pixels apart, not at the 50 pixels of the cells.
    for (int index = 0; index < 12; ++index)
        EXPECT_EQ(row.pieceRect(index), QRect((index / 6) * 46, (index % 6) * 46, 46, 46)) << index;
    // Two columns of 46 and six rows of 46.
    EXPECT_EQ(row.sizeHint(), QSize(92, 276));
    EXPECT_EQ(row.minimumSizeHint(), QSize(100, 300));

    QSignalSpy dragged(&row, &PiecesWidget::pieceDragged);
    // Piece values start at 1 and row indexes at 0, hence the minus one.
    const QPoint knight = row.pieceRect(BlackKnight - 1).center();
    QTest::mousePress(&row, Qt::LeftButton, {}, knight);
    ASSERT_EQ(dragged.count(), 1);
    EXPECT_EQ(dragged.at(0).at(0).value<Piece>(), BlackKnight);
    EXPECT_EQ(row.selectedIndex(), BlackKnight - 1);
    EXPECT_EQ(row.data, QByteArray(1, char(BlackKnight)));
    EXPECT_EQ(row.image, QSize(46, 46));
    EXPECT_EQ(row.pieces().size(), 12) << "a read-only row keeps its pieces";

    // The pieces cover only 92 by 276 pixels, so this corner holds none: the selection is cleared
    // and no drag starts.
    QTest::mousePress(&row, Qt::LeftButton, {}, QPoint(99, 299));
    EXPECT_EQ(row.selectedIndex(), -1);
    EXPECT_EQ(dragged.count(), 1);

    // Horizontal: the lines run across.
    row.setOrientation(Qt::Horizontal);
    EXPECT_EQ(row.pieceRect(7), QRect(46, 46, 46, 46));
}

TEST(PiecesWidget, EditableRowCollectsPieces)
{
    TestPiecesWidget row;
    row.setEditable(true);
    row.setSorted(true);
    row.setPieces({WhitePawn, WhitePawn, BlackRook});
    row.resize(100, 300);
    row.show();
    QSignalSpy dropped(&row, &PiecesWidget::pieceDropped);

    EXPECT_TRUE(dropOn(row, QByteArray(1, char(WhiteQueen)), QPoint(5, 5)));
    // Sorting moves the queen to the front wherever it was dropped, and the selection follows it
    // to index 0.
    EXPECT_EQ(row.pieces(), QList<Piece>({WhiteQueen, WhitePawn, WhitePawn, BlackRook}));
    EXPECT_EQ(row.selectedIndex(), 0);
    ASSERT_EQ(dropped.count(), 1);

    // A cancelled drag puts the piece back at the end, sorted again.
    row.setSorted(false);
    // Sorting is off from here on, so the returned queen stays at the end, index 3, and is
    // selected there.
    row.answer = Qt::IgnoreAction;
    QTest::mousePress(&row, Qt::LeftButton, {}, row.pieceRect(0).center());
    EXPECT_EQ(row.pieces(), QList<Piece>({WhitePawn, WhitePawn, BlackRook, WhiteQueen}));
    EXPECT_EQ(row.selectedIndex(), 3);
    // A drag that moved the piece away leaves it gone.
    row.answer = Qt::MoveAction;
    // Index 2 is the black rook after the previous drag reordered the row.
    QTest::mousePress(&row, Qt::LeftButton, {}, row.pieceRect(2).center());
    EXPECT_EQ(row.pieces(), QList<Piece>({WhitePawn, WhitePawn, WhiteQueen}));

    // Foreign bytes are ignored; a read-only row ignores drops.
    EXPECT_FALSE(dropOn(row, QByteArray(1, char(42)), QPoint(5, 5)));
    row.setEditable(false);
    // A black king is a valid byte, so the refusal can only come from the row being read-only.
    EXPECT_FALSE(dropOn(row, QByteArray(1, char(BlackKing)), QPoint(5, 5)));
    EXPECT_EQ(row.pieces().size(), 3);
    // Still the one accepted drop: a piece put back after a cancelled drag doesn't count as
    // dropped.
    EXPECT_EQ(dropped.count(), 1);
}

TEST(PiecesWidget, FewerPiecesThanLines)
{
    TestPiecesWidget row;
    row.setPieces({WhiteKing});
    row.resize(100, 300);
    row.show();
    EXPECT_EQ(row.pieceSize(), 46) << "one piece per line: the width across the lines rules";
    EXPECT_EQ(row.pieceIndex(row.pieceRect(0).center()), 0);
    // Right of the only piece, which ends at 46 pixels: the second column is empty.
    EXPECT_EQ(row.pieceIndex(QPoint(70, 20)), -1);

    row.setPieces({});
    // The new height makes the widget lay itself out again while it has no pieces, when there is
    // nothing to divide the height by.
    row.resize(100, 310);
    QApplication::processEvents();
    EXPECT_EQ(row.pieceSize(), 46);
    for (const QPoint point : {QPoint(0, 0), QPoint(20, 20), QPoint(99, 299)})
        EXPECT_EQ(row.pieceIndex(point), -1);
    QSignalSpy dragged(&row, &PiecesWidget::pieceDragged);
    // Pressing on an empty row must neither start a drag nor index into the empty list.
    QTest::mousePress(&row, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(dragged.count(), 0);
    // The width still allows for two columns, while no rows means no height.
    EXPECT_EQ(row.sizeHint(), QSize(2 * 46, 0));
}

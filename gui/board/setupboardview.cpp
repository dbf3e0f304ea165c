/*
 * Lets the user build a position on a board with clicks, keys and drags. Each way of putting,
 * moving or clearing a piece ends in setPieceAt, which edits a copy of the position, checks that
 * the copy took the piece, and only then shows it with setBoard. Clicks use a default piece, which
 * follows the last piece put down. The marked squares are a set of their own beside the position:
 * setPieceAt keeps it in step with moves and removals, and marks are painted only while marking is
 * on.
 */
#include "setupboardview.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>

const QString SetupBoardView::PieceMimeType = QStringLiteral("tqp/piece");

namespace {

// The keys of the pieces by code: a space clears a square.
const QString PieceKeys = QStringLiteral(" KQRBNPkqrbnp");

constexpr int LightMarkAlpha = 64;
constexpr int DarkMarkAlpha = 96;
constexpr int MarkInset = 3;

// Squares count from a1 = 0 to h8 = 63, so 0 to 7 is the first rank and 56 to 63 the eighth; the
// bound at 64 leaves out larger values.
bool onBackRank(Square square)
{
    return square < 8 || (square >= 56 && square < 64);
}

} // namespace

SetupBoardView::SetupBoardView(QWidget *parent)
    : InteractiveBoardView(parent)
{
    setAcceptDrops(true);
    connect(this, &InteractiveBoardView::clicked, this, &SetupBoardView::onClicked);
    connect(this, &InteractiveBoardView::moveIndicatorClicked, this, &SetupBoardView::toggleSideToMove);
    connect(this, &InteractiveBoardView::dropped, this, &SetupBoardView::onDropped);
    connect(this, &InteractiveBoardView::droppedAway, this, &SetupBoardView::onDroppedAway);
    setBoard(Board::p_standardBoard);
}

bool SetupBoardView::isPieceLegalAt(Piece piece, Square square)
{
    if (square == NoSquare)
        return false;
    return !(Pieces::pieceType(piece) == Pawn && onBackRank(square));
}

Piece SetupBoardView::pieceFromMimeData(const QByteArray &data)
{
    // The data may come from another program: only a piece code counts.
    if (data.isEmpty())
        return Empty;
    const auto code = static_cast<unsigned char>(data.at(0));
    return code >= WhiteKing && code <= BlackPawn ? Piece(code) : Empty;
}

void SetupBoardView::setDefaultPiece(Piece piece)
{
    // Empty and codes past BlackPawn are ignored, so the default is always a real piece and a
    // click has something to put down.
    if (piece != Empty && piece <= BlackPawn)
        m_defaultPiece = piece;
}

void SetupBoardView::setPieceAt(Piece piece, Square square, Square from)
{
    if (square == NoSquare)
        return;
    // Clicks and keys come here without passing canDrop, so the pawn rule is checked again.
    if (Pieces::pieceType(piece) == Pawn && onBackRank(square))
        return;
    Board position = board();
    Piece wanted = piece;
    if (from != NoSquare) {
        // Lifted first: with 16 pieces of a colour on the board, putting the piece down before
        // removing it would make 17.
        position.removeFrom(from);
        position.setAt(square, piece);
    } else if (position.pieceAt(square) == piece) {
        // A second click, key or drop of the same piece clears the square.
        position.removeFrom(square);
        wanted = Empty;
    } else {
        position.setAt(square, piece);
    }
    if (wanted != Empty)
        setDefaultPiece(wanted);
    // A refused piece shows only here: the square of the copy does not hold what was wanted. The
    // copy is dropped and the shown board stays as it was.
    if (position.pieceAt(square) != wanted) {
        emit warning(tr("Each side can only have 16 pieces."));
        return;
    }
    setBoard(position);
    if (wanted == Empty) {
        m_marked.remove(square);
    } else if (from != NoSquare && m_marked.contains(from)) {
        // The mark travels with the moved piece, but a king never takes one along, just as
        // onClicked never marks a king.
        m_marked.remove(from);
        if (Pieces::pieceType(wanted) != King)
            m_marked.insert(square);
    }
    update();
}

void SetupBoardView::onClicked(Square square, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (m_markingEnabled && (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        if (Pieces::pieceType(board().pieceAt(square)) != King) {
            // remove returns true when the mark was there, so one call both clears an old mark and
            // tells when to add a new one.
            if (!m_marked.remove(square))
                m_marked.insert(square);
            update();
        }
        return;
    }
    if (button == Qt::MiddleButton) {
        setPieceAt(Empty, square, NoSquare);
    } else if (button == Qt::RightButton) {
        // With a white king as default, a right click on an empty square puts a black king, and
        // the default ends white again. A second right click there clears the square and leaves
        // the black king as default.
        setPieceAt(Pieces::oppositePiece(m_defaultPiece), square, NoSquare);
        // Unchanged when the other colour was put down; the other colour when it was cleared.
        setDefaultPiece(Pieces::oppositePiece(m_defaultPiece));
    } else {
        setPieceAt(m_defaultPiece, square, NoSquare);
    }
}

void SetupBoardView::onDropped(Square from, Square to)
{
    const Piece piece = board().pieceAt(from);
    // The dropped signal carries no modifiers, so the keyboard is asked now. With Ctrl the piece
    // counts as coming from nowhere, which keeps the original in place.
    if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier)
        setPieceAt(piece, to, NoSquare);
    else
        setPieceAt(piece, to, from);
    if (board().pieceAt(to) != Empty)
        setDefaultPiece(board().pieceAt(to));
}

void SetupBoardView::onDroppedAway(Square from)
{
    if (board().pieceAt(from) != Empty)
        setPieceAt(Empty, from, NoSquare);
}

bool SetupBoardView::canDrag(Square square) const
{
    return square != NoSquare && board().pieceAt(square) != Empty;
}

bool SetupBoardView::canDrop(Square from, Square to) const
{
    if (to == from || to == NoSquare)
        return false;
    return isPieceLegalAt(board().pieceAt(from), to);
}

void SetupBoardView::toggleSideToMove()
{
    Board position = board();
    // An en passant capture belongs to the side that was to move, so it cannot outlive the switch;
    // 0 is a1, which is never such a square.
    position.setEnPassantSquare(0);
    position.setSideToMove(oppositeColor(position.sideToMove()));
    setBoard(position);
}

void SetupBoardView::keyPressEvent(QKeyEvent *event)
{
    const Square square = currentSquare();
    const QString text = event->text();
    // The place in PieceKeys is the piece code: Q is 2, q is 8, and a space is 0, which clears the
    // square.
    const qsizetype code = text.size() == 1 ? PieceKeys.indexOf(text) : -1;
    if (square == NoSquare || code < 0) {
        InteractiveBoardView::keyPressEvent(event);
        return;
    }
    Piece piece = Piece(code);
    // Shift means white even when Caps Lock turns the letter back to lower case.
    if (Pieces::isBlack(piece) && (event->modifiers() & Qt::ShiftModifier))
        piece = Pieces::oppositePiece(piece);
    setPieceAt(piece, square, NoSquare);
}

void SetupBoardView::enterEvent(QEnterEvent *event)
{
    // Keys work without a click: the focus follows the mouse and goes back when it leaves.
    m_focusBefore = QApplication::focusWidget();
    // The old focus must be stored before this call, which makes the view itself the focus widget.
    setFocus(Qt::OtherFocusReason);
    InteractiveBoardView::enterEvent(event);
}

void SetupBoardView::leaveEvent(QEvent *event)
{
    if (m_focusBefore)
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    InteractiveBoardView::leaveEvent(event);
}

void SetupBoardView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(PieceMimeType))
        event->acceptProposedAction();
}

void SetupBoardView::dropEvent(QDropEvent *event)
{
    const Piece piece = pieceFromMimeData(event->mimeData()->data(PieceMimeType));
    if (piece == Empty)
        return;
    const Square square = squareAt(event->position().toPoint());
    if (square == NoSquare)
        return;
    event->acceptProposedAction();
    setPieceAt(piece, square, NoSquare);
}

void SetupBoardView::setMarkingEnabled(bool enabled)
{
    if (enabled == m_markingEnabled)
        return;
    m_markingEnabled = enabled;
    if (!m_marked.isEmpty())
        update();
}

QList<unsigned char> SetupBoardView::markedSquares() const
{
    // The set has no order, so neither has the list. A mark can outlive its piece when setBoard
    // shows another position, and setMarkedSquares takes any byte; both cases are filtered out
    // here.
    QList<unsigned char> squares;
    for (unsigned char square : m_marked)
        if (square < 64 && InteractiveBoardView::pieceAt(square) != Empty)
            squares.append(square);
    return squares;
}

void SetupBoardView::setMarkedSquares(const QList<unsigned char> &squares)
{
    // Ignored while marking is off, so setMarkingEnabled(true) has to come first.
    if (m_markingEnabled)
        m_marked = QSet<unsigned char>(squares.begin(), squares.end());
}

Board SetupBoardView::unmarkedPosition() const
{
    Board position = board();
    for (unsigned char square : m_marked)
        if (square < 64)
            position.removeFrom(square);
    return position;
}

void SetupBoardView::decorateBoard(QPainter &painter)
{
    // The set-up board draws its marks only: no last-move or best-move marks.
    if (!m_markingEnabled)
        return;
    for (unsigned char square : std::as_const(m_marked))
        if (square < 64 && InteractiveBoardView::pieceAt(square) != Empty)
            drawMark(painter, square);
}

void SetupBoardView::drawMark(QPainter &painter, Square square)
{
    QColor fill = color(HighlightedSquare);
    fill.setAlpha(isLightSquare(square) ? LightMarkAlpha : DarkMarkAlpha);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(squareRect(square).adjusted(MarkInset, MarkInset, -MarkInset, -MarkInset));
    painter.restore();
}

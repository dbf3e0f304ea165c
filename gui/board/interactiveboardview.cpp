/*
 * Turns mouse input into signals and highlights, and slides a sprite label over the board for
 * animated moves. A press, the moves after it and the release form one gesture: a piece drag held
 * in m_draggedFrom, a highlight held in m_activeHighlight, or else a click. An animation leaves
 * the board as it was until finishAnimation() applies the move, and m_animatedMove being non-zero
 * is what marks it as running. Painting reads the same state: pieceAt() empties the square whose
 * piece is being dragged or animated, and the two decorate methods add marks, arrows and the
 * dragged piece.
 */
#include "interactiveboardview.h"

#include <boardpainter.h>
#include <configuration.h>
#include <services.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

#include <cmath>

namespace {

// A shown move (a threat, a line) runs at least this many times the default speed.
constexpr int ShownMoveSlowdown = 2;
// A longer move takes no more time than one of this length, so its piece travels faster.
constexpr double LongestDistance = 4.0;
constexpr double MillisecondsPerUnit = 3.0;

} // namespace

InteractiveBoardView::InteractiveBoardView(QWidget *parent)
    : BoardView(parent)
    , m_sprite(new QLabel(this))
    , m_animation(new QPropertyAnimation(m_sprite, "pos", this))
{
    // The view filters its own events, which is how eventFilter() sees the pointer leave or the
    // window lose activation.
    installEventFilter(this);
    // Without tracking, moves arrive only while a button is held and hovering would go unnoticed.
    setMouseTracking(true);
    m_sprite->setScaledContents(true);
    // The sprite lies above the board and would otherwise take the mouse events meant for it.
    m_sprite->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_sprite->hide();
    m_animation->setEasingCurve(QEasingCurve::Linear);
    connect(m_animation, &QPropertyAnimation::finished, this, &InteractiveBoardView::finishAnimation);
    // During construction this runs the version of this class, even where a derived class
    // overrides it.
    updateConfiguration();
}

void InteractiveBoardView::updateConfiguration()
{
    // A view that never showed a position keeps what its base constructor read.
    const Board empty;
    if (board().getKey() != empty.getKey() || board().sideToMove() != empty.sideToMove())
        BoardView::updateConfiguration();
    // These settings also replace whatever setShowLastMove() had set before.
    const Configuration *settings = Services::configuration();
    m_showBestMove = settings->boolValue(Configuration::boardShowBestMove);
    m_showLastMove = settings->boolValue(Configuration::boardShowLastMove);
}

void InteractiveBoardView::modifierPressed(Qt::KeyboardModifier modifier)
{
    // Pressing Shift without moving the mouse reports the same square again, through a signal of
    // its own.
    if (modifier == Qt::ShiftModifier && m_hovered != NoSquare)
        emit hoveredAgain(m_hovered);
}

void InteractiveBoardView::setLastMove(Move move)
{
    if (move == m_lastMove)
        return;
    m_lastMove = move;
    if (m_showLastMove && !move.moveIsZero())
        update();
}

void InteractiveBoardView::addMove(Move move)
{
    setBoard(board().after(move));
    setLastMove(move);
    update();
}

void InteractiveBoardView::setBestMove(Move move)
{
    if (move == m_bestMove)
        return;
    m_bestMove = move;
    update();
}

// Sends no highlightsChanged(); here that signal is left to edits made with the mouse.
void InteractiveBoardView::setHighligths(const QString &text)
{
    const BoardHighlights highlights(text);
    if (highlights == m_highlights)
        return;
    m_highlights = highlights;
    update();
}

// The default refuses, so no piece can be dragged until a derived class overrides this.
bool InteractiveBoardView::canDrag(Square) const
{
    return false;
}

bool InteractiveBoardView::canDrop(Square, Square) const
{
    return false;
}

// Shift wins over Control when both are held. Alt has no say, so Alt with the left button alone
// draws in green.
HighlightColor InteractiveBoardView::highlightColor(Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ShiftModifier)
        return HighlightColors::Red;
    if (modifiers & Qt::ControlModifier)
        return HighlightColors::Yellow;
    return HighlightColors::Green;
}

// Expects the buttons currently held. A release event no longer lists the released button there,
// so mouseReleaseEvent() goes by m_activeHighlight instead.
bool InteractiveBoardView::isHighlightPress(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) const
{
    return m_mode == DatabaseMode
        && ((buttons & Qt::RightButton) || ((buttons & Qt::LeftButton) && (modifiers & Qt::AltModifier)));
}

// Puts the centre of the dragged piece under the pointer.
QPoint InteractiveBoardView::dragCorner(QPoint point) const
{
    return point - QPoint(squareSize() / 2, squareSize() / 2);
}

int InteractiveBoardView::highlightAt(QPoint point) const
{
    // Arrows come before squares, and the last arrow first, because that is the reverse of the
    // painting order: the one seen on top is found.
    for (qsizetype i = m_highlights.size() - 1; i >= 0; --i) {
        const BoardHighlight &highlight = m_highlights.at(i);
        if (highlight.isArrow()
            && BoardPainter::arrowPolygon(squareRect(highlight.from()), squareRect(highlight.to()))
                   .containsPoint(point, Qt::OddEvenFill))
            return int(i);
    }
    const Square square = squareAt(point);
    for (qsizetype i = 0; i < m_highlights.size(); ++i)
        if (m_highlights.at(i).isSquare(square))
            return int(i);
    return -1;
}

void InteractiveBoardView::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    // A highlight begun while locked could not end, since releases are ignored then.
    if (!m_locked && isHighlightPress(event->buttons(), event->modifiers())) {
        const Square square = squareAt(point);
        if (square != NoSquare) {
            m_activeHighlight = BoardHighlight(square, highlightColor(event->modifiers()));
            emit hovered(square);
        } else {
            // A press off the board must leave no earlier start square behind, or the next move
            // would extend that highlight.
            m_activeHighlight.clear();
        }
        update();
        return;
    }
    // Kept even while locked; the drag test in mouseMoveEvent() measures from this point.
    if (!isHighlightPress(event->buttons(), event->modifiers()))
        m_pressPos = point;
}

void InteractiveBoardView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_locked)
        return;
    const QPoint point = event->position().toPoint();
    const Square square = squareAt(point);
    // Other buttons are masked out, so moving with only the middle one held still counts as
    // hovering.
    const Qt::MouseButtons buttons = event->buttons() & (Qt::LeftButton | Qt::RightButton);
    if (!buttons) {
        // One signal per change of square, with NoSquare when the pointer leaves the squares.
        if (square != m_hovered) {
            m_hovered = square;
            emit hovered(square);
        }
        return;
    }
    if (isDragging()) {
        // Only the old and the new place of the piece need repainting.
        const QRect before(m_dragPos, QSize(squareSize(), squareSize()));
        m_dragPos = dragCorner(point);
        update(before);
        update(QRect(m_dragPos, QSize(squareSize(), squareSize())));
        return;
    }
    if (!isHighlightPress(event->buttons(), event->modifiers())) {
        // The drag belongs to the square that was pressed; by the time the distance is reached the
        // pointer may be over another one.
        const Square from = squareAt(m_pressPos);
        if ((point - m_pressPos).manhattanLength() >= QApplication::startDragDistance() && from != NoSquare
            && canDrag(from)) {
            m_draggedFrom = from;
            m_dragPos = dragCorner(point);
            clearHighlightedSquares();
            update();
            // Sent after m_draggedFrom is set, so isDragging() already holds for the receiver.
            emit dragged(from);
        }
        return;
    }
    if (!m_activeHighlight.isValid())
        return;
    const HighlightColor color = highlightColor(event->modifiers());
    // A changed modifier recolours the highlight even while the pointer stays on its square.
    if (square == m_activeHighlight.to() && color == m_activeHighlight.color())
        return;
    const Square from = m_activeHighlight.from();
    // Off the board the highlight falls back to its start square, so an arrow can be taken back
    // before the release.
    m_activeHighlight = BoardHighlight(from, square == NoSquare ? from : square, color);
    update();
}

void InteractiveBoardView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_locked)
        return;
    const QPoint point = event->position().toPoint();
    const Square square = squareAt(point);
    if (isDragging()) {
        const Square from = m_draggedFrom;
        // Reset before the signals go out, so receivers find the drag ended and pieceAt() shows
        // the piece again.
        m_draggedFrom = NoSquare;
        // A refused drop on a square sends no signal; the repaint puts the piece back where it
        // was.
        if (canDrop(from, square))
            emit dropped(from, square);
        else if (square == NoSquare)
            emit droppedAway(from);
        update();
        return;
    }
    if (m_activeHighlight.isValid()) {
        const Square from = m_activeHighlight.from();
        // Releasing without reaching another square is a click, which removes one highlight under
        // the pointer whatever its colour. Only when there is none does it go on to colour the
        // square.
        if (square == NoSquare || square == from) {
            const int found = highlightAt(point);
            if (found >= 0) {
                m_activeHighlight.clear();
                m_highlights.removeAt(found);
                emit highlightsChanged();
                update();
                return;
            }
        }
        // Built anew from the release, so the modifiers held now decide the final colour, not
        // those of the press.
        const BoardHighlight highlight(from, square == NoSquare ? from : square, highlightColor(event->modifiers()));
        if (highlight.isValid()) {
            m_highlights.toggle(highlight);
            m_activeHighlight.clear();
            update();
            emit highlightsChanged();
        }
        return;
    }
    // A drag refused by canDrag() ends here too, so the signal carries the square of the release,
    // not of the press.
    if (square != NoSquare) {
        emit clicked(square, event->button(), event->modifiers());
    } else if (moveIndicatorRect(White).contains(point)) {
        emit moveIndicatorClicked(White);
    } else if (moveIndicatorRect(Black).contains(point)) {
        emit moveIndicatorClicked(Black);
    }
}

bool InteractiveBoardView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && (event->type() == QEvent::Leave || event->type() == QEvent::WindowDeactivate)
        && m_hovered != NoSquare) {
        m_hovered = NoSquare;
        emit hovered(NoSquare);
    }
    return BoardView::eventFilter(watched, event);
}

Piece InteractiveBoardView::pieceAt(Square square) const
{
    if (square == m_draggedFrom)
        return Empty;
    if (isAnimated()) {
        // Until the animation ends the board still shows the position before the change, so a move
        // being taken back has its piece on the target square. It is hidden there because the
        // sprite stands in for it.
        const Square source = m_animationMode == TakeBackMove ? m_animatedMove.to() : m_animatedMove.from();
        if (square == source)
            return Empty;
    }
    return BoardView::pieceAt(square);
}

void InteractiveBoardView::showAnimatedMove(Move move)
{
    startAnimation(move, ShowMove);
}

void InteractiveBoardView::makeAnimatedMove(Move move)
{
    startAnimation(move, MakeMove);
}

void InteractiveBoardView::undoAnimatedMove(Move move)
{
    startAnimation(move, TakeBackMove);
}

void InteractiveBoardView::setAnimationFactor(double factor)
{
    // A larger factor means a slower animation, as it multiplies the time per unit of distance.
    m_animationFactor = qBound(0.1, factor, 10.0);
}

int InteractiveBoardView::animationDuration() const
{
    return m_animation->duration();
}

void InteractiveBoardView::startAnimation(Move move, MoveMode mode)
{
    // A move still running is completed first, with its signal, so the new one starts from the
    // resulting position.
    finishAnimation();
    // A zero move does nothing and sends no animationFinished(), unlike a null move.
    if (move.moveIsZero())
        return;
    if (move.isNullMove()) {
        // Nothing moves; a shown null move leaves the position as it is.
        if (mode == MakeMove)
            updateBoard(board().after(move));
        else if (mode == TakeBackMove)
            updateBoard(board().before(move));
        setLastMove(Move());
        emit animationFinished(false);
        return;
    }
    const Square source = mode == TakeBackMove ? move.to() : move.from();
    const Square target = mode == TakeBackMove ? move.from() : move.to();
    const int side = squareSize();
    // Read from the board before the change, so a promotion slides as a pawn when made and as the
    // promoted piece when taken back.
    m_sprite->setPixmap(pieceTheme().pixmap(board().pieceAt(source), side, devicePixelRatioF()));
    m_sprite->resize(side, side);
    m_sprite->move(squareRect(source).topLeft());
    m_sprite->show();
    m_sprite->raise();

    const Configuration *settings = Services::configuration();
    const int speed = settings->intValue(Configuration::advancedReplayAnimationSpeed);
    int unit = int(qMax(1.0, speed * m_animationFactor));
    // Were the default speed 50, a shown move would use at least 100, even with a configured speed
    // of 20.
    if (mode == ShowMove)
        unit = qMax(unit, ShownMoveSlowdown * settings->defaultValue(Configuration::advancedReplayAnimationSpeed).toInt());
    // The low three bits of a square are its file and the rest its rank: from 12 to 28 gives files
    // 4 - 4 = 0 and ranks 1 - 3 = -2, a distance of 2.
    const int files = (source & 7) - (target & 7);
    const int ranks = (source >> 3) - (target >> 3);
    const double distance = std::sqrt(double(files * files + ranks * ranks));
    // With a unit of 50, a knight's move (distance 2.236) lasts 335 ms; a slide over seven squares
    // counts as 4 and lasts 600 ms.
    m_animation->setDuration(int(qMin(distance, LongestDistance) * unit * MillisecondsPerUnit));
    m_animation->setEasingCurve(mode == ShowMove ? QEasingCurve::OutQuart : QEasingCurve::Linear);
    m_animation->setStartValue(squareRect(source).topLeft());
    m_animation->setEndValue(squareRect(target).topLeft());
    m_animatedMove = move;
    m_animationMode = mode;
    // Erases the piece under the sprite, which pieceAt() hides from now on.
    update(squareRect(source));
    m_animation->start();
}

// Leaves m_animatedMove and the mode alone, so the caller must clear them. Stopping before the end
// emits no finished(), hence no call back into finishAnimation().
void InteractiveBoardView::stopAnimation()
{
    m_animation->stop();
    m_sprite->hide();
}

void InteractiveBoardView::finishAnimation()
{
    // Called both by the finished() signal and by startAnimation(), so a call with nothing running
    // must have no effect.
    if (!isAnimated())
        return;
    stopAnimation();
    // Copied because the members are cleared below while the mode is still needed for the signal.
    const Move move = m_animatedMove;
    const MoveMode mode = m_animationMode;
    if (mode == ShowMove) {
        // A shown move leaves the position unchanged; its piece only has to reappear on the source
        // square.
        update(squareRect(move.from()));
        m_animatedMove.clear();
    } else {
        if (mode == MakeMove) {
            updateBoard(board().after(move));
            setLastMove(move);
        } else {
            updateBoard(board().before(move));
        }
        m_animatedMove.clear();
        clearHighlightedSquares();
        // Forgotten so that the next mouse move reports its square again, even if the pointer is
        // still over the same one.
        m_hovered = NoSquare;
        update();
    }
    m_animationMode = NoAnimation;
    // Sent last, when the board is up to date and isAnimated() is false again; true only for a
    // move that was made.
    emit animationFinished(mode == MakeMove);
}

void InteractiveBoardView::clearPositionData()
{
    m_bestMove.clear();
    m_lastMove.clear();
    m_highlights.clear();
    // A running animation belongs to the old position: dropped without effect or signal.
    if (isAnimated()) {
        stopAnimation();
        m_animatedMove.clear();
        m_animationMode = NoAnimation;
    }
}

// Later marks cover earlier ones: the last move lies lowest, then the user's squares, the one
// being drawn, and the best-move arrow.
void InteractiveBoardView::decorateBoard(QPainter &painter)
{
    if (isLastMoveShown()) {
        for (Square square : {m_lastMove.from(), m_lastMove.to()})
            BoardPainter::drawHighlight(painter, squareRect(square), isLightSquare(square), color(LastMoveMark));
    }
    for (const BoardHighlight &highlight : m_highlights)
        if (highlight.isSquare())
            BoardPainter::drawHighlight(
                painter, squareRect(highlight.from()), isLightSquare(highlight.from()), QColor::fromRgba(highlight.color()));
    if (m_activeHighlight.isSquare())
        BoardPainter::drawHighlight(painter, squareRect(m_activeHighlight.from()),
            isLightSquare(m_activeHighlight.from()), QColor::fromRgba(m_activeHighlight.color()));
    if (m_showBestMove && !m_bestMove.moveIsZero() && !m_bestMove.isNullMove())
        BoardPainter::drawArrow(
            painter, squareRect(m_bestMove.from()), squareRect(m_bestMove.to()), color(BestMoveArrow));
}

void InteractiveBoardView::decoratePieces(QPainter &painter)
{
    // Asks board() for the piece, since pieceAt() reports the dragged square as empty.
    if (isDragging())
        pieceTheme().draw(painter, QRect(m_dragPos, QSize(squareSize(), squareSize())), board().pieceAt(m_draggedFrom));
    for (const BoardHighlight &highlight : m_highlights)
        if (highlight.isArrow())
            BoardPainter::drawArrow(painter, squareRect(highlight.from()), squareRect(highlight.to()), QColor::fromRgba(highlight.color()));
    if (m_activeHighlight.isArrow())
        BoardPainter::drawArrow(painter, squareRect(m_activeHighlight.from()), squareRect(m_activeHighlight.to()),
            QColor::fromRgba(m_activeHighlight.color()));
}

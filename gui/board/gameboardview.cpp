/*
 * Turns clicks, drops and wheel turns into moveMade and moveBy signals and shows what the helper
 * reports about the position. Hovering asks for merits, one question at a time; the reply passes
 * through setMerits, which checks it against the shown board before a move for the hovered square
 * is marked. The marks double as state: a single one equal to m_picked is a piece waiting for its
 * target, two are treated as a suggestion while guessing is on. A change of position drops merits,
 * suggestion, pick and open requests together.
 */
#include "gameboardview.h"

#include "promotiondialog.h"

#include <configuration.h>
#include <helperrequest.h>
#include <services.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QWheelEvent>

#include <cstdlib>
#include <memory>

namespace {

// isSuggestionEnabled compares these with integers from the configuration, so renumbering them
// would change the meaning of saved settings.
enum SuggestionSetting { SuggestionsOff = 0, SuggestionsInDatabases = 1, SuggestionsAlways = 2 };

// A wheel gesture: notches within this time add up; a step needs more than the threshold.
constexpr qint64 WheelGesture = 500;
constexpr int WheelThreshold = 50;
// The wheel is left to the parent near the right edge, where panels scroll.
constexpr int WheelEdge = 10;
// Merit classes from here on are marked by squares, the lower ones by discs.
constexpr int FirstSquareMerit = 6;

} // namespace

GameBoardView::GameBoardView(QWidget *parent)
    : InteractiveBoardView(parent)
    , m_meritsRequest(new HelperRequest(this))
    , m_threatRequest(new HelperRequest(this))
{
    // The clock is a std::function, which needs a copyable target, so the lambda shares ownership
    // of the timer and keeps it alive with each copy.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    m_clock = [timer] { return timer->elapsed(); };
    connect(this, &BoardView::positionChanged, this, &GameBoardView::onPositionChanged);
    connect(this, &InteractiveBoardView::hovered, this, &GameBoardView::updateSuggestion);
    connect(this, &InteractiveBoardView::hoveredAgain, this, &GameBoardView::nextSuggestion);
    connect(this, &InteractiveBoardView::clicked, this, &GameBoardView::onClicked);
    connect(this, &InteractiveBoardView::dropped, this, &GameBoardView::onMoveMade);
    connect(m_meritsRequest, &HelperRequest::received, this, &GameBoardView::meritsReceived);
    connect(m_threatRequest, &HelperRequest::received, this, &GameBoardView::threatReceived);
}

bool GameBoardView::isSuggestionEnabled(SuggestMode mode) const
{
    if (isLocked() || hasActiveHighlight())
        return false;
    const int setting = Services::configuration()->intValue(
        mode == Guessing ? Configuration::boardGuessMove : Configuration::boardShowMoveQuality);
    return setting == SuggestionsAlways || (setting == SuggestionsInDatabases && currentMode() == DatabaseMode);
}

bool GameBoardView::isGuessingActive() const
{
    return hoveredSquare() != NoSquare && isSuggestionEnabled(Guessing);
}

bool GameBoardView::canDrag(Square square) const
{
    return board().isMovable(square);
}

bool GameBoardView::canDrop(Square from, Square to) const
{
    return to != NoSquare && board().createMove(from, to).isLegal();
}

Board GameBoardView::opponentToMove(const Board &board)
{
    Board other = board;
    // An en passant right belongs to the side that was to move and lapses when the turn passes to
    // the other side.
    other.setEnPassantSquare(0);
    other.setSideToMove(oppositeColor(board.sideToMove()));
    return other;
}

void GameBoardView::requestMerits()
{
    // One question per position: the running one will answer.
    if (m_meritsPending)
        return;
    m_meritsPending = true;
    // Kept with the question, because the reply arrives later and is parsed and checked against
    // this position, not against whatever is shown by then.
    m_meritsPosition = board();
    m_meritsRequest->query(HelperRequest::MoveMerits, m_meritsPosition);
    emit meritsRequested(m_meritsPosition);
}

void GameBoardView::resetRequests()
{
    m_meritsPending = false;
    // A reply for the old position is no longer delivered.
    m_meritsRequest->reset();
    m_threatRequest->reset();
    emit requestsReset();
}

void GameBoardView::showThreat()
{
    m_threatPosition = opponentToMove(board());
    m_threatRequest->query(HelperRequest::HintMove, m_threatPosition);
    emit threatRequested(m_threatPosition);
}

void GameBoardView::meritsReceived(const QList<QString> &lines)
{
    setMerits(m_meritsPosition, HelperResponse::merits(lines, m_meritsPosition));
}

void GameBoardView::threatReceived(const QList<QString> &lines)
{
    setThreat(m_threatPosition, HelperResponse::bestMove(lines, m_threatPosition));
}

void GameBoardView::setPending(bool pending)
{
    if (pending) {
        const QColor red(0xaf, 0x00, 0x00);
        if (palette().color(QPalette::Window) != red) {
            QPalette colors = palette();
            colors.setColor(QPalette::Window, red);
            setPalette(colors);
        }
    }
    setAutoFillBackground(pending);
    update();
}

void GameBoardView::onMoveMade(Square from, Square to)
{
    Move move = board().createMove(from, to);
    if (!move.isLegal())
        return;
    // Read before the promotion dialog opens, since the keys held for the move may be released by
    // the time a piece is chosen.
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    if (move.isPromotion()) {
        PromotionDialog dialog(this);
        const PieceType piece = dialog.selectPiece(board().sideToMove());
        if (piece == NoPieceType)
            return;
        move.setPromotionPiece(piece);
    }
    emit moveMade(move, modifiers);
}

Square GameBoardView::pickedSquare() const
{
    const QList<Square> marked = highlightedSquares();
    // The pick holds only while its mark stands alone. With m_picked 12, marks {12} give 12 but
    // marks {12, 28} give NoSquare, so code that replaces the marks also cancels the pick.
    return marked.size() == 1 && marked.at(0) == m_picked ? m_picked : NoSquare;
}

void GameBoardView::pick(Square square)
{
    m_picked = square;
    m_suggestion.clear();
    setHighlighedSquare(square);
}

void GameBoardView::onClicked(Square square, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (isAnimated() || (modifiers & Qt::AltModifier))
        return;
    const bool guessing = isSuggestionEnabled(Guessing);
    const QList<Square> marked = highlightedSquares();
    if (button == Qt::RightButton) {
        if (guessing && marked.size() == 2) {
            const Square other = marked.at(0) != square ? marked.at(0) : marked.at(1);
            const Move next = m_merits.nextMove(square, other);
            if (!next.moveIsZero())
                setHighlighedSquares(next.from(), next.to());
        }
        return;
    }
    // Click-click, with or without guessing: a first click on a piece that can move picks it,
    // the second tries the move to its square and puts the piece down whatever the outcome.
    const Square picked = pickedSquare();
    if (picked != NoSquare) {
        // Cleared before the move is tried, because moveMade may bring a new position and with it
        // onPositionChanged, which must not find the old pick.
        m_picked = NoSquare;
        clearHighlightedSquares();
        if (square != picked)
            onMoveMade(picked, square);
        return;
    }
    // Picking goes before playing a suggestion. With 12 to 28 suggested and a movable piece on 12,
    // a click on 12 picks it, one on 28 plays the suggestion and one on an empty 20 tries 12 to
    // 20.
    if (canDrag(square)) {
        pick(square);
        return;
    }
    // A click on a target square plays the suggestion shown, or the suggested piece's move there.
    if (guessing && marked.size() == 2) {
        const Square first = marked.at(0);
        const Square second = marked.at(1);
        if (square == first || square == second)
            onMoveMade(first, second);
        else if (board().createMove(first, square).isLegal())
            onMoveMade(first, square);
        m_suggestion.clear();
        clearHighlightedSquares();
    }
}

void GameBoardView::onPositionChanged()
{
    // Has to precede the reset of m_picked, since pickedSquare depends on it. Marks are left
    // standing when guessing is inactive and no piece is picked.
    if (isGuessingActive() || pickedSquare() != NoSquare)
        clearHighlightedSquares();
    m_picked = NoSquare;
    m_merits.clear();
    m_suggestion.clear();
    // Comes before requestMerits, which does nothing while m_meritsPending is still set for the
    // old position.
    resetRequests();
    if (hoveredSquare() != NoSquare)
        requestMerits();
}

void GameBoardView::highlightSuggestion(Move move)
{
    m_suggestion = move;
    if (move.moveIsZero())
        clearHighlightedSquares();
    else
        setHighlighedSquares(move.from(), move.to());
}

void GameBoardView::showSuggestion(Square square)
{
    const Move engineMove = bestMove();
    highlightSuggestion(engineMove.contains(square) && !engineMove.isNullMove() ? engineMove : m_merits.bestMove(square));
}

void GameBoardView::updateSuggestion(Square square)
{
    // A picked piece stays marked while the pointer goes to its target.
    if (pickedSquare() != NoSquare) {
        // The merits are fetched ahead, but no suggestion is shown: it would replace the single
        // mark and so cancel the pick.
        if (m_merits.isEmpty() && isSuggestionEnabled(Guessing))
            requestMerits();
        return;
    }
    if (isSuggestionEnabled(Guessing)) {
        if (!m_merits.isEmpty()) {
            showSuggestion(square);
        } else {
            // Nothing is known yet, so the old marks go; setMerits shows a suggestion when the
            // answer comes, for the square hovered by then.
            m_suggestion.clear();
            clearHighlightedSquares();
            requestMerits();
        }
    } else if (hasActiveHighlight()) {
        clearHighlightedSquares();
    }
}

void GameBoardView::nextSuggestion(Square square)
{
    if (!m_merits.isEmpty() && pickedSquare() == NoSquare)
        highlightSuggestion(m_merits.bestMove(square, m_suggestion));
}

void GameBoardView::setMerits(const Board &position, const MeritList &merits)
{
    const Board shown = board();
    // The move number is not compared, unlike in isSamePosition. A rejected reply leaves
    // m_meritsPending alone, since the question for the shown board may still be open.
    if (position.getKey() != shown.getKey() || position.sideToMove() != shown.sideToMove())
        return;
    m_meritsPending = false;
    m_merits = merits;
    if (isGuessingActive() && pickedSquare() == NoSquare)
        showSuggestion(hoveredSquare());
}

void GameBoardView::setThreat(const Board &position, Move move)
{
    const Board shown = board();
    // The question passed the turn to the opponent, so a fitting answer has the same key but the
    // other side to move: Black in the position when White is to move on the board.
    if (position.getKey() != shown.getKey() || position.sideToMove() == shown.sideToMove())
        return;
    if (!move.moveIsZero() && !move.isNullMove())
        showAnimatedMove(move);
}

void GameBoardView::decoratePieces(QPainter &painter)
{
    if (isDragging() && isSuggestionEnabled(MoveQuality)) {
        const QList<QPair<unsigned char, int>> marks = m_merits.meritsFor(draggedFrom());
        const int e = squareSize() / 8;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // Painted from the end so that, where two entries share a square, the earlier one lies on
        // top.
        for (qsizetype i = marks.size() - 1; i >= 0; --i) {
            const QRect square = squareRect(marks.at(i).first);
            const int merit = marks.at(i).second;
            const QColor fill = QColor::fromRgba(MeritList::color(Merit(merit)));
            QColor outline = fill;
            // Makes the outline denser than the fill without passing 255: an alpha of 128 becomes
            // 160, one of 240 becomes 255.
            outline.setAlpha(qMin(fill.alpha(), 223) + 32);
            painter.setPen(QPen(outline, 0));
            painter.setBrush(fill);
            const QPoint centre((square.left() + square.right()) / 2, (square.top() + square.bottom()) / 2);
            const QRect mark(centre - QPoint(e, e), centre + QPoint(e, e));
            if (merit < FirstSquareMerit)
                painter.drawEllipse(mark);
            else
                painter.drawRect(mark);
        }
        painter.restore();
    }
    InteractiveBoardView::decoratePieces(painter);
}

void GameBoardView::wheelEvent(QWheelEvent *event)
{
    const int dy = event->angleDelta().y();
    const int dx = event->angleDelta().x();
    const QPoint point = event->position().toPoint();
    if (std::abs(dx) >= std::abs(dy) || std::abs(dy) <= 1 || isDragging()
        || (squareAt(point) == NoSquare && point.x() > width() - WheelEdge)) {
        // An ignored event travels on to the parent widget. An accepted one stops here even below
        // the threshold, so the parent does not scroll during a gesture.
        event->ignore();
        return;
    }
    event->accept();
    const qint64 now = m_clock();
    // The total has the opposite sign of the deltas it sums, so equal signs mean that the wheel
    // has reversed, and the old sum is dropped.
    const bool turned = (dy < 0 && m_wheelTotal <= 0) || (dy > 0 && m_wheelTotal > 0);
    if (m_wheelStart < 0 || now - m_wheelStart > WheelGesture || turned) {
        m_wheelTotal = 0;
        m_wheelStart = now;
    }
    // Two deltas of -30 within the time give totals of 30 and 60; the second passes 50 and emits
    // moveBy(1), and the sum restarts at 0. Positive deltas step backwards.
    m_wheelTotal -= dy;
    if (std::abs(m_wheelTotal) <= WheelThreshold)
        return;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const int step = (modifiers & Qt::AltModifier) ? 1000 : (modifiers & Qt::ControlModifier) ? 10 : 1;
    emit moveBy(dy < 0 ? step : -step);
    m_wheelTotal = 0;
}

// The board with the mouse and with movement: hovering, clicking, dragging pieces, the
// user's own coloured squares and arrows, the last-move and best-move marks, and animated
// moves. It knows no chess rules: two virtual questions decide whether a piece may be
// picked up or dropped, and every result leaves as a signal.
#pragma once

#include "boardview.h"

#include <boardhighlights.h>
#include <move.h>

class QLabel;
class QPropertyAnimation;

class InteractiveBoardView : public BoardView
{
    Q_OBJECT

public:
    // The kind of tab the board serves; only database and game-set tabs draw highlights.
    enum Mode { DatabaseMode = 0, MatchMode = 1, PlayMode = 2, PuzzleMode = 3 };
    enum MoveMode { NoAnimation = 0, ShowMove = 1, MakeMove = 2, TakeBackMove = 3 };

    explicit InteractiveBoardView(QWidget *parent = nullptr);

    void modifierPressed(Qt::KeyboardModifier modifier) override;
    void updateConfiguration() override;

    void setLocked(bool locked) { m_locked = locked; }
    bool isLocked() const { return m_locked; }
    void setCurrentMode(Mode mode) { m_mode = mode; }
    Mode currentMode() const { return m_mode; }

    void setShowLastMove(bool on) { m_showLastMove = on; }
    void setLastMove(Move move);
    // Plays the move on the position shown, which it then highlights as the last move.
    void addMove(Move move);
    Move lastMove() const { return m_lastMove; }
    bool isLastMoveShown() const { return m_showLastMove && !m_lastMove.moveIsZero(); }
    void setBestMove(Move move);
    Move bestMove() const { return m_bestMove; }

    // The user's squares and arrows as comment commands ("[%csl ...]", "[%cal ...]").
    void setHighligths(const QString &text);
    QString highlightString() const { return m_highlights.toString(); }
    const BoardHighlights &highlights() const { return m_highlights; }
    bool hasActiveHighlight() const { return m_activeHighlight.isValid(); }

    void showAnimatedMove(Move move);
    void makeAnimatedMove(Move move);
    void undoAnimatedMove(Move move);
    bool isAnimated() const { return !m_animatedMove.moveIsZero(); }
    void setAnimationFactor(double factor);
    // The length of the running (or last) animation in milliseconds.
    int animationDuration() const;

    Square hoveredSquare() const { return m_hovered; }
    Square draggedFrom() const { return m_draggedFrom; }
    bool isDragging() const { return m_draggedFrom != NoSquare; }

signals:
    void clicked(Square square, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void moveIndicatorClicked(Color color);
    void dropped(Square from, Square to);
    void droppedAway(Square from);
    void dragged(Square from);
    void hovered(Square square);
    void hoveredAgain(Square square);
    void animationFinished(bool normalMove);
    void highlightsChanged();

protected:
    virtual bool canDrag(Square square) const;
    virtual bool canDrop(Square from, Square to) const;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    void clearPositionData() override;
    void decorateBoard(QPainter &painter) override;
    void decoratePieces(QPainter &painter) override;
    Piece pieceAt(Square square) const override;

private:
    static HighlightColor highlightColor(Qt::KeyboardModifiers modifiers);
    bool isHighlightPress(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) const;
    int highlightAt(QPoint point) const;
    QPoint dragCorner(QPoint point) const;
    void startAnimation(Move move, MoveMode mode);
    void finishAnimation();
    void stopAnimation();

    bool m_locked = false;
    Square m_draggedFrom = NoSquare;
    QPoint m_pressPos;
    QPoint m_dragPos;
    Square m_hovered = NoSquare;
    Move m_lastMove;
    bool m_showLastMove = false;
    Move m_bestMove;
    bool m_showBestMove = true;
    Move m_animatedMove;
    MoveMode m_animationMode = NoAnimation;
    QLabel *m_sprite;
    QPropertyAnimation *m_animation;
    double m_animationFactor = 1.0;
    Mode m_mode = PlayMode;
    BoardHighlights m_highlights;
    BoardHighlight m_activeHighlight;
};

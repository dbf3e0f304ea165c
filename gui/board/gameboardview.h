// The board on which the user plays moves into a game: drag and drop or click on a piece
// then on its target, the promotion choice, one moveMade per move. With the helper's merits
// it guesses the move under the pointer, marks the quality of a dragged piece's targets and
// shows the opponent's threat as an animated move. The wheel steps through the game.
//
// The merits and the threat come from the helper process: the view asks its position client
// through its own two requests (announced by meritsRequested and threatRequested, forgotten on
// requestsReset); the answers arrive through setMerits and setThreat, which drop answers for
// other positions.
#pragma once

#include "interactiveboardview.h"

#include <meritlist.h>

#include <functional>

class HelperRequest;

class GameBoardView : public InteractiveBoardView
{
    Q_OBJECT

public:
    enum SuggestMode { Guessing = 0, MoveQuality = 1 };
    using Clock = std::function<qint64()>;

    explicit GameBoardView(QWidget *parent = nullptr);

    bool isSuggestionEnabled(SuggestMode mode) const;
    // Asks for the best move of the opponent in the shown position.
    void showThreat();
    // The background turns red while a decision is pending (the play tab).
    void setPending(bool pending);
    // The wheel gestures' clock in milliseconds; tests inject their own.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    const MeritList &merits() const { return m_merits; }
    Move suggestion() const { return m_suggestion; }

public slots:
    // The helper's merits for a position; kept only when it is the shown one.
    void setMerits(const Board &position, const MeritList &merits);
    // The helper's best move for a position with the opponent to move; shown when it is ours.
    void setThreat(const Board &position, Move move);

signals:
    void moveMade(Move move, Qt::KeyboardModifiers modifiers);
    void moveBy(int ply);
    void meritsRequested(const Board &position);
    void threatRequested(const Board &position);
    void requestsReset();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void decoratePieces(QPainter &painter) override;
    bool canDrag(Square square) const override;
    bool canDrop(Square from, Square to) const override;

private slots:
    void onPositionChanged();
    void updateSuggestion(Square square);
    void nextSuggestion(Square square);
    void onClicked(Square square, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void onMoveMade(Square from, Square to);
    void meritsReceived(const QList<QString> &lines);
    void threatReceived(const QList<QString> &lines);

private:
    bool isGuessingActive() const;
    void showSuggestion(Square square);
    void highlightSuggestion(Move move);
    void requestMerits();
    void resetRequests();
    static Board opponentToMove(const Board &board);
    // The piece a first click picked, while it is still marked.
    Square pickedSquare() const;
    void pick(Square square);

    MeritList m_merits;
    Move m_suggestion;
    Square m_picked = NoSquare;
    bool m_meritsPending = false;
    HelperRequest *m_meritsRequest;
    HelperRequest *m_threatRequest;
    Board m_meritsPosition;
    Board m_threatPosition;
    Clock m_clock;
    qint64 m_wheelStart = -1;
    int m_wheelTotal = 0;
};

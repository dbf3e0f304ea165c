// Watches the user's moves in a game against an engine: whenever the user is to move it asks the
// helper for the merits of every move, and when the user has moved it says whether the move was
// fine (with a word on the position), missed a very good move, or was a blunder or a mistake; for
// all but the first it suggests taking the move back.
#pragma once

#include "meritlist.h"

#include "board.h"

#include <QObject>
#include <QString>

class HelperRequest;

enum CoachSuggestion {
    CoachWatching = 0,
    MissedVeryGoodMove = 1,
    CoachBlunder = 2,
    CoachMistake = 3,
    MistakeAndMissedMove = 4,
};

class Coach : public QObject
{
    Q_OBJECT

public:
    explicit Coach(QObject *parent = nullptr);

    void setPlayerColor(Color color) { m_playerColor = color; }
    Color playerColor() const { return m_playerColor; }
    void setPosition(const Board &board);
    bool isPlayerMove() const { return m_position.sideToMove() == m_playerColor; }
    // Judges the user's move; one that comes before the merits waits for them.
    void checkMove(Move move);
    Move refutation() const { return m_refutation; }
    // A word on the position from the best move's score, from the user's side.
    QString evaluation() const;
    void setMessage(CoachSuggestion suggestion);

signals:
    void message(CoachSuggestion suggestion, const QString &text);
    void takebackSuggested();

private:
    void meritsReceived(const QList<QString> &lines);

    Color m_playerColor = White;
    Board m_position;
    Move m_pendingMove;
    Move m_refutation;
    HelperRequest *m_request;
    MeritList m_merits;
    Color m_meritsSide = White;
};

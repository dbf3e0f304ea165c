/*
 * Judges a move with merits that were fetched before it was made. setPosition asks for them when
 * the player is to move, meritsReceived stores them, and checkMove looks the move up and picks a
 * suggestion, which setMessage turns into signals. A move and its merits can come in either order:
 * m_pendingMove holds a move that is early.
 */
#include "coach.h"

#include "helperrequest.h"

#include "configuration.h"
#include "services.h"

Coach::Coach(QObject *parent)
    : QObject(parent)
    , m_request(new HelperRequest(this))
{
    connect(m_request, &HelperRequest::received, this, &Coach::meritsReceived);
}

void Coach::setPosition(const Board &board)
{
    m_position = board;
    if (!isPlayerMove()) {
        // The merits stay: they describe the position in which the user moved.
        m_request->reset();
        return;
    }
    // Results for the previous position go before the new request, so that checkMove finds an
    // empty list and waits instead of judging by old merits.
    m_merits.clear();
    m_pendingMove.clear();
    m_refutation.clear();
    m_request->query(HelperRequest::MoveMerits, board);
}

void Coach::meritsReceived(const QList<QString> &lines)
{
    m_merits = HelperResponse::merits(lines, m_position);
    // Stored apart because m_position moves on to the opponent's turn while the scores keep the
    // side they were computed for.
    m_meritsSide = m_position.sideToMove();
    if (!m_pendingMove.moveIsZero())
        checkMove(m_pendingMove);
}

void Coach::checkMove(Move move)
{
    // An empty list means no merits yet. meritsReceived calls again with the pending move; if the
    // list is still empty then, the move simply stays pending.
    if (m_merits.isEmpty()) {
        m_pendingMove = move;
        return;
    }
    m_pendingMove.clear();
    const Merit merit = m_merits.evaluate(move);
    m_refutation = m_merits.refutation(move);
    // If one move stood out, a blunder and a mistake both give MistakeAndMissedMove; without one
    // they get their own messages. Any other merit counts as a miss only if a move stood out and
    // was not the one played.
    const bool standOut = m_merits.hasKillerMove();
    CoachSuggestion suggestion = CoachWatching;
    if (merit == Blunder || merit == Mistake) {
        if (standOut)
            suggestion = MistakeAndMissedMove;
        else
            suggestion = merit == Blunder ? CoachBlunder : CoachMistake;
    } else if (standOut && merit != StandOutMove) {
        suggestion = MissedVeryGoodMove;
    }
    setMessage(suggestion);
}

QString Coach::evaluation() const
{
    // The scores are the mover's in the position the merits were asked for, which the stored
    // position no longer is once the opponent is to move.
    int score = m_merits.score();
    // A score of -300 for White reads as 300 for a player with Black.
    if (m_meritsSide != m_playerColor)
        score = -score;
    const AbstractConfiguration *settings = Services::configuration();
    const int win = settings->intValue(Configuration::evaluationWin);
    const int advantage = settings->intValue(Configuration::engineMatchAdvantage);
    // The comparisons are strict and the winning bound is tested before the smaller advantage.
    // With bounds of 500 and 100, 501 is great, 500 is well, and 100 gives no text.
    if (score < -win)
        return tr("You are in deep trouble.");
    if (score < -advantage)
        return tr("You have some problems.");
    if (score > win)
        return tr("You are doing great.");
    if (score > advantage)
        return tr("You are doing well.");
    return {};
}

void Coach::setMessage(CoachSuggestion suggestion)
{
    switch (suggestion) {
    case MissedVeryGoodMove:
        emit message(suggestion, tr("The coach thinks that you have missed a very good move."));
        break;
    case CoachBlunder:
        emit message(suggestion, tr("The coach thinks that your last move was a blunder."));
        break;
    case CoachMistake:
        emit message(suggestion, tr("The coach suggests that your last move was a mistake."));
        break;
    case MistakeAndMissedMove:
        emit message(suggestion, tr("The coach thinks that your last move was a mistake and you have missed a very good move."));
        break;
    case CoachWatching:
        emit message(suggestion, tr("The coach is watching you.") + QLatin1Char(' ') + evaluation());
        // Returns here to skip the take-back signal that the other cases reach through break.
        return;
    }
    emit takebackSuggested();
}

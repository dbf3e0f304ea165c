#include "bestmove.h"

void BestMove::setPosition(const Board &board)
{
    const quint64 key = board.storedKey();
    if (key == m_positionKey)
        return;
    m_positionKey = key;
    m_sources.clear();
    m_currentSource = 0;
}

bool BestMove::update(Move move, int priority, int source)
{
    if (move.moveIsZero())
        return removeSource(source);
    const Move elected = bestMove();
    // Ties go to the newer proposal. A lower priority does not unseat the elected source.
    if (priority >= highestPriority())
        m_currentSource = source;
    m_sources.insert(source, Proposal {move, priority});
    return bestMove() != elected;
}

bool BestMove::removeSource(int source)
{
    const Move elected = bestMove();
    m_sources.remove(source);
    if (source != m_currentSource)
        return false;
    // Among equal priorities the lowest source id wins, so that the choice does not depend on the
    // order of the hash.
    m_currentSource = 0;
    int best = 0;
    for (auto it = m_sources.cbegin(); it != m_sources.cend(); ++it) {
        if (m_currentSource == 0 || it->priority > best || (it->priority == best && it.key() < m_currentSource)) {
            m_currentSource = it.key();
            best = it->priority;
        }
    }
    return bestMove() != elected;
}

Move BestMove::bestMove() const
{
    if (m_currentSource == 0)
        return Move();
    return m_sources.value(m_currentSource).move;
}

int BestMove::highestPriority() const
{
    if (m_currentSource == 0)
        return 0;
    return m_sources.value(m_currentSource).priority;
}

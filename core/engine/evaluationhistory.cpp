/*
 * Keeps a game's engine lines in a list and derives from it the figures that the position's resign
 * and draw rules take. Scores are read through evaluation(), which turns them to the asked
 * colour's side, so trends mean the same for both players.
 */
#include "evaluationhistory.h"

void EvaluationHistory::add(qint64 key, const Analysis &analysis)
{
    if (!m_entries.isEmpty() && m_entries.constLast().first >= key)
        m_entries.last() = {key, analysis};
    else
        m_entries.append({key, analysis});
}

void EvaluationHistory::truncate(qint64 key)
{
    while (!m_entries.isEmpty() && m_entries.constLast().first > key)
        m_entries.removeLast();
}

Analysis EvaluationHistory::find(qint64 key) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == key)
            return entry.second;
    }
    return Analysis();
}

int EvaluationHistory::evaluation(int index, Color color) const
{
    if (index < 0 || index >= m_entries.size())
        return 0;
    // Stored scores count for White, hence the flipped sign for Black.
    const int value = m_entries.at(index).second.evaluation();
    return color == Black ? -value : value;
}

int EvaluationHistory::delta(Color color) const
{
    if (m_entries.size() < 2)
        return 0;
    return lastEvaluation(color) - evaluation(size() - 2, color);
}

// Counts back from the newest entry to the last step that rose for the colour: scores 10, 30, 30,
// 20 give 2.
int EvaluationHistory::movesSinceRaise(Color color) const
{
    if (m_entries.size() < 2)
        return 0;
    int count = 0;
    for (int i = size() - 1; i > 0; --i) {
        if (evaluation(i - 1, color) < evaluation(i, color))
            return count;
        ++count;
    }
    return size() - 1;
}

bool EvaluationHistory::isResignable(const Board &board, Color color) const
{
    return board.engineResigns(color, lastEvaluation(color), delta(color), m_engineElo);
}

bool EvaluationHistory::isDrawish(const Board &board, Color color) const
{
    int trend = delta(color);
    return board.engineAcceptsDraw(color, lastEvaluation(color), trend, movesSinceRaise(color));
}

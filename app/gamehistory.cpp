#include "gamehistory.h"

void GameHistory::addGame(int game, const QString &description)
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].game == game) {
            m_items.removeAt(i);
            break;
        }
    }
    m_items.prepend(Item {game, description});
}

void GameHistory::clear()
{
    m_items.clear();
    m_moves.clear();
}

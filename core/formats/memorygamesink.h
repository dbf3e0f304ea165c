// A game sink that keeps the games in memory, in the order they were appended.
#pragma once

#include "gamesink.h"

#include <game.h>

#include <QList>

class MemoryGameSink : public GameSink
{
public:
    bool appendGame(const Game &game) override
    {
        m_games.append(game);
        return true;
    }
    qint64 size() const override { return m_games.size(); }
    const QList<Game> &games() const { return m_games; }
    void clear() { m_games.clear(); }

private:
    QList<Game> m_games;
};

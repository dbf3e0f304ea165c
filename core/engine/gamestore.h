// What a batch operation over a database's games needs of the database: its games by number
// (1 to size), and writing a game back. The native database serves it; MemoryGameStore keeps games
// in a list (the engine probe, tests).
#pragma once

#include "game.h"

#include <QList>
#include <QString>

class QObject;

class GameStore
{
public:
    virtual ~GameStore() = default;
    virtual QString name() const = 0;
    virtual int size() const = 0;
    // The whole game of a number from 1; an empty game when it cannot be read.
    virtual Game game(int number) const = 0;
    // Overwrites the stored game; false when it was not written.
    virtual bool replace(int number, const Game &game) = 0;
    // The owner of the progress operations of work on these games.
    virtual QObject *owner() const { return nullptr; }
};

class MemoryGameStore : public GameStore
{
public:
    explicit MemoryGameStore(const QString &name = QString(), const QList<Game> &games = {})
        : m_name(name)
        , m_games(games)
    { }

    void append(const Game &game) { m_games.append(game); }
    void removeFirst() { m_games.removeFirst(); }
    const QList<Game> &games() const { return m_games; }

    QString name() const override { return m_name; }
    int size() const override { return int(m_games.size()); }
    Game game(int number) const override { return m_games.value(number - 1); }
    bool replace(int number, const Game &game) override
    {
        if (number < 1 || number > m_games.size())
            return false;
        m_games[number - 1] = game;
        return true;
    }

private:
    QString m_name;
    QList<Game> m_games;
};

// Where importers deliver the games they read from memory (a relay download, pasted
// text). The native database implements it; until then, and in tests, games are kept
// in a list.
#pragma once

#include <QList>
#include <QtGlobal>

class Game;

class GameSink
{
public:
    virtual ~GameSink() = default;
    // False when the game was not stored.
    virtual bool appendGame(const Game &game) = 0;
    virtual qint64 size() const = 0;
};

// What a notation panel displays in place of the tab's game: the plain
// decorator shows the game unchanged; others present a prepared copy.
#pragma once

#include <QObject>

class Game;

class AbstractGameDecorator : public QObject
{
public:
    explicit AbstractGameDecorator(QObject *parent = nullptr);

    // The undecorated game; not owned.
    void setGame(const Game *game) { m_game = game; }
    const Game *originalGame() const { return m_game; }

    // Rebuilds the presented game from the undecorated one.
    virtual void updateGame() = 0;
    // Whether a change of the current move needs the notation text rebuilt.
    virtual bool updateMove();
    virtual Game *game() = 0;

protected:
    const Game *m_game = nullptr;
};

class NullGameDecorator : public AbstractGameDecorator
{
public:
    explicit NullGameDecorator(QObject *parent = nullptr);

    void updateGame() override;
    Game *game() override;
};

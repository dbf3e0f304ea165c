// The view of a game for guessing: the game cut after its current move, with a question
// for the next move.
#pragma once

#include <game.h>
#include <gamedecorator.h>

class GuessGameDecorator : public AbstractGameDecorator
{
public:
    explicit GuessGameDecorator(QObject *parent = nullptr);

    void updateGame() override;
    bool updateMove() override;
    Game *game() override { return &m_copy; }

private:
    Game m_copy;
};

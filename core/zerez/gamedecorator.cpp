#include "gamedecorator.h"

#include "game.h"

AbstractGameDecorator::AbstractGameDecorator(QObject *parent)
    : QObject(parent)
{ }

bool AbstractGameDecorator::updateMove()
{
    return false;
}

NullGameDecorator::NullGameDecorator(QObject *parent)
    : AbstractGameDecorator(parent)
{ }

void NullGameDecorator::updateGame() { }

// The panel reads the undecorated game through this pointer and never changes it.
Game *NullGameDecorator::game()
{
    return const_cast<Game *>(m_game);
}

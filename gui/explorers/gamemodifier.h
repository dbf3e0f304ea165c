// Edits a game for the commands of menus, panels and the board: adding moves, symbols,
// removing and promoting variations, cutting moves.
#pragma once

#include <action.h>
#include <move.h>

#include <QObject>

class Game;
class QWidget;

class GameModifier : public QObject
{
    Q_OBJECT

public:
    GameModifier(Game *game, QWidget *parent);

    // False when the action is not an edit of this kind or changed nothing.
    bool execute(const Action &action);
    // Plays the move: steps on when it is the next move, enters an existing variation,
    // else adds it (a new variation unless Control is held at the end of a line).
    bool addMove(Move move, Qt::KeyboardModifiers modifiers);
    bool isModified() const { return m_modified; }

signals:
    void notify(const QString &text);

private:
    Game *m_game;
    bool m_modified = false;
};

// Edits a game for the commands of menus, panels and the board: moves entered with their
// modifier keys, symbols, comments, variations, cutting moves and merging a game from the
// clipboard. A modifier serves one command and records whether the game changed.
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
    // A move entered on the board: Shift makes it the continuation, Control overwrites the
    // rest of the line, both insert it keeping a transposed continuation.
    bool addMove(Move move, Qt::KeyboardModifiers modifiers);
    bool addMove(Move move);
    bool insertMove(Move move);
    bool replaceMove(Move move);
    bool promoteMove(Move move);

    // The comment dialog on the comment after a move, or on the text before the current move.
    bool editComment();
    bool editComment(unsigned short node);
    bool editPrecomment();
    bool reorderVariations();
    bool toggleDiagram();
    bool removeCurrentNags();
    bool truncate();
    bool truncateLastMove();
    bool removeEverything();
    bool mergeGame();

    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

signals:
    void notify(const QString &text);

private:
    bool changed(bool change);
    bool isVariationStart(unsigned short node) const;

    Game *m_game;
    bool m_modified = false;
};

// The game-editing entries that the main window puts into its Edit menu; each carries an
// Action that goes to the current tab.
#pragma once

#include <action.h>

#include <QObject>

class Game;
class QAction;
class QMenu;

class EditMenu : public QObject
{
    Q_OBJECT

public:
    explicit EditMenu(QMenu *menu);

    // Enables the entries for a node of the game (0xFFFF: its current node).
    void updateActions(const Game &game, unsigned short node);
    QList<QAction *> actions() const { return m_actions; }

signals:
    void actionRequested(const Action &action);

private:
    QAction *add(QMenu *menu, const QString &text, ActionKey key);

    QList<QAction *> m_actions;
};

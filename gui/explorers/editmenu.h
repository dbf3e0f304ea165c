// The game-editing entries that the main window puts into its Edit menu; each carries an
// Action that goes to the current tab.
#pragma once

#include <action.h>

#include <QObject>

class Game;
class QAction;
class QMenu;
class QWidget;

class EditMenu : public QObject
{
    Q_OBJECT

public:
    // Fills a menu owned elsewhere; its owner routes the entries.
    explicit EditMenu(QMenu *menu);
    // Creates its own pop-up menu; a chosen entry is requested for the node of the last update.
    explicit EditMenu(QWidget *parent);

    // Enables the entries for a node of the game (0xFFFF: its current node).
    void updateActions(const Game &game, unsigned short node);
    QList<QAction *> actions() const { return m_actions; }
    QMenu *menu() const { return m_menu; }
    unsigned short node() const { return m_node; }

signals:
    void actionRequested(const Action &action);

private:
    void fill();
    QAction *add(QMenu *menu, const QString &text, ActionKey key);

    QMenu *m_menu;
    unsigned short m_node = 0xFFFF;
    QList<QAction *> m_actions;
};

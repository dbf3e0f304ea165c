// The game-editing commands as a menu: insert comments and moves, remove parts of the game,
// rearrange variations, set move symbols, toggle the diagram marker. Only the entries that
// make sense for a move show; a chosen entry leaves as an Action.
#pragma once

#include <action.h>

#include <QHash>
#include <QObject>

class Game;
class QAction;
class QMenu;
class QWidget;

class EditMenu : public QObject
{
    Q_OBJECT

public:
    // Fills a menu owned elsewhere (the main window's Edit menu).
    explicit EditMenu(QMenu *menu);
    // Creates its own pop-up menu; a chosen entry is requested for the node of the last update.
    explicit EditMenu(QWidget *parent);

    // Shows the entries that apply to a node of the game (0xFFFF: its current node).
    void updateActions(const Game &game, unsigned short node);
    QList<QAction *> actions() const { return m_actions; }
    QMenu *menu() const { return m_menu; }
    unsigned short node() const { return m_node; }
    // The entry standing for a command (the first one for the symbol entries); null when none.
    QAction *entry(ActionKey key) const;
    QMenu *submenu(const QString &title) const { return m_submenus.value(title); }

signals:
    void actionRequested(const Action &action);

private:
    void fill();
    QAction *add(QMenu *menu, const QString &text, const Action &action);
    QMenu *addSubmenu(const QString &key, const QString &title);
    void addNags(QMenu *menu, const QList<int> &nags);

    QMenu *m_menu;
    unsigned short m_node = 0xFFFF;
    QList<QAction *> m_actions;
    QHash<QString, QMenu *> m_submenus;
};

// Browsing a set of games (those of an opening tree's position) in a modal dialog around a game
// set tab, its board and notation beside the list of the set: the game shown can be loaded into
// its database's tab, up to ten checked games inserted into the current game.
#pragma once

#include <dialog.h>

#include <action.h>
#include <gameset.h>

class GameSetExplorer;
class GameSetZerezTab;
class QDialogButtonBox;

class GameSetDialog : public Dialog
{
    Q_OBJECT

public:
    // More games are refused by "Insert into current game".
    static constexpr int MaximumPaste = 10;

    GameSetDialog(const GameSet &games, QWidget *parent = nullptr);

    // A button that loads the current game and closes the dialog.
    void addLoadButton(const QString &text);
    void handleAction(const Action &action);
    QSize sizeHint() const override { return QSize(1000, 700); }

    // The checked games, or the current game when none is checked.
    GameSet selectedGames() const;
    // The game the tab shows.
    int currentGame() const;
    GameSetZerezTab *tab() const { return m_tab; }
    GameSetExplorer *panel() const;
    QDialogButtonBox *buttons() const { return m_buttons; }

public slots:
    void paste();

signals:
    void pasteGames(const GameSet &games);
    void loadGame(int game);

private:
    GameSetZerezTab *m_tab;
    QDialogButtonBox *m_buttons;
};

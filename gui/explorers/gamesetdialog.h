// Browsing a set of games (those of an opening tree's position) in a modal dialog around the game
// set panel: one game can be loaded into its database's tab, up to ten checked games inserted into
// the current game.
#pragma once

#include <dialog.h>

#include <action.h>
#include <gameset.h>

class GameSetExplorer;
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
    int currentGame() const;
    GameSetExplorer *panel() const { return m_panel; }
    QDialogButtonBox *buttons() const { return m_buttons; }

public slots:
    void paste();

signals:
    void pasteGames(const GameSet &games);
    void loadGame(int game);

private:
    GameSetExplorer *m_panel;
    QDialogButtonBox *m_buttons;
};

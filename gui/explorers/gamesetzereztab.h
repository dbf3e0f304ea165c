// A read-only tab over a fixed set of games of one database (for example the games the
// opening tree found at a position): the board and notation beside a list of the set; a game
// opens at the position the set was searched for.
#pragma once

#include "zereztab.h"

#include <gameset.h>

#include <memory>

class GameSetExplorer;
class QUrl;
class RandomGame;

class GameSetZerezTab : public ZerezTab
{
    Q_OBJECT

public:
    explicit GameSetZerezTab(const GameSet &set, QWidget *parent = nullptr);
    ~GameSetZerezTab() override;

    int mode() const override { return DatabaseMode; }
    void handleAction(const Action &action) override;
    Database *database() const override { return m_set.database(); }

    void loadGame(int id);
    void loadRandomGame();
    void onGameLinkClicked(const QUrl &url);
    int gameId() const { return m_gameId; }
    GameSet selectedGames() const;
    GameSetExplorer *panel() const { return m_panel; }

private:
    void addShortcuts();

    GameSet m_set;
    GameSetExplorer *m_panel;
    std::unique_ptr<RandomGame> m_random;
    quint32 m_gameId = 0;
};

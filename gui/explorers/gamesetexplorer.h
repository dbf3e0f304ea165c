// A fixed set of games of one database as a list: the filter starts as the whole set and may be
// narrowed or reset; choosing a row asks the tab to load that game.
#pragma once

#include "abstractexplorer.h"

class FilterModel;
class TableView;

class GameSetExplorer : public AbstractExplorer
{
    Q_OBJECT

public:
    explicit GameSetExplorer(ZerezTab *tab);

    void setGameSet(const GameSet &set);
    GameSet gameSet() const { return m_set; }
    GameSet filter() const;
    // The game `step` places from `game` in the filter, clamped to its ends.
    int nextPrevious(int game, int step) const;
    void selectGame(int game);
    QList<int> selectedGames() const;
    bool handleAction(const Action &action);
    TableView *view() const { return m_view; }

private:
    int gameAt(int row) const;

    GameSet m_set {nullptr};
    TableView *m_view;
    FilterModel *m_model = nullptr;
};

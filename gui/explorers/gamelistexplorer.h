// The game list of a database tab: the database's games in a table, one row per game of the
// filter; choosing a row loads that game into the tab.
#pragma once

#include "abstractexplorer.h"

class Database;
class FilterModel;
class TableView;

class GameListExplorer : public AbstractExplorer
{
    Q_OBJECT

public:
    explicit GameListExplorer(ZerezTab *tab);

    ActionKey action() const override { return ActionKey::ToggleGameList; }
    GameSet filter() const;
    void setFilter(const GameSet &filter);
    // Keeps the set's own order when asked, else sorts it by the list's order.
    void setStableFilter(const GameSet &filter, bool keepOrder);
    // Makes the game the current one, its row chosen while it is in the filter.
    void selectGame(int game);
    // "Database name: shown/all games".
    QString filterTitle() const;
    QList<int> selectedGames() const;
    int selectedCount() const;
    int selectionCheckState() const;
    void toggleSearch() { }
    bool isMaximized() const { return false; }
    bool isDefaultSortOrder() const;
    // Back to game number order.
    void resetSortOrder();
    bool handleAction(const Action &) { return false; }
    TableView *view() const { return m_view; }
    // Shows the games through another model of the same database (a live tab's); the list
    // keeps the new model's filter.
    void setFilterModel(FilterModel *model);
    FilterModel *model() const { return m_model; }

signals:
    void filterChanged();
    void search(const QString &text);
    void maximized(bool on);
    // A row was chosen by the user.
    void gameActivated(int game);

private:
    int gameAt(int row) const;

    TableView *m_view;
    FilterModel *m_model;
    int m_currentGame = 0;
};

// The game list of a database tab: the database's games in a table, one row per game of the
// filter; choosing a row loads that game into the tab.
#pragma once

#include "abstractexplorer.h"

#include <QAbstractTableModel>
#include <QHash>

class Database;
class TableView;

// The rows of a game set, with their headers read when first shown.
class GameListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    GameListModel(Database *database, QObject *parent);

    void setFilter(const GameSet &filter);
    const GameSet &filter() const { return m_filter; }
    int gameAt(int row) const;
    int rowOf(int game) const;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void refresh();

private:
    Database *m_database;
    GameSet m_filter;
    mutable QHash<int, QStringList> m_rows;
};

class GameListExplorer : public AbstractExplorer
{
    Q_OBJECT

public:
    explicit GameListExplorer(ZerezTab *tab);

    ActionKey action() const override { return ActionKey::ToggleGameList; }
    GameSet filter() const;
    void setFilter(const GameSet &filter);
    void setStableFilter(const GameSet &filter, bool) { setFilter(filter); }
    void selectGame(int game);
    QList<int> selectedGames() const;
    int selectedCount() const;
    int selectionCheckState() const { return 0; }
    void toggleSearch() { }
    bool isMaximized() const { return false; }
    bool isDefaultSortOrder() const { return true; }
    bool handleAction(const Action &) { return false; }
    TableView *view() const { return m_view; }
    GameListModel *model() const { return m_model; }

signals:
    void filterChanged();
    void search(const QString &text);
    void maximized(bool on);
    // A row was chosen by the user.
    void gameActivated(int game);

private:
    TableView *m_view;
    GameListModel *m_model;
};

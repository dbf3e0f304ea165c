// The table of games of one database: one row per game of the filter in the filter's order,
// check marks that form a selection independent of the current row, sorting by header clicks
// with a first order per column, a menu of selection, filter, deletion and clipboard commands,
// column widths that follow the database's size, and a title that counts the games. A click
// on a row asks the tab to load the game; the list never loads games itself.
#pragma once

#include <action.h>
#include <gameset.h>
#include <tableview.h>

class Database;
class FilterModel;
class QAction;

class GameList : public TableView
{
    Q_OBJECT

public:
    GameList(Database *database, QWidget *parent);

    // The previous model is deleted later; the sort column and order stay as they were.
    void setFilterModel(FilterModel *model);
    FilterModel *filterModel() const { return m_model; }
    GameSet filter() const;
    Database *database() const;
    GameSet sortedDatabase() const;
    // Sorted by the list's order when asked; the current game stays current while present.
    void setFilter(const GameSet &filter, bool sort);

    int currentGame() const { return m_currentGame; }
    // The game that became current: 0 when it is not in the filter.
    int setCurrentGame(int game);

    GameSet selectedGames() const;
    int selectedCount() const;
    // 0 no checked game is marked deleted, 2 all are, 1 some (or none checked).
    int selectionCheckState() const;
    void selectAll() override;
    void clearSelection();
    void reverseSelection();
    void selectOrUnselectAll();
    bool isChecked(int row) const;
    // Qt::PartiallyChecked toggles; the row becomes the anchor of Shift ranges.
    void setChecked(int row, Qt::CheckState state);
    void toggleCurrentSelected();

    void sortByColumn(int column);
    bool isDefaultSortOrder() const { return m_sortColumn == 1 && m_sortOrder == Qt::AscendingOrder; }
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    QString filterTitle() const;
    int anchorRow() const { return m_anchor; }
    // The context menu's entries in their order, separators included.
    QList<QAction *> menuActions() const { return actions(); }
    // Fills and shows or hides the entries as the menu would at the point (viewport coordinates).
    void prepareMenu(QPoint point);

public slots:
    void sectionClicked(int column);
    void moveSelection();
    void filterChanged();
    void adjustColumnsWidth();
    void gameClicked(const QModelIndex &index);

signals:
    void filterTitleChanged(const QString &title);
    void actionRequested(const Action &action);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void createActions();
    QAction *createAction(const QString &text);
    QAction *createAction(const QString &text, ActionKey key);
    void addSeparator();
    int gameAt(int row) const;

    FilterModel *m_model = nullptr;
    int m_currentGame = 0;
    int m_anchor = 0;
    int m_sortColumn = 1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_digits = 0;

    QAction *m_selectAll = nullptr;
    QAction *m_clearSelection = nullptr;
    QAction *m_reverseSelection = nullptr;
    QAction *m_filterSelection = nullptr;
    QAction *m_moveSelection = nullptr;
    QAction *m_removeSelection = nullptr;
    QAction *m_deleteGame = nullptr;
    QAction *m_deleteGames = nullptr;
    QAction *m_restoreGame = nullptr;
    QAction *m_restoreGames = nullptr;
    QAction *m_copy = nullptr;
    QAction *m_paste = nullptr;
    QAction *m_commonTags = nullptr;
};

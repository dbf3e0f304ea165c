#include "gamelistexplorer.h"

#include <zereztab.h>

#include <database.h>
#include <filtermodel.h>
#include <tableview.h>
#include <titlebar.h>

#include <QHeaderView>
#include <QItemSelectionModel>

GameListExplorer::GameListExplorer(ZerezTab *tab)
    : AbstractExplorer(tab, HideOnClose)
    , m_view(new TableView(this))
    , m_model(new FilterModel(tab->database(), this))
{
    titleBar()->removeButton(IconClose);
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The check box, number, players with ratings, event, site, round, date, result, ECO,
    // length and flags.
    m_view->setColumnSizes(QStringLiteral("XX,99999,*,2800,*,2800,*,*,9999,2006.09.09,1/2-1/2,A00,999,**"));
    m_view->setOptionalColumns({13, 7, 8, 12, 3, 5, 6, 11, 9});
    m_view->verticalHeader()->hide();
    // Header clicks sort through the model; the list starts in database order.
    m_view->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    m_view->horizontalHeader()->setSortIndicatorShown(true);
    m_view->setSortingEnabled(true);
    setWidget(m_view);
    // Every filter change and sort resets the model: keep the current game chosen and the
    // title counting the filter.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        selectGame(m_currentGame);
        titleBar()->setWindowTitle(filterTitle());
    });
    connect(m_model->database(), &Database::sizeChanged, this, [this] { titleBar()->setWindowTitle(filterTitle()); });
    titleBar()->setWindowTitle(filterTitle());
    connect(m_view, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        if (const int game = gameAt(index.row()))
            emit gameActivated(game);
    });
}

void GameListExplorer::setFilterModel(FilterModel *model)
{
    if (!model || model == m_model)
        return;
    FilterModel *old = m_model;
    m_model = model;
    m_view->setModel(model);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        selectGame(m_currentGame);
        titleBar()->setWindowTitle(filterTitle());
    });
    if (old->parent() == this)
        old->deleteLater();
    selectGame(m_currentGame);
}

int GameListExplorer::gameAt(int row) const
{
    const GameSet filter = m_model->filter();
    if (!m_model->database()->isReadable() || row < 0 || row >= filter.size())
        return 0;
    return filter[row];
}

GameSet GameListExplorer::filter() const
{
    return m_model->filter();
}

void GameListExplorer::setFilter(const GameSet &filter)
{
    setStableFilter(filter, false);
}

void GameListExplorer::setStableFilter(const GameSet &filter, bool keepOrder)
{
    m_model->setFilter(filter, !keepOrder);
    emit filterChanged();
}

bool GameListExplorer::isDefaultSortOrder() const
{
    return m_model->sortSequence().isDefault();
}

void GameListExplorer::resetSortOrder()
{
    m_view->sortByColumn(1, Qt::AscendingOrder);
}

QString GameListExplorer::filterTitle() const
{
    const Database *database = m_model->database();
    const int all = int(database->size());
    const qint64 shown = m_model->filter().size();
    if (shown == all)
        return tr("Database %1: all/%Ln games", "%Ln is number of games in database", all).arg(database->name());
    return tr("Database %1: %L2/%Ln games", "%2 is number of games in filter, %Ln - in database", all)
        .arg(database->name())
        .arg(shown);
}

void GameListExplorer::selectGame(int game)
{
    m_currentGame = game;
    const int row = m_model->database()->isReadable() ? int(m_model->filter().indexOf(game)) : -1;
    if (row < 0) {
        m_view->clearSelection();
        return;
    }
    const QSignalBlocker blocker(m_view);
    m_view->selectRow(row);
}

QList<int> GameListExplorer::selectedGames() const
{
    QList<int> games;
    for (const QModelIndex &index : m_view->selectionModel()->selectedRows())
        if (const int game = gameAt(index.row()))
            games.append(game);
    return games;
}

int GameListExplorer::selectedCount() const
{
    return int(m_view->selectionModel()->selectedRows().size());
}

int GameListExplorer::selectionCheckState() const
{
    return m_model->selectionCheckState();
}

#include "gamesetexplorer.h"

#include <database.h>
#include <filtermodel.h>
#include <tableview.h>
#include <titlebar.h>

#include <QHeaderView>
#include <QItemSelectionModel>

GameSetExplorer::GameSetExplorer(ZerezTab *tab)
    : AbstractExplorer(tab, HideOnClose)
    , m_view(new TableView(this))
{
    setObjectName(QStringLiteral("GameSetExplorer"));
    titleBar()->removeButton(IconClose);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->verticalHeader()->hide();
    setWidget(m_view);
    connect(m_view, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        if (const int game = gameAt(index.row()))
            emit actionRequested(Action(ActionKey::LoadGameByNumberInternal, game));
    });
}

void GameSetExplorer::setGameSet(const GameSet &set)
{
    m_set = set;
    if (!m_model || m_model->database() != set.database()) {
        delete m_model;
        m_model = set.database() ? new FilterModel(set.database(), this) : nullptr;
        m_view->setModel(m_model);
    }
    if (m_model)
        m_model->setFilter(set, false);
    titleBar()->setWindowTitle(tr("%n games", nullptr, int(set.size())));
}

GameSet GameSetExplorer::filter() const
{
    return m_model ? m_model->filter() : m_set;
}

int GameSetExplorer::nextPrevious(int game, int step) const
{
    return filter().nextPrevious(game, step);
}

int GameSetExplorer::gameAt(int row) const
{
    const GameSet set = filter();
    return row >= 0 && row < set.size() ? set[row] : 0;
}

void GameSetExplorer::selectGame(int game)
{
    const qint64 row = filter().indexOf(game);
    if (row >= 0 && m_model)
        m_view->selectRow(int(row));
}

QList<int> GameSetExplorer::selectedGames() const
{
    QList<int> games;
    if (!m_view->selectionModel())
        return games;
    for (const QModelIndex &index : m_view->selectionModel()->selectedRows())
        if (const int game = gameAt(index.row()))
            games.append(game);
    return games;
}

bool GameSetExplorer::handleAction(const Action &action)
{
    switch (action.key()) {
    case ActionKey::ResetFilter:
        if (m_model)
            m_model->setFilter(m_set, false);
        return true;
    case ActionKey::SelectAllGames:
        m_view->selectAll();
        return true;
    case ActionKey::ToggleCurrentGame:
        if (m_view->selectionModel() && m_view->currentIndex().isValid())
            m_view->selectionModel()->select(m_view->currentIndex(), QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
        return true;
    case ActionKey::ShowFilterInformation:
        return true;
    default:
        return false;
    }
}

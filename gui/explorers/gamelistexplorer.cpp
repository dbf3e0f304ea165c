#include "gamelistexplorer.h"

#include <zereztab.h>

#include <database.h>
#include <tableview.h>
#include <titlebar.h>

#include <QHeaderView>
#include <QItemSelectionModel>

namespace {

const char *const kColumns[] = {QT_TRANSLATE_NOOP("GameListModel", "Nr"), QT_TRANSLATE_NOOP("GameListModel", "White"),
    QT_TRANSLATE_NOOP("GameListModel", "Black"), QT_TRANSLATE_NOOP("GameListModel", "Result"),
    QT_TRANSLATE_NOOP("GameListModel", "Event"), QT_TRANSLATE_NOOP("GameListModel", "Date"),
    QT_TRANSLATE_NOOP("GameListModel", "ECO")};
const char *const kTags[] = {"", "White", "Black", "Result", "Event", "Date", "ECO"};
constexpr int kColumnCount = 7;

} // namespace

GameListModel::GameListModel(Database *database, QObject *parent)
    : QAbstractTableModel(parent)
    , m_database(database)
    , m_filter(GameSet::allGames(database))
{ }

void GameListModel::setFilter(const GameSet &filter)
{
    beginResetModel();
    m_filter = filter;
    m_rows.clear();
    endResetModel();
}

void GameListModel::refresh()
{
    setFilter(GameSet::allGames(m_database));
}

int GameListModel::gameAt(int row) const
{
    return row >= 0 && row < m_filter.size() ? m_filter[row] : 0;
}

int GameListModel::rowOf(int game) const
{
    return int(m_filter.indexOf(game));
}

int GameListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_filter.size());
}

int GameListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant GameListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const int game = gameAt(index.row());
    if (game == 0)
        return {};
    if (index.column() == 0)
        return game;
    auto row = m_rows.find(game);
    if (row == m_rows.end()) {
        const Game header = m_database->gameHeader(game);
        QStringList values;
        for (int column = 0; column < kColumnCount; ++column)
            values.append(column == 0 ? QString() : header.tag(QString::fromLatin1(kTags[column])));
        row = m_rows.insert(game, values);
    }
    return row->value(index.column());
}

QVariant GameListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumnCount)
        return tr(kColumns[section]);
    return {};
}

GameListExplorer::GameListExplorer(ZerezTab *tab)
    : AbstractExplorer(tab, HideOnClose)
    , m_view(new TableView(this))
    , m_model(new GameListModel(tab->database(), this))
{
    titleBar()->setWindowTitle(tr("Game list"));
    titleBar()->removeButton(IconClose);
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setColumnSizes(QStringLiteral("99999,*,*,1/2-1/2,*,2006.09.09,A00"));
    m_view->setOptionalColumns({6, 5, 4});
    m_view->verticalHeader()->hide();
    setWidget(m_view);
    connect(m_view, &QAbstractItemView::activated, this,
        [this](const QModelIndex &index) { emit gameActivated(m_model->gameAt(index.row())); });
    if (Database *database = tab->database()) {
        connect(database, &Database::sizeChanged, m_model, &GameListModel::refresh);
        connect(database, &Database::gamesChanged, m_model, &GameListModel::refresh);
        connect(database, &Database::gameChanged, m_model, &GameListModel::refresh);
    }
}

GameSet GameListExplorer::filter() const
{
    return m_model->filter();
}

void GameListExplorer::setFilter(const GameSet &filter)
{
    m_model->setFilter(filter);
    emit filterChanged();
}

void GameListExplorer::selectGame(int game)
{
    const int row = m_model->rowOf(game);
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
        games.append(m_model->gameAt(index.row()));
    return games;
}

int GameListExplorer::selectedCount() const
{
    return int(m_view->selectionModel()->selectedRows().size());
}

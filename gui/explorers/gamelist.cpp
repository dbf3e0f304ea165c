/*
 * Shows a FilterModel's games as table rows and turns mouse, header and menu input into changes of
 * that model or into action requests. A row is a position in the filter, while a game is known by
 * its number, with 0 for none; gameAt and setCurrentGame convert between the two. The check marks
 * live in the model, whereas the current game, the range anchor and the sort column are kept here.
 * A model reset runs filterChanged, which looks the current game up again and announces a new
 * title.
 */
#include "gamelist.h"

#include <clipboard.h>
#include <database.h>
#include <filtermodel.h>
#include <services.h>

#include <QAction>
#include <QColor>
#include <QContextMenuEvent>
#include <QFont>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

namespace {

constexpr int CheckColumn = 0;
constexpr int NumberColumn = 1;

// The ratings and the date show their highest values first.
Qt::SortOrder firstOrder(int column)
{
    return column == 3 || column == 5 || column == 9 ? Qt::DescendingOrder : Qt::AscendingOrder;
}

} // namespace

GameList::GameList(Database *database, QWidget *parent)
    : TableView(parent)
{
    setShowGrid(false);
    verticalHeader()->hide();
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSectionsClickable(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFocusPolicy(Qt::NoFocus);
    setDragEnabled(false);
    // Must come before anything that asks for the database, because database() goes through the
    // model.
    setFilterModel(new FilterModel(database, this));
    connect(database, &Database::sizeChanged, this, &GameList::adjustColumnsWidth);
    setOptionalColumns({12, 11, 8, 6, 7, 9, 5, 3});
    connect(this, &QAbstractItemView::clicked, this, &GameList::gameClicked);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &GameList::sectionClicked);
    createActions();
    // Sets the arrow to match the initial values of m_sortColumn and m_sortOrder.
    horizontalHeader()->setSortIndicator(NumberColumn, Qt::AscendingOrder);
}

namespace {

// Games marked deleted struck out in gray; the busy row in gray.
class StruckOutDeletedGames : public GameListStyle
{
public:
    StruckOutDeletedGames() { m_font.setStrikeOut(true); }
    QVariant deletedGame(int role) const override
    {
        // Every role other than the foreground gets the struck-out font, while busyRow answers
        // such roles with an empty value.
        return role == Qt::ForegroundRole ? QVariant(QColor(Qt::gray)) : QVariant(m_font);
    }
    QVariant busyRow(int role) const override
    {
        return role == Qt::ForegroundRole ? QVariant(QColor(Qt::gray)) : QVariant();
    }

private:
    QFont m_font;
};

} // namespace

void GameList::setFilterModel(FilterModel *model)
{
    // Setting the same model again must do nothing: the code below would schedule it for deletion
    // and go on using it.
    if (m_model == model)
        return;
    if (m_model)
        m_model->deleteLater();
    m_model = model;
    // The model receives only the address, so the style is static: one object serves all lists and
    // outlives them.
    static const StruckOutDeletedGames style;
    model->setStyle(&style);
    model->setParent(this);
    setModel(model);
    connect(model, &QAbstractItemModel::modelReset, this, &GameList::filterChanged);
    // No size has 0 digits, so this makes adjustColumnsWidth set the columns for the new model
    // even if the digit count is the same.
    m_digits = 0;
    adjustColumnsWidth();
}

GameSet GameList::filter() const
{
    return m_model->filter();
}

Database *GameList::database() const
{
    return m_model->database();
}

GameSet GameList::sortedDatabase() const
{
    return m_model->sortedDatabase();
}

void GameList::setFilter(const GameSet &filter, bool sort)
{
    // Kept aside because a model reset runs filterChanged, which can set m_currentGame to 0.
    const int current = m_currentGame;
    m_model->setFilter(filter, sort);
    if (filter.contains(current))
        setCurrentGame(current);
}

int GameList::gameAt(int row) const
{
    // Returns 0 for "no game", which also covers row -1, the row of the invalid index that indexAt
    // gives for a point off the rows.
    if (!database()->isReadable() || row < 0 || row >= m_model->filter().size())
        return 0;
    return m_model->filter()[row];
}

int GameList::setCurrentGame(int game)
{
    // The base class drops just the view's highlight; the list's own clearSelection would remove
    // the check marks.
    TableView::clearSelection();
    // Looks up the row by game number: with the filter 7, 3, 9, game 3 is in row 1. An unreadable
    // database or a number below 1 counts as not found, which clears the current row and returns
    // 0.
    const qint64 row = game > 0 && database()->isReadable() ? m_model->filter().indexOf(game) : -1;
    if (row >= 0) {
        const QModelIndex index = m_model->index(int(row), NumberColumn);
        setCurrentIndex(index);
        scrollTo(index, QAbstractItemView::EnsureVisible);
        m_currentGame = game;
    } else {
        setCurrentIndex(QModelIndex());
        m_currentGame = 0;
    }
    return m_currentGame;
}

GameSet GameList::selectedGames() const
{
    return m_model->selection();
}

int GameList::selectedCount() const
{
    return m_model->selectedCount();
}

int GameList::selectionCheckState() const
{
    switch (m_model->selectionCheckState()) {
    case Qt::Unchecked:
        return 0;
    case Qt::Checked:
        return 2;
    default:
        return 1;
    }
}

void GameList::selectAll()
{
    m_model->selectAll();
}

void GameList::clearSelection()
{
    m_model->clearSelection();
}

void GameList::reverseSelection()
{
    m_model->reverseSelection();
}

void GameList::selectOrUnselectAll()
{
    // Unchecks only when all rows and all games of the filter are checked: 5 checks of 5 are
    // cleared, while 4 of 5 become 5. An empty list goes to selectAll.
    if (m_model->selectedCount() > 0 && m_model->selectedCount() == m_model->rowCount()
        && m_model->selectedCount() == m_model->filter().size())
        clearSelection();
    else
        selectAll();
}

bool GameList::isChecked(int row) const
{
    return m_model->index(row, CheckColumn).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void GameList::setChecked(int row, Qt::CheckState state)
{
    if (state == Qt::PartiallyChecked)
        state = isChecked(row) ? Qt::Unchecked : Qt::Checked;
    m_model->setData(m_model->index(row, CheckColumn), int(state), Qt::CheckStateRole);
    // Moves with every call, so after a Shift range from row 2 to row 5 the anchor is row 5.
    m_anchor = row;
}

void GameList::toggleCurrentSelected()
{
    if (currentIndex().isValid())
        setChecked(currentIndex().row(), Qt::PartiallyChecked);
}

void GameList::sectionClicked(int column)
{
    if (column == CheckColumn) {
        // The header has moved its indicator: put the sort's back.
        horizontalHeader()->setSortIndicator(m_sortColumn > 0 ? m_sortColumn : -1, m_sortOrder);
        selectOrUnselectAll();
        return;
    }
    sortByColumn(column);
}

void GameList::sortByColumn(int column)
{
    // An unreadable database keeps its order, so the arrow, which a header click has already
    // moved, goes back to the last sort.
    if (!database()->canRead()) {
        horizontalHeader()->setSortIndicator(m_sortColumn > 0 ? m_sortColumn : -1, m_sortOrder);
        return;
    }
    column = column == 0 ? NumberColumn : column;
    // On a click the header flips its arrow before it signals, so for the column already sorted
    // the new order is read from there. Another column starts with its first order: coming from
    // column 1, a click on column 5 sorts descending and a second click ascending.
    const Qt::SortOrder order
        = column == m_sortColumn ? horizontalHeader()->sortIndicatorOrder() : firstOrder(column);
    horizontalHeader()->setSortIndicator(column, order);
    m_sortColumn = column;
    m_sortOrder = order;
    m_model->sort(column, order);
}

void GameList::moveSelection()
{
    // After a move the rows follow no column. 0 matches no sortable column, so the next header
    // click starts with that column's first order, and section -1 removes the arrow.
    m_sortColumn = 0;
    horizontalHeader()->setSortIndicator(-1, m_sortOrder);
    // The target is the game number that prepareMenu stored in the action, so the menu must be
    // prepared first; it is 0 when the menu was opened off the rows.
    m_model->reorderGames(m_moveSelection->data().toInt(), m_model->selection());
    clearSelection();
}

void GameList::filterChanged()
{
    // Row numbers mean other games after a reset, so the anchor returns to the first row. The
    // current game is found again by its number and becomes 0 if it has left the filter.
    m_anchor = 0;
    setCurrentGame(m_currentGame);
    emit filterTitleChanged(filterTitle());
}

QString GameList::filterTitle() const
{
    const Database *base = database();
    const int all = int(base->size());
    const qint64 shown = m_model->filter().size();
    if (shown == all)
        return tr("Database %1: all/%Ln games", "%Ln is number of games in database", all).arg(base->name());
    // tr has already put the total in place of %Ln. The arg calls then fill the lowest marker
    // left, first the name and then the shown count, which %L2 groups by the locale.
    return tr("Database %1: %L2/%Ln games", "%2 is number of games in filter, %Ln - in database", all)
        .arg(base->name())
        .arg(shown);
}

void GameList::adjustColumnsWidth()
{
    const int digits = int(QString::number(database()->size()).size());
    // Only the number of digits matters, so growth from 100 to 999 games leaves the columns alone
    // and the 1000th game sets them anew.
    if (digits == m_digits)
        return;
    m_digits = digits;
    // At least two digits are assumed and three more added: 12345 games give eight nines, and an
    // empty database gives five. The run fills the entry of the number column in the list below,
    // which has one entry for each of the columns 0 to 13.
    const QString run(qMax(digits, 2) + 3, QLatin1Char('9'));
    setColumnSizes(QStringLiteral("|X|,%1,*,2999,*,2999,*,*,123.12,2006.09.09,1-0,A34a,222,CVT").arg(run));
}

void GameList::gameClicked(const QModelIndex &index)
{
    // A click in the check column only changes the mark and must not load a game.
    if (!index.isValid() || index.column() == CheckColumn)
        return;
    const int game = gameAt(index.row());
    if (game == 0 || game == m_currentGame)
        return;
    // Set before the signal, so another click on the same row requests nothing.
    m_currentGame = game;
    emit actionRequested(Action(ActionKey::LoadGameByNumberInternal, game));
}

void GameList::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    // A right press stops here, so opening the menu changes neither the current row nor the check
    // marks.
    if (event->button() == Qt::RightButton)
        return;
    const int row = index.row();
    if (event->modifiers() & Qt::ShiftModifier) {
        if (row == m_anchor)
            return;
        // The whole range takes the opposite of the clicked row's state. With the anchor at 2 and
        // row 5 unchecked, rows 2 to 5 all become checked, both ends included.
        const Qt::CheckState state = isChecked(row) ? Qt::Unchecked : Qt::Checked;
        // Fixed before the loop, because setChecked moves m_anchor with each row.
        const int step = row > m_anchor ? 1 : -1;
        for (int r = m_anchor; r != row + step; r += step)
            setChecked(r, state);
        return;
    }
    // Qt maps the Command key of macOS to ControlModifier.
    if ((event->modifiers() & Qt::ControlModifier) || index.column() == CheckColumn) {
        setChecked(row, Qt::PartiallyChecked);
        return;
    }
    // A plain press goes to the base class, whose clicked signal then leads to gameClicked.
    TableView::mousePressEvent(event);
}

void GameList::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Over the check column or off the rows the base class sees no movement, so a drag there does
    // not change the current row.
    if (index.isValid() && index.column() >= NumberColumn)
        TableView::mouseMoveEvent(event);
}

QAction *GameList::createAction(const QString &text)
{
    auto *action = new QAction(text, this);
    // The menu shows the widget's own action list, so the order of creation is the order of the
    // entries.
    addAction(action);
    return action;
}

QAction *GameList::createAction(const QString &text, ActionKey key)
{
    QAction *action = createAction(text);
    connect(action, &QAction::triggered, this, [this, key] { emit actionRequested(Action(key)); });
    return action;
}

void GameList::addSeparator()
{
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    addAction(separator);
}

// The zero counts in the texts are placeholders until prepareMenu fills in the real ones.
void GameList::createActions()
{
    m_selectAll = createAction(tr("Select all games"));
    connect(m_selectAll, &QAction::triggered, this, &GameList::selectAll);
    m_clearSelection = createAction(tr("Clear selection"));
    connect(m_clearSelection, &QAction::triggered, this, &GameList::clearSelection);
    m_reverseSelection = createAction(tr("Reverse selection"));
    connect(m_reverseSelection, &QAction::triggered, this, &GameList::reverseSelection);
    m_filterSelection = createAction(tr("Set filter to selection"));
    connect(m_filterSelection, &QAction::triggered, this, [this] {
        GameSet selection = m_model->selection();
        // The smaller set keeps the description of the filter it was chosen from.
        selection.setDescription(filter().description());
        setFilter(selection, true);
    });
    m_moveSelection = createAction(tr("Move %Ln selected games after game %1", nullptr, 0));
    connect(m_moveSelection, &QAction::triggered, this, &GameList::moveSelection);
    m_removeSelection = createAction(tr("Remove selected games from the filter"));
    connect(m_removeSelection, &QAction::triggered, this, [this] {
        GameSet rest = filter();
        rest.remove(m_model->selection());
        setFilter(rest, true);
    });
    addSeparator();
    m_deleteGame = createAction(tr("Mark current game for deletion"), ActionKey::DeleteGame);
    m_deleteGames = createAction(tr("Mark %Ln games for deletion", nullptr, 0), ActionKey::DeleteGames);
    m_restoreGame = createAction(tr("Restore current game"), ActionKey::RestoreGame);
    m_restoreGames = createAction(tr("Restore %Ln games", nullptr, 0), ActionKey::RestoreGames);
    addSeparator();
    m_copy = createAction(tr("Copy current game to clipboard"), ActionKey::Copy);
    m_paste = createAction(tr("Paste"), ActionKey::Paste);
    m_commonTags = createAction(tr("Edit common tags for selected games"), ActionKey::EditCommonTags);
}

// Must run before each showing of the menu, because the texts, the visibility and the move target
// depend on the checked games, the current row and the game under the pointer.
void GameList::prepareMenu(QPoint point)
{
    const int n = selectedCount();
    const int r = m_model->rowCount();
    const int g = gameAt(indexAt(point).row());
    // Refers to the current row, not to the row under the pointer. While there are rows, just one
    // of the two single-game entries, mark or restore, is visible.
    const bool deleted = currentIndex().isValid() && database()->isDeleted(gameAt(currentIndex().row()));
    m_selectAll->setVisible(n != r);
    for (QAction *action : {m_clearSelection, m_reverseSelection, m_filterSelection, m_moveSelection, m_removeSelection})
        action->setVisible(n > 0);
    m_moveSelection->setText(tr("Move %Ln selected games after game %1", nullptr, n).arg(g));
    m_moveSelection->setData(g);
    m_copy->setText(n > 0 ? tr("Copy %Ln games to clipboard", nullptr, n) : tr("Copy current game to clipboard"));
    if (Clipboard *clipboard = Services::clipboard()) {
        clipboard->configurePasteAction(m_paste, database());
        m_paste->setVisible(m_paste->isEnabled());
    } else {
        m_paste->setVisible(false);
    }
    m_commonTags->setVisible(n > 0);
    m_deleteGame->setVisible(r > 0 && !deleted);
    m_restoreGame->setVisible(r > 0 && deleted);
    const int state = selectionCheckState();
    m_deleteGames->setText(tr("Mark %Ln games for deletion", nullptr, n));
    m_restoreGames->setText(tr("Restore %Ln games", nullptr, n));
    // With three games checked and one of them marked deleted the state is 1 and both entries
    // show; with all three marked it is 2 and only the restore entry remains.
    m_deleteGames->setVisible(n > 0 && state != 2);
    m_restoreGames->setVisible(n > 0 && state != 0);
}

void GameList::contextMenuEvent(QContextMenuEvent *event)
{
    // indexAt expects viewport coordinates, so the global position is converted.
    prepareMenu(viewport()->mapFromGlobal(event->globalPos()));
    // The menu lives only for this call, but the actions belong to the list and survive it.
    QMenu menu(this);
    menu.addActions(actions());
    menu.exec(event->globalPos());
}

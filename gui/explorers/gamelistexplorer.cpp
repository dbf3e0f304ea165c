/*
 * Places a search box above a GameList and connects both to the title bar and the tab. Filters set
 * from outside pass through setStableFilter, which brings the box, the list and an existing filter
 * dialog into step before it emits filterChanged. Title-bar clicks, checklist toggles and keyboard
 * actions arrive in separate handlers, which act on the list or send an action request to the tab.
 * The hidden columns are also kept as a set, from which the configuration is written.
 */
#include "gamelistexplorer.h"

#include "filterdialog.h"
#include "gamelist.h"

#include <zereztab.h>

#include <configuration.h>
#include <database.h>
#include <databaseprotection.h>
#include <filtermodel.h>
#include <log.h>
#include <messagedialog.h>
#include <searchedit.h>
#include <services.h>
#include <titlebar.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Checklist entry 0 stands for column 2 and entry 11 for column 13. Columns 0 and 1, the check
// marks and the game numbers, have no entry and so cannot be hidden here.
constexpr int FirstListedColumn = 2;
constexpr int LastListedColumn = 13;
constexpr int AppendPosition = 1000;

} // namespace

GameListExplorer::GameListExplorer(ZerezTab *tab)
    : AbstractExplorer(tab, HideOnClose)
{
    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(6, 6, 6, 6);
    setWidget(content);

    m_search = new SearchEdit(tab->database(), content);
    setFocusProxy(m_search);
    connect(m_search, &SearchEdit::search, this, &GameListExplorer::search);
    m_search->hide();
    layout->addWidget(m_search);

    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The shortcut works from anywhere in the window, so it is enabled only while the list is
    // maximized; otherwise it would take Escape from other widgets.
    m_escape->setContext(Qt::WindowShortcut);
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, [this] {
        if (m_maximized)
            titleBar()->clickButton(IconRestore);
    });

    m_list = new GameList(tab->database(), content);
    layout->addWidget(m_list);

    connect(m_list, &GameList::filterTitleChanged, titleBar(), &QWidget::setWindowTitle);
    // The list's requests are emitted again as the panel's own, so a single connection to the tab
    // carries both.
    connect(m_list, &GameList::actionRequested, this, &AbstractExplorer::actionRequested);
    // The title also counts the whole database, so it must follow the size even when the filter
    // stays the same.
    connect(tab->database(), &Database::sizeChanged, this, &GameListExplorer::updateTitle);
    connect(this, &AbstractExplorer::actionRequested, tab, &ZerezTab::handleAction);
    connect(this, &TitledWidget::closed, this, [this] { emit actionRequested(Action(ActionKey::ToggleGameList, 0)); });

    TitleBar *bar = titleBar();
    bar->addButton(IconManage, tr("Manage database"), AppendPosition);
    bar->addButton(IconDelete, tr("Delete/restore selected games"), AppendPosition);
    bar->addButton(IconStatistics, tr("Show filter statistics"), AppendPosition);
    bar->addButton(IconReverse, tr("Reverse filter"), AppendPosition);
    bar->addButton(IconReset, tr("Reset filter"), AppendPosition);
    bar->addButton(IconQuickSearch, tr("Quick search"), AppendPosition);
    bar->addToggleButton(IconRestore, IconMaximize, tr("Maximize/restore"), AppendPosition, false);
    QList<QString> columns;
    // Adding the columns in ascending order without gaps is what lets titlebarMenuToggled compute
    // a column from an entry's index.
    for (int column = FirstListedColumn; column <= LastListedColumn; ++column)
        columns.append(m_list->model()->headerData(column, Qt::Horizontal).toString());
    // Comes after the last column, so it shifts no index.
    columns.append(QStringLiteral("-"));
    bar->addChecklistButton(IconColumns, tr("Show/hide columns"), columns, AppendPosition);
    bar->checkMenuItems(IconColumns, true);
    bar->addMenuItem(IconColumns, tr("Show all columns"), -1);
    // Gives the panel its first title without waiting for a change of filter or size.
    updateTitle();
    setAcceptDrops(false);
}

GameListExplorer::~GameListExplorer()
{
    // Only the height is worth keeping, so the width is a constant. A height of 0 is not stored,
    // since sizeHint would hand it back next time.
    if (height() > 0)
        Services::configuration()->setValue(Configuration::geometryGameList, QSize(200, height()));
}

QSize GameListExplorer::sizeHint() const
{
    return Services::configuration()->value(Configuration::geometryGameList).toSize();
}

void GameListExplorer::resizeEvent(QResizeEvent *event)
{
    m_escape->setEnabled(m_maximized);
    AbstractExplorer::resizeEvent(event);
}

void GameListExplorer::updateTitle()
{
    titleBar()->setWindowTitle(m_list->filterTitle());
}

QString GameListExplorer::filterTitle() const
{
    return m_list->filterTitle();
}

void GameListExplorer::setFilter(const GameSet &filter)
{
    setStableFilter(filter, false);
}

// All filters from outside end here, and setFilter is the variant that sorts.
void GameListExplorer::setStableFilter(const GameSet &filter, bool keepOrder)
{
    // The text in the box belongs to an earlier search and would not describe the new filter.
    m_search->clearEditText();
    m_list->setFilter(filter, !keepOrder);
    // The dialog exists only after its first use; until then there is nothing to update, as
    // filterDialog creates it with the list's filter of that moment.
    if (m_filterDialog)
        m_filterDialog->setFilter(filter);
    // Comes last, so that receivers who ask for the filter get the new one.
    emit filterChanged();
}

GameSet GameListExplorer::filter() const
{
    return m_list->filter();
}

GameSet GameListExplorer::selectedGames() const
{
    return m_list->selectedGames();
}

int GameListExplorer::selectedCount() const
{
    return m_list->selectedCount();
}

int GameListExplorer::selectionCheckState() const
{
    return m_list->selectionCheckState();
}

GameSet GameListExplorer::sortedDatabase() const
{
    return m_list->sortedDatabase();
}

int GameListExplorer::selectGame(int game)
{
    return m_list->setCurrentGame(game);
}

void GameListExplorer::resetSortOrder()
{
    // Whatever the current column and order: game numbers ascending.
    m_list->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    // If column 1 is already the sorted one, sortByColumn takes the order from the arrow, which is
    // why the arrow is set first. From any other column the first order of column 1 is ascending
    // anyway.
    m_list->sortByColumn(1);
}

bool GameListExplorer::isDefaultSortOrder() const
{
    return m_list->isDefaultSortOrder();
}

void GameListExplorer::setFilterModel(FilterModel *model)
{
    m_list->setFilterModel(model);
}

void GameListExplorer::toggleSearch()
{
    if (m_search->isVisible()) {
        m_search->hide();
        return;
    }
    m_search->show();
    // An empty box offers the first entry of the search history; value(0) gives an empty string
    // when there is none.
    if (m_search->currentText().isEmpty()) {
        const QStringList history = Services::configuration()->list(Configuration::searchHistory);
        m_search->setEditText(history.value(0));
    }
    // With the text selected, typing replaces it at once.
    if (QLineEdit *edit = m_search->lineEdit())
        edit->selectAll();
    m_search->setFocus();
}

FilterDialog *GameListExplorer::filterDialog()
{
    if (!m_filterDialog) {
        // Created on first use and owned by the panel. Its showGames leaves as the same search
        // signal that the box uses, so the receiver handles both alike.
        m_filterDialog = new FilterDialog(m_list->filter(), this);
        connect(m_filterDialog, &FilterDialog::showGames, this, &GameListExplorer::search);
    }
    return m_filterDialog;
}

void GameListExplorer::showFilterStatistics()
{
    // The statistics need the index, so while it is unavailable the user gets a message instead of
    // the dialog.
    if (!m_list->database()->isIndexAvailable()) {
        MessageDialog::warning(DatabaseProtection::lockMessage(DatabaseProtection::Indexing), tr("Error"));
        return;
    }
    filterDialog()->exec();
}

void GameListExplorer::editCommonTags()
{
    emit actionRequested(Action(ActionKey::EditCommonTags));
}

// The panel records only the state and the shortcut; the change of layout is left to the receivers
// of maximized.
void GameListExplorer::setMaximized(bool on)
{
    m_maximized = on;
    m_escape->setEnabled(on);
    emit maximized(on);
}

void GameListExplorer::titlebarButtonClicked(FontAwesomeIcon icon)
{
    switch (icon) {
    case IconManage:
        emit actionRequested(Action(ActionKey::ManageDatabase));
        break;
    case IconDelete:
        emit actionRequested(Action(ActionKey::DeleteGames));
        break;
    case IconStatistics:
        showFilterStatistics();
        break;
    case IconReverse:
        // The list's own change: the box, the statistics and the tab keep theirs.
        m_list->setFilter(m_list->filter().complement(), true);
        break;
    case IconReset:
        // Unlike the reversal, this takes the full path: the search box is cleared and
        // filterChanged is emitted.
        setFilter(GameSet::allGames(m_list->database()));
        break;
    case IconQuickSearch:
        toggleSearch();
        break;
    case IconMaximize:
        setMaximized(true);
        break;
    case IconRestore:
        setMaximized(false);
        break;
    default:
        AbstractExplorer::titlebarButtonClicked(icon);
        break;
    }
}

void GameListExplorer::titlebarMenuToggled(FontAwesomeIcon icon, int index, bool checked)
{
    if (icon != IconColumns)
        return;
    // -1 is the index given to "Show all columns" in the constructor.
    if (index == -1) {
        titleBar()->checkMenuItems(IconColumns, true);
        m_hiddenColumns.clear();
        m_list->showAllColumns();
        return;
    }
    const int column = index + FirstListedColumn;
    // Rejects entries that are no column: the dash after the last one has index 12, which would be
    // column 14.
    if (column < FirstListedColumn || column > LastListedColumn)
        return;
    m_list->setColumnHidden(column, !checked);
    if (checked)
        m_hiddenColumns.remove(column);
    else
        m_hiddenColumns.insert(column);
}

void GameListExplorer::saveConfiguration(TextConfiguration &configuration) const
{
    // Asks whether the panel itself was hidden. isVisible would also be false whenever the parent
    // is not on screen, and the panel would be saved as hidden.
    if (!isVisibleTo(parentWidget()))
        configuration.setValue(QStringLiteral("hidden"), QStringLiteral("true"));
    // With all columns shown nothing is written, and restoreConfiguration reads the missing value
    // as an empty list.
    if (!m_hiddenColumns.isEmpty()) {
        QList<int> columns = m_hiddenColumns.values();
        // A QSet has no fixed order; sorting makes the same set give the same text, so 9 and 3 are
        // saved as "3,9".
        std::sort(columns.begin(), columns.end());
        QStringList parts;
        for (int column : columns)
            parts.append(QString::number(column));
        configuration.setValue(QStringLiteral("hiddencolumns"), parts.join(QLatin1Char(',')));
    }
}

void GameListExplorer::restoreConfiguration(const TextConfiguration &configuration)
{
    if (configuration.value(QStringLiteral("hidden"), false).toBool())
        hide();
    // Unchecking entries below must not come back as toggles by the user, because the set and the
    // list are updated directly here. The block lasts until the method returns.
    const QSignalBlocker blocker(titleBar());
    const QStringList parts = configuration.value(QStringLiteral("hiddencolumns")).toString().split(
        QLatin1Char(','), Qt::SkipEmptyParts);
    // Bad parts are skipped one by one: "3,x,20" hides only column 3 and unchecks entry 1.
    for (const QString &part : parts) {
        bool ok = false;
        const int column = part.trimmed().toInt(&ok);
        // Only the columns the checklist lists: others have no entry to uncheck.
        if (!ok || column < FirstListedColumn || column > LastListedColumn)
            continue;
        m_hiddenColumns.insert(column);
        m_list->setColumnHidden(column, true);
        titleBar()->checkMenuItem(IconColumns, column - FirstListedColumn, false);
    }
}

// Returns whether the action was handled here; any other key is logged and left to the caller.
bool GameListExplorer::handleAction(const Action &action)
{
    switch (action.key()) {
    case ActionKey::ShowFilterInformation:
        showFilterStatistics();
        return true;
    case ActionKey::SelectAllGames:
        // Acts as a toggle: when all games are already checked it unchecks them.
        m_list->selectOrUnselectAll();
        return true;
    case ActionKey::ClearGameSelection:
        m_list->clearSelection();
        return true;
    case ActionKey::ReverseGameSelection:
        m_list->reverseSelection();
        return true;
    case ActionKey::ToggleCurrentGame:
        m_list->toggleCurrentSelected();
        return true;
    default:
        Services::log()->warning(LogArea::Shortcut, QStringLiteral("game list ignored action %1").arg(action.text()));
        return false;
    }
}

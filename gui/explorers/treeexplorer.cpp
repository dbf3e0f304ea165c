/*
 * Shows the moves found for the board's position in a chosen database, searched on a worker
 * thread. The source is the tab's own database or another open one, taken whole or through its
 * tab's filter. selectSource() sets it and starts a search, while setDatabase() sees to it that
 * later changes search again. startSearch() numbers each request, and searchDone() accepts only
 * the result with the latest number. A source that closes, or is not open yet, is remembered by
 * file name until it opens.
 */
#include "treeexplorer.h"

#include "gamelistexplorer.h"
#include "gamesetdialog.h"
#include "zereztab.h"

#include <shortcutmap.h>

#include <database.h>
#include <databaselist.h>
#include <movedatatablemodel.h>
#include <openingtree.h>
#include <titlebar.h>

#include <QThread>

namespace {

const FontAwesomeIcon DatabaseIcon = FontAwesomeIcon(0xF1C0);
const FontAwesomeIcon FilterIcon = FontAwesomeIcon(0xF002);
const FontAwesomeIcon BrowseIcon = FontAwesomeIcon(0xF07C);
const FontAwesomeIcon MenuIcon = FontAwesomeIcon(0xF0C9);
const FontAwesomeIcon SetFilterIcon = FontAwesomeIcon(0xF0B0);

ZerezTab *tabOf(const Database *database)
{
    return dynamic_cast<ZerezTab *>(ZerezTab::openDatabases()->tab(database));
}

} // namespace

TreeExplorer::TreeExplorer(ZerezTab *tab, const QString &settings)
    : MoveTableExplorer(tab)
    , m_database(tab->database())
    , m_tree(new OpeningTree(GameSet::allGames(m_database)))
    , m_thread(new QThread)
{
    m_thread->setObjectName(QStringLiteral("TQPPro TreeExplorer"));
    m_thread->start(QThread::InheritPriority);
    // From here on, queued calls to the tree run on the worker. The tree has no parent, as
    // moveToThread() requires, so the destructor deletes it.
    m_tree->moveToThread(m_thread);

    titleBar()->addToggleButton(DatabaseIcon, FilterIcon, tr("Toggle between filter and database tree"), 0, true);
    // A button with a key names the key in its tool tip itself.
    const QKeySequence browseKey = ShortcutMap::inForce()->shortcut(Action(ActionKey::ShowTreeGames));
    if (browseKey.isEmpty())
        titleBar()->addButton(BrowseIcon, tr("Browse games"), 1000);
    else
        titleBar()->addButton(BrowseIcon, tr("Browse games"), browseKey, 1000);
    titleBar()->addMenuButton(MenuIcon, tr("Select database to display"), {}, -1, 1000);
    connect(titleBar(), &TitleBar::menuToShow, this, [this](FontAwesomeIcon icon) {
        if (icon == MenuIcon)
            updateMenu();
    });

    setDelay(150);
    toggleSection(PlaySection, false);

    // The signal may come from the worker; queued, it is handled on this object's thread, where
    // the table can be changed.
    connect(m_tree, &OpeningTree::searchDone, this, &TreeExplorer::searchDone, Qt::QueuedConnection);

    settingsFromText(settings);
    // The remembered database may be open already, and then no opened signal would come for it.
    if (!m_pending.isEmpty())
        checkPending(ZerezTab::openDatabases()->findFilename(m_pending));
    // Still true when nothing else was restored: the title, the filter and the watch have yet to
    // be set up for the own database.
    if (m_tree->database() == m_database)
        selectSource(m_database);
    updatePosition();
}

TreeExplorer::~TreeExplorer()
{
    // A running search stops at its next check; the thread is then waited for.
    m_tree->prepareNewSearch();
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    // Safe to delete from this thread only because the worker has ended.
    delete m_tree;
}

bool TreeExplorer::isLocalDatabase() const
{
    return m_tree->database() == m_database;
}

bool TreeExplorer::isFilterMode() const
{
    // The toggle button itself holds the mode: disabled means the filter. A missing button counts
    // as all games.
    const DockButton *toggle = titleBar()->findButton(DatabaseIcon);
    return toggle && !toggle->isEnabled();
}

void TreeExplorer::updateMenu()
{
    // These two entries come before the listed databases, which is why titlebarMenuClicked()
    // subtracts 2 from the index.
    QStringList entries {tr("Current database"), QStringLiteral("-")};
    m_menuDatabases.clear();
    int checked = 0;
    for (Database *database : ZerezTab::openDatabases()->databases()) {
        if (!database || database == m_database)
            continue;
        // The size before the entry is added is the place it will get, 2 for the first listed
        // database. Without a match, 0 marks the own one.
        if (database == m_tree->database())
            checked = int(entries.size());
        entries << database->name();
        m_menuDatabases << database;
    }
    titleBar()->updateMenu(MenuIcon, entries, checked);
}

void TreeExplorer::titlebarMenuClicked(FontAwesomeIcon icon, int index)
{
    if (icon != MenuIcon)
        return;
    // Two open databases may share a name: the entry's place tells them apart. A database
    // closed since the menu was built means the own database.
    const int place = index - 2;
    // Index 3 is place 1, the second listed database. Index 0 gives -2 and so the own database.
    Database *chosen = place >= 0 && place < m_menuDatabases.size() ? m_menuDatabases.at(place).data() : nullptr;
    selectSource(chosen ? chosen : m_database);
}

void TreeExplorer::selectSource(const QString &name)
{
    Database *database = ZerezTab::openDatabases()->findName(name);
    selectSource(database ? database : m_database);
}

void TreeExplorer::selectSource(Database *database)
{
    // Null keeps the present source and only applies the mode again, as the toggle button needs.
    if (!database)
        database = m_tree->database();
    setDatabase(database);
    const bool local = database == m_database;
    if (!isFilterMode()) {
        m_tree->setFilter(GameSet::allGames(database));
        m_tree->setSearchScope(OpeningTree::AllGames);
        titleBar()->setWindowTitle(local ? tr("Tree: all games") : tr("Tree of %1: all games").arg(database->name()));
    } else {
        const ZerezTab *tab = tabOf(database);
        // A database without a ZerezTab has no filter to take, so all its games are used.
        const GameSet filter = tab ? tab->filter() : GameSet::allGames(database);
        m_tree->setFilter(filter);
        m_tree->setSearchScope(OpeningTree::FilterGames);
        const QString description = filter.description().toString();
        titleBar()->setWindowTitle(local ? tr("Tree: %1").arg(description)
                                         : QStringLiteral("Tree of %1: %2").arg(database->name(), description));
    }
    titleBar()->update();
    // The filter button hands the found games to the own tab, so it is offered only for that tab's
    // database.
    if (local)
        titleBar()->addButton(SetFilterIcon, tr("Set filter"), 2);
    else
        titleBar()->removeButton(SetFilterIcon);
    startSearch();
}

void TreeExplorer::setDatabase(Database *database)
{
    // Everything that listened to the previous source goes with its watch object. It may be
    // the sender of this very call (its tab closing), so it is deleted later and disowned now.
    if (m_sourceWatch)
        m_sourceWatch->deleteLater();
    QObject *watch = m_sourceWatch = new QObject(this);
    if (!database)
        return;
    // The old watch lives until its delayed deletion, so a late signal could still arrive through
    // it; the comparison ignores it.
    const auto search = [this, watch] {
        if (watch == m_sourceWatch)
            startSearch();
    };
    // Until the index is ready startSearch() only shows a message; this signal then fills the
    // table.
    if (!database->isIndexAvailable())
        connect(database, &Database::indexAvailable, watch, search);
    if (database != m_database) {
        if (DatabaseTab *tab = ZerezTab::openDatabases()->tab(database)) {
            // Copied now, so that the closing handler need not ask the database for it.
            const QString fileName = database->filename();
            tab->onAboutToClose(watch, [this, watch, fileName] {
                if (watch != m_sourceWatch)
                    return;
                // Remembering the name before falling back lets the source return when its file is
                // opened again.
                setPending(fileName);
                selectSource(m_database);
                // A search of the closing database may still be reading it: wait for the
                // worker to reach the searches queued after it.
                QMetaObject::invokeMethod(m_tree, [] { }, Qt::BlockingQueuedConnection);
            });
        }
    }
    connect(database, &Database::gameChanged, watch, search);
    connect(database, &Database::sizeChanged, watch, search);
    if (database == m_database)
        connect(database, &Database::gamesChanged, watch, search);
}

void TreeExplorer::setPending(const QString &fileName)
{
    // An unchanged name keeps its connection; otherwise the old one is cut first, so there is
    // never more than one.
    if (fileName == m_pending)
        return;
    m_pending = fileName;
    disconnect(m_openedConnection);
    if (!m_pending.isEmpty())
        m_openedConnection = connect(ZerezTab::openDatabases(), &DatabaseList::opened, this, &TreeExplorer::checkPending);
}

void TreeExplorer::checkPending(Database *database)
{
    if (database && database->filename() == m_pending) {
        selectSource(database);
        // Clearing the name also stops listening for opened databases.
        setPending(QString());
    }
}

void TreeExplorer::startSearch()
{
    if (!hasPosition())
        return;
    Database *database = m_tree->database();
    // If one of the returns below is taken, the late result of an earlier search must not replace
    // the message.
    m_searchNumber = 0;
    if (!database || !database->isIndexAvailable()) {
        setEmptyMessage(tr("[Search index not ready]"), true);
        return;
    }
    if (!database->canRead()) {
        setEmptyMessage(tr("[The database is busy]"), true);
        return;
    }
    setEmptyMessage(tr("[No games found]"), false);
    const int number = m_searchNumber = m_tree->prepareNewSearch();
    // The worker gets its own copy, as the board may move on before the queued call runs.
    const Board board = position();
    emit startTreeSearch(number);
    QMetaObject::invokeMethod(m_tree, [tree = m_tree, number, board] { tree->setPosition(number, board); },
        Qt::QueuedConnection);
}

void TreeExplorer::searchDone()
{
    // Only the outcome of the search for the position on show: one that a newer search has
    // overtaken, or that arrives after the board moved on, would show another position's rows.
    if (m_tree->isBusy() || isPositionPending() || m_tree->finishedSearch() != m_searchNumber)
        return;
    setMoves(m_tree->moves());
}

void TreeExplorer::rowClicked(const QModelIndex &index)
{
    // The move column plays the move through the base class; the other columns lead to a game.
    if (index.column() == MoveSection || !m_database) {
        MoveTableExplorer::rowClicked(index);
        return;
    }
    const int game = index.data(Qt::UserRole).toInt();
    const Move move = this->move(index);
    if (game == 0 || !move.isLegal())
        return;
    // The row's move is played first, so the game opens at the position after it.
    loadGame(m_tree->database(), game, position().after(move));
}

void TreeExplorer::loadGame(Database *database, int game, const Board &position)
{
    ZerezTab *tab = tabOf(database);
    if (!tab)
        return;
    tab->handleAction(Action(ActionKey::LoadGameByNumberInternal, game, position.toFen()));
    emit tab->activate();
}

void TreeExplorer::browseGames()
{
    const GameSet games = m_tree->games();
    if (games.isEmpty()) {
        emit actionRequested(Action(ActionKey::Notify, tr("No games to browse.")));
        return;
    }
    GameSetDialog dialog(games, this);
    dialog.handleAction(Action(ActionKey::FlipBoard, tab()->isActionChecked(ActionKey::FlipBoard) ? 1 : 0));
    Database *database = m_tree->database();
    dialog.addLoadButton(isLocalDatabase() ? tr("Load") : tr("Load in '%1' tab").arg(database->name()));
    // The board may change while the dialog is open; the games belong to the position held here.
    const Board searched = position();
    connect(&dialog, &GameSetDialog::pasteGames, this, &TreeExplorer::pasteGames);
    connect(&dialog, &GameSetDialog::loadGame, this,
        [this, database, searched](int game) { loadGame(database, game, searched); });
    dialog.exec();
}

void TreeExplorer::titlebarButtonClicked(FontAwesomeIcon icon)
{
    if (icon == DatabaseIcon || icon == FilterIcon) {
        selectSource(nullptr);
        // Using the toggle settles on the present source, so a remembered file no longer takes
        // over when it opens.
        m_pending.clear();
        disconnect(m_openedConnection);
    } else if (icon == BrowseIcon) {
        browseGames();
    } else if (icon == SetFilterIcon) {
        // During a search the set of games is not final.
        if (!m_tree->isBusy())
            emit filterSelected(m_tree->games());
    } else {
        MoveTableExplorer::titlebarButtonClicked(icon);
    }
}

void TreeExplorer::restoreConfiguration(const TextConfiguration &configuration)
{
    // Only the name is noted here; the constructor looks for the database once the settings are
    // read.
    setPending(configuration.value(QStringLiteral("database")).toString());
}

void TreeExplorer::saveConfiguration(TextConfiguration &configuration) const
{
    // A remembered file comes before the present source, so a closed database survives saving. The
    // own database is not written.
    if (!m_pending.isEmpty())
        configuration.setValue(QStringLiteral("database"), m_pending);
    else if (!isLocalDatabase() && m_tree->database())
        configuration.setValue(QStringLiteral("database"), m_tree->database()->filename());
}

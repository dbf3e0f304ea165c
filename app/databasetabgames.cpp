// The database tab's work on many games: importing files, pasting and merging games, the
// duplicate search with its review panel, and cleaning up or reordering the database. The long
// parts run on the global thread pool or in the database's workers and report back by signals.
#include "databasezereztab.h"

#include "clipboard.h"
#include "copyoperation.h"
#include "shellmessages.h"

#include <duplicateexplorer.h>
#include <gamelistexplorer.h>
#include <gameviewexplorer.h>

#include <database.h>
#include <databaselist.h>
#include <databaseprotection.h>
#include <duplicatesearch.h>
#include <filtermodel.h>
#include <gamehistory.h>
#include <importer.h>
#include <mergegame.h>
#include <paths.h>
#include <services.h>
#include <tooldock.h>

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QThreadPool>
#include <QTimer>

// Imports the chosen files into this database on a pool thread. One file that is already open in a
// tab, this one included, refuses the whole import before anything starts.
void DatabaseZerezTab::importFiles()
{
    const QStringList files = ShellMessages::selectFiles(
        Importer::fileMask(), tr("Import database"), QStringLiteral("Import"), Paths::databaseDirectory());
    if (files.isEmpty())
        return;
    for (const QString &file : files) {
        if (DatabaseTab *open = openDatabases()->tab(Paths::canonical(file))) {
            showWarning(tr("The database %1 is already open.").arg(open->database()->name()));
            return;
        }
    }
    // Made without a parent, since the worker function ends its life. Its signals are emitted on
    // the pool thread and reach the tab as queued calls, so the notices are shown on the GUI
    // thread.
    auto *importer = new Importer;
    connect(importer, &Importer::error, this, &ZerezTab::showError);
    const QString name = m_database->name();
    connect(importer, &Importer::imported, this,
        [this, name](int games) { notify(tr("%Ln games imported to '%1'", nullptr, games).arg(name)); });
    const QString description = files.size() == 1
        ? tr("Importing %1 to %2").arg(QFileInfo(files.first()).fileName(), name)
        : tr("Importing %n databases to %1", nullptr, int(files.size())).arg(name);
    Database *database = m_database;
    // Deleted only once the worker is done with it: it still emits after its finished signal.
    QThreadPool::globalInstance()->start([importer, database, files, description] {
        importer->import(database, files, description);
        importer->deleteLater();
    });
}

// Pastes what the clipboard holds by its type. Games arrive as a reference to a database file and
// game numbers, so their source must be open here; a single game or a position is read from the
// text.
void DatabaseZerezTab::paste()
{
    Clipboard *clipboard = Services::clipboard();
    const ClipboardContent content = clipboard->content();
    const QString text = QApplication::clipboard()->text();
    bool pasted = false;
    switch (content.type) {
    case ClipboardContent::Games:
        if (Database *source = openDatabases()->findFilename(content.databaseFile)) {
            // The reference may come from another program: only numbers of the source count.
            const GameSet parsed = GameSet::fromString(source, content.gameSet);
            GameSet set(source);
            // With a source of 500 games, 0 and 501 are dropped while 1 and 500 stay.
            for (int game : parsed)
                if (game >= 1 && game <= source->size())
                    set.append(game);
            pasteGames(set);
        } else {
            showWarning(tr("Cannot paste from closed database '%1'.").arg(content.databaseName));
        }
        // This case has given its own message, so it must not reach the general warning below.
        return;
    case ClipboardContent::OneGame: pasted = pasteGame(text); break;
    case ClipboardContent::Position: pasted = pastePosition(text.trimmed()); break;
    default: break;
    }
    if (!pasted)
        showWarning(tr("No valid game or position in clipboard."));
}

// Copies the games on a pool thread. The message is built beforehand, so the finished signal needs
// nothing more from the source database.
void DatabaseZerezTab::pasteGames(const GameSet &set)
{
    if (set.database() == m_database) {
        showWarning(tr("Cannot paste into the same database"));
        return;
    }
    if (set.isEmpty())
        return;
    const QString message = tr("%Ln games pasted from '%1'", nullptr, int(set.size())).arg(set.database()->name());
    auto *operation = new CopyOperation(set, m_database);
    connect(operation, &CopyOperation::finished, this, [this, message] { notify(message); });
    QThreadPool::globalInstance()->start(operation);
}

// Tries first to append the text to the current game, which keeps its number and gets an undo
// entry. Only if that fails is the text parsed as a game of its own, which replaces the current
// one through addNewGame. In both cases clipboard->game() holds the result of the call just before
// it.
bool DatabaseZerezTab::pasteGame(const QString &text)
{
    Clipboard *clipboard = Services::clipboard();
    if (clipboard->appendTo(m_game, text)) {
        m_game = clipboard->game();
        m_game.goToEnd();
        m_game.setModified(true);
        pushUndo();
        refreshAfterEdit();
        notify(tr("Game from clipboard appended to current"));
        return true;
    }
    if (!clipboard->parseGame(text))
        return false;
    Game game = clipboard->game();
    game.goToEnd();
    if (!addNewGame(game))
        return false;
    notify(tr("Game from clipboard pasted"));
    return true;
}

bool DatabaseZerezTab::pastePosition(const QString &text)
{
    Clipboard *clipboard = Services::clipboard();
    if (!clipboard->parsePosition(text))
        return false;
    Game game = clipboard->game();
    game.goToEnd();
    if (!addNewGame(game))
        return false;
    notify(tr("Position from clipboard pasted"));
    return true;
}

// Puts a game into the tab that is not in the database yet. The old game is settled by queryClose
// first, since it is overwritten here, and a refusal leaves everything as it was.
bool DatabaseZerezTab::addNewGame(const Game &game)
{
    if (!queryClose(Closing))
        return false;
    m_game = game;
    m_game.setModified(true);
    if (m_gameId != 0) {
        m_gameId = 0;
        emit currentGameChanged(0);
    }
    m_gameList->selectGame(0);
    // The undo list starts again with the new game as its entry 0, so undo cannot lead back into
    // the game shown before.
    m_undo.clear();
    m_undoIndex = 0;
    m_savedIndex = 0;
    m_undo.append(m_game);
    refreshAfterEdit();
    return true;
}

void DatabaseZerezTab::mergeGame(const Game &game)
{
    m_game = MergeGame::merge(m_game, game, MergeGame::KeepCurrentMove);
    m_game.setModified(true);
    pushUndo();
    refreshAfterEdit();
    notify(tr("Selected game appended to current"));
}

void DatabaseZerezTab::mergeGames(const GameSet &set)
{
    Database *source = set.database();
    if (!source)
        return;
    // Each game is merged into the result of the one before and pushes its own undo entry, so
    // three games take three undo steps to remove.
    for (int game : set)
        mergeGame(source->game(game));
}

// Searches for duplicates on a pool thread while the database is locked. The queued connection
// brings the result back to the tab's own thread, where the lock is released and the finder
// deleted.
void DatabaseZerezTab::findDuplicates()
{
    // Old flags must go before the lock: under it the database refuses the clearing.
    if (!m_database->deletedGames().isEmpty() && !m_database->toggleAllDeleted(false)) {
        showWarning(m_database->writeLockReason());
        return;
    }
    auto *finder = new DuplicateFinder(m_database, this);
    m_database->lock(DatabaseProtection::Duplicates);
    connect(finder, &DuplicateFinder::finished, this, [this, finder] {
        // The lock must go first: duplicatesFound flags the games, and the database refuses such
        // changes under it.
        m_database->unlock(DatabaseProtection::Duplicates);
        duplicatesFound(finder->duplicates());
        finder->deleteLater();
    }, Qt::QueuedConnection);
    QThreadPool::globalInstance()->start([finder] { finder->find(); });
}

// Shows the duplicates as the new filter, closes older review panels and flags all duplicates for
// deletion at once. The panel that follows can take single flags back.
void DatabaseZerezTab::duplicatesFound(const DuplicateList &list)
{
    if (list.isEmpty()) {
        notify(tr("No duplicate games found"));
        return;
    }
    const GameSet duplicates = list.duplicates();
    m_gameList->setFilter(duplicates);
    for (DuplicateExplorer *old : toolDock()->findChildren<DuplicateExplorer *>()) {
        // deleteLater acts only when control is back in the event loop, so the panel is hidden to
        // vanish at once.
        old->hide();
        old->deleteLater();
    }
    m_database->toggleDeleted(duplicates, true);
    // The review panel is built in a later turn of the event loop: the window answers input
    // and repaints between the two halves instead of waiting for both. A timer, since a queued
    // call would run in the same pass over the posted events, before input and timers.
    const int count = int(duplicates.size());
    QTimer::singleShot(1, this, [this, list, count] { showDuplicates(list, count); });
}

void DatabaseZerezTab::showDuplicates(const DuplicateList &list, int count)
{
    auto *panel = new DuplicateExplorer(this, list);
    panel->setCurrentGame(m_gameId);
    connect(this, &DatabaseZerezTab::currentGameChanged, panel, &DuplicateExplorer::setCurrentGame);
    connect(panel, &AbstractExplorer::filterSelected, m_gameList, &GameListExplorer::setFilter);
    connect(panel, &AbstractExplorer::actionRequested, this, &DatabaseZerezTab::handleAction);
    connect(panel, &DuplicateExplorer::rejected, this, [this](int duplicate) {
        GameSet set = filter();
        // The following game is looked up while the current one is still in the set, as its place
        // there is needed for the step.
        const int next = set.nextPrevious(m_gameId, 1);
        m_database->toggleDeleted(duplicate, false);
        if (set.remove(m_gameId)) {
            m_gameList->setFilter(set);
            setCurrentGame(next, Record);
        }
    });
    connect(panel, &DuplicateExplorer::swapped, this, [this](int original, int duplicate) {
        m_database->toggleDeleted(original, false);
        m_database->toggleDeleted(duplicate, true);
        // Shows the other game of the pair. With original 12 and duplicate 40, a tab on 40 goes to
        // 12 and a tab on 12 goes to 40; the filter entry is replaced to match.
        const int target = m_gameId == original ? duplicate : original;
        GameSet set = filter();
        if (set.replace(m_gameId, target)) {
            m_gameList->setStableFilter(set, true);
            setCurrentGame(target, Record);
        }
    });
    toolDock()->addTool(panel);
    notify(tr("%Ln duplicate games found", nullptr, count));
}

// Removes the flagged games, and in Reorder mode also stores the rest in the order of the list.
// Both renumber the games, so panels with old numbers are closed, and the current game's new
// number is worked out before the database starts, for cleaningFinished to use.
void DatabaseZerezTab::cleanup(CleanupMode mode)
{
    for (DuplicateExplorer *old : toolDock()->findChildren<DuplicateExplorer *>()) {
        old->hide();
        old->deleteLater();
    }
    m_cleanupMode = mode;
    const QSet<int> flagged = m_database->deletedGames();
    int select = 0;
    if (!flagged.contains(m_gameId) && m_gameId != 0) {
        select = m_gameId;
        // Each removed game before the current one moves it down by one: game 10 with 3, 7 and 12
        // flagged becomes 8. A flagged current game keeps select at 0.
        for (int game : flagged)
            if (game < m_gameId)
                --select;
    }
    m_gameList->selectGame(1);
    if (mode == Reorder) {
        const GameSet order = m_gameList->sortedDatabase();
        // The new number of the current game: its place among the games the reorder keeps.
        int place = 0;
        bool found = false;
        for (int game : order) {
            if (game == m_gameId) {
                found = true;
                break;
            }
            if (!flagged.contains(game))
                ++place;
        }
        // In the order 5, 2, 9, 1 with 2 flagged, game 9 has one kept game before it and becomes
        // number 2. A current game that is flagged, unnumbered or not in the order gets 0.
        m_selectAfterCleanup = found && m_gameId != 0 && !flagged.contains(m_gameId) ? place + 1 : 0;
        m_database->removeAndReorder(order);
    } else {
        m_selectAfterCleanup = select;
        m_database->removeDeletedGames();
    }
}

// The numbers are still the old ones, so the list goes back to the current game, which cleanup had
// left for game 1.
void DatabaseZerezTab::cleaningFailed(const QString &message)
{
    m_gameList->selectGame(m_gameId);
    showError(message);
}

// Takes over the new numbering. The history is cleared because its entries are old numbers, and
// the current game gets the number worked out by cleanup, with a signal only if it differs. The
// filter is set before the selection, so that the game is selected in the new list.
void DatabaseZerezTab::cleaningFinished()
{
    m_history->clear();
    if (m_gameId != m_selectAfterCleanup) {
        m_gameId = m_selectAfterCleanup;
        emit currentGameChanged(m_gameId);
    }
    m_gameList->setFilter(GameSet::allGames(m_database));
    m_gameList->selectGame(m_gameId);
    if (m_cleanupMode == Reorder) {
        // The database itself now has the order the list was sorted by, so the list returns to its
        // default.
        m_gameList->resetSortOrder();
        notify(tr("'%1' reordered").arg(m_database->name()));
    } else {
        notify(tr("'%1' cleaned up").arg(m_database->name()));
    }
}

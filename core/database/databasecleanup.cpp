// Deleting games in two stages: games are flagged (kept, numbered, restorable), and a
// clean-up in the background removes the flagged games for good, renumbers the rest 1
// to N (in a new order for a reorder), drops names no game uses, compacts the file and
// makes the search index follow. A backup of the file protects the clean-up: the next
// opening puts it back when the program died in the middle.
#include "database.h"

#include "gameset.h"

#include <log.h>
#include <paths.h>
#include <progressoperation.h>
#include <services.h>
#include <sqldatabase.h>

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Flagging more games than this runs in one transaction.
constexpr qint64 flagBatch = 100;

} // namespace

bool Database::toggleDeleted(const GameSet &set, bool flagged)
{
    if (!canWrite(QStringLiteral("delete")))
        return false;
    if (set.isFull())
        return toggleAllDeleted(flagged);
    QSqlQuery query
        = m_connection->prepare(flagged ? QStringLiteral("INSERT INTO deleted (game_id) VALUES (?)")
                                        : QStringLiteral("DELETE FROM deleted WHERE game_id=?"));
    if (query.lastError().isValid())
        return false;
    const bool batch = m_connection->isAutoCommitting() && set.size() > flagBatch;
    if (batch)
        m_connection->setAutoCommitting(false);
    bool ok = true;
    for (const int game : set) {
        // A flag without its game would flag the game appended under that number later.
        if (game < 1 || game > m_size || m_deleted.contains(game) == flagged)
            continue;
        query.bindValue(0, game);
        if (!query.exec()) {
            m_connection->logQuery(query);
            ok = false;
            break;
        }
        const auto changing = changingMemory();
        if (flagged)
            m_deleted.insert(game);
        else
            m_deleted.remove(game);
    }
    if (batch && !m_connection->setAutoCommitting(true)) {
        // What the set says must be what the table holds.
        logCommitError();
        readDeletedFlags();
        ok = false;
    }
    if (!ok)
        return false;
    setModified(true);
    if (set.size() == 1)
        emit gameChanged(set.first());
    else
        emit gamesChanged();
    return true;
}

bool Database::toggleDeleted(int number, bool flagged)
{
    if (!canWrite(QStringLiteral("delete")))
        return false;
    return toggleDeleted(GameSet::singleGame(this, number), flagged);
}

bool Database::toggleAllDeleted(bool flagged)
{
    if (!canWrite(QStringLiteral("delete")))
        return false;
    if (m_connection->exec(QStringLiteral("DELETE FROM deleted")).lastError().isValid())
        return false;
    {
        const auto changing = changingMemory();
        m_deleted.clear();
    }
    if (flagged) {
        if (m_connection->exec(QStringLiteral("INSERT INTO deleted SELECT game_id FROM games"))
                .lastError()
                .isValid())
            return false;
        QSet<int> flags;
        flags.reserve(m_size);
        for (int game = 1; game <= m_size; ++game)
            flags.insert(game);
        const auto changing = changingMemory();
        m_deleted = std::move(flags);
    }
    setModified(true);
    emit gamesChanged();
    return true;
}

void Database::removeDeletedGames()
{
    if (!canWrite(QStringLiteral("cleanup")))
        return;
    // Taken here, on the database's thread, before the worker touches the connection.
    lock(DatabaseProtection::Cleanup);
    m_workers->cleanup();
}

void Database::removeAndReorder(const GameSet &set)
{
    if (!canWrite(QStringLiteral("reorder")))
        return;
    lock(DatabaseProtection::Cleanup);
    m_workers->reorder(set);
}

void Database::cleanup(const GameSet &set)
{
    // The lock Cleanup keeps everyone else from the connection and from the number of
    // games, the flags and the caches, which only this thread reads until the end.
    m_cleanupOutcome = CleanupOutcome();
    const bool reorder = set.isFull() && !set.isSorted();
    const bool hasDeleted = !m_deleted.isEmpty();
    const bool work = hasDeleted || reorder;
    ProgressOperation progress(this, tr("Cleaning up database %1").arg(m_name),
        work ? 15 + (hasDeleted ? 1 : 0) : 8,
        ProgressOperation::NotCancellable | ProgressOperation::ProcessEvents);

    // A backup left by a crash is older than the file: it is replaced. A database held in
    // memory has no file to protect.
    const bool inMemory = IndexFile::isMemoryPath(m_connection->filename());
    const QString backup = Paths::backupForDatabase(m_connection->filename());
    const bool backedUp = inMemory
        || ((!QFile::exists(backup) || QFile::remove(backup))
            && QFile::copy(m_connection->filename(), backup));
    if (!backedUp) {
        m_cleanupOutcome.error = IOStatus::error(IOStatus::CannotSave, m_filename).errorMessage();
        return;
    }
    progress.nextStep();

    m_connection->setAutoCommitting(false);
    if (!runCleanup(set, progress, reorder, hasDeleted) || !m_connection->setAutoCommitting(true)) {
        if (!m_connection->isAutoCommitting())
            m_connection->rollback();
        Services::log()->error(LogArea::Database,
            QStringLiteral("cleanup of '%1' failed: the database is unchanged").arg(m_name));
        m_cleanupOutcome.error = IOStatus::error(IOStatus::CannotSave, m_filename).errorMessage();
        return;
    }
    // The renumbered games are committed: the backup has done its work, and the index
    // follows them (a crash in between is caught by the index check at the next opening).
    if (!inMemory)
        QFile::remove(backup);
    // The renumbered games' columns are read again, and taken over with the outcome. Passes
    // that began before the clean-up may still run: what they read changes under the lock.
    ++m_columnWrites;
    {
        const auto changing = changingMemory();
        m_gameColumns.clear();
    }
    scanGameColumns();
    if (!m_index.isOpen()) {
        {
            const auto changing = changingMemory();
            m_index.clear();
        }
        m_index.removeFile();
    } else if (reorder || hasDeleted) {
        QList<GameSignature> signatures = reorder ? m_index.reordered(set, m_deleted) : m_index.without(m_deleted);
        if (signatures.size() != m_index.size() || reorder) {
            {
                const auto changing = changingMemory();
                m_index.adopt(std::move(signatures));
            }
            m_index.rewrite();
        }
    }
    progress.nextStep();
    m_cleanupOutcome.size = m_connection->queryToCount(QStringLiteral("SELECT MAX(game_id) FROM games"));
    m_cleanupOutcome.done = true;
    // Compacting is not part of the change: a failure only leaves the file larger.
    m_connection->exec(QStringLiteral("VACUUM"));
    // The names are read again here, under the lock, rather than on the database's thread.
    m_tagCaches.retrieve();
    progress.finish();
}

// The clean-up's changes to the file, inside one transaction; false at the first
// statement that fails.
bool Database::runCleanup(const GameSet &set, ProgressOperation &progress, bool reorder, bool hasDeleted)
{
    const auto run
        = [this](const QString &statement) { return !m_connection->exec(statement).lastError().isValid(); };
    const bool work = hasDeleted || reorder;
    if (work) {
        if (!run(QStringLiteral("DROP INDEX IF EXISTS white_index"))
            || !run(QStringLiteral("DROP INDEX IF EXISTS black_index"))
            || !run(QStringLiteral("DROP INDEX IF EXISTS site_index")))
            return false;
        progress.nextStep();
        if (hasDeleted) {
            if (!run(QStringLiteral("DELETE FROM games WHERE games.game_id IN (SELECT game_id FROM deleted)"))
                || !run(QStringLiteral("DELETE FROM deleted")))
                return false;
            progress.nextStep();
        }
        if (!run(QStringLiteral("CREATE TABLE neworder (new INTEGER PRIMARY KEY, old INTEGER)")))
            return false;
        qint64 offset = 0;
        if (reorder) {
            // New numbers in the set's order, written in the order of the old numbers.
            std::vector<std::pair<int, int>> mapping;
            mapping.reserve(std::size_t(set.size()));
            int next = 0;
            for (const int game : set) {
                if (!hasDeleted || !m_deleted.contains(game))
                    mapping.emplace_back(game, ++next);
            }
            std::sort(mapping.begin(), mapping.end());
            QSqlQuery insert = m_connection->prepare(QStringLiteral("INSERT INTO neworder VALUES (?, ?)"));
            for (const auto &[old, number] : mapping) {
                insert.bindValue(0, number);
                insert.bindValue(1, old);
                if (!insert.exec()) {
                    m_connection->logQuery(insert);
                    return false;
                }
            }
            offset = m_size + 1;
        } else if (!run(QStringLiteral(
                       "INSERT INTO neworder SELECT NULL, game_id FROM games ORDER BY game_id"))) {
            return false;
        }
        progress.nextStep();
        if (!run(QStringLiteral("CREATE INDEX neworderindex ON neworder(old)")))
            return false;
        progress.nextStep();
        // With an offset every game first moves above every number in use, so no two rows
        // ever share a number; without one the numbers only decrease.
        if (!run(QStringLiteral("UPDATE games SET game_id=(SELECT new+%1 FROM neworder WHERE old=game_id)")
                     .arg(offset)))
            return false;
        if (offset > 0 && !run(QStringLiteral("UPDATE games SET game_id=game_id-%1").arg(offset)))
            return false;
        progress.nextStep();
        if (!run(QStringLiteral("DROP INDEX neworderindex")) || !run(QStringLiteral("DROP TABLE neworder")))
            return false;
        progress.nextStep();
    }
    const QStringList unusedNames = {
        QStringLiteral("DELETE FROM events WHERE event_id NOT IN (SELECT event_id FROM games)"),
        QStringLiteral("DELETE FROM sites WHERE site_id NOT IN (SELECT site_id FROM games)"),
        QStringLiteral("DELETE FROM players WHERE player_id NOT IN (SELECT white FROM games UNION SELECT "
                       "black FROM games)"),
    };
    for (const QString &statement : unusedNames) {
        if (!run(statement))
            return false;
        progress.nextSteps(2);
    }
    if (work) {
        for (const QString &index : {QStringLiteral("CREATE INDEX white_index ON games(white)"),
                 QStringLiteral("CREATE INDEX black_index ON games(black)"),
                 QStringLiteral("CREATE INDEX site_index ON games(site_id)")}) {
            if (!run(index))
                return false;
        }
        progress.nextStep();
    }
    return true;
}

// On the database's thread: the clean-up's outcome taken over, the lock released.
void Database::finishCleanup()
{
    const CleanupOutcome outcome = std::exchange(m_cleanupOutcome, CleanupOutcome());
    if (outcome.done) {
        {
            const auto changing = changingMemory();
            m_size = outcome.size;
            m_deleted.clear();
        }
        adoptScannedColumns();
    }
    unlock(DatabaseProtection::Cleanup);
    if (!outcome.done) {
        emit cleanupFailed(outcome.error);
        return;
    }
    emit cleaned();
    emit sizeChanged(int(m_size));
    emit gamesChanged();
    setModified(true);
}

void Database::adoptScannedColumns()
{
    GameColumns replaced;
    {
        const auto changing = changingMemory();
        if (m_scannedGameColumns.size() == m_size && m_scannedGameColumns.isUsable()
            && m_scannedColumnWrites == m_columnWrites)
            std::swap(m_gameColumns, m_scannedGameColumns);
        replaced = std::move(m_scannedGameColumns);
        m_scannedGameColumns.clear();
    }
    // The columns no longer in use go after the lock.
}

void Database::workerFinished(WorkerType type)
{
    switch (type) {
    case WorkerType::Cleanup:
        finishCleanup();
        break;
    case WorkerType::Index:
        adoptScannedColumns();
        unlock(DatabaseProtection::Indexing);
        if (isIndexAvailable())
            emit indexAvailable();
        break;
    }
}

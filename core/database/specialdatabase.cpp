/*
 * Stores single games in a built-in database, whose file the constructor creates if needed.
 * appendGame() writes through the open database found at construction, or else by path. A game
 * refused under a passing lock goes to the PendingGames child of that database, and flush()
 * appends it after the writable signal. The open database is looked up once and held as a plain
 * pointer, so a SpecialDatabase must not outlive it.
 */
#include "specialdatabase.h"

#include "database.h"
#include "databaselist.h"

#include <abstractimport.h>
#include <importfactory.h>
#include <log.h>
#include <services.h>

#include <QFile>

#include <memory>

SpecialDatabase::SpecialDatabase(SpecialType type, DatabaseList *list, QObject *parent)
    : QObject(parent)
    , m_type(type)
    , m_path(Paths::databasePath(type))
{
    if (list)
        m_open = list->findFilename(m_path);
    recreate();
}

SpecialDatabase::SpecialDatabase(SpecialType type, QObject *parent)
    : SpecialDatabase(type, nullptr, parent)
{ }

void SpecialDatabase::recreate()
{
    if (m_path.isEmpty() || QFile::exists(m_path))
        return;
    Database database(m_path);
    if (!database.create())
        return;
    // The earlier version kept these games in a PGN file of the same base name.
    const QString oldStore = (m_path.size() < 4 ? m_path : m_path.chopped(4)) + QStringLiteral(".pgn");
    // Reached only right after the file was created, so an existing database never takes in the
    // old games a second time.
    if (!QFile::exists(oldStore))
        return;
    std::unique_ptr<AbstractImport> importer(
        ImportFactory::importer(oldStore, tr("Importing TQP 1.0 database")));
    if (importer)
        database.import(importer.get());
}

bool SpecialDatabase::appendGame(const Game &game)
{
    if (!m_open)
        return Database::appendGame(m_path, game);
    // A lock that a running operation releases again: keep the game until then.
    const auto passing = [this] {
        return !m_open->writeLockReason().isEmpty() && !m_open->isLockedBy(DatabaseProtection::FilePermission)
            && !m_open->isLockedBy(DatabaseProtection::ZerezBase);
    };
    if (!passing() && m_open->appendGame(game))
        return true;
    // The lock is tested again because one may have been taken since the first test. Without a
    // passing lock the failure is final and the caller is told.
    if (!passing())
        return false;
    PendingGames::of(m_open)->append(game);
    return true;
}

PendingGames *PendingGames::of(Database *database)
{
    if (auto *queue = database->findChild<PendingGames *>(QString(), Qt::FindDirectChildrenOnly))
        return queue;
    return new PendingGames(database);
}

// The path is copied here because the destructor runs as the database deletes its children, when
// m_database can no longer be asked for it.
PendingGames::PendingGames(Database *database)
    : QObject(database)
    , m_database(database)
    , m_path(database->Database::filename())
{
    // Queued, so that flush() runs from the event loop and not inside the code that emits the
    // signal.
    connect(database, &Database::writable, this, &PendingGames::flush, Qt::QueuedConnection);
}

PendingGames::~PendingGames()
{
    // The database has closed its connection by now: the rest goes through the file.
    for (const Game &game : std::as_const(m_games))
        if (!Database::appendGame(m_path, game))
            Services::log()->error(LogArea::Database,
                QStringLiteral("'%1': a kept game could not be stored").arg(m_path));
}

void PendingGames::append(const Game &game)
{
    m_games.append(game);
    // The lock may have gone between the refusal and now.
    if (m_database->writeLockReason().isEmpty())
        QMetaObject::invokeMethod(this, &PendingGames::flush, Qt::QueuedConnection);
}

void PendingGames::flush()
{
    while (!m_games.isEmpty()) {
        if (!m_database->writeLockReason().isEmpty())
            return;
        // A game leaves the queue only after it was stored, so a failure keeps it and those behind
        // it in order. If a lock caused the failure, nothing is reported, as the next writable
        // signal tries again.
        if (!m_database->appendGame(m_games.constFirst())) {
            if (m_database->writeLockReason().isEmpty())
                emit appendFailed(tr("A game could not be stored in %1.").arg(m_database->name()));
            return;
        }
        m_games.removeFirst();
    }
}

// Reading and writing the games of a native database: games by number from any thread,
// game lists, appending one game or the games of a set, importing, replacing, rolling
// back, and the bracket that folds change signals into one.
#include "database.h"

#include "gameset.h"
#include "importpipeline.h"
#include "storedgame.h"

#include <abstractimport.h>
#include <log.h>
#include <progressoperation.h>
#include <services.h>
#include <sqldatabase.h>

#include <partialdate.h>

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>

namespace {

// Registered statement 0 (Database::prepareQueries).
constexpr int appendStatement = 0;

// A header read: every column of the view but the two records.
constexpr int headerColumns = DatabaseQuery::AllColumns
    & ~(DatabaseQuery::column(DatabaseQuery::MainlineIndex)
        | DatabaseQuery::column(DatabaseQuery::GameIndex));

// A copy reads this many games of its set before it writes them, so that no statement
// is open on a database while games are added to it.
constexpr qint64 copyChunk = 1000;

// The page cache of an import, in KiB: room for the rows of one commit interval.
constexpr int importCacheKiB = 16384;

} // namespace

template<class Function>
void Database::onOwnThread(Function function)
{
    if (QThread::currentThread() == thread())
        function();
    else
        QMetaObject::invokeMethod(this, function, Qt::BlockingQueuedConnection);
}

// ---- Reading

Game Database::game(int number)
{
    if (!canRead())
        return Game();
    if (QThread::currentThread() == thread())
        return readGame(number, ReadWholeGame);
    // A fresh delayed connection: this thread reads through a connection of its own.
    DatabaseQuery query(connection());
    return query.exec(DatabaseQuery::AllColumns, number) ? query.game() : Game();
}

Game Database::gameHeader(int number)
{
    if (!canRead())
        return Game();
    if (QThread::currentThread() == thread())
        return readGame(number, ReadHeader);
    DatabaseQuery query(connection());
    return query.exec(headerColumns, number) ? query.header() : Game();
}

Game Database::readGame(int number, ReadGame what)
{
    DatabaseQuery query(connection());
    query.setDeleted(deletedGames());
    if (!query.exec(what == ReadWholeGame ? DatabaseQuery::AllColumns : headerColumns, number))
        return Game();
    if (what == ReadWholeGame)
        return query.game();
    Game header = query.header();
    if (isDeleted(number)) {
        header.setDeleted(true);
        header.setModified(false);
    }
    return header;
}

DatabaseQuery Database::gameList(int columns, DatabaseQuery::QueryOrder order)
{
    DatabaseQuery query(connection(), order);
    if (canRead()) {
        query.setDeleted(deletedGames());
        query.exec(columns);
    }
    return query;
}

DatabaseQuery Database::gameList(int columns, const GameSet &set, DatabaseQuery::QueryOrder order)
{
    DatabaseQuery query(connection(), order);
    if (canRead()) {
        query.setDeleted(deletedGames());
        query.exec(columns, set);
    }
    return query;
}

// ---- Writing one game

bool Database::nameIds(const StoredGame &game, GameRowStatement::NameIds &ids)
{
    TagCaches &caches = writingCaches();
    ids = {caches.players().add(game.white), caches.players().add(game.black), caches.events().add(game.event),
        caches.sites().add(game.site)};
    // A name the table refused has no id: the game would show another name or none.
    return std::find(ids.cbegin(), ids.cend(), 0) == ids.cend();
}

bool Database::bindStored(QSqlQuery &query, const StoredGame &game, GameRowStatement::NameIds &ids)
{
    const bool named = nameIds(game, ids);
    query.bindValue(WhiteColumn, ids[0]);
    query.bindValue(BlackColumn, ids[1]);
    query.bindValue(EventColumn, ids[2]);
    query.bindValue(SiteColumn, ids[3]);
    query.bindValue(ResultColumn, game.result);
    query.bindValue(RoundColumn, game.round);
    query.bindValue(DateColumn, game.date);
    query.bindValue(EventDateColumn, game.eventDate);
    query.bindValue(WhiteEloColumn, game.whiteElo);
    query.bindValue(BlackEloColumn, game.blackElo);
    query.bindValue(EcoColumn, game.eco);
    query.bindValue(LengthColumn, game.length);
    query.bindValue(FenColumn, game.fen);
    query.bindValue(MainlineColumn, game.mainline);
    query.bindValue(GameColumn, game.annotations);
    return named;
}

GameRowStatement Database::appendRows()
{
    return GameRowStatement(m_connection->database(), m_connection->statement(appendStatement));
}

bool Database::saveGame(GameRowStatement &rows, const Game &game)
{
    return saveStored(rows, StoredGame::from(game));
}

bool Database::saveStored(GameRowStatement &rows, const StoredGame &game)
{
    GameRowStatement::NameIds ids;
    if (!nameIds(game, ids)) {
        Services::log()->error(LogArea::Database,
            QStringLiteral("'%1': a name could not be stored").arg(m_name));
        return false;
    }
    if (!rows.exec(game, ids)) {
        m_lastWriteError = rows.lastError();
        m_connection->logError(m_lastWriteError, rows.statement());
        return false;
    }
    qint64 number;
    {
        // The signature, the columns and the count change together for the passes.
        const auto changing = changingMemory();
        m_index.append(game.signature);
        // The column follows only while it holds every game before this one.
        ++m_columnWrites;
        if (m_gameColumns.size() == writingSize())
            m_gameColumns.append(game.eco, game.fen, game.mainline, {ids[0], ids[1], ids[2], ids[3], game.date});
        number = ++writingSize();
    }
    // Refused, with its warning, while a copy or an import holds its lock.
    if (game.deleted)
        toggleDeleted(int(number), true);
    // A bulk write on another thread marks the database at its end.
    if (!m_work)
        setModified(true);
    return true;
}

bool Database::appendGame(const Game &game)
{
    if (!canWrite(QStringLiteral("append game")))
        return false;
    GameRowStatement rows = appendRows();
    if (!saveGame(rows, game))
        return false;
    if (!m_inTransaction)
        emit sizeChanged(int(m_size));
    return true;
}

bool Database::appendGame(const QString &filename, const Game &game)
{
    Database database(filename);
    database.m_name = QFileInfo(filename).completeBaseName();
    if (!database.openReadWrite() || !database.canWrite(QStringLiteral("append game")))
        return false;
    const int before = int(database.size());
    GameRowStatement rows = database.appendRows();
    const StoredGame stored = StoredGame::from(game);
    if (!database.saveStored(rows, stored))
        return false;
    // An index that cannot take the game is extended at the next opening.
    IndexFile::appendGame(filename, before, stored.signature);
    return true;
}

bool Database::replace(int number, const Game &game)
{
    if (!canWrite(QStringLiteral("replace")))
        return false;
    QStringList assignments;
    for (int column = WhiteColumn; column <= GameColumn; ++column)
        assignments.append(m_columnNames.at(column) + QStringLiteral("=?"));
    QSqlQuery query(m_connection->database());
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("UPDATE games SET %1 WHERE %2=?")
                           .arg(assignments.join(QStringLiteral(", ")), m_columnNames.at(GameIdColumn))))
        return false;
    const StoredGame stored = StoredGame::from(game);
    GameRowStatement::NameIds ids;
    if (!bindStored(query, stored, ids))
        return false;
    query.bindValue(GameIdColumn, number);
    if (!query.exec()) {
        m_connection->logQuery(query);
        return false;
    }
    // A number without a game changes nothing.
    if (query.numRowsAffected() != 1)
        return false;
    {
        const auto changing = changingMemory();
        m_index.replace(number, stored.signature);
        ++m_columnWrites;
        m_gameColumns.replace(
            number, stored.eco, stored.fen, stored.mainline, {ids[0], ids[1], ids[2], ids[3], stored.date});
    }
    setModified(true);
    if (m_inTransaction)
        m_changedGames.append(number);
    else
        emit gameChanged(number);
    return true;
}

void Database::truncate(int number)
{
    TagCaches &caches = writingCaches();
    caches.rollback();
    caches.setAutoCommitting(true);
    // The open transaction's games go with it (their names were never written); games of
    // earlier commits are removed by number.
    m_connection->rollback();
    const qint64 added = writingSize();
    // Only the numbers this program added: another writer's games are never touched.
    m_connection->exec(
        QStringLiteral("DELETE FROM games WHERE game_id>%1 AND game_id<=%2").arg(number).arg(added));
    // Flags of the removed numbers would flag the games appended under them later.
    m_connection->exec(
        QStringLiteral("DELETE FROM deleted WHERE game_id>%1 AND game_id<=%2").arg(number).arg(added));
    // A full disk can refuse the removal: the games the file still holds stay counted.
    const qint64 remaining = std::clamp<qint64>(
        m_connection->queryToCount(QStringLiteral("SELECT MAX(game_id) FROM games")), number, qMax<qint64>(number, added));
    const auto changing = changingMemory();
    writingDeleted().removeIf([remaining](int game) { return game > remaining; });
    writingSize() = remaining;
    m_index.truncate(int(remaining));
    ++m_columnWrites;
    m_gameColumns.truncate(int(remaining));
}

// ---- Notifications

void Database::beginTransaction()
{
    m_inTransaction = true;
    m_transactionStartSize = m_size;
}

void Database::endTransaction()
{
    m_inTransaction = false;
    if (m_changedGames.size() == 1)
        emit gameChanged(m_changedGames.first());
    else if (m_changedGames.size() > 1)
        emit gamesChanged();
    if (m_size != m_transactionStartSize)
        emit sizeChanged(int(m_size));
    m_changedGames.clear();
}

void Database::emitSizeChanged()
{
    if (!m_inTransaction)
        emit sizeChanged(int(m_size));
}

// ---- Bulk writes

bool Database::beginBulkWrite(const QString &operation, bool foreign)
{
    if (!canWrite(operation))
        return false;
    lock(DatabaseProtection::Copying);
    // For a write on another thread: the contents it works on, its own statements on the
    // connection for the names.
    m_work.reset();
    if (foreign) {
        m_work = std::make_unique<Contents>();
        m_work->size = m_size.load();
        m_work->deleted = m_deleted;
        prepareCaches(m_work->caches);
        m_work->caches.copyNames(m_tagCaches);
    }
    return true;
}

void Database::endBulkWrite(bool changed)
{
    if (m_work) {
        {
            const auto changing = changingMemory();
            m_size = m_work->size.load();
        }
        m_tagCaches = std::move(m_work->caches);
        {
            const auto changing = changingMemory();
            m_deleted = std::move(m_work->deleted);
        }
        m_work.reset();
    }
    if (changed)
        setModified(true);
    unlock(DatabaseProtection::Copying);
}

bool Database::commitBulk()
{
    if (!writingCaches().commit()) {
        logCommitError();
        return false;
    }
    const bool committed = m_connection->setAutoCommitting(true);
    if (!committed)
        logCommitError();
    m_connection->setAutoCommitting(false);
    return committed;
}

bool Database::endAutoCommitOff()
{
    if (!writingCaches().commit()) {
        logCommitError();
        return false;
    }
    writingCaches().setAutoCommitting(true);
    if (m_connection->setAutoCommitting(true))
        return true;
    logCommitError();
    return false;
}

void Database::logCommitError()
{
    Services::log()->error(LogArea::Database,
        QStringLiteral("SQL commit error '%1'").arg(m_connection->database().lastError().text()));
}

// Removes what a bulk write added. After a failed commit, or a removal the disk refused,
// the caches may differ from the tables: they read them again.
void Database::rollBackBulk(qint64 startSize, BulkEnd end)
{
    truncate(int(startSize));
    if (end == BulkEnd::CommitFailed || writingSize() > startSize)
        writingCaches().retrieve();
}

Database::BulkEnd Database::copyGames(const GameSet &set, ProgressOperation &progress)
{
    Database *source = set.database();
    // This copy's own lock would refuse reading its own database.
    if (!source || (source != this && !source->canRead()))
        return BulkEnd::EndOfSource;
    const QSet<int> deleted = source->deletedGames();
    GameRowStatement rows = appendRows();
    qint64 written = 0;
    for (qint64 first = 0; first < set.size(); first += copyChunk) {
        QList<int> numbers;
        const qint64 end = qMin(set.size(), first + copyChunk);
        numbers.reserve(end - first);
        for (qint64 i = first; i < end; ++i)
            numbers.append(set[i]);
        QList<Game> games;
        {
            DatabaseQuery query(source->connection());
            query.setDeleted(deleted);
            query.exec(DatabaseQuery::AllColumns, GameSet(source, numbers));
            while (query.next())
                games.append(query.game());
        }
        for (const Game &game : std::as_const(games)) {
            if (++written % CommitInterval == 0 && !commitBulk())
                return BulkEnd::CommitFailed;
            if (progress.isCancelled())
                return BulkEnd::Cancelled;
            if (!saveGame(rows, game))
                return BulkEnd::SaveFailed;
            progress.nextStep();
        }
    }
    return BulkEnd::EndOfSource;
}

bool Database::appendGames(const GameSet &set)
{
    bool allowed = false;
    const bool foreign = QThread::currentThread() != thread();
    onOwnThread([&] { allowed = beginBulkWrite(QStringLiteral("append games"), foreign); });
    if (!allowed)
        return false;
    const qint64 startSize = writingSize();
    writingCaches().setAutoCommitting(false);
    m_connection->setAutoCommitting(false);
    BulkEnd end;
    {
        Database *source = set.database();
        ProgressOperation progress(this, source,
            tr("Pasting %Ln games into %1", nullptr, int(set.size())).arg(m_name), int(set.size()));
        end = copyGames(set, progress);
    }
    if (end == BulkEnd::EndOfSource && !endAutoCommitOff())
        end = BulkEnd::CommitFailed;
    if (end != BulkEnd::EndOfSource)
        rollBackBulk(startSize, end);
    const bool copied = end == BulkEnd::EndOfSource;
    onOwnThread([&] {
        endBulkWrite(copied);
        if (copied)
            emitSizeChanged();
    });
    return copied;
}

Database::BulkEnd Database::importGames(AbstractImport *importer, ProgressOperation &progress)
{
    GameRowStatement rows = appendRows();
    ImportPipeline games(importer);
    StoredGame game;
    int sinceCommit = 0;
    for (;;) {
        if (progress.isCancelled())
            return BulkEnd::Cancelled;
        if (!games.next(&game))
            return BulkEnd::EndOfSource;
        if (!saveStored(rows, game))
            return BulkEnd::SaveFailed;
        if (++sinceCommit == CommitInterval) {
            if (!commitBulk())
                return BulkEnd::CommitFailed;
            sinceCommit = 0;
        }
        progress.setStep(games.progress());
    }
}

IOStatus Database::import(AbstractImport *importer)
{
    bool allowed = false;
    const bool foreign = QThread::currentThread() != thread();
    onOwnThread([&] { allowed = beginBulkWrite(QStringLiteral("import"), foreign); });
    // Why nothing could be written: a protected file, another program, a running operation.
    if (!allowed)
        return IOStatus(tr("Error: %1").arg(writeLockReason()));
    const bool rebuildIndexes = writingSize() <= BulkIndexLimit && importer->isLargeFile();
    if (rebuildIndexes)
        dropIndices();
    const qint64 startSize = writingSize();
    // Pages of the rows written between two commits stay in memory rather than being
    // spilled to the file, each spill with a sync of the journal, before the commit.
    const QVariant cacheSize = m_connection->value(QStringLiteral("PRAGMA cache_size"));
    m_connection->exec(QStringLiteral("PRAGMA cache_size=-%1").arg(importCacheKiB));
    writingCaches().setAutoCommitting(false);
    m_connection->setAutoCommitting(false);
    BulkEnd end;
    {
        ProgressOperation progress(this, importer->description(), 100);
        end = importGames(importer, progress);
        progress.setStep(importer->progress());
    }
    // The indexes are made in the last transaction of the games, written with them in one
    // commit; a commit that fails takes them along, and they are made again below.
    if (end == BulkEnd::EndOfSource && rebuildIndexes)
        createIndices();
    // Reaching the end of its source keeps the games, whatever the progress says.
    if (end == BulkEnd::EndOfSource && !endAutoCommitOff())
        end = BulkEnd::CommitFailed;
    if (end != BulkEnd::EndOfSource)
        rollBackBulk(startSize, end);
    if (rebuildIndexes && end != BulkEnd::EndOfSource)
        createIndices();
    if (cacheSize.isValid())
        m_connection->exec(QStringLiteral("PRAGMA cache_size=%1").arg(cacheSize.toLongLong()));
    const qint64 added = writingSize() - startSize;
    onOwnThread([&] {
        endBulkWrite(added > 0);
        if (added > 0)
            emitSizeChanged();
    });
    switch (end) {
    case BulkEnd::Cancelled:
        return IOStatus::cancelled();
    case BulkEnd::SaveFailed:
    case BulkEnd::CommitFailed:
        return failedImport(added);
    case BulkEnd::EndOfSource:
        break;
    }
    if (added == 0 && importer->hasErrors())
        return IOStatus::error(IOStatus::IncorrectFormat, importer->filename());
    return IOStatus::ok();
}

// A failed import says what the file still holds of it, and whether SQLite found the file
// malformed.
IOStatus Database::failedImport(qint64 stored)
{
    const bool damaged = isDamaging(m_lastWriteError) || isDamaging(m_connection->database().lastError());
    const IOStatus failed = IOStatus::error(damaged ? IOStatus::Damaged : IOStatus::CannotSave, m_filename);
    if (stored <= 0)
        return failed;
    return IOStatus(failed.errorMessage() + QLatin1Char(' ')
        + tr("Games stored: %1.").arg(stored));
}

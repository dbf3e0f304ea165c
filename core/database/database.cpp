/*
 * Manages a native game database: an SQLite file, the name caches and game index held in memory,
 * and the locks that say what may be done with them. Opening runs in a fixed order: put back a
 * backup, lock, connect, check the schema, take the writer lock, upgrade, restore indexes, read
 * the contents; then a worker indexes the games. Memory shared with other threads is read under a
 * shared lock on m_memoryMutex and replaced inside changingMemory. Writing depends on the reasons
 * collected in m_protection, which lock and unlock change and announce.
 */
#include "database.h"

#include "nativeimport.h"
#include "zerezbaseimport.h"

#include <algorithm>
#include <configuration.h>
#include <log.h>
#include <paths.h>
#include <progressoperation.h>
#include <services.h>
#include <sqldatabase.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Order and wording both matter: upgrade runs entry 6, the configuration table, by its position,
// and nativeTables derives from this list the schema that checkFile demands. A changed column here
// makes existing files count as foreign.
const QStringList creationList = {
    QStringLiteral("CREATE TABLE games (game_id INTEGER PRIMARY KEY, white INTEGER, black INTEGER, event_id "
                   "INTEGER, site_id INTEGER, result INTEGER, round TEXT, date INTEGER, eventdate INTEGER, "
                   "white_elo INTEGER, black_elo INTEGER, eco TEXT, length INTEGER, fen TEXT, mainline BLOB, "
                   "game BLOB)"),
    QStringLiteral("CREATE TABLE players (player_id INTEGER PRIMARY KEY, player TEXT)"),
    QStringLiteral("CREATE TABLE events (event_id INTEGER PRIMARY KEY, event TEXT)"),
    QStringLiteral("CREATE TABLE sites (site_id INTEGER PRIMARY KEY, site TEXT)"),
    QStringLiteral("CREATE TABLE deleted (game_id INTEGER PRIMARY KEY)"),
    QStringLiteral(
        "CREATE VIEW fullgames AS SELECT game_id, whiteplayers.player AS whiteplayer, "
        "blackplayers.player as blackplayer, event, site, result, round, date, eventdate, "
        "white_elo, black_elo, eco, length, fen, mainline, game FROM games JOIN players AS "
        "whiteplayers ON (white=whiteplayers.player_id) JOIN players AS blackplayers ON "
        "(black=blackplayers.player_id) JOIN events ON (games.event_id=events.event_id) JOIN sites "
        "ON (games.site_id=sites.site_id)"),
    QStringLiteral("CREATE TABLE configuration (key INTEGER PRIMARY KEY, value TEXT)"),
    QStringLiteral("INSERT INTO configuration (key, value) VALUES (%1, %2)")
        .arg(Database::ConfigVersion)
        .arg(3),
};

const QStringList indexStatements = {
    QStringLiteral("CREATE INDEX IF NOT EXISTS white_index ON games(white)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS black_index ON games(black)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS site_index ON games(site_id)"),
};
// restoreIndices compares this count with the length of indexStatements, so an index added to one
// must be added to the other and to dropIndices.
const QString countIndices = QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='index' "
                                            "AND name IN ('white_index', 'black_index', 'site_index')");

// The registered statements (SqlDatabase::setQuery).
enum Statement {
    AppendStatement = 0,
    ReadHeaderStatement = 2,
    ReadGameStatement = 3,
    ReadConfiguration = 6,
    WriteConfiguration = 7
};

const QLatin1String listPrefix("@List(");

QStringList flipPlayers()
{
    return Services::configuration()->list(Configuration::boardFlipPlayers);
}

} // namespace

const QStringList Database::m_columnNames = {QStringLiteral("white"), QStringLiteral("black"),
    QStringLiteral("event_id"), QStringLiteral("site_id"), QStringLiteral("result"), QStringLiteral("round"),
    QStringLiteral("date"), QStringLiteral("eventdate"), QStringLiteral("white_elo"),
    QStringLiteral("black_elo"), QStringLiteral("eco"), QStringLiteral("length"), QStringLiteral("fen"),
    QStringLiteral("mainline"), QStringLiteral("game"), QStringLiteral("game_id")};

const QMap<Tag, Database::Column> Database::m_tagColumns = {{TagWhite, WhiteColumn}, {TagBlack, BlackColumn},
    {TagEvent, EventColumn}, {TagSite, SiteColumn}, {TagResult, ResultColumn}, {TagRound, RoundColumn},
    {TagDate, DateColumn}, {TagEventDate, EventDateColumn}, {TagWhiteElo, WhiteEloColumn},
    {TagBlackElo, BlackEloColumn}, {TagECO, EcoColumn}, {TagPlyCount, LengthColumn}, {TagFEN, FenColumn}};

Database::Database(const QString &filename, QObject *parent)
    : QObject(parent)
    , m_filename(filename)
    , m_connection(new SqlDatabase(this))
    , m_workers(new WorkerPool(this))
{
    connect(m_workers, &WorkerPool::workerFinished, this, &Database::workerFinished);
    // Every import into a database may read another native file or a ZerezBase one.
    NativeImport::registerImporter();
    ZerezBaseImport::registerImporter();
}

Database::~Database()
{
    // Workers use the index file and the caches, which go before the pool would wait.
    m_workers->waitForFinished();
    // The writer lock goes after the connection (WriterLock::release).
    m_connection->close();
    m_writerLock.release();
}

bool Database::isFileWritable() const
{
    return IndexFile::isMemoryPath(m_filename) || QFileInfo(m_filename).isWritable();
}

QString Database::indexFilename() const
{
    // filename() is virtual: a converted database names its index after the source, not after the
    // working copy.
    return Paths::indexForDatabase(filename());
}

int Database::indexedGames() const
{
    if (IndexFile::isMemoryPath(m_filename))
        return m_index.size();
    // A negative answer from the file size counts as no games.
    return int(qMax<qint64>(0, m_index.gamesFromFileSize()));
}

IOStatus Database::create()
{
    const bool inMemory = IndexFile::isMemoryPath(m_filename);
    // Never replace a file another program is writing.
    if (!inMemory && QFile::exists(m_filename) && !m_writerLock.acquire(m_filename))
        return IOStatus::error(IOStatus::CannotCreate, m_filename);
    // The lock taken above showed that nobody else writes the old file; it is released while the
    // file is replaced and taken again on the new one.
    m_writerLock.release();
    if (!m_connection->create(m_filename))
        return IOStatus::error(IOStatus::CannotCreate, m_filename);
    // Without the writer lock the new database stays protected as another program's; with it, such
    // a protection left from earlier is lifted.
    if (!inMemory && !m_writerLock.acquire(m_filename))
        lock(DatabaseProtection::OtherProgram);
    else if (isLockedBy(DatabaseProtection::OtherProgram))
        unlock(DatabaseProtection::OtherProgram);
    m_name = QFileInfo(filename()).completeBaseName();
    m_connection->exec(QStringLiteral("PRAGMA synchronous=normal"));
    // SQLite applies a page size only before the first table is written, and refuses to change
    // synchronous inside a transaction, so both settings come before the transaction starts.
    m_connection->exec(QStringLiteral("PRAGMA page_size=4096"));
    // One transaction: a creation cut short leaves an empty file, never half a schema.
    m_connection->setAutoCommitting(false);
    for (const QString &statement : creationList)
        m_connection->exec(statement);
    createIndices();
    prepareQueries();
    setConfiguration(ConfigFlipPlayers, flipPlayers());
    // The commit is what makes the schema real, so its failure fails the whole creation.
    if (!m_connection->setAutoCommitting(true))
        return IOStatus::error(IOStatus::CannotCreate, m_filename);
    {
        // Index, size and deletion flags change under one guard, so that no reader pairs the new
        // index with the old size.
        const auto changing = changingMemory();
        m_index.create(filename(), 0);
        m_size = 0;
        m_deleted.clear();
    }
    return IOStatus::ok();
}

// The backup comes first because it may swap the file on disk, which must not happen under an open
// connection. The lock taken here outlives a failed opening; the caller has to release it before
// writing, as ConvertedDatabase::reopen does.
void Database::beginOpening(DatabaseProtection::Reason reason)
{
    checkForBackup();
    m_name = QFileInfo(filename()).completeBaseName();
    lock(reason);
}

// The tests go from the plainest cause to the most specific, so that a missing or unreadable file
// is not reported as one of the wrong format.
IOStatus Database::connectFile(bool readOnly)
{
    if (!QFile::exists(m_filename))
        return IOStatus::error(IOStatus::DoesNotExist, m_filename);
    if (!IndexFile::isMemoryPath(m_filename) && !QFileInfo(m_filename).isReadable())
        return IOStatus::error(IOStatus::NotReadable, m_filename);
    if (!(readOnly ? m_connection->openReadOnly(m_filename) : m_connection->open(m_filename)))
        return IOStatus::error(IOStatus::IncorrectFormat, m_filename);
    return checkFile();
}

namespace {

// The tables of a file (SQLite's own left out) and the columns of each, as their names and
// declared types in order; an invalid error when they could be read.
QMap<QString, QStringList> tablesOf(const QSqlDatabase &database, QSqlError *error)
{
    QMap<QString, QStringList> tables;
    QSqlQuery names(database);
    names.setForwardOnly(true);
    // An underscore is a wildcard in LIKE. Unescaped, the pattern would also hide a foreign table
    // named, say, "sqliteXdata", and checkFile would not notice it.
    if (!names.exec(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"))) {
        *error = names.lastError();
        return tables;
    }
    while (names.next())
        tables.insert(names.value(0).toString(), QStringList());
    // next() returns false at the end and on an error alike; without this test a broken read would
    // pass for a file with few tables.
    if (names.lastError().isValid()) {
        *error = names.lastError();
        return tables;
    }
    QSqlQuery columns(database);
    columns.setForwardOnly(true);
    // Bound, so that no name of a foreign file becomes part of a statement.
    columns.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid"));
    for (auto table = tables.begin(); table != tables.end(); ++table) {
        columns.bindValue(0, table.key());
        if (!columns.exec()) {
            *error = columns.lastError();
            return tables;
        }
        // Name and declared type form one entry, such as "white INTEGER", in column order. A file
        // with the same columns in another order or of another type therefore compares as
        // different.
        while (columns.next())
            table->append(columns.value(0).toString() + QLatin1Char(' ') + columns.value(1).toString());
    }
    return tables;
}

// The tables and columns the creation list makes: those of every database file.
const QMap<QString, QStringList> &nativeTables()
{
    // Built once, on first use, by running the creation list in a memory database, so the expected
    // schema cannot drift from the one create makes.
    static const QMap<QString, QStringList> tables = [] {
        const QString name = QStringLiteral("TQPnativetables");
        QMap<QString, QStringList> made;
        {
            QSqlDatabase memory = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            memory.setDatabaseName(QStringLiteral(":memory:"));
            memory.open();
            for (const QString &statement : creationList)
                QSqlQuery(memory).exec(statement);
            QSqlError error;
            made = tablesOf(memory, &error);
            memory.close();
        }
        // The inner block has ended by now and with it the connection handle; Qt warns about a
        // connection removed while a handle to it is still alive.
        QSqlDatabase::removeDatabase(name);
        return made;
    }();
    return tables;
}

} // namespace

// Before anything is written: only a file whose tables and columns are exactly those of a
// database file (files from before the configuration table lack that one, which the upgrade
// adds) is ever written; another program's SQLite file, even one with tables of the same
// names, stays untouched. A small file is checked by SQLite as a whole, where that costs
// little.
IOStatus Database::checkFile()
{
    QSqlError error;
    const QMap<QString, QStringList> tables = tablesOf(m_connection->database(), &error);
    if (error.isValid())
        return failedRead(error, IOStatus::IncorrectFormat);
    QMap<QString, QStringList> expected = nativeTables();
    // Just this one table may be missing; a lack of any other, or a table too many, makes the file
    // foreign.
    if (!tables.contains(QStringLiteral("configuration")))
        expected.remove(QStringLiteral("configuration"));
    if (tables != expected)
        return IOStatus::error(IOStatus::NotNative, m_filename);
    if (QFileInfo(m_filename).size() <= QuickCheckLimit) {
        // The argument 1 ends the check at the first problem found. Anything but "ok", an empty
        // result included, counts as damage.
        const QVariant verdict = m_connection->value(QStringLiteral("PRAGMA quick_check(1)"));
        if (verdict.toString() != QLatin1String("ok"))
            return IOStatus::error(IOStatus::Damaged, m_filename);
    }
    return IOStatus::ok();
}

// The mask drops SQLite's extended part: 267 is 11 + 256, and 267 & 0xFF gives 11, a malformed
// file. An error without a native code converts to 0 and is not damaging.
bool Database::isDamaging(const QSqlError &error)
{
    // SQLite's primary codes: 11 the file is malformed, 26 it is not a database.
    const int code = error.nativeErrorCode().toInt() & 0xFF;
    return code == 11 || code == 26;
}

// The atomic exchange lets a single caller through, even when several threads meet the damage
// together, so the lock and the signal come once.
void Database::noteDamaged()
{
    if (m_damageNoted.exchange(true))
        return;
    lock(DatabaseProtection::Damaged);
    emit damaged(IOStatus::error(IOStatus::Damaged, m_filename).errorMessage());
}

// The caller's own error applies unless SQLite itself reports damage, which takes precedence.
IOStatus Database::failedRead(const QSqlError &error, IOStatus::StandardError otherwise)
{
    return IOStatus::error(isDamaging(error) ? IOStatus::Damaged : otherwise, m_filename);
}

// On success the database is still locked for Indexing when this returns, and reading has to wait
// for the worker. After a failure no worker runs, so nothing here lifts that lock.
IOStatus Database::open()
{
    beginOpening(DatabaseProtection::Indexing);
    const IOStatus status = openReadWrite();
    // The index worker releases the lock Indexing.
    if (status)
        m_workers->index(&m_index);
    return status;
}

// The shared lock moves into the returned pass, so index, columns and size stay consistent for as
// long as the caller keeps it, and a change waits until it is gone. The columns are offered only
// when indexing is over and they cover exactly m_size games; otherwise the pass gets null in their
// place.
MemoryPass Database::memoryPass() const
{
    std::shared_lock lock(m_memoryMutex);
    const bool held = !isLockedBy(DatabaseProtection::Indexing) && m_gameColumns.size() == m_size
        && m_gameColumns.isUsable();
    return MemoryPass(std::move(lock), m_index, held ? &m_gameColumns : nullptr, m_size);
}

// The rows are gathered in a local set first, so readers are held up just for the swap. The set is
// replaced even when the query failed; the returned error tells the caller.
QSqlError Database::readDeletedFlags()
{
    QSet<int> flags;
    QSqlQuery deleted = m_connection->exec(QStringLiteral("SELECT game_id FROM deleted"));
    while (deleted.next())
        flags.insert(deleted.value(0).toInt());
    const auto changing = changingMemory();
    m_deleted = std::move(flags);
    return deleted.lastError();
}

bool Database::isDeleted(int number) const
{
    const std::shared_lock lock(m_memoryMutex);
    return m_deleted.contains(number);
}

QSet<int> Database::deletedGames() const
{
    const std::shared_lock lock(m_memoryMutex);
    return m_deleted;
}

bool Database::isIndexAvailable() const
{
    return memoryPass().isIndexAvailable();
}

GameSignature Database::signature(int number) const
{
    return memoryPass().index().signature(number);
}

void Database::scanGameColumns()
{
    // Read apart from the columns in use, which passes read meanwhile, and handed over under the lock.
    GameColumns scanned;
    // Taken before the first row is read: a write counted during the scan leaves the handed-over
    // number behind the current one.
    const int writes = m_columnWrites.load();
    const auto handOver = [&] {
        scanned.squeeze();
        const auto changing = changingMemory();
        m_scannedGameColumns = std::move(scanned);
        m_scannedColumnWrites = writes;
    };
    DelayedConnection delayed = connection();
    // The games are numbered 1 to N in row order; a value stored as anything but text or
    // NULL would compare by other rules than a text, and a name id or date stored as anything
    // but an integer by other rules than a number, so then no column is kept.
    QSqlQuery query = delayed.database()->exec(
        QStringLiteral("SELECT game_id, typeof(eco), CAST(eco AS BLOB), fen, mainline, white, black, event_id, "
                       "site_id, date, typeof(white) = 'integer' AND typeof(black) = 'integer' AND typeof(event_id) = "
                       "'integer' AND typeof(site_id) = 'integer' AND typeof(date) = 'integer' FROM games ORDER BY game_id"));
    const QString text = QStringLiteral("text");
    const QString null = QStringLiteral("null");
    while (query.next()) {
        const QString type = query.value(1).toString();
        // size() + 1 is the number the next row must have. With the ids 1, 2, 4 the third row is
        // expected to be 3, so the gap drops all columns.
        if (query.value(0).toLongLong() != scanned.size() + 1 || (type != text && type != null)
            || query.value(10).toInt() != 1) {
            scanned.clear();
            // Finishing the query ends its read of the file before the hand-over waits for the
            // memory lock.
            query.finish();
            handOver();
            return;
        }
        // A NULL eco and an empty text both arrive as empty bytes; the second argument keeps them
        // apart.
        scanned.appendStored(query.value(2).toByteArray(), type == null, query.value(3),
            query.value(4).toByteArray(),
            {query.value(5).toInt(), query.value(6).toInt(), query.value(7).toInt(), query.value(8).toInt(),
                query.value(9).toInt()});
    }
    // A scan broken off halfway has correctly numbered rows and would look like a shorter but
    // sound one, so it is emptied.
    if (query.lastError().isValid())
        scanned.clear();
    query.finish();
    handOver();
}

IOStatus Database::openReadWrite()
{
    const IOStatus connected = connectFile(false);
    if (!connected)
        return connected;
    // The protection must be settled before upgrade and restoreIndices, which ask for it to decide
    // whether this program may write.
    if (!isFileWritable())
        lock(DatabaseProtection::FilePermission);
    else if (!IndexFile::isMemoryPath(m_filename) && !m_writerLock.acquire(m_filename))
        lock(DatabaseProtection::OtherProgram);
    // The 22 steps are the sum of those in readContents: 1 + 12 + 3 + 3 + 2 + 1. A step changed
    // there has to be changed here.
    ProgressOperation progress(this, tr("Opening %1").arg(filename()), 22);
    // Comes before upgrade, whose setConfiguration calls use a statement registered here.
    prepareQueries();
    if (!upgrade())
        return IOStatus::error(IOStatus::NewerVersion, m_filename);
    restoreIndices();
    return readContents(&progress);
}

// Takes no writer lock, upgrades nothing, restores no index and starts no index worker. The lock
// FilePermission set at the start stays, which makes isReadOnly true.
IOStatus Database::openReadonly()
{
    beginOpening(DatabaseProtection::FilePermission);
    const IOStatus connected = connectFile(true);
    if (!connected)
        return connected;
    prepareQueries();
    // An older file is read as it is.
    if (isNewerVersion(storedVersion()))
        return IOStatus::error(IOStatus::NewerVersion, m_filename);
    return readContents(nullptr);
}

// Needs the statements from prepareQueries, which the caches read through. The progress may be
// null, as openReadonly passes it; the steps are then skipped.
IOStatus Database::readContents(ProgressOperation *progress)
{
    const auto steps = [progress](int n) {
        if (progress)
            progress->nextSteps(n);
    };
    m_connection->exec(QStringLiteral("PRAGMA synchronous=normal"));
    steps(1);
    const bool players = m_tagCaches.players().retrieve();
    steps(12);
    const bool sites = m_tagCaches.sites().retrieve();
    steps(3);
    const bool events = m_tagCaches.events().retrieve();
    steps(3);
    if (!players || !sites || !events)
        return failedRead(m_connection->database().lastError(), IOStatus::Incomplete);
    // Every id is a row of the file: one beyond what the file can hold is not a real
    // name or game, and lists sized by it would take all memory.
    const qint64 names = rowCapacity(MinimumNameRowBytes);
    for (const TagCache *cache : {&m_tagCaches.players(), &m_tagCaches.sites(), &m_tagCaches.events()}) {
        if (cache->largestStoredId() > names)
            return IOStatus::error(IOStatus::Damaged, m_filename);
    }
    const QSqlError flags = readDeletedFlags();
    // Only damage ends the opening here; another error in reading the flags is let pass, with the
    // rows read so far as the deleted games.
    if (isDamaging(flags))
        return failedRead(flags, IOStatus::Damaged);
    steps(2);
    QSqlQuery count(m_connection->database());
    // On an empty table MAX yields one row holding NULL, which converts to 0, so a database
    // without games opens with size 0. The size is the highest game number, not a count of rows.
    if (!count.exec(QStringLiteral("SELECT MAX(game_id) FROM games")) || !count.next())
        return failedRead(count.lastError(), IOStatus::NoGames);
    const qint64 size = count.value(0).toLongLong();
    if (size < 0 || size > rowCapacity(MinimumGameRowBytes))
        return IOStatus::error(IOStatus::Damaged, m_filename);
    {
        const auto changing = changingMemory();
        m_size = size;
    }
    steps(1);
    return IOStatus::ok();
}

// An upper limit for ids, from the file's size. If a row took at least 8 bytes, 10 pages of 4096
// bytes could hold 40960 / 8 = 5120 rows. The floor IdsAlwaysAccepted spares small files with
// scattered ids, and also applies when the page values cannot be read.
qint64 Database::rowCapacity(qint64 rowBytes)
{
    const qint64 pages = m_connection->value(QStringLiteral("PRAGMA page_count")).toLongLong();
    const qint64 pageSize = m_connection->value(QStringLiteral("PRAGMA page_size")).toLongLong();
    return std::max(IdsAlwaysAccepted, pages * pageSize / rowBytes);
}

// A version with any of bits 8 to 15 set belongs to a newer, incompatible format.
bool Database::isNewerVersion(int version)
{
    // For example 259 is 0x0103 and has bit 8 set, so it is refused unless it is FormatVersion
    // itself; 2 has none of these bits and passes.
    return version != FormatVersion && (version & 0xFF00) != 0;
}

// A missing table, row or number all end as 0, which upgrade takes for the oldest format.
int Database::storedVersion()
{
    // Read without the logged statement: files from before the configuration table lack it.
    return m_connection
        ->value(QStringLiteral("SELECT value FROM configuration WHERE key=%1").arg(ConfigVersion))
        .toInt();
}

// The steps build on each other: version 0 runs all of them, version 1 starts with the site index,
// version 2 just stores the flip players. False means a newer, incompatible format; a file that
// another program is writing is accepted in its old state.
bool Database::upgrade()
{
    const int version = storedVersion();
    if (version == FormatVersion)
        return true;
    if (isNewerVersion(version))
        return false;
    // The program that writes the file upgrades it.
    if (isLockedBy(DatabaseProtection::OtherProgram))
        return true;
    if (version <= 0)
        m_connection->exec(creationList.at(6));
    if (version <= 1)
        m_connection->exec(QStringLiteral("CREATE INDEX IF NOT EXISTS site_index ON games(site_id)"));
    if (version <= 2)
        setConfiguration(ConfigFlipPlayers, flipPlayers());
    // Written last, so an upgrade cut short still shows the old version and is run again at the
    // next opening.
    setConfiguration(ConfigVersion, QString::number(FormatVersion));
    Services::log()->information(LogArea::Database,
        QStringLiteral("migrated %1 from version %2 to %3").arg(filename()).arg(version).arg(FormatVersion));
    return true;
}

void Database::checkForBackup()
{
    const QString backup = Paths::backupForDatabase(m_filename);
    const QFileInfo backupInfo(backup);
    if (!backupInfo.exists())
        return;
    // Only the one that may write the file puts a backup back: while another program, or
    // another database of this one, holds the file, the backup may be that one's clean-up
    // running, and the live file is what there is to read.
    WriterLock writer;
    if (!writer.acquire(m_filename) || !writer.isSoleHolder())
        return;
    // Seconds by which the live file is newer than the backup. At 1800 the backup goes back; at
    // 10800, over the two hours allowed, or at a negative value, where the backup is the newer
    // file, nothing is touched.
    const qint64 age = backupInfo.lastModified().secsTo(QFileInfo(m_filename).lastModified());
    if (age < 0 || age > 7200)
        return;
    const QString old = m_filename + QStringLiteral(".old~");
    // The live file is moved aside rather than deleted, so it can return if the backup cannot take
    // its place. An existing ".old~" file is never overwritten; it stops the exchange.
    if (QFile::exists(old) || !QFile::rename(m_filename, old))
        return;
    if (QFile::rename(backup, m_filename))
        QFile::remove(old);
    else
        QFile::rename(old, m_filename);
}

// Another program's writing, indexing and damage are not covered; a caller that cares about those
// must ask for them, as restoreIndices does for OtherProgram.
bool Database::isReadOnly() const
{
    return isLockedBy(DatabaseProtection::FilePermission) || isLockedBy(DatabaseProtection::ZerezBase);
}

// Brings the protection in line with the file as it is now, in both directions. The permission
// comes from the virtual isFileWritable, so for a converted database it is the source's that
// counts.
void Database::checkWriteAccess()
{
    const bool writable = isFileWritable();
    const bool permitted = !isLockedBy(DatabaseProtection::FilePermission);
    // Writing also needs the file to itself: a program that wrote it meanwhile has changed
    // the games and the names, which are read again first.
    const bool lockable = writable && !IndexFile::isMemoryPath(m_filename) && !m_writerLock.isHeld()
        && m_connection->database().isOpen() && QFile::exists(m_filename);
    if (lockable && m_writerLock.acquire(m_filename)) {
        // If the contents cannot be read again, the protection stays, because the names and sizes
        // in memory may no longer match the file.
        if (isLockedBy(DatabaseProtection::OtherProgram) && rereadContents())
            unlock(DatabaseProtection::OtherProgram);
    } else if (lockable && !isLockedBy(DatabaseProtection::OtherProgram)) {
        // Another writer has the file, so this database steps back to reading until a later call
        // gets the lock.
        lock(DatabaseProtection::OtherProgram);
    }
    if (writable && !permitted)
        unlock(DatabaseProtection::FilePermission);
    else if (!writable && permitted)
        lock(DatabaseProtection::FilePermission);
}

// Refreshes caches, deletion flags and size from the file. False leaves the old size and game
// columns in place, though names and flags may already be new.
bool Database::rereadContents()
{
    const qint64 before = m_size;
    if (!m_tagCaches.retrieve())
        return false;
    readDeletedFlags();
    const int size = m_connection->queryToCount(QStringLiteral("SELECT MAX(game_id) FROM games"));
    if (size < 0)
        return false;
    {
        const auto changing = changingMemory();
        m_size = size;
        // Another program's changes may have touched any game's ECO.
        m_gameColumns.clear();
    }
    // Emitted after the guard has ended, so a slot that takes a memory pass does not wait for a
    // lock held by its own caller.
    if (m_size != before)
        emitSizeChanged();
    return true;
}

void Database::prepareQueries()
{
    const QString columns = QStringLiteral("whiteplayer, blackplayer, event, site, result, round, date, "
                                           "eventdate, white_elo, black_elo, eco, length");
    // game_id is left out, so SQLite gives a new game the highest number plus one, which continues
    // the numbering from 1 to N. The 15 placeholders must follow the column order named here.
    m_connection->setQuery(AppendStatement,
        QStringLiteral(
            "INSERT INTO games (white, black, event_id, site_id, result, round, date, eventdate, "
            "white_elo, black_elo, eco, length, fen, mainline, game) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?, ?, ?, ?, ?)"));
    // Both reading statements begin with the same 12 columns, so a header field has one position
    // whichever of them ran; fen, mainline and game follow as 12 to 14.
    m_connection->setQuery(
        ReadHeaderStatement, QStringLiteral("SELECT %1 FROM fullgames WHERE game_id=?").arg(columns));
    m_connection->setQuery(ReadGameStatement,
        QStringLiteral("SELECT %1, fen, mainline, game FROM fullgames WHERE game_id=?").arg(columns));
    m_connection->setQuery(ReadConfiguration, QStringLiteral("SELECT value FROM configuration WHERE key=?"));
    m_connection->setQuery(WriteConfiguration,
        QStringLiteral("INSERT OR REPLACE INTO configuration (key, value) VALUES (?, ?)"));

    prepareCaches(m_tagCaches);
}

void Database::prepareCaches(TagCaches &caches)
{
    // For the players this makes "INSERT INTO players (player_id, player) VALUES (?, ?)". The
    // order of the bound values differs: the insert takes the id first, the update takes the name
    // first and then the id.
    const auto statements = [this](TagCache &cache, const QString &table, const QString &column) {
        cache.setDatabase(*m_connection,
            QStringLiteral("INSERT INTO %1 (%2_id, %2) VALUES (?, ?)").arg(table, column),
            QStringLiteral("SELECT %2_id, %2 FROM %1").arg(table, column),
            QStringLiteral("UPDATE %1 SET %2=? WHERE %2_id=?").arg(table, column),
            QStringLiteral("DELETE FROM %1 WHERE %2_id=?").arg(table, column));
    };
    statements(caches.players(), QStringLiteral("players"), QStringLiteral("player"));
    statements(caches.sites(), QStringLiteral("sites"), QStringLiteral("site"));
    statements(caches.events(), QStringLiteral("events"), QStringLiteral("event"));
}

void Database::createIndices()
{
    for (const QString &statement : indexStatements)
        m_connection->exec(statement);
}

// A large import drops the indexes and builds them at its end: an import that never
// reached its end (killed, or the power gone) leaves them missing until this brings them back.
void Database::restoreIndices()
{
    // The program that writes the file brings them back.
    if (isReadOnly() || isLockedBy(DatabaseProtection::OtherProgram))
        return;
    const int present = m_connection->queryToCount(countIndices);
    // A negative count is a failed query and is left alone. With 1 of 3 present, createIndices
    // adds the other two, since its statements skip an index that exists.
    if (present < 0 || present == int(indexStatements.size()))
        return;
    createIndices();
    Services::log()->information(LogArea::Database, QStringLiteral("rebuilt the indexes of %1").arg(filename()));
}

void Database::dropIndices()
{
    m_connection->exec(QStringLiteral("DROP INDEX IF EXISTS white_index"));
    m_connection->exec(QStringLiteral("DROP INDEX IF EXISTS black_index"));
    m_connection->exec(QStringLiteral("DROP INDEX IF EXISTS site_index"));
}

// Returns an invalid value when the key is missing or the query fails, a string list for a stored
// list, and otherwise the plain text, so callers convert numbers and truth values themselves.
QVariant Database::configuration(Config key)
{
    QSqlQuery query = m_connection->prepare(ReadConfiguration);
    query.addBindValue(int(key));
    if (!query.exec() || !query.next())
        return QVariant();
    const QString value = query.value(0).toString();
    if (!value.startsWith(listPrefix))
        return value;
    // Cuts off the prefix and the closing bracket: "@List(A;B)" has 10 characters, the prefix 6,
    // so 10 - 6 - 1 = 3 remain, "A;B". Skipping empty parts makes "@List()" an empty list instead
    // of one empty entry.
    return QStringView(value)
        .mid(listPrefix.size(), value.size() - listPrefix.size() - 1)
        .toString()
        .split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

void Database::setConfiguration(Config key, const QString &value)
{
    QSqlQuery query = m_connection->prepare(WriteConfiguration);
    query.addBindValue(int(key));
    query.addBindValue(value);
    // A failure is logged but not returned; a caller that must be sure has to read the value back.
    if (!query.exec())
        m_connection->logQuery(query);
}

void Database::setConfiguration(Config key, const QVariant &value)
{
    setConfiguration(key, value.toString());
}

// The semicolon separates the entries and is not escaped, so an entry must not contain one.
void Database::setConfiguration(Config key, const QStringList &list)
{
    setConfiguration(key, listPrefix + list.join(QLatin1Char(';')) + QLatin1Char(')'));
}

// The order matters: workers still use the index and the file, the index is emptied before its
// file goes, and the connection is closed before the writer lock is given up and the database file
// deleted.
void Database::destroy()
{
    m_workers->waitForFinished();
    {
        const auto changing = changingMemory();
        m_index.clear();
        m_size = 0;
    }
    m_index.removeFile();
    m_connection->close();
    m_writerLock.release();
    QFile::remove(m_filename);
}

// The signal carries the new state, true for readable, and is sent only on a change: a second
// reason added to an already unreadable database stays silent.
void Database::lock(DatabaseProtection::Reason reason)
{
    const bool readable = m_protection.canRead();
    m_protection.lock(reason);
    if (m_protection.canRead() != readable)
        emit readLockChanged(!readable);
}

void Database::unlock(DatabaseProtection::Reason reason)
{
    const bool readable = m_protection.canRead();
    m_protection.unlock(reason);
    if (m_protection.canRead() != readable)
        emit readLockChanged(!readable);
    // Sent after each unlock that leaves writing allowed, even if it was allowed before, so
    // receivers must bear repeats.
    if (m_protection.canWrite())
        emit writable();
}

// A refusal is logged as a warning, so this belongs in front of a real read rather than in a
// routine query of the state.
bool Database::canRead() const
{
    if (m_protection.canRead())
        return true;
    Services::log()->warning(LogArea::Database,
        QStringLiteral("'%1' is locked: cannot read (%2)").arg(m_name, m_protection.toString()));
    return false;
}

// The operation completes the logged sentence "cannot ...", so it is given as a verb phrase.
bool Database::canWrite(const QString &operation) const
{
    if (m_protection.canWrite())
        return true;
    Services::log()->warning(LogArea::Database,
        QStringLiteral("'%1' is read-only: cannot %2 (%3)").arg(m_name, operation, m_protection.toString()));
    return false;
}

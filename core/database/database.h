// An open native database: one SQLite file ("games" rows with header columns and two
// stored records per game; player, event and site names in their own tables), its
// search-index file in the cache folder, the name caches, the deletion flags and the
// locks that keep conflicting operations apart. A Database is created closed and is
// brought up by create(), open() or openReadonly(); it has no close: destroying it
// waits for its workers and releases the connection.
//
// Games are read by number from any thread (another thread reads through a connection
// of its own), and written on the database's thread. A copy or an import may also run
// on another thread: it then takes its lock on the database's thread before it starts,
// is the only user of the connection while it runs, and hands the number of games, the
// name caches and the deletion flags back to the database's thread when it ends; that
// thread must keep processing events meanwhile.
//
// What it keeps of every game in memory (the signatures, their summaries and the columns) is
// read on any thread through a MemoryPass, and changed only under the exclusive lock that
// every pass waits for (changingMemory()).
//
// ":memory:" gives a database held in memory, whose signatures never touch the cache.
#pragma once

#include <atomic>

#include "databaseprotection.h"
#include "databasequery.h"
#include "gamecolumns.h"
#include "gamerowstatement.h"
#include "indexfile.h"
#include "memorypass.h"
#include "tagcache.h"
#include "writerlock.h"

#include <delayedconnection.h>
#include <gamesink.h>
#include <iostatus.h>
#include <workerpool.h>

#include <game.h>
#include <gamesignature.h>
#include <tag.h>

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <shared_mutex>

class AbstractImport;
class GameSet;
class TagList;
class ProgressOperation;
class QSqlQuery;
class SqlDatabase;
struct StoredGame;

class Database : public QObject, public GameSink
{
    Q_OBJECT

public:
    // The columns of the games table.
    enum Column {
        WhiteColumn = 0,
        BlackColumn = 1,
        EventColumn = 2,
        SiteColumn = 3,
        ResultColumn = 4,
        RoundColumn = 5,
        DateColumn = 6,
        EventDateColumn = 7,
        WhiteEloColumn = 8,
        BlackEloColumn = 9,
        EcoColumn = 10,
        LengthColumn = 11,
        FenColumn = 12,
        MainlineColumn = 13,
        GameColumn = 14,
        GameIdColumn = 15,
    };

    // The keys of the configuration table.
    enum Config {
        ConfigVersion = 1,
        ConfigLiveSource = 2,
        ConfigSourceFile = 3,
        ConfigFlipPlayers = 4,
        ConfigUnsaved = 5,
    };

    static constexpr int FormatVersion = 3;
    // Bulk writes commit after this many games.
    static constexpr int CommitInterval = 5000;
    // An import into a database of at most this many games drops the indexes on games
    // for a large file and builds them once at its end.
    static constexpr qint64 BulkIndexLimit = 9999;
    // Files up to this size are checked by SQLite as a whole when they are opened.
    static constexpr qint64 QuickCheckLimit = 32 * 1024 * 1024;
    // Fewer bytes than a row of a name table, and of games (its cell pointer and its
    // record header of 16 columns), take in the file: the bounds of real ids.
    static constexpr qint64 MinimumNameRowBytes = 4;
    static constexpr qint64 MinimumGameRowBytes = 16;
    // Ids up to this many are taken as they are whatever the file's size: a clean-up removes
    // unused names without renumbering the rest and then compacts the file, so a small file
    // may rightly hold a large name id. Lists sized by it stay a few megabytes.
    static constexpr qint64 IdsAlwaysAccepted = qint64(1) << 22;

    enum ReadGame { ReadHeader = 0, ReadWholeGame = 1 };

    // What metadata() counts.
    enum MetadataCategory { GamesCount = 0, PlayersCount = 1, EventsCount = 2, SitesCount = 3, DeletedCount = 4 };

    // The names of the columns in Column order, and the column of each header tag that
    // has one.
    static const QStringList m_columnNames;
    static const QMap<Tag, Column> m_tagColumns;

    explicit Database(const QString &filename, QObject *parent = nullptr);
    ~Database() override;

    virtual IOStatus create();
    virtual IOStatus open();
    virtual IOStatus openReadonly();
    // A native database writes as it goes.
    virtual IOStatus save() { return IOStatus::ok(); }
    bool isModified() const { return m_modified; }
    virtual void setModified(bool modified) { m_modified = modified; }
    virtual QString filename() const { return m_filename; }
    virtual bool isNative() const { return true; }
    virtual bool canBeMoved() const { return false; }
    virtual bool setNewFilename(const QString &) { return false; }
    virtual bool isFileWritable() const;

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    qint64 size() const override { return m_size.load(); }
    bool isEmpty() const { return m_size.load() == 0; }

    QString indexFilename() const;
    int indexedGames() const;
    // Both take a short pass of their own: within a pass, ask the pass.
    bool isIndexAvailable() const;
    GameSignature signature(int number) const;
    // The index itself, for the database's thread and its workers, which write it under
    // changingMemory(); every other thread reads it through a pass.
    IndexFile *indexFile() { return &m_index; }
    // The signatures and the columns held steady for a pass over them, on any thread.
    MemoryPass memoryPass() const;
    // Held by every change of the signatures, the columns, the deletion flags or the number of
    // games in memory, for the change alone: never around a statement on the file or a wait
    // for another thread, so that a pass waits only for the change, and a change only for the
    // passes.
    std::unique_lock<std::shared_mutex> changingMemory() { return std::unique_lock(m_memoryMutex); }
    // Reads the columns of every game for the index worker or the clean-up, on its thread;
    // adopted at its end when no game was written meanwhile.
    void scanGameColumns();
    // Takes the columns a scan read, unless the games changed meanwhile.
    void adoptScannedColumns();

    // The value of a key, a string list for a stored list; invalid when absent.
    QVariant configuration(Config key);
    void setConfiguration(Config key, const QString &value);
    void setConfiguration(Config key, const QVariant &value);
    void setConfiguration(Config key, const QStringList &list);

    // Removes the file and its index (for working copies no longer wanted), once the
    // workers that use them have ended.
    void destroy();
    void createIndices();
    void dropIndices();
    // Creates the indexes an interrupted import left dropped.
    void restoreIndices();
    void prepareQueries();
    // Brings an older file to the current version; false for a newer, incompatible one.
    bool upgrade();
    // Puts back the backup a clean-up left when the database was not closed after it.
    void checkForBackup();

    // A connection to this database for the calling thread.
    DelayedConnection connection() const { return DelayedConnection(m_connection); }
    TagCaches &tagCache() { return m_tagCaches; }
    const TagCaches &tagCache() const { return m_tagCaches; }

    // Both emit readLockChanged() when the reason changes whether games may be read;
    // unlock() emits writable() once no reason is left.
    void lock(DatabaseProtection::Reason reason);
    void unlock(DatabaseProtection::Reason reason);
    bool isLockedBy(DatabaseProtection::Reason reason) const { return m_protection.containsReason(reason); }
    // False, with a warning in the log, while a lock blocks reading.
    bool canRead() const;
    // The same without the warning, for views that ask on every paint.
    bool isReadable() const { return m_protection.canRead(); }
    // False, with a warning naming the operation, while any lock is held.
    bool canWrite(const QString &operation) const;
    QString readLockReason() const { return m_protection.readLockReason(); }
    QString writeLockReason() const { return m_protection.writeLockReason(); }
    // Held while the file cannot be written, and for a ZerezBase database.
    bool isReadOnly() const;
    // Takes or drops FilePermission as the file's write permission now says, and OtherProgram
    // as another program holds the file or has let it go.
    void checkWriteAccess();
    // SQLite says the file is malformed or not a database.
    static bool isDamaging(const QSqlError &error);
    // A read of the games found malformed pages (on any thread): the lock Damaged stops
    // writing for good, and damaged() says so once.
    void noteDamaged();

    // ---- Reading games (databasegames.cpp)
    // The whole game, or its header only; an empty game when reading is locked or the
    // game cannot be read. From another thread the game comes through that thread's
    // own connection and does not carry its deletion flag.
    Game game(int number);
    Game gameHeader(int number);
    // Reads on the database's own connection, on its thread.
    Game readGame(int number, ReadGame what);
    // Rows of all games, or of a set's games in the set's order; a query that may not
    // read yields no rows.
    DatabaseQuery gameList(int columns, DatabaseQuery::QueryOrder order = DatabaseQuery::SetOrder);
    DatabaseQuery gameList(
        int columns, const GameSet &set, DatabaseQuery::QueryOrder order = DatabaseQuery::SetOrder);

    // ---- Writing games (databasegames.cpp)
    // Appends the game as number N + 1.
    bool appendGame(const Game &game) override;
    // Appends to a database file that is not open, and to its index.
    static bool appendGame(const QString &filename, const Game &game);
    // Copies the games of a set of another database, or of this one, to the end.
    bool appendGames(const GameSet &set);
    // Appends every game the importer yields; cancelled while writing is refused.
    IOStatus import(AbstractImport *importer);
    // Overwrites a stored game; its deletion flag stays as it was.
    bool replace(int number, const Game &game);
    // Binds the game to the append statement, executes it and follows with the index,
    // the number of games and the deletion flag.
    bool saveGame(GameRowStatement &rows, const Game &game);
    // Removes the games this database added above the number, with their deletion flags;
    // an open transaction is dropped. Games the file keeps (a full disk) stay counted.
    void truncate(int number);
    // Folds the change signals of a batch into one notification at its end.
    void beginTransaction();
    void endTransaction();

    // ---- Deletion flags and clean-up (databasecleanup.cpp)
    bool toggleDeleted(const GameSet &set, bool flagged);
    bool toggleDeleted(int number, bool flagged);
    bool toggleAllDeleted(bool flagged);
    // Both on any thread: the flags change under changingMemory().
    bool isDeleted(int number) const;
    QSet<int> deletedGames() const;
    // Start a clean-up worker: flagged games removed, the rest renumbered (in the set's
    // order for a reorder), unused names dropped, the file compacted.
    void removeDeletedGames();
    void removeAndReorder(const GameSet &set);
    // The clean-up itself, run by the clean-up worker while the lock Cleanup is held;
    // its outcome reaches the database's thread with the worker's end.
    void cleanup(const GameSet &set);

    // ---- Tag values and players (databasetags.cpp)
    // One text per game 1 to N: names through the caches, result and ratings from the
    // index once it is complete, any other column in its text form.
    QStringList tagValueList(Tag tag);
    // One text per game of the set, in its order (repeats repeated).
    QStringList tagValueList(Tag tag, const GameSet &set);
    // A name column by game number, each id turned into its name (empty when unknown).
    QStringList tagValueList(Column column, const QStringList &names);
    // Result, White Elo or Black Elo of every game from a complete index; else empty.
    QStringList tagValueList(Column column);
    // The sorted distinct names of White, Black, Event or Site.
    QStringList tagUniqueValues(Tag tag);
    // Writes Event, Site, Date, EventDate and Round of the list into the set's games.
    bool updateStandardTags(const GameSet &set, const TagList &tags);
    // Renames a player, or merges it into an existing one of that name.
    bool renamePlayer(const QString &from, const QString &to);
    int gamesByPlayer(const QString &player);
    // The 30 players with most games of that colour within the set, most first; the
    // count is the query's extra column.
    DatabaseQuery frequentPlayers(Color color, const GameSet &set);
    QVariant metadata(MetadataCategory category) const;

signals:
    void indexAvailable();
    void cleaned();
    void gameChanged(int number);
    void sizeChanged(int size);
    void gamesChanged();
    // A clean-up failed: the database is as it was, its backup kept.
    void cleanupFailed(const QString &message);
    // Reading became refused or allowed again (from the thread that took the lock).
    void readLockChanged(bool readable);
    // The last lock was released (possibly on a worker's thread).
    void writable();
    // The file is damaged (noteDamaged), with the error message for the user.
    void damaged(const QString &message);

public slots:
    // The end of a worker, on this database's thread.
    void workerFinished(WorkerType type);

private:
    // What a bulk write on another thread works on, handed back at its end.
    struct Contents
    {
        std::atomic<qint64> size = 0;
        TagCaches caches;
        QSet<int> deleted;
    };
    // What a clean-up found, for the database's thread.
    struct CleanupOutcome
    {
        bool done = false;
        qint64 size = 0;
        QString error;
    };
    enum class BulkEnd { EndOfSource, Cancelled, SaveFailed, CommitFailed };

    // The first steps of every opening: the backup put back, the name, the lock taken.
    void beginOpening(DatabaseProtection::Reason reason);
    // The file opened on the connection.
    IOStatus connectFile(bool readOnly);
    // The steps of a read-write opening after its lock: the file, its permission, the
    // upgrade and the contents.
    IOStatus openReadWrite();
    int storedVersion();
    static bool isNewerVersion(int version);
    IOStatus readContents(ProgressOperation *progress);
    IOStatus checkFile();
    // The names, flags and number of games again, after another program wrote the file.
    bool rereadContents();
    // The most rows of that size the file could hold, by its pages.
    qint64 rowCapacity(qint64 rowBytes);
    IOStatus failedRead(const QSqlError &error, IOStatus::StandardError otherwise);
    // Reads the deletion flags from the file and takes them; the error of the read.
    QSqlError readDeletedFlags();
    void prepareCaches(TagCaches &caches);
    // False when a name could not be given an id.
    bool nameIds(const StoredGame &game, GameRowStatement::NameIds &ids);
    // Binds the row's values; the name ids it gave in ids.
    bool bindStored(QSqlQuery &query, const StoredGame &game, GameRowStatement::NameIds &ids);
    IOStatus failedImport(qint64 stored);
    bool saveStored(GameRowStatement &rows, const StoredGame &game);
    // The statement that appends rows, on the connection.
    GameRowStatement appendRows();

    // The state writers change: the members, or the copy of a bulk write on another thread.
    std::atomic<qint64> &writingSize() { return m_work ? m_work->size : m_size; }
    TagCaches &writingCaches() { return m_work ? m_work->caches : m_tagCaches; }
    QSet<int> &writingDeleted() { return m_work ? m_work->deleted : m_deleted; }
    // Runs the function on the database's thread, waiting for it when called elsewhere.
    template<class Function>
    void onOwnThread(Function function);
    // The write check and the lock Copying, on the database's thread; a write from
    // another thread (foreign) gets the contents it works on.
    bool beginBulkWrite(const QString &operation, bool foreign);
    // Hands the contents back and releases the lock, on the database's thread.
    void endBulkWrite(bool changed);
    // Commits the games and the names written since the last commit; false, logged,
    // when the commit fails.
    bool commitBulk();
    // Switches auto-commit on again, committing the rest; false, logged, on failure.
    bool endAutoCommitOff();
    void logCommitError();
    void rollBackBulk(qint64 startSize, BulkEnd end);
    BulkEnd copyGames(const GameSet &set, ProgressOperation &progress);
    BulkEnd importGames(AbstractImport *importer, ProgressOperation &progress);
    void emitSizeChanged();

    bool runCleanup(const GameSet &set, ProgressOperation &progress, bool reorder, bool hasDeleted);
    void finishCleanup();

    QString m_filename;
    QString m_name;
    // Guards the signatures of m_index, the columns, the deletion flags and the number of games:
    // shared by passes and the readers of the flags, exclusive for changes (changingMemory()).
    mutable std::shared_mutex m_memoryMutex;
    IndexFile m_index;
    GameColumns m_gameColumns;
    // Filled by the index worker, adopted on this thread at its end; both under the lock.
    GameColumns m_scannedGameColumns;
    // Writes of games since opening; a scan that saw a write meanwhile is not adopted.
    std::atomic<int> m_columnWrites = 0;
    int m_scannedColumnWrites = -1;
    // Read on any thread (GameSet, the trees); changed under the lock.
    std::atomic<qint64> m_size = 0;
    SqlDatabase *m_connection;
    TagCaches m_tagCaches;
    QSet<int> m_deleted;
    bool m_modified = false;
    DatabaseProtection m_protection;
    // Held from opening to the end while this program may write the file.
    WriterLock m_writerLock;
    // The error of the last refused game, for the report of a failed write.
    QSqlError m_lastWriteError;
    std::atomic<bool> m_damageNoted = false;
    WorkerPool *m_workers;
    bool m_inTransaction = false;
    QList<int> m_changedGames;
    qint64 m_transactionStartSize = 0;
    std::unique_ptr<Contents> m_work;
    CleanupOutcome m_cleanupOutcome;
};

// An open native database: one SQLite file ("games" rows with header columns and two
// stored records per game; player, event and site names in their own tables), its
// search-index file in the cache folder, the name caches, the deletion flags and the
// locks that keep conflicting operations apart. A Database is created closed and is
// brought up by create(), open() or openReadonly(); it has no close: destroying it
// waits for its workers and releases the connection.
//
// ":memory:" gives a database held in memory, whose signatures never touch the cache.
#pragma once

#include "databaseprotection.h"
#include "indexfile.h"
#include "tagcache.h"

#include <delayedconnection.h>
#include <iostatus.h>
#include <workerpool.h>

#include <gamesignature.h>
#include <tag.h>

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

class ProgressOperation;
class SqlDatabase;

class Database : public QObject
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
    qint64 size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    QString indexFilename() const;
    int indexedGames() const;
    bool isIndexAvailable() const { return m_index.size() == m_size; }
    GameSignature signature(int number) const { return m_index.signature(number); }
    IndexFile *indexFile() { return &m_index; }

    // The value of a key, a string list for a stored list; invalid when absent.
    QVariant configuration(Config key);
    void setConfiguration(Config key, const QString &value);
    void setConfiguration(Config key, const QVariant &value);
    void setConfiguration(Config key, const QStringList &list);

    // Removes the file and its index (for working copies no longer wanted).
    void destroy();
    void createIndices();
    void dropIndices();
    void prepareQueries();
    // Brings an older file to the current version; false for a newer, incompatible one.
    bool upgrade();
    // Puts back the backup a clean-up left when the database was not closed after it.
    void checkForBackup();

    // A connection to this database for the calling thread.
    DelayedConnection connection() const { return DelayedConnection(m_connection); }
    TagCaches &tagCache() { return m_tagCaches; }
    const TagCaches &tagCache() const { return m_tagCaches; }
    QSet<int> deletedGames() const { return m_deleted; }

    void lock(DatabaseProtection::Reason reason) { m_protection.lock(reason); }
    void unlock(DatabaseProtection::Reason reason) { m_protection.unlock(reason); }
    bool isLockedBy(DatabaseProtection::Reason reason) const { return m_protection.containsReason(reason); }
    // False, with a warning in the log, while a lock blocks reading.
    bool canRead() const;
    // False, with a warning naming the operation, while any lock is held.
    bool canWrite(const QString &operation) const;
    QString readLockReason() const { return m_protection.readLockReason(); }
    QString writeLockReason() const { return m_protection.writeLockReason(); }

signals:
    void indexAvailable();
    void cleaned();
    void gameChanged(int number);
    void sizeChanged(int size);
    void gamesChanged();

public slots:
    // The end of a worker, on this database's thread.
    void workerFinished(WorkerType type);

private:
    IOStatus openFile(DatabaseProtection::Reason reason, bool readOnly);
    int storedVersion();
    static bool isNewerVersion(int version);
    IOStatus readContents(ProgressOperation *progress);
    void readIndex();

    QString m_filename;
    QString m_name;
    IndexFile m_index;
    qint64 m_size = 0;
    SqlDatabase *m_connection;
    TagCaches m_tagCaches;
    QSet<int> m_deleted;
    bool m_modified = false;
    DatabaseProtection m_protection;
    WorkerPool *m_workers;
};

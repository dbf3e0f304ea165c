// The locks of one open database, kept as reasons: an operation that must not be
// disturbed adds its reason; every reason blocks writing, and the reasons from
// Cleanup on also block reading. The first reason's message is what the user sees.
//
// Workers on pool threads (indexing, clean-ups, imports) take and release reasons
// while the GUI thread asks whether it may read, so the lists are guarded by a mutex.
#pragma once

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QString>

class DatabaseProtection
{
    Q_DECLARE_TR_FUNCTIONS(DatabaseProtection)

public:
    enum Reason {
        None = 0,
        ZerezBase = 1,
        FilePermission = 2,
        Duplicates = 3,
        Indexing = 4,
        Cleanup = 5,
        Copying = 6,
        RemovingTags = 7,
        Reordering = 8,
        // Another program writes to the file (WriterLock); reading stays allowed.
        OtherProgram = 9,
        // SQLite found malformed pages while reading the games; the intact ones stay readable.
        Damaged = 10,
    };

    // Locks are counted: a reason taken twice needs two unlocks.
    void lock(Reason reason);
    // Removes one occurrence; a reason that is not held is ignored.
    void unlock(Reason reason);

    static bool isReadingBlocked(Reason reason) { return reason > Indexing && reason <= Reordering; }
    bool canRead() const;
    bool canWrite() const;
    bool containsReason(Reason reason) const;

    // The user message of a reason, translated; empty for None and unknown values.
    static QString lockMessage(Reason reason);
    // The untranslated name used in log lines.
    static QString reasonName(Reason reason);
    QString readLockReason() const;
    QString writeLockReason() const;
    // "Read lock: ..., Write lock: ..." or "No lock", for the log.
    QString toString() const;

private:
    mutable QMutex m_mutex;
    QList<Reason> m_readLocks;
    QList<Reason> m_writeLocks;
};

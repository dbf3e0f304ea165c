/*
 * Tracks held reasons in two lists in order of arrival: every reason goes into the write list, and
 * those that block reading go into the read list as well. Queries only test whether the lists are
 * empty or look at their first entries. Each method that touches the lists takes the mutex itself,
 * while the static text helpers take none and so can be called with it held.
 */
#include "databaseprotection.h"

#include <QStringList>

namespace {

constexpr int reasonCount = 11;

// Indexed by Reason, like lockMessages below: a new enum value needs an entry at the same position
// in both tables and a higher reasonCount.
const char *const reasonNames[reasonCount] = {"", "ZerezBase", "file permission", "duplicates", "indexing",
    "cleanup", "copying", "removing tags", "reordering", "other program", "damaged"};

// QT_TRANSLATE_NOOP only marks the texts for extraction; lockMessage() translates them when asked,
// so they follow the language in use then. The context must stay the class name, which tr() looks
// them up under.
const char *const lockMessages[reasonCount] = {
    "",
    QT_TRANSLATE_NOOP("DatabaseProtection",
        "ZerezBase databases cannot be modified in TQP.\nConvert the database to native format to modify "
        "it."),
    QT_TRANSLATE_NOOP("DatabaseProtection",
        "The database file is not writable.\nEither it is a temporary file or you do not have permissions "
        "to modify it.\nPlease try to save the file in another location and reopen it."),
    QT_TRANSLATE_NOOP("DatabaseProtection", "Please wait until the duplicate search is over."),
    QT_TRANSLATE_NOOP("DatabaseProtection", "Please wait until the index is processed."),
    QT_TRANSLATE_NOOP("DatabaseProtection", "Please wait until the database is cleaned."),
    QT_TRANSLATE_NOOP("DatabaseProtection", "Please wait until the games are copied."),
    QT_TRANSLATE_NOOP("DatabaseProtection", "Please wait until the extra tags are removed."),
    QT_TRANSLATE_NOOP("DatabaseProtection", "Please wait until the database is reordered."),
    QT_TRANSLATE_NOOP("DatabaseProtection",
        "The database is in use by another program.\nIts games can be read; it can be changed once that "
        "program has closed it."),
    QT_TRANSLATE_NOOP("DatabaseProtection",
        "The database file is damaged: some of its games cannot be read.\nThe others can be read; it cannot "
        "be changed. Copy its games into a new database."),
};

bool isKnown(DatabaseProtection::Reason reason)
{
    return reason >= 0 && reason < reasonCount;
}

} // namespace

void DatabaseProtection::lock(Reason reason)
{
    const QMutexLocker locker(&m_mutex);
    m_writeLocks.append(reason);
    if (isReadingBlocked(reason))
        m_readLocks.append(reason);
}

void DatabaseProtection::unlock(Reason reason)
{
    const QMutexLocker locker(&m_mutex);
    // A reason that is not held leaves both lists alone, which keeps the read list in step with
    // the write list.
    if (!m_writeLocks.removeOne(reason))
        return;
    if (isReadingBlocked(reason))
        m_readLocks.removeOne(reason);
}

bool DatabaseProtection::canRead() const
{
    const QMutexLocker locker(&m_mutex);
    return m_readLocks.isEmpty();
}

bool DatabaseProtection::canWrite() const
{
    const QMutexLocker locker(&m_mutex);
    return m_readLocks.isEmpty() && m_writeLocks.isEmpty();
}

bool DatabaseProtection::containsReason(Reason reason) const
{
    const QMutexLocker locker(&m_mutex);
    return m_writeLocks.contains(reason);
}

QString DatabaseProtection::lockMessage(Reason reason)
{
    if (reason == None || !isKnown(reason))
        return QString();
    return tr(lockMessages[reason]);
}

QString DatabaseProtection::reasonName(Reason reason)
{
    return isKnown(reason) ? QString::fromLatin1(reasonNames[reason]) : QString();
}

// The oldest reason still held that blocks reading. With Indexing taken first and Cleanup second,
// this gives the cleanup message while writeLockReason() gives the indexing one.
QString DatabaseProtection::readLockReason() const
{
    const QMutexLocker locker(&m_mutex);
    // The mutex is not recursive, so calling canRead() here instead of testing the list would
    // deadlock.
    return m_readLocks.isEmpty() ? QString() : lockMessage(m_readLocks.constFirst());
}

QString DatabaseProtection::writeLockReason() const
{
    const QMutexLocker locker(&m_mutex);
    return m_writeLocks.isEmpty() ? QString() : lockMessage(m_writeLocks.constFirst());
}

// Each prefix goes on the first name of its list only. Indexing and then Cleanup give "Read lock:
// cleanup, Write lock: indexing, cleanup".
QString DatabaseProtection::toString() const
{
    const QMutexLocker locker(&m_mutex);
    QStringList texts;
    const auto appendNames = [&texts](const QList<Reason> &locks, const QString &prefix) {
        // Remembers where this list's names begin, so that the prefix is added only if the list
        // contributed a name.
        const qsizetype first = texts.size();
        for (const Reason reason : locks) {
            if (reason != None)
                texts.append(reasonName(reason));
        }
        if (texts.size() > first)
            texts[first].prepend(prefix);
    };
    appendNames(m_readLocks, QStringLiteral("Read lock: "));
    appendNames(m_writeLocks, QStringLiteral("Write lock: "));
    if (texts.isEmpty())
        return QStringLiteral("No lock");
    return texts.join(QStringLiteral(", "));
}

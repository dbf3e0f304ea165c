/*
 * Takes one advisory flock() per file for the whole process and counts the WriterLock objects
 * sharing it. A table guarded by a mutex maps device and inode to the open descriptor and its
 * number of users: the first acquire() opens and locks the file, the last release() closes it.
 */
#include "writerlock.h"

#include <QFile>
#include <QHash>
#include <QMutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct HeldFile
{
    int descriptor = -1;
    int users = 0;
};

QMutex heldMutex;
QHash<QString, HeldFile> heldFiles;

} // namespace

bool WriterLock::acquire(const QString &filename)
{
    // The old lock goes first, so a failed acquire() leaves this object holding nothing.
    release();
    // By the file itself: a file created anew under the same name is another file to lock.
    struct stat status {};
    const QByteArray path = QFile::encodeName(filename);
    if (::stat(path.constData(), &status) != 0)
        return false;
    const QString key = QStringLiteral("%1:%2").arg(status.st_dev).arg(status.st_ino);
    QMutexLocker locker(&heldMutex);
    HeldFile &held = heldFiles[key];
    if (held.users == 0) {
        const int descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        // LOCK_NB makes a lock held elsewhere fail at once instead of waiting with the mutex held.
        if (descriptor < 0 || ::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            if (descriptor >= 0)
                ::close(descriptor);
            heldFiles.remove(key);
            return false;
        }
        held.descriptor = descriptor;
    }
    ++held.users;
    m_key = key;
    return true;
}

void WriterLock::release()
{
    if (m_key.isEmpty())
        return;
    QMutexLocker locker(&heldMutex);
    const auto found = heldFiles.find(m_key);
    if (found != heldFiles.end() && --found->users == 0) {
        ::close(found->descriptor);
        heldFiles.erase(found);
    }
    m_key.clear();
}

bool WriterLock::isSoleHolder() const
{
    if (m_key.isEmpty())
        return false;
    QMutexLocker locker(&heldMutex);
    return heldFiles.value(m_key).users == 1;
}

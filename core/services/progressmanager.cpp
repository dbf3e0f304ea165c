/*
 * Keeps a fixed table of slots for running operations and lets other code stop or await them.
 * Registering claims a slot whose index becomes the operation's id, and deregistering frees it.
 * Cancelling only raises a flag in the slot, which the working code has to poll. The waits raise
 * those flags first and then loop, handling events, until no matching slot is running.
 */
#include "progressmanager.h"

#include "log.h"
#include "services.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

// The running flag is stored last because readers take no lock: set earlier, it would expose a
// slot without its owners, and a cancel arriving in between would be wiped.
void ProgressManager::Operation::start(QObject *newOwner, QObject *newOther)
{
    owner = newOwner;
    other = newOther;
    cancelled = false;
    running = true;
}

void ProgressManager::Operation::clear()
{
    running = false;
    cancelled = false;
    owner = nullptr;
    other = nullptr;
}

// A null object matches every running operation registered without a second object.
bool ProgressManager::Operation::runsOn(QObject *object) const
{
    return running && (owner == object || other == object);
}

ProgressManager::ProgressManager(QObject *parent)
    : QObject(parent)
{ }

int ProgressManager::registerOperation(QObject *owner, QObject *other)
{
    // Finding and claiming a slot must be one step, or two threads could take the same one.
    QWriteLocker locker(&m_lock);
    for (int id = 0; id < maxOperations; ++id) {
        if (!m_operations[id].running) {
            m_operations[id].start(owner, other);
            return id;
        }
    }
    return -1;
}

void ProgressManager::deregisterOperation(int id)
{
    if (id >= 0 && id < maxOperations)
        m_operations[id].clear();
}

void ProgressManager::cancel(int id)
{
    if (id >= 0 && id < maxOperations && m_operations[id].running)
        m_operations[id].cancelled = true;
}

bool ProgressManager::isCancelled(int id) const
{
    return id >= 0 && id < maxOperations && m_operations[id].cancelled;
}

int ProgressManager::runningCount() const
{
    int count = 0;
    for (const Operation &operation : m_operations)
        count += operation.running ? 1 : 0;
    return count;
}

template<class Test>
bool ProgressManager::waitUntilNone(Test runs, qint64 limitMs)
{
    QElapsedTimer timer;
    timer.start();
    qint64 nextNotice = waitNoticeMs;
    for (;;) {
        int count = 0;
        for (const Operation &operation : m_operations)
            count += runs(operation) ? 1 : 0;
        if (count == 0)
            return true;
        // Tested after the count, so a limit of 0 still takes one look.
        if (limitMs >= 0 && timer.elapsed() >= limitMs)
            return false;
        if (timer.elapsed() >= nextNotice) {
            Services::log()->warning(
                LogArea::Progress, QStringLiteral("still waiting for %1 operations to end").arg(count));
            emit stillWaiting(count);
            nextNotice += waitNoticeMs;
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(5);
    }
}

// Waits without a limit, so the operation must be able to end meanwhile; called from inside that
// operation's own work, this would not return.
void ProgressManager::waitFor(QObject *object)
{
    for (Operation &operation : m_operations)
        if (operation.runsOn(object))
            operation.cancelled = true;
    waitUntilNone([object](const Operation &operation) { return operation.runsOn(object); });
}

bool ProgressManager::waitForAll(int limitMs)
{
    for (Operation &operation : m_operations)
        if (operation.running)
            operation.cancelled = true;
    return waitUntilNone([](const Operation &operation) { return bool(operation.running); }, limitMs);
}

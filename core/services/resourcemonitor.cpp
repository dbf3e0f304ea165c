/*
 * Keeps running totals of claimed threads and memory, with one recorded claim per object. A new
 * claim replaces the object's earlier one, the totals move by the difference, and the overload
 * state and its signal follow from them.
 */
#include "resourcemonitor.h"

#include "os.h"

#include <QCoreApplication>

ResourceMonitor::ResourceMonitor(QObject *parent)
    : ResourceMonitor(OS::availableThreads(), int(OS::physicalMemory() / 2), parent)
{ }

ResourceMonitor::ResourceMonitor(int threadLimit, int memoryLimit, QObject *parent)
    : QObject(parent)
    , m_threadLimit(threadLimit)
    , m_memoryLimit(memoryLimit)
{ }

void ResourceMonitor::setResources(QObject *object, Resource resource)
{
    // Holds the difference to the earlier claim: going from 4 threads to 6 adds 2, and an empty
    // claim gives back all that was recorded. An object without an earlier claim adds its full
    // amount.
    Resource change = resource;
    const auto recorded = m_claims.constFind(object);
    if (recorded != m_claims.cend())
        change -= recorded.value();
    if (resource.isValid())
        m_claims.insert(object, resource);
    else
        m_claims.remove(object);
    m_threadsUsed += change.threads;
    m_memoryUsed += change.memory;

    const bool overloaded = m_threadsUsed > m_threadLimit || m_memoryUsed > m_memoryLimit;
    // The previous state is kept so that the drop back below the limits is announced once, with
    // false. Totals equal to the limits are not an overload.
    const bool wasOverloaded = std::exchange(m_overloaded, overloaded);
    // While overloaded every change is announced, so the tool tip follows the totals.
    if (overloaded || wasOverloaded)
        emit loadStatusChanged(overloaded);
}

int ResourceMonitor::freeThreads() const
{
    return qMax(0, m_threadLimit - m_threadsUsed);
}

QString ResourceMonitor::message() const
{
    if (!m_overloaded)
        return {};
    QString text;
    if (m_threadsUsed > m_threadLimit)
        text = QCoreApplication::translate(
            "ResourceMonitor", "%n engine thread running on %1 cores", nullptr, m_threadsUsed)
                   .arg(m_threadLimit);
    if (m_memoryUsed > m_memoryLimit) {
        if (!text.isEmpty())
            text += QStringLiteral("<br>");
        // The limit is doubled for display because the default limit is half the physical memory.
        text += QCoreApplication::translate("ResourceMonitor", "%1/%2 MB of memory used by engines")
                    .arg(m_memoryUsed)
                    .arg(2 * m_memoryLimit);
    }
    return text;
}

QString ResourceString::text() const
{
    QString text = QCoreApplication::translate("ResourceString", "%1 hash").arg(formatMegabytes(m_hash));
    if (m_threads >= 2)
        text += QStringLiteral(", ")
            + QCoreApplication::translate("ResourceString", "%n threads", nullptr, m_threads);
    return text;
}

QString ResourceString::formatMegabytes(int mb)
{
    // Zero needs its own case, as it is divisible by 1024 and would read "0GB". Only whole
    // gigabytes are shortened: 2048 gives "2GB", 1536 stays "1536MB".
    if (mb == 0)
        return QStringLiteral("0MB");
    if (mb % 1024 == 0)
        return QStringLiteral("%1GB").arg(mb / 1024);
    return QStringLiteral("%1MB").arg(mb);
}

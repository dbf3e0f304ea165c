// Adds up the threads and hash memory that running local engines claim and tells the
// main window when they ask for more than the machine offers.
#pragma once

#include <QMap>
#include <QObject>
#include <QString>

struct Resource
{
    int threads = 0;
    int memory = 0; // hash size in MB

    bool isValid() const { return threads != 0 || memory != 0; }
    Resource &operator-=(const Resource &other)
    {
        threads -= other.threads;
        memory -= other.memory;
        return *this;
    }
};

class ResourceMonitor : public QObject
{
    Q_OBJECT

public:
    // The limits of this machine: its hardware threads and half its physical memory.
    explicit ResourceMonitor(QObject *parent = nullptr);
    // Fixed limits, for a machine of a given size.
    ResourceMonitor(int threadLimit, int memoryLimit, QObject *parent = nullptr);

    void setResources(QObject *object, Resource resource);
    int freeThreads() const;
    int threadLimit() const { return m_threadLimit; }
    int threadsUsed() const { return m_threadsUsed; }
    int memoryLimit() const { return m_memoryLimit; }
    int memoryUsed() const { return m_memoryUsed; }
    bool isOverloaded() const { return m_overloaded; }
    QString message() const;

signals:
    void loadStatusChanged(bool overloaded);

private:
    int m_threadsUsed = 0;
    int m_threadLimit;
    int m_memoryUsed = 0;
    int m_memoryLimit;
    bool m_overloaded = false;
    QMap<QObject *, Resource> m_claims;
};

// The display form of an engine's hash size and thread count.
class ResourceString
{
public:
    int hash() const { return m_hash; }
    void setHash(int mb) { m_hash = mb; }
    int threads() const { return m_threads; }
    void setThreads(int n) { m_threads = n < 2 ? 1 : n; }

    QString text() const;
    static QString formatMegabytes(int mb);

private:
    int m_hash = 0;
    int m_threads = 1;
};

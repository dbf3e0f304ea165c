// A database's background workers, run as tasks on the global thread pool. The pool
// owns every worker it starts, tells its database when one is done and lets the
// database wait for all of them before it closes.
#pragma once

#include <QFuture>
#include <QList>
#include <QObject>

class GameSet;
class IndexFile;

enum class WorkerType : int { Cleanup = 0, Index = 1 };

// One background job of a database; run() does the whole job in the calling thread
// and ends by emitting finished().
class AbstractWorker : public QObject
{
    Q_OBJECT

public:
    AbstractWorker() = default;
    virtual void run() = 0;

signals:
    void finished(WorkerType type);
};

class WorkerPool : public QObject
{
    Q_OBJECT

public:
    // The pool of one database, its child.
    explicit WorkerPool(QObject *database);
    // Waits for the running workers: none may outlive the data it works on.
    ~WorkerPool() override;

    QObject *database() const { return parent(); }

    // The starters of the database's workers; the database library defines them.
    // An index worker for the database and its index file.
    void index(IndexFile *index);
    // A clean-up worker over an empty set of the database: nothing is reordered.
    void cleanup();
    // A clean-up worker that renumbers the games in the set's order.
    void reorder(const GameSet &games);

    void start(AbstractWorker *worker);
    void removeFinished();
    void waitForFinished();
    int pending() const { return int(m_futures.size()); }

signals:
    // Relays each worker's end, on the pool's thread, before the pool drops the
    // worker's task and deletes the worker; the database connects its
    // workerFinished(WorkerType) slot here.
    void workerFinished(WorkerType type);

private:
    QList<QFuture<void>> m_futures;
    QList<AbstractWorker *> m_workers;
};

#include "workerpool.h"

#include <QtConcurrent/QtConcurrentRun>

WorkerPool::WorkerPool(QObject *database)
    : QObject(database)
{ }

WorkerPool::~WorkerPool()
{
    waitForFinished();
    // Workers whose end has not been delivered yet: their queued deletion dies with
    // this pool, so they go here.
    qDeleteAll(m_workers);
}

void WorkerPool::start(AbstractWorker *worker)
{
    m_workers.append(worker);
    connect(worker, &AbstractWorker::finished, this, [this, worker](WorkerType type) {
        emit workerFinished(type);
        removeFinished();
        m_workers.removeOne(worker);
        delete worker;
    });
    m_futures.append(QtConcurrent::run([worker] { worker->run(); }));
}

void WorkerPool::removeFinished()
{
    m_futures.removeIf(
        [](const QFuture<void> &future) { return future.isFinished() || future.isCanceled(); });
}

void WorkerPool::waitForFinished()
{
    while (!m_futures.isEmpty()) {
        QFuture<void> future = m_futures.takeFirst();
        if (!future.isFinished())
            future.waitForFinished();
    }
}

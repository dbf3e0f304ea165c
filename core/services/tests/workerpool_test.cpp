/*
 * Checks that WorkerPool relays a worker's end before deleting it, and that waiting and
 * destruction let started workers complete. SleepyWorker provides jobs of a chosen length that
 * count their completion.
 */
#include "workerpool.h"
#include "servicestestsupport.h"

#include <QPointer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using servicestest::processEventsUntil;

namespace {

class SleepyWorker : public AbstractWorker
{
public:
    SleepyWorker(WorkerType type, int ms, std::atomic<int> &done)
        : m_type(type)
        , m_ms(ms)
        , m_done(done)
    { }

    void run() override
    {
        QThread::msleep(m_ms);
        // Counted on a pool thread and read by the test, hence the atomic.
        ++m_done;
        emit finished(m_type);
    }

private:
    WorkerType m_type;
    int m_ms;
    std::atomic<int> &m_done;
};

TEST(WorkerPool, WaitingWithNothingStartedReturnsAtOnce)
{
    QObject database;
    WorkerPool pool(&database);
    pool.waitForFinished();
    EXPECT_EQ(pool.pending(), 0);
    EXPECT_EQ(pool.database(), &database);
}

TEST(WorkerPool, TheDatabaseHearsOfTheEndBeforeTheWorkerIsDeleted)
{
    QObject database;
    auto *pool = new WorkerPool(&database);
    std::atomic<int> done {0};
    // QPointer turns null when the worker is deleted, which is how the test notices the deletion.
    QPointer<AbstractWorker> worker = new SleepyWorker(WorkerType::Index, 10, done);
    QList<WorkerType> heard;
    bool workerAliveWhenHeard = false;
    QObject::connect(pool, &WorkerPool::workerFinished, &database, [&](WorkerType type) {
        heard << type;
        workerAliveWhenHeard = !worker.isNull();
    });
    pool->start(worker);
    // The signal comes from another thread and is queued, so events must be processed before the
    // pool hears it.
    ASSERT_TRUE(processEventsUntil([&] { return worker.isNull(); }));
    EXPECT_EQ(heard, QList<WorkerType> {WorkerType::Index});
    EXPECT_TRUE(workerAliveWhenHeard);
    pool->waitForFinished();
    EXPECT_EQ(pool->pending(), 0);
}

TEST(WorkerPool, DestructionWaitsForTheWorkers)
{
    std::atomic<int> done {0};
    {
        QObject database;
        auto *pool = new WorkerPool(&database);
        pool->start(new SleepyWorker(WorkerType::Index, 300, done));
        pool->start(new SleepyWorker(WorkerType::Cleanup, 200, done));
        // The database goes, and with it its pool, while both still work.
    }
    // No events were processed, so this count rests on the pool's destructor waiting for both
    // run() calls.
    EXPECT_EQ(done, 2);
}

} // namespace

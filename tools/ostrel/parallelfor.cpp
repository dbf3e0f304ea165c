/*
 * Splits an index range into one slice per thread and runs the slices on pooled workers and the
 * calling thread together. The caller publishes the work and its count under the mutex, raises the
 * generation to wake the workers, runs slice 0 itself and then waits for the pending count to
 * reach zero. The pool starts on the first call and is joined at static destruction.
 */
#include "parallelfor.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace ostrel {

namespace {

class WorkerPool
{
public:
    WorkerPool()
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        // The caller runs a slice too, so 4 cores give 3 workers, and a single core gives none.
        const unsigned workers = std::min(cores, 8u) - 1;
        for (unsigned i = 0; i < workers; ++i)
            m_threads.emplace_back([this, i] { workerLoop(i + 1); });
    }

    ~WorkerPool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread &t : m_threads)
            t.join();
    }

    void run(std::size_t count, const std::function<void(std::size_t, std::size_t)> &work)
    {
        std::unique_lock lock(m_mutex);
        m_work = &work;
        m_count = count;
        m_pending = static_cast<unsigned>(m_threads.size());
        ++m_generation;
        lock.unlock();
        m_wake.notify_all();
        runSlice(0, count, work);
        lock.lock();
        // Workers hold a pointer to the caller's function, so returning earlier would leave them
        // with a dangling one.
        m_done.wait(lock, [this] { return m_pending == 0; });
        m_work = nullptr;
    }

private:
    std::size_t slices() const { return m_threads.size() + 1; }

    void runSlice(
        std::size_t index, std::size_t count, const std::function<void(std::size_t, std::size_t)> &work)
    {
        // Neighbouring slices compute the same bound, so nothing is skipped or repeated: 10 items
        // in 4 slices give [0,2), [2,5), [5,7), [7,10).
        const std::size_t first = count * index / slices();
        const std::size_t last = count * (index + 1) / slices();
        if (first < last)
            work(first, last);
    }

    void workerLoop(std::size_t index)
    {
        unsigned seen = 0;
        std::unique_lock lock(m_mutex);
        for (;;) {
            // A changed generation tells a new round from a spurious wakeup or a round already
            // done.
            m_wake.wait(lock, [&] { return m_stopping || m_generation != seen; });
            if (m_stopping)
                return;
            seen = m_generation;
            const auto *work = m_work;
            const std::size_t count = m_count;
            lock.unlock();
            runSlice(index, count, *work);
            lock.lock();
            if (--m_pending == 0)
                m_done.notify_one();
        }
    }

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(std::size_t, std::size_t)> *m_work = nullptr;
    std::size_t m_count = 0;
    unsigned m_generation = 0;
    unsigned m_pending = 0;
    bool m_stopping = false;
};

} // namespace

void parallelFor(std::size_t count, const std::function<void(std::size_t, std::size_t)> &work)
{
    static WorkerPool pool;
    pool.run(count, work);
}

} // namespace ostrel

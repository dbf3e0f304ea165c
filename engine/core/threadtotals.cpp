// Search totals over the thread table; see threadtotals.h.
#include "threadtotals.h"

#include "searchstate.h"
#include "threads.h"

namespace engine {

namespace {

// The helpers' counters are read while they keep counting, without a lock: a report may lag by a
// few nodes, and an aligned 64-bit word is never read half-written.
template<typename T>
T ReadLive(const T &counter)
{
    return *static_cast<const volatile T *>(&counter);
}

// The helpers taking part in the search (none in the single-threaded build).
int HelperLimit()
{
    const int inUse = Threads.inUse.load(std::memory_order_relaxed);
    return inUse < Threads.created ? inUse : Threads.created;
}

} // namespace

uint64_t SearchNodesOfAllThreads()
{
    uint64_t total = MainThread ? MainThread->nodes : 0;
    const int limit = HelperLimit();
    for (int i = 1; i < limit; ++i) {
        const ThreadBlock *t = Threads.blocks[i];
        if (t && t != MainThread)
            total += ReadLive(t->nodes);
    }
    return total;
}

uint32_t DeepestSelectiveDepth()
{
    uint32_t deepest = MainThread ? MainThread->selDepth : 0;
    const int limit = HelperLimit();
    for (int i = 1; i < limit; ++i) {
        const ThreadBlock *t = Threads.blocks[i];
        if (t && t != MainThread) {
            const uint32_t d = ReadLive(t->selDepth);
            if (d > deepest)
                deepest = d;
        }
    }
    return deepest;
}

} // namespace engine

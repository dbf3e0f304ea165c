// Parallel writes to large blocks; see pages.h. Linux: madvise and POSIX threads.
#include "pages.h"

#include <cstdint>
#include <cstring>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

namespace engine {

namespace {

// Cuts a block into consecutive ranges and runs one callback over them on POSIX threads and the
// caller. VisitInParallel describes each range in a Part on its own stack, RunPart unpacks it
// inside a thread, and ZeroInParallel supplies Zero as the callback. Ranges never overlap, so
// writers need no lock for the block.
constexpr int kMaxWorkers = 32;
constexpr size_t kPartAlign = 4096;
// Below this a single thread is quicker than starting others.
constexpr size_t kParallelFrom = size_t(8) << 20;

struct Part
{
    char *begin, *end;
    void (*visit)(void *, void *, void *);
    void *context;
};

void *RunPart(void *argument)
{
    Part *part = static_cast<Part *>(argument);
    part->visit(part->begin, part->end, part->context);
    return nullptr;
}

void Zero(void *begin, void *end, void *)
{
    std::memset(begin, 0, size_t(static_cast<char *>(end) - static_cast<char *>(begin)));
}

} // namespace

void AdviseHugePages(void *block, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    const long pageSize = sysconf(_SC_PAGESIZE);
    const uintptr_t page = pageSize > 0 ? uintptr_t(pageSize) : 4096;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(block);
    // Rounds the start up and the end down, so only pages wholly inside the block are advised:
    // with 4096-byte pages, 10000 bytes at address 4100 give 8192 to 12288.
    const uintptr_t first = (begin + page - 1) & ~(page - 1);
    const uintptr_t last = (begin + bytes) & ~(page - 1);
    if (first < last)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

void VisitInParallel(void *block, size_t bytes, int workers,
    void (*visit)(void *begin, void *end, void *context), void *context)
{
    char *const begin = static_cast<char *>(block);
    // The arrays below hold kMaxWorkers entries, so a larger request must be cut first.
    if (workers > kMaxWorkers)
        workers = kMaxWorkers;
    if (workers < 2 || bytes < kParallelFrom) {
        visit(begin, begin + bytes, context);
        return;
    }
    const size_t share = (bytes / size_t(workers) + kPartAlign - 1) / kPartAlign * kPartAlign;
    Part parts[kMaxWorkers];
    pthread_t threads[kMaxWorkers];
    bool started[kMaxWorkers] = {};
    int count = 0;
    for (size_t offset = 0; offset < bytes && count < workers; offset += share, ++count) {
        // The last allowed part runs to the end, since the division drops a remainder: 8 MiB + 1
        // byte for two workers gives shares of 4 MiB, and the second part takes the odd byte.
        const size_t end = offset + share < bytes && count + 1 < workers ? offset + share : bytes;
        parts[count] = Part {begin + offset, begin + end, visit, context};
    }
    // The first part is the calling thread's; a part whose thread cannot be started is done here too.
    for (int i = 1; i < count; ++i)
        started[i] = pthread_create(&threads[i], nullptr, RunPart, &parts[i]) == 0;
    RunPart(&parts[0]);
    // Threads read parts from this stack frame, so all must be joined before returning.
    for (int i = 1; i < count; ++i) {
        if (started[i])
            pthread_join(threads[i], nullptr);
        else
            RunPart(&parts[i]);
    }
}

void ZeroInParallel(void *block, size_t bytes, int workers)
{
    VisitInParallel(block, bytes, workers, Zero, nullptr);
}

} // namespace engine

// Search threads of the multi-threaded build: the thread table, the helpers' start at start-up,
// sleeping between searches, waking for a search, waiting for work during one, the pause, and their
// end at shut-down. Thread 0 is the main thread, whose block the search core allocates itself.
#pragma once

#include <atomic>
#include <cstdint>

namespace engine {

struct ThreadBlock;

constexpr int kThreadSlots = 32;

// State word bits of a thread.
constexpr int kThreadRunning = 1;
constexpr int kThreadBusy = 2;
constexpr int kThreadWorkGiven = 4;
// Left by a helper whose memory could not be allocated, so that start-up does not wait for ever.
constexpr int kThreadFailed = 8;

// A thread's state or pause word on a cache line of its own: an idle helper spins on its own word,
// and the others' changes to theirs do not take the line away from it.
struct alignas(64) ThreadWord : std::atomic<int>
{
    using std::atomic<int>::atomic;
    using std::atomic<int>::operator=;
};

struct ThreadTable
{
    ThreadBlock *blocks[kThreadSlots];
    ThreadWord state[kThreadSlots];
    ThreadWord pause[kThreadSlots];
    int created; // threads including the main thread
    std::atomic<int> inUse; // threads taking part in a search
    std::atomic<int> searchRunning;
    std::atomic<int> quit;
};

extern ThreadTable Threads;

// Allocator of a helper's blocks; replaceable so tests can refuse memory for one thread.
extern void *(*AllocateHelperBlock)(int threadIndex, uint64_t bytes);

// Starts helpers 1 .. count - 1 one at a time, each waited for until it runs. Returns 0, or the
// index of the first helper whose memory could not be allocated (the helpers started before it
// are ended again).
int StartHelperThreads(int count);
// Ends every helper and frees its blocks; safe without helpers.
void StopHelperThreads();
// Threads taking part in the next search (1 .. created).
void SetThreadsInUse(int count);
// Wakes the helpers below the thread count for a search, and lets them sleep again after it.
void BeginHelperSearch();
void EndHelperSearch();
// "pause": helpers wait on their condition variables until released.
void PauseHelperThreads(bool paused);
// Nodes of the helpers below the thread count in the current search.
uint64_t HelperNodes();

// The loop of a search thread between pieces of work. Without a split to wait for it is a helper's
// top level and runs until shut-down; with one (the owner of that split) it returns once no thread
// works on the split any more, with the thread marked busy again. While it waits the thread may be
// given work by the threads that help it; the main thread keeps watching the clock and the input.
struct SplitPoint;
void HelperThreadLoop(SplitPoint *waitFor, int threadIndex);

// Step `step` (from 1) of a busy wait: a short pause, and every 64th step a yield of the processor.
void SpinStep(unsigned step);
// One step of a thread's wait for work, counted across its waits: a pause, and every 1024th step
// a yield.
void IdleSpin();

// A lock of the split machinery. It is held for a few dozen instructions at a time, so a thread that
// finds it taken spins until it is free instead of sleeping in the kernel and waking up late. Its
// steps are counted from the start of the wait: a yield costs more than most waits last, and comes
// only once the holder has been slow.
struct SpinLock
{
    std::atomic<int> taken {0};

    void lock()
    {
        unsigned step = 0;
        while (taken.exchange(1, std::memory_order_acquire))
            while (taken.load(std::memory_order_relaxed))
                SpinStep(++step);
    }
    void unlock() { taken.store(0, std::memory_order_release); }
};

// The global split mutex: stop reason and stop flags, setting up splits, the owner's final merge.
void LockSplits();
void UnlockSplits();
// Sets the stop flag of every helper (the stop routine holds the split mutex).
void StopHelperSearches();

// The search thread running on this system thread (null on the main thread).
extern thread_local ThreadBlock *CurrentSearchThread;
// The thread block of a search thread; asked for every thread at every node that may split.
extern ThreadBlock *MainThread;
inline ThreadBlock *ThreadAt(int index)
{
    return index == 0 ? MainThread : Threads.blocks[index];
}

} // namespace engine

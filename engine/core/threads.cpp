// Helper search threads; see threads.h.
#include "threads.h"

#include "memoryhooks.h"
#include "position.h"
#include "searchstate.h"
#include "splitpoint.h"
#include "timemanager.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

namespace engine {

ThreadTable Threads;

namespace {

SpinLock g_splitMutex;
pthread_mutex_t g_mutex[kThreadSlots];
pthread_cond_t g_cond[kThreadSlots];
int g_syncCount = 0; // slots whose mutex and condition variable exist
PositionBlock *g_positions[kThreadSlots];

void *DefaultAllocate(int, uint64_t bytes)
{
    return AllocateEngineBlock(bytes);
}

void SleepMs(int ms)
{
    timespec ts {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

// The thread's own blocks: its ThreadBlock, its main position block and its split data.
bool AllocateThreadData(int index)
{
    auto *block = static_cast<ThreadBlock *>(AllocateHelperBlock(index, sizeof(ThreadBlock)));
    if (!block)
        return false;
    auto *position = static_cast<PositionBlock *>(AllocateHelperBlock(index, sizeof(PositionBlock)));
    if (!position) {
        FreeEngineBlock(block);
        return false;
    }
    InitPositionBlock(position);
    position->thread = block;
    position->threadIndex = uint32_t(index);
    position->pos.nodeCounter = &block->nodes;
    if (!AllocateSplitData(index, position)) {
        FreeEngineBlock(position);
        FreeEngineBlock(block);
        return false;
    }
    block->position = position;
    block->index = index;
    g_positions[index] = position;
    Threads.blocks[index] = block;
    return true;
}

// Sleeps on the thread's own condition variable until it has something to do. The condition is
// tested again under the mutex, so a wake-up sent between the test and the wait is not lost.
void WaitForWork(int index)
{
    pthread_mutex_lock(&g_mutex[index]);
    while (!Threads.quit.load()
        && (Threads.pause[index].load() || !Threads.searchRunning.load() || index >= Threads.inUse.load())
        && (Threads.state[index].load() & kThreadWorkGiven) == 0)
        pthread_cond_wait(&g_cond[index], &g_mutex[index]);
    pthread_mutex_unlock(&g_mutex[index]);
}

void WaitWhilePaused(int index)
{
    pthread_mutex_lock(&g_mutex[index]);
    while (Threads.pause[index].load() && !Threads.quit.load())
        pthread_cond_wait(&g_cond[index], &g_mutex[index]);
    pthread_mutex_unlock(&g_mutex[index]);
}

// A helper's tables are cleared by the helper itself: the main thread would first have to fetch every
// line of them from the helper's cache, and would clear them one helper after the other.
void ClearStaleHistories(ThreadBlock &t)
{
    if (t.staleHistories.load(std::memory_order_acquire)) {
        ResetThreadHistories(t);
        t.staleHistories.store(0, std::memory_order_release);
    }
}

// The owner of a finished split takes its busy bit back under the split mutex, so that no work can
// be given to it between its last look and its return. False when work came first.
bool LeaveWaiting(int index)
{
    LockSplits();
    const bool given = (Threads.state[index].load() & kThreadWorkGiven) != 0;
    if (!given)
        Threads.state[index].fetch_or(kThreadBusy);
    UnlockSplits();
    return !given;
}

void *HelperThreadEntry(void *argument)
{
    const int index = int(reinterpret_cast<intptr_t>(argument));
    if (!AllocateThreadData(index)) {
        // Nothing of this thread may stay behind for shut-down to free twice.
        Threads.state[index].store(kThreadFailed);
        return nullptr;
    }
    CurrentSearchThread = Threads.blocks[index];
    ResetThreadHistories(*Threads.blocks[index]);
    HelperThreadLoop(nullptr, index);
    Threads.state[index].store(0);
    return nullptr;
}

void Signal(int index)
{
    pthread_mutex_lock(&g_mutex[index]);
    pthread_cond_signal(&g_cond[index]);
    pthread_mutex_unlock(&g_mutex[index]);
}

void FreeHelper(int index)
{
    FreeSplitData(index);
    if (g_positions[index])
        FreeEngineBlock(g_positions[index]);
    if (Threads.blocks[index])
        FreeEngineBlock(Threads.blocks[index]);
    g_positions[index] = nullptr;
    Threads.blocks[index] = nullptr;
}

} // namespace

void *(*AllocateHelperBlock)(int threadIndex, uint64_t bytes) = DefaultAllocate;

void HelperThreadLoop(SplitPoint *waitFor, int index)
{
    std::atomic<int> &state = Threads.state[index];
    state.fetch_or(kThreadRunning);
    int32_t lastCheck = index == 0 ? timeman::ElapsedMs() : 0;
    unsigned spins = 0;
    for (;;) {
        while ((state.load(std::memory_order_acquire) & kThreadWorkGiven) == 0) {
            if (waitFor) {
                // At shut-down a helper of this split may be the main thread itself, stuck in the
                // shut-down that waits for this thread: the owner leaves without it.
                if (SplitFinished(waitFor) || Threads.quit.load(std::memory_order_relaxed)) {
                    if (LeaveWaiting(index))
                        return;
                    break;
                }
                // Meanwhile it helps where the work of its own split still goes on.
                if (JoinNestedSplit(index, waitFor))
                    continue;
            } else if (Threads.quit.load(std::memory_order_relaxed)) {
                return;
            } else {
                ClearStaleHistories(*Threads.blocks[index]);
            }
            if (Threads.pause[index].load(std::memory_order_relaxed))
                WaitWhilePaused(index);
            if (index == 0) {
                // The main thread alone reads the input and watches the clock, also while it waits.
                // A node limit is watched closely: the helpers search on while the main thread waits.
                const int32_t every = timeman::Time.nodeLimit ? 1 : 50;
                if ((++spins & 15) == 0 && timeman::ElapsedMs() - lastCheck > every)
                    lastCheck = timeman::CheckTimeAndInput(0);
            } else if (!waitFor
                && (!Threads.searchRunning.load(std::memory_order_relaxed)
                    || index >= Threads.inUse.load(std::memory_order_relaxed))) {
                WaitForWork(index);
            }
            if ((state.load(std::memory_order_acquire) & kThreadWorkGiven) == 0)
                IdleSpin();
        }
        if (!waitFor)
            ClearStaleHistories(*Threads.blocks[index]);
        WorkOnSplit(index);
        if (waitFor)
            ResumeWaiting(index, waitFor);
        if (!waitFor && Threads.inUse.load(std::memory_order_relaxed) >= 3 && !Threads.quit.load())
            JoinOpenSplit(index);
    }
}

int StartHelperThreads(int count)
{
    if (count > kThreadSlots)
        count = kThreadSlots;
    Threads.quit.store(0);
    Threads.searchRunning.store(0);
    Threads.created = 1;
    Threads.inUse.store(1);
    Threads.blocks[0] = MainThread;
    if (count < 2)
        return 0;
    if (!AllocateSplitData(0, MainThread->position))
        return 1;
    // The main thread is busy whenever it is not waiting at a split of its own.
    Threads.state[0].store(kThreadRunning | kThreadBusy);
    for (int i = 0; i < count; ++i) {
        pthread_mutex_init(&g_mutex[i], nullptr);
        pthread_cond_init(&g_cond[i], nullptr);
        if (i > 0)
            Threads.state[i].store(0);
        Threads.pause[i].store(0);
    }
    g_syncCount = count;
    for (int i = 1; i < count; ++i) {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        pthread_t thread;
        const int rc
            = pthread_create(&thread, &attr, HelperThreadEntry, reinterpret_cast<void *>(intptr_t(i)));
        pthread_attr_destroy(&attr);
        if (rc != 0) {
            StopHelperThreads();
            return i;
        }
        // One at a time: the memory registry is never used by two threads at once.
        while (Threads.state[i].load() == 0)
            SleepMs(1);
        if (Threads.state[i].load() == kThreadFailed) {
            Threads.state[i].store(0);
            StopHelperThreads();
            return i;
        }
        Threads.created = i + 1;
    }
    return 0;
}

void StopHelperThreads()
{
    if (g_syncCount == 0)
        return;
    // The quit flag alone ends every helper loop; marking work as given here would race with a
    // helper that has already left its loop and cleared its state, and the wait below would never end.
    Threads.quit.store(1);
    for (int i = 1; i < Threads.created; ++i) {
        if (Threads.blocks[i])
            Threads.blocks[i]->stopFlag = 1;
    }
    Threads.searchRunning.store(1);
    for (int i = 1; i < Threads.created; ++i)
        Signal(i);
    // Wait for the running and busy bits, which every live helper holds, not for a zero word.
    for (int i = 1; i < Threads.created; ++i)
        while ((Threads.state[i].load() & (kThreadRunning | kThreadBusy)) != 0)
            SleepMs(10);
    for (int i = 1; i < Threads.created; ++i)
        FreeHelper(i);
    FreeSplitData(0);
    Threads.state[0].store(0);
    for (int i = 0; i < g_syncCount; ++i) {
        pthread_mutex_destroy(&g_mutex[i]);
        pthread_cond_destroy(&g_cond[i]);
    }
    g_syncCount = 0;
    Threads.created = 1;
    Threads.inUse.store(1);
    Threads.searchRunning.store(0);
}

void SetThreadsInUse(int count)
{
    if (count < 1)
        count = 1;
    if (count > Threads.created)
        count = Threads.created;
    Threads.inUse.store(count);
}

void BeginHelperSearch()
{
    if (Threads.created < 2)
        return;
    for (int i = 1; i < Threads.inUse.load(); ++i)
        if (Threads.blocks[i]) {
            Threads.blocks[i]->nodes = 0;
            Threads.blocks[i]->selDepth = 0;
            Threads.blocks[i]->stopFlag = 0;
        }
    Threads.searchRunning.store(1);
    for (int i = 1; i < Threads.inUse.load(); ++i)
        Signal(i);
}

void EndHelperSearch()
{
    if (Threads.created < 2)
        return;
    Threads.searchRunning.store(0);
    for (int i = 1; i < Threads.created; ++i)
        Signal(i);
}

void PauseHelperThreads(bool paused)
{
    for (int i = 1; i < Threads.created; ++i) {
        Threads.pause[i].store(paused ? 1 : 0);
        if (!paused)
            Signal(i);
    }
}

thread_local ThreadBlock *CurrentSearchThread = nullptr;

void LockSplits()
{
    g_splitMutex.lock();
}

void UnlockSplits()
{
    g_splitMutex.unlock();
}

void StopHelperSearches()
{
    for (int i = 1; i < Threads.created; ++i)
        if (Threads.blocks[i])
            Threads.blocks[i]->stopFlag = 1;
}

namespace {

// Short pauses keep a thread quick to go on; yielding now and then keeps a busy machine usable.
void PauseOrYield(bool yield)
{
    if (yield)
        sched_yield();
    else
        __builtin_ia32_pause();
}

} // namespace

void SpinStep(unsigned step)
{
    PauseOrYield((step & 63) == 0);
}

void IdleSpin()
{
    // A yield is a system call that lasts longer than sixty pauses, and work given to the thread
    // meanwhile waits for its end: a thread waiting for work yields sixteen times less often than
    // one waiting for a lock.
    thread_local unsigned spins = 0;
    PauseOrYield((++spins & 1023) == 0);
}

uint64_t HelperNodes()
{
    uint64_t total = 0;
    for (int i = 1; i < Threads.inUse.load() && i < Threads.created; ++i)
        if (Threads.blocks[i])
            total += Threads.blocks[i]->nodes;
    return total;
}

} // namespace engine

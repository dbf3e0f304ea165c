// Search bookkeeping: global search state, the main thread's block and the stop routines.
#include "searchstate.h"

#include "memoryhooks.h"
#include "searchio.h"
#include "threads.h"
#include "threadtotals.h"

namespace engine {

// Holds the state shared by the search and its reports, with the routines that reset or stop it.
// The main thread's block is allocated first; the counters and the stop routine are then reached
// through Io. A stop records its reason before it signals the threads, all under the split lock.
SearchState Search;
ThreadBlock *MainThread = nullptr;

namespace {
int CurrentStopReason()
{
    return Search.stopReason;
}
int IterationsDone()
{
    return Search.iterations;
}
uint64_t MainNodes()
{
    // Reads 0 while there is no block, as before start-up or after a registry reset.
    return MainThread ? MainThread->nodes : 0;
}
} // namespace

bool AllocateMainThread()
{
    // A repeated call keeps the block and its learned histories.
    if (MainThread)
        return true;
    MainThread = static_cast<ThreadBlock *>(AllocateEngineBlock(sizeof(ThreadBlock)));
    if (!MainThread)
        return false;
    MainThread->index = 0;
    ResetHistories();
    return true;
}

void ResetThreadHistories(ThreadBlock &t)
{
    // Neutral is mid-scale, not zero: at 15999 the update's correction term truncates to 0, so a
    // bonus of 1568 gives exactly 17567.
    for (auto &h : t.history)
        h = NeutralHistory;
    for (auto &row : t.continuation)
        for (auto &h : row)
            h = NeutralHistory;
    for (auto &c : t.counterMoves)
        c[0] = c[1] = 0;
    for (auto &g : t.maxGain)
        g = 0;
}

void ResetHistories()
{
    if (MainThread)
        ResetThreadHistories(*MainThread);
    // Each helper clears its own tables before it searches again.
    for (int i = 1; i < Threads.created; ++i)
        if (Threads.blocks[i] && Threads.blocks[i] != MainThread)
            Threads.blocks[i]->staleHistories.store(1, std::memory_order_release);
}

void StopAllThreads(int reason)
{
    LockSplits();
    Search.stopReason = reason;
    // The reason is already stored, so a main thread that sees its flag can read why.
    if (MainThread)
        MainThread->stopFlag = 1;
    StopHelperSearches();
    UnlockSplits();
}

void HandleStopCommand()
{
    const int mode = Search.mode;
    // Other modes, such as calibration, ignore the command.
    if (mode == ModeTimed || mode == ModeInfinite || mode == ModePonder)
        StopAllThreads(StopCommand);
}

int (*CurrentLineHook)(uint16_t *line, int room) = nullptr;

int CurrentSearchLine(uint16_t *line, int room)
{
    // The hook is null until a search has been prepared; the line then counts as empty.
    return CurrentLineHook ? CurrentLineHook(line, room) : 0;
}

void InstallSearchBookkeeping()
{
    Io.stopReason = CurrentStopReason;
    Io.stopAll = StopAllThreads;
    Io.iterationsDone = IterationsDone;
    Io.mainNodes = MainNodes;
    Io.totalNodes = SearchNodesOfAllThreads;
}

} // namespace engine

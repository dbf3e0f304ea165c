// "pause" in the middle of a search: the main thread waits in the input loop, and every helper
// holds at the next node it enters (or in its waiting loop) until the pause ends, so that a paused
// engine uses no processor time.
#pragma once

#include "threads.h"

namespace engine {

// Raises (true) or clears (false) the pause word of every helper; clearing wakes them all.
void PauseSearchThreads(bool paused);

// Blocks the calling helper while its pause word is set (or until shut-down).
void HoldWhilePaused(int threadIndex);

// Node entry of a helper: cheap when no pause is asked for.
inline void HoldIfPaused(int threadIndex)
{
    if (Threads.pause[threadIndex].load(std::memory_order_relaxed))
        HoldWhilePaused(threadIndex);
}

} // namespace engine

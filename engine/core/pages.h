// Large blocks written by several threads at once: clearing the transposition tables touches every
// page of them, and the system zeroes each page on its first touch, which is slow on one thread.
#pragma once

#include <cstddef>

namespace engine {

// Asks for huge pages under the block (far fewer page faults and TLB misses); a hint only.
void AdviseHugePages(void *block, size_t bytes);

// Calls visit(begin, end, context) on consecutive parts of the block, each part on a thread of its
// own (at most workers threads, the calling thread among them); parts begin at multiples of 4096
// bytes from the block's start. Returns when every part is done.
void VisitInParallel(void *block, size_t bytes, int workers,
    void (*visit)(void *begin, void *end, void *context), void *context);

// Zeroes the block with up to workers threads.
void ZeroInParallel(void *block, size_t bytes, int workers);

} // namespace engine

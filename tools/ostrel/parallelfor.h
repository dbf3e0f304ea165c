// One data-parallel loop over independent items on a small pool of worker threads
// that lives as long as the process.
#pragma once

#include <cstddef>
#include <functional>

namespace ostrel {

// Calls work(first, last) on disjoint ranges that together cover [0, count), some of
// them on worker threads, and returns when all are done.
void parallelFor(std::size_t count, const std::function<void(std::size_t, std::size_t)> &work);

} // namespace ostrel

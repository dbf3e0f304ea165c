// What the reports show of a search run by several threads: every counter is summed (or, for the
// selective depth, maximised) over the threads taking part, so that the figures do not depend on
// which thread happened to search which node.
#pragma once

#include <cstdint>

namespace engine {

// Nodes of the main thread and of every helper below the thread count in the current search.
uint64_t SearchNodesOfAllThreads();
// The deepest ply any thread taking part has reached in the current search.
uint32_t DeepestSelectiveDepth();

} // namespace engine

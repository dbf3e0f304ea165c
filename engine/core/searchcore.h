// Start-up of the search side of the engine core: tables, the main thread's block linked to the root
// position block, the transposition tables and the search's links.
#pragma once

#include <cstdint>

namespace engine {

// Idempotent; false when memory for the thread block is refused. The hash size is in MB.
bool InitSearchCore(uint32_t hashMb);

} // namespace engine

// Routes the blocks of the tables and thread data through the memory registry.
#include "memoryhooks.h"

#include <cstdlib>
#include <cstring>

namespace engine {

void *AllocateEngineBlock(uint64_t bytes)
{
    void *p = std::aligned_alloc(64, (bytes + 63) & ~uint64_t(63));
    if (p)
        std::memset(p, 0, bytes);
    return p;
}

void FreeEngineBlock(void *block)
{
    std::free(block);
}

} // namespace engine

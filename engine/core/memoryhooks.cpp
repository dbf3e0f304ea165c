// Routes the blocks of the tables and thread data through the memory registry.
#include "memoryhooks.h"

#include "memory.h"

namespace engine {

void *AllocateEngineBlock(uint64_t bytes)
{
    return AllocateTracked("", 1, size_t(bytes));
}

void FreeEngineBlock(void *block)
{
    FreeTracked(block);
}

} // namespace engine

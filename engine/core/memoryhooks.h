// Zero-filled, 64-byte aligned blocks for the tables of this module, recorded in the memory registry.
#pragma once

#include <cstdint>

namespace engine {

void *AllocateEngineBlock(uint64_t bytes);
void FreeEngineBlock(void *block);

} // namespace engine

// The memory registry: every large block of the engine (and of the helper, which shares
// this code) is allocated zero-filled and 64-byte aligned through it and freed through it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

constexpr int kRegistryCapacity = 2048;
constexpr int kRegistryLabelSize = 28;

struct RegistryEntry
{
    void *aligned; // handed to the caller; the key for freeing
    void *systemPointer; // returned by the system allocator; the one released
    size_t mappedBytes; // length of the mapping for a block mapped directly, 0 for one from calloc
    uint32_t index; // position in the table when last written
    char label[kRegistryLabelSize];
};

struct MemoryRegistry
{
    uint32_t count; // live entries 0 .. count-1, in allocation order
    uint64_t totalBytes; // bytes requested from the system since start-up (freeing keeps it)
    RegistryEntry entries[kRegistryCapacity];
};

extern MemoryRegistry g_memoryRegistry;

// Blocks of this size or more start at a multiple of it (the usual huge page).
constexpr size_t kHugePageBytes = size_t(2) << 20;

// count * size zero-filled bytes at a 64-byte boundary (from kHugePageBytes up, at a multiple of
// kHugePageBytes), or nullptr (nothing changes) when the system refuses, the size overflows or the
// table is full.
void *AllocateTracked(const char *label, size_t count, size_t size);
// Frees a block handed out by AllocateTracked; any other pointer is ignored.
void FreeTracked(void *aligned);
// Frees every live block and clears the totals (for tests and shut-down).
void ResetMemoryRegistry();

} // namespace engine

// The registry takes no lock: blocks are allocated by one thread at a time (start-up,
// option changes, each helper thread once as it comes up).
#include "memory.h"

#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

namespace engine {

MemoryRegistry g_memoryRegistry;

void *AllocateTracked(const char *label, size_t count, size_t size)
{
    if (g_memoryRegistry.count >= kRegistryCapacity) {
        return nullptr;
    }
    if (size != 0 && count > (SIZE_MAX - 63) / size) {
        return nullptr;
    }
    // A large block starts on a huge-page boundary, so that huge pages (where the block asks for
    // them) can back all of it and not only the whole huge pages that happen to lie within it.
    const uintptr_t align = count * size >= kHugePageBytes ? kHugePageBytes : 64;
    if (count * size > SIZE_MAX - align) {
        return nullptr;
    }
    size_t bytes = count * size + (align - 1);
    // A large block is mapped afresh, so that none of its pages is touched before its owner asks
    // for huge pages: calloc reuses freed heap memory and clears it, which fixes small pages under
    // whatever it clears.
    const bool mapped = align == kHugePageBytes;
    void *system = mapped ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                          : calloc(1, bytes);
    if (mapped ? system == MAP_FAILED : !system) {
        return nullptr;
    }
    void *aligned
        = reinterpret_cast<void *>((reinterpret_cast<uintptr_t>(system) + (align - 1)) & ~(align - 1));
    g_memoryRegistry.totalBytes += bytes;
    RegistryEntry &entry = g_memoryRegistry.entries[g_memoryRegistry.count];
    entry.aligned = aligned;
    entry.systemPointer = system;
    entry.mappedBytes = mapped ? bytes : 0;
    entry.index = g_memoryRegistry.count;
    memset(entry.label, 0, sizeof entry.label);
    if (label) {
        strncpy(entry.label, label, kRegistryLabelSize - 1);
    }
    ++g_memoryRegistry.count;
    return aligned;
}

void FreeTracked(void *aligned)
{
    MemoryRegistry &registry = g_memoryRegistry;
    for (uint32_t i = 0; i < registry.count; ++i) {
        if (registry.entries[i].aligned != aligned) {
            continue;
        }
        void *system = registry.entries[i].systemPointer;
        const size_t mappedBytes = registry.entries[i].mappedBytes;
        for (uint32_t k = i; k + 1 < registry.count; ++k) {
            registry.entries[k] = registry.entries[k + 1];
            registry.entries[k].index = k;
        }
        --registry.count;
        if (mappedBytes) {
            munmap(system, mappedBytes);
        } else {
            free(system);
        }
        return;
    }
}

void ResetMemoryRegistry()
{
    while (g_memoryRegistry.count > 0) {
        FreeTracked(g_memoryRegistry.entries[g_memoryRegistry.count - 1].aligned);
    }
    g_memoryRegistry.totalBytes = 0;
}

} // namespace engine

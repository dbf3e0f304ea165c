// The few calls the engine makes to Linux at start-up: processor counts, the home folder, the
// physical memory, and ignoring SIGPIPE.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// Processors this process may run on (its CPU affinity); at least 1.
int LogicalProcessorCount();
// Distinct physical cores among those processors, from the CPU topology in /sys; the logical count
// when the topology cannot be read.
int PhysicalCoreCount();
// Physical cores of the processors listed in cpus, read below sysRoot (tests pass a fake tree).
int CountPhysicalCores(const char *sysRoot, const int *cpus, int cpuCount);

// The user's home folder: HOME, or the password database's entry when HOME is unset or empty;
// false when there is neither.
bool HomeFolder(char *out, size_t size);

// Physical memory in bytes; 0 when unknown.
uint64_t PhysicalMemoryBytes();

// A closed pipe then fails the write instead of ending the process.
void IgnoreBrokenPipes();

} // namespace engine

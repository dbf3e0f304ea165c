// Linux platform layer; see platform.h.
#include "platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

namespace engine {

namespace {

// Answers start-up questions about the machine and turns failures into a fallback value or a plain
// refusal. For physical cores, the affinity list goes to CountPhysicalCores, which reads two
// numbers per processor with ReadNumber; an empty list falls back to LogicalProcessorCount. The
// core counting functions work in static arrays, so they must not run in two threads at once.
bool ReadNumber(const char *path, long *value)
{
    FILE *f = std::fopen(path, "r");
    if (!f)
        return false;
    const bool ok = std::fscanf(f, "%ld", value) == 1;
    std::fclose(f);
    return ok;
}

int AffinityCpus(int *cpus, int room)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    int n = 0;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int c = 0; c < CPU_SETSIZE && n < room; ++c)
            if (CPU_ISSET(c, &set))
                cpus[n++] = c;
    }
    return n;
}

} // namespace

// The affinity mask comes first, so a process pinned to 4 of 16 processors gets 4; the online
// count is used only when the mask gives nothing.
int LogicalProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return n;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? int(online) : 1;
}

// Collects distinct pairs: four processors reading (0,0), (0,0), (0,1), (0,1) give 2. One
// unreadable file abandons the count and returns cpuCount, since a partial result could be too
// low.
int CountPhysicalCores(const char *sysRoot, const int *cpus, int cpuCount)
{
    // A core is a (package, core) pair; hyper-threads share one.
    static long seen[CPU_SETSIZE][2];
    int distinct = 0;
    for (int i = 0; i < cpuCount; ++i) {
        char path[256];
        long package = 0, core = 0;
        std::snprintf(path, sizeof path, "%s/cpu%d/topology/physical_package_id", sysRoot, cpus[i]);
        if (!ReadNumber(path, &package))
            return cpuCount;
        std::snprintf(path, sizeof path, "%s/cpu%d/topology/core_id", sysRoot, cpus[i]);
        if (!ReadNumber(path, &core))
            return cpuCount;
        bool known = false;
        for (int k = 0; k < distinct && !known; ++k)
            known = seen[k][0] == package && seen[k][1] == core;
        if (!known && distinct < CPU_SETSIZE) {
            seen[distinct][0] = package;
            seen[distinct][1] = core;
            ++distinct;
        }
    }
    return distinct > 0 ? distinct : cpuCount;
}

int PhysicalCoreCount()
{
    static int cpus[CPU_SETSIZE];
    const int n = AffinityCpus(cpus, CPU_SETSIZE);
    if (n == 0)
        return LogicalProcessorCount();
    return CountPhysicalCores("/sys/devices/system/cpu", cpus, n);
}

bool HomeFolder(char *out, size_t size)
{
    // HOME, as the application and every other program of the session find the home folder.
    if (const char *home = std::getenv("HOME"); home && *home) {
        // The length must stay below size to leave room for the final 0. A HOME that is too long
        // fails here without trying the password database.
        if (std::strlen(home) >= size)
            return false;
        std::strcpy(out, home);
        return true;
    }
    char buffer[4096];
    passwd entry;
    passwd *found = nullptr;
    // getpwuid_r returns 0 with found null when the user has no entry, so both are tested. pw_dir
    // points into buffer and must be copied before returning.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found || !found->pw_dir)
        return false;
    if (std::strlen(found->pw_dir) >= size)
        return false;
    std::strcpy(out, found->pw_dir);
    return true;
}

uint64_t PhysicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return uint64_t(pages) * uint64_t(pageSize);
}

void IgnoreBrokenPipes()
{
    signal(SIGPIPE, SIG_IGN);
}

} // namespace engine

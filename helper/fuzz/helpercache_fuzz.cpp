// Fuzz target: a helper cache file, loaded into the tables.
#include "helpercache.h"
#include "helperstate.h"

#include "enginemain.h"
#include "memory.h"
#include "ucioutput.h"

#include <cstdint>
#include <cstdio>
#include <unistd.h>

// Writes the input bytes to a per-process cache file under /tmp, runs the real loader on it and
// then computes one bucket.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Runs once per process, so the tables outlive an input: a short or rejected file leaves in
    // place what earlier inputs loaded.
    static bool ready = [] {
        engine::UciOut = std::fopen("/dev/null", "w");
        helper::ResetHelperState();
        std::snprintf(engine::Folders.dataFolder, sizeof engine::Folders.dataFolder, "/tmp/helpercache-fuzz-%d-",
            int(getpid()));
        return helper::AllocateHelperCache();
    }();
    if (!ready)
        return 0;
    char path[600];
    helper::HelperCachePath(path, sizeof path);
    FILE *f = std::fopen(path, "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    helper::LoadHelperCache();
    helper::CacheBucket(1, helper::CacheTables[0][0].keyB);
    return 0;
}

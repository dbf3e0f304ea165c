// The helper cache; see helpercache.h.
#include "helpercache.h"

#include "helperstate.h"
#include "localbook.h"

#include "enginemain.h"
#include "filelock.h"
#include "memory.h"
#include "say.h"
#include "searchstate.h"
#include "tt.h"

#include <cstdio>
#include <cstring>

namespace helper {

// Keeps the two cache tables and moves them to and from one file, laid out as the signature, the
// table for White to move and the table for Black. Loading and writing need both tables allocated
// and hold the same lock while they use the file. SaveHelperCache ends the cycle by writing and
// then freeing, so no bucket pointer may be used after it.
HelperCacheEntry *CacheTables[2];

namespace {

void LockPath(char *out, int size)
{
    std::snprintf(out, size_t(size), "%s%s", engine::Folders.dataFolder, kCacheLockName);
}

} // namespace

bool AllocateHelperCache()
{
    // A table that already exists is kept, so a repeated call requests only what is still null.
    for (HelperCacheEntry *&table : CacheTables)
        if (!table)
            table = static_cast<HelperCacheEntry *>(
                engine::AllocateTracked("helper cache", kCacheEntries, sizeof(HelperCacheEntry)));
    return CacheTables[0] && CacheTables[1];
}

void HelperCachePath(char *out, int size)
{
    std::snprintf(out, size_t(size), "%s%s", engine::Folders.dataFolder, kCacheFileName);
}

HelperCacheEntry *CacheBucket(int side, uint32_t keyB)
{
    // Clearing the two low bits gives the first of four entries: keyB 0x12347 gives 0x2344. The
    // highest start, 0xfffc, still leaves all four inside the 65536 entries.
    return CacheTables[side & 1] + (keyB & 0xfffc);
}

void LoadHelperCache()
{
    engine::SayLine("Load Helper Cache");
    if (!CacheTables[0] || !CacheTables[1])
        return;
    char lock[600], path[600];
    LockPath(lock, sizeof lock);
    HelperCachePath(path, sizeof path);
    const int fd = engine::TakeFileLock(lock);
    if (fd < 0)
        return;
    if (FILE *f = std::fopen(path, "rb")) {
        uint64_t signature = 0;
        if (std::fread(&signature, sizeof signature, 1, f) == 1 && signature == kCacheSignature) {
            // A short first table leaves the second as it was.
            if (std::fread(CacheTables[0], sizeof(HelperCacheEntry), kCacheEntries, f) == size_t(kCacheEntries))
                std::fread(CacheTables[1], sizeof(HelperCacheEntry), kCacheEntries, f);
        }
        std::fclose(f);
    }
    engine::ReleaseFileLock(fd);
}

bool WriteHelperCache()
{
    if (!CacheTables[0] || !CacheTables[1])
        return false;
    char lock[600], path[600];
    LockPath(lock, sizeof lock);
    HelperCachePath(path, sizeof path);
    const int fd = engine::TakeFileLock(lock);
    if (fd < 0)
        return false;
    const uint64_t signature = kCacheSignature;
    // This order must match the reads in LoadHelperCache.
    const void *parts[3] = {&signature, CacheTables[0], CacheTables[1]};
    const size_t tableBytes = sizeof(HelperCacheEntry) * kCacheEntries;
    const size_t sizes[3] = {sizeof signature, tableBytes, tableBytes};
    const bool written = engine::ReplaceFile(path, parts, sizes, 3);
    engine::ReleaseFileLock(fd);
    return written;
}

void SaveHelperCache()
{
    engine::tt::ReleaseTables(true);
    // Must come before the loop below: once the tables are null, WriteHelperCache returns false
    // without writing.
    if (Helper.cacheInUse)
        WriteHelperCache();
    for (HelperCacheEntry *&table : CacheTables) {
        engine::FreeTracked(table);
        table = nullptr;
    }
    engine::FreeTracked(Book.window);
    Book.window = nullptr;
    CloseLocalBook();
}

} // namespace helper

// The helper cache: per position the result of an earlier search (best move, score, time, depth),
// so that a game walk need not search a position again. Two tables by side to move, kept in a file
// of the engine-data folder that both helper instances of the application share: loaded when the
// client asks for it, saved at exit. A per-user lock file serialises the two; a save writes a
// temporary file and renames it, so a crash leaves the old file or the new one.
#pragma once

#include <cstdint>

namespace helper {

struct HelperCacheEntry
{
    uint32_t keyA, keyB;
    uint16_t move;
    int16_t score; // White's view, engine units
    uint16_t time; // ms, at most 65535
    uint8_t depth;
    uint8_t comp;
};
static_assert(sizeof(HelperCacheEntry) == 16, "cache entries are 16 bytes on disk");

constexpr int kCacheEntries = 65536;
constexpr uint64_t kCacheSignature = 0x42a2b19d9f5ea02full;
constexpr const char *kCacheFileName = "TQPPro-HelperCache.bin";
constexpr const char *kCacheLockName = "HelperCache.lock";

// Tables by side to move (0 White), zero-filled; null until allocated.
extern HelperCacheEntry *CacheTables[2];

bool AllocateHelperCache();
// The file of the engine-data folder (the working folder when there is none).
void HelperCachePath(char *out, int size);

// Loads the file into the tables ("Load Helper Cache"); a file of another layout is ignored, a short
// one fills the tables as far as it reaches.
void LoadHelperCache();
// At exit: releases the search tables, writes the file when the cache is in use, frees the rest.
void SaveHelperCache();
// The writing part of SaveHelperCache (tests call it alone): false when the file was not written.
bool WriteHelperCache();

// The bucket of a position: four entries from (keyB & 0xfffc).
HelperCacheEntry *CacheBucket(int side, uint32_t keyB);

} // namespace helper

// Transposition tables: one per side to move, 16-byte entries in 64-byte buckets of four, shared by
// all search threads without locks (the check word depends on the data word, so torn entries miss).
// The same allocation carries the evaluation's two auxiliary tables and its 4 MiB block.
#pragma once

#include <cstdint>

namespace engine {

struct HashEntry
{
    uint64_t check;
    uint64_t data;
};

} // namespace engine

namespace engine::tt {

// Data word bits.
constexpr uint64_t DepthMask = 0x7f;
constexpr uint64_t AgeMask = 0x3f80;
constexpr uint64_t EvalValid = 0x4000;
constexpr uint64_t SingleReply = 0x8000;
constexpr uint64_t UpperBound = 0x10000;
constexpr uint64_t LowerBound = 0x20000;
constexpr uint64_t ExactBound = 0x30000;
constexpr uint64_t PvNode = 0x40000;
constexpr uint64_t Learned = 0x80000;
constexpr uint64_t FlagBits = 0xfc000;
constexpr int ScoreShift = 28;
constexpr int EvalShift = 42;

// The evaluation fields an undo record caches alongside its static evaluation.
struct CachedEval
{
    bool present; // undo flags bit 7
    uint8_t threatBits; // undo flags bits 0-3
    uint8_t detail; // low four bits used
    int16_t staticEval;
};

struct HashState
{
    HashEntry *tables[2];
    uint64_t entriesPerTable;
    uint32_t indexMask;
    uint32_t foldValue;
    uint64_t *auxTables[2];
    uint64_t auxEntries;
    uint64_t auxMask;
    void *evalBlock;
    bool allocated;
    uint64_t allocatedValue;
    uint32_t sizeMb;
    uint32_t ageCounter;
    bool enabled; // the switch the search sets for each search
    bool positionLearning; // learned entries are protected while on
    bool learningChanged; // learned entries stored since the last save
    bool learnedPresent; // learned entries may be in the tables (since the last full clear)
    uint64_t lastSearchKey;
};

extern HashState Hash;

// Bucket index (first entry of four) for a high key word.
inline uint64_t BucketIndex(uint32_t keyHigh)
{
    uint64_t index = keyHigh & Hash.indexMask;
    if (index >= Hash.entriesPerTable)
        index -= Hash.foldValue;
    return index;
}

// Starts loading the bucket of a position into the cache, so that its probe a little later finds it
// there instead of waiting for memory. Only a hint: no effect on what the probe reads.
inline void PrefetchBucket(int side, uint64_t key)
{
    if (const HashEntry *table = Hash.tables[side])
        __builtin_prefetch(table + BucketIndex(uint32_t(key >> 32)));
}

// The same for the evaluation cache's slot of a position (auxiliary table of the side to move).
inline void PrefetchEvalSlot(int side, uint64_t key)
{
    if (const uint64_t *table = Hash.auxTables[side])
        __builtin_prefetch(table + (uint32_t(key) & Hash.auxMask));
}

// Threads that clear the tables together (the engine sets its processor count).
extern int ClearWorkers;

// Hooks run by ClearHash for the parts other modules own (killers, thread histories). May be null.
extern void (*ClearSearchHistoriesHook)();
// Hooks for position learning load/save; null until position learning exists.
extern void (*LoadLearningHook)();
extern void (*SaveLearningHook)();

// Score conversion between the node's ply and the stored, ply-independent form.
int ScoreToStored(int score, int ply);
int StoredToScore(int storedField, int ply);

uint64_t LockOf(uint32_t keyLow, uint32_t keyHigh);

struct ProbeResult
{
    uint32_t flags; // bits 14-19 of the data word; 0 on a miss
    int score; // -9999 on a miss
    int depth;
    uint16_t move; // 12 from-to bits
    CachedEval eval; // filled when flags has EvalValid
};

// Finds the entry of the position without judging its move; the caller rejects a move that is not
// pseudo-legal (a key collision counts as a miss). Returns false when disabled or not found.
bool Probe(int side, uint32_t keyLow, uint32_t keyHigh, int ply, ProbeResult &out);

void Store(const CachedEval &eval, int side, uint32_t keyLow, uint32_t keyHigh, uint32_t flags, int score,
    int depth, int ply, uint16_t move);
void StoreLearnEntry(
    int side, uint32_t keyLow, uint32_t keyHigh, int score, int depth, uint16_t move, uint32_t extra22);

void ClearHash(bool full, uint64_t rootKey);
uint64_t AllocateHash(uint64_t sizeKb, uint64_t rootKey);
// Sizes tried, in order, are recorded in triedSizes (when not null) for the caller's diagnostics.
void ResizeHash(uint64_t sizeKb, uint64_t rootKey, uint64_t *triedSizes = nullptr, int *triedCount = nullptr);
void ReleaseTables(bool atShutdown);

// Advances the age counter for a new root position (game play or analysis).
void AdvanceAge(bool analysis, bool previousWasAnalysis);

// Allocation function used for every block; defaults to the memory registry. Tests replace it to
// simulate failures.
extern void *(*AllocateBlock)(uint64_t bytes);
extern void (*FreeBlock)(void *block);

} // namespace engine::tt

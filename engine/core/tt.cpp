// Transposition tables and the evaluation's auxiliary tables; see tt.h.
#include "tt.h"

#include "memoryhooks.h"
#include "pages.h"

#include <cstring>

namespace engine::tt {

// State shared by the search's probes and stores and by the functions that resize, clear and age
// the tables; Probe and Store do nothing unless both enabled and allocated are set.
HashState Hash;

void (*ClearSearchHistoriesHook)() = nullptr;
int ClearWorkers = 1;
void (*LoadLearningHook)() = nullptr;
void (*SaveLearningHook)() = nullptr;

namespace {

void *RegistryAllocate(uint64_t bytes)
{
    return AllocateEngineBlock(bytes);
}
void RegistryFree(void *block)
{
    FreeEngineBlock(block);
}

// Ages move in steps of 128, so this is step 48 of the 7-bit age.
constexpr uint32_t FreshAge = 6144;
constexpr uint64_t EvalBlockBytes = 4u << 20;
// The low 20 bits of the check word take no part in the match; the move sits in the lowest 12 of
// them.
constexpr uint64_t LowFlagMask = 0xfffff;

// Packs the evaluation into the top 22 bits: 4 bits from 42, 4 from 46, and the score from 50 with
// 8192 added, so 100 is kept as 8292. Probe unpacks the same layout.
uint64_t EvalBits(const CachedEval &e)
{
    return (uint64_t(e.threatBits & 0xf) << 42) | (uint64_t(e.detail & 0xf) << 46)
        | (uint64_t(uint16_t(e.staticEval + 8192) & 0x3fff) << 50);
}

int RelativeAge(uint64_t data)
{
    // The mask makes the distance survive the counter's wrap: counter step 1 against entry step
    // 127 gives an age of 2.
    return int(((Hash.ageCounter - (data & AgeMask)) >> 7) & 127);
}

// The result is a power of two, as auxMask needs: the size is rounded down, divided by 8, held
// between 1024 and 2^21 and multiplied by 64. For 65536 KB that gives 64 * 8192 = 524288 entries.
uint64_t AuxEntriesFor(uint64_t sizeKb)
{
    int log2 = 0;
    while ((uint64_t(1) << (log2 + 1)) <= sizeKb)
        ++log2;
    uint64_t v = log2 >= 3 ? uint64_t(1) << (log2 - 3) : 1;
    if (v < 1024)
        v = 1024;
    if (v > (uint64_t(1) << 21))
        v = uint64_t(1) << 21;
    return 64 * v;
}

HashEntry *BucketOf(int side, uint32_t keyHigh)
{
    return Hash.tables[side] + BucketIndex(keyHigh);
}

// The check word is stored XORed with the data, so halves left by two different stores generally
// fail to give the lock and the entry is passed over. This lets threads share the table without
// locking.
bool Matches(const HashEntry &e, uint64_t lock)
{
    return ((e.check ^ e.data) & ~LowFlagMask) == lock;
}

void WriteEntry(HashEntry &e, uint64_t data, uint64_t lock, uint16_t move)
{
    e.data = data;
    e.check = data ^ (lock | (move & 0xfff));
}

// Shared by the search's store and the learning loader: returns the slot to write, or null when a
// deeper learned entry must be kept.
HashEntry *ChooseSlot(HashEntry *bucket, uint64_t lock, int depth, bool protectLearned, bool *matched)
{
    // The whole bucket is searched for the position before a victim is chosen; otherwise it could
    // end up in two slots.
    for (int i = 0; i < 4; ++i) {
        if (Matches(bucket[i], lock)) {
            *matched = true;
            const uint64_t d = bucket[i].data;
            if ((d & Learned) && int(d & DepthMask) > depth)
                return nullptr;
            return &bucket[i];
        }
    }
    *matched = false;
    HashEntry *victim = &bucket[0];
    long best = 0;
    for (int i = 0; i < 4; ++i) {
        const uint64_t d = bucket[i].data;
        // Depth counts for an entry and age against it: depth 12 from 5 steps ago scores 7 and
        // goes before a current entry of depth 8.
        long value = long(d & DepthMask) - RelativeAge(d);
        if ((d & Learned) && protectLearned)
            value += 0x80000;
        if (i == 0 || value < best) {
            best = value;
            victim = &bucket[i];
        }
    }
    return victim;
}

void FreeAux()
{
    for (auto &t : Hash.auxTables) {
        if (t)
            FreeBlock(t);
        t = nullptr;
    }
    // A zero count makes the next AllocateHash build these tables again.
    Hash.auxEntries = 0;
    Hash.auxMask = 0;
}

} // namespace

// The two hooks belong together: a block must go back through the counterpart of the function that
// supplied it, so change both while no block is held.
void *(*AllocateBlock)(uint64_t bytes) = RegistryAllocate;
void (*FreeBlock)(void *block) = RegistryFree;

// Scores beyond 7800 either way depend on the distance from the root, so they are stored relative
// to the node. A score of 7990 at ply 5 is stored as 7994 + 8192 = 16186, and StoredToScore reads
// it at ply 3 as 7992.
int ScoreToStored(int score, int ply)
{
    if (score > 7800)
        score += ply - 1;
    else if (score < -7800)
        score -= ply - 1;
    return score + 8192;
}

int StoredToScore(int s, int ply)
{
    if (s > 391 && s < 15993)
        return s - 8192;
    if (s >= 15993)
        return s - 8192 - ply + 1;
    return s - 8192 + ply - 1;
}

uint64_t LockOf(uint32_t keyLow, uint32_t keyHigh)
{
    // The low 20 bits stay clear to leave room for the move in the check word.
    return (uint64_t(keyLow) << 32) | (keyHigh & 0xfff00000u);
}

bool Probe(int side, uint32_t keyLow, uint32_t keyHigh, int ply, ProbeResult &out)
{
    if (!Hash.enabled || !Hash.allocated)
        return false;
    // A miss leaves these defaults behind; depth and evaluation are filled in only on a hit, and
    // with the tables off nothing is written.
    out.flags = 0;
    out.score = -9999;
    out.move = 0;
    const uint64_t lock = LockOf(keyLow, keyHigh);
    const HashEntry *bucket = BucketOf(side, keyHigh);
    for (int i = 0; i < 4; ++i) {
        // Read once into a local, so the match and the decoded fields rest on the same word even
        // if another thread writes the slot.
        const uint64_t data = bucket[i].data;
        const uint64_t mix = bucket[i].check ^ data;
        if ((mix & ~LowFlagMask) != lock)
            continue;
        out.move = uint16_t(mix & 0xfff);
        out.depth = int(data & DepthMask);
        out.eval.present = (data & EvalValid) != 0;
        if (out.eval.present) {
            out.eval.threatBits = uint8_t((data >> 42) & 0xf);
            out.eval.detail = uint8_t((data >> 46) & 0xf);
            out.eval.staticEval = int16_t(int((data >> 50) & 0x3fff) - 8192);
        }
        out.score = StoredToScore(int((data >> ScoreShift) & 0x3fff), ply);
        out.flags = uint32_t(data & FlagBits);
        return true;
    }
    return false;
}

void Store(const CachedEval &eval, int side, uint32_t keyLow, uint32_t keyHigh, uint32_t flags, int score,
    int depth, int ply, uint16_t move)
{
    if (!Hash.enabled || !Hash.allocated)
        return;
    // Depth has seven bits; a value outside 0 to 127 would spill into the neighbouring fields.
    if (depth < 0)
        depth = 0;
    if (depth > 127)
        depth = 127;
    const uint64_t stored = uint64_t(ScoreToStored(score, ply) & 0x3fff);
    const uint64_t lock = LockOf(keyLow, keyHigh);
    bool matched = false;
    HashEntry *slot = ChooseSlot(BucketOf(side, keyHigh), lock, depth, Hash.positionLearning, &matched);
    if (!slot)
        return;
    uint64_t data = uint64_t(depth) | Hash.ageCounter | (flags & FlagBits) | (stored << ScoreShift);
    if (matched) {
        const uint64_t old = slot->data;
        // A new result for the same position keeps what the old entry knew. The top bits hold
        // either an evaluation or the learned extra value, so they are carried over whole and a
        // new evaluation is used only if neither was there.
        data |= old & (EvalValid | SingleReply | Learned);
        if (old & (EvalValid | Learned))
            data |= old & ~((uint64_t(1) << EvalShift) - 1);
        else if (eval.present)
            data |= EvalBits(eval) | EvalValid;
        // A store without a move keeps the known one, read back from the old check word before it
        // is overwritten.
        if (move == 0)
            move = uint16_t((slot->check ^ old) & 0xfff);
    } else if (eval.present) {
        data |= EvalBits(eval) | EvalValid;
    }
    WriteEntry(*slot, data, lock, move);
}

void StoreLearnEntry(
    int side, uint32_t keyLow, uint32_t keyHigh, int score, int depth, uint16_t move, uint32_t extra22)
{
    if (!Hash.enabled || !Hash.allocated)
        return;
    if (depth < 0)
        depth = 0;
    if (depth > 127)
        depth = 127;
    const uint64_t lock = LockOf(keyLow, keyHigh);
    bool matched = false;
    HashEntry *slot = ChooseSlot(BucketOf(side, keyHigh), lock, depth, true, &matched);
    if (!slot)
        return;
    // Ply 1 makes the distance correction zero, so the score is stored as given.
    const uint64_t stored = uint64_t(ScoreToStored(score, 1) & 0x3fff);
    uint64_t data = uint64_t(depth) | Hash.ageCounter | 0xb0000 | (stored << ScoreShift)
        | (uint64_t(extra22 & 0x3fffff) << EvalShift);
    WriteEntry(*slot, data, lock, move);
    // The first flag lets ReleaseTables save at shutdown; the second makes a partial ClearHash go
    // entry by entry and spare learned entries.
    Hash.learningChanged = true;
    Hash.learnedPresent = true;
}

namespace {

void ClearUnlearned(void *begin, void *end, void *)
{
    for (HashEntry *e = static_cast<HashEntry *>(begin); e < static_cast<HashEntry *>(end); ++e)
        if (!(e->data & Learned))
            *e = HashEntry {0, 0};
}

} // namespace

void ClearHash(bool full, uint64_t rootKey)
{
    if (!Hash.allocated)
        return;
    // Written by several threads: the first clear of new tables is where the system supplies their
    // pages, one page fault at a time, and a search must not pay for that later.
    const uint64_t bytes = Hash.entriesPerTable * sizeof(HashEntry);
    for (int side = 0; side < 2; ++side) {
        HashEntry *t = Hash.tables[side];
        // Plain zeroing also serves a partial clear while no learned entry exists.
        if (full || !Hash.learnedPresent)
            ZeroInParallel(t, bytes, ClearWorkers);
        else
            VisitInParallel(t, bytes, ClearWorkers, ClearUnlearned, nullptr);
    }
    if (full)
        Hash.learnedPresent = false;
    Hash.ageCounter = FreshAge;
    Hash.lastSearchKey = rootKey;
    if (ClearSearchHistoriesHook)
        ClearSearchHistoriesHook();
    for (auto *aux : Hash.auxTables)
        if (aux)
            ZeroInParallel(aux, Hash.auxEntries * sizeof(uint64_t), ClearWorkers);
}

// The main table pointers are overwritten without being freed, so the old tables must be released
// first, as ResizeHash does. Returns the size in KB including the auxiliary tables, or 0 on
// failure.
uint64_t AllocateHash(uint64_t sizeKb, uint64_t rootKey)
{
    Hash.allocated = false;
    const uint64_t aux = AuxEntriesFor(sizeKb);
    // After a failed attempt at the main tables the auxiliary ones stay, and are used again if the
    // next size needs the same number.
    if (aux != Hash.auxEntries || !Hash.auxTables[0] || !Hash.auxTables[1]) {
        FreeAux();
        Hash.auxTables[0] = static_cast<uint64_t *>(AllocateBlock(aux * sizeof(uint64_t)));
        Hash.auxTables[1]
            = Hash.auxTables[0] ? static_cast<uint64_t *>(AllocateBlock(aux * sizeof(uint64_t))) : nullptr;
        if (!Hash.auxTables[0] || !Hash.auxTables[1]) {
            FreeAux();
            return 0;
        }
        Hash.auxEntries = aux;
        Hash.auxMask = aux - 1;
    }
    // Rounds up to a power of two for the mask, while the table keeps its exact size: 3000 KB
    // gives 96000 entries but a mask of 131068 and a fold value of 65536. The - 4 aligns the mask
    // to buckets of four.
    uint64_t p = 1;
    while (p < sizeKb)
        p <<= 1;
    Hash.entriesPerTable = 32 * sizeKb;
    Hash.indexMask = uint32_t(32 * p - 4);
    Hash.foldValue = uint32_t(16 * p);
    const uint64_t bytes = Hash.entriesPerTable * sizeof(HashEntry);
    Hash.tables[0] = static_cast<HashEntry *>(AllocateBlock(bytes));
    Hash.tables[1] = Hash.tables[0] ? static_cast<HashEntry *>(AllocateBlock(bytes)) : nullptr;
    // Each allocation is tried only if the one before succeeded, so testing this last pointer
    // covers all three.
    Hash.evalBlock = Hash.tables[1] ? AllocateBlock(EvalBlockBytes) : nullptr;
    if (!Hash.evalBlock) {
        for (auto &t : Hash.tables) {
            if (t)
                FreeBlock(t);
            t = nullptr;
        }
        return 0;
    }
    // The advice comes before ClearHash, whose writes are the first to touch the pages.
    for (HashEntry *t : Hash.tables)
        AdviseHugePages(t, bytes);
    for (uint64_t *t : Hash.auxTables)
        AdviseHugePages(t, aux * sizeof(uint64_t));
    // aux / 64 is the size of both auxiliary tables in KB: 524288 entries of 8 bytes, twice, are
    // 8192 KB.
    Hash.allocatedValue = sizeKb + aux / 64;
    Hash.sizeMb = uint32_t(sizeKb / 1024);
    // Must be set before the clear and the learning loader, since ClearHash and StoreLearnEntry
    // return at once without it.
    Hash.allocated = true;
    ClearHash(true, rootKey);
    Hash.ageCounter = FreshAge;
    Hash.lastSearchKey = rootKey;
    if (Hash.sizeMb >= 128 && Hash.positionLearning && LoadLearningHook)
        LoadLearningHook();
    return Hash.allocatedValue;
}

// Tries smaller sizes until one can be allocated: the size asked for, the power of two below it,
// then three quarters and one half of each in turn. From 3000 KB the tries are 3000, 2048, 1536,
// 1024, 768 and so on, ending below 8. The array tried needs room for every attempt.
void ResizeHash(uint64_t sizeKb, uint64_t rootKey, uint64_t *tried, int *triedCount)
{
    uint64_t p = 1;
    while (p * 2 <= sizeKb)
        p <<= 1;
    if (sizeKb < 256)
        p = 256;
    uint64_t pending = 0;
    uint64_t s = sizeKb;
    int count = 0;
    while (s >= 8) {
        // The old tables go first, so that old and new need not fit in memory together.
        ReleaseTables(false);
        if (tried)
            tried[count] = s;
        ++count;
        if (AllocateHash(s, rootKey) != 0)
            break;
        if (s > p) {
            s = p;
        } else if (pending == 0) {
            pending = s / 4;
            s -= s / 4;
        } else {
            s = (s + pending) / 2;
            pending = 0;
        }
    }
    if (triedCount)
        *triedCount = count;
}

void ReleaseTables(bool atShutdown)
{
    // Saving comes before anything is freed, while the learned entries and the size are still
    // there.
    if (atShutdown && Hash.sizeMb >= 128 && Hash.positionLearning && Hash.learningChanged && SaveLearningHook)
        SaveLearningHook();
    if (Hash.allocated || atShutdown) {
        for (auto &t : Hash.tables) {
            if (t)
                FreeBlock(t);
            t = nullptr;
        }
        if (Hash.evalBlock)
            FreeBlock(Hash.evalBlock);
        Hash.evalBlock = nullptr;
        FreeAux();
        Hash.allocated = false;
        Hash.sizeMb = 0;
    }
}

// Moves the age on by 1 or 3 steps in analysis and by 2 otherwise, so older entries lose value in
// ChooseSlot. The wrap keeps the counter within its 14 bits, since it is ORed into the data word:
// 16256 + 128 passes 0x3f80 and restarts at 128.
void AdvanceAge(bool analysis, bool previousWasAnalysis)
{
    if (analysis) {
        Hash.ageCounter += previousWasAnalysis ? 128 : 384;
        if (Hash.ageCounter > 0x3f80)
            Hash.ageCounter = 128;
    } else {
        Hash.ageCounter += 256;
        if (Hash.ageCounter > 0x3f00)
            Hash.ageCounter = 256;
    }
}

} // namespace engine::tt

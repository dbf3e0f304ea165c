// Position learning files; see learnfile.h.
#include "learnfile.h"

#include "filelock.h"
#include "memory.h"
#include "state.h"
#include "tt.h"
#include "ucioutput.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace engine {

// Carries learned positions between the hash table and a file on disk. Loading stores each file
// record into the table; saving reads the file again under the lock, merges in the table entries
// marked as learned and replaces the file, so records saved by another process in the meantime
// take part in the merge. Both directions share the one buffer and count in Learning.
// ConfigureLearning comes first, as it sets the folder, the names and the table's hooks. A lockFd
// of -1 means no lock is held.
LearningState Learning = {{}, nullptr, nullptr, nullptr, 0, 0, 0, 0, -1, false};

namespace {

constexpr char kLockName[] = "Learn.lock";
constexpr int kReadGroup = 20;

// Takes the per-user lock; false when it could not be had (the operation is then skipped).
bool TakeLock()
{
    char path[600];
    // Folder and name are joined without a separator, so the folder has to end with one.
    std::snprintf(path, sizeof path, "%s%s", Learning.folder, kLockName);
    Learning.lockFd = TakeFileLock(path);
    return Learning.lockFd >= 0;
}

void ReleaseLock()
{
    ReleaseFileLock(Learning.lockFd);
    Learning.lockFd = -1;
}

bool EnsureBuffer()
{
    if (!Learning.buffer)
        Learning.buffer = static_cast<LearnRecord *>(
            AllocateTracked("learning buffer", kLearnCapacity, sizeof(LearnRecord)));
    return Learning.buffer != nullptr;
}

// Reads up to the capacity from an open file whose magic was read; returns the number read.
int ReadRecords(FILE *f, LearnRecord *into)
{
    int total = 0;
    while (total < kLearnCapacity) {
        int want = kLearnCapacity - total;
        if (want > kReadGroup)
            want = kReadGroup;
        // fread counts whole records only, so an incomplete one at the end of the file is left out
        // of the total.
        const size_t got = std::fread(into + total, sizeof(LearnRecord), size_t(want), f);
        total += int(got);
        if (int(got) < want)
            break;
    }
    return total;
}

FILE *OpenWithMagic(const char *path)
{
    FILE *f = std::fopen(path, "rb");
    if (!f)
        return nullptr;
    uint32_t magic = 0;
    if (std::fread(&magic, 4, 1, f) != 1 || magic != kLearnMagic) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

void LoadHook()
{
    LoadLearning();
}
// Passing false leaves the learned entries in the table after the save.
void SaveHook()
{
    SaveLearning(false);
}

void ResetLearning()
{
    if (Learning.lockFd >= 0)
        close(Learning.lockFd);
    Learning.lockFd = -1;
    Learning.buffer = nullptr; // the registry frees it
    Learning.count = 0;
    Learning.analysisMode = false;
}

// The one object of this type registers ResetLearning during static initialisation.
struct ResetRegistration
{
    ResetRegistration() { RegisterResetHook(ResetLearning); }
} g_resetRegistration;

// The key's high word of a table entry: bits 20-31 from the entry's lock, the rest from the bucket
// it sits in, unfolded when the table size is not a power of two.
uint32_t KeyHighOf(uint64_t lock, uint64_t bucket)
{
    // Without folding, a lock with low word 0xabc00000 in bucket 0x12344 gives 0xabc12344. The
    // unfolded index is chosen only if it lies beyond the table but within the mask, and its bits
    // from 20 up agree with the lock where the bucket's do not.
    const uint32_t top = uint32_t(lock) & 0xfff00000u;
    uint64_t index = bucket;
    const uint64_t unfolded = bucket + tt::Hash.foldValue;
    const uint64_t mask = tt::Hash.indexMask;
    if (tt::Hash.foldValue && unfolded <= mask && unfolded >= tt::Hash.entriesPerTable
        && ((bucket & mask & 0xfff00000u) != (top & mask))
        && ((unfolded & mask & 0xfff00000u) == (top & mask)))
        index = unfolded;
    return top | uint32_t(index & 0xffffc);
}

} // namespace

// The folder is copied but the two names are kept as pointers, so they must outlive their use
// here. A null playName unhooks loading and saving from the table.
void ConfigureLearning(const char *folder, const char *playName, const char *analysisName)
{
    std::snprintf(Learning.folder, sizeof Learning.folder, "%s", folder);
    Learning.playName = playName;
    Learning.analysisName = analysisName;
    tt::LoadLearningHook = playName ? LoadHook : nullptr;
    tt::SaveLearningHook = playName ? SaveHook : nullptr;
}

void LearningPath(char *out, int size)
{
    const char *name = Learning.analysisMode ? Learning.analysisName : Learning.playName;
    if (!name) {
        out[0] = 0;
        return;
    }
    std::snprintf(out, size_t(size), "%s%s", Learning.folder, name);
}

int LoadLearning()
{
    char path[600];
    LearningPath(path, sizeof path);
    // No file, nothing to wait for: the lock is not even made.
    if (!path[0] || access(path, F_OK) != 0 || !EnsureBuffer() || !TakeLock())
        return 0;
    FILE *f = OpenWithMagic(path);
    Learning.count = 0;
    if (f) {
        const bool wasEnabled = tt::Hash.enabled;
        // The table is switched on while the records go in, and its former setting is put back
        // afterwards.
        tt::Hash.enabled = true;
        Learning.count = ReadRecords(f, Learning.buffer);
        for (int i = 0; i < Learning.count; ++i) {
            const LearnRecord &r = Learning.buffer[i];
            // sideDepth packs the side in bit 8 and the depth in bits 0 to 6: 0x10c is side 1,
            // depth 12.
            tt::StoreLearnEntry((r.sideDepth >> 8) & 1, uint32_t(r.position >> 32), uint32_t(r.position),
                r.score, r.sideDepth & 0x7f, r.move, r.count);
        }
        tt::Hash.enabled = wasEnabled;
        if (UciOut) {
            std::fprintf(UciOut, "info string Loaded %d learn entries\n", Learning.count);
            std::fflush(UciOut);
        }
        std::fclose(f);
    }
    // Loading alone must not count as a change, or the next SaveLearning would rewrite the file
    // for nothing.
    tt::Hash.learningChanged = false;
    ReleaseLock();
    return Learning.count;
}

void UpdateLearnEntry(int t, uint64_t b, uint64_t c, uint64_t i)
{
    // Check word xor data word gives back the key bits from 20 up, with the move in the low 12
    // bits.
    const uint64_t lock = (b ^ c) & ~uint64_t(0xfffff);
    const uint16_t move = uint16_t((b ^ c) & 0xfff);
    // The score is stored as 14 bits with an offset of 8192, so 8292 means 100 and the range is
    // -8192 to 8191.
    const int16_t score = int16_t(int((c >> 28) & 0x3fff) - 8192);
    const uint16_t sideDepth = uint16_t(t * 256 + (c & 0x7f));
    const uint64_t position = (lock & 0xffffffff00000000ull) | KeyHighOf(lock, i & ~uint64_t(3));
    const bool confirmed = (c >> 18) & 1;

    int smallest = -1;
    for (int k = 0; k < Learning.count; ++k) {
        LearnRecord &r = Learning.buffer[k];
        if ((r.position & ~uint64_t(3)) == (position & ~uint64_t(3))) {
            // A shallower result never replaces a deeper one; at equal depth the newer one wins.
            if ((sideDepth & 0x7f) < (r.sideDepth & 0x7f))
                return;
            r.move = move;
            r.score = score;
            r.sideDepth = sideDepth;
            r.position = position;
            if (confirmed) {
                // A confirmed entry gains 16 up to a ceiling of 255, so 250 becomes 255; an
                // unconfirmed one loses 1 and stops at 0. The count thus decides which record is
                // given up first.
                r.count = uint16_t(r.count + 16 > 255 ? 255 : r.count + 16);
                ++Learning.confirmed;
            } else {
                if (r.count > 0)
                    --r.count;
                ++Learning.updated;
            }
            return;
        }
        // The strict comparison keeps the earliest of several records with the same lowest count.
        if (smallest < 0 || r.count < Learning.buffer[smallest].count)
            smallest = k;
    }
    if (Learning.count < kLearnCapacity) {
        Learning.buffer[Learning.count++]
            = LearnRecord {position, move, score, uint16_t((c >> 42) & 0xff), sideDepth};
        ++Learning.added;
        return;
    }
    // With the buffer full, the loop has seen every record and the one with the lowest count makes
    // way. The newcomer inherits that count before the adjustment: from 3 it goes to 19 if
    // confirmed, else to 2.
    LearnRecord &r = Learning.buffer[smallest];
    r = LearnRecord {position, move, score, r.count, sideDepth};
    if (confirmed)
        r.count = uint16_t(r.count + 16 > 255 ? 255 : r.count + 16);
    else if (r.count > 0)
        --r.count;
    ++Learning.updated;
}

int SaveLearning(bool remove)
{
    if (!tt::Hash.learningChanged || !tt::Hash.allocated)
        return 0;
    char path[600];
    LearningPath(path, sizeof path);
    if (!path[0] || !EnsureBuffer())
        return 0;
    Learning.confirmed = Learning.updated = Learning.added = 0;
    // Starts from nothing, so a file that is missing or has the wrong magic contributes no records
    // to the merge.
    Learning.count = 0;
    if (!TakeLock())
        return 0;
    if (FILE *f = OpenWithMagic(path)) {
        Learning.count = ReadRecords(f, Learning.buffer);
        std::fclose(f);
    }
    for (int t = 0; t < 2; ++t) {
        HashEntry *table = tt::Hash.tables[t];
        for (uint64_t i = 0; i < tt::Hash.entriesPerTable; ++i) {
            if (!(table[i].data & tt::Learned))
                continue;
            // Buckets hold four entries, so the index is rounded down to the first; t is the side
            // that ends up in sideDepth.
            UpdateLearnEntry(t, table[i].check, table[i].data, i & ~uint64_t(3));
            if (remove)
                table[i].data = 0;
        }
    }
    int written = 0;
    // With no records no file is written, and an existing one stays as it is.
    if (Learning.count > 0) {
        const void *parts[2] = {&kLearnMagic, Learning.buffer};
        const size_t sizes[2] = {4, sizeof(LearnRecord) * size_t(Learning.count)};
        if (ReplaceFile(path, parts, sizes, 2))
            written = Learning.count;
    }
    // The lock is held from reading the old file until the new one is in place, so no other
    // process using it can save in between and lose its records.
    ReleaseLock();
    tt::Hash.learningChanged = false;
    return written;
}

} // namespace engine

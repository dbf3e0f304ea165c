// Position learning files: save and load through the tables, the merge rules, the record limit,
// table sizes that fold, and files shared by several engine processes.
#include "enginefiles_fixture.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "learnfile.h"
#include "state.h"
#include "tt.h"

using namespace engine;

namespace {

constexpr uint64_t k128Mb = 131072;

// Fixture that gives each test its own folder, learning files configured in it and an empty 128 MB
// table. Tests that need a clean table again call ClearHash or Allocate, so what they find
// afterwards came from a file.
class LearnFileTest : public EngineFilesTest
{
protected:
    void SetUp() override
    {
        EngineFilesTest::SetUp();
        Learning.analysisMode = false;
        tt::Hash.positionLearning = true;
        ConfigureLearning(Folder().c_str(), "Torvex15-4-Play.lrn", "Torvex15-4-Analysis.lrn");
        Allocate(k128Mb);
    }
    void TearDown() override
    {
        tt::ReleaseTables(false);
        ConfigureLearning("", nullptr, nullptr);
        tt::Hash.positionLearning = false;
        EngineFilesTest::TearDown();
    }
    // Sizes are in KB, so 131072 is 128 MB. The old tables are released first, so a test may
    // change the size midway. A failed ASSERT_NE returns from this helper only: the calling test
    // runs on, with Hash.enabled not set here.
    static void Allocate(uint64_t kb)
    {
        tt::ReleaseTables(false);
        ASSERT_NE(tt::AllocateHash(kb, 0), 0u);
        tt::Hash.enabled = true;
    }
    static void Learn(
        int side, uint32_t keyLow, uint32_t keyHigh, int depth, int score = 40, uint32_t count = 3)
    {
        tt::StoreLearnEntry(side, keyLow, keyHigh, score, depth, 0x1c4, count);
    }
    // True only for a hit that also carries the Learned flag, so an ordinary search entry under
    // the same key does not count. The depth is written on success only.
    static bool Learned(int side, uint32_t keyLow, uint32_t keyHigh, int *depth = nullptr)
    {
        tt::ProbeResult r {};
        if (!tt::Probe(side, keyLow, keyHigh, 1, r) || !(r.flags & tt::Learned))
            return false;
        if (depth)
            *depth = r.depth;
        return true;
    }
    std::string PlayPath() const { return Folder() + "Torvex15-4-Play.lrn"; }
    // A file is a 4-byte magic followed by 16-byte records, copied straight into LearnRecord,
    // whose size must therefore stay 16. A missing file reads like an empty one: no records, and
    // magic keeps the caller's value.
    std::vector<LearnRecord> FileRecords(const std::string &path, uint32_t *magic = nullptr) const
    {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<LearnRecord> records;
        if (bytes.size() < 4)
            return records;
        if (magic)
            std::memcpy(magic, bytes.data(), 4);
        EXPECT_EQ((bytes.size() - 4) % 16, 0u) << "whole records only";
        records.resize((bytes.size() - 4) / 16);
        std::memcpy(records.data(), bytes.data() + 4, records.size() * 16);
        return records;
    }
    void WriteFile(
        const std::string &path, const std::vector<LearnRecord> &records, uint32_t magic = kLearnMagic)
    {
        std::string bytes(reinterpret_cast<const char *>(&magic), 4);
        bytes.append(reinterpret_cast<const char *>(records.data()), records.size() * 16);
        WriteRaw(path, bytes);
    }
};

TEST_F(LearnFileTest, SavedEntriesComeBackAfterAClear)
{
    Learn(0, 0x11112222, 0x33344448, 20, 150);
    Learn(1, 0x55556666, 0x777aaa0c, 9, -300);
    EXPECT_EQ(SaveLearning(false), 2);
    uint32_t magic = 0;
    auto records = FileRecords(PlayPath(), &magic);
    EXPECT_EQ(magic, kLearnMagic);
    ASSERT_EQ(records.size(), 2u);
    // The position holds keyLow in its upper 32 bits and keyHigh in its lower 32.
    EXPECT_EQ(records[0].position >> 32, 0x11112222u);
    EXPECT_EQ(uint32_t(records[0].position), 0x33344448u);
    EXPECT_EQ(records[0].score, 150);
    EXPECT_EQ(records[0].sideDepth, 20);
    EXPECT_EQ(records[0].count, 3);
    // Side and depth share one field as side * 256 + depth, so side 1 at depth 9 is stored as 265.
    EXPECT_EQ(records[1].sideDepth, 256 + 9);

    EXPECT_EQ(SaveLearning(false), 0) << "nothing new: nothing written";
    struct stat lock;
    ASSERT_EQ(stat((Folder() + "Learn.lock").c_str(), &lock), 0);
    EXPECT_EQ(lock.st_mode & 0777, 0600u) << "the lock belongs to its user alone";
    // The tables must be emptied here, or the checks below would pass without LoadLearning doing
    // anything.
    tt::ClearHash(true, 0);
    EXPECT_FALSE(Learned(0, 0x11112222, 0x33344448));
    EXPECT_EQ(LoadLearning(), 2);
    int depth = 0;
    EXPECT_TRUE(Learned(0, 0x11112222, 0x33344448, &depth));
    EXPECT_EQ(depth, 20);
    EXPECT_TRUE(Learned(1, 0x55556666, 0x777aaa0c));
    // Entries that came from the file are not new learning, so loading leaves the changed flag
    // down.
    EXPECT_FALSE(tt::Hash.learningChanged);
}

TEST_F(LearnFileTest, SaveWithRemoveEmptiesTheTables)
{
    Learn(0, 0x01020304, 0x05060708, 12);
    EXPECT_EQ(SaveLearning(true), 1);
    EXPECT_FALSE(Learned(0, 0x01020304, 0x05060708));
}

TEST_F(LearnFileTest, AnalysisModeUsesItsOwnFile)
{
    Learning.analysisMode = true;
    Learn(0, 0x01020304, 0x05060708, 12);
    EXPECT_EQ(SaveLearning(false), 1);
    Learning.analysisMode = false;
    EXPECT_EQ(FileRecords(Folder() + "Torvex15-4-Analysis.lrn").size(), 1u);
    // The play file must not even be created: the mode at the time of the save picks the one file
    // that is written.
    EXPECT_FALSE(std::ifstream(PlayPath()).good());
}

TEST_F(LearnFileTest, MergeRulesOfExistingRecords)
{
    const uint32_t low = 0x0a0b0c0d, high = 0x10203040;
    // After the position come move 0x111, score 77, count 250 and side 0 with depth 12. The count
    // starts close to 255 so that the second half of the test reaches the cap.
    LearnRecord deep {(uint64_t(low) << 32) | high, 0x111, 77, 250, 12};
    WriteFile(PlayPath(), {deep});
    Learn(0, low, high, 10);
    // The result is the number of records in the file after the merge, so it is 1 although the
    // depth 10 entry changes nothing.
    EXPECT_EQ(SaveLearning(false), 1);
    auto records = FileRecords(PlayPath());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].sideDepth, 12) << "a shallower entry leaves the record as it is";
    EXPECT_EQ(records[0].score, 77);

    // A deeper confirmed entry (bit 18 of the data word) overwrites and counts up to 255.
    tt::ClearHash(true, 0);
    tt::StoreLearnEntry(0, low, high, 90, 14, 0x222, 0);
    const uint64_t bucket = tt::BucketIndex(high);
    // The entry may sit in any of the bucket's four slots. Its check word is key XOR data, so the
    // key is taken out before the bit is set and mixed back in afterwards; changing data alone
    // would leave the entry under a different key.
    for (int i = 0; i < 4; ++i) {
        HashEntry &e = tt::Hash.tables[0][bucket + i];
        if (e.data & tt::Learned) {
            const uint64_t key = e.check ^ e.data;
            e.data |= tt::PvNode;
            e.check = key ^ e.data;
        }
    }
    EXPECT_EQ(SaveLearning(false), 1);
    records = FileRecords(PlayPath());
    EXPECT_EQ(records[0].sideDepth, 14);
    EXPECT_EQ(records[0].score, 90);
    EXPECT_EQ(records[0].count, 255);
    EXPECT_EQ(records[0].move, 0x222);
}

TEST_F(LearnFileTest, LoadStopsAtTheRecordLimit)
{
    std::vector<LearnRecord> records;
    // Every i gives a distinct key: i = 3 has low half 0x1003 and high half 0x300. The other
    // fields are move 0x1c4, score 10, count 1 and depth 8 for side 0. The 5000 records must stay
    // above kLearnCapacity for the limit to show.
    for (uint32_t i = 0; i < 5000; ++i)
        records.push_back(LearnRecord {(uint64_t(0x1000 + i) << 32) | (i << 8), 0x1c4, 10, 1, 8});
    WriteFile(PlayPath(), records);
    EXPECT_EQ(LoadLearning(), kLearnCapacity);

    // Exactly 20 records: two groups (20 and then none).
    records.resize(20);
    WriteFile(PlayPath(), records);
    EXPECT_EQ(LoadLearning(), 20);

    // Wrong magic: nothing loads, and the next save replaces the file.
    WriteFile(PlayPath(), records, 0x12345678);
    EXPECT_EQ(LoadLearning(), 0);
    // Records loaded earlier in this test are still in the tables and could be saved along with
    // the new entry, which would spoil the count of 1.
    tt::ClearHash(true, 0);
    Learn(0, 0x01020304, 0x05060708, 12);
    EXPECT_EQ(SaveLearning(false), 1);
    EXPECT_EQ(FileRecords(PlayPath()).size(), 1u);
}

TEST_F(LearnFileTest, FullFileReplacesItsLeastConfirmedRecord)
{
    std::vector<LearnRecord> records;
    // Record 77 alone has count 0 and the others have 5, which makes it the one to give way.
    for (uint32_t i = 0; i < kLearnCapacity; ++i)
        records.push_back(
            LearnRecord {(uint64_t(0x1000 + i) << 32) | (i << 8), 0x1c4, 10, uint16_t(i == 77 ? 0 : 5), 8});
    WriteFile(PlayPath(), records);
    // A low half of 0x7777 would need i = 26487, far beyond the capacity, so this key matches no
    // record and has to push one out. The new record takes slot 77 itself.
    Learn(0, 0x7777, 0x00500000, 9);
    EXPECT_EQ(SaveLearning(false), kLearnCapacity);
    auto after = FileRecords(PlayPath());
    ASSERT_EQ(after.size(), size_t(kLearnCapacity));
    EXPECT_EQ(after[77].position >> 32, 0x7777u);
}

// A table size that is not a power of two folds the upper buckets down; the record must still
// carry the key, so that another table size finds the entry under it.
TEST_F(LearnFileTest, FoldedTableEntriesReloadUnderTheirKeys)
{
    // 196608 KB is 192 MB, one and a half times 128 MB, so the index mask reaches past the last
    // entry.
    Allocate(196608);
    std::vector<uint32_t> highs;
    // Collects eight keys whose masked index lies beyond the table, the ones that get folded. With
    // a size that does not fold, no key would qualify and the loop would never end.
    for (uint32_t high = 0x00f00010; highs.size() < 8; high += 0x01010104)
        if ((high & tt::Hash.indexMask) >= tt::Hash.entriesPerTable)
            highs.push_back(high);
    for (uint32_t h : highs)
        Learn(0, h ^ 0xabcdef01, h, 11);
    EXPECT_EQ(SaveLearning(false), 8);
    // Loads the same file into a larger table, one of the same size and a smaller one. Each
    // Allocate starts with new tables, so the entries can only come from the file.
    for (uint64_t kb : {uint64_t(262144), uint64_t(196608), k128Mb}) {
        Allocate(kb);
        EXPECT_EQ(LoadLearning(), 8);
        for (uint32_t h : highs)
            EXPECT_TRUE(Learned(0, h ^ 0xabcdef01, h)) << std::hex << h << " at " << std::dec << kb << " KB";
    }
}

// Runs body in a child process that ends with status 0 when body returns true.
pid_t Child(bool (*body)(const char *), const char *folder)
{
    const pid_t pid = fork();
    // The child leaves through _exit, so it never returns into the test, runs the fixture's
    // TearDown or flushes output buffers copied from the parent.
    if (pid == 0)
        _exit(body(folder) ? 0 : 1);
    return pid;
}

// Gives -1 for a child killed by a signal. A failed waitpid leaves status at -1, which on Linux is
// not a normal exit either, so neither case looks like success.
int Wait(pid_t pid)
{
    int status = -1;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The folder argument is not needed: fork copies the configuration made in SetUp.
bool SaveOneEntry(const char *)
{
    tt::StoreLearnEntry(1, 0xfeed0001, 0x0abc0100, 30, 17, 0x1c4, 2);
    return SaveLearning(false) == 1;
}

TEST_F(LearnFileTest, FileSavedByOneProcessLoadsInAnother)
{
    ASSERT_EQ(Wait(Child(SaveOneEntry, Folder().c_str())), 0);
    EXPECT_FALSE(Learned(1, 0xfeed0001, 0x0abc0100)) << "the child's tables are its own";
    EXPECT_EQ(LoadLearning(), 1);
    int depth = 0;
    EXPECT_TRUE(Learned(1, 0xfeed0001, 0x0abc0100, &depth));
    EXPECT_EQ(depth, 17);
}

// Tag fills the upper half of keyLow, so two processes never share a key: tag 0xaaaa with i = 3
// gives 0xaaaa0003 and 0x00303000. Saving after every store makes 25 merges per process, which
// gives the two many chances to collide.
template<uint32_t Tag>
bool SaveManyTimes(const char *)
{
    for (uint32_t i = 0; i < 25; ++i) {
        tt::StoreLearnEntry(0, (Tag << 16) | i, (i << 12) | 0x00300000, 10, 10, 0x1c4, 1);
        if (SaveLearning(false) == 0)
            return false;
    }
    return true;
}

TEST_F(LearnFileTest, TwoProcessesSavingAtOnceLeaveAValidFile)
{
    const pid_t a = Child(SaveManyTimes<0xaaaa>, Folder().c_str());
    // Both children are started before either is waited for; otherwise the saves would run one
    // after the other and test no sharing.
    const pid_t b = Child(SaveManyTimes<0xbbbb>, Folder().c_str());
    EXPECT_EQ(Wait(a), 0);
    EXPECT_EQ(Wait(b), 0);
    uint32_t magic = 0;
    auto records = FileRecords(PlayPath(), &magic);
    EXPECT_EQ(magic, kLearnMagic);
    // A set drops duplicates, so 50 records with 50 keys means that nothing was lost and nothing
    // was written twice.
    std::set<uint64_t> keys;
    for (const LearnRecord &r : records)
        keys.insert(r.position);
    EXPECT_EQ(records.size(), 50u) << "every entry of both processes survives the merges";
    EXPECT_EQ(keys.size(), 50u);
    EXPECT_EQ(LoadLearning(), 50);
}

TEST_F(LearnFileTest, BuildWithoutLearningFilesTouchesNothing)
{
    // Null names replace those given in SetUp. The folder alone is not enough: saving and loading
    // both return 0, and the hook is null.
    ConfigureLearning(Folder().c_str(), nullptr, nullptr);
    Learn(0, 0x01020304, 0x05060708, 12);
    EXPECT_EQ(SaveLearning(false), 0);
    EXPECT_EQ(LoadLearning(), 0);
    EXPECT_EQ(tt::SaveLearningHook, nullptr);
}

} // namespace

/*
 * Exercises the hash table through its public calls: entries are stored, probed, aged, cleared and
 * replaced, and the tables are allocated in several sizes. An entry is found by side to move, low
 * key and high key, where the high key selects a bucket of four entries. All tests work on the
 * global Hash and so depend on what earlier ones left in it. The fixture allocates a small table
 * for each of its tests and releases it afterwards; the plain tests allocate their own or make
 * allocation fail.
 */
#include "tt.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace engine;
using namespace engine::tt;

class HashTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test of learned entries switches this on and does not switch it off itself.
        Hash.positionLearning = false;
        // A failed assertion here ends SetUp, and the test body is then not run.
        ASSERT_NE(AllocateHash(1024, 0), 0u); // 1 MB
        Hash.enabled = true;
    }
    void TearDown() override { ReleaseTables(true); }

    // The leading false marks the evaluation as absent, so a probe returns the stored flags
    // without EvalValid.
    static constexpr CachedEval NoEval {false, 0, 0, 0};
};

TEST_F(HashTableTest, RoundTripsEntriesIncludingMateScoresAcrossPlies)
{
    // A mate score moves away from zero by storePly - probePly: 7900 + (10 - 4) = 7906, 8180 + (3
    // - 7) = 8176, and -8185 - (8 - 2) = -8191. Scores of 7800 and -7800 still count as ordinary
    // and come back unchanged.
    struct Case
    {
        int score, storePly, probePly, expected;
    } cases[] = {
        {7900, 10, 4, 7906}, // mate found deep, seen again nearer the root
        {7900, 10, 10, 7900},
        {-7900, 10, 4, -7906},
        {8180, 3, 7, 8176}, // mating side: a longer way from a deeper node
        {-8185, 8, 2, -8191},
        {123, 5, 9, 123}, // ordinary scores stay
        {-7800, 5, 9, -7800},
        {7800, 5, 9, 7800},
    };
    uint32_t keyLow = 0x12345678;
    for (const Case &c : cases) {
        // The mask keeps a negative score from changing the upper half of the key.
        uint32_t keyHigh = 0x9abc0000u + uint32_t(c.score & 0xffff);
        // The first two cases share the score 7900 and thus the high key; only the low key keeps
        // their entries apart.
        ++keyLow;
        Store(NoEval, 0, keyLow, keyHigh, ExactBound | PvNode, c.score, 12, c.storePly, 0x031c);
        ProbeResult r {};
        ASSERT_TRUE(Probe(0, keyLow, keyHigh, c.probePly, r));
        EXPECT_EQ(r.score, c.expected) << c.score;
        EXPECT_EQ(r.depth, 12);
        EXPECT_EQ(r.move, 0x031c);
        EXPECT_EQ(r.flags, ExactBound | PvNode);
        ProbeResult other {};
        EXPECT_FALSE(Probe(1, keyLow, keyHigh, c.probePly, other)) << "tables are per side to move";
    }
}

TEST_F(HashTableTest, CachedEvaluationTravelsWithTheEntry)
{
    CachedEval eval {true, 0x5, 0x9, -321};
    Store(eval, 1, 42, 0x00100000, LowerBound, 50, 3, 2, 0);
    ProbeResult r {};
    ASSERT_TRUE(Probe(1, 42, 0x00100000, 2, r));
    // The caller passed LowerBound alone; Store adds this flag because the evaluation is marked
    // valid.
    EXPECT_TRUE(r.flags & EvalValid);
    EXPECT_EQ(r.eval.staticEval, -321);
    EXPECT_EQ(r.eval.threatBits, 0x5);
    EXPECT_EQ(r.eval.detail, 0x9);
}

TEST_F(HashTableTest, StoreWithoutMoveKeepsTheOldMove)
{
    Store(NoEval, 0, 7, 0x44400000, LowerBound, 10, 4, 1, 0x0abc);
    // Move 0 means that no move is known. Score and depth are taken from this store, but the
    // earlier move must stay, as it is still useful for ordering moves.
    Store(NoEval, 0, 7, 0x44400000, UpperBound, 20, 6, 1, 0);
    ProbeResult r {};
    ASSERT_TRUE(Probe(0, 7, 0x44400000, 1, r));
    EXPECT_EQ(r.move, 0x0abc);
    EXPECT_EQ(r.depth, 6);
    EXPECT_EQ(r.score, 20);
}

TEST_F(HashTableTest, LearnedEntryResistsShallowStoresAndSurvivesPartialClear)
{
    Hash.positionLearning = true;
    StoreLearnEntry(0, 99, 0x77700000, 300, 20, 0x0123, 0x15);
    // Depth 12 is below the learned depth of 20, so this store must leave score, depth and move
    // alone.
    Store(NoEval, 0, 99, 0x77700000, ExactBound, -50, 12, 1, 0x0456);
    ProbeResult r {};
    ASSERT_TRUE(Probe(0, 99, 0x77700000, 1, r));
    EXPECT_EQ(r.score, 300);
    EXPECT_EQ(r.depth, 20);
    EXPECT_TRUE(r.flags & Learned);
    // With false the learned entries stay; the later call with true removes them too.
    ClearHash(false, 0);
    ASSERT_TRUE(Probe(0, 99, 0x77700000, 1, r));
    EXPECT_EQ(r.move, 0x0123);
    ClearHash(true, 0);
    EXPECT_FALSE(Probe(0, 99, 0x77700000, 1, r));
}

// Tables large enough to be cleared by several threads: every part is cleared, learned entries
// stay through the partial clear wherever they lie.
TEST(HashClearTest, SeveralThreadsClearEveryPartOfLargeTables)
{
    Hash.positionLearning = true;
    ClearWorkers = 3;
    // By the ratio checked in HashGeometryTest, 65536 KB give 2097152 entries per table, so
    // 0x001ffffc is the start of the last bucket.
    ASSERT_NE(AllocateHash(64 * 1024, 0), 0u);
    Hash.enabled = true;
    // Buckets at the start, inside and at the end of the 2M-entry tables.
    const uint32_t highs[] = {0x00000000, 0x0007fff0, 0x00100000, 0x0017fff0, 0x001ffffc};
    for (uint32_t high : highs) {
        // Ordinary entries go to one side's table and learned ones to the other's, at the same
        // bucket positions, so both tables are checked in each region.
        Store(CachedEval {false, 0, 0, 0}, 1, 7, high, ExactBound, 10, 5, 1, 0x0111);
        StoreLearnEntry(0, 9, high, 20, 6, 0x0222, 0);
    }
    ClearHash(false, 0);
    ProbeResult r {};
    for (uint32_t high : highs) {
        EXPECT_FALSE(Probe(1, 7, high, 1, r)) << std::hex << high;
        EXPECT_TRUE(Probe(0, 9, high, 1, r)) << std::hex << high;
    }
    ClearHash(true, 0);
    for (uint32_t high : highs)
        EXPECT_FALSE(Probe(0, 9, high, 1, r)) << std::hex << high;
    ReleaseTables(true);
    // There is no TearDown here, so the globals changed above are put back by hand.
    ClearWorkers = 1;
    Hash.positionLearning = false;
}

TEST_F(HashTableTest, OldestEntryOfEqualDepthIsReplaced)
{
    // Four entries in one bucket written at four different ages.
    const uint32_t high = 0x00000040;
    for (int i = 0; i < 4; ++i) {
        // The high key and the depth are equal for all four, so they fill one bucket and differ in
        // age only. The fifth store then has to evict key 1000.
        Store(NoEval, 0, 1000 + i, high, ExactBound, i, 5, 1, 0);
        AdvanceAge(false, false);
    }
    Store(NoEval, 0, 2000, high, ExactBound, 9, 5, 1, 0);
    ProbeResult r {};
    EXPECT_FALSE(Probe(0, 1000, high, 1, r)) << "the oldest entry went";
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(Probe(0, 1000 + i, high, 1, r));
    EXPECT_TRUE(Probe(0, 2000, high, 1, r));
}

TEST_F(HashTableTest, SwitchedOffTablesNeitherStoreNorHit)
{
    Hash.enabled = false;
    Store(NoEval, 0, 5, 0x100, ExactBound, 1, 1, 1, 0);
    ProbeResult r {};
    // A marker value: a probe with the tables off leaves it, while an ordinary miss overwrites the
    // score with -9999.
    r.score = 77;
    EXPECT_FALSE(Probe(0, 5, 0x100, 1, r));
    EXPECT_EQ(r.score, 77) << "outputs untouched while off";
    Hash.enabled = true;
    // The miss also shows that the store made while the tables were off wrote nothing.
    EXPECT_FALSE(Probe(0, 5, 0x100, 1, r));
    EXPECT_EQ(r.score, -9999);
}

TEST(HashGeometryTest, IndexMaskAndFolding)
{
    ASSERT_NE(AllocateHash(16384, 0), 0u);
    EXPECT_EQ(Hash.entriesPerTable, 524288u);
    // Subtracting 4 clears the two lowest bits of the mask, so an index is the first entry of a
    // bucket of four.
    EXPECT_EQ(Hash.indexMask, (1u << 19) - 4);
    EXPECT_EQ(BucketIndex(0xffffffffu), (1u << 19) - 4);
    ReleaseTables(false);
    ASSERT_NE(AllocateHash(24576, 0), 0u);
    EXPECT_EQ(Hash.entriesPerTable, 786432u);
    // 786432 is not a power of two, so an index past the end is folded back by 524288: 786432
    // becomes 262144 and 1048572 becomes 524284. The last bucket, 786428, stays where it is.
    EXPECT_EQ(BucketIndex(786432u), 786432u - 524288u);
    EXPECT_EQ(BucketIndex(1048572u), 1048572u - 524288u);
    EXPECT_EQ(BucketIndex(786428u), 786428u);
    // The product wraps at 32 bits and spreads the keys over the whole range; adding 3 tests the
    // last entry of each bucket.
    for (uint32_t k = 0; k < 2000000; k += 997)
        EXPECT_LT(BucketIndex(k * 2654435761u) + 3, Hash.entriesPerTable);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Hash.tables[0]) % 64, 0u);
    ReleaseTables(true);
}

// Refuses every size, so that ResizeHash goes through its whole list of fallbacks.
void *FailingAllocate(uint64_t)
{
    return nullptr;
}

TEST(HashResizeTest, FallsBackThroughSmallerSizes)
{
    auto *saved = AllocateBlock;
    AllocateBlock = FailingAllocate;
    uint64_t tried[64];
    int count = 0;
    ResizeHash(1000, 0, tried, &count);
    // Restored before the first assertion, since a failed ASSERT_EQ returns at once and would
    // leave the failing allocator in place.
    AllocateBlock = saved;
    // After the requested size come powers of two, each followed by three quarters of itself: 512,
    // 384, 256, 192 and so on down to 8.
    const uint64_t expected[] = {1000, 512, 384, 256, 192, 128, 96, 64, 48, 32, 24, 16, 12, 8};
    ASSERT_EQ(count, int(std::size(expected)));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(tried[i], expected[i]) << i;
    EXPECT_FALSE(Hash.allocated);
    // Even when enabled, a table that was never allocated must give a miss.
    Hash.enabled = true;
    ProbeResult r {};
    EXPECT_FALSE(Probe(0, 1, 1, 1, r));
}

} // namespace

// The memory registry: alignment (huge-page alignment of large blocks), zero fill, stable removal and the running byte total.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "memory.h"

using namespace engine;

namespace {

// The tests share the global g_memoryRegistry, so it is reset before and after each one; otherwise
// counts, totals and entries[0] would depend on which test ran first.
class MemoryRegistryTest : public testing::Test
{
protected:
    void SetUp() override { ResetMemoryRegistry(); }
    void TearDown() override { ResetMemoryRegistry(); }
};

TEST_F(MemoryRegistryTest, BlocksAreAlignedAndZeroFilled)
{
    for (size_t size : {1, 63, 64, 100, 4096, 100000}) {
        auto *block = static_cast<unsigned char *>(AllocateTracked("", 1, size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
        for (size_t i = 0; i < size; ++i) {
            ASSERT_EQ(block[i], 0) << "byte " << i << " of " << size;
        }
    }
    const RegistryEntry &entry = g_memoryRegistry.entries[0];
    // The aligned address is the system's address rounded up to a multiple of 64: adding 63 and
    // clearing the low six bits turns 0x1010 into 0x1040 and leaves 0x1040 as it is.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(entry.aligned),
        (reinterpret_cast<uintptr_t>(entry.systemPointer) + 63) & ~uintptr_t(63));
}

TEST_F(MemoryRegistryTest, LargeBlocksStartOnAHugePageAndAreWhole)
{
    for (size_t size : {kHugePageBytes, kHugePageBytes + 1, 3 * kHugePageBytes + 4096}) {
        auto *block = static_cast<unsigned char *>(AllocateTracked("", 1, size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kHugePageBytes, 0u) << size;
        // The whole block lies within what the system handed out.
        const RegistryEntry &entry = g_memoryRegistry.entries[g_memoryRegistry.count - 1];
        EXPECT_GE(block, static_cast<unsigned char *>(entry.systemPointer));
        EXPECT_EQ(block[0], 0);
        EXPECT_EQ(block[size - 1], 0);
        // Writing the last byte shows that the far end of the block is usable memory, which
        // matters because alignment moves the start forward.
        block[size - 1] = 1;
        FreeTracked(block);
    }
    EXPECT_EQ(g_memoryRegistry.count, 0u);
    // The requests add up to 5 * kHugePageBytes + 4097, and each of the three blocks is also
    // charged kHugePageBytes - 1 bytes of room for alignment. Freeing takes nothing off the total.
    EXPECT_EQ(g_memoryRegistry.totalBytes, 3 * (kHugePageBytes - 1) + 5 * kHugePageBytes + 4097);
}

// Huge-page advice only reaches pages not yet touched: a large block must come back untouched even
// where a freed one lay before, however the process's heap is laid out.
TEST_F(MemoryRegistryTest, LargeBlocksComeUntouchedAfterAFreedOne)
{
    const size_t size = 4 * kHugePageBytes;
    auto *first = static_cast<unsigned char *>(AllocateTracked("", 1, size));
    ASSERT_NE(first, nullptr);
    // Writing every byte makes the pages of the first block resident, so reused memory would show
    // up in the count below.
    std::memset(first, 0xff, size);
    FreeTracked(first);
    auto *block = static_cast<unsigned char *>(AllocateTracked("", 1, size));
    ASSERT_NE(block, nullptr);
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident(size / page);
    // mincore needs a page-aligned address, which the huge-page alignment provides, and fills in
    // one byte per page whose low bit says whether the page is resident.
    ASSERT_EQ(mincore(block, size, resident.data()), 0);
    size_t touched = 0;
    for (unsigned char r : resident) {
        touched += r & 1;
    }
    EXPECT_EQ(touched, 0u);
    // These reads come after the count because reading a page may itself make it resident.
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[size - 1], 0);
}

TEST_F(MemoryRegistryTest, FreeingTheMiddleBlockKeepsOrderAndIndexes)
{
    void *a = AllocateTracked("a", 1, 100);
    void *b = AllocateTracked("b", 4, 25);
    void *c = AllocateTracked("c", 1, 8192);
    ASSERT_EQ(g_memoryRegistry.count, 3u);
    // Removal closes the gap: c moves from slot 2 to slot 1 and its stored index must follow.
    FreeTracked(b);
    ASSERT_EQ(g_memoryRegistry.count, 2u);
    EXPECT_EQ(g_memoryRegistry.entries[0].aligned, a);
    EXPECT_EQ(g_memoryRegistry.entries[0].index, 0u);
    EXPECT_EQ(g_memoryRegistry.entries[1].aligned, c);
    EXPECT_EQ(g_memoryRegistry.entries[1].index, 1u);
    EXPECT_STREQ(g_memoryRegistry.entries[1].label, "c");
}

TEST_F(MemoryRegistryTest, UnknownPointersAreIgnored)
{
    void *a = AllocateTracked("", 1, 10);
    int local = 0;
    FreeTracked(&local);
    FreeTracked(nullptr);
    EXPECT_EQ(g_memoryRegistry.count, 1u);
    EXPECT_EQ(g_memoryRegistry.entries[0].aligned, a);
}

TEST_F(MemoryRegistryTest, TotalBytesCountRequestsAndStayAfterFreeing)
{
    void *a = AllocateTracked("", 1, 100);
    void *b = AllocateTracked("", 1, 8192);
    // Each small block is charged its request plus 63 bytes for alignment: 100 + 63 + 8192 + 63 =
    // 8418.
    EXPECT_EQ(g_memoryRegistry.totalBytes, 8418u);
    FreeTracked(a);
    FreeTracked(b);
    EXPECT_EQ(g_memoryRegistry.totalBytes, 8418u);
    EXPECT_EQ(g_memoryRegistry.count, 0u);
}

TEST_F(MemoryRegistryTest, RefusalsChangeNothing)
{
    // The product overflows size_t. With 64 bits it wraps to SIZE_MAX - 3, and adding 63 for
    // alignment would wrap again to just 59, so the overflow has to be caught before any memory is
    // requested.
    EXPECT_EQ(AllocateTracked("", SIZE_MAX / 2, 4), nullptr);
    EXPECT_EQ(g_memoryRegistry.count, 0u);
    EXPECT_EQ(g_memoryRegistry.totalBytes, 0u);
    for (int i = 0; i < kRegistryCapacity; ++i) {
        ASSERT_NE(AllocateTracked("", 1, 1), nullptr);
    }
    EXPECT_EQ(AllocateTracked("", 1, 1), nullptr);
    EXPECT_EQ(g_memoryRegistry.count, uint32_t(kRegistryCapacity));
}

TEST_F(MemoryRegistryTest, LongLabelsAreCut)
{
    AllocateTracked("a label that is much longer than twenty-seven characters", 1, 1);
    // Building a std::string reads up to the terminator, so this checks both the cut and that the
    // shortened label is still terminated.
    EXPECT_EQ(std::string(g_memoryRegistry.entries[0].label).size(), 27u);
}

} // namespace

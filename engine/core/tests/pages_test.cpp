/*
 * Checks that work on a memory block is split among threads without missing or repeating a byte.
 * The callback stores each part's bounds under a lock, and the test then sorts them by address and
 * walks from the block's start to its end. A second test zeroes a block and looks just past it for
 * stray writes.
 */
#include "pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using namespace engine;

struct Visits
{
    std::mutex lock;
    std::vector<std::pair<char *, char *>> parts;
};

void Record(void *begin, void *end, void *context)
{
    auto *visits = static_cast<Visits *>(context);
    std::lock_guard<std::mutex> hold(visits->lock);
    visits->parts.emplace_back(static_cast<char *>(begin), static_cast<char *>(end));
}

// The parts of a block follow each other without gap or overlap, whatever the size and thread count.
TEST(PagesTest, PartsCoverTheBlockOnce)
{
    const size_t sizes[] = {100, (size_t(8) << 20) + 4096 * 3 + 48, size_t(20) << 20};
    std::vector<char> block(size_t(20) << 20);
    for (size_t bytes : sizes)
        for (int workers : {1, 3, 8, 64}) {
            Visits visits;
            VisitInParallel(block.data(), bytes, workers, Record, &visits);
            std::sort(visits.parts.begin(), visits.parts.end());
            char *next = block.data();
            for (const auto &[begin, end] : visits.parts) {
                EXPECT_EQ(begin, next) << bytes << " " << workers;
                // Parts start at multiples of 4096 from the block's start, so just the last may
                // end off such a boundary.
                EXPECT_EQ((begin - block.data()) % 4096, 0) << bytes << " " << workers;
                next = end;
            }
            EXPECT_EQ(next, block.data() + bytes) << bytes << " " << workers;
            // 64 workers may yield at most 32 parts.
            EXPECT_LE(visits.parts.size(), size_t(workers < 32 ? workers : 32));
        }
}

TEST(PagesTest, ZeroesWithSeveralThreads)
{
    const size_t bytes = (size_t(9) << 20) + 40;
    std::vector<unsigned char> block(bytes + 8, 0xab);
    ZeroInParallel(block.data(), bytes, 4);
    EXPECT_EQ(std::count(block.begin(), block.begin() + long(bytes), 0), long(bytes));
    EXPECT_EQ(block[bytes], 0xab) << "nothing beyond the block";
}

} // namespace

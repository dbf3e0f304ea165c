// The statistics cipher: the writer's power and the reader's power undo each other, and the long
// division agrees with a plain bit-by-bit reduction.
#include "bookkey.h"
#include "bookmath.h"

#include <gtest/gtest.h>

#include <random>

using namespace helper;

namespace {

// a mod m by shifting and subtracting, one bit at a time.
void SlowReduce(const uint32_t *a, int aWords, const uint32_t *m, int words, uint32_t *out)
{
    std::vector<uint32_t> r(size_t(words) + 1, 0);
    for (int bit = 32 * aWords - 1; bit >= 0; --bit) {
        uint32_t carry = (a[bit / 32] >> (bit % 32)) & 1;
        for (int i = 0; i <= words; ++i) {
            const uint32_t next = r[size_t(i)] >> 31;
            r[size_t(i)] = (r[size_t(i)] << 1) | carry;
            carry = next;
        }
        bool geq = true;
        if (r[size_t(words)] == 0)
            for (int i = words - 1; i >= 0; --i)
                if (r[size_t(i)] != m[i]) {
                    geq = r[size_t(i)] > m[i];
                    break;
                }
        if (geq) {
            int64_t borrow = 0;
            for (int i = 0; i <= words; ++i) {
                const int64_t t = int64_t(r[size_t(i)]) - (i < words ? m[i] : 0) - borrow;
                r[size_t(i)] = uint32_t(t);
                borrow = t < 0;
            }
        }
    }
    for (int i = 0; i < words; ++i)
        out[i] = r[size_t(i)];
}

} // namespace

TEST(BookMath, DivisionAgreesWithShiftAndSubtract)
{
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        uint32_t a[10], m[5], fast[5], slow[5];
        for (uint32_t &w : a)
            w = random();
        for (uint32_t &w : m)
            w = random();
        // Small divisors and divisors with few top bits take the normalisation and correction paths.
        const int words = 1 + round % 5;
        if (round % 3 == 0)
            m[words - 1] = 1 + random() % 3;
        ReduceMultiPrecision(a, 10, m, words, nullptr, fast);
        SlowReduce(a, 10, m, words, slow);
        for (int i = 0; i < words; ++i)
            ASSERT_EQ(fast[i], slow[i]) << "round " << round << " word " << i;
    }
}

TEST(BookMath, StatisticsComeBackFromTheirCipher)
{
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        uint32_t block[5] = {uint32_t(random()), uint32_t(random()), uint32_t(random()), 0, 0};
        const uint32_t plain[5] = {block[0], block[1], block[2], 0, 0};
        PowerModular(block, block, kBookPrivateExponent, 5, kBookModulus, kBookWords);
        EXPECT_NE(block[0], plain[0]);
        DecipherStatistics(block);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(block[i], plain[i]);
    }
}

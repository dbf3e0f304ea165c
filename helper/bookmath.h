// Multi-precision arithmetic of the local book's statistics blocks: numbers of a few 32-bit words,
// least significant word first; the product of two such numbers reduced by a modulus, and a power.
// The statistics are stored as x = y^d mod N and restored as y = x^65537 mod N.
#pragma once

#include <cstdint>

namespace helper {

constexpr int kBookWords = 5;
// N of the book key (two 80-bit primes; see tools/makebookkey.py).
extern const uint32_t kBookModulus[kBookWords];
constexpr uint32_t kBookPublicExponent = 65537;

// result = a x b mod modulus, for numbers of `words` words (at most kMaxWords); result may be a or b.
// A modulus of zero gives zero.
constexpr int kMaxWords = 16;
void MultiplyModular(uint32_t *result, const uint32_t *a, const uint32_t *b, const uint32_t *modulus, int words);

// Long division of a u-word number by a v-word divisor (v-word top word nonzero): quotient
// (uWords - vWords + 1 words, may be null) and remainder (vWords words). uWords <= 2 * kMaxWords.
void ReduceMultiPrecision(const uint32_t *u, int uWords, const uint32_t *v, int vWords, uint32_t *quotient,
    uint32_t *remainder);

// result = base^exponent mod modulus (exponent of expWords words).
void PowerModular(uint32_t *result, const uint32_t *base, const uint32_t *exponent, int expWords,
    const uint32_t *modulus, int words);

// Restores a stored statistics block in place: x^65537 mod N.
void DecipherStatistics(uint32_t *block);

} // namespace helper

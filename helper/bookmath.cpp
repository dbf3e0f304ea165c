// Multi-precision arithmetic; see bookmath.h. Schoolbook multiplication and Knuth's long division
// (normalised divisor, quotient digits estimated from the top two words and corrected).
#include "bookmath.h"

#include <cstring>

namespace helper {

// Restores enciphered statistics blocks by raising them to a fixed power modulo this number.
// DecipherStatistics calls PowerModular, which squares and multiplies through MultiplyModular, and
// that forms the full double-length product before ReduceMultiPrecision brings it back below the
// modulus. Numbers are arrays of 32-bit words, least significant first, and intermediate results
// live in local buffers, so a result may overwrite an operand.
const uint32_t kBookModulus[kBookWords] = {0x598f8a4d, 0x5a82b675, 0x08b46ce3, 0x6c075008, 0xd0f3a5c4};

namespace {

int LeadingZeros(uint32_t x)
{
    // __builtin_clz is undefined for zero, hence the separate case.
    return x ? __builtin_clz(x) : 32;
}

int SignificantWords(const uint32_t *x, int words)
{
    while (words > 0 && x[words - 1] == 0)
        --words;
    return words;
}

} // namespace

void ReduceMultiPrecision(const uint32_t *u, int m, const uint32_t *v, int n, uint32_t *q, uint32_t *r)
{
    constexpr uint64_t kBase = uint64_t(1) << 32;
    // A one-word divisor has no second word for the quotient estimate below, so it is divided word
    // by word. The rest stays below v[0], so each partial quotient fits in 32 bits.
    if (n == 1) {
        uint64_t rest = 0;
        for (int j = m - 1; j >= 0; --j) {
            const uint64_t part = (rest << 32) | u[j];
            if (q && j <= m - 1)
                q[j] = uint32_t(part / v[0]);
            rest = part % v[0];
        }
        r[0] = uint32_t(rest);
        return;
    }
    // A shorter dividend is already the remainder and is only padded with zeros; the quotient is
    // not written here.
    if (m < n) {
        for (int i = 0; i < n; ++i)
            r[i] = i < m ? u[i] : 0;
        return;
    }
    uint32_t un[2 * kMaxWords + 1], vn[2 * kMaxWords];
    // Shifting both numbers until the divisor's top bit is set keeps the quotient estimates close.
    // The top word must not be zero, and a shift of 0 is treated apart because shifting a 32-bit
    // word by 32 is undefined.
    const int s = LeadingZeros(v[n - 1]);
    for (int i = n - 1; i > 0; --i)
        vn[i] = s ? (v[i] << s) | (v[i - 1] >> (32 - s)) : v[i];
    vn[0] = v[0] << s;
    // The bits shifted out of the dividend's top word need a word of their own, which is why un
    // has one word more than the longest dividend.
    un[m] = s ? u[m - 1] >> (32 - s) : 0;
    for (int i = m - 1; i > 0; --i)
        un[i] = s ? (u[i] << s) | (u[i - 1] >> (32 - s)) : u[i];
    un[0] = u[0] << s;
    for (int j = m - n; j >= 0; --j) {
        const uint64_t top = (uint64_t(un[j + n]) << 32) | un[j + n - 1];
        uint64_t qhat = top / vn[n - 1];
        uint64_t rhat = top % vn[n - 1];
        while (qhat >= kBase || qhat * vn[n - 2] > ((rhat << 32) | un[j + n - 2])) {
            --qhat;
            rhat += vn[n - 1];
            // Once rhat needs more than 32 bits the test above can no longer ask for a correction,
            // and rhat << 32 would overflow.
            if (rhat >= kBase)
                break;
        }
        int64_t borrow = 0;
        int64_t t = 0;
        for (int i = 0; i < n; ++i) {
            const uint64_t p = qhat * vn[i];
            t = int64_t(un[i + j]) - borrow - int64_t(p & 0xffffffffu);
            un[i + j] = uint32_t(t);
            // The shift of a negative t gives -1, which adds one to the borrow. For a word 0 minus
            // a low part 1, t is -1, the word becomes 0xffffffff and the borrow is the high part
            // plus 1.
            borrow = int64_t(p >> 32) - (t >> 32);
        }
        t = int64_t(un[j + n]) - borrow;
        un[j + n] = uint32_t(t);
        if (t < 0) {
            // The estimate was one too large: add the divisor back.
            --qhat;
            uint64_t carry = 0;
            for (int i = 0; i < n; ++i) {
                const uint64_t sum = uint64_t(un[i + j]) + vn[i] + carry;
                un[i + j] = uint32_t(sum);
                carry = sum >> 32;
            }
            un[j + n] = uint32_t(un[j + n] + carry);
        }
        if (q)
            q[j] = uint32_t(qhat);
    }
    for (int i = 0; i < n - 1; ++i)
        r[i] = s ? (un[i] >> s) | (un[i + 1] << (32 - s)) : un[i];
    r[n - 1] = un[n - 1] >> s;
}

void MultiplyModular(uint32_t *result, const uint32_t *a, const uint32_t *b, const uint32_t *modulus, int words)
{
    if (words < 1 || words > kMaxWords)
        return;
    uint32_t product[2 * kMaxWords] = {};
    for (int i = 0; i < words; ++i) {
        uint64_t carry = 0;
        for (int j = 0; j < words; ++j) {
            // This cannot overflow: the largest product plus two largest words is exactly 2^64 -
            // 1.
            const uint64_t t = uint64_t(a[i]) * b[j] + product[i + j] + carry;
            product[i + j] = uint32_t(t);
            carry = t >> 32;
        }
        product[i + words] = uint32_t(carry);
    }
    const int n = SignificantWords(modulus, words);
    uint32_t remainder[kMaxWords] = {};
    if (n > 0)
        ReduceMultiPrecision(product, 2 * words, modulus, n, nullptr, remainder);
    std::memcpy(result, remainder, sizeof(uint32_t) * size_t(words));
}

void PowerModular(uint32_t *result, const uint32_t *base, const uint32_t *exponent, int expWords,
    const uint32_t *modulus, int words)
{
    uint32_t x[kMaxWords], r[kMaxWords] = {1};
    uint32_t one[kMaxWords] = {1};
    // r = 1 mod modulus, x = base mod modulus.
    MultiplyModular(r, one, one, modulus, words);
    MultiplyModular(x, base, one, modulus, words);
    // Bits are taken from the top; squaring 1 for the leading zeros changes nothing. For 65537,
    // bit 16 brings in x, sixteen squarings make x^65536 and bit 0 multiplies by x once more.
    for (int bit = 32 * expWords - 1; bit >= 0; --bit) {
        MultiplyModular(r, r, r, modulus, words);
        if ((exponent[bit / 32] >> (bit % 32)) & 1)
            MultiplyModular(r, r, x, modulus, words);
    }
    std::memcpy(result, r, sizeof(uint32_t) * size_t(words));
}

void DecipherStatistics(uint32_t *block)
{
    // The block must hold kBookWords words, and the original number comes back only if it was
    // below the modulus.
    const uint32_t exponent[1] = {kBookPublicExponent};
    PowerModular(block, block, exponent, 1, kBookModulus, kBookWords);
}

} // namespace helper

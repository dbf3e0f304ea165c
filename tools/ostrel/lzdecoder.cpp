/*
 * Unpacks LZ data made of 16-bit control words, each followed by up to 16 items. A clear flag
 * means a literal byte; a set flag means a token whose high nibble picks a run of one value or a
 * copy from earlier output. Non-empty input is good only if it ends right after an item; on false,
 * out keeps what was appended so far.
 */
#include "blockdecoder.h"

#include <cstring>

namespace ostrel::cbv {

namespace {

void appendRun(std::vector<std::uint8_t> &out, std::size_t count, std::uint8_t value)
{
    out.resize(out.size() + count, value);
}

// The source must lie wholly inside what was already produced, so the copy never
// overlaps its destination and a plain memcpy suffices.
bool appendCopy(
    std::vector<std::uint8_t> &out, std::size_t produced, std::size_t distance, std::size_t length)
{
    // Counts only the bytes this call has appended, so a copy cannot reach older contents of out.
    const std::size_t size = out.size() - produced;
    if (distance > size || length > distance)
        return false;
    const std::size_t from = out.size() - distance;
    out.resize(out.size() + length);
    std::memcpy(out.data() + out.size() - length, out.data() + from, length);
    return true;
}

} // namespace

bool lzDecode(Bytes in, std::vector<std::uint8_t> &out)
{
    const std::size_t produced = out.size();
    const std::size_t n = in.size();
    std::size_t pos = 0;
    if (n == 0)
        return true;
    for (;;) {
        if (n - pos < 2)
            return false;
        // Low byte first, with flags used from bit 15 down: bytes 00 80 give 0x8000, so the first
        // item is a token.
        const unsigned control = in[pos] | (in[pos + 1] << 8);
        pos += 2;
        for (int bit = 15; bit >= 0; --bit) {
            if (pos >= n)
                return false;
            if (((control >> bit) & 1) == 0) {
                out.push_back(in[pos++]);
            } else {
                const unsigned c = in[pos];
                const unsigned high = c >> 4;
                const unsigned low = c & 15;
                const std::size_t left = n - pos;
                if (high == 0) {
                    if (left < 2)
                        return false;
                    appendRun(out, low + 3, in[pos + 1]);
                    pos += 2;
                } else if (high == 1) {
                    if (left < 3)
                        return false;
                    // Bytes 13 02 41 give 2 * 16 + 3 + 19 = 54 bytes of 0x41; 19 carries on from
                    // the short form's longest run, 18.
                    appendRun(out, in[pos + 1] * 16u + low + 19, in[pos + 2]);
                    pos += 3;
                } else if (high == 2) {
                    if (left < 3)
                        return false;
                    if (!appendCopy(out, produced, in[pos + 1] * 16u + low + 3, in[pos + 2] + 16u))
                        return false;
                    pos += 3;
                } else {
                    if (left < 2)
                        return false;
                    // Here the high nibble, 3 to 15, is itself the length: bytes 52 01 copy 5
                    // bytes from 16 + 2 + 3 = 21 back.
                    if (!appendCopy(out, produced, in[pos + 1] * 16u + low + 3, high))
                        return false;
                    pos += 2;
                }
            }
            if (pos == n)
                return true;
        }
    }
}

} // namespace ostrel::cbv

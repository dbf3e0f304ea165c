/*
 * Turns a password into an 8-byte DES key and deciphers data under it, from memory or between file
 * descriptors. Both routes use one DecipherRun for all their chunks: fill its buffer, decipher,
 * then pass the result on before the next round overwrites it. Only the last chunk may be short,
 * or block boundaries would drift from the input's.
 */
#include "desdecrypt.h"

#include "fileio.h"
#include "parallelfor.h"

#include <nettle/des.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace ostrel::decrypt {

namespace {

des_ctx makeContext(const DesKey &key)
{
    des_ctx context;
    // Weak keys are still valid keys: a password is whatever the user typed.
    des_set_key(&context, key.bytes.data());
    return context;
}

// Below this size the threads cost more than they save.
constexpr std::size_t kParallelThreshold = 16 * 1024;

} // namespace

// A short password is repeated, so "abc" gives "abcabcab". A longer one is folded: each further
// byte is XORed into its slot after a left shift, so "123456789" takes slot 0 from 0x31 to 0x62 ^
// 0x39 = 0x5b.
std::optional<DesKey> create_key(Bytes password)
{
    if (password.empty())
        return std::nullopt;
    DesKey key;
    if (password.size() <= 8) {
        for (std::size_t i = 0; i < 8; ++i)
            key.bytes[i] = password[i % password.size()];
        return key;
    }
    for (std::size_t i = 0; i < password.size(); ++i) {
        std::uint8_t &k = key.bytes[i % 8];
        k = static_cast<std::uint8_t>((k << 1) ^ password[i]);
    }
    return key;
}

void encipherBlocks(const DesKey &key, std::uint8_t *data, std::size_t length)
{
    const des_ctx context = makeContext(key);
    des_encrypt(&context, length, data, data);
}

void decipherBlocks(const DesKey &key, std::uint8_t *data, std::size_t length)
{
    const des_ctx context = makeContext(key);
    des_decrypt(&context, length, data, data);
}

struct DecipherRun::State
{
    des_ctx context;
    std::vector<std::uint8_t> input = std::vector<std::uint8_t>(kChunkSize, 0);
    std::vector<std::uint8_t> output = std::vector<std::uint8_t>(kChunkSize, 0);
};

DecipherRun::DecipherRun(const DesKey &key)
    : m_state(std::make_unique<State>())
{
    m_state->context = makeContext(key);
}

DecipherRun::~DecipherRun()
{
    std::fill(m_state->output.begin(), m_state->output.end(), 0);
}

std::uint8_t *DecipherRun::chunk()
{
    return m_state->input.data();
}

Bytes DecipherRun::decipher(std::size_t length)
{
    State &s = *m_state;
    // Only the blocks that hold output are deciphered; the enciphered input stays in
    // place, so a later short chunk sees the earlier chunk's bytes behind it.
    const std::size_t blocks = (length + 7) / 8;
    const des_ctx *context = &s.context;
    // ECB blocks do not depend on each other, so ranges can run in any order; first and last count
    // blocks, not bytes.
    auto work = [&](std::size_t first, std::size_t last) {
        des_decrypt(context, (last - first) * 8, s.output.data() + first * 8, s.input.data() + first * 8);
    };
    if (length < kParallelThreshold)
        work(0, blocks);
    else
        parallelFor(blocks, work);
    // For length 13, two blocks are deciphered but 13 bytes returned. kChunkSize is a multiple of
    // 8, so rounding up never passes the end of the buffers.
    return Bytes(s.output.data(), length);
}

void decrypt(Bytes input, const DesKey &key, std::vector<std::uint8_t> &output)
{
    // With 80005 bytes of input, the last block is 5 new bytes and then bytes 5 to 7 of the first
    // chunk, which needs the same run throughout.
    DecipherRun run(key);
    while (!input.empty()) {
        const std::size_t length = std::min(kChunkSize, input.size());
        std::memcpy(run.chunk(), input.data(), length);
        const Bytes plain = run.decipher(length);
        output.insert(output.end(), plain.begin(), plain.end());
        input = input.subspan(length);
    }
}

FileRunResult decipherFile(int inputFd, int outputFd, const DesKey &key)
{
    FileRunResult result;
    DecipherRun run(key);
    io::FreeSpace space(outputFd);
    for (;;) {
        const io::ReadResult read = io::readFull(inputFd, run.chunk(), kChunkSize);
        if (read.error != 0) {
            result.error = read.error;
            return result;
        }
        if (read.count == 0)
            return result;
        const Bytes plain = run.decipher(read.count);
        if (int error = space.reserve(plain.size()); error != 0) {
            result.error = error;
            return result;
        }
        if (int error = io::writeAll(outputFd, plain.data(), plain.size()); error != 0) {
            result.error = error;
            return result;
        }
        // Counts only chunks written whole; a failed write may have left part of one more.
        result.bytesWritten += plain.size();
    }
}

} // namespace ostrel::decrypt

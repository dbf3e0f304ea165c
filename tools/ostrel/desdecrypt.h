// DES (ECB) deciphering of whole archives under a key made from the user's password.
// Work goes in chunks of 80000 bytes through one buffer that is zero-filled once per
// run, so a short last chunk is completed by whatever the buffer still holds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace ostrel::decrypt {

using Bytes = std::span<const std::uint8_t>;

constexpr std::size_t kChunkSize = 80000;

struct DesKey
{
    std::array<std::uint8_t, 8> bytes {};
};

// Empty passwords have no key: repetition cannot fill 8 bytes from nothing.
std::optional<DesKey> create_key(Bytes password);

// Plain single-block primitives, for callers that need the raw cipher.
void encipherBlocks(const DesKey &key, std::uint8_t *data, std::size_t length);
void decipherBlocks(const DesKey &key, std::uint8_t *data, std::size_t length);

class DecipherRun
{
public:
    explicit DecipherRun(const DesKey &key);
    ~DecipherRun();
    DecipherRun(const DecipherRun &) = delete;
    DecipherRun &operator=(const DecipherRun &) = delete;

    // Where the next chunk's enciphered bytes go (kChunkSize bytes).
    std::uint8_t *chunk();
    // Deciphers the first `length` bytes of the chunk (length <= kChunkSize); the
    // result stays valid until the next call.
    Bytes decipher(std::size_t length);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Deciphers `input` as one run and appends exactly input.size() bytes to `output`.
void decrypt(Bytes input, const DesKey &key, std::vector<std::uint8_t> &output);

struct FileRunResult
{
    int error = 0; // errno of the failed read or write; 0 on success
    std::uint64_t bytesWritten = 0;
};

// Deciphers everything readable from `inputFd` into `outputFd` as one run; stops
// before a write that the file system's free space cannot hold (ENOSPC).
FileRunResult decipherFile(int inputFd, int outputFd, const DesKey &key);

} // namespace ostrel::decrypt

// Test-only writer of archives: greedy LZ, length-limited Huffman, block framing, the
// header and file list, and DES enciphering for the password-protected form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ostrel::testenc {

using Bytes = std::span<const std::uint8_t>;
using Buffer = std::vector<std::uint8_t>;

enum class Method : std::uint8_t { Stored = 0, Lz = 1, Huffman = 2, HuffmanLz = 3 };

constexpr std::size_t kMaxCodeLength = 15;
constexpr std::size_t kDefaultBlockSize = 16384;

Buffer lzEncode(Bytes input);
// Code lengths (0 for absent bytes) with no code longer than 15 bits.
std::vector<int> huffmanCodeLengths(Bytes input);
Buffer huffmanEncode(Bytes input);

// One block: 2-byte payload length, 2 unused bytes, method byte, coded bytes.
Buffer encodeBlock(Bytes data, Method method);
// A file's data as blocks of at most `blockSize` input bytes, cycling through `methods`;
// an empty file still gets one (empty) block.
Buffer encodeFile(Bytes data, const std::vector<Method> &methods, std::size_t blockSize = kDefaultBlockSize);

struct ArchiveEntry
{
    std::string rawName; // bytes as stored (Windows-1252, "\" allowed)
    Buffer coded; // the entry's blocks
    std::uint32_t secondValue = 0;
};

struct ArchiveOptions
{
    std::uint8_t entrySize = 140;
    // Zero bytes after the data up to a multiple of 8, as a cipher-ready archive needs.
    bool padToCipherBlock = true;
};

Buffer buildArchive(const std::vector<ArchiveEntry> &entries, const ArchiveOptions &options = {});

// Convenience: every file encoded with the given methods, names stored as given.
struct PlainFile
{
    std::string rawName;
    Buffer contents;
};
Buffer buildArchive(const std::vector<PlainFile> &files, const std::vector<Method> &methods,
    const ArchiveOptions &options = {});

// ECB enciphering under the key made from `password`; `plain` must be a multiple of 8 long.
Buffer encipher(Bytes plain, const std::string &password);

// Deterministic data that compresses moderately, like a game database file.
Buffer sampleData(std::size_t size, std::uint32_t seed);

} // namespace ostrel::testenc

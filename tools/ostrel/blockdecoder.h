// Decoding of one coded block of an archive entry: stored, LZ, Huffman, Huffman then LZ.
// A block's whole output is built in memory; the caller decides where it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ostrel::cbv {

using Bytes = std::span<const std::uint8_t>;

enum class BlockStatus {
    Complete,
    Invalid, // unknown method byte
    Incomplete, // framing or payload shorter than the method needs
    Malformed, // the coded stream breaks its own rules
};

struct BlockResult
{
    BlockStatus status = BlockStatus::Incomplete;
    std::size_t consumed = 0; // 4 + payload length when complete
};

enum class HuffmanStatus { Ok, Incomplete, Malformed };

// Decodes the block at the start of `bytes` into `out` (replacing its contents);
// `scratch` holds the Huffman output of method 3 between the two stages.
BlockResult block(Bytes bytes, std::vector<std::uint8_t> &out, std::vector<std::uint8_t> &scratch);

// Appends the LZ decoding of `in` to `out`; false when the stream is malformed.
// Copies only reach back into what this call produced.
bool lzDecode(Bytes in, std::vector<std::uint8_t> &out);

// Replaces `out` with the Huffman decoding of `in` (2-byte big-endian count, code table, bits).
HuffmanStatus huffmanDecode(Bytes in, std::vector<std::uint8_t> &out);

} // namespace ostrel::cbv

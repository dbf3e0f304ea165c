/*
 * Decodes one Huffman block: a 2-byte big-endian symbol count, then a 4-bit code length and the
 * code itself for each of the 256 byte values, then the coded data. BitReader hands out bits from
 * the highest of each byte down. HuffmanTree grows as the codes are read, and decoding then walks
 * from the root to a symbol and starts over.
 */
#include "block_decoder.h"

#include <array>

namespace ostrel::cbv {

namespace {

// Codes are at most 15 bits, so 256 codes create at most 256 * 15 nodes below the root.
constexpr int kMaxNodes = 1 + 256 * 15;
constexpr std::int16_t kNoChild = -1;

struct HuffmanNode {
    std::int16_t left = kNoChild;
    std::int16_t right = kNoChild;
    bool hasSymbol = false;
    std::uint8_t symbol = 0;
};

// The tree lives in one fixed arena per block; a node owns its children by index.
struct HuffmanTree {
    std::array<HuffmanNode, kMaxNodes> nodes;
    int used = 1;

    // Follows the code from its highest bit, 0 to the left and 1 to the right, adding nodes on the
    // way; code 2 with length 2 goes right, then left.
    void insert(unsigned code, int length, std::uint8_t symbol)
    {
        int node = 0;
        for (int i = length - 1; i >= 0; --i) {
            std::int16_t &child = ((code >> i) & 1) ? nodes[node].right : nodes[node].left;
            if (child == kNoChild) {
                nodes[used] = HuffmanNode {};
                child = static_cast<std::int16_t>(used++);
            }
            node = child;
        }
        // A later value with the same code wins; children already below the node stay.
        nodes[node].hasSymbol = true;
        nodes[node].symbol = symbol;
    }
};

class BitReader
{
public:
    explicit BitReader(Bytes bytes)
        : m_bytes(bytes)
        , m_bitsLeft(bytes.size() * 8)
    {
    }

    std::size_t bitsLeft() const { return m_bitsLeft; }

    // Needs bitsLeft() > 0. With 3 bytes and 14 bits left, index is 10: byte 1, shifted right by
    // 5.
    unsigned bit()
    {
        const std::size_t index = m_bytes.size() * 8 - m_bitsLeft--;
        return (m_bytes[index >> 3] >> (7 - (index & 7))) & 1;
    }

    unsigned bits(int count)
    {
        unsigned value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 1) | bit();
        return value;
    }

private:
    Bytes m_bytes;
    std::size_t m_bitsLeft;
};

} // namespace

HuffmanStatus huffmanDecode(Bytes in, std::vector<std::uint8_t> &out)
{
    out.clear();
    if (in.size() < 2)
        return HuffmanStatus::Incomplete;
    const std::size_t count = (std::size_t(in[0]) << 8) | in[1];
    BitReader reader(in.subspan(2));

    thread_local HuffmanTree tree;
    // Only the root needs resetting, since insert clears each node as it takes it from the arena.
    tree.nodes[0] = HuffmanNode {};
    tree.used = 1;
    for (unsigned symbol = 0; symbol < 256; ++symbol) {
        if (reader.bitsLeft() < 4)
            return HuffmanStatus::Incomplete;
        const int length = static_cast<int>(reader.bits(4));
        if (reader.bitsLeft() < static_cast<std::size_t>(length))
            return HuffmanStatus::Incomplete;
        const unsigned code = reader.bits(length);
        if (length > 0)
            tree.insert(code, length, static_cast<std::uint8_t>(symbol));
    }

    out.reserve(count);
    int node = 0;
    while (out.size() < count && reader.bitsLeft() > 0) {
        const HuffmanNode &at = tree.nodes[node];
        node = reader.bit() ? at.right : at.left;
        if (node == kNoChild)
            return HuffmanStatus::Malformed;
        // The first symbol met ends the code, so a longer code running through that node is never
        // reached.
        if (tree.nodes[node].hasSymbol) {
            out.push_back(tree.nodes[node].symbol);
            node = 0;
        }
    }
    // Data that ends early still gives Ok, with fewer than count symbols in out.
    return HuffmanStatus::Ok;
}

} // namespace ostrel::cbv

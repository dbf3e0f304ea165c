#include "blockdecoder.h"

#include <array>

namespace ostrel::cbv {

namespace {

// Codes are at most 15 bits, so 256 codes create at most 256 * 15 nodes below the root.
constexpr int kMaxNodes = 1 + 256 * 15;
constexpr std::int16_t kNoChild = -1;

struct HuffmanNode
{
    std::int16_t left = kNoChild;
    std::int16_t right = kNoChild;
    bool hasSymbol = false;
    std::uint8_t symbol = 0;
};

// The tree lives in one fixed arena per block; a node owns its children by index.
struct HuffmanTree
{
    std::array<HuffmanNode, kMaxNodes> nodes;
    int used = 1;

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
        , m_total(bytes.size() * 8)
    { }

    std::size_t bitsLeft() const { return m_total - m_position; }

    unsigned bit()
    {
        const std::size_t index = m_position++;
        return (m_bytes[index >> 3] >> (7 - (index & 7))) & 1;
    }

    unsigned bits(int count)
    {
        unsigned value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 1) | bit();
        return value;
    }

    // The next `count` (at most 16) bits without consuming them; needs 3 readable bytes.
    bool canPeek() const { return (m_position >> 3) + 3 <= m_bytes.size(); }
    unsigned peek(int count) const
    {
        const std::uint8_t *p = m_bytes.data() + (m_position >> 3);
        const unsigned window = (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
        return (window >> (24 - count - (m_position & 7))) & ((1u << count) - 1);
    }
    void skip(int count) { m_position += static_cast<std::size_t>(count); }

private:
    Bytes m_bytes;
    std::size_t m_total;
    std::size_t m_position = 0;
};

// Where the first kLookupBits bits lead from the root: a symbol after `length` bits, a
// missing child, or an inner node from which the walk goes on bit by bit. It only
// shortcuts the walk, so the tree's rules (symbol nodes with children, missing
// children) hold unchanged.
constexpr int kLookupBits = 10;

struct LookupEntry
{
    enum Kind : std::uint8_t { Symbol, Missing, Inner };
    Kind kind = Missing;
    std::uint8_t length = 0;
    std::uint8_t symbol = 0;
    std::int16_t node = 0;
};

struct LookupTable
{
    std::array<LookupEntry, 1u << kLookupBits> entries;

    void fill(unsigned prefix, int depth, const LookupEntry &entry)
    {
        const unsigned shift = static_cast<unsigned>(kLookupBits - depth);
        for (unsigned i = 0; i < (1u << shift); ++i)
            entries[(prefix << shift) | i] = entry;
    }

    void build(const HuffmanTree &tree, int node, unsigned prefix, int depth)
    {
        if (depth == kLookupBits) {
            entries[prefix] = {LookupEntry::Inner, 0, 0, static_cast<std::int16_t>(node)};
            return;
        }
        for (unsigned bit = 0; bit < 2; ++bit) {
            const int child = bit ? tree.nodes[node].right : tree.nodes[node].left;
            const unsigned childPrefix = (prefix << 1) | bit;
            if (child == kNoChild)
                fill(childPrefix, depth + 1, {LookupEntry::Missing, 0, 0, 0});
            else if (tree.nodes[child].hasSymbol)
                fill(childPrefix, depth + 1,
                    {LookupEntry::Symbol, static_cast<std::uint8_t>(depth + 1), tree.nodes[child].symbol, 0});
            else
                build(tree, child, childPrefix, depth + 1);
        }
    }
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

    thread_local LookupTable lookup;
    lookup.build(tree, 0, 0, 0);

    out.resize(count);
    std::size_t produced = 0;
    int node = 0;
    while (produced < count && reader.bitsLeft() > 0) {
        if (node == 0 && reader.canPeek()) {
            const LookupEntry &entry = lookup.entries[reader.peek(kLookupBits)];
            if (entry.kind == LookupEntry::Symbol) {
                reader.skip(entry.length);
                out[produced++] = entry.symbol;
                continue;
            }
            if (entry.kind == LookupEntry::Missing)
                return HuffmanStatus::Malformed;
            reader.skip(kLookupBits);
            node = entry.node;
            continue;
        }
        const HuffmanNode &at = tree.nodes[node];
        node = reader.bit() ? at.right : at.left;
        if (node == kNoChild)
            return HuffmanStatus::Malformed;
        if (tree.nodes[node].hasSymbol) {
            out[produced++] = tree.nodes[node].symbol;
            node = 0;
        }
    }
    out.resize(produced);
    return HuffmanStatus::Ok;
}

} // namespace ostrel::cbv

/*
 * Builds CBV archives and their enciphered form, as the counterpart that tests hold against the
 * program's decoders. File contents are cut into blocks, and each goes through encodeBlock, which
 * stores it, applies LZ, Huffman or both in that order, and puts length and method in front.
 * buildArchive then writes a header, a list of fixed-size entries and the coded data in list
 * order; encipher puts DES over the whole. The same input gives the same bytes again, since ties
 * are settled by index and sample data by seed.
 */
#include "cbvencoder.h"

#include "desdecrypt.h"

#include <algorithm>
#include <cassert>
#include <queue>
#include <stdexcept>

namespace ostrel::testenc {

namespace {

constexpr std::size_t kMinDistance = 3;
// Distances are stored less 3 in 12 bits: 3 + 4095 = 4098.
constexpr std::size_t kMaxDistance = 4098;
// One length byte counts from 16: 16 + 255 = 271.
constexpr std::size_t kMaxCopy = 271;
// Long runs store the count less 19 in 12 bits: 19 + 4095 = 4114.
constexpr std::size_t kMaxRun = 4114;
constexpr int kHashBits = 14;
constexpr int kChainLimit = 24;

// Writes items behind 16-bit control words, one bit per item, 0 for a literal byte and 1 for a run
// or copy. The high four bits of a command's first byte tell the forms apart: 0 short run, 1 long
// run, 2 long copy, 3 to 15 short copy of that length.
class LzWriter
{
public:
    explicit LzWriter(Buffer &out)
        : m_out(out)
    { }

    void literal(std::uint8_t byte)
    {
        flag(false);
        m_out.push_back(byte);
    }

    void run(std::size_t count, std::uint8_t byte)
    {
        flag(true);
        if (count <= 18) {
            m_out.push_back(static_cast<std::uint8_t>(count - 3));
            m_out.push_back(byte);
        } else {
            // A run of 100 gives v = 81 = 0x51, stored as 0x11, 0x05 and the byte.
            const std::size_t v = count - 19;
            m_out.push_back(static_cast<std::uint8_t>(0x10 | (v & 15)));
            m_out.push_back(static_cast<std::uint8_t>(v >> 4));
            m_out.push_back(byte);
        }
    }

    void copy(std::size_t distance, std::size_t length)
    {
        flag(true);
        const std::size_t d = distance - 3;
        // Length 5 at distance 100 has d = 97 = 0x61 and gives 0x51, 0x06. Lengths below 3 must
        // not come here, as their high bits would read as a run or a long copy.
        if (length <= 15) {
            m_out.push_back(static_cast<std::uint8_t>((length << 4) | (d & 15)));
            m_out.push_back(static_cast<std::uint8_t>(d >> 4));
        } else {
            m_out.push_back(static_cast<std::uint8_t>(0x20 | (d & 15)));
            m_out.push_back(static_cast<std::uint8_t>(d >> 4));
            m_out.push_back(static_cast<std::uint8_t>(length - 16));
        }
    }

private:
    // Has to be called before the bytes of an item are added, because a new control word must
    // precede them.
    void flag(bool command)
    {
        if (m_bit < 0) {
            // An offset, not a pointer, as the buffer may move when it grows.
            m_controlAt = m_out.size();
            m_out.push_back(0);
            m_out.push_back(0);
            m_bit = 15;
        }
        if (command) {
            const unsigned bitInWord = static_cast<unsigned>(m_bit);
            // Bits are used from 15 down and the word is little-endian, so the first eight items
            // mark the second byte.
            m_out[m_controlAt + (bitInWord >= 8 ? 1 : 0)] |= static_cast<std::uint8_t>(1u << (bitInWord & 7));
        }
        --m_bit;
    }

    Buffer &m_out;
    std::size_t m_controlAt = 0;
    int m_bit = -1;
};

unsigned hash3(const std::uint8_t *p)
{
    const unsigned v = p[0] | (p[1] << 8) | (p[2] << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
}

class BitWriter
{
public:
    explicit BitWriter(Buffer &out)
        : m_out(out)
    { }
    // The top bit goes first; put(5, 3) on a fresh byte gives 0xA0. A count of 0 writes nothing.
    void put(unsigned value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            if (m_used == 0)
                m_out.push_back(0);
            if ((value >> i) & 1)
                m_out.back() |= static_cast<std::uint8_t>(0x80 >> m_used);
            m_used = (m_used + 1) & 7;
        }
    }

private:
    Buffer &m_out;
    int m_used = 0;
};

std::vector<int> plainHuffmanLengths(const std::vector<std::uint64_t> &freq)
{
    struct Node
    {
        std::uint64_t weight;
        int index;
    };
    // Puts the lightest node on top; equal weights go by index, so the tree does not vary.
    auto heavier = [](const Node &a, const Node &b) {
        return a.weight != b.weight ? a.weight > b.weight : a.index > b.index;
    };
    std::priority_queue<Node, std::vector<Node>, decltype(heavier)> queue(heavier);
    std::vector<int> parent(512, -1);
    int next = 256;
    for (int s = 0; s < 256; ++s) {
        if (freq[s] > 0)
            queue.push({freq[s], s});
    }
    std::vector<int> lengths(256, 0);
    // A lone symbol would have depth 0, which stands for an unused byte, so it gets one bit.
    if (queue.size() == 1) {
        lengths[queue.top().index] = 1;
        return lengths;
    }
    while (queue.size() > 1) {
        const Node a = queue.top();
        queue.pop();
        const Node b = queue.top();
        queue.pop();
        parent[a.index] = next;
        parent[b.index] = next;
        queue.push({a.weight + b.weight, next++});
    }
    for (int s = 0; s < 256; ++s) {
        if (freq[s] == 0)
            continue;
        int depth = 0;
        for (int n = s; parent[n] != -1; n = parent[n])
            ++depth;
        lengths[s] = depth;
    }
    return lengths;
}

} // namespace

Buffer lzEncode(Bytes in)
{
    Buffer out;
    LzWriter writer(out);
    const std::size_t n = in.size();
    std::vector<int> head(1u << kHashBits, -1);
    std::vector<int> prev(n, -1);
    auto insert = [&](std::size_t at) {
        if (at + 3 <= n) {
            const unsigned h = hash3(in.data() + at);
            prev[at] = head[h];
            head[h] = static_cast<int>(at);
        }
    };
    std::size_t pos = 0;
    while (pos < n) {
        std::size_t run = 1;
        while (pos + run < n && run < kMaxRun && in[pos + run] == in[pos])
            ++run;
        std::size_t bestLength = 0;
        std::size_t bestDistance = 0;
        if (pos + 3 <= n) {
            int candidate = head[hash3(in.data() + pos)];
            for (int steps = 0; candidate >= 0 && steps < kChainLimit; ++steps, candidate = prev[candidate]) {
                const std::size_t distance = pos - static_cast<std::size_t>(candidate);
                // The chain runs from newest to oldest, so later candidates are only farther away.
                if (distance > kMaxDistance)
                    break;
                if (distance < kMinDistance)
                    continue;
                // The copy may not run into its own destination.
                const std::size_t limit = std::min({distance, kMaxCopy, n - pos});
                std::size_t length = 0;
                while (length < limit && in[candidate + length] == in[pos + length])
                    ++length;
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = distance;
                }
            }
        }
        std::size_t advance = 1;
        if (run >= 3 && run >= bestLength) {
            writer.run(run, in[pos]);
            advance = run;
        } else if (bestLength >= 3) {
            writer.copy(bestDistance, bestLength);
            advance = bestLength;
        } else {
            writer.literal(in[pos]);
        }
        // Done after the search so that pos cannot match itself. Positions inside a run or copy
        // are entered too, as later matches may start there.
        for (std::size_t i = 0; i < advance; ++i)
            insert(pos + i);
        pos += advance;
    }
    return out;
}

std::vector<int> huffmanCodeLengths(Bytes input)
{
    std::vector<std::uint64_t> freq(256, 0);
    for (std::uint8_t b : input)
        ++freq[b];
    for (;;) {
        std::vector<int> lengths = plainHuffmanLengths(freq);
        if (*std::max_element(lengths.begin(), lengths.end()) <= static_cast<int>(kMaxCodeLength))
            return lengths;
        // Flattening the counts shortens the deepest codes; repeat until they fit.
        for (std::uint64_t &f : freq) {
            // Rounding up keeps a count of 1 at 1, so no used byte loses its code.
            if (f > 0)
                f = (f + 1) / 2;
        }
    }
}

Buffer huffmanEncode(Bytes input)
{
    if (input.size() > 0xFFFF)
        throw std::invalid_argument("a Huffman block holds at most 65535 bytes");
    const std::vector<int> lengths = huffmanCodeLengths(input);
    // Canonical codes: shorter first, then by byte value.
    std::vector<unsigned> codes(256, 0);
    std::vector<int> order(256);
    for (int s = 0; s < 256; ++s)
        order[s] = s;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return lengths[a] < lengths[b]; });
    unsigned code = 0;
    int previousLength = 0;
    for (int s : order) {
        if (lengths[s] == 0)
            continue;
        // With lengths 1, 2, 2 the codes are 0, 10, 11: after each code comes the next number,
        // widened by zeros when the length grows.
        code <<= (lengths[s] - previousLength);
        previousLength = lengths[s];
        codes[s] = code++;
    }

    Buffer out;
    out.push_back(static_cast<std::uint8_t>(input.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(input.size()));
    BitWriter bits(out);
    // The table lists all 256 bytes, with a 4-bit length ahead of the code; unused ones take just
    // the four zero bits.
    for (int s = 0; s < 256; ++s) {
        bits.put(static_cast<unsigned>(lengths[s]), 4);
        bits.put(codes[s], lengths[s]);
    }
    for (std::uint8_t b : input)
        bits.put(codes[b], lengths[b]);
    return out;
}

Buffer encodeBlock(Bytes data, Method method)
{
    Buffer coded;
    switch (method) {
    case Method::Stored:
        coded.assign(data.begin(), data.end());
        break;
    case Method::Lz:
        coded = lzEncode(data);
        break;
    case Method::Huffman:
        coded = huffmanEncode(data);
        break;
    case Method::HuffmanLz: {
        const Buffer lz = lzEncode(data);
        coded = huffmanEncode(lz);
        break;
    }
    }
    // The length counts the method byte but not the four bytes before it: one Stored byte gives
    // length 2 and a block of six bytes.
    const std::size_t length = coded.size() + 1;
    if (length > 0xFFFF)
        throw std::invalid_argument("block payload too long");
    Buffer block = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8), 0, 0,
        static_cast<std::uint8_t>(method)};
    block.insert(block.end(), coded.begin(), coded.end());
    return block;
}

Buffer encodeFile(Bytes data, const std::vector<Method> &methods, std::size_t blockSize)
{
    Buffer out;
    std::size_t index = 0;
    std::size_t pos = 0;
    // Runs once even for empty data, so a file has at least one block. methods must not be empty,
    // and blockSize not 0, or the loop cannot advance.
    do {
        const std::size_t size = std::min(blockSize, data.size() - pos);
        const Buffer block = encodeBlock(data.subspan(pos, size), methods[index++ % methods.size()]);
        out.insert(out.end(), block.begin(), block.end());
        pos += size;
    } while (pos < data.size());
    return out;
}

Buffer buildArchive(const std::vector<ArchiveEntry> &entries, const ArchiveOptions &options)
{
    Buffer out = {0x08, 0x00, static_cast<std::uint8_t>(entries.size()),
        static_cast<std::uint8_t>(entries.size() >> 8), options.entrySize, 0, 0, 0};
    for (const ArchiveEntry &entry : entries) {
        // Room for every field even when the entry size is too small to hold them.
        Buffer field(std::max<std::size_t>(options.entrySize, 140), 0);
        // Longer names are cut at 132 bytes, where the coded size begins; shorter ones are filled
        // with zeros.
        std::copy_n(entry.rawName.begin(), std::min<std::size_t>(entry.rawName.size(), 132), field.begin());
        const std::uint32_t size = static_cast<std::uint32_t>(entry.coded.size());
        for (int i = 0; i < 4; ++i) {
            field[132 + i] = static_cast<std::uint8_t>(size >> (8 * i));
            field[136 + i] = static_cast<std::uint8_t>(entry.secondValue >> (8 * i));
        }
        out.insert(out.end(), field.begin(), field.begin() + options.entrySize);
    }
    for (const ArchiveEntry &entry : entries)
        out.insert(out.end(), entry.coded.begin(), entry.coded.end());
    // Rounds up to whole cipher blocks, 13 bytes to 16, since encipher throws on anything else.
    if (options.padToCipherBlock)
        out.resize((out.size() + 7) / 8 * 8, 0);
    return out;
}

// The second value of each entry is the size before coding, which the other overload leaves to its
// caller.
Buffer buildArchive(
    const std::vector<PlainFile> &files, const std::vector<Method> &methods, const ArchiveOptions &options)
{
    std::vector<ArchiveEntry> entries;
    for (const PlainFile &file : files)
        entries.push_back({file.rawName, encodeFile(file.contents, methods),
            static_cast<std::uint32_t>(file.contents.size())});
    return buildArchive(entries, options);
}

Buffer encipher(Bytes plain, const std::string &password)
{
    if (plain.size() % 8 != 0)
        throw std::invalid_argument("enciphering needs whole blocks");
    const auto key
        = decrypt::create_key({reinterpret_cast<const std::uint8_t *>(password.data()), password.size()});
    if (!key)
        throw std::invalid_argument("empty password");
    Buffer out(plain.begin(), plain.end());
    decrypt::encipherBlocks(*key, out.data(), out.size());
    return out;
}

Buffer sampleData(std::size_t size, std::uint32_t seed)
{
    // Words from a small vocabulary with random numbers between them: repeats for the
    // LZ stage, a skewed byte distribution for the Huffman stage.
    static const char *const words[] = {"Nf3 ", "e4 ", "d4 ", "c5 ", "1-0 ", "0-1 ", "1/2-1/2 ", "[Event \"",
        "\"]\n", "Kasparov", "Karpov", "Sicilian", "O-O ", "Qxd5+ ", "\n"};
    Buffer out;
    out.reserve(size);
    std::uint32_t state = seed * 747796405u + 2891336453u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    while (out.size() < size) {
        const std::uint32_t r = next();
        if (r % 5 == 0) {
            out.push_back(static_cast<std::uint8_t>(r >> 8));
            out.push_back(static_cast<std::uint8_t>(r >> 16));
        } else if (r % 11 == 0) {
            // 20 to 59 equal bytes, enough for the long run form, which starts at 19.
            out.insert(out.end(), 20 + (r >> 8) % 40, static_cast<std::uint8_t>(r >> 24));
        } else {
            const char *w = words[(r >> 8) % std::size(words)];
            while (*w)
                out.push_back(static_cast<std::uint8_t>(*w++));
        }
    }
    // The last item may overshoot, so the end is cut to the exact size.
    out.resize(size);
    return out;
}

} // namespace ostrel::testenc

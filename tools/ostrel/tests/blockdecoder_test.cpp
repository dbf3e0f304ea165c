// The block decoders on hand-made streams, and round trips through the test encoder.
#include "blockdecoder.h"
#include "cbvencoder.h"

#include <gtest/gtest.h>

using namespace ostrel::cbv;
using BlockBytes = std::vector<std::uint8_t>;

namespace {

// One input for lzDecode. `output` is compared only when `ok` is true, so failing rows leave it
// empty and say nothing about what was written before the fault.
struct LzCase
{
    const char *what;
    BlockBytes input;
    bool ok;
    BlockBytes output;
};

BlockBytes repeat(std::size_t count, std::uint8_t value)
{
    return BlockBytes(count, value);
}

} // namespace

// A 16-bit little-endian control word describes the next 16 items from its top bit down, 0 for a
// literal byte and 1 for a command. 0x00, 0x80 is the word 0x8000, so a command comes first; 0x00,
// 0x10 is 0x1000, so three literals precede it. Input may end between items, but not inside a
// command or straight after the first control word.
TEST(OstrelLzDecoder, HandMadeStreams)
{
    // In a short run the low four bits plus 3 give the count: 0x05 repeats 0x41 eight times. The
    // copy 0x30, 0x00 takes three bytes from three back. 0x40, 0x00 asks for four from the same
    // distance and is refused, since a copy may not reach into its own output; after a single
    // literal that distance points before the start.
    const LzCase cases[] = {
        {"empty input", {}, true, {}},
        {"input ends mid control word", {0x00}, false, {}},
        {"control word with nothing after it", {0x00, 0x00}, false, {}},
        {"ends after three literals with control bits left", {0x00, 0x00, 'a', 'b', 'c'}, true,
            {'a', 'b', 'c'}},
        {"short run", {0x00, 0x80, 0x05, 0x41}, true, repeat(8, 0x41)},
        {"long run", {0x00, 0x80, 0x1F, 0x02, 0x20}, true, repeat(66, 0x20)},
        {"short copy", {0x00, 0x10, 'a', 'b', 'c', 0x30, 0x00}, true, {'a', 'b', 'c', 'a', 'b', 'c'}},
        {"long copy longer than its distance", {0x00, 0x10, 'a', 'b', 'c', 0x20, 0x00, 0x00}, false, {}},
        {"copy from before the output", {0x00, 0x40, 'a', 0x30, 0x00}, false, {}},
        {"copy longer than distance", {0x00, 0x10, 'a', 'b', 'c', 0x40, 0x00}, false, {}},
        {"run command cut short", {0x00, 0x80, 0x05}, false, {}},
        {"long run cut short", {0x00, 0x80, 0x1F, 0x02}, false, {}},
        {"long copy cut short", {0x00, 0x10, 'a', 'b', 'c', 0x20, 0x00}, false, {}},
        {"one byte where the second control word is due",
            {0x00, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0x00}, false, {}},
        {"second control word",
            {0x00, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0x00, 0x80, 0x00, 9}, true,
            {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 9, 9, 9}},
    };
    for (const LzCase &c : cases) {
        BlockBytes out;
        EXPECT_EQ(lzDecode(c.input, out), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(out, c.output) << c.what;
        }
    }
}

namespace {

// Writes bits most significant first.
struct Bits
{
    BlockBytes bytes;
    // Bits taken in the last byte. Starting at 8 marks it as full, so the first bit written
    // appends a byte.
    int used = 8;
    void put(unsigned value, int count)
    {
        // For example, put(2, 2) on an empty writer sets the top bit and skips the next, giving
        // 0x80. A count of 0 writes nothing, which table rows of length 0 rely on.
        for (int i = count - 1; i >= 0; --i) {
            if (used == 8) {
                bytes.push_back(0);
                used = 0;
            }
            if ((value >> i) & 1)
                bytes.back() |= static_cast<std::uint8_t>(0x80 >> used);
            ++used;
        }
    }
};

// A Huffman stream: count, a table with the given (symbol, length, code) rows, then data bits.
BlockBytes huffmanStream(unsigned count, std::initializer_list<std::tuple<int, int, unsigned>> codes,
    std::initializer_list<int> dataBits)
{
    Bits bits;
    // Rows carry no symbol number; their position is the symbol. So all 256 are written in byte
    // order, whatever the order of `codes`, and an unlisted one takes just its four length bits.
    for (int s = 0; s < 256; ++s) {
        int length = 0;
        unsigned code = 0;
        for (const auto &[symbol, l, c] : codes) {
            if (symbol == s) {
                length = l;
                code = c;
            }
        }
        bits.put(static_cast<unsigned>(length), 4);
        bits.put(code, length);
    }
    for (int b : dataBits)
        bits.put(static_cast<unsigned>(b), 1);
    BlockBytes out(2 + bits.bytes.size());
    // The count is stored high byte first, unlike the length in a block's frame.
    out[0] = static_cast<std::uint8_t>(count >> 8);
    out[1] = static_cast<std::uint8_t>(count);
    std::copy(bits.bytes.begin(), bits.bytes.end(), out.begin() + 2);
    return out;
}

} // namespace

TEST(OstrelHuffmanDecoder, HandMadeStreams)
{
    BlockBytes out;
    EXPECT_EQ(
        huffmanDecode(huffmanStream(3, {{0x41, 1, 0}, {0x42, 1, 1}}, {0, 1, 0}), out), HuffmanStatus::Ok);
    EXPECT_EQ(out, (BlockBytes {0x41, 0x42, 0x41}));

    EXPECT_EQ(huffmanDecode(huffmanStream(0, {{0x41, 1, 0}}, {0, 0, 0, 0}), out), HuffmanStatus::Ok);
    // `out` held three bytes from the call before, so this also checks that old contents are
    // dropped.
    EXPECT_TRUE(out.empty());

    // Every length 0: the first data bit finds no child.
    EXPECT_EQ(huffmanDecode(huffmanStream(1, {}, {0}), out), HuffmanStatus::Malformed);

    // Bits run out: the output is shorter than the count, and a cut-off code is dropped.
    // (The table takes 1029 bits, so three data bits end exactly on a byte.)
    EXPECT_EQ(huffmanDecode(huffmanStream(9, {{'a', 1, 0}, {'b', 2, 2}, {'c', 2, 3}}, {0, 0, 1}), out),
        HuffmanStatus::Ok);
    // Lengths take 1024 bits and the codes 1 + 2 + 2, so three data bits end at 1032 bits, or 129
    // bytes. With padding, a zero bit after the pending 1 would complete code 10 and add a 'b'.
    EXPECT_EQ(out, (BlockBytes {'a', 'a'}));

    // Decoding stops at the count although bits remain.
    EXPECT_EQ(
        huffmanDecode(huffmanStream(2, {{'a', 1, 0}, {'b', 1, 1}}, {1, 1, 0, 0, 0}), out), HuffmanStatus::Ok);
    EXPECT_EQ(out, (BlockBytes {'b', 'b'}));

    // A later byte value with the same code takes the node over.
    EXPECT_EQ(huffmanDecode(huffmanStream(2, {{'a', 1, 0}, {'z', 1, 0}, {'b', 1, 1}}, {0, 1}), out),
        HuffmanStatus::Ok);
    // Rows go in byte order, so 'a' claims code 0 first and 'z' replaces it.
    EXPECT_EQ(out, (BlockBytes {'z', 'b'}));

    // 15-bit codes are walked to the end.
    EXPECT_EQ(huffmanDecode(huffmanStream(1, {{'q', 15, 0x7FFE}, {'r', 1, 0}},
                                {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}),
                  out),
        HuffmanStatus::Ok);
    // 0x7FFE is fourteen ones and a zero, matching the data bits above.
    EXPECT_EQ(out, (BlockBytes {'q'}));
}

TEST(OstrelHuffmanDecoder, ShortInputsAreIncomplete)
{
    BlockBytes out;
    EXPECT_EQ(huffmanDecode(BlockBytes {}, out), HuffmanStatus::Incomplete);
    EXPECT_EQ(huffmanDecode(BlockBytes {0x00}, out), HuffmanStatus::Incomplete);
    // A table needs at least 128 bytes (256 lengths of 4 bits).
    EXPECT_EQ(huffmanDecode(BlockBytes(2 + 127, 0), out), HuffmanStatus::Incomplete);
    // One byte more completes the table: the count is 0 and all lengths are 0, so there is nothing
    // to decode.
    EXPECT_EQ(huffmanDecode(BlockBytes(2 + 128, 0), out), HuffmanStatus::Ok);
    // A length that promises more code bits than remain.
    BlockBytes table(2 + 128, 0);
    // The last table byte holds the lengths of symbols 254 and 255, so 0x0F announces a 15-bit
    // code for 255 with no bits left to read.
    table[2 + 127] = 0x0F;
    EXPECT_EQ(huffmanDecode(table, out), HuffmanStatus::Incomplete);
}

TEST(OstrelBlockDecoder, Framing)
{
    struct Case
    {
        const char *what;
        BlockBytes bytes;
        BlockStatus status;
        std::size_t consumed;
        BlockBytes output;
    };
    // The first two bytes give a little-endian length that counts the method byte and the data,
    // and two more bytes come before the method. For "stored" the length 3 plus those 4 bytes
    // makes 7 consumed. In "stored and empty" the 0xEE lies outside the block and stays unread.
    // Failing rows consume nothing and leave the output empty. A Huffman stream opens with a
    // two-byte count, so one coded byte is incomplete.
    const Case cases[] = {
        {"fewer than 4 bytes", {0x01, 0x00, 0x00}, BlockStatus::Incomplete, 0, {}},
        {"zero payload length", {0x00, 0x00, 0x00, 0x00, 0x00}, BlockStatus::Incomplete, 0, {}},
        {"payload past the end", {0x03, 0x00, 0x00, 0x00, 0x00, 'a'}, BlockStatus::Incomplete, 0, {}},
        {"stored and empty", {0x01, 0x00, 0x00, 0x00, 0x00, 0xEE}, BlockStatus::Complete, 5, {}},
        {"stored", {0x03, 0x00, 0x7F, 0x7F, 0x00, 'h', 'i'}, BlockStatus::Complete, 7, {'h', 'i'}},
        {"unknown method", {0x02, 0x00, 0x00, 0x00, 0x07, 'x'}, BlockStatus::Invalid, 0, {}},
        {"LZ", {0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x80, 0x00, 'z'}, BlockStatus::Complete, 9,
            {'z', 'z', 'z'}},
        {"malformed LZ", {0x02, 0x00, 0x00, 0x00, 0x01, 0x00}, BlockStatus::Malformed, 0, {}},
        {"Huffman with one coded byte", {0x02, 0x00, 0x00, 0x00, 0x02, 0x00}, BlockStatus::Incomplete, 0, {}},
        {"Huffman then LZ, one coded byte", {0x02, 0x00, 0x00, 0x00, 0x03, 0x00}, BlockStatus::Incomplete, 0,
            {}},
    };
    for (const Case &c : cases) {
        BlockBytes out, scratch;
        const BlockResult result = block(c.bytes, out, scratch);
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(result.consumed, c.consumed) << c.what;
        EXPECT_EQ(out, c.output) << c.what;
    }
}

TEST(OstrelBlockDecoder, EncoderRoundTripsEveryMethod)
{
    using ostrel::testenc::Method;
    const BlockBytes inputs[] = {
        {},
        {'x'},
        repeat(5000, 0),
        ostrel::testenc::sampleData(16384, 7),
        ostrel::testenc::sampleData(3000, 8),
    };
    BlockBytes everyByte;
    // 7 is odd, so 256 steps pass through all byte values once, and i / 256 shifts the start of
    // the next pass: 0, 7, 14, then 1, 8, 15. In 4096 steps each value occurs 16 times.
    for (int i = 0; i < 4096; ++i)
        everyByte.push_back(static_cast<std::uint8_t>(i * 7 + i / 256));
    for (Method method : {Method::Stored, Method::Lz, Method::Huffman, Method::HuffmanLz}) {
        for (const BlockBytes &input : inputs) {
            const BlockBytes encoded = ostrel::testenc::encodeBlock(input, method);
            BlockBytes out, scratch;
            const BlockResult result = block(encoded, out, scratch);
            ASSERT_EQ(result.status, BlockStatus::Complete) << int(method) << " size " << input.size();
            // The consumed count includes the frame, so it leads to the byte after the block.
            EXPECT_EQ(result.consumed, encoded.size());
            EXPECT_EQ(out, input) << int(method) << " size " << input.size();
        }
        const BlockBytes encoded = ostrel::testenc::encodeBlock(everyByte, method);
        BlockBytes out, scratch;
        EXPECT_EQ(block(encoded, out, scratch).status, BlockStatus::Complete);
        EXPECT_EQ(out, everyByte);
    }
}

TEST(OstrelBlockDecoder, SkewedInputNeedsLongCodes)
{
    // Fibonacci-like counts push a plain Huffman code past 15 bits; the encoder must limit
    // the lengths and the decoder must still read them back.
    BlockBytes input;
    std::uint64_t a = 1, b = 1;
    for (int symbol = 0; symbol < 20; ++symbol) {
        // Twenty counts of 1, 1, 2, 3, 5 and so on add up to 17710 bytes; without a limit, the two
        // rarest symbols would get 19-bit codes.
        input.insert(input.end(), static_cast<std::size_t>(a), static_cast<std::uint8_t>(symbol));
        const std::uint64_t next = a + b;
        a = b;
        b = next;
    }
    // The stream stores its count in 16 bits, so a longer input could not be described.
    ASSERT_LE(input.size(), 65535u);
    const std::vector<int> lengths = ostrel::testenc::huffmanCodeLengths(input);
    // A length field has four bits, which caps it at 15.
    EXPECT_LE(*std::max_element(lengths.begin(), lengths.end()), 15);
    BlockBytes out;
    ASSERT_EQ(huffmanDecode(ostrel::testenc::huffmanEncode(input), out), HuffmanStatus::Ok);
    EXPECT_EQ(out, input);
}

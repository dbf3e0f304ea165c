// The DES layer against published known answers, key making, and chunked runs.
#include "cbvencoder.h"
#include "desdecrypt.h"

#include <gtest/gtest.h>

using namespace ostrel::decrypt;
using DesBuffer = std::vector<std::uint8_t>;

namespace {

// Reads two digits at a time, so 85E8 becomes 0x85, 0xE8. An odd last digit is dropped, and
// std::stoi throws on a pair it cannot read.
DesBuffer hex(const std::string &text)
{
    DesBuffer out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

// Sets the key bytes directly, past create_key, as published vectors need. There is no length
// check: bytes must not outnumber those of the key.
DesKey keyOf(const DesBuffer &bytes)
{
    DesKey key;
    std::copy(bytes.begin(), bytes.end(), key.bytes.begin());
    return key;
}

DesBuffer bytesOf(const std::string &text)
{
    return DesBuffer(text.begin(), text.end());
}

// The check is an EXPECT because ASSERT cannot be used in a function that returns a value;
// value_or then lets the test go on with a default key.
DesKey keyFor(const std::string &password)
{
    const auto key = create_key(bytesOf(password));
    EXPECT_TRUE(key.has_value());
    return key.value_or(DesKey {});
}

} // namespace

TEST(OstrelDes, KnownAnswers)
{
    struct Vector
    {
        const char *key;
        const char *plain;
        const char *cipher;
    };
    // FIPS 46 worked example, the FIPS 81 ECB sample, and SP 800-17 table entries
    // (variable plaintext and a weak key).
    const Vector vectors[] = {
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
        {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
        {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
        {"0101010101010101", "0000000000000000", "8CA64DE9C1B123A7"},
        {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
    };
    for (const Vector &v : vectors) {
        DesBuffer data = hex(v.plain);
        // Works in place: data holds the cipher text afterwards and feeds the decipher step below.
        encipherBlocks(keyOf(hex(v.key)), data.data(), data.size());
        EXPECT_EQ(data, hex(v.cipher)) << v.key;
        decipherBlocks(keyOf(hex(v.key)), data.data(), data.size());
        EXPECT_EQ(data, hex(v.plain)) << v.key;

        DesBuffer viaRun;
        // Eight bytes are one whole block, so the chunked path must agree with the block function.
        decrypt(hex(v.cipher), keyOf(hex(v.key)), viaRun);
        EXPECT_EQ(viaRun, hex(v.plain)) << v.key;
    }
}

TEST(OstrelDes, KeyFromPassword)
{
    struct Case
    {
        std::string password;
        DesBuffer key;
    };
    // Up to eight bytes the password is repeated and cut. For 123456789 key byte 0 is 0x31 << 1 =
    // 0x62, ^ 0x39 = 0x5B, and the other seven stay.
    const Case cases[] = {
        {"a", bytesOf("aaaaaaaa")},
        {"ab", bytesOf("abababab")},
        {"abc", bytesOf("abcabcab")},
        {"abcd", bytesOf("abcdabcd")},
        {"abcde", bytesOf("abcdeabc")},
        {"abcdef", bytesOf("abcdefab")},
        {"abcdefg", bytesOf("abcdefga")},
        {"12345678", bytesOf("12345678")},
        // 9 bytes: key byte 0 is (byte 0 << 1) ^ byte 8.
        {"123456789",
            {static_cast<std::uint8_t>((('1' << 1) ^ '9') & 0xFF), '2', '3', '4', '5', '6', '7', '8'}},
    };
    for (const Case &c : cases) {
        const DesKey key = keyFor(c.password);
        EXPECT_EQ(DesBuffer(key.bytes.begin(), key.bytes.end()), c.key) << c.password;
    }

    // 16 bytes: key byte k is (byte k << 1, 8 bits kept) ^ byte k + 8.
    const std::string sixteen = "\x81\xC2PQRSTU0123456\xFF";
    const DesKey folded = keyFor(sixteen);
    for (int k = 0; k < 8; ++k) {
        // Byte 0 shows the lost top bit: 0x81 << 1 is 0x102, cut to 0x02, and ^ 0x30 gives 0x32.
        const auto expected = static_cast<std::uint8_t>(
            (static_cast<std::uint8_t>(sixteen[k]) << 1) ^ static_cast<std::uint8_t>(sixteen[k + 8]));
        EXPECT_EQ(folded.bytes[k], expected) << k;
    }
    // An empty password has nothing to repeat, so no key comes back.
    EXPECT_FALSE(create_key({}).has_value());
}

TEST(OstrelDes, RunsInChunksKeepTheBufferBetweenChunks)
{
    const DesKey key = keyFor("secret");
    // 80001 bytes: the last byte is deciphered together with bytes 1 to 7 of the previous
    // chunk's enciphered data, still in the buffer.
    DesBuffer cipher(kChunkSize + 1);
    for (std::size_t i = 0; i < cipher.size(); ++i)
        cipher[i] = static_cast<std::uint8_t>(i * 31 + 7);
    DesBuffer plain;
    decrypt(cipher, key, plain);
    ASSERT_EQ(plain.size(), cipher.size());

    DesBuffer whole(cipher.begin(), cipher.begin() + kChunkSize);
    decipherBlocks(key, whole.data(), whole.size());
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), plain.begin()));

    DesBuffer lastBlock
        = {cipher[kChunkSize], cipher[1], cipher[2], cipher[3], cipher[4], cipher[5], cipher[6], cipher[7]};
    decipherBlocks(key, lastBlock.data(), 8);
    // Only the first of the eight deciphered bytes is output, since the result is as long as the
    // input.
    EXPECT_EQ(plain.back(), lastBlock[0]);

    // A short first chunk is completed with zeros.
    DesBuffer shortPlain;
    decrypt(DesBuffer {cipher[0], cipher[1], cipher[2]}, key, shortPlain);
    DesBuffer padded = {cipher[0], cipher[1], cipher[2], 0, 0, 0, 0, 0};
    decipherBlocks(key, padded.data(), 8);
    EXPECT_EQ(shortPlain, DesBuffer(padded.begin(), padded.begin() + 3));
}

TEST(OstrelDes, LargeRunsMatchTheSingleThreadedCipher)
{
    const DesKey key = keyFor("a longer pass phrase");
    // 244000 bytes make three full chunks and one of 4000 bytes; all are multiples of eight, so no
    // block mixes in bytes left from an earlier chunk.
    const DesBuffer plain = ostrel::testenc::sampleData(3 * kChunkSize + 4000, 3);
    DesBuffer cipher = plain;
    encipherBlocks(key, cipher.data(), cipher.size());
    DesBuffer back;
    decrypt(cipher, key, back);
    EXPECT_EQ(back, plain);
}

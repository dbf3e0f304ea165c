// The tables of the two text scramblers, and the encoder that prepares command texts for
// `Encryption::decrypt`. Plain C++ so that the build step writing the command tables
// (tools/commandgen.cpp) uses the very same tables as the program. Obfuscation only: nothing
// secret is kept with these tables.
#pragma once

#include <cstdint>
#include <string>

namespace scrambler {

// Command texts: a character's position in the alphabet is its 6-bit value, combined with the
// mask of its input position modulo 8.
inline constexpr char kAlphabet[] = "ZyOEkT0r3GoXn6KMd8N1jSIqQ9LYi27BPwJhtFVpARgWfC5.uDsvem4H-bxaUclz";
inline constexpr uint8_t kMasks[8] = {24, 44, 50, 58, 9, 27, 47, 37};

// Texts exchanged with the service server: one digit per 6-bit value, all safe in a URL path.
inline constexpr char kUrlDigits[] = "Gu4g1hyeHpsSFBAwn8fKd2JCNrDIV_cjO9RETWLQoxYa3Pkv56t-0mqMiUzZ7blX";

// The 6-bit key of a key number: the exclusive-or of the six-bit slices of its low 32 bits.
inline constexpr uint8_t foldKey(uint64_t key)
{
    uint32_t value = uint32_t(key);
    uint8_t folded = 0;
    for (int shift = 0; shift < 32; shift += 6)
        folded ^= uint8_t((value >> shift) & 63);
    return folded;
}

// The inverse of `Encryption::decrypt`: bytes to alphabet characters, 6 bits each, the last
// one filled with zero bits.
inline std::string encodeCommand(const std::string &plain)
{
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    auto put = [&](uint8_t value) {
        const size_t i = out.size();
        out += kAlphabet[(value ^ kMasks[i % 8]) & 63];
    };
    for (unsigned char byte : plain) {
        bits = (bits << 8) | byte;
        count += 8;
        while (count >= 6) {
            put(uint8_t((bits >> (count - 6)) & 63));
            count -= 6;
            bits &= (1u << count) - 1;
        }
    }
    if (count > 0)
        put(uint8_t((bits << (6 - count)) & 63));
    return out;
}

} // namespace scrambler

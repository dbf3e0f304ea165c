/*
 * Unscrambles stored text and converts text to and from strings of 64 possible digits. All three
 * methods pass 6-bit values through a small buffer, where `count` says how many low bits of `bits`
 * are still pending and used bits are masked off. `decryptUrl` needs the key given to
 * `encryptUrl`, while `decrypt` takes its masks from the character position.
 */
#include "encryption.h"

#include "scramblertables.h"

#include <QByteArray>

#include <array>

namespace {

// Position of each byte in a 64-character table; -1 for bytes outside it.
constexpr std::array<int, 256> positions(const char *table)
{
    std::array<int, 256> result {};
    for (int &p : result)
        p = -1;
    for (int i = 0; i < 64; ++i)
        result[static_cast<unsigned char>(table[i])] = i;
    return result;
}

constexpr std::array<int, 256> AlphabetPositions = positions(scrambler::kAlphabet);
constexpr std::array<int, 256> UrlDigitValues = positions(scrambler::kUrlDigits);

} // namespace

QString Encryption::decrypt(const QString &text)
{
    const QByteArray input = text.toUtf8();
    QByteArray output;
    quint32 bits = 0;
    int count = 0;
    bool regularEnd = true;
    for (qsizetype i = 0; i < input.size() && input.at(i) != 0; ++i) {
        const int p = AlphabetPositions[static_cast<unsigned char>(input.at(i))];
        if (p < 0) {
            regularEnd = false;
            break;
        }
        bits = (bits << 6) | quint32((p ^ scrambler::kMasks[i % 8]) & 63);
        count += 6;
        if (count >= 8) {
            // Two characters give 12 bits: the upper 8 leave as a byte and the lower 4 wait for
            // the next character.
            output += char((bits >> (count - 8)) & 0xff);
            count -= 8;
            bits &= (1u << count) - 1;
            if (output.size() == MaximumLength)
                break;
        }
    }
    // Nonzero bits left at the end form one last byte. The length is tested again because a full
    // output also ends the loop with regularEnd still true.
    if (regularEnd && bits != 0 && output.size() < MaximumLength)
        output += char(bits);
    const qsizetype zero = output.indexOf('\0');
    if (zero >= 0)
        output.truncate(zero);
    return QString::fromUtf8(output);
}

QString Encryption::encryptUrl(quint64 key, const QString &text)
{
    if (text.isEmpty())
        return QString();
    const quint8 k = scrambler::foldKey(key);
    QString out;
    out.reserve(text.size() * 7 / 6 + 2);
    quint32 bits = 0;
    int count = 0;
    auto digit = [&](quint32 value) { out += QLatin1Char(scrambler::kUrlDigits[(value ^ k) & 63]); };
    for (qsizetype j = 0; j < text.size(); ++j) {
        const char16_t code = text.at(j).unicode();
        // Codes 128 to 255 keep only their low 7 bits: 233 goes out as 105.
        bits = (bits << 7) | (code < 256 ? code & 0x7f : 0);
        count += 7;
        digit(bits >> (count - 6));
        count -= 6;
        bits &= (1u << count) - 1;
        if (count == 6) {
            digit(bits);
            bits = 0;
            count = 0;
        }
    }
    // Written even when nothing is pending, so six characters give eight digits.
    digit(bits << (6 - count));
    return out;
}

QString Encryption::decryptUrl(quint64 key, const QString &text)
{
    const quint8 k = scrambler::foldKey(key);
    QString out;
    quint32 bits = 0;
    int count = 0;
    for (qsizetype j = 0; j < text.size(); ++j) {
        const char16_t c = text.at(j).unicode();
        const int value = c < 256 ? UrlDigitValues[c] : -1;
        if (value < 0)
            break;
        // The first digit of a group of seven holds too few bits for a character. The closing
        // digit after a full group lands here too and adds nothing to the text.
        if (j % 7 == 0) {
            bits = quint32(value ^ k);
            count = 6;
            continue;
        }
        bits = (bits << 6) | quint32(value ^ k);
        count += 6;
        out += QChar(char16_t((bits >> (count - 7)) & 0x7f));
        count -= 7;
        bits &= (1u << count) - 1;
    }
    return out;
}

#include "charsetdecoder.h"

#include <cstring>

namespace {

// The characters of the bytes 0x80 to 0xFF in Windows-1251. The undefined 0x98 keeps its
// Latin-1 meaning.
const char16_t cyrillicHighHalf[128] = {
    // 0x80
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F,
    // 0x90
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A,
    0x045C, 0x045B, 0x045F,
    // 0xA0
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC,
    0x00AD, 0x00AE, 0x0407,
    // 0xB0
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458,
    0x0405, 0x0455, 0x0457,
    // 0xC0 to 0xFF: the capitals and small letters A to YA in order
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436,
    0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443,
    0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

// Windows-1252 in place of the control codes 0x80 to 0x9F, which no text means; the five
// codes it leaves undefined keep their Latin-1 meaning. Above 0x9F it is Latin-1.
const char16_t westernControlHalf[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D,
    0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool isAsciiLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

// Eight bytes at a time, the last eight overlapping the ones before: every comment and tag
// value of a file passes here.
bool CharsetDecoder::isAscii(QByteArrayView bytes)
{
    const char *p = bytes.data();
    const qsizetype size = bytes.size();
    auto word = [p](qsizetype at) {
        quint64 value;
        std::memcpy(&value, p + at, sizeof value);
        return value;
    };
    quint64 highBits = 0;
    if (size >= 8) {
        for (qsizetype at = 0; at + 8 <= size; at += 8)
            highBits |= word(at);
        highBits |= word(size - 8);
    } else {
        for (qsizetype at = 0; at < size; ++at)
            highBits |= static_cast<unsigned char>(p[at]);
    }
    return !(highBits & 0x8080808080808080ULL);
}

int CharsetDecoder::utf8SequenceLength(QByteArrayView bytes, qsizetype at)
{
    const auto byte = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0xC2 || lead > 0xF4)
        return 0;
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (bytes.size() - at < length)
        return 0;
    const unsigned char second = byte(at + 1);
    if ((second & 0xC0) != 0x80)
        return 0;
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90)
        || (lead == 0xF4 && second > 0x8F))
        return 0;
    for (int k = 2; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

bool CharsetDecoder::isUtf8(QByteArrayView bytes)
{
    for (qsizetype at = 0; at < bytes.size();) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        const int length = utf8SequenceLength(bytes, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

void CharsetDecoder::detect(QByteArrayView bytes)
{
    m_codePage = judge(bytes);
}

CharsetDecoder::CodePage CharsetDecoder::judge(QByteArrayView bytes)
{
    qsizetype cyrillic = 0;
    qsizetype western = 0;
    const qsizetype size = bytes.size();
    for (qsizetype at = 0; at < size;) {
        // A word: a run of ASCII letters and bytes of 0x80 and above.
        qsizetype letters = 0;
        qsizetype high = 0;
        while (at < size) {
            const unsigned char c = static_cast<unsigned char>(bytes[at]);
            if (isAsciiLetter(c)) {
                ++letters;
                ++at;
            } else if (c >= 0x80) {
                const int length = utf8SequenceLength(bytes, at);
                if (length > 0) {
                    ++letters; // a UTF-8 character tells nothing of the one-byte code page
                    at += length;
                } else {
                    ++high;
                    ++at;
                }
            } else {
                break;
            }
        }
        if (letters == 0 && high == 0) {
            ++at;
            continue;
        }
        // A lone sign or letter (a "½", a Russian "в", a French "à") tells nothing.
        if (high == 0 || letters + high < 2)
            continue;
        if (high > letters)
            cyrillic += high;
        else
            western += high;
    }
    return cyrillic > western ? Cyrillic : Western;
}

QString CharsetDecoder::decode(QByteArrayView bytes, QByteArrayView context) const
{
    // ASCII reads the same in every set; the Latin-1 conversion is the cheapest for it.
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    if (isUtf8(bytes))
        return QString::fromUtf8(bytes);
    if (m_codePage == Undecided)
        m_codePage = judge(context.isNull() ? bytes : context);
    return decodeOneByte(bytes);
}

QString CharsetDecoder::decodeOneByte(QByteArrayView bytes) const
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const unsigned char c = static_cast<unsigned char>(byte);
        if (c < 0x80)
            *out++ = QChar(c);
        else if (m_codePage == Cyrillic)
            *out++ = QChar(cyrillicHighHalf[c - 0x80]);
        else if (c < 0xA0)
            *out++ = QChar(westernControlHalf[c - 0x80]);
        else
            *out++ = QChar(c);
    }
    return text;
}

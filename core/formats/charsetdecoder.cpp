#include "charsetdecoder.h"

#include <array>
#include <cstring>

namespace {

// Windows-1251 codes of the Cyrillic letters: a..ya with yo after ye, then the capitals likewise.
const char cyrillicBytesBase64[]
    = "4OHi4+TluObn6Onq6+zt7u/w8fLz9PX29/j5+vv8/f7/wMHCw8TFqMbHyMnKy8zNzs/Q0dLT1NXW19jZ2tvc3d7f";
// Latin-1 letters (and the half sign, common in results) without 0xDE, 0xF0, 0xFE, 0xFF.
const char latinBytesBase64[]
    = "vcDBwsPExcbHyMnKy8zNzs/Q0dLT1NXW2Nna29zd3+Dh4uPk5ebn6Onq6+zt7u/x8vP09fb4+fr7/P0=";

QByteArray fromBase64(const char *text)
{
    return QByteArray::fromBase64(QByteArray(text));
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

void CharsetDecoder::reset()
{
    m_table.clear();
    m_unicode = true;
}

int CharsetDecoder::specialCharacterCount(const QByteArray &bytes, int from, const QByteArray &set) const
{
    std::array<bool, 256> member {};
    for (char c : set)
        member[static_cast<unsigned char>(c)] = true;
    int count = 0;
    for (qsizetype i = qMax(0, from); i < bytes.size(); ++i)
        count += member[static_cast<unsigned char>(bytes[i])] ? 1 : 0;
    return count;
}

void CharsetDecoder::detect(const QByteArray &bytes, int from)
{
    m_unicode = false;
    const QByteArray cyrillic = fromBase64(cyrillicBytesBase64);
    const QByteArray latin = fromBase64(latinBytesBase64);
    if (specialCharacterCount(bytes, from, cyrillic) <= specialCharacterCount(bytes, from, latin))
        return;
    static const QString letters
        = QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");
    m_table.resize(256);
    for (int b = 0; b < 256; ++b)
        m_table[b] = QChar(b);
    for (qsizetype i = 0; i < cyrillic.size() && i < letters.size(); ++i)
        m_table[static_cast<unsigned char>(cyrillic[i])] = letters[i];
}

QString CharsetDecoder::decode(QByteArrayView bytes) const
{
    // ASCII reads the same in every set; the Latin-1 conversion is the cheapest for it.
    if (m_unicode)
        return isAscii(bytes) ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
    if (m_table.isEmpty())
        return QString::fromLatin1(bytes);
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (char c : bytes)
        *out++ = m_table[static_cast<unsigned char>(c)];
    return text;
}

// The primitives of the stored game records: big-endian integers and strings in the
// form of Qt's data stream (a byte count, then UTF-16 code units), written to and read
// from byte arrays directly. Reading never passes the end of the data: a read that
// would yields zero and leaves the reader at the end, so a record cut short keeps
// what came before the cut.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtEndian>

#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace NativeRecord {

// The type byte of each section of an annotation record, and of its compressed form.
enum Section : char {
    Variations = 'V',
    Precomments = 'P',
    Comments = 'C',
    Nags = 'N',
    StandardTags = 'S',
    ExtraTags = 'T',
    Compressed = 'Z',
};

// Ends the node-addressed sections ("V", "P", "C", "N").
constexpr qint16 EndOfSection = -1;
// The byte count of a null string.
constexpr quint32 NullString = 0xFFFFFFFF;

class Writer
{
public:
    explicit Writer(QByteArray &bytes)
        : m_bytes(bytes)
    { }

    void int8(qint8 value) { m_bytes.append(char(value)); }
    void int16(qint16 value) { qToBigEndian(value, grow(2)); }
    void int32(qint32 value) { qToBigEndian(value, grow(4)); }
    void string(const QString &text);
    // A text held as UTF-8 (as a game keeps its comments), written as string() would
    // write it decoded.
    void utf8String(QByteArrayView utf8);

private:
    // Room for n more bytes at the end. A plain resize grows geometrically, where an
    // append of a few bytes takes Qt's general insertion path.
    char *grow(qsizetype n)
    {
        const qsizetype size = m_bytes.size();
        m_bytes.resize(size + n);
        return m_bytes.data() + size;
    }

    QByteArray &m_bytes;
};

class Reader
{
public:
    Reader(const char *data, qsizetype size)
        : m_data(reinterpret_cast<const uchar *>(data))
        , m_end(m_data + size)
    { }
    explicit Reader(const QByteArray &bytes)
        : Reader(bytes.constData(), bytes.size())
    { }

    bool atEnd() const { return m_data >= m_end; }
    qsizetype remaining() const { return m_end - m_data; }
    // Whether a read went past the end: the record was cut short.
    bool isCutShort() const { return m_cutShort; }
    // Whether a whole non-null string (its count and its units) starts at the read position.
    bool holdsString() const
    {
        if (remaining() < 4)
            return false;
        const quint32 bytes = qFromBigEndian<quint32>(m_data);
        return bytes != NullString && bytes % 2 == 0 && qsizetype(bytes) <= remaining() - 4;
    }

    qint8 int8() { return have(1) ? qint8(*m_data++) : qint8(0); }
    quint8 uint8() { return quint8(int8()); }
    qint16 int16()
    {
        if (!have(2))
            return 0;
        const qint16 value = qFromBigEndian<qint16>(m_data);
        m_data += 2;
        return value;
    }
    qint32 int32()
    {
        if (!have(4))
            return 0;
        const qint32 value = qFromBigEndian<qint32>(m_data);
        m_data += 4;
        return value;
    }
    // A null string for the null count and for a count the data does not hold.
    QString string();
    // The same string converted to UTF-8 into `utf8`; false, with `utf8` empty, for a
    // null string or one the data does not hold.
    bool utf8String(QByteArray &utf8);
    // The same written at `used` bytes into `utf8`, which grows when it lacks room; `used`
    // is advanced past the text and left as it was for a null string or one the data does
    // not hold.
    bool appendUtf8String(std::vector<char> &utf8, std::size_t &used)
    {
#if defined(__SSE2__)
        // Most texts of a record are short and ASCII (clock comments): read here at once.
        if (appendShortAscii(utf8, used))
            return true;
#endif
        return appendUtf8StringInFull(utf8, used);
    }
    void skip(qsizetype bytes) { m_data += qMin(bytes, remaining()); }

private:
    bool appendUtf8StringInFull(std::vector<char> &utf8, std::size_t &used);
#if defined(__SSE2__)
    // A text of up to 16 units, all ASCII, whose count and 32 bytes from its start lie in
    // the data, narrowed into room `utf8` has; false, with nothing read, for any other.
    bool appendShortAscii(std::vector<char> &utf8, std::size_t &used)
    {
        if (remaining() < 4 + 32 || used + 16 > utf8.size())
            return false;
        const quint32 bytes = qFromBigEndian<quint32>(m_data);
        if (bytes > 32)
            return false;
        const unsigned units = bytes / 2;
        // Loaded as little-endian words, a unit's first byte is the low one: ASCII leaves
        // only bits 8 to 14 set. One flag per unit, for the text's units only.
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(m_data + 4));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(m_data + 20));
        const __m128i nonAscii = _mm_set1_epi16(short(0x80FF));
        const __m128i zero = _mm_setzero_si128();
        const __m128i ascii = _mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(first, nonAscii), zero),
            _mm_cmpeq_epi16(_mm_and_si128(second, nonAscii), zero));
        const unsigned wanted = (1u << units) - 1;
        if ((unsigned(_mm_movemask_epi8(ascii)) & wanted) != wanted)
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(utf8.data() + used),
            _mm_packus_epi16(_mm_srli_epi16(first, 8), _mm_srli_epi16(second, 8)));
        m_data += 4 + bytes;
        used += units;
        return true;
    }
#endif
    bool have(qsizetype bytes)
    {
        if (remaining() >= bytes)
            return true;
        m_data = m_end;
        m_cutShort = true;
        return false;
    }

    const uchar *m_data;
    const uchar *m_end;
    bool m_cutShort = false;
};

// Reads the name of the next entry of an extra-tag section ("T") and leaves the reader on
// its value; false at the section's end (the null name) or at the end of the data. Encoders
// of earlier versions stored a tag without a name, which sorts first, as a null or an empty
// name followed by its value: that entry is passed over with its value, so the tags written
// after it are still read. A name that is the section's end is followed by the end of the data
// or by a section's type byte, which never reads as the count of a string the record holds.
bool nextExtraTag(Reader &reader, QString &name);

} // namespace NativeRecord

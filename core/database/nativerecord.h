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
    bool appendUtf8String(std::vector<char> &utf8, std::size_t &used);
    void skip(qsizetype bytes) { m_data += qMin(bytes, remaining()); }

private:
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

} // namespace NativeRecord

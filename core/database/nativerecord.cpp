#include "nativerecord.h"

#include <algorithm>


namespace NativeRecord {

namespace {

// Narrows big-endian UTF-16 units to bytes; false when any unit is not ASCII. Comments are
// most of an annotation record: eight units at a time where the processor allows.
bool narrowAscii(const uchar *in, qsizetype units, char *out)
{
    qsizetype i = 0;
    uchar wide = 0;
#if defined(__SSE2__)
    if (units >= 8) {
        // Loaded as little-endian words, a unit's first byte is the low one: ASCII leaves
        // only bits 8 to 14 set. Eight units a step; the last step ends at the last unit,
        // overlapping the one before.
        const __m128i nonAscii = _mm_set1_epi16(short(0x80FF));
        __m128i seen = _mm_setzero_si128();
        for (;;) {
            const __m128i units8 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 2 * i));
            seen = _mm_or_si128(seen, _mm_and_si128(units8, nonAscii));
            const __m128i bytes = _mm_srli_epi16(units8, 8);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(bytes, bytes));
            if (i + 8 == units)
                break;
            i = qMin(i + 8, units - 8);
        }
        return _mm_movemask_epi8(_mm_cmpeq_epi8(seen, _mm_setzero_si128())) == 0xFFFF;
    }
#endif
    for (; i < units; ++i) {
        wide |= in[2 * i] | (in[2 * i + 1] & 0x80);
        out[i] = char(in[2 * i + 1]);
    }
    return wide == 0;
}

} // namespace

void Writer::string(const QString &text)
{
    if (text.isNull()) {
        int32(qint32(NullString));
        return;
    }
    const qsizetype units = text.size();
    int32(qint32(units * 2));
    qToBigEndian<quint16>(text.utf16(), units, grow(units * 2));
}

void Writer::utf8String(QByteArrayView utf8)
{
    // Comments are mostly ASCII: those go across unit by unit, the rest through QString.
    for (const char c : utf8) {
        if (uchar(c) >= 0x80) {
            string(QString::fromUtf8(utf8));
            return;
        }
    }
    const qsizetype units = utf8.size();
    int32(qint32(units * 2));
    char *out = grow(units * 2);
    for (qsizetype i = 0; i < units; ++i) {
        out[2 * i] = 0;
        out[2 * i + 1] = utf8[i];
    }
}

bool Reader::utf8String(QByteArray &utf8)
{
    const quint32 bytes = quint32(int32());
    if (bytes == NullString || m_cutShort || qsizetype(bytes) > remaining()) {
        if (!m_cutShort && bytes != NullString)
            have(qsizetype(bytes));
        utf8.resize(0);
        return false;
    }
    const qsizetype units = qsizetype(bytes / 2);
    utf8.resize(units);
    // Comments are mostly ASCII: narrowed unit by unit, the others decoded through QString.
    if (narrowAscii(m_data, units, utf8.data())) {
        m_data += bytes;
        return true;
    }
    // Back to the byte count, for the general reading.
    m_data -= 4;
    utf8 = string().toUtf8();
    return true;
}

bool Reader::appendUtf8StringInFull(std::vector<char> &utf8, std::size_t &used)
{
    const quint32 bytes = quint32(int32());
    if (bytes == NullString || m_cutShort || qsizetype(bytes) > remaining()) {
        if (!m_cutShort && bytes != NullString)
            have(qsizetype(bytes));
        return false;
    }
    const std::size_t units = bytes / 2;
    // A reader keeps its buffer from record to record: it rarely has to grow.
    if (used + units > utf8.size())
        utf8.resize(qMax(2 * utf8.size(), used + units));
    if (narrowAscii(m_data, qsizetype(units), utf8.data() + used)) {
        m_data += bytes;
        used += units;
        return true;
    }
    m_data -= 4;
    const QByteArray text = string().toUtf8();
    if (used + std::size_t(text.size()) > utf8.size())
        utf8.resize(qMax(2 * utf8.size(), used + std::size_t(text.size())));
    std::copy(text.cbegin(), text.cend(), utf8.begin() + qsizetype(used));
    used += std::size_t(text.size());
    return true;
}

QString Reader::string()
{
    const quint32 bytes = quint32(int32());
    if (bytes == NullString || m_cutShort)
        return QString();
    if (qsizetype(bytes) > remaining()) {
        have(qsizetype(bytes));
        return QString();
    }
    const qsizetype units = qsizetype(bytes / 2);
    if (units == 0) {
        m_data += bytes;
        return QString(QLatin1String(""));
    }
    QString text(units, Qt::Uninitialized);
    qFromBigEndian<quint16>(m_data, units, text.data());
    m_data += bytes;
    return text;
}

bool nextExtraTag(Reader &reader, QString &name)
{
    while (!reader.atEnd()) {
        name = reader.string();
        if (!name.isEmpty())
            return true;
        if (!reader.holdsString())
            return false;
        reader.string();
    }
    return false;
}

} // namespace NativeRecord

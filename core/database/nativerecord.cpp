#include "nativerecord.h"

namespace NativeRecord {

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
    utf8.resize(0);
    const quint32 bytes = quint32(int32());
    if (bytes == NullString || m_cutShort)
        return false;
    if (qsizetype(bytes) > remaining()) {
        have(qsizetype(bytes));
        return false;
    }
    const qsizetype units = qsizetype(bytes / 2);
    utf8.resize(units);
    char *out = utf8.data();
    // Comments are mostly ASCII: copied unit by unit, the others decoded through QString.
    uchar wide = 0;
    for (qsizetype i = 0; i < units; ++i) {
        wide |= m_data[2 * i] | (m_data[2 * i + 1] & 0x80);
        out[i] = char(m_data[2 * i + 1]);
    }
    if (wide == 0) {
        m_data += bytes;
        return true;
    }
    // Back to the byte count, for the general reading.
    m_data -= 4;
    utf8 = string().toUtf8();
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

} // namespace NativeRecord

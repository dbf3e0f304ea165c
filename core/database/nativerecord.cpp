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
    const qsizetype start = m_bytes.size();
    m_bytes.resize(start + units * 2);
    qToBigEndian<quint16>(text.utf16(), units, m_bytes.data() + start);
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

/*
 * Decodes numbers, dates and texts from one record's bytes. Each read is cut at the record's end
 * rather than refused, so callers must check sizes themselves where a shortened value matters.
 * Both text readers pass through decodeText(), which picks the encoding first and then repairs the
 * chess symbols.
 */
#include "zerezbaserecord.h"

#include <text.h>

quint8 ZerezBaseRecord::byte(qsizetype pos) const
{
    return pos >= 0 && pos < m_bytes.size() ? quint8(m_bytes.at(pos)) : 0;
}

quint32 ZerezBaseRecord::value(qsizetype pos, int length) const
{
    // A cut number is not padded: with the bytes 12 34, value(1, 2) gives 0x34, not 0x3400.
    quint32 result = 0;
    for (qsizetype i = pos; i < pos + length && i < m_bytes.size(); ++i)
        if (i >= 0)
            result = (result << 8) | quint8(m_bytes.at(i));
    return result;
}

quint32 ZerezBaseRecord::leValue(qsizetype pos, int length) const
{
    if (pos < 0 || pos >= m_bytes.size())
        return 0;
    quint32 result = 0;
    const qsizetype end = qMin(pos + qMin(length, 4), m_bytes.size());
    for (qsizetype i = end - 1; i >= pos; --i)
        result = (result << 8) | quint8(m_bytes.at(i));
    return result;
}

// For example 0xFA0B1 holds year 2000, month 5 and day 17.
PartialDate ZerezBaseRecord::packedDate(quint32 value)
{
    return PartialDate(int((value >> 9) & 0xFFF), int((value >> 5) & 0xF), int(value & 0x1F));
}

QString ZerezBaseRecord::text(qsizetype pos) const
{
    if (pos < 0 || pos >= m_bytes.size())
        return QString();
    qsizetype end = m_bytes.indexOf('\0', pos);
    if (end < 0)
        end = m_bytes.size();
    return decodeText(m_bytes.mid(pos, end - pos));
}

QString ZerezBaseRecord::text(qsizetype pos, qsizetype length) const
{
    if (pos < 0 || length <= 0 || pos >= m_bytes.size())
        return QString();
    return decodeText(m_bytes.mid(pos, length));
}

QString ZerezBaseRecord::decodeText(const QByteArray &bytes)
{
    // A byte array's data always ends in a zero byte, where the Cyrillic test stops.
    if (Text::isCyrillic(bytes))
        return Text::fromCyrillic(bytes);
    if (Text::isUtf8(bytes))
        return fixUnicodeFigurines(QString::fromUtf8(bytes));
    // Latin-1 must come last, since it accepts every byte sequence.
    return fixLatinFigurines(QString::fromLatin1(bytes));
}

QString ZerezBaseRecord::fixUnicodeFigurines(QString text)
{
    static const char16_t from[] = {0xE024, 0xE025, 0xE026, 0xE027, 0xE028};
    static const char16_t to[] = {0x2654, 0x2655, 0x2656, 0x2657, 0x2658};
    for (int i = 0; i < 5; ++i)
        text.replace(QChar(from[i]), QChar(to[i]));
    return text;
}

QString ZerezBaseRecord::fixLatinFigurines(QString text)
{
    // The two tables pair up by index; 0xA5 and 0xA7 both become the white bishop. No replacement
    // is itself a later source character, so the order does not matter.
    static const char16_t from[] = {0xA2, 0xA3, 0xA6, 0xA5, 0xA7, 0xA4, 0x85, 0xB5, 0xB9};
    static const char16_t to[] = {0x2654, 0x2655, 0x2656, 0x2657, 0x2657, 0x2658, 0x25B3, 0x2A71, 0x2313};
    for (int i = 0; i < 9; ++i)
        text.replace(QChar(from[i]), QChar(to[i]));
    text.replace(QChar(0x9E), QStringLiteral("[diagram]"));
    return text;
}

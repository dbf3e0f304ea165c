// A read-only view of the bytes of one record of a ZerezBase file. Accessors never
// fail: bytes beyond the record read as absent, numbers are shortened to the bytes that
// exist, so a damaged or cut record yields zeros and empty texts, never a stray read.
#pragma once

#include <partialdate.h>

#include <QByteArray>
#include <QString>

class ZerezBaseRecord
{
public:
    ZerezBaseRecord() = default;
    explicit ZerezBaseRecord(const QByteArray &bytes)
        : m_bytes(bytes)
    { }

    const QByteArray &bytes() const { return m_bytes; }
    qsizetype size() const { return m_bytes.size(); }

    // 0 outside the record.
    quint8 byte(qsizetype pos) const;
    // Big-endian numbers of `length` bytes; with more than four only the last four count.
    int intValue(qsizetype pos, int length) const { return int(value(pos, length)); }
    quint32 value(qsizetype pos, int length) const;
    quint32 value2(qsizetype pos) const { return value(pos, 2); }
    quint32 value3(qsizetype pos) const { return value(pos, 3); }
    quint32 leValue(qsizetype pos, int length) const;
    // Year in bits 9 to 20, month in bits 5 to 8, day in bits 0 to 4 of a 24-bit number.
    PartialDate date(qsizetype pos) const { return packedDate(value3(pos)); }
    PartialDate leDate(qsizetype pos) const { return packedDate(leValue(pos, 3)); }
    // Up to the first zero byte or the record's end.
    QString text(qsizetype pos) const;
    QString text(qsizetype pos, qsizetype length) const;

    // The code page guessed (CP1251 Cyrillic, UTF-8, else Latin-1) and the format's
    // figurine and symbol characters put right.
    static QString decodeText(const QByteArray &bytes);
    static QString fixUnicodeFigurines(QString text);
    static QString fixLatinFigurines(QString text);

private:
    static PartialDate packedDate(quint32 value);

    QByteArray m_bytes;
};

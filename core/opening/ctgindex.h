// The two small files of a CTG book: the page table (cto) and the hash bounds (ctb), which
// together map a canonical position to the page that holds its record.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "board.h"

class QFile;

class CtgIndex
{
public:
    // More entries than this are no page table of a book.
    static constexpr qint32 MaximumEntries = 0x8000000;

    explicit CtgIndex(const QString &path);

    bool open();
    bool readHashBound();
    bool readIndex();
    // The companion file of the book with this extension, canonical; empty when it is missing.
    QString filename(const QString &extension) const;

    static quint32 hash(const Board &board);
    static quint32 hash(const QByteArray &encoded);
    // The index page that holds the position, -1 when it is not in the book.
    qint32 page(const Board &board) const;
    qint32 pageOfHash(quint32 hash) const;

    qint32 entries() const { return qint32(m_pages.size()); }
    quint32 lowerBound() const { return m_lowerBound; }

    static const quint32 m_hashTable[64];

private:
    QByteArray readHeader(QFile &file, const QString &extension, qint64 size) const;

    QString m_path;
    QList<qint32> m_pages;
    quint32 m_lowerBound = 0;
    quint32 m_upperBound = 0;
};

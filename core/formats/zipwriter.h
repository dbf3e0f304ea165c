// A minimal ZIP archive writer for EPUB books: entries are stored or deflated with
// zlib, in the order added, without extra attributes. Writing errors are reported.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

class ZipWriter
{
public:
    explicit ZipWriter(QIODevice *device);

    bool addFile(const QString &name, const QByteArray &data, bool compress);
    // Writes the central directory; false when anything could not be written.
    bool finish();
    bool hasError() const { return m_error; }

private:
    struct Entry
    {
        QByteArray name;
        quint32 crc = 0;
        quint32 compressedSize = 0;
        quint32 size = 0;
        quint32 offset = 0;
        quint16 method = 0;
    };
    bool put(const QByteArray &bytes);

    QIODevice *m_device;
    QList<Entry> m_entries;
    quint32 m_offset = 0;
    bool m_error = false;
};

// Files in Qt's compressed form: the uncompressed length as a 32-bit big-endian number, then a
// zlib stream.
#pragma once

#include <QByteArray>
#include <QString>

class Compressor
{
public:
    // The uncompressed bytes of a compressed file; empty when it cannot be read, the stream is
    // damaged or its length differs from the one announced.
    static QByteArray decompress(const QString &path);
    // The same for bytes in memory.
    static QByteArray decompressData(const QByteArray &compressed);
    // Writes the uncompressed bytes of `in` to `out`; false when there are none or `out` cannot
    // be written.
    static bool decompress(const QString &in, const QString &out);
    // Writes `in` compressed at the default level to `out`; false when a file cannot be opened.
    static bool compress(const QString &in, const QString &out);
};

/*
 * Converts between plain files and files that hold a length and a zlib stream. Files are read
 * whole into memory; inflating goes in steps of at most 1 MiB, and the result counts only when the
 * stream ends properly at the announced length.
 */
#include "compressor.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <zlib.h>

namespace {

constexpr int LengthSize = 4;
constexpr qsizetype Chunk = 1 << 20;
// zlib's deflate never packs more than about 1032 bytes into one.
constexpr qsizetype MaxRatio = 1032;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // The bytes go to a temporary file that replaces `path` only on commit(), so a failed write
    // leaves an existing file as it was.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

QByteArray Compressor::decompressData(const QByteArray &compressed)
{
    if (compressed.size() < LengthSize)
        return QByteArray();
    const quint32 announced = qFromBigEndian<quint32>(compressed.constData());
    // Inflated piece by piece: a damaged length reserves no more than the stream can give.
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return QByteArray();
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData() + LengthSize));
    stream.avail_in = uInt(compressed.size() - LengthSize);
    QByteArray output;
    // An input of 1000 bytes reserves at most 1,032,000 bytes, even if it announces 4 GB.
    output.reserve(qMin<qsizetype>(qsizetype(announced), compressed.size() * MaxRatio));
    int status = Z_OK;
    while (status == Z_OK) {
        const qsizetype done = output.size();
        // One byte more than is still due, so that a stream that is too long shows itself: with 10
        // bytes announced, an 11th ends the loop as an error. It also keeps the room above zero
        // when all bytes are out but the stream's end is not yet read.
        const qsizetype room = qMin<qsizetype>(Chunk, qsizetype(announced) - done + 1);
        output.resize(done + room);
        stream.next_out = reinterpret_cast<Bytef *>(output.data() + done);
        stream.avail_out = uInt(room);
        status = inflate(&stream, Z_NO_FLUSH);
        output.resize(done + room - qsizetype(stream.avail_out));
        if (quint64(output.size()) > announced)
            status = Z_DATA_ERROR;
        else if (status == Z_BUF_ERROR && stream.avail_in == 0)
            break; // a truncated stream
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END || quint64(output.size()) != announced)
        return QByteArray();
    return output;
}

QByteArray Compressor::decompress(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return decompressData(file.readAll());
}

bool Compressor::decompress(const QString &in, const QString &out)
{
    const QByteArray bytes = decompress(in);
    return !bytes.isEmpty() && writeFile(out, bytes);
}

bool Compressor::compress(const QString &in, const QString &out)
{
    QFile file(in);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return writeFile(out, qCompress(file.readAll()));
}

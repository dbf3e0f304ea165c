/*
 * Builds a ZIP archive front to back on a QIODevice, without seeking. Data is compressed in memory
 * first, so sizes and CRC are known when the local header goes out ahead of it. Output passes
 * through put(), which advances the running offset and latches failure. The recorded entries
 * become the central directory, so finish() comes after the last addFile().
 */
#include "zipwriter.h"

#include <QDateTime>
#include <QIODevice>

#include <zlib.h>

namespace {

void put16(QByteArray &out, quint16 value)
{
    out += char(value & 0xff);
    out += char(value >> 8);
}

void put32(QByteArray &out, quint32 value)
{
    // Low half first keeps the value little-endian, as ZIP requires: 0x04034b50 comes out as the
    // bytes 50 4b 03 04.
    put16(out, quint16(value & 0xffff));
    put16(out, quint16(value >> 16));
}

// The entry time in MS-DOS form, as every ZIP reader expects it.
void dosTime(quint16 *time, quint16 *date)
{
    // Seconds are halved to fit five bits: 13:45:30 packs as 26624 + 1440 + 15 = 28079. Years
    // count from 1980, so an earlier clock is clamped to it.
    const QDateTime now = QDateTime::currentDateTime();
    *time = quint16((now.time().hour() << 11) | (now.time().minute() << 5) | (now.time().second() / 2));
    *date = quint16(
        ((qMax(1980, now.date().year()) - 1980) << 9) | (now.date().month() << 5) | now.date().day());
}

bool deflateRaw(const QByteArray &data, QByteArray *out)
{
    z_stream stream {};
    // Negative window bits give a raw deflate stream; ZIP entries must not carry the zlib header
    // and trailer.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // Room for the worst case lets the single Z_FINISH call complete.
    out->resize(qsizetype(deflateBound(&stream, uLong(data.size()))));
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out->data());
    stream.avail_out = uInt(out->size());
    const int result = deflate(&stream, Z_FINISH);
    out->resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END;
}

} // namespace

ZipWriter::ZipWriter(QIODevice *device)
    : m_device(device)
{ }

bool ZipWriter::put(const QByteArray &bytes)
{
    if (m_error)
        return false;
    // A short write counts as failure too. The error sticks, because m_offset no longer matches
    // the device.
    if (m_device->write(bytes) != bytes.size()) {
        m_error = true;
        return false;
    }
    m_offset += quint32(bytes.size());
    return true;
}

bool ZipWriter::addFile(const QString &name, const QByteArray &data, bool compress)
{
    Entry entry;
    entry.name = name.toUtf8();
    entry.size = quint32(data.size());
    entry.crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
    // Taken before the header is written, because the directory must point at it. After a first
    // stored entry with an 8-byte name and 20 data bytes, the next offset is 30 + 8 + 20 = 58.
    entry.offset = m_offset;
    QByteArray body = data;
    if (compress) {
        QByteArray packed;
        if (!deflateRaw(data, &packed)) {
            m_error = true;
            return false;
        }
        body = packed;
        entry.method = 8;
    }
    entry.compressedSize = quint32(body.size());
    quint16 time, date;
    dosTime(&time, &date);
    QByteArray header;
    put32(header, 0x04034b50);
    put16(header, 20);
    put16(header, 0x0800); // names in UTF-8
    put16(header, entry.method);
    put16(header, time);
    put16(header, date);
    put32(header, entry.crc);
    put32(header, entry.compressedSize);
    put32(header, entry.size);
    put16(header, quint16(entry.name.size()));
    put16(header, 0);
    header += entry.name;
    if (!put(header) || !put(body))
        return false;
    m_entries.append(entry);
    return true;
}

bool ZipWriter::finish()
{
    // Saved before put() moves m_offset past the directory, since the end record holds where the
    // directory begins.
    const quint32 start = m_offset;
    quint16 time, date;
    dosTime(&time, &date);
    QByteArray directory;
    for (const Entry &entry : m_entries) {
        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0x0800);
        put16(directory, entry.method);
        put16(directory, time);
        put16(directory, date);
        put32(directory, entry.crc);
        put32(directory, entry.compressedSize);
        put32(directory, entry.size);
        put16(directory, quint16(entry.name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, entry.offset);
        directory += entry.name;
    }
    QByteArray end;
    put32(end, 0x06054b50);
    put16(end, 0);
    put16(end, 0);
    put16(end, quint16(m_entries.size()));
    put16(end, quint16(m_entries.size()));
    put32(end, quint32(directory.size()));
    put32(end, start);
    put16(end, 0);
    return put(directory) && put(end);
}

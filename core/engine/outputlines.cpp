/*
 * Turns chunks of child output, which may break anywhere, into whole decoded lines. The unfinished
 * tail of a chunk waits in m_partial for the next call, and m_dropping carries over the skipping
 * of an overlong line in the same way, so one splitter must serve one stream.
 */
#include "outputlines.h"

#include <QStringDecoder>

QList<QString> OutputLineSplitter::split(QByteArrayView bytes)
{
    QList<QString> lines;
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        if (m_dropping) {
            if (end < 0)
                break;
            m_dropping = false;
            bytes = bytes.sliced(end + 1);
            continue;
        }
        const qsizetype available = end < 0 ? bytes.size() : end;
        const qsizetype room = lineLimit - m_partial.size();
        // m_partial stays below the cap between calls, so room is at least 1. With 6 bytes of
        // room, 6 bytes without a line end are cut, while 6 bytes followed by one still pass as a
        // full line.
        if (available > room || (end < 0 && available == room)) {
            // The line reached the cap: hand on its first part now and drop the rest.
            m_partial.append(bytes.first(room));
            lines.append(decode(m_partial));
            m_partial.clear();
            ++m_cutLines;
            m_dropping = true;
            bytes = bytes.sliced(room);
            continue;
        }
        if (end < 0) {
            m_partial.append(bytes);
            break;
        }
        // A line that lies whole in the chunk is decoded in place without a copy.
        if (m_partial.isEmpty()) {
            lines.append(decode(bytes.first(end)));
        } else {
            m_partial.append(bytes.first(end));
            lines.append(decode(m_partial));
            m_partial.clear();
        }
        bytes = bytes.sliced(end + 1);
    }
    return lines;
}

int OutputLineSplitter::takeCutLines()
{
    return std::exchange(m_cutLines, 0);
}

QString OutputLineSplitter::decode(QByteArrayView line)
{
    bool ascii = true;
    for (const char c : line) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(line).trimmed();
    // Stateless makes a character broken off at the end an error, so a line cut inside one falls
    // back to Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(line);
    if (utf8.hasError())
        text = QString::fromLatin1(line);
    return text.trimmed();
}

/*
 * Slides a window over a source and keeps the source position, the line count and the closing zero
 * byte in step with it. Text in memory fills the window once; a file fills it in pieces, through
 * refill when reading reaches the window's end and through ahead when a caller wants more than is
 * held. Each piece passes through appendFromFile, which closes the file once nothing is left, so
 * an open m_file means that more may come. windowAt and decisionWindow work out the window that a
 * read from the start would have had, so the code page does not depend on where reading began.
 */
#include "textbuffer.h"

#include <cstring>

namespace {

// Zero bytes read as spaces, so that the end of the source is only ever decided by its size.
void replaceZeroBytes(char *from, char *to)
{
    while (from < to) {
        char *zero = static_cast<char *>(std::memchr(from, 0, to - from));
        if (!zero)
            return;
        *zero = ' ';
        from = zero + 1;
    }
}

} // namespace

TextBuffer::TextBuffer()
{
    clear();
}

TextBuffer::~TextBuffer()
{
    m_file.close();
}

void TextBuffer::clear()
{
    m_file.close();
    // Even an empty source holds the zero byte, because peekChar reads at the position without a
    // bounds check.
    m_buffer = QByteArray(1, '\0');
    m_data = m_buffer.constData();
    m_position = 0;
    m_end = 0;
    m_line = 1;
    m_sourceSize = 0;
    m_windowStart = 0;
    m_textStart = 0;
    m_sourceFile.clear();
    m_sourceOffset = 0;
    m_decoder.reset();
}

void TextBuffer::load(const QByteArray &bytes)
{
    clear();
    m_buffer = bytes;
    m_buffer.append('\0');
    m_end = bytes.size();
    replaceZeroBytes(m_buffer.data(), m_buffer.data() + m_end);
    // Taken only now, because append and data() can move the bytes to a new allocation.
    m_data = m_buffer.constData();
    m_sourceSize = bytes.size();
    skipByteOrderMark();
}

// A UTF-8 byte order mark says only how the text is encoded; it is no symbol of the source.
void TextBuffer::skipByteOrderMark()
{
    if (m_end >= 3 && std::memcmp(m_data, "\xEF\xBB\xBF", 3) == 0)
        m_position = m_textStart = 3;
}

void TextBuffer::setText(const QString &text)
{
    load(text.toUtf8());
}

void TextBuffer::setData(const QByteArray &bytes)
{
    load(bytes);
}

void TextBuffer::setData(const QByteArray &bytes, const QString &path, qint64 offset, CharsetDecoder::CodePage codePage)
{
    load(bytes);
    // Set after load, whose clear() resets the origin and the decoder.
    m_sourceFile = path;
    m_sourceOffset = offset;
    m_decoder.setCodePage(codePage);
}

bool TextBuffer::setFile(const QString &path)
{
    clear();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    m_sourceSize = m_file.size();
    m_buffer.clear();
    appendFromFile(firstRead);
    skipByteOrderMark();
    return true;
}

bool TextBuffer::setFile(const QString &path, qint64 offset, qint64 line, CharsetDecoder::CodePage codePage)
{
    // At offset 0 there is no earlier byte to read, so the line and the code page go unused.
    if (offset <= 0)
        return setFile(path);
    clear();
    m_decoder.setCodePage(codePage);
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    m_sourceSize = m_file.size();
    // The line feed before the offset is read too, so that what looks back at the start of
    // a line sees it.
    if (!m_file.seek(offset - 1)) {
        m_file.close();
        return false;
    }
    m_buffer.clear();
    appendFromFile(firstRead);
    // For offset 5000 the window starts at source byte 4999 and the position is 1, so the next
    // byte read is 5000. If nothing could be read, the position stays 0.
    m_windowStart = offset - 1;
    m_position = qMin<qsizetype>(1, m_end);
    m_line = line;
    return true;
}

void TextBuffer::appendFromFile(qint64 maximum)
{
    const qsizetype kept = m_end;
    // Makes room for the most that can arrive plus the zero byte, then cuts back to what came.
    // After a refill, 128 kept bytes and 1048448 new ones make a window as large as the first.
    m_buffer.resize(kept + maximum + 1);
    const qint64 got = m_file.read(m_buffer.data() + kept, maximum);
    const qsizetype added = got > 0 ? got : 0;
    if (got <= 0)
        m_file.close(); // a read error ends the source like its end
    m_end = kept + added;
    m_buffer.resize(m_end + 1);
    m_buffer[m_end] = '\0';
    replaceZeroBytes(m_buffer.data() + kept, m_buffer.data() + m_end);
    m_data = m_buffer.constData();
    if (m_file.isOpen() && m_file.atEnd())
        m_file.close();
}

// Call this only when the position has reached m_end, as unread bytes before it would be skipped.
// The first refill of a large file keeps bytes 1048448 to 1048575 and puts the position at index
// 128, which is source byte 1048576.
void TextBuffer::refill()
{
    const qsizetype kept = qMin<qsizetype>(history, m_end);
    QByteArray tail(m_data + m_end - kept, kept);
    m_windowStart += m_end - kept;
    m_buffer = tail;
    m_end = kept;
    m_position = kept;
    appendFromFile(refillSize);
}

QByteArrayView TextBuffer::ahead(qsizetype length)
{
    const qsizetype held = m_end - m_position;
    if (held < length && m_file.isOpen()) {
        // The history before the position stays, for take-backs and the line-end test.
        const qsizetype dropped = qMax<qsizetype>(0, m_position - history);
        m_buffer.remove(0, dropped);
        m_windowStart += dropped;
        m_position -= dropped;
        m_end -= dropped;
        m_textStart = qMax<qsizetype>(0, m_textStart - dropped);
        m_buffer.resize(m_end);
        appendFromFile(length - held);
    }
    // The view points into the window, so it is valid only until the window next changes.
    return QByteArrayView(m_data + m_position, qMin(length, m_end - m_position));
}

std::pair<qint64, qint64> TextBuffer::windowAt(qint64 at)
{
    if (at < firstRead)
        return {0, firstRead};
    // Position 1048576 is the first past the first read: no full refill precedes it, so its window
    // starts 128 bytes earlier, at 1048448.
    const qint64 refills = (at - firstRead) / refillSize;
    return {firstRead + refills * refillSize - history, history + refillSize};
}

QByteArray TextBuffer::decisionWindow() const
{
    const auto [start, size] = windowAt(m_sourceOffset + m_windowStart + m_position);
    // A text in memory, and a file read from its start, hold that window.
    if (m_sourceFile.isEmpty() && start >= m_windowStart && (!m_file.isOpen() || start == m_windowStart)) {
        const qsizetype from = qMin<qsizetype>(start - m_windowStart, m_end);
        return QByteArray(m_data + from, qMin<qsizetype>(size, m_end - from));
    }
    // A separate file object leaves the read position of m_file alone; if opening or seeking
    // fails, the result is empty.
    QFile file(m_sourceFile.isEmpty() ? m_file.fileName() : m_sourceFile);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(start))
        return QByteArray();
    return file.read(size);
}

qint64 TextBuffer::countLineEnds(QByteArrayView bytes)
{
    qint64 count = 0;
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    for (qsizetype at = 0; at < size; ++at) {
        const char c = data[at];
        // "a\r\nb\n" counts 2: the carriage return and the last line feed, but not the line feed
        // of the pair.
        count += c == '\r' || (c == '\n' && (at == 0 || data[at - 1] != '\r'));
    }
    return count;
}

void TextBuffer::unreadChar()
{
    if (m_position <= 0)
        return;
    --m_position;
    // Tested after stepping back, on the byte that readChar counted, so reading and unreading
    // cancel out.
    m_line -= endsLine(m_data + m_position);
}

bool TextBuffer::tryChar(char c)
{
    if (m_position >= m_end || m_data[m_position] != c)
        return false;
    readChar();
    return true;
}

// Bytes are consumed as they match, because a refill may move the window midway. Trying "abc" on
// "abd" takes two bytes, then restores the position and the line. A null or empty string succeeds
// and takes nothing.
bool TextBuffer::tryString(const char *s)
{
    if (!s)
        return true;
    const qint64 line = m_line;
    qsizetype taken = 0;
    for (; s[taken]; ++taken) {
        if (m_position >= m_end || m_data[m_position] != s[taken]) {
            // A refill keeps `history` bytes, more than any string tried here.
            m_position -= taken;
            m_line = line;
            return false;
        }
        readChar();
    }
    return true;
}

// The caller has already read the first byte of `s`, so only the rest is tried; on failure the
// position stays just after that first byte.
bool TextBuffer::tryUtf8(const char *s)
{
    if (m_position <= 0 || !s || !s[0] || m_data[m_position - 1] != s[0])
        return false;
    return tryString(s + 1);
}

char TextBuffer::byteBeforeLast() const
{
    // After a byte order mark m_textStart is 3, so with one byte of text read the position is 4
    // and 2 < 3 gives the line feed.
    if (m_windowStart == 0 && m_position - 2 < m_textStart)
        return '\n';
    return m_position >= 2 ? m_data[m_position - 2] : ' ';
}

int TextBuffer::progress() const
{
    if (m_sourceSize <= 0)
        return 100;
    const qint64 read = m_windowStart + m_position;
    return static_cast<int>(qMin<qint64>(100, read * 100 / m_sourceSize));
}

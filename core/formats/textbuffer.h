// The byte reader under the PGN tokenizer: a window of about 1 MiB over a file of any size
// (or the whole of a text in memory), one byte of look-ahead, short take-backs, longer
// look-aheads on demand, line counting, progress, and the character-set decision for the
// source.
#pragma once

#include "charsetdecoder.h"
#include "symbolbytes.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <climits>
#include <cstring>
#include <utility>

class TextBuffer
{
public:
    static constexpr int firstRead = 1048576;
    static constexpr int refillSize = 1048448;
    // Bytes kept before a refilled window, so that short look-aheads can be taken back.
    static constexpr int history = 128;

    TextBuffer();
    ~TextBuffer();
    TextBuffer(const TextBuffer &) = delete;
    TextBuffer &operator=(const TextBuffer &) = delete;

    void clear();
    // False when the file cannot be opened; the buffer then reads as an empty source.
    bool setFile(const QString &path);
    // The file read from `offset`, the first byte of line `line` (the byte before it ends a
    // line), as if everything before had been read.
    // `codePage` is the one decided for the bytes before the offset, if any.
    bool setFile(const QString &path, qint64 offset, qint64 line,
        CharsetDecoder::CodePage codePage = CharsetDecoder::Undecided);
    // Strings are held as UTF-8.
    void setText(const QString &text);
    // Raw bytes, judged like the bytes of a file.
    void setData(const QByteArray &bytes);
    // Bytes cut from the file `path` at `offset`: a first text that is not UTF-8 decides
    // the code page as in the whole file, unless `codePage` was decided before the offset.
    void setData(const QByteArray &bytes, const QString &path, qint64 offset, CharsetDecoder::CodePage codePage);

    // The next byte, or 0 at the end of the source. A zero byte in the data reads as a space.
    inline char readChar();
    char peekChar() const { return m_data[m_position]; }
    void unreadChar();
    bool tryChar(char c);
    bool tryString(const char *s);
    bool tryUtf8(const char *s);
    bool atEnd() const { return m_position >= m_end && !fileHasMore(); }
    // The byte read before the last one read; a line feed before the first byte of the source.
    char byteBeforeLast() const;
    // The last byte read (0 before the first).
    char byteBeforeNext() const { return m_position > 0 ? m_data[m_position - 1] : 0; }

    // Reads the bytes for which `accept` holds, in runs over the window, appending them to
    // `out` while it is shorter than `limit` (the rest is read and dropped). Only for bytes
    // below 0x80 other than the line feed and the carriage return, which need no
    // character-set or line bookkeeping.
    template<typename Accept>
    void readRun(Accept accept, SymbolBytes &out, qsizetype limit);
    // Sets `out` to `first` (a byte just read) followed by the run that readRun would read;
    // a run that ends inside the window costs one resize of `out` and one copy.
    template<typename Accept>
    void readWord(char first, Accept accept, SymbolBytes &out, qsizetype limit);
    // Skips white space (of `isSpace`, which must take the space), counting the lines it
    // passes.
    template<typename IsSpace>
    void skipSpace(IsSpace isSpace);

    // The bytes from the position on, at most `length` of them: fewer only where the source
    // ends. The window grows or moves on for them; nothing is read.
    QByteArrayView ahead(qsizetype length);

    // Lines end with a line feed, a carriage return, or both in that order (one line end).
    int lines() const { return static_cast<int>(qMin<qint64>(m_line, INT_MAX)); }
    qint64 lineNumber() const { return m_line; }
    // The line ends in `bytes`, which must not begin with the line feed of a pair.
    static qint64 countLineEnds(QByteArrayView bytes);
    int progress() const;
    // A first text that is not UTF-8 decides the source's code page from the window that
    // holds the next byte when the source is read from its start (windowAt), wherever the
    // buffer's own window stands: a file read from any line on decides as read whole.
    QString decode(QByteArrayView bytes)
    {
        // ASCII reads the same in every set; the Latin-1 conversion is the cheapest for it.
        if (CharsetDecoder::isAscii(bytes))
            return QString::fromLatin1(bytes);
        if (m_decoder.isUnicode() && !CharsetDecoder::isUtf8(bytes))
            m_decoder.detect(decisionWindow());
        return m_decoder.decode(bytes);
    }
    // The first byte and the size of the window that holds source position `at` when the
    // source is read from its start.
    static std::pair<qint64, qint64> windowAt(qint64 at);
    const CharsetDecoder &decoder() const { return m_decoder; }
    static constexpr qsizetype contextLength = firstRead;

private:
    bool fileHasMore() const { return m_file.isOpen() && !m_file.atEnd(); }
    // Whether the byte at `at` ends a line (a line feed after a carriage return does not).
    bool endsLine(const char *at) const
    {
        return *at == '\r' || (*at == '\n' && (at == m_data || at[-1] != '\r'));
    }
    void load(const QByteArray &bytes);
    void skipByteOrderMark();
    void appendFromFile(qint64 maximum);
    void refill();
    QByteArray decisionWindow() const;

    QByteArray m_buffer; // the window, always followed by one zero byte past m_end
    const char *m_data = nullptr;
    qsizetype m_position = 0;
    qsizetype m_end = 0;
    qint64 m_line = 1;
    qint64 m_sourceSize = 0;
    qint64 m_windowStart = 0; // source position of buffer index 0
    qsizetype m_textStart = 0; // past a byte order mark
    QFile m_file;
    // Bytes cut from this file at this offset decide their code page from its windows.
    QString m_sourceFile;
    qint64 m_sourceOffset = 0;
    CharsetDecoder m_decoder;
};

template<typename Accept>
void TextBuffer::readRun(Accept accept, SymbolBytes &out, qsizetype limit)
{
    for (;;) {
        const char *start = m_data + m_position;
        const char *end = m_data + m_end;
        const char *p = start;
        while (p < end && accept(*p))
            ++p;
        const qsizetype length = p - start;
        if (length > 0) {
            const qsizetype kept = out.size();
            const qsizetype taken = qMin(length, limit - kept);
            if (taken > 0)
                out.append(start, taken);
            m_position += length;
        }
        if (p < end || !m_file.isOpen())
            return;
        refill();
    }
}

template<typename Accept>
void TextBuffer::readWord(char first, Accept accept, SymbolBytes &out, qsizetype limit)
{
    const char *start = m_data + m_position;
    const char *end = m_data + m_end;
    const char *p = start;
    while (p < end && accept(*p))
        ++p;
    if (p == end && m_file.isOpen()) {
        // The run goes on past the window: the general path refills.
        out.resize(1);
        out.data()[0] = first;
        readRun(accept, out, limit);
        return;
    }
    const qsizetype length = qMin<qsizetype>(p - start + 1, limit);
    out.resize(length);
    char *to = out.data();
    to[0] = first;
    // Most words are a few bytes long: a fixed copy of eight, which the window and the
    // symbol's room both hold, costs less than a call.
    constexpr qsizetype shortWord = 8;
    static_assert(SymbolBytes::minimumRoom >= shortWord + 1);
    if (length <= shortWord + 1 && end - start >= shortWord)
        std::memcpy(to + 1, start, shortWord);
    else
        std::memcpy(to + 1, start, length - 1);
    m_position = p - m_data;
}

template<typename IsSpace>
void TextBuffer::skipSpace(IsSpace isSpace)
{
    // Most symbols are parted by one space: stepping over it without a branch spares the
    // mispredicted end of the run loop. The zero byte after the window stops it at the end.
    const char *p = m_data + m_position;
    p += *p == ' ';
    m_position = p - m_data;
    if (!isSpace(*p) && p < m_data + m_end)
        return;
    for (;;) {
        const char *end = m_data + m_end;
        p = m_data + m_position;
        while (p < end && isSpace(*p)) {
            m_line += endsLine(p);
            ++p;
        }
        m_position = p - m_data;
        if (p < end || !m_file.isOpen())
            return;
        refill();
    }
}

inline char TextBuffer::readChar()
{
    if (m_position >= m_end)
        return 0;
    const char c = m_data[m_position];
    m_line += endsLine(m_data + m_position);
    ++m_position;
    if (m_position == m_end && m_file.isOpen())
        refill();
    return c;
}

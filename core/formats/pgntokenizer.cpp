#include "pgntokenizer.h"

#include <array>
#include <cstring>

namespace {

// Classes of the reader's runs, beside those of PgnTokenizer::CharClass.
constexpr unsigned char plainCommentClass = 32;
constexpr unsigned char plainTagValueClass = 64;

constexpr std::array<unsigned char, 256> makeClasses()
{
    std::array<unsigned char, 256> table {};
    for (char c : {' ', '\t', '\n', '\v', '\f', '\r'})
        table[static_cast<unsigned char>(c)] |= 1;
    for (int c = '0'; c <= '9'; ++c)
        table[c] |= 2 | 16;
    for (int c = 'a'; c <= 'z'; ++c)
        table[c] |= 4 | 16;
    for (int c = 'A'; c <= 'Z'; ++c)
        table[c] |= 4 | 16;
    table['_'] |= 8;
    for (char c : {'#', '+', '-', '='})
        table[static_cast<unsigned char>(c)] |= 16;
    // Bytes of a comment that need no rule of their own: printable ASCII but the closing
    // brace. Brace comments do not nest, so an opening brace inside one is plain text.
    for (int c = '!'; c < 0x7F; ++c)
        table[c] |= c != '}' ? plainCommentClass : 0;
    // Bytes of a tag value likewise: printable ASCII and the space, but quote and backslash.
    for (int c = ' '; c < 0x7F; ++c)
        table[c] |= c != '"' && c != '\\' ? plainTagValueClass : 0;
    return table;
}

constexpr std::array<unsigned char, 256> charClasses = makeClasses();

// Looked up rather than compared: the runs of comments and tag values test every byte.
constexpr bool isPlainCommentByte(char c)
{
    return charClasses[static_cast<unsigned char>(c)] & plainCommentClass;
}

constexpr bool isPlainTagValueByte(char c)
{
    return charClasses[static_cast<unsigned char>(c)] & plainTagValueClass;
}

// Removes white space at both ends without a new allocation.
void trimInPlace(SymbolBytes &bytes)
{
    qsizetype end = bytes.size();
    while (end > 0 && PgnTokenizer::isSpace(bytes.at(end - 1)))
        --end;
    bytes.chop(bytes.size() - end);
    qsizetype start = 0;
    while (start < bytes.size() && PgnTokenizer::isSpace(bytes.at(start)))
        ++start;
    if (start > 0)
        bytes.removeFront(start);
}

// UTF-8 forms of the NAG table's glyphs that real files write in move text. The weak-point
// sign (U+00D7) is left out: it is also written as a capture sign inside moves.
struct NagGlyph
{
    const char *bytes;
    int nag;
};
const NagGlyph nagGlyphs[] = {
    {"\xE2\x88\x93", 17}, // U+2213
    {"\xC2\xB1", 16}, // U+00B1
    {"\xE2\x96\xA1", 7}, // U+25A1
    {"\xE2\x88\x9E", 13}, // U+221E
    {"\xE2\xA8\x80", 22}, // U+2A00
    {"\xE2\x86\x92", 36}, // U+2192
    {"\xE2\x86\x91", 40}, // U+2191
    {"\xE2\x87\x84", 132}, // U+21C4
    {"\xE2\xA8\x81", 136}, // U+2A01
    {"\xE2\x96\xB3", 140}, // U+25B3
    {"\xE2\x8C\x93", 142}, // U+2313
};
#define EN_DASH "\xE2\x80\x93"

} // namespace

const unsigned char PgnTokenizer::s_classes[256] = {
#define ROW(i)                                                                                               \
    charClasses[i], charClasses[i + 1], charClasses[i + 2], charClasses[i + 3], charClasses[i + 4],          \
        charClasses[i + 5], charClasses[i + 6], charClasses[i + 7]
#define ROWS(i)                                                                                              \
    ROW(i), ROW(i + 8), ROW(i + 16), ROW(i + 24), ROW(i + 32), ROW(i + 40), ROW(i + 48), ROW(i + 56)
    ROWS(0), ROWS(64), ROWS(128), ROWS(192)
#undef ROWS
#undef ROW
};

QString PgnTokenizer::symbolName(Symbol symbol)
{
    static const QString names[] = {QStringLiteral("?"), QStringLiteral("("), QStringLiteral(")"),
        QStringLiteral("["), QStringLiteral("]"), QStringLiteral("nag"), QStringLiteral("number"),
        QStringLiteral("..."), QStringLiteral("move"), QStringLiteral("comment"), QStringLiteral("result"),
        QStringLiteral("tagname"), QStringLiteral("tagvalue")};
    if (symbol < 0 || symbol >= EndOfText)
        return QStringLiteral("error");
    return names[symbol];
}

void PgnTokenizer::setText(const QString &text)
{
    m_buffer.setText(text);
    m_symbol = Unrecognized;
    readSymbol();
}

void PgnTokenizer::setData(const QByteArray &bytes)
{
    m_buffer.setData(bytes);
    m_symbol = Unrecognized;
    readSymbol();
}

void PgnTokenizer::setData(const QByteArray &bytes, const QString &path, qint64 offset, CharsetDecoder::CodePage codePage)
{
    m_buffer.setData(bytes, path, offset, codePage);
    m_symbol = Unrecognized;
    readSymbol();
}

bool PgnTokenizer::setFile(const QString &path)
{
    const bool opened = m_buffer.setFile(path);
    m_symbol = Unrecognized;
    readSymbol();
    return opened;
}

bool PgnTokenizer::setFile(const QString &path, qint64 offset, qint64 line, CharsetDecoder::CodePage codePage)
{
    const bool opened = m_buffer.setFile(path, offset, line, codePage);
    m_symbol = Unrecognized;
    readSymbol();
    return opened;
}

void PgnTokenizer::setSymbol(Symbol symbol, QByteArrayView content)
{
    m_symbol = symbol;
    m_content.assign(content);
}

void PgnTokenizer::append(char c, int limit)
{
    if (m_content.size() < limit)
        m_content.append(c);
}

void PgnTokenizer::setNag(int nag)
{
    m_symbol = NagValue;
    char digits[4];
    int length = 0;
    if (nag >= 100)
        digits[length++] = static_cast<char>('0' + nag / 100);
    if (nag >= 10)
        digits[length++] = static_cast<char>('0' + nag / 10 % 10);
    digits[length++] = static_cast<char>('0' + nag % 10);
    digits[length] = 0;
    setContent(digits);
}

void PgnTokenizer::setContent(const char *text)
{
    m_content.assign(QByteArrayView(text));
}

void PgnTokenizer::clearContent()
{
    m_content.clear();
}

void PgnTokenizer::readSymbol()
{
    const Symbol previous = m_symbol;
    // Bytes that carry no symbol are skipped here rather than returned, so the reader
    // never sees the previous symbol a second time. Every symbol sets its content once,
    // an empty one included, when it is read.
    for (;;) {
        m_buffer.skipSpace([](char c) { return isSpace(c); });
        const char c = m_buffer.readChar();

        // Moves are the most common symbol, and no letter has a case of its own below.
        if (isAlpha(c) && previous != TagStart) {
            m_symbol = MoveText;
            completeMove(c);
            return;
        }
        switch (c) {
        case 0:
            m_symbol = EndOfText;
            clearContent();
            return;
        case '!':
        case '?':
        case '=':
            setNag(readTextNag(c));
            return;
        case '"':
            m_symbol = TagValue;
            readTagValue();
            return;
        case '$':
            m_symbol = NagValue;
            clearContent();
            readNumber();
            return;
        case '%': {
            const char before = m_buffer.byteBeforeLast();
            if (before == '\n' || before == '\r')
                skipEscapeLine();
            continue;
        }
        case ';':
            m_symbol = CommentText;
            readRestOfLine();
            return;
        case '(':
            m_symbol = VariationStart;
            clearContent();
            return;
        case ')':
            m_symbol = VariationEnd;
            clearContent();
            return;
        case '[':
            m_symbol = TagStart;
            clearContent();
            return;
        case ']':
            m_symbol = TagEnd;
            clearContent();
            return;
        case '*':
            m_symbol = ResultText;
            setContent("*");
            return;
        case '-':
            if (m_buffer.peekChar() == '-' && canBeginMove(m_buffer.byteBeforeLast())) {
                m_symbol = MoveText;
                completeMove(c);
                return;
            }
            if (const int nag = readTextNag(c)) {
                setNag(nag);
                return;
            }
            continue;
        case '+':
        case '~':
            if (const int nag = readTextNag(c)) {
                setNag(nag);
                return;
            }
            continue;
        case '.':
            m_symbol = Dots;
            clearContent();
            // The dots and the spaces after them in one run, not a byte read at a time.
            m_buffer.skipSpace([](char byte) { return byte == '.' || byte == ' '; });
            return;
        case '0':
            if (!readZero()) {
                m_symbol = Number;
                completeNumber(c);
            }
            return;
        case '1':
            if (!readOne()) {
                m_symbol = Number;
                completeNumber(c);
            }
            return;
        case '{':
            m_symbol = CommentText;
            readComment();
            return;
        default:
            break;
        }

        if (static_cast<unsigned char>(c) >= 0x80) {
            readQuirkySymbol();
            return;
        }
        if (isAlphanumeric(c)) {
            if (previous == TagStart) {
                m_symbol = TagName;
                completeIdentifier(c);
            } else if (isDigit(c)) {
                m_symbol = Number;
                completeNumber(c);
            } else {
                m_symbol = MoveText;
                completeMove(c);
            }
            return;
        }
        // Any other punctuation or control byte carries nothing: read on.
    }
}

void PgnTokenizer::readSymbolAfterDots()
{
    // Dots symbols take every dot and the white space between them, so such a run is
    // passed over at once. Bytes that carry nothing (an escape line, stray punctuation)
    // may still stand between dots: those are read as symbols.
    m_buffer.skipSpace([](char c) { return c == '.' || isSpace(c); });
    do
        readSymbol();
    while (m_symbol == Dots);
}

bool PgnTokenizer::readZero()
{
    // Every form below goes on with a hyphen or an en dash.
    const char next = m_buffer.peekChar();
    if (next != '-' && next != EN_DASH[0])
        return false;
    if (m_buffer.tryString("-1") || m_buffer.tryString("--1") || m_buffer.tryString(EN_DASH "1")) {
        m_symbol = ResultText;
        setContent("0-1");
        return true;
    }
    auto castlingStep = [this] {
        return m_buffer.tryString("-0") || m_buffer.tryString(EN_DASH "0") || m_buffer.tryString("--0");
    };
    if (!castlingStep())
        return false;
    m_symbol = MoveText;
    setContent(castlingStep() ? "O-O-O" : "O-O");
    m_buffer.tryChar('+');
    return true;
}

bool PgnTokenizer::readOne()
{
    // Every form below goes on with a hyphen, a slash or an en dash.
    const char next = m_buffer.peekChar();
    if (next != '-' && next != '/' && next != EN_DASH[0])
        return false;
    m_symbol = ResultText;
    if (m_buffer.tryString("-0") || m_buffer.tryString("--0") || m_buffer.tryString(EN_DASH "0")) {
        setContent("1-0");
        return true;
    }
    if (m_buffer.tryString("/2-1/2") || m_buffer.tryString(EN_DASH "1/2") || m_buffer.tryString("--1/2")
        || m_buffer.tryString("/2")) {
        setContent("1/2-1/2");
        return true;
    }
    return false;
}

void PgnTokenizer::readNumber()
{
    m_buffer.readRun([](char c) { return isDigit(c); }, m_content, maxWordLength);
}

void PgnTokenizer::completeNumber(char first)
{
    m_buffer.readWord(
        first, [](char c) { return isDigit(c); }, m_content, maxWordLength);
}

void PgnTokenizer::completeIdentifier(char first)
{
    m_buffer.readWord(
        first, [](char c) { return isAlphanumeric(c); }, m_content, maxWordLength + 1);
    cutContent(maxWordLength);
}

// Contents are collected up to one byte past their limit, so that a cut can be told from a
// content of exactly the limit.
void PgnTokenizer::cutContent(qsizetype limit)
{
    m_contentCut = m_content.size() > limit;
    if (m_contentCut)
        m_content.chop(m_content.size() - limit);
}

void PgnTokenizer::completeMove(char first)
{
    m_buffer.readWord(
        first, [](char c) { return isMovePart(c); }, m_content, maxWordLength);
    qsizetype size = m_content.size();
    const char *bytes = m_content.constData();
    char last = bytes[size - 1];
    // The rare forms are told by the first and last bytes, so that a move pays little for them.
    if (size <= 3) {
        if ((first == 'N' ? size == 1 : first == 'R' ? size == 2 : first == 'i') && readWordNag(first))
            return;
    } else if ((last == '-' || last == '=' || last == '+') && size < maxWordLength
        && isNagSuffix(bytes[size - 2], last)) {
        // A position assessment written onto the move ("Qxf7+-"): it is read as the next symbol.
        m_buffer.unreadChar();
        m_buffer.unreadChar();
        m_content.chop(2);
        size -= 2;
        last = bytes[size - 1];
    }
    if (size > 2 && last == 'p' && bytes[size - 2] == 'e')
        m_content.chop(2);
    if (first == 'O' && !(m_content.size() >= 3 && bytes[1] == '-' && bytes[2] == 'O')) {
        if (m_content.view() == QByteArrayView("O--O"))
            setContent("O-O");
        else if (m_content.view() == QByteArrayView("O--O--O"))
            setContent("O-O-O");
    }
}

// The NAG table's symbols that are words: "N" a novelty, "RR" an editor's remark, and "inf"
// the ASCII form of the unclear sign.
bool PgnTokenizer::readWordNag(char first)
{
    const QByteArrayView word = m_content.view();
    int nag = 0;
    if (first == 'N' && word.size() == 1)
        nag = 146;
    else if (first == 'R' && word == QByteArrayView("RR"))
        nag = 145;
    else if (first == 'i' && word == QByteArrayView("inf"))
        nag = 13;
    if (nag)
        setNag(nag);
    return nag != 0;
}

bool PgnTokenizer::isNagSuffix(char before, char last)
{
    return (before == '+' && (last == '-' || last == '='))
        || ((before == '-' || before == '=') && last == '+');
}

// A null move "--" stands after white space, a move number's dots, a bracket of a variation
// or a comment; glued to other text ("<--") it is no move.
bool PgnTokenizer::canBeginMove(char before)
{
    return isSpace(before) || before == '.' || before == '(' || before == ')' || before == '}';
}

// A value broken by a line end ("Somewhere" and "on the Earth\"]" on the next line) goes on
// over it when the next line closes it: that line begins no tag and its first unescaped
// quote is followed by the closing bracket. The look-ahead is bounded, and the same
// wherever the buffer's window stands.
bool PgnTokenizer::valueGoesOnNextLine(char lineEnd)
{
    const QByteArrayView next = m_buffer.ahead(maxContinuationLength);
    qsizetype at = lineEnd == '\r' && next.startsWith('\n') ? 1 : 0;
    while (at < next.size() && (next[at] == ' ' || next[at] == '\t'))
        ++at;
    if (at == next.size() || next[at] == '[' || next[at] == '\n' || next[at] == '\r')
        return false;
    for (; at < next.size() && next[at] != '\n' && next[at] != '\r'; ++at) {
        if (next[at] == '\\') {
            ++at;
        } else if (next[at] == '"') {
            ++at;
            while (at < next.size() && (next[at] == ' ' || next[at] == '\t'))
                ++at;
            return at < next.size() && next[at] == ']';
        }
    }
    return false;
}

void PgnTokenizer::readTagValue()
{
    constexpr int room = maxTagValueLength + 1;
    clearContent();
    m_valueJoined = false;
    m_buffer.readRun([](char c) { return isPlainTagValueByte(c); }, m_content, room);
    char c = m_buffer.readChar();
    for (;;) {
        while (c != '"' && c != '\n' && c != '\r' && c != 0) {
            // A backslash escapes only a double quote or a backslash; before anything else it
            // is the character it is, as in "Schiffers E\Steinitz W".
            if (c == '\\' && (m_buffer.peekChar() == '"' || m_buffer.peekChar() == '\\'))
                c = m_buffer.readChar();
            append(c, room);
            m_buffer.readRun([](char byte) { return isPlainTagValueByte(byte); }, m_content, room);
            c = m_buffer.readChar();
        }
        if ((c != '\n' && c != '\r') || !valueGoesOnNextLine(c))
            break;
        // The line end and the indent of the next line read as one space.
        m_valueJoined = true;
        if (c == '\r')
            m_buffer.tryChar('\n');
        m_buffer.skipSpace([](char byte) { return byte == ' ' || byte == '\t'; });
        append(' ', room);
        c = m_buffer.readChar();
    }
    m_valueOpen = c != '"';
    if (c != 0 && m_buffer.peekChar() == '"')
        append(m_buffer.readChar(), room);
    cutContent(maxTagValueLength);
}

void PgnTokenizer::readComment()
{
    constexpr int room = maxCommentLength + 1;
    clearContent();
    char previous = ' ';
    bool lineBlank = false;
    for (;;) {
        if (isPlainCommentByte(m_buffer.peekChar())) {
            // Single spaces between words are kept as they are, so they join the run.
            char last = 'x';
            m_buffer.readRun(
                [&last](char c) {
                    if (isPlainCommentByte(c)) {
                        last = 'x';
                        return true;
                    }
                    if (c == ' ' && last != ' ') {
                        last = ' ';
                        return true;
                    }
                    return false;
                },
                m_content, room);
            previous = last;
            lineBlank = false;
        }
        const char c = m_buffer.readChar();
        if (c == 0)
            break;
        if (c == '}') {
            break;
        } else if (c == '\r' && m_buffer.peekChar() == '\n') {
            // the line feed ends the line
            continue;
        } else if (c == '\n' || c == '\r') {
            if (lineBlank) {
                // An empty line and then "[": the comment was never closed and the next game begins.
                if (m_buffer.peekChar() == '[')
                    break;
                append('\n', room);
            } else if (previous != ' ') {
                append(' ', room);
            }
            lineBlank = true;
        } else {
            if (!(c == ' ' && previous == ' '))
                append(c, room);
            if (!isSpace(c))
                lineBlank = false;
        }
        previous = c;
    }
    cutContent(maxCommentLength);
    trimInPlace(m_content);
}

void PgnTokenizer::readRestOfLine()
{
    clearContent();
    for (char c = m_buffer.peekChar(); c != '\n' && c != '\r' && c != 0; c = m_buffer.peekChar())
        append(m_buffer.readChar(), maxCommentLength + 1);
    cutContent(maxCommentLength);
    trimInPlace(m_content);
}

void PgnTokenizer::skipEscapeLine()
{
    for (char c = m_buffer.peekChar(); c != '\n' && c != '\r' && c != 0; c = m_buffer.peekChar())
        m_buffer.readChar();
}

// The NAG table's symbols and keyboard forms written in ASCII; 0 for a byte that begins
// none of them (a lone "+", "-" or "~" carries nothing, as "+" after a move in real files).
int PgnTokenizer::readTextNag(char first)
{
    switch (first) {
    case '!':
        return m_buffer.tryChar('!') ? 3 : m_buffer.tryChar('?') ? 5 : 1;
    case '?':
        return m_buffer.tryChar('!') ? 6 : m_buffer.tryChar('?') ? 4 : 2;
    case '=':
        return m_buffer.tryChar('+') || m_buffer.tryString("/+") ? 15 : 10;
    case '+':
        if (m_buffer.tryChar('=') || m_buffer.tryString("/="))
            return 14;
        if (m_buffer.tryString("/-"))
            return 16;
        return m_buffer.tryChar('-') ? 18 : 0;
    case '-':
        if (m_buffer.tryString("/+"))
            return 17;
        return m_buffer.tryChar('+') ? 19 : 0;
    case '~':
        return m_buffer.tryChar('=') ? 44 : 13;
    default:
        return 0;
    }
}

int PgnTokenizer::readUtf8Nag()
{
    for (const NagGlyph &glyph : nagGlyphs) {
        if (m_buffer.tryUtf8(glyph.bytes)) {
            // "∞=" is a symbol of its own, with compensation.
            if (glyph.nag == 13 && m_buffer.tryChar('='))
                return 44;
            return glyph.nag;
        }
    }
    // "±" is the same single byte in Latin-1 and in Windows-1251.
    if (static_cast<unsigned char>(m_buffer.byteBeforeNext()) == 0xB1)
        return 16;
    return 0;
}

void PgnTokenizer::readQuirkySymbol()
{
    const int nag = readUtf8Nag();
    if (nag) {
        setNag(nag);
        return;
    }
    // One unknown character, not one symbol per byte of it.
    m_symbol = Unrecognized;
    clearContent();
    for (unsigned char next = m_buffer.peekChar(); next >= 0x80 && next < 0xC0; next = m_buffer.peekChar())
        m_buffer.readChar();
}

#undef EN_DASH

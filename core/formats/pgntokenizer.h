// Cuts PGN text into symbols for the PGN reader. Besides standard PGN it accepts the
// forms real files hold: results and castling written with en dashes or doubled hyphens,
// castling with zeros, an "ep" suffix, NAGs written as glyphs, ";" rest-of-line comments
// and "%" escape lines. Contents stay raw bytes; the reader decodes tag values and
// comments with decode(), so the character set found by the buffer applies.
#pragma once

#include "textbuffer.h"

#include <QByteArray>
#include <QString>

class PgnTokenizer
{
public:
    enum Symbol {
        Unrecognized,
        VariationStart,
        VariationEnd,
        TagStart,
        TagEnd,
        NagValue,
        Number,
        Dots,
        MoveText,
        CommentText,
        ResultText,
        TagName,
        TagValue,
        EndOfText
    };

    // Contents are cut at these sizes (the rest of the token is read and dropped), so a
    // crafted source of one endless token cannot exhaust memory.
    static constexpr int maxWordLength = 255;
    static constexpr int maxTagValueLength = 65536;
    static constexpr int maxCommentLength = 1048576;

    PgnTokenizer() = default;

    void setText(const QString &text);
    bool setFile(const QString &path);
    // Reads the file on from `offset`, the start of line `line`, in the code page decided
    // before it, if any.
    bool setFile(const QString &path, qint64 offset, qint64 line,
        CharsetDecoder::CodePage codePage = CharsetDecoder::Undecided);
    void setData(const QByteArray &bytes);
    // Bytes cut from a file (TextBuffer::setData).
    void setData(const QByteArray &bytes, const QString &path, qint64 offset, CharsetDecoder::CodePage codePage);

    void readSymbol();
    // Reads on past the dots after a move number, as reading each Dots symbol would, for
    // the symbol that follows them: a reader that drops the dots spares a symbol per move.
    void readSymbolAfterDots();
    Symbol symbol() const { return m_symbol; }
    QByteArrayView content() const { return m_content.view(); }
    void setSymbol(Symbol symbol, QByteArrayView content);
    // Hands the current content over without copying it; the tokenizer reuses the bytes it
    // gets back for the next symbol.
    void swapContent(SymbolBytes &other) { m_content.swap(other); }
    bool atEnd() const { return m_symbol == EndOfText; }

    // The content of the current symbol was longer than its limit and is cut (tag names,
    // tag values and comments set this).
    bool isContentCut() const { return m_contentCut; }
    // The current tag value ran to its line end without a closing quote.
    bool isValueOpen() const { return m_valueOpen; }
    // The current tag value was broken by a line end and closed on the next line.
    bool isValueJoined() const { return m_valueJoined; }
    // How far the next line is looked at for the end of a broken tag value.
    static constexpr int maxContinuationLength = 4096;

    int lines() const { return m_buffer.lines(); }
    qint64 lineNumber() const { return m_buffer.lineNumber(); }
    int progress() const { return m_buffer.progress(); }
    // Not const: deciding the character set may read ahead in the source.
    QString decode(QByteArrayView bytes) { return m_buffer.decode(bytes); }
    const TextBuffer &buffer() const { return m_buffer; }

    static QString symbolName(Symbol symbol);

    static bool isSpace(char c) { return classOf(c) & SpaceClass; }
    static bool isDigit(char c) { return classOf(c) & DigitClass; }
    static bool isAlpha(char c) { return classOf(c) & AlphaClass; }
    static bool isAlphanumeric(char c) { return classOf(c) & (AlphaClass | DigitClass | UnderscoreClass); }
    static bool isMovePart(char c) { return classOf(c) & MovePartClass; }

private:
    enum CharClass {
        SpaceClass = 1,
        DigitClass = 2,
        AlphaClass = 4,
        UnderscoreClass = 8,
        MovePartClass = 16
    };
    static unsigned char classOf(char c) { return s_classes[static_cast<unsigned char>(c)]; }
    static const unsigned char s_classes[256];

    void readNumber();
    void readTagValue();
    void readComment();
    void readRestOfLine();
    void skipEscapeLine();
    void completeNumber(char first);
    void completeMove(char first);
    void completeIdentifier(char first);
    int readTextNag(char first);
    int readUtf8Nag();
    void readQuirkySymbol();
    bool readWordNag(char first);
    static bool canBeginMove(char before);
    bool valueGoesOnNextLine(char lineEnd);
    static bool isNagSuffix(char before, char last);
    bool readZero();
    bool readOne();
    void append(char c, int limit);
    void clearContent();
    void setNag(int nag);
    void setContent(const char *text);

    void cutContent(qsizetype limit);

    Symbol m_symbol = Unrecognized;
    bool m_contentCut = false;
    bool m_valueOpen = false;
    bool m_valueJoined = false;
    SymbolBytes m_content;
    TextBuffer m_buffer;
};

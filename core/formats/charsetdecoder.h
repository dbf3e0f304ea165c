// Turns the raw bytes of tag values and comments into text. Each text that is valid UTF-8
// is read as UTF-8, so files joined from several sources keep their UTF-8 parts; a text
// that is not is read in the one-byte code page decided for the whole source the first
// time one is met: Windows-1251 Cyrillic or Western (Latin-1, with the Windows-1252
// characters in place of the unused control codes 0x80 to 0x9F).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class CharsetDecoder
{
public:
    enum CodePage { Undecided, Western, Cyrillic };

    CharsetDecoder() = default;

    // Decides the one-byte code page by the shape of the words in `bytes`: Cyrillic words
    // are runs of high bytes, Western names are ASCII words with single accented letters.
    // UTF-8 characters in the bytes are no evidence either way; a tie goes to Western.
    void detect(QByteArrayView bytes);
    // The text of `bytes`; a first text that is not UTF-8 decides the code page from
    // `context` (the window of the source it came from), or from the bytes themselves.
    QString decode(QByteArrayView bytes, QByteArrayView context = QByteArrayView()) const;
    // ASCII reads the same in every character set this decoder knows.
    static bool isAscii(QByteArrayView bytes);
    // Well-formed UTF-8: no stray continuation byte, no overlong form, no surrogate.
    static bool isUtf8(QByteArrayView bytes);
    // The length of the well-formed UTF-8 sequence of two to four bytes at `at`, else 0.
    static int utf8SequenceLength(QByteArrayView bytes, qsizetype at);
    // True until a text that is not UTF-8 has been met.
    bool isUnicode() const { return m_codePage == Undecided; }
    bool isCyrillic() const { return m_codePage == Cyrillic; }
    CodePage codePage() const { return m_codePage; }
    // Back to undecided: every new source is judged on its own bytes.
    void reset() { m_codePage = Undecided; }
    // For a part of a source whose code page was decided before that part.
    void setCodePage(CodePage page) { m_codePage = page; }

private:
    static CodePage judge(QByteArrayView bytes);
    QString decodeOneByte(QByteArrayView bytes) const;

    // Decided on first need by the const decode, as a property of the source it reads.
    mutable CodePage m_codePage = Undecided;
};

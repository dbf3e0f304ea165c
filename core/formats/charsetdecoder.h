// Turns the raw bytes of tag values and comments into text, in the character set
// that the text buffer decided for its source: UTF-8 until the bytes prove otherwise,
// then Windows-1251 Cyrillic or Latin-1.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVarLengthArray>

class CharsetDecoder
{
public:
    CharsetDecoder() = default;

    // Leaves UTF-8 for good; picks Windows-1251 when bytes[from..] hold more Cyrillic
    // than Latin-1 letter codes, Latin-1 otherwise (a tie goes to Latin-1).
    void detect(const QByteArray &bytes, int from);
    int specialCharacterCount(const QByteArray &bytes, int from, const QByteArray &set) const;
    QString decode(QByteArrayView bytes) const;
    // ASCII reads the same in every character set this decoder knows.
    static bool isAscii(QByteArrayView bytes);
    bool isUnicode() const { return m_unicode; }
    bool isCyrillic() const { return !m_table.isEmpty(); }
    // Back to UTF-8: every new source is judged on its own bytes.
    void reset();

private:
    QVarLengthArray<QChar, 256> m_table;
    bool m_unicode = true;
};

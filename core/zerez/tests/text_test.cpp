/*
 * Checks number and duration formatting, HTML escaping and the guessing of text encodings. The
 * fixture fixes the default locale around each test, because the expected strings contain its
 * separators.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "text.h"

namespace {

class TextTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The previous default is saved before it is replaced, and TearDown restores it, so tests
        // elsewhere keep their own locale.
        m_saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

TEST_F(TextTest, ShortNumbers)
{
    // Digits are cut, not rounded: 1099 gives 1K, and 123456789012 gives 123.4G. The upper limits
    // are inclusive, so 1000 stays plain and 1000000 is still counted in K.
    const struct
    {
        qint64 n;
        const char *text;
    } cases[] = {
        {0, "0"},
        {1000, "1000"},
        {1001, "1K"},
        {1099, "1K"},
        {1500, "1.5K"},
        {2500000, "2.5M"},
        {1000000, "1,000K"},
        {1000000001, "1G"},
        {-5, "-5"},
        {123456789012, "123.4G"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Text::prefixNumber(c.n), QString::fromLatin1(c.text)) << c.n;
}

TEST_F(TextTest, Durations)
{
    const struct
    {
        int ms;
        const char *text;
    } cases[] = {
        {999, "999 ms"},
        {-20, "-20 ms"},
        {1000, "1 s"},
        {1050, "1 s"},
        {1234, "1.2 s"},
        {59999, "59.9 s"},
        {60000, "1:00"},
        {61000, "1:01"},
        {3599999, "59:59"},
        {3600000, "1:00:00"},
        {37230000, "10:20:30"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Text::time(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

TEST_F(TextTest, Escape)
{
    EXPECT_EQ(Text::escape(QStringLiteral("a<b>&c\nd"), QStringLiteral("<br>")),
        QStringLiteral("a&lt;b&gt;&amp;c<br>d"));
    EXPECT_EQ(Text::escape(QStringLiteral("\"'"), QStringLiteral("<br/>")), QStringLiteral("\"'"));
}

TEST_F(TextTest, CodePageGuessing)
{
    EXPECT_TRUE(Text::isUtf8(QByteArray("\xC3\xA9")));
    EXPECT_TRUE(Text::isUtf8("\xC3\xA9"));
    EXPECT_FALSE(Text::isUtf8(QByteArray("\xE9x")));
    EXPECT_FALSE(Text::isUtf8("\xE9x"));
    EXPECT_FALSE(Text::isUtf8(QByteArray("plain")));
    // A lead byte without all its followers fails: C3 needs one more byte, and E2 needs two.
    EXPECT_FALSE(Text::isUtf8(QByteArray("ab\xC3")));
    EXPECT_FALSE(Text::isUtf8("ab\xE2\x82"));
    EXPECT_TRUE(Text::isUtf8("\xE2\x82\xAC"));
    EXPECT_FALSE(Text::isUtf8(QByteArray("\x80\x90")));

    // "Шахматы" in Windows-1251 with one Latin capital.
    EXPECT_TRUE(Text::isCyrillic(QByteArray("\xD8\xE0\xF5\xEC\xE0\xF2\xFB X")));
    EXPECT_FALSE(Text::isCyrillic(QByteArray("abcdefg")));
    EXPECT_FALSE(Text::isCyrillic(QByteArray()));
    EXPECT_FALSE(Text::isCyrillic(QByteArray("Hello \xE0")));

    EXPECT_EQ(Text::fromCyrillic(QByteArray("\xA8")), QString(QChar(0x0401)));
    EXPECT_EQ(Text::fromCyrillic(QByteArray("\xE0")), QString(QChar(0x0430)));
    // B9 has no special mapping and keeps its own code.
    EXPECT_EQ(Text::fromCyrillic(QByteArray("\xB9")), QString(QChar(0x00B9)));
    EXPECT_EQ(Text::fromCyrillic("ab\xC0"), QStringLiteral("ab") + QChar(0x0410));
    EXPECT_EQ(Text::prepareCyrillicConversionTable().size(), 256);
    EXPECT_EQ(Text::prepareCyrillicDetectionTable().size(), 256);
}

} // namespace

/*
 * Checks PartialDate, a date whose month and day, or all fields, may be unknown; an unknown field
 * is held as 0 and written as question marks. Numbers given to the constructor are clamped to a
 * real date, while impossible fields read from text become unknown. The tests go on to the packed
 * integer form, short and range texts, format checks, comparison and the setters. Most use tables
 * of cases, and parsing is also compared with a simple second reading over random texts.
 */
#include <gtest/gtest.h>

#include "partialdate.h"

#include <QStringList>

#include <random>

namespace {

struct DateCase
{
    int year, month, day;
    const char *text;
};

TEST(PartialDate, ConstructorClampsFields)
{
    // A day past the end of February becomes 28 even in a leap year, so 2000-02-30 gives 28
    // although 29 is accepted. Month 14 becomes 12 and keeps its day, but a month of zero or less
    // is unknown and hides the day in the text. Years below 1000 are padded with spaces to four
    // characters.
    const DateCase cases[] = {
        {1999, 2, 29, "1999.02.28"},
        {2000, 2, 29, "2000.02.29"},
        {2000, 2, 30, "2000.02.28"},
        {1999, 0, 15, "1999.??.??"},
        {1999, 14, 3, "1999.12.03"},
        {1999, 4, 31, "1999.04.30"},
        {1999, -3, 5, "1999.??.??"},
        {1999, 5, -2, "1999.05.??"},
        {2004, 0, 0, "2004.??.??"},
        {5, 1, 2, "   5.01.02"},
        {800, 10, 10, " 800.10.10"},
    };
    for (const DateCase &c : cases)
        EXPECT_EQ(PartialDate(c.year, c.month, c.day).toString(), QString::fromLatin1(c.text))
            << c.year << "-" << c.month << "-" << c.day;
}

TEST(PartialDate, UnknownYearKeepsOtherFieldsButWritesUnknown)
{
    // The negative year is stored as 0; month and day survive in the object, though the text shows
    // none of them.
    const PartialDate date(-5, 3, 3);
    EXPECT_EQ(date.year(), 0);
    EXPECT_EQ(date.month(), 3);
    EXPECT_EQ(date.day(), 3);
    EXPECT_FALSE(date.isValid());
    EXPECT_EQ(date.toString(), QStringLiteral("????.??.??"));
}

TEST(PartialDate, ParsesText)
{
    const struct
    {
        const char *input;
        const char *expected;
    } cases[] = {
        {"1999", "1999.??.??"},
        // A month or day that no calendar has is unknown, never clamped into another date.
        {"1999.13.40", "1999.??.??"},
        {"2013.30.4", "2013.??.??"},
        {"1999.02.30", "1999.02.??"},
        {"1999.02.29", "1999.02.??"},
        {"1999.04.31", "1999.04.??"},
        {"1999.12.31", "1999.12.31"},
        {"1996.02.29", "1996.02.29"},
        {"1999.??.15", "1999.??.??"},
        {"????.??.??", "????.??.??"},
        {"", "????.??.??"},
        {"-12.03.04", "????.??.??"},
        {"1999.5.1", "1999.05.01"},
        {"abc", "????.??.??"},
        {"99999999999.01.01", "????.??.??"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PartialDate(QString::fromLatin1(c.input)).toString(), QString::fromLatin1(c.expected))
            << c.input;
}

// Texts of any shape read field by field as their sections between the dots read as
// numbers: the oracle is that reading, done with QString::section.
TEST(PartialDate, ReadsTheSectionsBetweenTheDots)
{
    // toInt() returns 0 for a missing, malformed or overflowing section, which is also the value
    // for unknown.
    const auto bySections = [](const QString &text) {
        const int year = text.section(QLatin1Char('.'), 0, 0).toInt();
        const int month = text.section(QLatin1Char('.'), 1, 1).toInt();
        const int day = text.section(QLatin1Char('.'), 2, 2).toInt();
        // A month or day no calendar has is unknown.
        const int known = month >= 1 && month <= 12 ? month : 0;
        // The constructor serves as the calendar: 30 February comes back as day 28, which differs
        // from 30, so the day is set to 0. The month has to be checked beforehand, because the
        // constructor would turn 13 into 12.
        return PartialDate(year, known, day >= 1 && PartialDate(year, known, day).day() == day ? day : 0);
    };
    // The dot is listed twice so that separators turn up more often.
    const char alphabet[] = "0123456789..?-+ x";
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(1999);
    // These shapes are unlikely to come up at random: a fourth section, empty sections, blanks and
    // signs around numbers, a year one above the largest 32-bit int, and digits outside ASCII.
    QStringList texts = {QStringLiteral("2001.02.03.04"), QStringLiteral(".05.06"), QStringLiteral("2001..06"),
        QStringLiteral(" 2001 . 5 .6 "), QStringLiteral("+2001.+5.+6"), QStringLiteral("2001.05."),
        QStringLiteral("2147483648.1.1"), QStringLiteral("\u0662\u0660.1.1")};
    for (int i = 0; i < 5000; ++i) {
        QString text;
        // Lengths run from 0 to 13, so empty texts and ones longer than a full date both occur.
        for (int length = int(random() % 14); length > 0; --length)
            text += QLatin1Char(alphabet[random() % (sizeof alphabet - 1)]);
        texts.append(text);
    }
    // Packed integers are compared because toString() writes the same text for every unknown year,
    // whatever the month and day.
    for (const QString &text : std::as_const(texts))
        EXPECT_EQ(PartialDate(text).toInt(), bySections(text).toInt()) << text.toStdString();
}

TEST(PartialDate, IntegerForm)
{
    const PartialDate date(2004, 5, 9);
    // The day takes the low five bits and the month the next four, so 2004.05.09 packs to 1026048
    // + 160 + 9 = 1026217.
    EXPECT_EQ(date.toInt(), 2004 * 512 + 5 * 32 + 9);
    EXPECT_EQ(PartialDate::fromInt(date.toInt()), date);
    EXPECT_EQ(PartialDate::fromInt(-1), PartialDate());
    EXPECT_EQ(PartialDate::fromInt(0).toString(), QStringLiteral("????.??.??"));
}

TEST(PartialDate, ShortForms)
{
    // The argument is a sum of flags: 1 for the year, 2 for the month, 4 for the day. So 5 gives
    // year and day, 6 month and day. Unknown fields are left out together with their dot.
    EXPECT_EQ(PartialDate(2004, 5, 0).toShortString(7), QStringLiteral("2004.05"));
    EXPECT_EQ(PartialDate().toShortString(7), QString());
    EXPECT_EQ(PartialDate(1999, 5, 15).toShortString(5), QStringLiteral("1999.15"));
    EXPECT_EQ(PartialDate(1999, 5, 15).toShortString(6), QStringLiteral("05.15"));
    EXPECT_EQ(PartialDate(1999, 5, 15).toShortString(4), QStringLiteral("15"));
    EXPECT_EQ(PartialDate(1999, 0, 0).toShortString(4), QString());
    EXPECT_EQ(PartialDate::numberToString(0, u'0'), QStringLiteral("??"));
    EXPECT_EQ(PartialDate::numberToString(7, u' '), QStringLiteral(" 7"));
    EXPECT_EQ(PartialDate::numberToString(12, u'0'), QStringLiteral("12"));
}

TEST(PartialDate, FormatCheck)
{
    const struct
    {
        const char *text;
        bool correct;
    } cases[] = {
        {"1999.05.??", true},
        {"19??.??.??", true},
        {"????.??.??", true},
        {"1999.05.01", true},
        {"1999.??.05", false},
        {"????.05.??", false},
        {"1999-05-01", false},
        {"1999.05.1", false},
        {"1999.05.0a", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PartialDate::hasCorrectFormat(QString::fromLatin1(c.text)), c.correct) << c.text;
    EXPECT_EQ(PartialDate::formatString(QStringLiteral("1999.5.1")), QStringLiteral("1999.05.01"));
    EXPECT_EQ(PartialDate::formatString(QStringLiteral("1999.05.01")), QStringLiteral("1999.05.01"));
    EXPECT_EQ(PartialDate::formatString(QString()), QStringLiteral("????.??.??"));
    // Of the right shape, but no such month or day.
    EXPECT_EQ(PartialDate::formatString(QStringLiteral("2013.30.04")), QStringLiteral("2013.??.??"));
    EXPECT_EQ(PartialDate::formatString(QStringLiteral("2013.02.30")), QStringLiteral("2013.02.??"));
    EXPECT_EQ(PartialDate::formatString(QStringLiteral("2012.02.29")), QStringLiteral("2012.02.29"));
    EXPECT_EQ(PartialDate::formatString(QStringLiteral("2013.13.??")), QStringLiteral("2013.??.??"));
    EXPECT_EQ(PartialDate::formatString(QStringLiteral("19??.??.??")), QStringLiteral("19??.??.??"));
}

TEST(PartialDate, RangesAndBounds)
{
    // The second date drops the leading fields it shares with the first: the same year leaves
    // "06.30", the same year and month leave "15", and equal dates are written once.
    const struct
    {
        PartialDate from, to;
        const char *range;
    } cases[] = {
        {PartialDate(1998, 5, 0), PartialDate(1999, 3, 12), "1998.05-1999.03.12"},
        {PartialDate(1999, 5, 1), PartialDate(1999, 6, 30), "1999.05.01-06.30"},
        {PartialDate(1999, 5, 1), PartialDate(1999, 5, 1), "1999.05.01"},
        {PartialDate(1999, 5, 1), PartialDate(1999, 5, 15), "1999.05.01-15"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.from.range(c.to), QString::fromLatin1(c.range));

    // Unknown fields are filled with the earliest or latest possible value, leap years included;
    // without a year, nothing is filled in.
    EXPECT_EQ(PartialDate(1999, 0, 0).firstDate(), PartialDate(1999, 1, 1));
    EXPECT_EQ(PartialDate(2000, 2, 0).lastDate(), PartialDate(2000, 2, 29));
    EXPECT_EQ(PartialDate(1999, 0, 0).lastDate(), PartialDate(1999, 12, 31));
    EXPECT_EQ(PartialDate().lastDate().day(), 0);
    EXPECT_EQ(PartialDate(1999, 0, 0).date(), QDate(1999, 1, 1));
    EXPECT_FALSE(PartialDate().date().isValid());
}

TEST(PartialDate, ComparesFieldByField)
{
    // An unknown field compares as 0, so 1999 alone sorts before 1 January 1999 but after the last
    // day of 1998.
    EXPECT_LT(PartialDate(1999, 0, 0), PartialDate(1999, 1, 1));
    EXPECT_LT(PartialDate(1998, 12, 31), PartialDate(1999, 0, 0));
    EXPECT_GT(PartialDate(1999, 5, 2), PartialDate(1999, 5, 1));
    EXPECT_LE(PartialDate(1999, 5, 1), PartialDate(1999, 5, 1));
    EXPECT_NE(PartialDate(1999, 5, 1), PartialDate(1999, 5, 2));
}

TEST(PartialDate, FieldsAndGameDates)
{
    PartialDate date(2000, 3, 31);
    date.setMonth(2);
    EXPECT_EQ(date.day(), 31) << "setMonth does not re-check the day";
    date.setDay(30);
    EXPECT_EQ(date.day(), 28) << "30 in February becomes 28, leap year or not";
    date.setDay(29);
    EXPECT_EQ(date.day(), 29);
    // The setter ignores a negative year, whereas the constructor turns it into an unknown one.
    date.setYear(-1);
    EXPECT_EQ(date.year(), 2000);
    EXPECT_TRUE(date.isFull());
    EXPECT_TRUE(date.isGameDate());
    EXPECT_FALSE(PartialDate(1750, 1, 1).isGameDate());
    // The upper limit follows the current date, so the year is computed rather than fixed.
    EXPECT_FALSE(PartialDate(QDate::currentDate().year() + 2, 1, 1).isGameDate());
    EXPECT_EQ(PartialDate(QDate(2021, 3, 7)), PartialDate(2021, 3, 7));
    EXPECT_EQ(PartialDate(QDate()), PartialDate());
}

} // namespace

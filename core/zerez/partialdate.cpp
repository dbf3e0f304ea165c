/*
 * Turns dates with unknown parts into text, packed integers and bounds, and back again, with 0
 * standing for an unknown field. The constructor and setters pull numbers into range, while
 * reading a text turns an impossible month or day into unknown. Both ways use clampDay, which
 * needs the year and month, so these are settled before the day. Ranges are printed from the short
 * text form, and comparison goes by year, month, then day.
 */
#include "partialdate.h"

namespace {

// Indexed by month number; entry 0 gives an unknown month no days, and February's 29th is handled
// in clampDay.
constexpr int MonthLength[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

} // namespace

// A negative year stays unknown. An excess day falls back to the month's end: (2013, 4, 31)
// becomes 2013.04.30.
PartialDate::PartialDate(int year, int month, int day)
{
    if (year >= 0)
        m_year = static_cast<qint16>(year);
    m_month = static_cast<qint8>(clampMonth(month));
    m_day = static_cast<qint8>(clampDay(m_year, m_month, day));
}

PartialDate::PartialDate(const QString &text)
{
    fromString(text);
}

PartialDate::PartialDate(QDate date)
{
    if (!date.isValid())
        return;
    m_year = static_cast<qint16>(date.year());
    m_month = static_cast<qint8>(date.month());
    m_day = static_cast<qint8>(date.day());
}

int PartialDate::clampMonth(int month)
{
    if (month < 1)
        return 0;
    return month > 12 ? 12 : month;
}

int PartialDate::clampDay(int year, int month, int day)
{
    if (day < 0 || month < 0 || month > 12)
        return 0;
    // With month 0 the length is 0, so a day cannot stay known when its month is not.
    const int length = MonthLength[month];
    if (month == 2 && day == 29 && QDate::isLeapYear(year))
        return 29;
    return day > length ? length : day;
}

void PartialDate::setYear(int year)
{
    if (year >= 0)
        m_year = static_cast<qint16>(year);
}

void PartialDate::setMonth(int month)
{
    m_month = static_cast<qint8>(clampMonth(month));
}

void PartialDate::setDay(int day)
{
    m_day = static_cast<qint8>(clampDay(m_year, m_month, day));
}

bool PartialDate::isGameDate() const
{
    // The upper bound moves with the system clock and leaves room for one year ahead.
    return m_year >= 1751 && m_year <= QDate::currentDate().year() + 1;
}

void PartialDate::fromString(const QString &text)
{
    // The fields between the dots (empty fields counted), each read as QString::toInt
    // reads it; one missing reads as 0. Every imported game passes here twice.
    int fields[3] = {0, 0, 0};
    const QStringView view(text);
    qsizetype from = 0;
    // A text that stops early leaves the later fields at 0, so "2013" gives only a year; anything
    // after a third dot is not read. Question marks fail toInt and also read as 0.
    for (int &field : fields) {
        const qsizetype dot = view.indexOf(QLatin1Char('.'), from);
        field = view.sliced(from, (dot < 0 ? view.size() : dot) - from).toInt();
        if (dot < 0)
            break;
        from = dot + 1;
    }
    const int year = fields[0];
    const int month = fields[1];
    const int day = fields[2];
    m_year = year < 0 ? 0 : static_cast<qint16>(year);
    // A text's month or day that no calendar has is unknown, not moved to a real but wrong
    // date: "2013.30.4" is a date of 2013, not of the 4th of December.
    m_month = static_cast<qint8>(month >= 1 && month <= 12 ? month : 0);
    // The day is kept only if clamping would not change it: 2013.02.30 clamps to 28, so its day
    // becomes unknown.
    m_day = static_cast<qint8>(day >= 1 && clampDay(m_year, m_month, day) == day ? day : 0);
}

QString PartialDate::numberToString(int n, QChar fill)
{
    // Numbers of two or more digits pass unchanged, which lets toShortString use this for years
    // too.
    if (n == 0)
        return QStringLiteral("??");
    if (n >= 1 && n <= 9)
        return QString(fill) + QString::number(n);
    return QString::number(n);
}

QString PartialDate::toString() const
{
    // Without a year the month and day are not printed, even when they are set.
    if (m_year == 0)
        return QStringLiteral("????.??.??");
    return QStringLiteral("%1.%2.%3")
        .arg(int(m_year), 4)
        .arg(numberToString(m_month, QLatin1Char('0')), numberToString(m_day, QLatin1Char('0')));
}

// Bit 1 of the flags asks for the year, 2 for the month, 4 for the day. An unknown field ends the
// text even if its own bit is not set, so flags 4 gives nothing when the month is unknown.
QString PartialDate::toShortString(int flags) const
{
    QString result;
    if (m_year == 0)
        return result;
    const auto append = [&result](int value) {
        if (!result.isEmpty())
            result += QLatin1Char('.');
        result += numberToString(value, QLatin1Char('0'));
    };
    if (flags & 1)
        append(m_year);
    if (m_month == 0)
        return result;
    if (flags & 2)
        append(m_month);
    if (m_day == 0)
        return result;
    if (flags & 4)
        append(m_day);
    return result;
}

int PartialDate::toInt() const
{
    // Five bits for the day, four for the month, the year above them: 2013.05.04 is (2013 * 16 +
    // 5) * 32 + 4 = 1030820. Packed values therefore sort as the dates do.
    return (m_year * 16 + m_month) * 32 + m_day;
}

PartialDate PartialDate::fromInt(int value)
{
    PartialDate date;
    if (value < 0)
        return date;
    date.m_year = static_cast<qint16>((value >> 9) & 0xFFFF);
    date.m_month = static_cast<qint8>((value >> 5) & 15);
    date.m_day = static_cast<qint8>(value & 31);
    return date;
}

bool PartialDate::hasCorrectFormat(const QString &text)
{
    if (text.size() != 10 || text.at(4) != u'.' || text.at(7) != u'.')
        return false;
    bool unknownSeen = false;
    for (int i = 0; i < 10; ++i) {
        if (i == 4 || i == 7)
            continue;
        const QChar c = text.at(i);
        if (c == u'?') {
            unknownSeen = true;
        } else if (c.isDigit()) {
            if (unknownSeen)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

QString PartialDate::formatString(const QString &text)
{
    if (hasCorrectFormat(text) && hasPossibleFields(text))
        return text;
    return PartialDate(text).toString();
}

// A text of the right shape may still name a month or a day that does not exist.
bool PartialDate::hasPossibleFields(const QString &text)
{
    // Reads two characters, so the text must have passed hasCorrectFormat first; a question mark
    // in either place gives -1.
    const auto field = [&text](int at) {
        const QChar high = text.at(at);
        const QChar low = text.at(at + 1);
        return high.isDigit() && low.isDigit() ? high.digitValue() * 10 + low.digitValue() : -1;
    };
    const int month = field(5);
    const int day = field(8);
    if (month > 12)
        return false;
    // With the month or day unknown there is no month length to check against.
    if (month < 1 || day < 1)
        return true;
    const int year = text.left(4).toInt();
    return clampDay(year, month, day) == day;
}

QDate PartialDate::date() const
{
    if (m_year == 0)
        return QDate();
    return QDate(m_year, m_month ? m_month : 1, m_day ? m_day : 1);
}

// The earliest day the date can mean; an unknown year stays unknown.
PartialDate PartialDate::firstDate() const
{
    return PartialDate(m_year, m_month ? m_month : 1, m_day ? m_day : 1);
}

PartialDate PartialDate::lastDate() const
{
    const int month = m_month ? m_month : 12;
    int day = m_day;
    // The month's real length is needed here, so 2012.02 ends on the 29th; without a year the day
    // stays unknown.
    if (day == 0)
        day = m_year ? QDate(m_year, month, 1).daysInMonth() : 0;
    return PartialDate(m_year, month, day);
}

QString PartialDate::range(PartialDate other) const
{
    // Parts shared by both dates are written once: "2012.12.30-2013.01.02", "2013.05.30-06.02",
    // "2013.05.04-12", and a single date when both are equal.
    if (m_year != other.m_year)
        return toShortString(7) + QLatin1Char('-') + other.toShortString(7);
    if (m_month != other.m_month)
        return QStringLiteral("%1.%2-%3")
            .arg(QString::number(m_year), toShortString(6), other.toShortString(6));
    if (m_day == other.m_day)
        return toShortString(7);
    const QString month = (m_year == 0 || m_month == 0)
        ? QString()
        : QStringLiteral("%1").arg(int(m_month), 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1.%2.%3-%4")
        .arg(QString::number(m_year), month, toShortString(4), other.toShortString(4));
}

int PartialDate::compare(const PartialDate &other) const
{
    // Unknown fields count as 0, so 2013 alone sorts before 2013.01.01.
    if (m_year != other.m_year)
        return m_year < other.m_year ? -1 : 1;
    if (m_month != other.m_month)
        return m_month < other.m_month ? -1 : 1;
    if (m_day != other.m_day)
        return m_day < other.m_day ? -1 : 1;
    return 0;
}

/*
 * Turns the words of a header query into conditions that can be given as SQL text or compared in
 * memory. fromString finds the tag of a bare token by trying the narrow forms before the wide
 * ones; the constructor then reads the query syntax and stores either alternatives or two bounds.
 * From there on a non-empty m_values means alternatives and an empty one means the range m_from to
 * m_to, a rule that values, toSql, toText and matchesText share. Negation travels as a leading "!"
 * until the constructor turns it into a flag.
 */
#include "headersearchitem.h"

#include <openingnames.h>
#include <partialdate.h>
#include <pgnstandard.h>
#include <taglist.h>

#include <QDate>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The position in this list is the rank operator< sorts by.
const QStringList TagOrder = {QStringLiteral("Player"), QStringLiteral("White"), QStringLiteral("Black")};

const QString ResultTagName = QStringLiteral("Result");
const QString EcoTagName = QStringLiteral("ECO");
// The years a game's search-index record holds exactly (earlier ones read as 1800, later
// ones as 2054).
constexpr int FirstExactYear = 1801;
constexpr int LastExactYear = 2053;

// Fills a shortened ECO code to three characters: "B" with "0" gives "B00", "B2" with "9" gives
// "B29". Longer text stays as it is.
QString padded(QString text, QChar fill)
{
    while (text.size() < 3)
        text += fill;
    return text;
}

// The bare result tokens and the result text each stands for.
QString resultText(const QString &token)
{
    if (token == QLatin1String("1-0") || token == QLatin1String("1"))
        return QStringLiteral("1-0");
    if (token == QLatin1String("0-1") || token == QLatin1String("0"))
        return QStringLiteral("0-1");
    if (token == QLatin1String("1/2") || token == QLatin1String("1/2-1/2") || token == QStringLiteral("½")
        || token == QStringLiteral("½-½"))
        return QStringLiteral("½-½");
    if (token == QLatin1String("*"))
        return QStringLiteral("*");
    return QString();
}

int latestYear()
{
    return QDate::currentDate().year() + 5;
}

// The upper limit also keeps ratings apart from years: in a bare "2200-2400" both numbers lie past
// latestYear(), so dateRange refuses the text and fromString goes on to eloRange.
bool isAcceptableDate(const PartialDate &date)
{
    return date.isValid() && date.year() <= latestYear();
}

} // namespace

HeaderSearchItem::HeaderSearchItem(const QString &tag, const QString &valueText)
{
    // The tag comes first because the branches below compare it case-sensitively in its standard
    // spelling.
    setTag(tag);
    QString value = valueText;
    if (value.startsWith(QLatin1Char('!'))) {
        m_matchType |= NegatedMatch;
        value.remove(0, 1);
    }
    if (m_tag == QLatin1String("Id") || m_tag == QLatin1String("NotId")) {
        // A list of game numbers stays one text here; HeaderSearchQuery::addIdQuery splits it at
        // the commas.
        m_values = QStringList{value};
    } else if (value.endsWith(QLatin1Char('!')) && !value.contains(QLatin1String("!;"))
        && (m_tag == QLatin1String("White") || m_tag == QLatin1String("Black") || m_tag == QLatin1String("Player"))) {
        // One exact name, which may hold ";" itself; alternatives of exact names end each in "!".
        m_values = QStringList{value.chopped(1)};
        m_matchType |= ExactMatch;
    } else if (value.contains(QLatin1Char(';'))) {
        m_values = value.split(QLatin1Char(';'));
    } else if (m_tag == QLatin1String("Opening")) {
        // An opening name is searched by the ECO code or code range found for it, so the item
        // carries the ECO tag from here on.
        m_tag = EcoTagName;
        const QString eco = OpeningNames().eco(value);
        const qsizetype dash = eco.indexOf(QLatin1Char('-'));
        if (dash >= 0) {
            m_from = eco.left(dash);
            m_to = eco.mid(dash + 1);
        } else {
            m_values = QStringList{eco};
        }
    } else if (m_tag == EcoTagName) {
        const qsizetype dash = value.indexOf(QLatin1Char('-'));
        m_from = dash < 0 ? value : value.left(dash);
        m_to = dash < 0 ? QString() : value.mid(dash + 1);
        // m_to takes the text of m_from before either is padded, so "B" covers B00 to B99 and "B2"
        // covers B20 to B29. Padding m_from first would leave "B" with B00 alone.
        if (m_to.isEmpty())
            m_to = m_from;
        m_from = padded(m_from, QLatin1Char('0'));
        if (m_to.size() <= 2)
            m_to = padded(m_to, QLatin1Char('9'));
        // A full code such as "B20" gives equal bounds and becomes a single value. The bounds stay
        // set, but values() and toSql() pass over them while m_values has an entry.
        if (m_from == m_to)
            m_values = QStringList{m_from};
    } else if (value.contains(QLatin1Char('-'))
        && (m_tag == QLatin1String("Year") || m_tag == QLatin1String("PlyCount") || m_tag == QLatin1String("Round")
            || m_tag.contains(QLatin1String("Date")) || m_tag.contains(QLatin1String("Elo")))) {
        // Only the tags listed above are split at a dash, so a hyphenated name stays whole, and so
        // does the result "1-0".
        const qsizetype dash = value.indexOf(QLatin1Char('-'));
        m_from = value.left(dash);
        m_to = value.mid(dash + 1);
    } else if (value.endsWith(QLatin1Char('!'))) {
        m_values = QStringList{value.chopped(1)};
        m_matchType |= ExactMatch;
    } else {
        m_values = QStringList{value};
    }

    if (m_tag.contains(QLatin1String("Date"))) {
        if (m_values.size() == 1) {
            // A single date becomes a range, since an incomplete one may stand for several days;
            // only the upper bound goes through lastDate().
            m_from = m_to = m_values.first();
            m_values.clear();
        }
        if (m_values.isEmpty()) {
            m_from = QString::number(PartialDate(m_from).toInt());
            m_to = QString::number(PartialDate(m_to).lastDate().toInt());
        }
        for (QString &date : m_values)
            date = QString::number(PartialDate(date).toInt());
    } else if (m_tag == ResultTagName) {
        // Results are kept as the decimal text of their code, the form reverseColor compares and
        // HeaderSearchQuery turns back into a number.
        for (QString &result : m_values)
            result = QString::number(int(PgnStandard::stringToResult(result)));
    }
}

HeaderSearchItem HeaderSearchItem::exactName(const QString &tag, const QString &name)
{
    // The two-argument constructor is bypassed because it would split a name at ";" and take off a
    // "!". Its conversions of dates and results are bypassed too, so this suits name tags only.
    HeaderSearchItem item;
    item.setTag(tag);
    item.m_values = QStringList{name};
    item.m_matchType = ExactMatch;
    return item;
}

HeaderSearchItem HeaderSearchItem::fromString(QString token)
{
    QString prefix;
    if (token.startsWith(QLatin1Char('!'))) {
        // The mark is set aside so that the patterns below see the bare token, then put back in
        // front of the value for the constructor to read.
        prefix = QStringLiteral("!");
        token.remove(0, 1);
    }
    const qsizetype colon = token.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        const QString tag = token.left(colon);
        const QString value = token.mid(colon + 1).trimmed();
        // Dates of whole years are the year range, which the search index answers without
        // reading rows, where it holds the years exactly.
        if (tag.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0) {
            const QString years = dateRange(value);
            const QStringList bounds = years.split(QLatin1Char('-'));
            // "2010-2012" becomes a Year item. "1800-1900" stays a Date because 1800 lies outside
            // the exact years, and so does a value with a ".", which names more than a year.
            if (!years.isEmpty() && !years.contains(QLatin1Char('.'))
                && std::all_of(bounds.cbegin(), bounds.cend(), [](const QString &year) {
                       return year.toInt() >= FirstExactYear && year.toInt() <= LastExactYear;
                   }))
                return HeaderSearchItem(QStringLiteral("Year"), prefix + years);
        }
        return HeaderSearchItem(tag, prefix + value);
    }

    static const QRegularExpression eco(QStringLiteral("^[A-Ea-e][0-9][0-9]$"));
    static const QRegularExpression ecoRange(QStringLiteral("^[A-Ea-e][0-9][0-9]-[A-Ea-e][0-9][0-9]$"));
    // Codes, results, dates and ratings are tried before the dash rules further down, which would
    // take "B20-B29" or "1-0" for a pair of players.
    if (eco.match(token).hasMatch() || ecoRange.match(token).hasMatch())
        return HeaderSearchItem(EcoTagName, prefix + token.toUpper());
    const QString result = resultText(token);
    if (!result.isEmpty())
        return HeaderSearchItem(ResultTagName, prefix + result);
    const QString dates = dateRange(token);
    if (!dates.isEmpty()) {
        const QString tag = dates.contains(QLatin1Char('.')) ? QStringLiteral("Date") : QStringLiteral("Year");
        return HeaderSearchItem(tag, prefix + dates);
    }
    const QString elo = eloRange(token);
    if (!elo.isEmpty())
        return HeaderSearchItem(QStringLiteral("Elo"), prefix + elo);
    if (token.startsWith(QLatin1Char('-')))
        return HeaderSearchItem(QStringLiteral("Black"), prefix + token.mid(1));
    if (token.endsWith(QLatin1Char('-')))
        return HeaderSearchItem(QStringLiteral("White"), prefix + token.chopped(1));
    // Either two players or one hyphenated name; HeaderSearchQuery::addSpecialQuery decides by
    // asking the name cache.
    if (token.contains(QLatin1Char('-')))
        return HeaderSearchItem(QStringLiteral("Players"), prefix + token);
    return HeaderSearchItem(QStringLiteral("Player"), prefix + token);
}

void HeaderSearchItem::setTag(const QString &tag)
{
    // "Year" is no PGN tag but the year range of the date, in any capitalisation too.
    m_tag = tag.compare(QLatin1String("Year"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Year")
                                                                           : StandardTags::toStandardSpelling(tag);
}

QStringList HeaderSearchItem::values() const
{
    // The size agrees with the number of "?" in toSql(), two for a range, so callers can bind
    // these in order.
    return m_values.isEmpty() ? QStringList{m_from, m_to} : m_values;
}

bool HeaderSearchItem::isColorNeutral() const
{
    return !(m_tag.startsWith(QLatin1String("White")) || m_tag.startsWith(QLatin1String("Black"))
        || m_tag == ResultTagName);
}

void HeaderSearchItem::reverseColor()
{
    if (isColorNeutral())
        return;
    if (m_tag.startsWith(QLatin1String("White"))) {
        m_tag.replace(QLatin1String("White"), QLatin1String("Black"));
    } else if (m_tag.startsWith(QLatin1String("Black"))) {
        m_tag.replace(QLatin1String("Black"), QLatin1String("White"));
    } else {
        for (QString &result : m_values) {
            // Codes 1 and 3 trade places; any other code is left as it is.
            if (result == QLatin1String("3"))
                result = QStringLiteral("1");
            else if (result == QLatin1String("1"))
                result = QStringLiteral("3");
        }
    }
}

void HeaderSearchItem::append(const HeaderSearchItem &other)
{
    if (other.m_tag != m_tag)
        return;
    m_values += other.m_values;
    // The widened range also covers the gap between the two: ECO B20-B29 joined with C10-C19 gives
    // B20-C19.
    if (!m_to.isEmpty() && !other.m_to.isEmpty()) {
        m_from = qMin(m_from, other.m_from);
        m_to = qMax(m_to, other.m_to);
    }
}

QString HeaderSearchItem::toSql() const
{
    const bool negated = isNegated();
    if (m_values.size() == 1)
        return negated ? QStringLiteral("<>?") : QStringLiteral("=?");
    if (m_values.isEmpty())
        return negated ? QStringLiteral(" NOT BETWEEN ? AND ?") : QStringLiteral(" BETWEEN ? AND ?");
    QString sql = negated ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (");
    sql += QStringLiteral("?, ").repeated(m_values.size() - 1);
    return sql + QStringLiteral("?)");
}

QString HeaderSearchItem::toText() const
{
    if (!m_values.isEmpty())
        return m_values.join(QLatin1Char(','));
    return m_from + QLatin1Char('-') + m_to;
}

bool HeaderSearchItem::matchesText(const QByteArray &utf8, bool isNull) const
{
    // Returning before the negation is applied keeps NULL out of negated conditions too, as in
    // SQL, where NULL <> 'x' is not true.
    if (isNull)
        return false;
    const auto compare = [&utf8](const QString &value) { return utf8.compare(value.toUtf8(), Qt::CaseSensitive); };
    bool found;
    if (m_values.size() == 1)
        found = compare(m_values.first()) == 0;
    else if (m_values.isEmpty())
        found = compare(m_from) >= 0 && compare(m_to) <= 0;
    else
        found = std::any_of(m_values.cbegin(), m_values.cend(), [&compare](const QString &value) { return compare(value) == 0; });
    return found != isNegated();
}

QString HeaderSearchItem::dateRange(const QString &text)
{
    if (!text.contains(QLatin1Char('-'))) {
        const PartialDate date(text);
        if (!isAcceptableDate(date))
            return QString();
        // Without a "." only the year is kept, which is how fromString tells a Year from a Date.
        return text.contains(QLatin1Char('.')) ? date.toString() : QString::number(date.year());
    }
    const QStringList parts = text.split(QLatin1Char('-'));
    const PartialDate first(parts.at(0));
    const PartialDate second(parts.at(1));
    if (!isAcceptableDate(first) || !isAcceptableDate(second))
        return QString();
    if (text.contains(QLatin1Char('.')))
        return QStringLiteral("%1-%2").arg(first.toString(), second.toString());
    return QStringLiteral("%1-%2").arg(first.year()).arg(second.year());
}

QString HeaderSearchItem::eloRange(const QString &text)
{
    static const QRegularExpression bound(QStringLiteral("^([><])([0-9]{2,4})$"));
    static const QRegularExpression range(QStringLiteral("^([0-9]{2,4})-([0-9]{2,4})$"));
    QRegularExpressionMatch match = bound.match(text);
    if (match.hasMatch()) {
        // "<2000" gives "0-2000" and ">2400" gives "2400-9999", so the constructor can split an
        // open side like any other range. A bare "2400" fits neither pattern.
        return match.captured(1) == QLatin1String("<") ? QStringLiteral("0-%1").arg(match.captured(2))
                                                       : QStringLiteral("%1-9999").arg(match.captured(2));
    }
    match = range.match(text);
    if (match.hasMatch())
        return QStringLiteral("%1-%2").arg(match.captured(1), match.captured(2));
    return QString();
}

bool HeaderSearchItem::operator<(const HeaderSearchItem &other) const
{
    const qsizetype mine = TagOrder.indexOf(m_tag);
    const qsizetype theirs = TagOrder.indexOf(other.m_tag);
    // Two tags outside TagOrder count as equal, so only a stable sort keeps their order.
    if (mine < 0)
        return false;
    return theirs < 0 || mine < theirs;
}

/*
 * Stores the header tags of a game and formats them as plain text or HTML. Values live in one
 * list: the first 15 slots belong to the Tag enum, and other tags are appended behind them, with
 * m_extraIndex mapping each name to its slot. Access by name tries the fixed names first and then
 * that index, and an empty slot counts as an absent tag. The formatting methods read through value
 * and join their pieces with formatTag. StandardTags separately maps known tag names to small
 * numeric codes and back.
 */
#include "taglist.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>

#include "partialdate.h"

namespace {

// Has to equal TagLast + 1. In a fresh list the first extra tag therefore gets index 15.
constexpr int FixedSlots = 15;

bool isPlaceholder(const QString &value)
{
    return value.isEmpty() || value == QLatin1String("?") || value == QLatin1String("-")
        || value == QLatin1String("*");
}

// Tag values come from outside (PGN files, relays): they must never act as markup.
QString html(const QString &value)
{
    return value.toHtmlEscaped();
}

} // namespace

TagList::TagList()
    : m_values(FixedSlots)
{ }

const QMap<QString, Tag> &TagList::tagNames()
{
    static const QMap<QString, Tag> names = standardTagMap();
    return names;
}

QMap<QString, Tag> TagList::standardTagMap()
{
    // A name's position becomes its Tag value, so PgnStandard::tagNames must list the names in the
    // order of the enum.
    QMap<QString, Tag> map;
    const QStringList names = PgnStandard::tagNames();
    for (int i = 0; i < names.size(); ++i)
        map.insert(names.at(i), Tag(i));
    return map;
}

bool TagList::isStandardTag(const QString &name)
{
    return tagNames().contains(name);
}

QString TagList::value(Tag tag) const
{
    if (tag < 0 || tag >= m_values.size())
        return QString();
    return m_values.at(tag);
}

QString TagList::value(const QString &name, const QString &defaultValue) const
{
    // The default applies only to a name without an index. A fixed name has one even when its slot
    // is empty, and then yields the empty string, not the default.
    const int index = indexOf(name);
    return index < 0 ? defaultValue : m_values.value(index);
}

int TagList::indexOf(const QString &name) const
{
    const auto fixed = tagNames().constFind(name);
    if (fixed != tagNames().constEnd())
        return fixed.value();
    return m_extraIndex.value(name, -1);
}

bool TagList::contains(Tag tag) const
{
    return !value(tag).isEmpty();
}

bool TagList::contains(const QString &name) const
{
    const int index = indexOf(name);
    return index >= 0 && !m_values.value(index).isEmpty();
}

void TagList::setValue(Tag tag, const QString &value)
{
    if (tag < 0 || tag >= FixedSlots)
        return;
    // What PgnStandard regards as empty for this tag is stored as a null string, so contains and
    // isEmpty only have to test for emptiness.
    if (PgnStandard::isEmptyValue(tag, value))
        m_values[tag] = QString();
    else
        m_values[tag] = value;
}

void TagList::setValue(const QString &name, const QString &value)
{
    // No header format can hold a tag without a name.
    if (name.isEmpty())
        return;
    const auto fixed = tagNames().constFind(name);
    if (fixed != tagNames().constEnd()) {
        setValue(fixed.value(), value);
        return;
    }
    // An extra tag never keeps an empty value: emptying an existing one removes its name, and a
    // new one that is empty is not recorded.
    const bool empty = PgnStandard::isEmptyValue(value);
    const auto extra = m_extraIndex.constFind(name);
    if (extra != m_extraIndex.constEnd()) {
        if (empty)
            remove(name);
        else
            m_values[extra.value()] = value;
        return;
    }
    if (empty)
        return;
    // The size before the append is the index the new value will get, so the insert must come
    // before the append.
    m_extraIndex.insert(name, int(m_values.size()));
    m_values.append(value);
}

void TagList::remove(Tag tag)
{
    if (tag >= 0 && tag < FixedSlots)
        m_values[tag] = QString();
}

void TagList::remove(const QString &name)
{
    const auto fixed = tagNames().constFind(name);
    if (fixed != tagNames().constEnd()) {
        remove(fixed.value());
        return;
    }
    const auto extra = m_extraIndex.constFind(name);
    if (extra == m_extraIndex.constEnd())
        return;
    // The slot is emptied but stays in the list, since erasing it would shift later extras away
    // from their recorded indexes. Setting the name again appends a new slot. This line must
    // precede the removal, which invalidates the iterator.
    m_values[extra.value()] = QString();
    m_extraIndex.remove(name);
}

void TagList::removeDifferent(const TagList &other)
{
    // tags() returns a separate list, so removing inside the loop does not disturb it. Tags with
    // the same value in both lists remain; one that the other list lacks reads as empty there and
    // is removed.
    for (const QString &name : tags()) {
        if (value(name, QString()) != other.value(name, QString()))
            remove(name);
    }
}

void TagList::clear()
{
    // The index has to go together with the extra values, or its names would point past the 15
    // remaining slots.
    m_extraIndex.clear();
    // Emptied in place: a reader clears one header for every game.
    m_values.resize(FixedSlots);
    for (QString &value : m_values) {
        if (!value.isNull())
            value = QString();
    }
}

QList<QString> TagList::tags() const
{
    QList<QString> names;
    const QStringList fixed = PgnStandard::tagNames();
    // Stops before TagUnnamed, so a value in that slot is not listed here although isEmpty does
    // count it.
    for (int i = 0; i < TagUnnamed && i < fixed.size(); ++i) {
        if (!m_values.at(i).isEmpty())
            names += fixed.at(i);
    }
    names += m_extraIndex.keys();
    return names;
}

bool TagList::isEmpty() const
{
    for (int i = 0; i < FixedSlots; ++i) {
        if (!m_values.at(i).isEmpty())
            return false;
    }
    // Slots left behind by removed extras do not count, because their names are gone from the
    // index.
    return m_extraIndex.isEmpty();
}

bool TagList::operator==(const TagList &other) const
{
    return m_values == other.m_values && m_extraIndex == other.m_extraIndex;
}

QString TagList::formatTag(const QString &format, const QString &value, const QString &defaultValue)
{
    // A placeholder with an empty default drops the whole piece, punctuation included: the format
    // " (%1)" gives " (3)" for "3" and nothing for "?".
    const QString text = isPlaceholder(value) ? defaultValue : value;
    if (text.isEmpty())
        return QString();
    return format.arg(text);
}

QString TagList::formatPlayer(const QString &name)
{
    const int comma = name.indexOf(QLatin1Char(','));
    if (comma < 0)
        return name;
    QString last = name.left(comma).trimmed();
    QString first = name.mid(comma + 1).trimmed();
    const int space = first.lastIndexOf(QLatin1Char(' '));
    if (space >= 0) {
        static const QRegularExpression initials(QStringLiteral("[A-Z]{3}"));
        static const QRegularExpression digit(QStringLiteral("[0-9]"));
        // "Last, First Dr" becomes "Dr First Last". A final word with a digit or three capitals in
        // a row moves behind the surname, so "Last, First ABC" becomes "First Last ABC". A single
        // word after the comma is not examined.
        const QString word = first.mid(space + 1);
        if (word == QLatin1String("Dr") || word == QLatin1String("Dr.")) {
            first = word + QLatin1Char(' ') + first.left(space);
        } else if (word.contains(initials) || word.contains(digit)) {
            first = first.left(space);
            last += QLatin1Char(' ') + word;
        }
    }
    return first + QLatin1Char(' ') + last;
}

QString TagList::player(Color color) const
{
    const bool white = color == White;
    const QString name = value(white ? TagWhite : TagBlack);
    const QString elo = value(white ? TagWhiteElo : TagBlackElo);
    // Trimming removes the space before a rating that has no name, and the one formatPlayer leaves
    // in front when nothing follows the comma.
    return (formatTag(QStringLiteral("%1"), formatPlayer(name), QString())
        + formatTag(QStringLiteral(" %1"), elo, QString()))
        .trimmed();
}

QString TagList::players(const QString &separator) const
{
    QString white = player(White);
    QString black = player(Black);
    // With both sides missing the result is empty, so header can skip it; with one missing it
    // reads like "A - ?".
    if (white.isEmpty() && black.isEmpty())
        return QString();
    if (white.isEmpty())
        white = QStringLiteral("?");
    if (black.isEmpty())
        black = QStringLiteral("?");
    return white + separator + black;
}

QString TagList::eventLine(bool htmlForm) const
{
    const auto field = [htmlForm](const QString &v) { return htmlForm ? html(v) : v; };
    // Each part brings its own separator, so a missing part leaves no gap. Without an event the
    // line begins with ", " and the site, and the check at the end cuts those two characters.
    QString line = formatTag(QStringLiteral("%1"), field(value(TagEvent)), QString())
        + formatTag(QStringLiteral(", %1"), field(value(TagSite)), QString())
        + formatTag(QStringLiteral(" (%1)"), field(value(TagRound)), QString());
    const QString date = PartialDate(value(TagDate)).toShortString(7);
    if (!date.isEmpty())
        line += QStringLiteral(", ") + date;
    if (htmlForm)
        line += formatTag(
            QStringLiteral(", %1"), html(value(QStringLiteral("TimeControl"), QString())), QString());
    if (line.startsWith(QLatin1String(", ")))
        line.remove(0, 2);
    return line;
}

QString TagList::gameInformation() const
{
    return eventLine(false);
}

QString TagList::header() const
{
    QString result = formatTag(QStringLiteral("%1"), value(TagResult), QString());
    for (const QString &part : {players(QStringLiteral(" - ")), gameInformation()}) {
        if (part.isEmpty())
            continue;
        if (!result.isEmpty())
            result += QStringLiteral(", ");
        result += part;
    }
    return result;
}

QString TagList::htmlHeader() const
{
    const auto side = [this](Tag nameTag, Tag eloTag, const QString &link, const QString &country) {
        // The link is filled in before the second %1 is appended; otherwise one arg call would
        // replace both markers with the link. A missing name still gives a link, showing a
        // question mark.
        return formatTag(QStringLiteral("<b><a href=\"%1\">").arg(link) + QStringLiteral("%1</a></b>"),
                   html(formatPlayer(value(nameTag))), QStringLiteral("<b>?</b>"))
            + formatTag(QStringLiteral(" %1"), html(value(eloTag)), QString())
            + formatTag(QStringLiteral(" (%1)"), html(value(country, QString())), QString());
    };
    QString header = side(TagWhite, TagWhiteElo, QStringLiteral("White"), QStringLiteral("WhiteCountry"))
        + QStringLiteral(" - ")
        + side(TagBlack, TagBlackElo, QStringLiteral("Black"), QStringLiteral("BlackCountry"));
    header += formatTag(QStringLiteral(" &nbsp;  <b>%1</b>"), html(value(TagResult)), QString());
    const QString event = eventLine(true);
    // eventLine(true) has already escaped its fields, so escaping the text again here would make
    // entities visible to the reader.
    if (!event.isEmpty())
        header += QStringLiteral("<br><i><a class=\"event\" href=\"Event\">%1</a></i>").arg(event);
    return header;
}

QString TagList::extraHtmlHeader() const
{
    // The second argument puts a literal %1 back into the translated text, giving " (annotated by
    // %1)" for formatTag to fill. Without an annotator the result is empty.
    const QString format
        = QStringLiteral(" (%1 %2)")
              .arg(QCoreApplication::translate("TagList", "annotated by"), QStringLiteral("%1"));
    return formatTag(format, html(formatPlayer(value(QStringLiteral("Annotator"), QString()))), QString());
}

// ---- StandardTags

const QList<QString> &StandardTags::standardTags()
{
    // The position plus one is the tag's code: Annotator is 1, Black is 2 and EventCategory is 46.
    // Inserting or sorting names would change the codes behind them, whereas a name added at the
    // end, as EventCategory stands outside the alphabetical order, leaves the others as they are.
    static const QList<QString> names = {
        QStringLiteral("Annotator"),
        QStringLiteral("Black"),
        QStringLiteral("BlackElo"),
        QStringLiteral("BlackNA"),
        QStringLiteral("BlackTeam"),
        QStringLiteral("BlackTeamCountry"),
        QStringLiteral("BlackTitle"),
        QStringLiteral("BlackType"),
        QStringLiteral("BlackUSCF"),
        QStringLiteral("Board"),
        QStringLiteral("Date"),
        QStringLiteral("ECO"),
        QStringLiteral("Event"),
        QStringLiteral("EventCountry"),
        QStringLiteral("EventDate"),
        QStringLiteral("EventRounds"),
        QStringLiteral("EventSponsor"),
        QStringLiteral("EventType"),
        QStringLiteral("FEN"),
        QStringLiteral("Mode"),
        QStringLiteral("NIC"),
        QStringLiteral("Opening"),
        QStringLiteral("PlyCount"),
        QStringLiteral("Result"),
        QStringLiteral("Round"),
        QStringLiteral("Section"),
        QStringLiteral("SetUp"),
        QStringLiteral("Site"),
        QStringLiteral("Source"),
        QStringLiteral("Stage"),
        QStringLiteral("SubVariation"),
        QStringLiteral("Termination"),
        QStringLiteral("Time"),
        QStringLiteral("TimeControl"),
        QStringLiteral("UTCDate"),
        QStringLiteral("UTCTime"),
        QStringLiteral("Variation"),
        QStringLiteral("White"),
        QStringLiteral("WhiteElo"),
        QStringLiteral("WhiteNA"),
        QStringLiteral("WhiteTeam"),
        QStringLiteral("WhiteTeamCountry"),
        QStringLiteral("WhiteTitle"),
        QStringLiteral("WhiteType"),
        QStringLiteral("WhiteUSCF"),
        QStringLiteral("EventCategory"),
    };
    return names;
}

const QHash<QString, int> &StandardTags::codes()
{
    static const QHash<QString, int> table = standardCodes();
    return table;
}

QHash<QString, int> StandardTags::standardCodes()
{
    QHash<QString, int> table;
    const QList<QString> &names = standardTags();
    // Codes start at 1 so that 0 is free to mean a name that is not in the list.
    for (int i = 0; i < names.size(); ++i)
        table.insert(names.at(i), i + 1);
    return table;
}

int StandardTags::standardCode(const QString &name)
{
    // The lookup is case-sensitive: "whiteelo" gives 0 unless toStandardSpelling has first turned
    // it into "WhiteElo".
    return codes().value(name, 0);
}

QList<int> StandardTags::standardCodes(const QList<QString> &names)
{
    QList<int> result;
    result.reserve(names.size());
    // Unknown names add a 0 instead of being skipped, so each code stays at the position of its
    // name.
    for (const QString &name : names)
        result += standardCode(name);
    return result;
}

QString StandardTags::standardTag(int code)
{
    const QList<QString> &names = standardTags();
    // Reverses standardCode; 0 and codes beyond the list give a null string.
    return (code >= 1 && code <= names.size()) ? names.at(code - 1) : QString();
}

QString StandardTags::toStandardSpelling(const QString &name)
{
    for (const QString &standard : standardTags()) {
        if (standard.compare(name, Qt::CaseInsensitive) == 0)
            return standard;
    }
    return name;
}

QList<QString> StandardTags::extraTags()
{
    static const QList<QString> extra = [] {
        const QList<QString> fixed = {
            QStringLiteral("Black"),
            QStringLiteral("BlackElo"),
            QStringLiteral("Date"),
            QStringLiteral("ECO"),
            QStringLiteral("Event"),
            QStringLiteral("EventDate"),
            QStringLiteral("FEN"),
            QStringLiteral("PlyCount"),
            QStringLiteral("Result"),
            QStringLiteral("Round"),
            QStringLiteral("Site"),
            QStringLiteral("White"),
            QStringLiteral("WhiteElo"),
        };
        QList<QString> names;
        // Drops the 13 names above and keeps the other 33 in list order. The lambda runs once, on
        // the first call.
        for (const QString &name : standardTags()) {
            if (!fixed.contains(name))
                names += name;
        }
        return names;
    }();
    return extra;
}

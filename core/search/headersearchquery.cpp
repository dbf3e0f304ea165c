/*
 * Compiles header items into SQL conditions and hands them over as one query. findGames feeds each
 * item to append, which picks a builder by the type of the tag in the column table. Conditions on
 * numbers and text hold "?" and add their parameters in the same step, in the same order; those on
 * names and game numbers hold the integers themselves and add none. A condition that cannot be
 * built clears m_valid, nothing sets it again, and findGames then returns a query without games.
 */
#include "headersearchquery.h"

#include <database.h>
#include <tagcache.h>

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

struct TagColumn
{
    int type;
    // The SQL text on the left of the comparison, pasted into the statement as it is.
    QString column;
};

// The one table of the tags a header query compares and their columns.
const QHash<QString, TagColumn> &tagColumns()
{
    using Q = HeaderSearchQuery;
    // Elo is an expression, the integer average of both ratings: 2401 and 2500 count as 2450.
    // Player and Players have no column of their own because they compare white and black
    // together. A tag absent here, such as Year, makes the query invalid.
    static const QHash<QString, TagColumn> table = {
        {QStringLiteral("ECO"), {Q::TextType, QStringLiteral("eco")}},
        {QStringLiteral("Round"), {Q::TextType, QStringLiteral("round")}},
        {QStringLiteral("Date"), {Q::IntegerType, QStringLiteral("date")}},
        {QStringLiteral("EventDate"), {Q::IntegerType, QStringLiteral("eventdate")}},
        {QStringLiteral("Result"), {Q::IntegerType, QStringLiteral("result")}},
        {QStringLiteral("Length"), {Q::IntegerType, QStringLiteral("length")}},
        {QStringLiteral("PlyCount"), {Q::IntegerType, QStringLiteral("length")}},
        {QStringLiteral("WhiteElo"), {Q::IntegerType, QStringLiteral("white_elo")}},
        {QStringLiteral("BlackElo"), {Q::IntegerType, QStringLiteral("black_elo")}},
        {QStringLiteral("White"), {Q::CacheType, QStringLiteral("white")}},
        {QStringLiteral("Black"), {Q::CacheType, QStringLiteral("black")}},
        {QStringLiteral("Event"), {Q::CacheType, QStringLiteral("event_id")}},
        {QStringLiteral("Site"), {Q::CacheType, QStringLiteral("site_id")}},
        {QStringLiteral("Id"), {Q::SpecialType, QStringLiteral("game_id")}},
        {QStringLiteral("NotId"), {Q::SpecialType, QStringLiteral("game_id")}},
        {QStringLiteral("Elo"), {Q::SpecialType, QStringLiteral("(white_elo + black_elo) / 2")}},
        {QStringLiteral("Player"), {Q::SpecialType, QString()}},
        {QStringLiteral("Players"), {Q::SpecialType, QString()}},
    };
    return table;
}

const QHash<QString, Tag> &nameTags()
{
    // These are the tags of CacheType in tagColumns(). A new one belongs in both tables, or
    // nameTag would look it up among the White names.
    static const QHash<QString, Tag> tags = {{QStringLiteral("White"), TagWhite},
        {QStringLiteral("Black"), TagBlack}, {QStringLiteral("Event"), TagEvent}, {QStringLiteral("Site"), TagSite}};
    return tags;
}

QString numberList(const QList<int> &numbers)
{
    QString text;
    text.reserve(7 * numbers.size());
    for (const int number : numbers) {
        if (!text.isEmpty())
            text += QLatin1Char(',');
        text += QString::number(number);
    }
    return text;
}

} // namespace

HeaderSearchQuery::HeaderSearchQuery(const TagCaches *caches)
    : m_caches(caches)
{ }

int HeaderSearchQuery::tagType(const QString &tag)
{
    return tagColumns().value(tag, TagColumn{NoType, QString()}).type;
}

QString HeaderSearchQuery::columnName(const QString &tag)
{
    return tagColumns().value(tag).column;
}

void HeaderSearchQuery::append(const HeaderSearchItem &item)
{
    switch (tagType(item.tag())) {
    case TextType:
        addTextQuery(item);
        break;
    case IntegerType:
        addIntegerQuery(item);
        break;
    case CacheType:
        addCacheQuery(item);
        break;
    case SpecialType:
        addSpecialQuery(item);
        break;
    default:
        m_valid = false;
    }
}

void HeaderSearchQuery::addIntegerQuery(const HeaderSearchItem &item)
{
    m_conditions.append(columnName(item.tag()) + item.toSql());
    // Bound in the order toSql() writes its "?": Elo "2200-2400" binds 2200, then 2400.
    for (const QString &value : item.values())
        m_parameters.append(value.toInt());
}

void HeaderSearchQuery::addTextQuery(const HeaderSearchItem &item)
{
    m_conditions.append(columnName(item.tag()) + item.toSql());
    for (const QString &value : item.values())
        m_parameters.append(value);
}

QList<int> HeaderSearchQuery::nameIds(Tag tag, const QStringList &names, HeaderSearchItem::HeaderMatchTypes flags) const
{
    // Without caches no name can be resolved, which callers see as no match.
    if (!m_caches)
        return {};
    const TagCache &cache = m_caches->cache(tag);
    QList<int> ids;
    for (const QString &name : names) {
        if (flags.testFlag(HeaderSearchItem::ExactMatch)) {
            const int id = cache.indexOf(name);
            if (id >= 0)
                ids.append(id);
        } else {
            ids += cache.find(name);
        }
    }
    // Several names can lead to the same id. std::unique drops only neighbours, so the sort has to
    // come first: 7, 3, 7 becomes 3, 7.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

Tag HeaderSearchQuery::nameTag(const QString &tag)
{
    return nameTags().value(tag, TagWhite);
}

QString HeaderSearchQuery::cacheToSql(
    Tag tag, const QStringList &names, HeaderSearchItem::HeaderMatchTypes flags) const
{
    const QList<int> ids = nameIds(tag, names, flags);
    const bool negated = flags.testFlag(HeaderSearchItem::NegatedMatch);
    // The empty text is the signal for no match, which callers must check before they append
    // anything.
    if (ids.isEmpty())
        return QString();
    // Id 7 gives "=7" or "<>7"; ids 3 and 7 give " IN (3,7)" or " NOT IN (3,7)", ready to follow a
    // column name.
    if (ids.size() == 1)
        return (negated ? QStringLiteral("<>") : QStringLiteral("=")) + QString::number(ids.first());
    return QStringLiteral("%1 IN (").arg(negated ? QStringLiteral(" NOT") : QString()) + numberList(ids)
        + QLatin1Char(')');
}

void HeaderSearchQuery::addCacheQuery(const HeaderSearchItem &item)
{
    const QString comparison = cacheToSql(nameTag(item.tag()), item.values(), item.matchType());
    if (comparison.isEmpty()) {
        m_valid = false;
        return;
    }
    m_conditions.append(columnName(item.tag()) + comparison);
}

bool HeaderSearchQuery::addIdQuery(const HeaderSearchItem &item)
{
    QList<int> numbers;
    // All parts are parsed before anything is appended, so a bad one leaves the conditions
    // untouched. Even an empty text yields one part, which fails to parse, so the number list is
    // never empty.
    for (const QString &part : item.value().split(QLatin1Char(','))) {
        bool ok = false;
        const int number = part.trimmed().toInt(&ok);
        if (!ok)
            return false;
        numbers.append(number);
    }
    const bool excluded = item.tag() == QLatin1String("NotId");
    m_conditions.append(QStringLiteral("game_id %1 (").arg(excluded ? QStringLiteral("NOT IN") : QStringLiteral("IN"))
        + numberList(numbers) + QLatin1Char(')'));
    return true;
}

void HeaderSearchQuery::addSpecialQuery(const HeaderSearchItem &item)
{
    const QString tag = item.tag();
    if (tag == QLatin1String("Id") || tag == QLatin1String("NotId")) {
        if (!addIdQuery(item))
            m_valid = false;
    } else if (tag == QLatin1String("Elo")) {
        addIntegerQuery(item);
    } else if (tag == QLatin1String("Player")) {
        if (!addPlayerQuery(item.values(), item.matchType()))
            m_valid = false;
    } else if (tag == QLatin1String("Players")) {
        const QString value = item.value();
        // The whole value is tried as one name first, because a name may contain a hyphen. A
        // second try is possible since addPlayerQuery appends nothing when it fails; "A-B" then
        // means A as White and B as Black.
        if (addPlayerQuery(QStringList{value}, item.matchType()))
            return;
        const qsizetype dash = value.indexOf(QLatin1Char('-'));
        if (dash < 0 || !addPlayersQuery(value.left(dash), value.mid(dash + 1), item.matchType()))
            m_valid = false;
    }
}

bool HeaderSearchQuery::addPlayerQuery(const QStringList &names, HeaderSearchItem::HeaderMatchTypes flags)
{
    // The ids are looked up under TagWhite but compared with both columns, which relies on both
    // colours sharing the same ids.
    const QString comparison = cacheToSql(TagWhite, names, flags);
    if (comparison.isEmpty())
        return false;
    const bool negated = flags.testFlag(HeaderSearchItem::NegatedMatch);
    // Id 7 gives "(white =7 OR black =7)", or negated "(white <>7 AND black <>7)", as neither side
    // may then be the player. The parentheses keep the OR apart from the AND that joins the
    // conditions.
    m_conditions.append(QStringLiteral("(white %1 %2 black %1)")
                            .arg(comparison, negated ? QStringLiteral("AND") : QStringLiteral("OR")));
    return true;
}

bool HeaderSearchQuery::addPlayersQuery(
    const QString &white, const QString &black, HeaderSearchItem::HeaderMatchTypes flags)
{
    // Both names are resolved first, so an unknown one does not leave half a pairing behind.
    const QString whiteComparison = cacheToSql(TagWhite, QStringList{white}, flags);
    const QString blackComparison = cacheToSql(TagBlack, QStringList{black}, flags);
    if (whiteComparison.isEmpty() || blackComparison.isEmpty())
        return false;
    // The opposite of "white is 3 and black is 7" is "white is not 3 or black is not 7", hence the
    // OR. The plain form is two conditions, which sql() joins with AND.
    if (flags.testFlag(HeaderSearchItem::NegatedMatch)) {
        m_conditions.append(QStringLiteral("(white%1 OR black%2)").arg(whiteComparison, blackComparison));
    } else {
        m_conditions.append(QStringLiteral("white") + whiteComparison);
        m_conditions.append(QStringLiteral("black") + blackComparison);
    }
    return true;
}

GameSetQuery HeaderSearchQuery::findGames(Database *database, const QList<HeaderSearchItem> &items)
{
    if (!database->canRead())
        return GameSetQuery(database);
    HeaderSearchQuery query(&database->tagCache());
    for (const HeaderSearchItem &item : items)
        query.append(item);
    // Without any condition the statement would end in a bare WHERE, so an empty list of items
    // yields no game either.
    if (query.isEmpty() || !query.isValid())
        return GameSetQuery(database);
    return GameSetQuery(database, QStringLiteral("SELECT game_id FROM games WHERE ") + query.sql(), query.parameters());
}

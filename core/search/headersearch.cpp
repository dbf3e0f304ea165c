/*
 * Turns query text into conditions and tests them against a set of games in up to two passes.
 * setQuery() sorts the tokens into two lists, one for the header fields and one for the
 * signatures, and writes the description. search() runs doSearch() with the colours as given and,
 * where colours are ignored and matter, once more with them exchanged on the games still left.
 * Within a pass the set shrinks in a fixed order: SQL rows, then the columns in memory, then the
 * signatures. The columns can disappear between two steps, so they are asked for again just before
 * use, with SQL as the fallback.
 */
#include "headersearch.h"
#include "headersearchquery.h"
#include "signaturepass.h"

#include <database.h>
#include <gamecolumns.h>
#include <filterdescription.h>

#include <gamesignature.h>
#include <indexfile.h>
#include <partialdate.h>

#include <QHash>

#include <algorithm>

namespace {

// A tag found here goes to the signature conditions in setQuery(), any other tag to m_conditions.
// The table is built on the first call and shared by later ones.
const QHash<QString, SignatureTag> &signatureTags()
{
    static const QHash<QString, SignatureTag> tags = {{QStringLiteral("WhiteElo"), WhiteEloTag},
        {QStringLiteral("BlackElo"), BlackEloTag}, {QStringLiteral("Elo"), EloTag},
        {QStringLiteral("Result"), ResultTag}, {QStringLiteral("Year"), YearTag}};
    return tags;
}

// Text that is no integer gives 0, and so does the empty text of a missing value, which lets
// formatDates() read two dates without checking that both are there.
int integerOf(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

} // namespace

HeaderSearch::HeaderSearch(QObject *parent)
    : Search(parent)
{ }

QString HeaderSearch::indexNotReady()
{
    return tr("Search index is not ready yet");
}

// The tokens "1", "-", "0" become "1-" and "0". A "-" with nothing before it stays a token of its
// own.
QStringList HeaderSearch::splitQuery(const QString &query) const
{
    QStringList tokens;
    for (const QString &token : Search::splitQuery(query)) {
        if (token == QLatin1String("-") && !tokens.isEmpty())
            tokens.last() += token;
        else
            tokens.append(token);
    }
    return tokens;
}

// Replaces both condition lists, so conditions made with addCondition() have to be added after
// this call. Tokens that give no valid item are dropped without an error.
void HeaderSearch::setQuery(const QString &query)
{
    m_conditions.clear();
    m_signatureConditions.clear();
    const QStringList tokens = splitQuery(query);
    // A token "0" or "1" marks the query as a game between named players. The first bare player
    // then becomes White and later ones Black, and since the text does not settle who had which
    // colour, the search is also made with colours exchanged.
    const bool pairing = tokens.contains(QStringLiteral("0")) || tokens.contains(QStringLiteral("1"));
    // Index in m_conditions of the condition that collects the values of a tag. The indexes hold
    // only while the list is unsorted, which is why the sort comes after the loop.
    QHash<QString, int> positions;
    QMap<QString, QString> parts;
    for (const QString &token : tokens) {
        if (token == QLatin1String("ignorecolor")) {
            m_ignoreColors = true;
            continue;
        }
        HeaderSearchItem item = HeaderSearchItem::fromString(token);
        if (!item.isValid())
            continue;
        if (pairing && item.tag() == QLatin1String("Player")) {
            const bool hasWhite = std::any_of(m_conditions.cbegin(), m_conditions.cend(),
                [](const HeaderSearchItem &c) { return c.tag() == QLatin1String("White"); });
            item.setTag(hasWhite ? QStringLiteral("Black") : QStringLiteral("White"));
            m_ignoreColors = true;
        }
        const QString tag = item.tag();
        if (signatureTags().contains(tag)) {
            m_signatureConditions.append(SignatureQuery(signatureTags().value(tag), item.values(), item.isNegated()));
        } else if (tag == QLatin1String("Player") || !positions.contains(tag)) {
            // Each Player token stays a condition of its own, so two of them ask for games that
            // meet both. Values of another repeated tag join the first condition of that tag
            // below.
            positions.insert(tag, int(m_conditions.size()));
            m_conditions.append(item);
        } else {
            m_conditions[positions.value(tag)].append(item);
        }
        // The description keeps the first value of a tag. A second Player replaces the entry of
        // the first with one "Players" text that names both.
        if (!parts.contains(tag)) {
            parts.insert(tag, queryValue(item));
        } else if (tag == QLatin1String("Player")) {
            parts.insert(QStringLiteral("Players"),
                tr("%1 vs. %2", "Player A versus Player B, any colors").arg(parts.value(tag), item.value()));
            parts.remove(tag);
        }
    }
    m_description = readableDescription(parts);
    std::stable_sort(m_conditions.begin(), m_conditions.end());
}

// The description made by setQuery() does not change. Sorting again keeps the order that
// setQuery() left, and the stable sort keeps equal items in the order they were added.
void HeaderSearch::addCondition(const HeaderSearchItem &item)
{
    m_conditions.append(item);
    std::stable_sort(m_conditions.begin(), m_conditions.end());
}

// An estimate that does not look at the set. Header conditions count twice when colours are
// ignored, for the second pass: three of them and one signature condition give 100 + 6 + 1 = 107.
int HeaderSearch::cost(const GameSet &) const
{
    return 100 + (m_ignoreColors ? 2 : 1) * int(m_conditions.size()) + int(m_signatureConditions.size());
}

GameSet HeaderSearch::search(const GameSet &set)
{
    // Only signature conditions need the index, so a query without them runs even while the index
    // is incomplete.
    if (!m_signatureConditions.isEmpty() && !set.database()->isIndexAvailable()) {
        // The signatures of games not indexed yet are empty: testing them would lose games.
        setError(indexNotReady());
        return GameSet(set.database());
    }
    GameSet result = doSearch(set);
    // When no condition depends on colour, exchanging the colours would ask the same question
    // again, so the second pass is left out.
    const bool colored = std::any_of(m_conditions.cbegin(), m_conditions.cend(),
                             [](const HeaderSearchItem &c) { return !c.isColorNeutral(); })
        || std::any_of(m_signatureConditions.cbegin(), m_signatureConditions.cend(),
            [](const SignatureQuery &c) { return !c.isColorNeutral(); });
    if (m_ignoreColors && colored) {
        // The games already found leave the set first: the second pass has less to test and cannot
        // append a game twice.
        GameSet rest = set;
        rest.remove(result);
        // Both lists are exchanged together so that they describe the same colouring. The members
        // stay exchanged after the search, and the next search starts from that colouring.
        for (HeaderSearchItem &condition : m_conditions)
            condition.reverseColor();
        for (SignatureQuery &condition : m_signatureConditions)
            condition.reverseColor();
        result.append(doSearch(rest));
    }
    result.setPositions(set);
    result.setDescription(FilterDescription(FilterDescription::CustomText, m_description));
    return result;
}

// Each step works on the result of the one before, and a step without conditions is left out. With
// no conditions at all the set comes back unchanged.
GameSet HeaderSearch::doSearch(const GameSet &set)
{
    Database *database = set.database();
    GameSet result = set;
    QList<HeaderSearchItem> conditions = m_conditions;
    // The conditions on ECO texts, dates and names are tested on the database's columns in
    // memory where it has them: the SQL would read every row for most of them.
    QList<HeaderSearchItem> columnConditions;
    // This only asks whether columns exist now, to decide which conditions SQL must take. They are
    // not held while the rows are read, so the answer is checked again below.
    if (database && database->canRead() && database->memoryPass().columns()) {
        std::copy_if(conditions.cbegin(), conditions.cend(), std::back_inserter(columnConditions), isColumnCondition);
        conditions.removeIf(isColumnCondition);
    }
    if (!conditions.isEmpty())
        result = searchRows(set, conditions);
    if (!columnConditions.isEmpty()) {
        bool tested = false;
        {
            // The pass is held while the columns are read and ends with this block, before a
            // fallback query starts.
            const MemoryPass memory = database->memoryPass();
            if (memory.columns()) {
                // The last argument is true when no SQL ran before: the columns then have to
                // supply the number order that the query would have given.
                result = searchColumns(result, *memory.columns(), columnConditions, conditions.isEmpty());
                tested = true;
            }
        }
        // The columns went after the rows were read (a clean-up began, another program wrote
        // the file): the SQL answers their conditions.
        if (!tested)
            result = searchRows(result, columnConditions);
    }
    // Runs last, so that only games which met the header conditions are tested.
    if (!m_signatureConditions.isEmpty())
        result = searchSignatures(result);
    return result;
}

// Takes the conditions by value because the game-number condition is added to them. The games come
// back in the order of the query, not in that of the set.
GameSet HeaderSearch::searchRows(const GameSet &set, QList<HeaderSearchItem> conditions) const
{
    if (set.isFull())
        return HeaderSearchQuery::findGames(set.database(), conditions).exec();
    // An invalid item means that the set lacks none of the numbers it was made for. Nothing is
    // added to the query then, but newer games still have to be taken out below.
    const HeaderSearchItem ids = idQuery(set);
    if (ids.isValid())
        conditions.append(ids);
    const GameSet found = HeaderSearchQuery::findGames(set.database(), conditions).exec();
    if (ids.tag() == QLatin1String("Id"))
        return found;
    // The numbers the set lacks leave in the games added since it was made, none of its own.
    QList<int> games;
    for (const int game : found) {
        // If the set was made for 1000 games and lacks 3 and 7, excluding those two would still
        // let a later game 1001 through. The comparison with 1000 drops it.
        if (game <= set.databaseSize())
            games.append(game);
    }
    return GameSet(set.database(), games);
}

// Apart from ECO, a tag listed here needs its own case in columnTest(), which treats a tag it does
// not recognise as Site. Tags not listed, such as EventDate, stay with the SQL.
bool HeaderSearch::isColumnCondition(const HeaderSearchItem &item)
{
    static const QStringList tags = {QStringLiteral("ECO"), QStringLiteral("Date"), QStringLiteral("White"),
        QStringLiteral("Black"), QStringLiteral("Event"), QStringLiteral("Site"), QStringLiteral("Player"),
        QStringLiteral("Players")};
    return tags.contains(item.tag());
}

namespace {

// Name ids as a table of flags, looked up by id.
class IdSet
{
public:
    // The ids must be in ascending order, because the last one sets the size of the table: 2, 5, 9
    // give ten flags. Negative ids are passed over, and an empty list gives a set that contains
    // nothing.
    explicit IdSet(const QList<int> &ids)
    {
        if (!ids.isEmpty() && ids.last() >= 0)
            m_flags.assign(size_t(ids.last()) + 1, false);
        for (const int id : ids) {
            if (id >= 0)
                m_flags[size_t(id)] = true;
        }
    }
    bool contains(int id) const { return id >= 0 && size_t(id) < m_flags.size() && m_flags[size_t(id)]; }

private:
    std::vector<bool> m_flags;
};

// An integer comparison as the SQL makes it: the values read as integers, one of them or
// the range between two.
class IntegerTest
{
public:
    // An item without a value list is a range. Text that is no number is read as 0 by toInt().
    explicit IntegerTest(const HeaderSearchItem &item)
        : m_isRange(item.valueList().isEmpty())
        , m_from(item.from().toInt())
        , m_to(item.to().toInt())
    {
        for (const QString &value : item.valueList())
            m_values.push_back(value.toInt());
    }
    // Both ends belong to the range: from 10 to 20 accepts 10 and 20 but not 21.
    bool matches(qint64 value) const
    {
        return m_isRange ? value >= m_from && value <= m_to
                         : std::find(m_values.cbegin(), m_values.cend(), value) != m_values.cend();
    }

private:
    bool m_isRange;
    qint64 m_from;
    qint64 m_to;
    std::vector<qint64> m_values;
};

// One date or name condition over a game's header columns, as its SQL compares them.
struct ColumnTest
{
    // Player accepts a name on either side of the board, while Pair needs one name as White and
    // the other as Black.
    enum Column { Date, White, Black, Event, Site, Player, Pair };
    Column column;
    HeaderSearchItem item;
    IdSet ids;
    // Filled for Pair only, where ids holds the White names; the other kinds leave it empty.
    IdSet blackIds;
    IntegerTest dates;

    bool matches(const GameColumns::Header &header) const
    {
        // Negation turns round the whole test of a column. A negated Player passes only when
        // neither side has the name, a negated Pair whenever at least one side differs.
        const bool negated = item.isNegated();
        switch (column) {
        case Date:
            return dates.matches(header.date) != negated;
        case White:
            return ids.contains(header.white) != negated;
        case Black:
            return ids.contains(header.black) != negated;
        case Event:
            return ids.contains(header.event) != negated;
        case Site:
            return ids.contains(header.site) != negated;
        case Player:
            return (ids.contains(header.white) || ids.contains(header.black)) != negated;
        case Pair:
            return (ids.contains(header.white) && blackIds.contains(header.black)) != negated;
        }
        return false;
    }
};

// The test of a date or name condition; false when a name matches no stored name, which the
// SQL answers with no game.
bool columnTest(const HeaderSearchQuery &names, const HeaderSearchItem &item, std::vector<ColumnTest> &tests)
{
    const QString tag = item.tag();
    const auto flags = item.matchType();
    if (tag == QLatin1String("Date")) {
        tests.push_back({ColumnTest::Date, item, IdSet({}), IdSet({}), IntegerTest(item)});
        return true;
    }
    if (tag == QLatin1String("Player") || tag == QLatin1String("Players")) {
        // "Players" names one player (whose name may hold "-") or else a White-Black pair.
        const QStringList one = tag == QLatin1String("Player") ? item.values() : QStringList{item.value()};
        // The ids found under TagWhite are later compared with both header.white and header.black,
        // so this relies on the two colours sharing one numbering of names.
        const QList<int> ids = names.nameIds(TagWhite, one, flags);
        if (!ids.isEmpty()) {
            tests.push_back({ColumnTest::Player, item, IdSet(ids), IdSet({}), IntegerTest(item)});
            return true;
        }
        // Reached only when the whole text is not a known name, so a name containing "-" is not
        // cut apart. Otherwise the first "-" divides it: "Smith-Jones" asks for Smith as White and
        // Jones as Black.
        const qsizetype dash = item.value().indexOf(QLatin1Char('-'));
        if (tag == QLatin1String("Player") || dash < 0)
            return false;
        const QList<int> white = names.nameIds(TagWhite, {item.value().left(dash)}, flags);
        const QList<int> black = names.nameIds(TagBlack, {item.value().mid(dash + 1)}, flags);
        if (white.isEmpty() || black.isEmpty())
            return false;
        tests.push_back({ColumnTest::Pair, item, IdSet(white), IdSet(black), IntegerTest(item)});
        return true;
    }
    const QList<int> ids = names.nameIds(HeaderSearchQuery::nameTag(tag), item.values(), flags);
    if (ids.isEmpty())
        return false;
    const ColumnTest::Column column = tag == QLatin1String("White") ? ColumnTest::White
        : tag == QLatin1String("Black")                            ? ColumnTest::Black
        : tag == QLatin1String("Event")                            ? ColumnTest::Event
                                                                   : ColumnTest::Site;
    tests.push_back({column, item, IdSet(ids), IdSet({}), IntegerTest(item)});
    return true;
}

} // namespace

// Prepares all the tests first and then walks the set once. A single name without a match ends the
// search with an empty set before any game is looked at.
GameSet HeaderSearch::searchColumns(
    const GameSet &set, const GameColumns &columns, const QList<HeaderSearchItem> &conditions, bool inNumberOrder)
{
    // Each distinct ECO text is compared once.
    QList<HeaderSearchItem> ecoConditions;
    std::vector<ColumnTest> tests;
    const HeaderSearchQuery names(set.database() ? &set.database()->tagCache() : nullptr);
    for (const HeaderSearchItem &item : conditions) {
        if (item.tag() == QLatin1String("ECO"))
            ecoConditions.append(item);
        else if (!columnTest(names, item, tests))
            return GameSet(set.database());
    }
    // One answer per text code, so that a game needs only a lookup by its code. Without ECO
    // conditions every code stays accepted.
    QList<bool> accepted(columns.textCount(), true);
    if (!ecoConditions.isEmpty()) {
        for (int code = 0; code < columns.textCount(); ++code) {
            // The code for a missing text is passed on as such, which lets matchesText() tell it
            // from a text that is stored but empty.
            accepted[code] = std::all_of(ecoConditions.cbegin(), ecoConditions.cend(), [&columns, code](const HeaderSearchItem &c) {
                return c.matchesText(columns.text(quint16(code)), code == GameColumns::NullText);
            });
        }
    }
    QList<int> games;
    const int size = columns.size();
    for (const int game : set) {
        // Numbers the columns do not cover are left out. This has to come before code() and
        // header() are asked for the game.
        if (game < 1 || game > size || !accepted.at(columns.code(game)))
            continue;
        const GameColumns::Header &header = columns.header(game);
        if (std::all_of(tests.cbegin(), tests.cend(), [&header](const ColumnTest &test) { return test.matches(header); }))
            games.append(game);
    }
    // In place of the SQL it stands for, whose rows come in number order once each.
    if (inNumberOrder && !set.isStrictlyAscending()) {
        // unique() removes only equal neighbours, so the sort must come first: 7, 3, 7 becomes 3,
        // 7, 7 and then 3, 7.
        std::sort(games.begin(), games.end());
        games.erase(std::unique(games.begin(), games.end()), games.end());
    }
    return GameSet(set.database(), games);
}

// Keeps the order of the searched set on both paths, since each walks the set from start to end.
GameSet HeaderSearch::searchSignatures(const GameSet &set) const
{
    Database *database = set.database();
    const MemoryPass memory = database->memoryPass();
    const IndexFile &index = memory.index();
    // Year and result conditions alone are asked once per year and result and answered from
    // two bytes per game.
    if (std::all_of(m_signatureConditions.cbegin(), m_signatureConditions.cend(),
            [](const SignatureQuery &c) { return c.isYearOrResultTest(); })) {
        // The low byte of a code holds the year and the bits above it the result. Code 733 is 2 *
        // 256 + 221, which means result 2 and year 221 + 1799 = 2020; a year byte of 0 means no
        // year.
        std::vector<bool> accepted(IndexFile::YearResultCodes);
        for (int code = 0; code < IndexFile::YearResultCodes; ++code) {
            const int year = code & 0xFF;
            GameSignature signature;
            // The ratings can be 0 here, because this path is taken only when no condition looks
            // at anything but year and result.
            signature.setMetadata(Result(code >> 8), 0, 0, year == 0 ? 0 : year + 1799);
            accepted[size_t(code)] = isSignatureMatch(signature);
        }
        const QList<quint16> &codes = index.summaries();
        const qsizetype indexed = codes.size();
        QList<int> games;
        for (const int game : set) {
            // The summaries start at game 1, hence the -1. A game outside them is judged by code
            // 0, which has neither a year nor a result value.
            if (accepted[game >= 1 && game <= indexed ? codes.at(game - 1) & IndexFile::YearResultMask : 0])
                games.append(game);
        }
        return GameSet(database, games);
    }
    // The answers belong to places in the set, not to game numbers, so matches[i] must be read
    // together with set[i].
    const std::vector<quint8> matches = SignaturePass::answers(
        set, index, [this](int, const GameSignature &signature) { return isSignatureMatch(signature); });
    QList<int> games;
    for (qint64 i = 0; i < set.size(); ++i) {
        if (matches[size_t(i)])
            games.append(set[i]);
    }
    return GameSet(database, games);
}

bool HeaderSearch::isSignatureMatch(const GameSignature &signature) const
{
    return std::all_of(m_signatureConditions.cbegin(), m_signatureConditions.cend(),
        [&signature](const SignatureQuery &condition) { return condition.matches(signature); });
}

// Names whichever side keeps the list short. Of 1000 games, a set of 601 is described by the 399
// it lacks, a set of 600 by its own numbers. searchRows() tells the cases apart by the tag.
HeaderSearchItem HeaderSearch::idQuery(const GameSet &set) const
{
    if (set.size() > set.databaseSize() * 6 / 10) {
        const GameSet outside = set.complement();
        // A set of every game the database held when it was made lacks no number.
        if (outside.isEmpty())
            return HeaderSearchItem();
        return HeaderSearchItem(QStringLiteral("NotId"), outside.toString(QString(), QString()));
    }
    return HeaderSearchItem(QStringLiteral("Id"), set.toString(QString(), QString()));
}

// ECO codes are joined as a range with "-", values without a form of their own with "/".
QString HeaderSearch::queryValue(const HeaderSearchItem &item) const
{
    const QString tag = item.tag();
    if (tag == QLatin1String("ECO"))
        return item.values().join(QLatin1Char('-'));
    if (tag == QLatin1String("Date") || tag == QLatin1String("EventDate"))
        return formatDates(item.values());
    if (tag == QLatin1String("White") || tag == QLatin1String("Black") || tag == QLatin1String("Player")
        || tag == QLatin1String("Players"))
        return formatPlayers(item.values());
    return item.values().join(QLatin1Char('/'));
}

// Puts the part after the first comma in front: "Smith, John" becomes "John Smith". A name without
// a comma stays as it is.
QString HeaderSearch::formatPlayers(const QStringList &names) const
{
    QStringList readable;
    for (const QString &name : names) {
        const qsizetype comma = name.indexOf(QLatin1Char(','));
        readable.append(comma < 0 ? name : name.mid(comma + 1).trimmed() + QLatin1Char(' ') + name.left(comma).trimmed());
    }
    return readable.join(tr(" and "));
}

// A single date is shown as its year alone, even when it also has a month and day.
QString HeaderSearch::formatDates(const QStringList &dates) const
{
    if (dates.size() == 1)
        return QString::number(PartialDate::fromInt(integerOf(dates.first())).year());
    const PartialDate first = PartialDate::fromInt(integerOf(dates.value(0)));
    const PartialDate second = PartialDate::fromInt(integerOf(dates.value(1)));
    // Two different years are enough to describe the range, as in "1990-1995". Full dates appear
    // only within one year, and only if the first has both month and day; otherwise that year
    // stands alone.
    if (first.year() != second.year())
        return QStringLiteral("%1-%2").arg(first.year()).arg(second.year());
    if (first.year() && first.month() && first.day())
        return QStringLiteral("%1-%2").arg(first.toShortString(7), second.toShortString(7));
    return QString::number(first.year());
}

// Builds the text from pieces in a fixed order, whatever the order of the query. Of the player
// tags only the first that applies is used, with White and Black together before either alone.
QString HeaderSearch::readableDescription(const QMap<QString, QString> &parts) const
{
    QStringList pieces;
    const auto has = [&parts](const char *tag) { return parts.contains(QLatin1String(tag)); };
    const auto part = [&parts](const char *tag) { return parts.value(QLatin1String(tag)); };
    if (has("White") && has("Black"))
        pieces << QStringLiteral("%1-%2").arg(part("White"), part("Black"));
    else if (has("White"))
        pieces << tr("%1 as White", "%1 is a player name").arg(part("White"));
    else if (has("Black"))
        pieces << tr("%1 as Black", "%1 is a player name").arg(part("Black"));
    else if (has("Player"))
        pieces << part("Player");
    else if (has("Players"))
        pieces << part("Players");
    if (has("Result")) {
        pieces << QStringLiteral(",");
        const QString result = part("Result");
        if (result == QLatin1String("1"))
            pieces << tr("White wins", "after player name if given");
        else if (result == QLatin1String("2"))
            pieces << tr("Draws", "after player name if given");
        else if (result == QLatin1String("3"))
            pieces << tr("Black wins", "after player name if given");
        else if (result == QLatin1String("0"))
            pieces << tr("unfinished games");
    }
    // The commas are pieces of their own, added without checking whether anything stands before
    // them; the clean-up at the end depends on that.
    for (const char *tag : {"Event", "Site"}) {
        if (has(tag))
            pieces << QStringLiteral(",") << part(tag);
    }
    for (const char *tag : {"EventDate", "Date", "Year"}) {
        if (has(tag))
            pieces << part(tag);
    }
    if (has("ECO"))
        pieces << QStringLiteral(",") << tr("ECO:%1").arg(part("ECO"));
    if (has("Annotator"))
        pieces << QStringLiteral(",") << tr("Annotated by %1").arg(part("Annotator"));
    QString text = pieces.join(QLatin1Char(' '));
    // Joining with spaces leaves one before each comma, which goes here. A comma at the very start
    // is removed as well: ", White wins" becomes "White wins" once trimmed.
    text.replace(QLatin1String(" ,"), QLatin1String(","));
    if (text.startsWith(QLatin1Char(',')))
        text.remove(0, 1);
    return text.trimmed();
}

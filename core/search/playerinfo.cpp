/*
 * Gathers the figures in one pass over the game rows: update() resets the fields, picks the
 * player's or the whole database's query, tallies results, openings, ratings and dates, then
 * builds the result rows and emits the signal of that mode. The getters only read what the last
 * update() left, so after setName() the old figures stay until update() is called. The opening
 * tallies are keyed by an index into EcoRange::openings() of a colour, and rows must be built with
 * the list of that same colour.
 */
#include "playerinfo.h"
#include "search.h"

#include <databasequery.h>
#include <ecorange.h>

#include <algorithm>

namespace {

// Only marked for translation here; tr() looks it up at run time. currentMode() accepts the
// translated and the plain form, so either name selects the database.
const char *const databaseName = QT_TRANSLATE_NOOP("PlayerInfo", "[Database]");

constexpr int column(DatabaseQuery::Index index)
{
    return DatabaseQuery::column(index);
}

// Swaps the two decisive results for Black; a draw or an unknown result stays as it is.
Result fromSide(Result result, Color color)
{
    if (color == Black && result == WhiteWins)
        return BlackWins;
    if (color == Black && result == BlackWins)
        return WhiteWins;
    return result;
}

} // namespace

PlayerResult PlayerResults::find(const QString &description) const
{
    for (const PlayerResult &row : *this) {
        if (row.description == description)
            return row;
    }
    return {};
}

PlayerInfo::PlayerInfo(Database *database, QObject *parent)
    : QObject(parent)
    , m_database(database)
{
    // No figures are gathered yet: this object needs setName() and update() first.
    reset();
}

PlayerInfo::PlayerInfo(Database *database, const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_database(database)
{
    update();
}

void PlayerInfo::reset()
{
    m_results.clear();
    m_whiteOpenings.clear();
    m_blackOpenings.clear();
    m_ratings.clear();
    // The limits start at the wrong ends, so that the first rating or date taken replaces both.
    // Values still standing at these limits mean that none was found, which formattedRating() and
    // dateRange() test for.
    m_lowest = 99999;
    m_highest = 0;
    m_firstDate.setYear(9999);
    m_lastDate.setYear(1);
}

PlayerInfo::Mode PlayerInfo::currentMode() const
{
    return m_name == tr(databaseName) || m_name == QLatin1String(databaseName) ? DatabaseMode : PlayerMode;
}

void PlayerInfo::update()
{
    m_hasRatings = false;
    reset();
    if (currentMode() == DatabaseMode) {
        updateDatabase();
        emit statisticsUpdated();
    } else {
        updatePlayer();
        emit playerUpdated();
    }
}

void PlayerInfo::takeDate(const PartialDate &date)
{
    // Keeps unknown years, which read as 0, from becoming the first date.
    if (date.year() <= 1000)
        return;
    m_firstDate = std::min(m_firstDate, date);
    m_lastDate = std::max(m_lastDate, date);
}

void PlayerInfo::updatePlayer()
{
    // One statement over the player's games in game order, found through the name indexes
    // by the player's number (the name only selects that number, it never becomes SQL). The
    // list of numbers is searched in order, so the rows come sorted without a sort.
    const int player = m_database->canRead() ? m_database->tagCache().players().indexOf(m_name) : -1;
    // Each field read in the loop needs its column here. Black's number is not fetched, as a game
    // that is not the player's as White must be his as Black.
    const int columns = column(DatabaseQuery::WhiteIdIndex) | column(DatabaseQuery::ResultIndex)
        | column(DatabaseQuery::DateIndex) | column(DatabaseQuery::EventDateIndex)
        | column(DatabaseQuery::WhiteEloIndex) | column(DatabaseQuery::BlackEloIndex)
        | column(DatabaseQuery::EcoIndex) | column(DatabaseQuery::LengthIndex);
    // Both arrays are indexed by Color.
    Results tally[2];
    QMap<int, Results> openingTallies[2];
    DatabaseQuery query(m_database->connection());
    // An unknown player has the number -1: the query is then not run, and the row for all games is
    // still written, with zero games. The subquery may name a game twice if the player has both
    // sides, but IN returns its row once, and the loop counts it for White.
    const bool found = player >= 0
        && query.exec(DatabaseQuery::selectStatement(columns)
                + QStringLiteral(" WHERE game_id IN (SELECT game_id FROM games WHERE white=? "
                                 "UNION ALL SELECT game_id FROM games WHERE black=?) ORDER BY game_id"),
            columns, {player, player});
    while (found && query.next()) {
        const Color color = query.whiteId() == player ? White : Black;
        const Result result = fromSide(query.result(), color);
        tally[color].add(result);
        takeDate(query.date());
        const int elo = query.elo(color);
        // A rating of 0 means unknown and would otherwise become the lowest.
        if (elo != 0) {
            m_lowest = std::min(m_lowest, elo);
            m_highest = std::max(m_highest, elo);
            // The event's date goes before the game's in choosing the rating period. Insert
            // replaces an earlier entry, so of several games in one period the one with the
            // highest game number sets the rating.
            const PartialDate date = query.eventDate().year() != 0 ? query.eventDate() : query.date();
            if (date.year() != 0)
                m_ratings.insert(fideList(date.date()), elo);
        }
        // Games of one or two plies count in the totals but not under an opening.
        if (query.plyCount() > 2) {
            // The first three characters of the code are looked up; a code outside the list gives
            // -1 and is left out of the openings.
            const int opening = EcoRange::openings(color).indexOf(query.eco().left(3));
            if (opening >= 0)
                openingTallies[color][opening].add(result);
        }
    }
    const QString white = nameQuery(QStringLiteral("White"), m_name);
    const QString black = nameQuery(QStringLiteral("Black"), m_name);
    m_results.append(
        {tr("All games"), tally[White] + tally[Black], QStringLiteral("ignorecolor ") + white, {}});
    if (tally[White].games() > 0)
        m_results.append({tr("White"), tally[White], white, {}, White});
    if (tally[Black].games() > 0)
        m_results.append({tr("Black"), tally[Black], black, {}, Black});
    appendOpenings(m_whiteOpenings, White, openingTallies[White], white);
    appendOpenings(m_blackOpenings, Black, openingTallies[Black], black);
    m_hasRatings = m_ratings.size() >= 2;
}

void PlayerInfo::updateDatabase()
{
    const int columns = column(DatabaseQuery::ResultIndex) | column(DatabaseQuery::DateIndex)
        | column(DatabaseQuery::WhiteEloIndex) | column(DatabaseQuery::BlackEloIndex)
        | column(DatabaseQuery::EcoIndex) | column(DatabaseQuery::LengthIndex);
    Results tally;
    QMap<int, Results> openingTallies;
    DatabaseQuery query = m_database->gameList(columns);
    while (query.next()) {
        tally.add(query.result());
        const int white = query.whiteElo();
        const int black = query.blackElo();
        // Here a game adds to the rating range only if both players are rated. The rating history
        // stays empty in this mode.
        if (std::min(white, black) != 0) {
            m_lowest = std::min(m_lowest, std::min(white, black));
            m_highest = std::max(m_highest, std::max(white, black));
        }
        takeDate(query.date());
        if (query.plyCount() > 2) {
            // Without a player there is no side to take, so the games are grouped by White's list
            // alone and Black's openings stay empty.
            const int opening = EcoRange::openings(White).indexOf(query.eco().left(3));
            if (opening >= 0)
                openingTallies[opening].add(query.result());
        }
    }
    m_results.append({tr("All games"), tally, {}, {}});
    appendOpenings(m_whiteOpenings, White, openingTallies, QString());
}

void PlayerInfo::appendOpenings(
    PlayerResults &rows, Color color, const QMap<int, Results> &tallies, const QString &query)
{
    // A tally exists only once a game was added to it, so no opening appears with zero games.
    for (auto it = tallies.cbegin(); it != tallies.cend(); ++it)
        rows.append(playerResult(color, it.key(), it.value(), query));
    std::sort(rows.begin(), rows.end(), &PlayerInfo::moreFrequent);
}

PlayerResult PlayerInfo::playerResult(Color color, int index, const Results &results, const QString &query)
{
    const EcoRange &list = EcoRange::openings(color);
    // An empty condition stands for the whole database, hence no colour.
    return {list.name(index), results, QStringLiteral("ECO:%1 %2").arg(list.range(index), query),
        list.range(index), query.isEmpty() ? NoColor : color};
}

// The exclamation mark is added before quoting so that it ends up inside the quotes: the name A
// gives White:"A!" for the tag White.
QString PlayerInfo::nameQuery(const QString &tag, const QString &name)
{
    // Always in quotes; escaped where the name holds quotes or backslashes.
    const QString token = Search::quoted(name + QLatin1Char('!'));
    return tag + QLatin1Char(':')
        + (token.startsWith(QLatin1Char('"')) ? token : QLatin1Char('"') + token + QLatin1Char('"'));
}

bool PlayerInfo::moreFrequent(const PlayerResult &a, const PlayerResult &b)
{
    // Equal rows must compare false both ways, as std::sort requires.
    if (a.results.games() != b.results.games())
        return a.results.games() > b.results.games();
    return a.description < b.description;
}

PlayerResults PlayerInfo::openings(Color color) const
{
    if (color == White)
        return m_whiteOpenings;
    if (color == Black)
        return m_blackOpenings;
    return {};
}

int PlayerInfo::games() const
{
    // Relies on both updates appending the row for all games first.
    return m_results.isEmpty() ? 0 : m_results.first().results.games();
}

QList<PlayerInfo::RatingEntry> PlayerInfo::ratings() const
{
    QList<RatingEntry> entries;
    // The map is ordered by its keys, so the entries come out by date.
    for (auto it = m_ratings.cbegin(); it != m_ratings.cend(); ++it)
        entries.append({it.key(), it.value()});
    return entries;
}

QString PlayerInfo::formattedRating() const
{
    if (m_highest == 0)
        return {};
    if (m_lowest == m_highest)
        return tr("Rating: %1", "%1 is player's rating").arg(m_highest);
    return tr("Rating: %1-%2", "%1 and %2 are player's min and max rating").arg(m_lowest).arg(m_highest);
}

QString PlayerInfo::dateRange() const
{
    if (m_firstDate.year() < 1000)
        return {};
    if (m_firstDate.year() == 9999)
        return QStringLiteral("????.??.??");
    return m_firstDate.range(m_lastDate);
}

QDate PlayerInfo::fideList(const QDate &date)
{
    int month = date.month();
    // Integer division finds the period's first month. Lists were quarterly before July 2009, so
    // May 2005 gives (5 - 1) / 3 * 3 + 1 = 4, April; then two-monthly until March 2012, so August
    // 2010 gives (8 - 1) / 2 * 2 + 1 = 7, July; later each month stands for itself.
    if (date < QDate(2009, 7, 1))
        month = (month - 1) / 3 * 3 + 1;
    else if (date < QDate(2012, 3, 1))
        month = (month - 1) / 2 * 2 + 1;
    return QDate(date.year(), month, 1);
}

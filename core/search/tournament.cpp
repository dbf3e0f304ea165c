/*
 * Builds a crosstable from the games that belong with one given game and renders it as HTML.
 * calculate() drives the work: the given game's header is copied into the event, site and date
 * fields, a game set is gathered by a header search or by walking neighbouring game numbers, and
 * the set is then fed into the table. The gathering steps compare against those header fields, so
 * setHeader() has to run before dateQuery() or isMatchGame(). The text and HTML methods only read
 * the stored state, so they describe the tournament once calculate() has finished.
 */
#include "tournament.h"

#include "headersearch.h"

#include <database.h>
#include <databasequery.h>
#include <paths.h>

#include <game.h>

#include <algorithm>

namespace {

// Passed to every toShortString() call here, so search text and page print dates in the same form.
constexpr int FullDate = 7;

// The whole tag has to be a number: "4" gives 4, while "4.1", "?" and an empty tag give 0.
int roundNumber(const Game &game)
{
    bool ok = false;
    const int round = game.tag(TagRound).toInt(&ok);
    return ok ? round : 0;
}

} // namespace

// The database is kept as a plain pointer and must outlive this object.
Tournament::Tournament(Database *database, int gameNumber, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_games(database)
    , m_gameNumber(gameNumber)
{ }

void Tournament::calculate()
{
    m_table.clear();
    if (Paths::isSpecialDatabase(Paths::EngineGames, m_database->filename()))
        findEngineMatch();
    else
        findGames();
    calculateTable();
}

void Tournament::setHeader(const Game &game)
{
    m_event = game.tag(TagEvent);
    m_site = game.tag(TagSite);
    // The end date starts as the game's own date, and so does the start date when EventDate is not
    // valid. calculateTable() later widens both.
    const PartialDate eventDate(game.tag(TagEventDate));
    m_endDate = PartialDate(game.tag(TagDate));
    m_startDate = eventDate.isValid() ? eventDate : m_endDate;
}

// Either colour assignment is accepted, since the two players may swap sides between games.
bool Tournament::isMatchGame(
    const Game &game, const QString &player1, const QString &player2, int round) const
{
    const QString white = game.tag(TagWhite);
    const QString black = game.tag(TagBlack);
    return roundNumber(game) == round && game.tag(TagEvent) == m_event
        && ((white == player1 && black == player2) || (white == player2 && black == player1));
}

QString Tournament::dateQuery(const Game &game) const
{
    const PartialDate eventDate(game.tag(TagEventDate));
    if (eventDate.isValid())
        return QStringLiteral("EventDate:%1").arg(m_startDate.toShortString(FullDate));
    if (m_startDate.isValid() && !m_startDate.isFull())
        return QStringLiteral("Date:%1").arg(m_startDate.toShortString(FullDate));
    // Without an event date, a full game date opens a window of three months to each side: 15 May
    // searches from 15 February to 15 August.
    if (m_startDate.isFull()) {
        const QDate date = m_startDate.date();
        return QStringLiteral("Date:%1-%2")
            .arg(PartialDate(date.addMonths(-3)).toShortString(FullDate),
                PartialDate(date.addMonths(3)).toShortString(FullDate));
    }
    return QStringLiteral("Date:?");
}

void Tournament::findGames()
{
    const Game header = m_database->gameHeader(m_gameNumber);
    setHeader(header);
    // The names come from the games: they are conditions of their own, never query text.
    HeaderSearch search;
    search.setQuery(dateQuery(header));
    search.addCondition(HeaderSearchItem::exactName(QStringLiteral("Site"), m_site));
    search.addCondition(HeaderSearchItem::exactName(QStringLiteral("Event"), m_event));
    m_games = search.execute(m_database);
}

void Tournament::findEngineMatch()
{
    const Game header = m_database->gameHeader(m_gameNumber);
    setHeader(header);
    const QString white = header.tag(TagWhite);
    const QString black = header.tag(TagBlack);
    const int round = roundNumber(header);
    QList<int> numbers {m_gameNumber};
    // Round numbers must fall in step with game numbers. From game 12 in round 5, game 11 has to
    // be round 4 and game 10 round 3; the first mismatch ends the run.
    for (int game = m_gameNumber - 1, expected = round - 1; game >= 1; --game, --expected) {
        if (!isMatchGame(m_database->gameHeader(game), white, black, expected))
            break;
        numbers.append(game);
    }
    for (qint64 game = m_gameNumber + 1, expected = round + 1; game <= m_database->size();
         ++game, ++expected) {
        if (!isMatchGame(m_database->gameHeader(int(game)), white, black, int(expected)))
            break;
        numbers.append(int(game));
    }
    m_games = GameSet(m_database, numbers);
}

void Tournament::calculateTable()
{
    GameSet ordered = m_games;
    // The engine match collects numbers outwards from its starting game, such as 5, 4, 3, 6, 7, so
    // they are put in ascending order before the query.
    if (!ordered.isEmpty())
        std::sort(ordered.dataBegin(), ordered.dataEnd());
    constexpr int columns = DatabaseQuery::column(DatabaseQuery::GameIdIndex)
        | DatabaseQuery::column(DatabaseQuery::WhiteIndex) | DatabaseQuery::column(DatabaseQuery::BlackIndex)
        | DatabaseQuery::column(DatabaseQuery::ResultIndex) | DatabaseQuery::column(DatabaseQuery::RoundIndex)
        | DatabaseQuery::column(DatabaseQuery::DateIndex)
        | DatabaseQuery::column(DatabaseQuery::WhiteEloIndex)
        | DatabaseQuery::column(DatabaseQuery::BlackEloIndex);
    DatabaseQuery query = m_database->gameList(columns, ordered);
    while (query.next()) {
        m_table.addGame(query);
        const PartialDate date = query.date();
        // The range only ever grows: an event date earlier than the first game stays as the start.
        m_startDate = std::min(m_startDate, date);
        m_endDate = std::max(m_endDate, date);
    }
    m_table.calculateScore();
}

QString Tournament::description() const
{
    const int rounds = m_table.rounds();
    switch (m_table.detectType()) {
    case TournamentTable::UnknownFormat:
        return tr("unknown format, %1 rounds").arg(rounds);
    case TournamentTable::Swiss:
        return tr("swiss, %1 rounds").arg(rounds);
    case TournamentTable::RoundRobin:
        return tr("round-robin, %1 rounds").arg(rounds);
    case TournamentTable::DoubleRoundRobin:
        return tr("double round-robin, %1 rounds").arg(rounds);
    case TournamentTable::PlayerAgainstMany:
        return tr("%n rounds", nullptr, rounds);
    }
    return {};
}

QString Tournament::toHtml() const
{
    QString event = m_event.toHtmlEscaped();
    // The line break goes in after escaping; the other way round, its own angle brackets would be
    // escaped too.
    event.replace(QLatin1Char('('), QStringLiteral("<br>("));
    const QString site = m_site.isEmpty() ? QString() : m_site.toHtmlEscaped() + QStringLiteral(", ");
    const QString dates = m_startDate == m_endDate
        ? m_startDate.toShortString(FullDate)
        : QStringLiteral("%1-%2").arg(m_startDate.toShortString(FullDate), m_endDate.toShortString(FullDate));
    // One arg() call fills all places at once, so a "%2" inside an event name is not taken for a
    // placeholder.
    return QStringLiteral("<h3>%1</h3><h4>%2%3<br>%4</h4>%5")
        .arg(event, site, dates, description(), m_table.toHtml());
}

QString Tournament::defaultView() const
{
    if (m_table.detectType() == TournamentTable::PlayerAgainstMany)
        return m_table.playerToHtml(m_table.mostGames());
    return toHtml();
}

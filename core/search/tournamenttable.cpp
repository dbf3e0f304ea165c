/*
 * Collects the games of a tournament and turns them into a ranked table and HTML pages. A player's
 * number is the index of the card in m_cards; m_players maps names to these numbers, results refer
 * to players by them, and m_ranking lists the same numbers in table order. Games are added first,
 * then calculateScore() hands the results to the cards, picks a tie-break and sorts the ranking.
 * Games added later need another calculateScore() before they count.
 */
#include "tournamenttable.h"

#include <databasequery.h>
#include <pgnstandard.h>

#include <algorithm>

namespace {

const QString tableStart = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">");
const QString tableEnd = QStringLiteral("</table>");

QString rowClass(int i)
{
    return i % 2 == 0 ? QStringLiteral("even") : QStringLiteral("odd");
}

} // namespace

void TournamentTable::clear()
{
    m_results.clear();
    m_players.clear();
    m_cards.clear();
    m_ranking.clear();
    m_tiebreak = TournamentCard::Buchholz;
}

void TournamentTable::addGame(const DatabaseQuery &query)
{
    addGame(query.id(), query.white(), query.whiteElo(), query.black(), query.blackElo(), query.round(),
        query.result());
}

void TournamentTable::addGame(int gameId, const QString &white, int whiteElo, const QString &black,
    int blackElo, const QString &round, Result result)
{
    const int whiteNumber = addPlayer(white, whiteElo);
    const int blackNumber = addPlayer(black, blackElo);
    m_results.append(TournamentResult(gameId, whiteNumber, blackNumber, round, result));
}

// Matches the exact name. A known player keeps the rating given first, so a different elo in a
// later game is ignored.
int TournamentTable::addPlayer(const QString &name, int elo)
{
    const auto found = m_players.constFind(name);
    if (found != m_players.constEnd())
        return found.value();
    // The size before the append is the index the new card will get: 0 for the first player, 1 for
    // the next. Map, card list and ranking must grow together here, or numbers would point at the
    // wrong card.
    const int number = int(m_cards.size());
    m_players.insert(name, number);
    m_cards.append(TournamentCard(number, name, elo));
    m_ranking.append(number);
    return number;
}

// Can be run again after more games: the cards are emptied first so that no result counts twice. A
// tie-break chosen through calculateTiebreak() is replaced by the detected one.
void TournamentTable::calculateScore()
{
    m_results.sort();
    for (TournamentCard &card : m_cards)
        card.clearResults();
    for (const TournamentResult &result : std::as_const(m_results)) {
        m_cards[result.white()].addResult(result);
        m_cards[result.black()].addResult(result);
    }
    // Detection reads the games on the cards, so it has to follow the loop above; ranking comes
    // last because it compares the finished cards.
    detectTiebreak();
    m_cards.calculateTiebreaks(m_tiebreak);
    rank();
}

TournamentCard::Tiebreak TournamentTable::detectTiebreak()
{
    // Indexed by Type, so the order must follow that enum: Swiss is 1 and picks Buchholz,
    // RoundRobin is 2 and picks Berger.
    static const TournamentCard::Tiebreak byType[] = {TournamentCard::Buchholz, TournamentCard::Buchholz,
        TournamentCard::Berger, TournamentCard::Berger, TournamentCard::Buchholz};
    m_tiebreak = byType[detectType()];
    return m_tiebreak;
}

void TournamentTable::calculateTiebreak(TournamentCard::Tiebreak tiebreak)
{
    m_tiebreak = tiebreak;
    m_cards.calculateTiebreaks(tiebreak);
    rank();
}

// Sorts the numbers and leaves m_cards alone, since a card's index is its player's number. The
// stable sort leaves equal cards in their previous order, at first the order of arrival.
void TournamentTable::rank()
{
    std::stable_sort(
        m_ranking.begin(), m_ranking.end(), [this](int a, int b) { return m_cards.at(a) < m_cards.at(b); });
}

// The highest round number found, not a count of distinct rounds; 0 without results.
int TournamentTable::rounds() const
{
    int most = 0;
    for (const TournamentResult &result : m_results)
        most = std::max(most, result.round());
    return most;
}

TournamentTable::Type TournamentTable::detectType() const
{
    const int n = int(m_cards.size());
    const int r = rounds();
    const QList<int> games = m_cards.gamesPlayed();
    if (n > 20)
        return Swiss;
    // Reads the last two entries of the list, hence n >= 3. It comes before the round-robin test:
    // one player meeting four others in rounds 1 to 4 gives n = 5 and r = 4, which that test would
    // accept.
    if (n >= 3 && games.at(n - 2) == 1 && games.at(n - 1) > 3)
        return PlayerAgainstMany;
    // r may be n - 1 or n - 2: for ten players a highest round of 9 or 8.
    if (r < n && r > n - 3)
        return RoundRobin;
    // Twice a single cycle: 6 players give 10 rounds, and 5 players give 10 as well, because with
    // an odd number one sits out each round.
    if ((n % 2 == 0 && r == 2 * n - 2) || (n % 2 == 1 && r == 2 * n))
        return DoubleRoundRobin;
    return Swiss;
}

TournamentCard TournamentTable::playerAt(int position) const
{
    if (position >= 0 && position < m_ranking.size())
        return m_cards.at(m_ranking.at(position));
    return m_cards.value(0, TournamentCard());
}

QString TournamentTable::playerName(int player) const
{
    return player >= 0 && player < m_cards.size() ? m_cards.at(player).name() : QString();
}

QString TournamentTable::toHtml() const
{
    const int roundCount = rounds();
    QString html = tableStart;
    for (int i = 0; i < m_ranking.size(); ++i) {
        const TournamentCard &card = m_cards.at(m_ranking.at(i));
        QString score = QStringLiteral("%L1").arg(card.score(), 0, 'f', 1);
        const TournamentResults results = card.results();
        if (results.finishedGames() < roundCount)
            score += QLatin1Char('/') + results.gamesText();
        // One arg() call fills the places in a single pass, so a "%1" inside a player's name stays
        // text.
        html
            += QStringLiteral("<tr class=\"%1\"><td align=\"right\">%2.<td><a href=\"player:%3\">%4</a><td>%5"
                              "<td align=\"right\">%6<td align=\"right\">%7")
                   .arg(rowClass(i), QString::number(i + 1), QString::number(card.id()),
                       card.name().toHtmlEscaped(), card.eloText(), score,
                       card.formattedTiebreak(m_tiebreak));
    }
    return html + tableEnd;
}

QString TournamentTable::playerToHtml(int player) const
{
    const TournamentCard card
        = player >= 0 && player < m_cards.size() ? m_cards.at(player) : TournamentCard();
    const TournamentResults results = card.results();
    QString html = QStringLiteral("<style>img {vertical-align: center}</style>");
    html += QStringLiteral("<h3>%1</h3><h4>%2: %3/%4</h4>")
                .arg(card.formattedName().toHtmlEscaped(), tr("Result"),
                    QString::number(card.score(), 'f', 1), results.gamesText());
    html += tableStart;
    for (int k = 0; k < results.size(); ++k) {
        const TournamentResult &result = results.at(k);
        const int opponent = result.playerOpponent(card.id());
        const TournamentCard other
            = opponent >= 0 && opponent < m_cards.size() ? m_cards.at(opponent) : TournamentCard();
        const QString resultText = PgnStandard::resultToString(result.playerResult(card.id())).left(1);
        html += QStringLiteral(
            "<tr class=\"%1\"><td>%2.<td valign=\"bottom\"><img src=\"data://%3.png\"> &nbsp;"
            "<a href=\"player:%4\">%5</a><td>%6<td><a href=\"game:%7\">%8</a>\n")
                    .arg(rowClass(k), QString::number(result.round()),
                        result.playerColor(card.id()) == White ? QStringLiteral("white")
                                                               : QStringLiteral("black"),
                        QString::number(opponent), other.name().toHtmlEscaped(), other.eloText(),
                        QString::number(result.gameId()), resultText);
    }
    html += tableEnd;
    html += tableStart;
    html += QStringLiteral("<tr><td>%1:<td>%2").arg(tr("Average rating")).arg(card.averageRating(m_cards));
    html += QStringLiteral("<tr><td>%1:<td>%2").arg(tr("Rating performance")).arg(card.performance(m_cards));
    html += QStringLiteral("<tr><td>%1:<td>%L2")
                .arg(tr("Rating change"))
                .arg(card.ratingChange(m_cards), 0, 'f', 1);
    html += tableEnd;
    html += QStringLiteral("<br><a href=\"table\">%1</a> &nbsp; <a href=\"show:%2\">%3</a>")
                .arg(tr("Back to table"))
                .arg(card.id())
                .arg(tr("Show player info"));
    return html;
}

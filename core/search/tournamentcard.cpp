/*
 * Holds the arithmetic behind a crosstable: single games seen from either player's side, each
 * player's running score, and the tie-breaks and ratings derived from his opponents. A game names
 * its players by number, and a card finds an opponent by using that number as an index into the
 * card list. The list must therefore be in number order whenever opponents are looked up. All
 * results have to be added to all cards before tie-breaks are computed, because most of these read
 * the opponents' final scores, and ranking with operator< comes after that.
 */
#include "tournamentcard.h"

#include "elo.h"

#include <algorithm>
#include <cmath>
#include <numeric>

TournamentResult::TournamentResult(int gameId, int white, int black, const QString &round, Result result)
    : m_gameId(gameId)
    , m_white(white)
    , m_black(black)
    , m_result(result)
{
    bool ok = false;
    const int number = round.section(QLatin1Char('.'), 0, 0).toInt(&ok);
    m_round = ok ? number : 0;
}

int TournamentResult::playerOpponent(int player) const
{
    if (player == m_white)
        return m_black;
    if (player == m_black)
        return m_white;
    // cardOf() turns this -1 into an empty card, so such a game adds no opponent score or rating.
    return -1;
}

Result TournamentResult::playerResult(int player) const
{
    if (player == m_white)
        return m_result;
    if (player != m_black)
        return ResultUnknown;
    switch (m_result) {
    case WhiteWins:
        return BlackWins;
    case BlackWins:
        return WhiteWins;
    // A draw or an unknown result reads the same from both sides.
    default:
        return m_result;
    }
}

double TournamentResult::playerScore(int player) const
{
    // The result is already turned to the player's side, so WhiteWins means his win even when he
    // had Black. An unfinished game scores 0, as a loss does.
    switch (playerResult(player)) {
    case WhiteWins:
        return 1;
    case Draw:
        return 0.5;
    default:
        return 0;
    }
}

bool TournamentResult::operator<(const TournamentResult &other) const
{
    return std::tie(m_round, m_white, m_black) < std::tie(other.m_round, other.m_white, other.m_black);
}

bool TournamentResult::operator==(const TournamentResult &other) const
{
    return m_round == other.m_round && m_white == other.m_white && m_black == other.m_black;
}

void TournamentResults::sort()
{
    // unique() drops only neighbouring equals, so sorting comes first, and the stable sort keeps
    // equals in the order they were added. If games 40 and 70 hold the same pairing in one round,
    // added in that order, 40 stays. The pairing with colours reversed counts as a different one.
    std::stable_sort(begin(), end());
    erase(std::unique(begin(), end()), end());
}

int TournamentResults::finishedGames() const
{
    return int(std::count_if(
        cbegin(), cend(), [](const TournamentResult &r) { return r.result() != ResultUnknown; }));
}

QString TournamentResults::gamesText() const
{
    const int finished = finishedGames();
    if (finished == size())
        return QString::number(size());
    return QStringLiteral("%1(%2)").arg(finished).arg(size() - finished);
}

TournamentCard::TournamentCard(int id, const QString &name, int elo)
    : m_id(id)
    , m_name(name)
    , m_elo(elo)
{ }

QString TournamentCard::formattedName() const
{
    return m_elo > 0 ? QStringLiteral("%1 (%2)").arg(m_name).arg(m_elo) : m_name;
}

QString TournamentCard::eloText() const
{
    return m_elo == 0 ? QString() : QString::number(m_elo);
}

double TournamentCard::percentage() const
{
    // Unfinished games count in the divisor: 2.5 points from 4 listed games give 62.5. Without the
    // check, an empty card would divide zero by zero.
    return m_results.isEmpty() ? 0 : m_score / double(m_results.size()) * 100;
}

void TournamentCard::clearResults()
{
    m_results.clear();
    m_score = 0;
    m_tiebreak = 0;
}

void TournamentCard::addResult(const TournamentResult &result)
{
    if (!result.containsPlayer(m_id))
        return;
    m_results.append(result);
    // The score is a running sum, while the stored tie-break stays as it was until
    // calculateTiebreak() runs again.
    m_score += result.playerScore(m_id);
}

int TournamentCard::opponent(int index) const
{
    return index >= 0 && index < m_results.size() ? m_results.at(index).playerOpponent(m_id) : -1;
}

TournamentCard TournamentCard::cardOf(const TournamentCardList &cards, int number)
{
    return number >= 0 && number < cards.size() ? cards.at(number) : TournamentCard();
}

// An opponent met twice appears twice, so he weighs double in the sums built on this list.
QList<double> TournamentCard::opponentScores(const TournamentCardList &cards) const
{
    QList<double> scores;
    for (const TournamentResult &result : m_results)
        scores.append(cardOf(cards, result.playerOpponent(m_id)).score());
    return scores;
}

double TournamentCard::calculateBuchholz(const TournamentCardList &cards) const
{
    // With no games there would be no lowest or highest to read, and with one game the same score
    // would be subtracted twice.
    if (m_results.size() < 2)
        return 0;
    const QList<double> scores = opponentScores(cards);
    const auto [lowest, highest] = std::minmax_element(scores.cbegin(), scores.cend());
    // Just one lowest and one highest score are dropped: opponents on 3, 2.5, 1 and 4 sum to 10.5,
    // which leaves 5.5.
    return std::accumulate(scores.cbegin(), scores.cend(), 0.0) - *lowest - *highest;
}

double TournamentCard::calculateFullBuchholz(const TournamentCardList &cards) const
{
    const QList<double> scores = opponentScores(cards);
    return std::accumulate(scores.cbegin(), scores.cend(), 0.0);
}

// A win adds the opponent's whole score and a draw half of it. Beating a player on 3 and drawing
// with one on 4 gives 3 + 2 = 5.
double TournamentCard::calculateBerger(const TournamentCardList &cards) const
{
    double sum = 0;
    for (const TournamentResult &result : m_results)
        sum += result.playerScore(m_id) * cardOf(cards, result.playerOpponent(m_id)).score();
    return sum;
}

double TournamentCard::calculateOpponentsRating(const TournamentCardList &cards) const
{
    qint64 sum = 0;
    int rated = 0;
    for (const TournamentResult &result : m_results) {
        const int elo = cardOf(cards, result.playerOpponent(m_id)).elo();
        sum += elo;
        // An Elo of 0 means unrated and is left out of the average: 2400, 0 and 2500 give 4900 / 2
        // = 2450.
        rated += elo != 0 ? 1 : 0;
    }
    return rated == 0 ? 0 : double(sum) / rated;
}

// Sums the score as it stood after each game, so early points weigh more: win, draw, loss gives 1
// + 1.5 + 1.5 = 4. The games are taken in the order they were added, which therefore affects the
// value.
double TournamentCard::calculateProgress() const
{
    double running = 0;
    double sum = 0;
    for (const TournamentResult &result : m_results) {
        running += result.playerScore(m_id);
        sum += running;
    }
    return sum;
}

double TournamentCard::tiebreak(Tiebreak tiebreak, const TournamentCardList &cards) const
{
    switch (tiebreak) {
    case Buchholz:
        return calculateBuchholz(cards);
    case Berger:
        return calculateBerger(cards);
    case AverageRating:
    case OpponentsRating:
        return calculateOpponentsRating(cards);
    case Progress:
        return calculateProgress();
    case FullBuchholz:
        return calculateFullBuchholz(cards);
    }
    return 0;
}

void TournamentCard::calculateTiebreak(Tiebreak tiebreak, const TournamentCardList &cards)
{
    // The parameter hides the method of the same name, hence the explicit this.
    m_tiebreak = this->tiebreak(tiebreak, cards);
}

// Formats the stored value, so the kind passed here must be the one it was calculated with. %L1
// writes the decimal separator of the default locale.
QString TournamentCard::formattedTiebreak(Tiebreak tiebreak) const
{
    switch (tiebreak) {
    case Buchholz:
    case Berger:
    case FullBuchholz:
        return QStringLiteral("%L1").arg(m_tiebreak, 0, 'f', 2);
    case AverageRating:
    case OpponentsRating:
        return QString::number(std::lround(m_tiebreak));
    case Progress:
        return QStringLiteral("%L1").arg(m_tiebreak, 0, 'f', 1);
    }
    return {};
}

int TournamentCard::averageRating(const TournamentCardList &cards) const
{
    return int(std::lround(calculateOpponentsRating(cards)));
}

int TournamentCard::performance(const TournamentCardList &cards) const
{
    if (m_results.isEmpty())
        return 0;
    // Games against unrated opponents are missing from the average rating but still count in the
    // percentage.
    return Elo::performance(calculateOpponentsRating(cards), percentage());
}

double TournamentCard::ratingChange(const TournamentCardList &cards) const
{
    int sum = 0;
    for (const TournamentResult &result : m_results)
        sum += Elo::ratingChange(
            m_elo, cardOf(cards, result.playerOpponent(m_id)).elo(), result.playerResult(m_id));
    // The sum is kept in whole tenths of a point, so 37 becomes 3.7.
    return sum / 10.0;
}

bool TournamentCard::operator<(const TournamentCard &other) const
{
    // The comparisons are reversed so that an ascending sort puts the leader first. Scores are
    // multiples of 0.5, which a double holds exactly, so equal scores do compare equal.
    if (m_score != other.m_score)
        return m_score > other.m_score;
    if (m_tiebreak != other.m_tiebreak)
        return m_tiebreak > other.m_tiebreak;
    return m_name < other.m_name;
}

void TournamentCardList::calculateTiebreaks(TournamentCard::Tiebreak tiebreak)
{
    // Values depend on the scores only, which this does not change.
    for (TournamentCard &card : *this)
        card.calculateTiebreak(tiebreak, *this);
}

QList<int> TournamentCardList::gamesPlayed() const
{
    QList<int> games;
    for (const TournamentCard &card : *this)
        games.append(card.games());
    std::sort(games.begin(), games.end());
    return games;
}

int TournamentCardList::mostGamesPlayed() const
{
    int best = -1;
    int most = 0;
    for (int i = 0; i < size(); ++i) {
        // The strict comparison keeps the earlier card on a tie: 3, 5 and 5 games give index 1.
        if (at(i).games() > most) {
            most = at(i).games();
            best = i;
        }
    }
    return best;
}

// A crosstable's pieces: one game between two player numbers in a round, and one
// player's line with his games, score and tie-break. The tie-breaks are computed from
// the opponents' total scores (or ratings) in the whole list of cards.
#pragma once

#include <board.h>
#include <pieces.h>

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <tuple>

class TournamentResult
{
public:
    TournamentResult() = default;
    // The round is the part of the tag before its first "." (3.1 gives 3; ? gives 0).
    TournamentResult(int gameId, int white, int black, const QString &round, Result result);

    int gameId() const { return m_gameId; }
    int white() const { return m_white; }
    int black() const { return m_black; }
    Result result() const { return m_result; }
    int round() const { return m_round; }

    bool containsPlayer(int player) const { return player == m_white || player == m_black; }
    int playerOpponent(int player) const;
    // The result from the player's side: a win of his is WhiteWins.
    Result playerResult(int player) const;
    double playerScore(int player) const;
    Color playerColor(int player) const { return player == m_black ? Black : White; }

    // By round, then White, then Black.
    bool operator<(const TournamentResult &other) const;
    // The same pairing in the same round.
    bool operator==(const TournamentResult &other) const;

private:
    int m_gameId = 0;
    int m_white = -1;
    int m_black = -1;
    Result m_result = ResultUnknown;
    int m_round = 0;
};

class TournamentResults : public QList<TournamentResult>
{
public:
    // Sorted by round and pairing; a pairing repeated in a round is kept once, first come.
    void sort();
    int finishedGames() const;
    // "7", or "6(1)" with one unfinished game.
    QString gamesText() const;
};

class TournamentCardList;

class TournamentCard
{
    Q_DECLARE_TR_FUNCTIONS(TournamentCard)

public:
    enum Tiebreak {
        Buchholz = 0,
        Berger = 1,
        AverageRating = 2,
        OpponentsRating = 3,
        Progress = 4,
        FullBuchholz = 5
    };

    explicit TournamentCard(int id = -1, const QString &name = QString(), int elo = 0);

    int id() const { return m_id; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    int elo() const { return m_elo; }
    void setElo(int elo) { m_elo = elo; }
    double score() const { return m_score; }
    double tiebreak() const { return m_tiebreak; }
    TournamentResults results() const { return m_results; }
    int games() const { return int(m_results.size()); }

    // "Name (2400)", or the name alone for an unrated player.
    QString formattedName() const;
    QString eloText() const;
    double percentage() const;
    void clearResults();
    // Adds a game of this player; a game of others changes nothing.
    void addResult(const TournamentResult &result);
    // The opponent's number in the index-th game, -1 outside.
    int opponent(int index) const;

    double tiebreak(Tiebreak tiebreak, const TournamentCardList &cards) const;
    void calculateTiebreak(Tiebreak tiebreak, const TournamentCardList &cards);
    QString formattedTiebreak(Tiebreak tiebreak) const;

    double calculateBuchholz(const TournamentCardList &cards) const;
    double calculateFullBuchholz(const TournamentCardList &cards) const;
    double calculateBerger(const TournamentCardList &cards) const;
    double calculateOpponentsRating(const TournamentCardList &cards) const;
    double calculateProgress() const;

    int averageRating(const TournamentCardList &cards) const;
    int performance(const TournamentCardList &cards) const;
    // The change of a FIDE rating with K = 10, in rating points.
    double ratingChange(const TournamentCardList &cards) const;

    // Ranks before the other: higher score, then higher tie-break, then name.
    bool operator<(const TournamentCard &other) const;

private:
    // The scores of the opponents, one per game.
    QList<double> opponentScores(const TournamentCardList &cards) const;
    static TournamentCard cardOf(const TournamentCardList &cards, int number);

    int m_id;
    QString m_name;
    int m_elo;
    double m_score = 0;
    double m_tiebreak = 0;
    TournamentResults m_results;
};

// The cards of one crosstable; the card at index k is player number k.
class TournamentCardList : public QList<TournamentCard>
{
public:
    void calculateTiebreaks(TournamentCard::Tiebreak tiebreak);
    // The cards' numbers of games, ascending.
    QList<int> gamesPlayed() const;
    // The first card with the most games; -1 when no card has a game.
    int mostGamesPlayed() const;
};

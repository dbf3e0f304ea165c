// The crosstable of one tournament: players numbered as their games arrive, one card per
// player, the kind of tournament told from the numbers of players, rounds and games, the
// tie-break that suits it, the ranking, and two HTML pages linking to each other: the
// ranking table and one player's games. Every name is escaped before it enters a page;
// links carry numbers ("player:", "show:" and "game:" with a player or game number).
#pragma once

#include "tournamentcard.h"

#include <QCoreApplication>
#include <QList>
#include <QMap>
#include <QString>

class DatabaseQuery;

class TournamentTable
{
    Q_DECLARE_TR_FUNCTIONS(TournamentTable)

public:
    enum Type { UnknownFormat = 0, Swiss = 1, RoundRobin = 2, DoubleRoundRobin = 3, PlayerAgainstMany = 4 };

    TournamentTable() = default;
    void clear();
    // Adds the query's current row: the players with their ratings, then the game.
    void addGame(const DatabaseQuery &query);
    void addGame(int gameId, const QString &white, int whiteElo, const QString &black, int blackElo,
        const QString &round, Result result);
    // The player's number; a new player gets the next one.
    int addPlayer(const QString &name, int elo);
    void calculateScore();
    TournamentCard::Tiebreak detectTiebreak();
    void calculateTiebreak(TournamentCard::Tiebreak tiebreak);
    TournamentCard::Tiebreak tiebreak() const { return m_tiebreak; }
    int rounds() const;
    Type detectType() const;
    // The card at a ranking position; player 0's card outside the ranking.
    TournamentCard playerAt(int position) const;
    // The name of a player by number, empty for a number outside the table.
    QString playerName(int player) const;
    int playerCount() const { return int(m_cards.size()); }
    int mostGames() const { return m_cards.mostGamesPlayed(); }

    QString toHtml() const;
    QString playerToHtml(int player) const;

private:
    void rank();

    TournamentResults m_results;
    QMap<QString, int> m_players;
    TournamentCardList m_cards;
    QList<int> m_ranking;
    TournamentCard::Tiebreak m_tiebreak = TournamentCard::Buchholz;
};

// Native databases for the player and crosstable dialogs, imported by the build's dbtool
// from PGN written here: a double round robin of eight players, a Swiss of twelve, and the
// games of players with spellings, accents, Cyrillic letters and query characters in their
// names, with rating histories and partial dates.
#pragma once

#include <database.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace playertest {

// One designed game of a tournament: players by number, round from 1, result from White's side.
struct EventGame
{
    int white;
    int black;
    int round;
    Result result;
};
// The games of the double round robin (eight players, 14 rounds) and of the Swiss (twelve
// players, five rounds), in the order of the PGN text.
QList<EventGame> roundRobinGames();
QList<EventGame> swissGames();
// Player k of a table is named "RR Player k" or "Swiss Player k".
QString roundRobinPgn();
QString swissPgn();
// Both tournaments in one database: the round robin first (56 games), then the Swiss (30).
QString tournamentsPgn();
QString playersPgn();

// Creates the database from the PGN text with dbtool; its path.
QString makeDatabase(const QTemporaryDir &folder, const QString &name, const QString &pgn);
// Opens the file and waits until its search index is complete.
std::unique_ptr<Database> openPlayerDatabase(const QString &path);

// The number of games a quick search finds in the whole database.
int countGames(Database *database, const QString &query);

} // namespace playertest

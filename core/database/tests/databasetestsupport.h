// Shared helpers of the database tests: temporary roots for every test, games from PGN
// text, a small writer that stores games the way the database's own writer will (names
// through the caches, records through the encoder, registered statement 0), and the
// comparison of two games by their PGN text.
#pragma once

#include <servicestestsupport.h>

#include <game.h>

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

class Database;

namespace databasetest {

class DatabaseTest : public ::testing::Test
{
protected:
    // A file name in the test's temporary folder.
    QString path(const QString &name) const { return m_roots.root() + QLatin1Char('/') + name; }
    servicestest::TemporaryRoots m_roots;
};

// The first game of a PGN text; a text that does not parse fails the test.
Game gameFromPgn(const QString &pgn);
// The games of a PGN text.
QList<Game> gamesFromPgn(const QString &pgn);
// Stores the game as the next row of a database that was just created or opened, and
// appends its signature to the index.
bool writeGame(Database &database, const Game &game);
// The game as PGN text, for comparing whole games.
QString pgnOf(const Game &game);
// A game holding the header of another (fixed tags, result, set-up start) and no moves.
Game headerOf(const Game &game);
// The log lines written since the last call.
QStringList takeLogLines();

} // namespace databasetest

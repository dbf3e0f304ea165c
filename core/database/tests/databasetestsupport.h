// Shared helpers of the database tests: temporary roots for every test, games from PGN
// text, a small writer that stores games the way the database's own writer will (names
// through the caches, records through the encoder, registered statement 0), and the
// comparison of two games by their PGN text.
#pragma once

#include <servicestestsupport.h>

#include <abstractimport.h>
#include <databasetab.h>

#include <game.h>

#include <QPointer>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

class Database;
struct sqlite3;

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
// That many distinct small games (moves, a comment, a NAG), numbered by their Round tag,
// with a few dozen players.
QList<Game> numberedGames(int count);
// Games handed out from a list, with a chosen progress at the end and a chosen file
// size class.
class ListImport : public AbstractImport
{
public:
    explicit ListImport(const QList<Game> &games, int finalProgress = 100);

    bool hasNext() override { return m_next < m_games.size(); }
    Game next() override { return m_games.at(m_next++); }
    int progress() const override;
    bool isLargeFile() const override { return m_large; }
    IOStatus prepare() override { return IOStatus::ok(); }

    bool m_large = false;

private:
    QList<Game> m_games;
    qsizetype m_next = 0;
    int m_finalProgress;
};

// The games appended one by one; false when any append fails.
bool appendAll(Database &database, const QList<Game> &games);
// The games imported in one bulk write (a commit per game would take seconds for
// thousands of them).
bool importAll(Database &database, const QList<Game> &games);
// Stores the game as the next row of a database that was just created or opened, and
// appends its signature to the index.
bool writeGame(Database &database, const Game &game);
// The game as PGN text, for comparing whole games.
QString pgnOf(const Game &game);
// A game holding the header of another (fixed tags, result, set-up start) and no moves.
Game headerOf(const Game &game);
// Processes events until the database's index worker has ended; false on a time-out.
bool waitForIndexing(Database &database);
// The log lines written since the last call.
QStringList takeLogLines();
// The SQLite connection under the database's own connection, for SQLite's hooks.
sqlite3 *sqliteHandleOf(Database &database);
// Runs raw statements on a file through a connection of its own, as an older program or
// another program would write it.
void runRaw(const QString &file, const QStringList &statements);

// What the shell's tab offers the list: its database and word before it closes.
class StandInTab : public DatabaseTab
{
public:
    explicit StandInTab(Database *database)
        : m_database(database)
    { }
    Database *database() const override { return m_database; }
    QString filename() const override;
    void onAboutToClose(QObject *context, std::function<void()> function) override
    {
        m_listeners.append({context, std::move(function)});
    }
    void close()
    {
        for (const auto &[context, function] : std::as_const(m_listeners))
            if (context)
                function();
    }

private:
    Database *m_database;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_listeners;
};

} // namespace databasetest

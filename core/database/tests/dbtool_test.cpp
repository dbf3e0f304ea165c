// The command-line tool's export: it writes what the window's export writes (the games of a
// filter in the order of a column) and tells how many games it wrote.
#include "databasetestsupport.h"

#include <database.h>

#include <paths.h>
#include <pgnimport.h>

#include <QFile>
#include <QProcess>

#include <test_paths.h>

namespace {

using namespace databasetest;

class DbToolTest : public DatabaseTest
{
protected:
    // The tool's output lines; empty when it failed.
    QStringList dbtool(const QStringList &arguments)
    {
        QProcess tool;
        tool.start(QString::fromStdString(testpaths::binDir()) + QStringLiteral("/dbtool"),
            QStringList {QStringLiteral("--cache"), Paths::cacheDirectory(QString())} + arguments);
        EXPECT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        return tool.exitCode() == 0 ? QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'))
                                    : QStringList();
    }
    // The White players of the games of a PGN file, in its order.
    static QStringList whitePlayers(const QString &file)
    {
        QStringList players;
        PgnImport reader;
        reader.setVerbose(false);
        if (!reader.open(file, QString()))
            return players;
        while (reader.hasNext())
            players.append(reader.next().tag(TagWhite));
        return players;
    }
};

TEST_F(DbToolTest, ExportTellsTheGamesWritten)
{
    const QList<Game> games = numberedGames(100);
    const QString file = path(QStringLiteral("games.tqp"));
    {
        Database db(file);
        ASSERT_TRUE(db.create());
        ASSERT_TRUE(importAll(db, games));
    }
    QStringList found;
    for (const Game &game : games) {
        if (game.tag(TagWhite).contains(QStringLiteral("Player 3")))
            found.append(game.tag(TagWhite));
    }
    ASSERT_GT(found.size(), 1);
    ASSERT_LT(found.size(), games.size());
    std::stable_sort(found.begin(), found.end());

    const QString all = path(QStringLiteral("all.pgn"));
    EXPECT_TRUE(dbtool({QStringLiteral("export"), file, all}).contains(QStringLiteral("games exported: 100")));
    EXPECT_EQ(whitePlayers(all).size(), 100);

    const QString filtered = path(QStringLiteral("filtered.pgn"));
    EXPECT_TRUE(dbtool({QStringLiteral("export"), file, filtered, QStringLiteral("--filter"),
                           QStringLiteral("White:\"Player 3\""), QStringLiteral("--sort"), QStringLiteral("White")})
                    .contains(QStringLiteral("games exported: %1").arg(found.size())));
    EXPECT_EQ(whitePlayers(filtered), found);
}

} // namespace

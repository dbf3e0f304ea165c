/*
 * Builds database files for tests: generated PGN is written to a file, imported by dbtool in a
 * separate process, and the resulting path can then be opened here. An empty database skips the
 * tool and is created in this process. Failures are recorded with EXPECT, so the helpers carry on
 * and still return a path or database.
 */
#include "databasefixture.h"

#include <test_paths.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace dbtest {

QString pgnGames(int games)
{
    QString text;
    for (int i = 1; i <= games; ++i) {
        // The day stays within 1 to 28: game 27 gets 28 and game 28 gets 01. Neighbouring games
        // share a player, as Player2 is Black in game 1 and White in game 2.
        text += QStringLiteral("[Event \"Club\"]\n[Site \"Here\"]\n[Date \"2024.01.%1\"]\n[Round \"%2\"]\n"
                               "[White \"Player%3\"]\n[Black \"Player%4\"]\n[Result \"1-0\"]\n\n"
                               "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0\n\n")
                    .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                    .arg(i)
                    .arg(i)
                    .arg(i + 1);
    }
    return text;
}

QString makeDatabase(const QTemporaryDir &folder, const QString &name, int games)
{
    const QString path = folder.filePath(name);
    if (games == 0) {
        Database database(path);
        EXPECT_TRUE(bool(database.create()));
        return path;
    }
    return makeDatabaseFromPgn(folder, name, pgnGames(games));
}

QString makeDatabaseFromPgn(const QTemporaryDir &folder, const QString &name, const QString &pgnText)
{
    const QString path = folder.filePath(name);
    const QString pgn = folder.filePath(name + QStringLiteral(".source.pgn"));
    QFile file(pgn);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pgnText.toUtf8());
    // Closing flushes the buffered text, which dbtool must find complete on disk.
    file.close();
    const QString dbtool = QString::fromStdString(testpaths::binDir()) + QStringLiteral("/dbtool");
    QProcess process;
    process.start(dbtool, {QStringLiteral("--cache"), folder.filePath(QStringLiteral("cache")), QStringLiteral("import"),
                           path, pgn});
    EXPECT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return path;
}

std::unique_ptr<Database> openDatabase(const QString &path)
{
    auto database = std::make_unique<Database>(path);
    EXPECT_TRUE(bool(database->open()));
    // qWaitFor keeps processing events while it polls, for at most 60 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !database->isLockedBy(DatabaseProtection::Indexing); }, 60000));
    return database;
}

} // namespace dbtest

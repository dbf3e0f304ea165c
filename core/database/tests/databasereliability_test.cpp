// A database survives what happens to its file: an import killed in the middle keeps
// every game it committed (with its names) and gets its index brought to match, and
// truncated or garbled copies of a database open with an error, or are read without a
// crash.
#include "databasetestsupport.h"

#include <database.h>

#include <abstractimport.h>
#include <pgnimport.h>
#include <paths.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <test_paths.h>

#include <csignal>
#include <memory>
#include <random>

namespace {

using namespace databasetest;

QString binary(const char *name)
{
    return QString::fromStdString(testpaths::binDir()) + QLatin1Char('/') + QLatin1String(name);
}

// The number of games another process has committed to the file; -1 while it cannot tell.
int committedGames(const QString &file)
{
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("observer"));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT COUNT(*) FROM games")) && query.next())
                count = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("observer"));
    return count;
}

// The names of the indexes the file holds on its games, in order.
QStringList indexNames(const QString &file)
{
    QStringList names;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("observer"));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral(
                "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='games' ORDER BY name"));
            while (query.next())
                names.append(query.value(0).toString());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("observer"));
    return names;
}

class DatabaseReliability : public DatabaseTest
{ };

TEST_F(DatabaseReliability, ImportKilledAfterACommitKeepsItsCommittedGames)
{
    const QString pgn = path(QStringLiteral("corpus.pgn"));
    ASSERT_EQ(QProcess::execute(binary("pgn-corpus"), {QStringLiteral("20000"), QStringLiteral("7"), pgn}), 0);
    const QString file = path(QStringLiteral("killed.tqp"));

    QProcess import;
    import.start(binary("dbtool"),
        {QStringLiteral("--cache"), Paths::cacheDirectory(QString()), QStringLiteral("import"), file, pgn});
    ASSERT_TRUE(import.waitForStarted());
    int committed = -1;
    while (import.state() == QProcess::Running) {
        committed = committedGames(file);
        if (committed > 0)
            break;
        QThread::msleep(10);
    }
    ASSERT_EQ(import.state(), QProcess::Running) << "the import ended before a commit was seen";
    ::kill(pid_t(import.processId()), SIGKILL);
    ASSERT_TRUE(import.waitForFinished());
    EXPECT_EQ(import.exitStatus(), QProcess::CrashExit);
    ASSERT_GE(committed, Database::CommitInterval);

    Database db(file);
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(waitForIndexing(db));
    ASSERT_GE(db.size(), committed);
    ASSERT_LT(db.size(), 20000);
    EXPECT_TRUE(db.isIndexAvailable());
    EXPECT_EQ(db.indexFile()->size(), db.size());

    PgnImport source;
    ASSERT_TRUE(source.open(pgn, QStringLiteral("Reading")));
    for (int number = 1; number <= db.size(); ++number) {
        ASSERT_TRUE(source.hasNext());
        Game expected = source.next();
        expected.setTag(TagPlyCount, QString::number(expected.plyCount()));
        const Game stored = db.game(number);
        ASSERT_FALSE(stored.tag(TagWhite).isEmpty()) << number;
        ASSERT_EQ(pgnOf(stored), pgnOf(expected)) << number;
        ASSERT_EQ(db.signature(number), expected.signature()) << number;
    }
}

// Imports of a large file into a new database, killed at random moments: the first round
// before any commit could be seen, the others after one. Whatever the import had dropped,
// the next opening finds the three indexes of games in place.
TEST_F(DatabaseReliability, ImportsKilledAtRandomMomentsLeaveNoIndexMissing)
{
    const QString pgn = path(QStringLiteral("large.pgn"));
    ASSERT_EQ(QProcess::execute(binary("pgn-corpus"), {QStringLiteral("30000"), QStringLiteral("11"), pgn}), 0);
    // Only a large file makes the import drop the indexes.
    ASSERT_GT(QFileInfo(pgn).size(), AbstractImport::largeFileSize);
    const unsigned seed = std::random_device()();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const QString file = path(QStringLiteral("killed%1.tqp").arg(round));
        QProcess import;
        import.start(binary("dbtool"),
            {QStringLiteral("--cache"), Paths::cacheDirectory(QString()), QStringLiteral("import"), file, pgn});
        ASSERT_TRUE(import.waitForStarted());
        while (round > 0 && import.state() == QProcess::Running && committedGames(file) <= 0)
            QThread::msleep(5);
        import.waitForFinished(std::uniform_int_distribution<int>(0, 1500)(random));
        if (import.state() == QProcess::Running)
            ::kill(pid_t(import.processId()), SIGKILL);
        // An import that ended by itself first is a round like any other.
        import.waitForFinished();
        ASSERT_EQ(import.state(), QProcess::NotRunning);

        {
            Database db(file);
            const IOStatus opened = db.open();
            // Killed while the file was being created, it may hold no database yet.
            if (round == 0 && !opened)
                continue;
            ASSERT_TRUE(opened) << opened.errorMessage().toStdString();
            ASSERT_TRUE(waitForIndexing(db));
        }
        EXPECT_EQ(indexNames(file),
            (QStringList{QStringLiteral("black_index"), QStringLiteral("site_index"), QStringLiteral("white_index")}));
    }
}

TEST_F(DatabaseReliability, DamagedCopiesOpenWithAnErrorOrReadWithoutACrash)
{
    const QString original = path(QStringLiteral("original.tqp"));
    {
        Database db(original);
        ASSERT_TRUE(db.create());
        ASSERT_TRUE(importAll(db, numberedGames(300)));
    }
    QFile file(original);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_GT(bytes.size(), 8 * 4096);

    std::mt19937 random(20261217);
    QList<std::pair<QString, QByteArray>> copies;
    for (const qsizetype size : {qsizetype(0), qsizetype(50), qsizetype(100), qsizetype(4096), qsizetype(4096 + 17),
             bytes.size() / 2, bytes.size() - 4096, bytes.size() - 1})
        copies.append({QStringLiteral("truncated to %1").arg(size), bytes.left(size)});
    for (int round = 0; round < 12; ++round) {
        QByteArray garbled = bytes;
        // A run of noise in one page, the header page included.
        const qsizetype page = qsizetype(random() % (bytes.size() / 4096));
        const qsizetype start = page * 4096 + qsizetype(random() % 4000);
        for (qsizetype i = start; i < qMin(start + 64, garbled.size()); ++i)
            garbled[i] = char(random());
        copies.append({QStringLiteral("garbled page %1").arg(page), garbled});
    }

    int refused = 0;
    for (const auto &[what, content] : copies) {
        const QString damaged = path(QStringLiteral("damaged.tqp"));
        QFile::remove(damaged);
        QFile::remove(Paths::indexForDatabase(damaged));
        {
            QFile out(damaged);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        Database db(damaged);
        const IOStatus status = db.open();
        if (!status) {
            ++refused;
            EXPECT_TRUE(status.isError()) << qPrintable(what);
            EXPECT_FALSE(status.errorMessage().isEmpty()) << qPrintable(what);
            continue;
        }
        waitForIndexing(db);
        for (int number = 1; number <= db.size(); ++number)
            db.game(number);
    }
    // Below the first page there is no database at all.
    EXPECT_GE(refused, 3);
    takeLogLines();
}

} // namespace

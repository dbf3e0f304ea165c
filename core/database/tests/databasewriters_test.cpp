// Two programs and one database file: while one writes it, another (dbtool here) may read
// it but is refused writing with the reason, and leaves the first one's dropped indexes and
// its clean-up's backup alone; names keep the ids the file gave them even when
// another connection took an id first; a rolled-back import removes only its own rows.
#include "databasetestsupport.h"

#include <database.h>
#include <gameset.h>

#include <paths.h>
#include <sqldatabase.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <sqlite3.h>

#include <test_paths.h>

namespace {

using namespace databasetest;

struct ToolRun
{
    int exitCode = -1;
    QString output;
    QString errors;
};

ToolRun dbtool(const QStringList &arguments)
{
    QProcess process;
    process.start(QString::fromStdString(testpaths::binDir()) + QStringLiteral("/dbtool"),
        QStringList {QStringLiteral("--cache"), Paths::cacheDirectory(QString())} + arguments);
    ToolRun run;
    if (!process.waitForFinished(120000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString gamePgn(const QString &white, const QString &black)
{
    return QStringLiteral("[Event \"Writers\"]\n[Site \"Here\"]\n[White \"%1\"]\n[Black \"%2\"]\n"
                          "[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 1-0\n\n")
        .arg(white, black);
}

class DatabaseWriters : public DatabaseTest
{ };

TEST_F(DatabaseWriters, ASecondProgramReadsButCannotWriteWhileTheFirstHasTheFile)
{
    const QString file = path(QStringLiteral("shared.tqp"));
    const QString pgn = path(QStringLiteral("other.pgn"));
    {
        QFile text(pgn);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write((gamePgn(QStringLiteral("Other White"), QStringLiteral("Other Black"))
                    + gamePgn(QStringLiteral("Third"), QStringLiteral("Fourth")))
                .toUtf8());
    }
    auto first = std::make_unique<Database>(file);
    ASSERT_TRUE(first->create());
    ASSERT_TRUE(appendAll(*first, {gameFromPgn(gamePgn(QStringLiteral("Own White"), QStringLiteral("Own Black")))}));

    const ToolRun refused = dbtool({QStringLiteral("import"), file, pgn});
    EXPECT_EQ(refused.exitCode, 1) << qPrintable(refused.output);
    EXPECT_TRUE(refused.errors.contains(QStringLiteral("in use by another program"))) << qPrintable(refused.errors);
    const ToolRun listed = dbtool({QStringLiteral("info"), file});
    EXPECT_EQ(listed.exitCode, 0) << qPrintable(listed.errors);
    EXPECT_TRUE(listed.output.contains(QStringLiteral("games: 1\n"))) << qPrintable(listed.output);

    // The first program's next names take the ids it expects: nobody else wrote any.
    ASSERT_TRUE(first->appendGame(gameFromPgn(gamePgn(QStringLiteral("Late White"), QStringLiteral("Late Black")))));
    EXPECT_EQ(first->game(2).tag(TagWhite), QStringLiteral("Late White"));
    first.reset();

    const ToolRun imported = dbtool({QStringLiteral("import"), file, pgn});
    EXPECT_EQ(imported.exitCode, 0) << qPrintable(imported.errors);
    Database reopened(file);
    ASSERT_TRUE(reopened.open());
    ASSERT_TRUE(waitForIndexing(reopened));
    ASSERT_EQ(reopened.size(), 4);
    const QStringList whites = {QStringLiteral("Own White"), QStringLiteral("Late White"),
        QStringLiteral("Other White"), QStringLiteral("Third")};
    for (int number = 1; number <= 4; ++number)
        EXPECT_EQ(reopened.game(number).tag(TagWhite), whites.at(number - 1)) << number;
}

// Indexes that a large import of the first program has dropped until its end are not the
// second program's to build: it reads the file as it is.
TEST_F(DatabaseWriters, ASecondProgramLeavesDroppedIndexesToTheFirst)
{
    const QString file = path(QStringLiteral("indexes.tqp"));
    Database first(file);
    ASSERT_TRUE(first.create());
    ASSERT_TRUE(appendAll(first, {gameFromPgn(gamePgn(QStringLiteral("A"), QStringLiteral("B")))}));
    runRaw(file, {QStringLiteral("DROP INDEX white_index")});
    const auto contents = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = contents();
    const ToolRun listed = dbtool({QStringLiteral("info"), file});
    EXPECT_EQ(listed.exitCode, 0) << qPrintable(listed.errors);
    EXPECT_TRUE(listed.output.contains(QStringLiteral("games: 1\n"))) << qPrintable(listed.output);
    EXPECT_EQ(contents(), before);
}

// The moment of a clean-up at which another program opens the file: the clean-up's
// statement that SQLite is about to authorise then.
struct CleanupMoment
{
    const char *name;
    int action;
    const char *object;
    // The games the other program finds.
    const char *games;
};

struct MomentWatch
{
    CleanupMoment moment {};
    QString file;
    bool reached = false;
    bool backupThen = false;
    ToolRun opening;
};

int openAtMoment(void *data, int action, const char *first, const char *second, const char *, const char *)
{
    auto *watch = static_cast<MomentWatch *>(data);
    const char *object = action == SQLITE_FUNCTION ? second : first;
    if (watch->reached || action != watch->moment.action || qstricmp(object, watch->moment.object) != 0)
        return SQLITE_OK;
    watch->reached = true;
    const QString backup = Paths::backupForDatabase(watch->file);
    watch->backupThen = QFile::exists(backup);
    if (watch->backupThen) {
        // As when the clean-up has written the file since it made the copy: a backup that a
        // crash would have left behind looks just so.
        QFile copy(backup);
        if (copy.open(QIODevice::ReadWrite))
            copy.setFileTime(QFileInfo(watch->file).lastModified().addSecs(-60), QFileDevice::FileModificationTime);
    }
    // On the clean-up's thread, which waits for the other program as it would for a slow disk.
    watch->opening = dbtool({QStringLiteral("info"), watch->file});
    return SQLITE_OK;
}

TEST_F(DatabaseWriters, AnotherProgramOpeningDuringACleanUpLeavesItsBackupAlone)
{
    const CleanupMoment moments[] = {
        {"before the first change", SQLITE_DROP_INDEX, "white_index", "games: 6\n"},
        {"with the flagged games removed", SQLITE_CREATE_TABLE, "neworder", "games: 6\n"},
        {"before the commit", SQLITE_CREATE_INDEX, "site_index", "games: 6\n"},
        {"after the commit", SQLITE_FUNCTION, "max", "games: 4\n"},
    };
    for (const CleanupMoment &moment : moments) {
        const QString file = path(QStringLiteral("%1.tqp").arg(moment.action));
        auto db = std::make_unique<Database>(file);
        ASSERT_TRUE(db->create());
        ASSERT_TRUE(importAll(*db, numberedGames(6)));
        ASSERT_TRUE(db->toggleDeleted(GameSet(db.get(), {2, 4}), true));
        MomentWatch watch;
        watch.moment = moment;
        watch.file = file;
        sqlite3_set_authorizer(sqliteHandleOf(*db), &openAtMoment, &watch);
        QSignalSpy failed(db.get(), &Database::cleanupFailed);
        db->removeDeletedGames();
        ASSERT_TRUE(processEventsUntil([&db] { return !db->isLockedBy(DatabaseProtection::Cleanup); }, 120000))
            << moment.name;
        sqlite3_set_authorizer(sqliteHandleOf(*db), nullptr, nullptr);

        ASSERT_TRUE(watch.reached) << moment.name;
        EXPECT_EQ(watch.backupThen, moment.action != SQLITE_FUNCTION) << moment.name;
        // The other program read the live file as it stood.
        EXPECT_EQ(watch.opening.exitCode, 0) << moment.name << qPrintable(watch.opening.errors);
        EXPECT_TRUE(watch.opening.output.contains(QLatin1String(moment.games)))
            << moment.name << qPrintable(watch.opening.output);
        // The clean-up completed, and this program goes on writing the file.
        EXPECT_EQ(failed.count(), 0) << moment.name;
        EXPECT_EQ(db->size(), 4) << moment.name;
        EXPECT_FALSE(QFile::exists(Paths::backupForDatabase(file))) << moment.name;
        EXPECT_FALSE(QFile::exists(file + QStringLiteral(".old~"))) << moment.name;
        EXPECT_TRUE(db->appendGame(numberedGames(7).last())) << moment.name;
        db.reset();

        Database reopened(file);
        ASSERT_TRUE(reopened.open()) << moment.name;
        ASSERT_TRUE(waitForIndexing(reopened));
        QStringList rounds;
        for (int number = 1; number <= reopened.size(); ++number)
            rounds.append(reopened.gameHeader(number).tag(TagRound));
        EXPECT_EQ(rounds, QStringList({QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("5"),
                              QStringLiteral("6"), QStringLiteral("7")}))
            << moment.name;
    }
}

TEST_F(DatabaseWriters, ANameIdTakenByAnotherConnectionIsNeverGivenToAGame)
{
    const QString file = path(QStringLiteral("names.tqp"));
    Database db(file);
    ASSERT_TRUE(db.create());
    ASSERT_TRUE(appendAll(db, {gameFromPgn(gamePgn(QStringLiteral("A"), QStringLiteral("B")))}));
    // Ids 1 to 2 are A and B; the next one the cache would give out is 3.
    runRaw(file, {QStringLiteral("INSERT INTO players (player_id, player) VALUES (3, 'Intruder')")});

    EXPECT_FALSE(db.appendGame(gameFromPgn(gamePgn(QStringLiteral("C"), QStringLiteral("A")))));
    Database reopened(file);
    ASSERT_TRUE(reopened.open());
    for (int number = 1; number <= reopened.size(); ++number)
        EXPECT_NE(reopened.gameHeader(number).tag(TagWhite), QStringLiteral("Intruder")) << number;
}

TEST_F(DatabaseWriters, ARolledBackImportRemovesOnlyTheGamesItAdded)
{
    const QString file = path(QStringLiteral("rollback.tqp"));
    Database db(file);
    ASSERT_TRUE(db.create());
    ASSERT_TRUE(appendAll(db, numberedGames(5)));
    // Game 10 was written behind this database's back; taking back games 4 and 5 leaves it.
    runRaw(file, {QStringLiteral("INSERT INTO games (game_id, white, black, event_id, site_id) "
                                 "SELECT 10, white, black, event_id, site_id FROM games WHERE game_id=1")});
    db.truncate(3);
    EXPECT_EQ(db.connection().database()->queryToList(QStringLiteral("SELECT game_id FROM games ORDER BY game_id")),
        QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("10")}));
}

} // namespace

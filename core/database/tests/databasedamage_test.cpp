// Files that are not what a database should be: ids no file of that size can hold, another
// program's SQLite file, an empty file, a malformed one, a creation cut short, a disk that
// fills during an import, a file that may not be written. Each gets an error that says what
// is wrong, and nothing is written into a file that is not ours.
#include "databasetestsupport.h"

#include <database.h>
#include <databasefactory.h>

#include <paths.h>
#include <sqldatabase.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <test_paths.h>

#include <sqlite3.h>

#include <memory>

#include <unistd.h>

namespace {

using namespace databasetest;

// Gives the bytes of a file for a comparison before and after; a file that cannot be opened reads
// as empty.
QByteArray damagedContentsOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// dbtool's exit code and its output, standard error after standard output.
std::pair<int, QString> dbtool(const QStringList &arguments)
{
    QProcess process;
    // Passes on the cache folder this test process uses, so that the tool does not fall back on
    // another one.
    process.start(QString::fromStdString(testpaths::binDir()) + QStringLiteral("/dbtool"),
        QStringList {QStringLiteral("--cache"), Paths::cacheDirectory(QString())} + arguments);
    // A tool that does not start or runs longer than a minute gives -1, which no test here
    // expects, so it fails the comparison of the exit code.
    if (!process.waitForFinished(60000))
        return {-1, QString()};
    // After a crash exitCode() means nothing, so a crash becomes -1 as well.
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {code, QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())};
}

class DatabaseDamage : public DatabaseTest
{
protected:
    // The database is closed when this returns, which lets the caller change the file behind its
    // back. A name may be used again: create() replaces the file that is there.
    QString databaseWithGames(const QString &name, int games)
    {
        const QString file = path(name);
        Database db(file);
        EXPECT_TRUE(db.create());
        EXPECT_TRUE(importAll(db, numberedGames(games)));
        return file;
    }
};

TEST_F(DatabaseDamage, IdsBeyondWhatTheFileCanHoldAreADamagedFile)
{
    struct Case
    {
        const char *what;
        // Run on a fresh file with three games. 2000000000 still fits an int but is far more than
        // so small a file can hold; 8000000000 is beyond the int limit of 2147483647, so reading
        // it as an int would cut it to another number. The player id is changed in both tables, so
        // the reference itself stays whole.
        QStringList statements;
    } cases[] = {
        {"a player id", {QStringLiteral("UPDATE games SET white=2000000000 WHERE white=1"),
                            QStringLiteral("UPDATE players SET player_id=2000000000 WHERE player_id=1")}},
        {"a site id beyond int", {QStringLiteral("UPDATE sites SET site_id=8000000000 WHERE site_id=1")}},
        {"a game id", {QStringLiteral("UPDATE games SET game_id=2000000000 WHERE game_id=3")}},
    };
    for (const Case &c : cases) {
        // The same name in each turn, so that the expected message can stay the same; create()
        // starts the file anew.
        const QString file = databaseWithGames(QStringLiteral("crafted.tqp"), 3);
        runRaw(file, c.statements);
        Database db(file);
        const IOStatus opened = db.open();
        EXPECT_EQ(opened.errorMessage(), QStringLiteral("Error: the database 'crafted' is damaged.")) << c.what;
        // Opening read-only must check the ids too, although it upgrades and indexes nothing.
        Database readOnly(file);
        EXPECT_TRUE(readOnly.openReadonly().isError()) << c.what;
        const auto [code, output] = dbtool({QStringLiteral("info"), file});
        EXPECT_EQ(code, 1) << c.what;
        EXPECT_TRUE(output.contains(QStringLiteral("is damaged"))) << c.what << qPrintable(output);
        // The tool has to stop before it prints its figures, not add an error after them.
        EXPECT_FALSE(output.contains(QStringLiteral("games: "))) << c.what << qPrintable(output);
    }
}

// A clean-up removes unused names without renumbering the others and compacts the file:
// a small file may rightly hold a name id far beyond its own row count.
TEST_F(DatabaseDamage, ALargeNameIdLeftByACleanUpStillOpens)
{
    const QString file = databaseWithGames(QStringLiteral("cleaned.tqp"), 3);
    // Three million is far above the three rows but far below the 2000000000 refused above, so the
    // check has to leave room between the two. VACUUM compacts the file as a clean-up would.
    runRaw(file, {QStringLiteral("UPDATE games SET white=3000000 WHERE white=1"),
                     QStringLiteral("UPDATE players SET player_id=3000000 WHERE player_id=1"),
                     QStringLiteral("VACUUM")});
    Database db(file);
    const IOStatus opened = db.open();
    EXPECT_FALSE(opened.isError()) << qPrintable(opened.errorMessage());
    EXPECT_EQ(db.size(), 3);
}

TEST_F(DatabaseDamage, AnotherProgramsFileAndAnEmptyFileAreRefusedWithoutAWrite)
{
    // The program's own layout. The later cases change one thing about it, so each shows that a
    // single difference is enough for a refusal.
    const QString foreignGamesTable = QStringLiteral(
        "CREATE TABLE games (game_id INTEGER PRIMARY KEY, white INTEGER, black INTEGER, event_id INTEGER, "
        "site_id INTEGER, result INTEGER, round TEXT, date INTEGER, eventdate INTEGER, white_elo INTEGER, "
        "black_elo INTEGER, eco TEXT, length INTEGER, fen TEXT, mainline BLOB, game BLOB)");
    // The deletion table stands last, so that mid(0, 3) leaves it out for the case without
    // deletion flags.
    const QStringList nameTables = {QStringLiteral("CREATE TABLE players (player_id INTEGER PRIMARY KEY, player TEXT)"),
        QStringLiteral("CREATE TABLE events (event_id INTEGER PRIMARY KEY, event TEXT)"),
        QStringLiteral("CREATE TABLE sites (site_id INTEGER PRIMARY KEY, site TEXT)"),
        QStringLiteral("CREATE TABLE deleted (game_id INTEGER PRIMARY KEY)")};
    // What each file holds; none is a database of this program.
    const struct {
        const char *name;
        QStringList statements;
    } foreign[] = {
        {"notes", {QStringLiteral("CREATE TABLE notes (line TEXT)"), QStringLiteral("INSERT INTO notes VALUES ('kept')")}},
        {"same names, other columns",
            {QStringLiteral("CREATE TABLE games (id INTEGER PRIMARY KEY, pgn TEXT)"),
                QStringLiteral("CREATE TABLE players (id INTEGER PRIMARY KEY, name TEXT, rating INTEGER)"),
                QStringLiteral("CREATE TABLE events (id INTEGER PRIMARY KEY, name TEXT)"),
                QStringLiteral("CREATE TABLE sites (id INTEGER PRIMARY KEY, name TEXT)"),
                QStringLiteral("INSERT INTO games VALUES (1, '1. e4 *')")}},
        {"a column more", QStringList {foreignGamesTable} + nameTables
                + QStringList {QStringLiteral("ALTER TABLE players ADD COLUMN rating INTEGER")}},
        {"a column of another type",
            QStringList {QString(foreignGamesTable).replace(QStringLiteral("round TEXT"), QStringLiteral("round INTEGER"))}
                + nameTables},
        {"a table more", QStringList {foreignGamesTable} + nameTables + QStringList {QStringLiteral("CREATE TABLE notes (line TEXT)")}},
        {"no deletion flags", QStringList {foreignGamesTable} + nameTables.mid(0, 3)},
    };
    QStringList files;
    // SQLite takes a file of no bytes for a valid database without tables, so it opens without an
    // error and has to be refused by its missing tables.
    const QString empty = path(QStringLiteral("empty.tqp"));
    {
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    files.append(empty);
    for (const auto &kind : foreign) {
        // The number is the list's length before the new entry. The empty file is already in it,
        // so these start at foreign1.tqp.
        files.append(path(QStringLiteral("foreign%1.tqp").arg(files.size())));
        runRaw(files.last(), kind.statements);
    }
    for (const QString &file : files) {
        // Read before the first opening and compared after the last, so a write by the library or
        // the tool in either round shows.
        const QByteArray before = damagedContentsOf(file);
        const QString message = QStringLiteral("Error: the file '%1' is not a database of TORVEX Quillon Pro.")
                                    .arg(QFileInfo(file).completeBaseName());
        // Twice, because a first opening that left a table or a version behind could make the
        // second one accept the file.
        for (int opening = 0; opening < 2; ++opening) {
            Database db(file);
            EXPECT_EQ(db.open().errorMessage(), message);
            Database readOnly(file);
            EXPECT_EQ(readOnly.openReadonly().errorMessage(), message);
            // The application opens a file through the factory.
            const std::unique_ptr<Database> opened(DatabaseFactory::database(file));
            ASSERT_TRUE(opened);
            EXPECT_EQ(opened->open().errorMessage(), message);
            const auto [code, output] = dbtool({QStringLiteral("info"), file});
            EXPECT_EQ(code, 1);
            EXPECT_TRUE(output.contains(QStringLiteral("is not a database of TORVEX Quillon Pro"))) << qPrintable(output);
        }
        EXPECT_EQ(damagedContentsOf(file), before) << qPrintable(file);
    }
}

TEST_F(DatabaseDamage, AMalformedFileIsReportedAsDamaged)
{
    const QString file = databaseWithGames(QStringLiteral("malformed.tqp"), 400);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Makes sure that there are enough pages behind the first one for the loop to damage.
        ASSERT_GT(f.size(), 8 * 4096);
        // The head of every page but the first, which holds the schema.
        for (qint64 page = 1; page < f.size() / 4096; ++page) {
            // Pages count from 0 here: page 1 starts at byte 4096, and the first 16 bytes there
            // are overwritten.
            f.seek(page * 4096);
            f.write(QByteArray(16, '\xA5'));
        }
    }
    Database db(file);
    // The first page is intact, so the schema still shows a database of this program. The message
    // must therefore say damaged, not foreign.
    EXPECT_EQ(db.open().errorMessage(), QStringLiteral("Error: the database 'malformed' is damaged."));
}

// Beyond the size SQLite checks as a whole at opening, the damage shows when the index
// worker reads the games: the file is reported damaged and is not written into.
TEST_F(DatabaseDamage, GamesSQLiteCannotReadInALargeFileAreFoundByTheIndex)
{
    const QString file = databaseWithGames(QStringLiteral("large.tqp"), 2000);
    QList<qint64> leaves;
    {
        // A connection with a name of its own, in a block of its own: the query and the connection
        // object have to be gone before removeDatabase(), which otherwise warns that the
        // connection is still in use.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pages"));
        raw.setDatabaseName(file);
        ASSERT_TRUE(raw.open());
        QSqlQuery query(raw);
        // dbstat lists the pages of each table. The leaves are the pages that hold the rows, so
        // damage there hits games and leaves the way to them intact.
        ASSERT_TRUE(query.exec(QStringLiteral(
            "SELECT pageno FROM dbstat WHERE name='games' AND pagetype='leaf' ORDER BY pageno")));
        while (query.next())
            leaves.append(query.value(0).toLongLong());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pages"));
    // With seven leaves the loop below runs from 2 to 3, so the middle third is not empty and the
    // last leaf stays whole.
    ASSERT_GT(leaves.size(), 6);
    // A long name that no game uses takes the file past that size.
    runRaw(file, {QStringLiteral("INSERT INTO sites VALUES (999999, CAST(zeroblob(%1) AS TEXT))").arg(Database::QuickCheckLimit)});
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The heads of the middle third of the games' leaf pages (the last one, which the
        // opening reads for the number of games, stays intact).
        for (qsizetype i = leaves.size() / 3; i < leaves.size() * 2 / 3; ++i) {
            // SQLite numbers pages from 1, so page 5 starts at 4 * 4096 = 16384.
            f.seek((leaves.at(i) - 1) * 4096);
            f.write(QByteArray(16, '\xA5'));
        }
    }
    const QString damaged = QStringLiteral("Error: the database 'large' is damaged.");
    {
        Database db(file);
        // Set up before open(), which starts the worker that reports the damage.
        QSignalSpy said(&db, &Database::damaged);
        const IOStatus opened = db.open();
        // Opening has to succeed here: the file is past the size that is checked as a whole, and
        // the damage is left for the worker to find.
        ASSERT_FALSE(opened.isError()) << qPrintable(opened.errorMessage());
        ASSERT_TRUE(waitForIndexing(db));
        ASSERT_EQ(said.count(), 1);
        EXPECT_EQ(said.at(0).at(0).toString(), damaged);
        // Once damage is known, an import must be refused before it stores anything; the size
        // stays at 2000.
        ListImport importer(numberedGames(2));
        const IOStatus imported = db.import(&importer);
        EXPECT_TRUE(imported.errorMessage().contains(QStringLiteral("damaged"))) << qPrintable(imported.errorMessage());
        EXPECT_EQ(db.size(), 2000);
    }
    // Taken after the block above has closed the database, so the comparison at the end covers the
    // two runs of the tool.
    const QByteArray before = damagedContentsOf(file);
    for (const QString &verb : {QStringLiteral("info"), QStringLiteral("import")}) {
        const QStringList arguments = verb == QLatin1String("info") ? QStringList {verb, file}
                                                                    : QStringList {verb, file, path(QStringLiteral("more.pgn"))};
        if (verb == QLatin1String("import")) {
            // The block closes the file before the tool starts, so the tool finds a complete game
            // and the refusal cannot come from missing input.
            QFile pgn(path(QStringLiteral("more.pgn")));
            ASSERT_TRUE(pgn.open(QIODevice::WriteOnly));
            pgn.write("[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n");
        }
        const auto [code, output] = dbtool(arguments);
        EXPECT_EQ(code, 1) << qPrintable(verb);
        EXPECT_TRUE(output.contains(QStringLiteral("is damaged"))) << qPrintable(verb) << qPrintable(output);
    }
    EXPECT_EQ(damagedContentsOf(file), before);
}

TEST_F(DatabaseDamage, AFileThisUserMayNotReadSaysSo)
{
    const QString file = databaseWithGames(QStringLiteral("private.tqp"), 1);
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::Permissions()));
    // An administrator reads a file whatever its permissions, and then there is no refusal to
    // test. Asking for access directly covers this without looking at the user.
    if (::access(QFile::encodeName(file).constData(), R_OK) == 0)
        GTEST_SKIP() << "this user reads every file";
    Database db(file);
    EXPECT_EQ(db.open().errorMessage(),
        QStringLiteral("Error: the database 'private' cannot be read: permission denied."));
}

// At file scope because SQLite itself calls watchCommits(), which leaves no way to hand it a local
// variable. The test sets it to 0 first.
int commits = 0;

int countCommit(void *)
{
    ++commits;
    return 0;
}

// SQLite runs this for each connection it opens while it is registered. The hook is thus in place
// before Database sends its first statement, which a hook set after create() could not manage.
int watchCommits(sqlite3 *db, const char **, const sqlite3_api_routines *)
{
    sqlite3_commit_hook(db, countCommit, nullptr);
    return SQLITE_OK;
}

TEST_F(DatabaseDamage, TheSchemaIsCreatedInOneTransaction)
{
    // A creation killed half-way then leaves an empty file, never one without some tables.
    commits = 0;
    // Has to come before create(), which opens the connection. The cast fits the general function
    // type the call asks for; SQLite calls the function with its real arguments.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(watchCommits));
    Database db(path(QStringLiteral("new.tqp")));
    const IOStatus created = db.create();
    // The registration holds for the whole process. It is taken back before the first ASSERT, as a
    // failure there would leave the function and carry it into later tests.
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(watchCommits));
    ASSERT_TRUE(created);
    EXPECT_EQ(commits, 1);
    // The version and the flip players belong to the same transaction as the tables, so the single
    // commit covers them too.
    EXPECT_EQ(db.connection().database()->queryToCount(QStringLiteral("SELECT COUNT(*) FROM configuration")), 2);
}

TEST_F(DatabaseDamage, AnImportStoppedByAFullDiskReportsTheGamesItStored)
{
    const QString file = path(QStringLiteral("full.tqp"));
    Database db(file);
    ASSERT_TRUE(db.create());
    // The disk fills after 5,500 games, and the removal of the uncommitted ones fails as well.
    db.connection().database()->exec(QStringLiteral(
        "CREATE TRIGGER full_disk BEFORE INSERT ON games WHEN CAST(NEW.round AS INTEGER) > 5500 "
        "BEGIN SELECT RAISE(FAIL, 'database or disk is full'); END"));
    // Clearing up after the failure would delete the uncommitted games. With this refused as well,
    // the import cannot assume what is left and has to find out.
    db.connection().database()->exec(QStringLiteral(
        "CREATE TRIGGER no_space BEFORE DELETE ON games BEGIN SELECT RAISE(FAIL, 'database or disk is full'); END"));
    // Games 5501 to 6000 meet the first trigger. It casts the round to a number because the column
    // is text, and as text "99" would come after "5500".
    ListImport importer(numberedGames(6000));
    const IOStatus status = db.import(&importer);
    ASSERT_TRUE(status.isError());
    // Counted in the table instead of being written as a fixed number: size() and the message have
    // to agree with what is really stored, wherever the import stopped.
    const int stored = db.connection().database()->queryToCount(QStringLiteral("SELECT COUNT(*) FROM games"));
    // At least one full interval was committed before the disk filled, and committed games must
    // outlast the failure.
    EXPECT_GE(stored, Database::CommitInterval);
    EXPECT_EQ(db.size(), stored);
    EXPECT_TRUE(status.errorMessage().contains(QStringLiteral("Games stored: %1.").arg(stored)))
        << qPrintable(status.errorMessage());
}

TEST_F(DatabaseDamage, AnImportThatMayNotWriteSaysWhy)
{
    Database db(path(QStringLiteral("protected.tqp")));
    ASSERT_TRUE(db.create());
    // The lock is set by hand and the file itself stays writable, so the refusal and its reason
    // have to come from the lock and not from a failed write.
    db.lock(DatabaseProtection::FilePermission);
    ListImport importer(numberedGames(2));
    const IOStatus status = db.import(&importer);
    EXPECT_TRUE(status.isError());
    EXPECT_TRUE(status.errorMessage().contains(QStringLiteral("The database file is not writable")))
        << qPrintable(status.errorMessage());
    EXPECT_EQ(db.size(), 0);
}

} // namespace

// The native database file: creating, opening, upgrading older files, read-only
// opening, the configuration table, putting back a backup and the index at opening.
#include "databasetestsupport.h"

#include <database.h>

#include <configuration.h>
#include <paths.h>
#include <services.h>
#include <sqldatabase.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>

namespace {

using namespace databasetest;

// Spelled out by hand instead of being taken from Database::create(), so that a later change to
// the created schema leaves the old files used by these tests as they are.
const char *const gamesTable
    = "CREATE TABLE games (game_id INTEGER PRIMARY KEY, white INTEGER, black INTEGER, event_id INTEGER, "
      "site_id "
      "INTEGER, result INTEGER, round TEXT, date INTEGER, eventdate INTEGER, white_elo INTEGER, black_elo "
      "INTEGER, eco TEXT, length INTEGER, fen TEXT, mainline BLOB, game BLOB)";

// A file of format version 0 (no configuration table), 1 (no site index) or any later
// number, holding one game row with its names.
void writeOldFile(const QString &file, int version)
{
    // The ids tie the rows together: game 1 has white 1 (Tal), black 2 (Botvinnik), event 1 and
    // site 1. The row in deleted flags that same game, which the read-only test later finds as the
    // set {1}. Indexes exist here for white and black alone.
    QStringList statements = {QString::fromLatin1(gamesTable),
        QStringLiteral("CREATE TABLE players (player_id INTEGER PRIMARY KEY, player TEXT)"),
        QStringLiteral("CREATE TABLE events (event_id INTEGER PRIMARY KEY, event TEXT)"),
        QStringLiteral("CREATE TABLE sites (site_id INTEGER PRIMARY KEY, site TEXT)"),
        QStringLiteral("CREATE TABLE deleted (game_id INTEGER PRIMARY KEY)"),
        QStringLiteral("CREATE INDEX white_index ON games(white)"),
        QStringLiteral("CREATE INDEX black_index ON games(black)"),
        QStringLiteral("INSERT INTO players VALUES (1, 'Tal'), (2, 'Botvinnik')"),
        QStringLiteral("INSERT INTO events VALUES (1, 'Match')"),
        QStringLiteral("INSERT INTO sites VALUES (1, 'Moscow')"),
        QStringLiteral(
            "INSERT INTO games (game_id, white, black, event_id, site_id, result) VALUES (1, 1, 2, 1, 1, 1)"),
        QStringLiteral("INSERT INTO deleted VALUES (1)")};
    // The additions build up with the version: 0 gets neither block, 1 gets the configuration
    // table, 2 and above get the site index as well. So version 7 or 259 has the layout of version
    // 2 and differs from it just in the stored number.
    if (version >= 1) {
        statements += QStringLiteral("CREATE TABLE configuration (key INTEGER PRIMARY KEY, value TEXT)");
        // Key 1 is the row that Database reads as ConfigVersion. The number is stored as text,
        // which is why the tests compare with "3" and not with 3.
        statements += QStringLiteral("INSERT INTO configuration VALUES (1, '%1')").arg(version);
    }
    if (version >= 2)
        statements += QStringLiteral("CREATE INDEX site_index ON games(site_id)");
    runRaw(file, statements);
}

// Reads the whole file as bytes, so that a test can show that an opening wrote nothing. A file
// that cannot be opened gives an empty array, the same as an empty file.
QByteArray contentsOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Asks the tables through the database's own connection, past configuration() and the caches, to
// see the text that is really stored.
QStringList rawList(Database &db, const QString &statement)
{
    return db.connection().database()->queryToList(statement);
}

class DatabaseFile : public DatabaseTest
{
protected:
    // The base name matters to the tests: name() and the error messages show "games", without
    // folder or suffix.
    QString file(const char *name = "games.tqp") const { return path(QString::fromLatin1(name)); }
};

// The configured player names have to be set before create(), because create() copies them into
// the new file's configuration table.
TEST_F(DatabaseFile, CreateReplacesAnOldFile)
{
    Services::configuration()->setValue(
        Configuration::boardFlipPlayers, QStringList({QStringLiteral("Me"), QStringLiteral("Myself")}));
    {
        // The block closes the file, and so writes its text out, before create() has to replace
        // it.
        QFile old(file());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an old file");
    }
    Database db(file());
    ASSERT_TRUE(db.create());
    EXPECT_EQ(db.name(), QStringLiteral("games"));
    EXPECT_EQ(db.size(), 0);
    EXPECT_TRUE(db.canWrite(QStringLiteral("append game")));
    // Ordered by key, the version (key 1) comes before the flip players (key 4). The comparison
    // covers the whole table, so a further row written by create() would fail it too.
    EXPECT_EQ(rawList(db, QStringLiteral("SELECT value FROM configuration ORDER BY key")),
        QStringList({QStringLiteral("3"), QStringLiteral("@List(Me;Myself)")}));
    EXPECT_EQ(db.configuration(Database::ConfigFlipPlayers),
        QVariant(QStringList({QStringLiteral("Me"), QStringLiteral("Myself")})));
    // An INTEGER PRIMARY KEY is SQLite's row id and has no index entry of its own, so these three
    // names are the complete list.
    EXPECT_EQ(rawList(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' ORDER BY name")),
        QStringList(
            {QStringLiteral("black_index"), QStringLiteral("site_index"), QStringLiteral("white_index")}));
    // The index file is already there after create(), with 1032 bytes for no games.
    EXPECT_EQ(QFileInfo(db.indexFilename()).size(), 1032);

    // An empty list is still written as a row, "@List()", and comes back as an empty list. That
    // differs from a key without a row, which reads as an invalid value.
    Services::configuration()->setValue(Configuration::boardFlipPlayers, QStringList());
    Database fresh(file("fresh.tqp"));
    ASSERT_TRUE(fresh.create());
    EXPECT_EQ(rawList(fresh, QStringLiteral("SELECT value FROM configuration WHERE key=4")),
        QStringList({QStringLiteral("@List()")}));
    EXPECT_EQ(fresh.configuration(Database::ConfigFlipPlayers), QVariant(QStringList()));
}

TEST_F(DatabaseFile, CreateFailsWhenTheOldFileCannotBeDeleted)
{
    // A folder that is not empty cannot be deleted as a file, root or not.
    ASSERT_TRUE(QDir().mkpath(file() + QStringLiteral("/inside")));
    // Drops the lines logged so far, so that the count below covers create() alone.
    takeLogLines();
    Database db(file());
    const IOStatus status = db.create();
    EXPECT_TRUE(status.isError());
    EXPECT_EQ(status.errorMessage(), QStringLiteral("Error: cannot create the database 'games'."));
    // The log line carries the full path, while the message for the user has just the base name.
    EXPECT_EQ(
        takeLogLines().filter(QStringLiteral("cannot create the database '%1'.").arg(file())).size(), 1);
    EXPECT_TRUE(QFileInfo(file()).isDir());
}

// Writes three games, closes the file and reads everything back through a second object, so that
// nothing can come from the memory of the first one.
TEST_F(DatabaseFile, ReopenReadsSizeNamesDeletionsAndIndex)
{
    const QList<Game> games = gamesFromPgn(QStringLiteral(
        "[White \"Tal\"]\n[Black \"Botvinnik\"]\n[Event \"Match\"]\n\n1. e4 e5 1-0\n\n"
        "[White \"Botvinnik\"]\n[Black \"Tal\"]\n[Event \"Match\"]\n\n1. d4 {comment} d5 0-1\n\n"
        "[White \"Smyslov\"]\n[Black \"Tal\"]\n[Site \"Moscow\"]\n\n1. c4 *\n"));
    {
        Database db(file());
        ASSERT_TRUE(db.create());
        for (const Game &game : games)
            ASSERT_TRUE(writeGame(db, game));
        // Written straight into the table, past the set of flags the object keeps. After
        // reopening, the flag on game 2 can therefore come from nowhere but the file.
        db.connection().database()->exec(QStringLiteral("INSERT INTO deleted VALUES (2)"));
    }
    Database db(file());
    int announced = 0;
    // Connected before open(), since open() is what starts the indexing and a later connection
    // could miss the signal.
    QObject::connect(&db, &Database::indexAvailable, [&announced] { ++announced; });
    ASSERT_TRUE(db.open());
    // open() returns while the index is still being built. The size, names and flags are read by
    // then, but signatures have to wait for waitForIndexing().
    EXPECT_TRUE(db.isLockedBy(DatabaseProtection::Indexing));
    ASSERT_TRUE(waitForIndexing(db));
    EXPECT_EQ(db.size(), 3);
    EXPECT_EQ(db.deletedGames(), QSet<int>({2}));
    // Ids follow the order in which names first appear: Tal 1, Botvinnik 2, Smyslov 3. Moscow is
    // site 2 because the two games before it, which have no Site tag, already took the first
    // entry.
    EXPECT_EQ(db.tagCache().players().indexOf(QStringLiteral("Smyslov")), 3);
    EXPECT_EQ(db.tagCache().sites().indexOf(QStringLiteral("Moscow")), 2);
    EXPECT_FALSE(db.isLockedBy(DatabaseProtection::Indexing));
    EXPECT_TRUE(db.isIndexAvailable());
    EXPECT_EQ(db.indexedGames(), 3);
    EXPECT_EQ(announced, 1);
    // Game numbers start at 1 and the list at 0, so game 2 is games.at(1), the one whose moves
    // hold a comment.
    EXPECT_EQ(db.signature(2), games.at(1).signature());
    EXPECT_TRUE(db.signature(2).containsAttribute(GameSignature::Comments));

    // A read-blocking lock refuses reading with a warning naming the database.
    takeLogLines();
    db.lock(DatabaseProtection::Cleanup);
    EXPECT_FALSE(db.canRead());
    EXPECT_FALSE(db.canWrite(QStringLiteral("replace")));
    // Taken once and filtered twice: canRead() and canWrite() each logged a line, and a second
    // call would no longer find them.
    const QStringList lines = takeLogLines();
    EXPECT_EQ(lines
                  .filter(QStringLiteral(
                      "'games' is locked: cannot read (Read lock: cleanup, Write lock: cleanup)"))
                  .size(),
        1);
    // The pattern ends at the opening bracket, which leaves the reason that follows open.
    EXPECT_EQ(lines.filter(QStringLiteral("'games' is read-only: cannot replace (")).size(), 1);
}

TEST_F(DatabaseFile, UpgradesOlderFiles)
{
    Services::configuration()->setValue(Configuration::boardFlipPlayers, QStringList({QStringLiteral("Me")}));
    struct Case
    {
        int version;
        // Whether ConfigFlipPlayers has a value after opening. writeOldFile() stores none, so a
        // valid value must come from the upgrade.
        bool addsFlipPlayers;
    };
    // Version 7 is above the current 3 and yet is opened, set to 3 and logged as migrated, without
    // gaining flip players. Version 259 in the next test is refused, so being above 3 is not by
    // itself a reason for refusal.
    for (const Case c : {Case {0, true}, Case {1, true}, Case {2, true}, Case {7, false}}) {
        // qPrintable() points into a temporary that lives until the end of this statement. That is
        // long enough, as file() copies the text into a QString.
        const QString name = file(qPrintable(QStringLiteral("v%1.tqp").arg(c.version)));
        writeOldFile(name, c.version);
        takeLogLines();
        Database db(name);
        ASSERT_TRUE(db.open()) << c.version;
        EXPECT_EQ(db.configuration(Database::ConfigVersion), QVariant(QStringLiteral("3"))) << c.version;
        EXPECT_EQ(db.configuration(Database::ConfigFlipPlayers).isValid(), c.addsFlipPlayers) << c.version;
        // Versions 0 and 1 come without this index, so there the upgrade has to create it;
        // versions 2 and 7 bring it along.
        EXPECT_TRUE(rawList(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='index'"))
                        .contains(QStringLiteral("site_index")))
            << c.version;
        const QString migrated = QStringLiteral("migrated %1 from version %2 to 3").arg(name).arg(c.version);
        EXPECT_EQ(takeLogLines().filter(migrated).size(), 1) << c.version;
        // The turn ends without waiting for the index, so the database object is destroyed while
        // its worker may still be running.
        EXPECT_EQ(db.size(), 1) << c.version;
    }

    // A current file is left as it is.
    Database current(file("current.tqp"));
    ASSERT_TRUE(current.create());
    takeLogLines();
    Database reopened(file("current.tqp"));
    ASSERT_TRUE(reopened.open());
    EXPECT_TRUE(takeLogLines().filter(QStringLiteral("migrated")).isEmpty());
}

TEST_F(DatabaseFile, RefusesNewerAndForeignFiles)
{
    const QString newer = file("newer.tqp");
    writeOldFile(newer, 259);
    // Taken before the first opening, to show that the refusal comes before any write, such as a
    // changed version number.
    const QByteArray before = contentsOf(newer);
    Database db(newer);
    const IOStatus status = db.open();
    EXPECT_TRUE(status.isError());
    EXPECT_TRUE(status.errorMessage().contains(QStringLiteral("was created in a newer version")));
    EXPECT_EQ(contentsOf(newer), before);
    Database readOnly(newer);
    EXPECT_TRUE(readOnly.openReadonly().isError());

    const QString text = file("notes.tqp");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Twenty copies make 1120 bytes, well past SQLite's 100-byte file header, so the file is
        // refused for what it holds and not for being short.
        f.write(QByteArray("This is not a database at all, just some words of text.\n").repeated(20));
    }
    Database notDatabase(text);
    EXPECT_EQ(notDatabase.open().errorMessage(),
        QStringLiteral("Error: the database 'notes' has incorrect format."));
    Database missing(file("missing.tqp"));
    EXPECT_EQ(missing.open().errorMessage(), QStringLiteral("Error: the database 'missing' does not exist."));
}

TEST_F(DatabaseFile, ReadOnlyOpeningLeavesTheFileAsItIs)
{
    const QString old = file("old.tqp");
    writeOldFile(old, 1);
    const QByteArray before = contentsOf(old);
    {
        Database db(old);
        // A version 1 file would be upgraded by open(). Opened read-only it keeps its version,
        // gets no index worker and is held by the file permission lock, which is what makes
        // canWrite() refuse.
        ASSERT_TRUE(db.openReadonly());
        EXPECT_EQ(db.size(), 1);
        EXPECT_EQ(db.tagCache().players().indexOf(QStringLiteral("Botvinnik")), 2);
        EXPECT_EQ(db.deletedGames(), QSet<int>({1}));
        EXPECT_TRUE(db.isLockedBy(DatabaseProtection::FilePermission));
        EXPECT_FALSE(db.isLockedBy(DatabaseProtection::Indexing));
        EXPECT_FALSE(db.canWrite(QStringLiteral("append game")));
        EXPECT_EQ(db.configuration(Database::ConfigVersion), QVariant(QStringLiteral("1")));
    }
    // Compared after the block, so that whatever closing the database might write would show as
    // well.
    EXPECT_EQ(contentsOf(old), before);
}

TEST_F(DatabaseFile, ConfigurationValues)
{
    Database db(file());
    ASSERT_TRUE(db.create());
    db.setConfiguration(Database::ConfigSourceFile, QStringLiteral("/games/source.pgn"));
    db.setConfiguration(Database::ConfigUnsaved, QVariant(true));
    db.setConfiguration(Database::ConfigFlipPlayers, QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(db.configuration(Database::ConfigSourceFile), QVariant(QStringLiteral("/games/source.pgn")));
    // A bool is stored as the text "true" and comes back as that string, not as a bool.
    EXPECT_EQ(db.configuration(Database::ConfigUnsaved), QVariant(QStringLiteral("true")));
    // This key was not set above, and a key without a row gives an invalid value.
    EXPECT_FALSE(db.configuration(Database::ConfigLiveSource).isValid());
    EXPECT_EQ(rawList(db, QStringLiteral("SELECT value FROM configuration WHERE key=4")),
        QStringList({QStringLiteral("@List(A;B)")}));
    // Two separators in a row give no empty item.
    db.connection().database()->exec(
        QStringLiteral("UPDATE configuration SET value='@List(A;;B)' WHERE key=4"));
    EXPECT_EQ(db.configuration(Database::ConfigFlipPlayers),
        QVariant(QStringList({QStringLiteral("A"), QStringLiteral("B")})));
}

TEST_F(DatabaseFile, BackupIsPutBackWithinTwoHoursByTheFilesOnlyHolder)
{
    struct Case
    {
        const char *name;
        qint64 backupAge; // seconds before the database file
        // Another database of this program has the file open: the backup may be its clean-up's.
        bool heldHere;
        bool restored;
    };
    // The two-hour limit is 7200 seconds: 600 lies within it, 3 * 3600 = 10800 beyond it. The
    // negative age makes the backup the newer file, and the last case differs from the first just
    // in the second holder.
    const Case cases[] = {
        {"ten minutes older", 600, false, true},
        {"three hours older", 3 * 3600, false, false},
        {"newer", -600, false, false},
        {"ten minutes older, held here", 600, true, false},
    };
    for (const Case &c : cases) {
        // The case's name without blanks and commas becomes the file name, for example
        // "tenminutesolderheldhere.tqp", so that the cases do not share files.
        const QString name = file(qPrintable(
            QStringLiteral("%1.tqp").arg(QString::fromLatin1(c.name).remove(' ').remove(','))));
        const QString backup = name + QLatin1Char('~');
        {
            Database db(name);
            ASSERT_TRUE(db.create());
            ASSERT_TRUE(writeGame(db, gameFromPgn(QStringLiteral("1. e4 *"))));
        }
        // Declared outside the condition so that it keeps the file open until the end of the turn,
        // past the opening under test.
        std::unique_ptr<Database> holder;
        if (c.heldHere) {
            holder = std::make_unique<Database>(name);
            // Opened before the backup exists, so that this opening has nothing to put back
            // itself.
            ASSERT_TRUE(holder->open());
            ASSERT_TRUE(waitForIndexing(*holder));
        }
        ASSERT_TRUE(QFile::copy(name, backup));
        // The copy holds one game and the database now gets a second, so the size after opening
        // tells which of the two files is in use.
        runRaw(name,
            {QStringLiteral("INSERT INTO games (game_id, white, black, event_id, site_id) SELECT 2, white, "
                            "black, event_id, site_id FROM games")});
        const QDateTime now = QDateTime::currentDateTime();
        // Both times are set by hand, since the files were written moments apart and their order
        // would otherwise depend on the clock.
        for (const auto &[f, time] : {std::pair(name, now), std::pair(backup, now.addSecs(-c.backupAge))}) {
            QFile handle(f);
            // Asked first because opening for reading and writing would create a missing file and
            // hide the mistake.
            ASSERT_TRUE(handle.exists());
            ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
            ASSERT_TRUE(handle.setFileTime(time, QFileDevice::FileModificationTime));
        }
        Database db(name);
        const IOStatus status = db.open();
        ASSERT_TRUE(status) << c.name;
        EXPECT_EQ(db.size(), c.restored ? 1 : 2) << c.name;
        // Putting a backup back uses it up; a backup that was passed over stays where it is.
        EXPECT_EQ(QFile::exists(backup), !c.restored) << c.name;
        EXPECT_FALSE(QFile::exists(name + QStringLiteral(".old~"))) << c.name;
    }
}

TEST_F(DatabaseFile, MemoryDatabase)
{
    // The folder may already hold index files, so the test compares its listing before and after
    // instead of expecting it to be empty.
    const QStringList before = QDir(Paths::indexDirectory()).entryList(QDir::Files);
    Database db(QStringLiteral(":memory:"));
    ASSERT_TRUE(db.create());
    ASSERT_TRUE(writeGame(db, gameFromPgn(QStringLiteral("1. e4 *"))));
    // The index works for a memory database too, but stays in memory, as the unchanged folder
    // listing below shows.
    EXPECT_EQ(db.indexFile()->size(), 1);
    EXPECT_EQ(db.indexedGames(), 1);
    EXPECT_TRUE(db.isFileWritable());
    EXPECT_EQ(QDir(Paths::indexDirectory()).entryList(QDir::Files), before);
}

} // namespace

/*
 * Tests Sessions, which stores a few text sections per database file, and SqliteDatabase, on which
 * it rests. Sessions objects share one copy in memory, so a test has to call restart() before it
 * can prove that something reached the file. SqliteDatabase objects share a connection per file,
 * and the connection goes away with the last of them. Several tests use inner blocks to end those
 * objects at a chosen point.
 */
#include "sessions.h"
#include "log.h"
#include "paths.h"
#include "services.h"
#include "servicestestsupport.h"
#include "sqlitedatabase.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

class SessionsTest : public testing::Test
{
protected:
    servicestest::TemporaryRoots roots;

    // Drops the in-memory copy, as the next run of the application would start.
    void restart() { Sessions::discardCache(); }

    // Counts in the database file and not in the memory copy, so it shows what was really stored.
    // A failing query gives -1, which no expected count can match.
    int rows()
    {
        Sessions sessions;
        QSqlQuery query = sessions.database()->exec("SELECT COUNT(*) FROM databases");
        return query.next() ? query.value(0).toInt() : -1;
    }

    QString makeFile(const QString &name)
    {
        const QString path = roots.root() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
};

TEST_F(SessionsTest, SessionsSurviveAReopen)
{
    {
        // The block ends this object before restart(), so no Sessions object is alive when the
        // shared copy is dropped.
        Sessions sessions;
        EXPECT_TRUE(sessions.isEmpty());
        sessions.setValue("/games/a.tqp", DatabaseSection::Layout, "layout text");
        sessions.setValue("/games/a.tqp", DatabaseSection::Settings, "flip=true");
        sessions.setValue("/games/b.pgn", DatabaseSection::History, "1;2;3");
    }
    EXPECT_TRUE(QFile::exists(Paths::configDirectory() + "/sessions.db"));
    restart();
    Sessions sessions;
    EXPECT_EQ(sessions.filenames(), (QList<QString> {"/games/a.tqp", "/games/b.pgn"}));
    EXPECT_EQ(sessions.value("/games/a.tqp", DatabaseSection::Layout), "layout text");
    EXPECT_EQ(sessions.value("/games/a.tqp", DatabaseSection::Settings), "flip=true");
    // A section that was never set reads as empty text, not as an error.
    EXPECT_TRUE(sessions.value("/games/a.tqp", DatabaseSection::History).isEmpty());
    EXPECT_EQ(sessions.value("/games/b.pgn", DatabaseSection::History), "1;2;3");
    // Paths are compared exactly: another case or a missing leading slash is a different file.
    EXPECT_TRUE(sessions.value("/games/A.tqp", DatabaseSection::Layout).isEmpty());
    EXPECT_TRUE(sessions.value("games/a.tqp", DatabaseSection::Layout).isEmpty());
    // Three values were set for two files, and the sections of one file share a row.
    EXPECT_EQ(rows(), 2);
}

TEST_F(SessionsTest, ObjectsShareOneCopy)
{
    Sessions first;
    first.setValue("/games/a.tqp", DatabaseSection::GameList, "sorted");
    // Sees the value without a restart, so it comes from the copy shared with the first object,
    // which is still alive.
    Sessions second;
    EXPECT_EQ(second.value("/games/a.tqp", DatabaseSection::GameList), "sorted");
    EXPECT_EQ(second.database()->connectionName(), "SESSIONS");
}

TEST_F(SessionsTest, WholeSessionsAreReplaced)
{
    Sessions sessions;
    sessions.setValue("/games/a.tqp", DatabaseSection::Layout, "old");
    // The position in the list selects the section: the checks below find "l" as Layout and "s" as
    // Settings, the last one.
    QList<QString> sections {"h", "l", "g", "s"};
    sessions.setValues("/games/a.tqp", sections);
    restart();
    Sessions reopened;
    EXPECT_EQ(reopened.value("/games/a.tqp", DatabaseSection::Layout), "l");
    EXPECT_EQ(reopened.value("/games/a.tqp", DatabaseSection::Settings), "s");
    // The replacement must reuse the row of the file and not add a second one.
    EXPECT_EQ(rows(), 1);
}

TEST_F(SessionsTest, CleanupForgetsVanishedFiles)
{
    const QString kept = makeFile("kept.tqp");
    Sessions sessions;
    sessions.setValue(kept, DatabaseSection::Layout, "x");
    // This file is never created, so cleanup() has to drop its session. The check after the
    // restart shows that the row is gone from the file too, not just from memory.
    sessions.setValue(roots.root() + "/gone.tqp", DatabaseSection::Layout, "y");
    sessions.cleanup();
    EXPECT_EQ(sessions.filenames(), QList<QString> {kept});
    restart();
    EXPECT_EQ(Sessions().filenames(), QList<QString> {kept});
}

TEST_F(SessionsTest, UpdateFilenameMovesTheSession)
{
    {
        Sessions sessions;
        sessions.setValue("/old/a.tqp", DatabaseSection::Layout, "moved");
        // The target name already has a session, which the moved one must replace and not merge
        // with.
        sessions.setValue("/new/a.tqp", DatabaseSection::Layout, "replaced");
        sessions.updateFilename("/old/a.tqp", "/new/a.tqp");
        // An unknown source must not create a session for the new name, so the list below holds
        // one entry.
        sessions.updateFilename("/unknown.tqp", "/other.tqp");
    }
    restart();
    Sessions sessions;
    EXPECT_EQ(sessions.filenames(), QList<QString> {"/new/a.tqp"});
    EXPECT_EQ(sessions.value("/new/a.tqp", DatabaseSection::Layout), "moved");
}

TEST_F(SessionsTest, ABrokenFileIsKeptAsideAndAFreshOneUsed)
{
    const QString path = Paths::sessionsFile();
    {
        QFile broken(path);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' are no SQLite database, as the header is missing, so opening the file
        // has to fail.
        broken.write(QByteArray(4096, 'x'));
    }
    {
        Sessions sessions;
        EXPECT_TRUE(sessions.isEmpty());
        sessions.setValue("/games/a.tqp", DatabaseSection::Layout, "fresh");
    }
    // The name of the set-aside file has a varying end, hence the pattern. Its content is compared
    // below, because the user's data must be kept unchanged.
    const QStringList aside = QDir(Paths::configDirectory()).entryList({"sessions.db.broken-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(Paths::configDirectory() + "/" + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray(4096, 'x'));
    restart();
    EXPECT_EQ(Sessions().value("/games/a.tqp", DatabaseSection::Layout), "fresh");
    bool warned = false;
    // The warning has to name the path, but other log lines may stand around it, so the whole log
    // is searched.
    for (const QString &line : Services::log()->messages())
        warned = warned || line.contains("Database: [Warning] '" + path + "' cannot be opened");
    EXPECT_TRUE(warned);
}

TEST_F(SessionsTest, WritesOnlyWhatChanged)
{
    Sessions sessions;
    sessions.setValue("/games/a.tqp", DatabaseSection::Layout, "same");
    // Change the file behind the cache's back: an unchanged value must not be written.
    sessions.database()->exec("UPDATE databases SET layout='outside'");
    // Equal to the cached value, so the call must not write. If it did, "same" would overwrite
    // "outside" in the file, and the check after the restart would fail.
    sessions.setValue("/games/a.tqp", DatabaseSection::Layout, "same");
    restart();
    EXPECT_EQ(Sessions().value("/games/a.tqp", DatabaseSection::Layout), "outside");
}

class SqliteDatabaseTest : public testing::Test
{
protected:
    servicestest::TemporaryRoots roots;
};

TEST_F(SqliteDatabaseTest, ConnectionsAreSharedByName)
{
    const QString path = roots.root() + "/engine.cache";
    const QList<QString> schema {"CREATE TABLE engines(engine_id INTEGER PRIMARY KEY, engine TEXT)"};
    {
        SqliteDatabase first(path, schema);
        // The connection name is the base name of the file in capitals: engine.cache becomes
        // ENGINE.
        EXPECT_EQ(first.connectionName(), "ENGINE");
        ASSERT_TRUE(first.isOpen());
        first.exec("INSERT INTO engines VALUES (1, 'Stockfish')");
        {
            // Uses the same connection, so it sees the row at once. Closing the connection in its
            // destructor would break the first object.
            SqliteDatabase second(path, schema);
            QSqlQuery query = second.exec("SELECT engine FROM engines");
            ASSERT_TRUE(query.next());
            EXPECT_EQ(query.value(0).toString(), "Stockfish");
        }
        EXPECT_TRUE(first.isOpen()); // the second object gave up only its reference
    }
    // The last object has gone, so the name must be free again in the list kept by Qt.
    EXPECT_FALSE(QSqlDatabase::contains("ENGINE"));
    SqliteDatabase reopened(path, schema);
    // A count of 1 shows that opening an existing file leaves the table and its row as they were,
    // even though the schema is passed again.
    QSqlQuery query = reopened.exec("SELECT COUNT(*) FROM engines");
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 1);
}

TEST_F(SqliteDatabaseTest, FilesOfOneBaseNameKeepTheirOwnConnections)
{
    const QList<QString> schema {"CREATE TABLE t(v TEXT)"};
    // SQLite does not create missing folders, and the path through /b/.. below needs b to exist.
    QDir().mkpath(roots.root() + "/a");
    QDir().mkpath(roots.root() + "/b");
    SqliteDatabase first(roots.root() + "/a/side.db", schema);
    SqliteDatabase second(roots.root() + "/b/side.db", schema);
    // Another spelling of the first file shares its connection.
    SqliteDatabase again(roots.root() + "/b/../a/side.db", schema);
    // Both files are called side.db, so the base name alone cannot tell them apart; sharing a name
    // would send the second table's rows to the wrong file.
    EXPECT_NE(first.connectionName(), second.connectionName());
    EXPECT_EQ(again.connectionName(), first.connectionName());
    first.exec("INSERT INTO t VALUES ('a')");
    second.exec("INSERT INTO t VALUES ('b')");
    const auto values = [](SqliteDatabase &database) {
        QStringList list;
        QSqlQuery query = database.exec("SELECT v FROM t");
        while (query.next())
            list << query.value(0).toString();
        return list;
    };
    // The row was inserted through first and is read through again, so the two spellings really
    // lead to one file.
    EXPECT_EQ(values(again), QStringList {"a"});
    EXPECT_EQ(values(second), QStringList {"b"});
}

TEST_F(SqliteDatabaseTest, FailedStatementsAreLogged)
{
    SqliteDatabase database(roots.root() + "/side.db", {});
    database.exec("SELEKT nothing");
    // SQLite looks up the table while preparing, so the failure is logged here without the
    // statement being run.
    database.prepare("INSERT INTO missing VALUES (?)");
    const QList<QString> lines = Services::log()->messages();
    // Exactly one line per failing statement, with the SQL text and the file name but not the
    // whole path.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).contains("Database: [Error] SQL error '")) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(0).endsWith("in query: SELEKT nothing for side.db")) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).contains("INSERT INTO missing VALUES (?) for side.db"));
}

TEST_F(SqliteDatabaseTest, AnUnusableFolderLeavesTheConnectionClosed)
{
    const QString folder = roots.root() + "/readonly";
    QDir().mkpath(folder);
    const QString path = folder + "/engine.cache";
    {
        QFile broken(path);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        // Longer than the 16-byte signature at the start of an SQLite file, so it is read and
        // rejected; an empty file would pass as a new database.
        broken.write("not a database at all, but long enough to be read as a header...........");
    }
    // Without write permission on the folder, the broken file can be neither renamed nor replaced,
    // so no usable database can be set up.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    // Root can write in spite of the permission bits, and the case cannot be produced then.
    if (QFileInfo(folder).isWritable())
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    {
        SqliteDatabase database(path, {"CREATE TABLE cache(position INTEGER)"});
        EXPECT_FALSE(database.isOpen());
    }
    // Gives the write permission back, so that the temporary folder can be removed with its
    // content.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(QFile::exists(path)); // never deleted
}

} // namespace

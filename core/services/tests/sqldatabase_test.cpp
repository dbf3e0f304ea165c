/*
 * Runs SqlDatabase, DelayedConnection and DatabaseBatch against real SQLite files. Apart from the
 * test of connection names, each test builds a small games table through the fixture and opens
 * that file with another SqlDatabase object. It then checks query results, the number of log lines
 * or what a second connection can see. The last two tests move the work to another thread, where a
 * DelayedConnection has to supply a connection of its own.
 */
#include "sqldatabase.h"
#include "delayedconnection.h"
#include "log.h"
#include "services.h"
#include "servicestestsupport.h"

#include <QFile>
#include <QSqlError>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class SqlDatabaseTest : public testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so the tests do not share this member.
    servicestest::TemporaryRoots roots;
    QString file(const QString &name) const { return roots.root() + "/" + name; }

    // Tests compare this count before and after a step, so lines logged earlier do not matter.
    int loggedLines() { return int(Services::log()->messages().size()); }

    // A fresh file with a table games(game_id) holding the given number of rows.
    QString makeDatabase(const QString &name, int rows)
    {
        // This connection ends with the function, so callers get only a path and open the file
        // themselves.
        SqlDatabase database;
        // An ASSERT macro cannot stand here, because it returns without a value and this function
        // returns a QString.
        EXPECT_TRUE(database.create(file(name)));
        database.exec("CREATE TABLE games(game_id INTEGER PRIMARY KEY, white TEXT)");
        // QString::arg replaces both %1 marks, so i = 2 inserts (2, 'Player 2'). With rows = 0 the
        // table stays empty.
        for (int i = 1; i <= rows; ++i)
            database.exec(QString("INSERT INTO games VALUES (%1, 'Player %1')").arg(i));
        return file(name);
    }
};

TEST_F(SqlDatabaseTest, ConnectionsHaveTheirOwnNames)
{
    SqlDatabase first;
    SqlDatabase second;
    EXPECT_TRUE(first.connectionName().startsWith("TQP"));
    // mid(3) skips the "TQP" prefix; the rest must be a number that grows by one with each object,
    // such as 7 and then 8.
    EXPECT_EQ(second.connectionName().mid(3).toInt(), first.connectionName().mid(3).toInt() + 1);
    const QString name = first.connectionName();
    {
        // Destroying the third object must not take away the connection registered under the first
        // one's name.
        SqlDatabase third;
        EXPECT_TRUE(QSqlDatabase::contains(third.connectionName()));
    }
    EXPECT_TRUE(QSqlDatabase::contains(name));
}

TEST_F(SqlDatabaseTest, OpeningValidatesTheFile)
{
    const QString path = makeDatabase("games.tqp", 2);
    SqlDatabase database;
    EXPECT_TRUE(database.open(path));
    EXPECT_EQ(database.filename(), path);

    QFile text(file("notes.tqp"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // An SQLite file starts with a fixed header, which a run of 'n' cannot match, so both ways of
    // opening must refuse it.
    text.write(QByteArray(2048, 'n'));
    text.close();
    EXPECT_FALSE(database.open(file("notes.tqp")));
    EXPECT_FALSE(database.openReadOnly(file("notes.tqp")));
    EXPECT_EQ(database.filename(), path); // kept from the last success
    EXPECT_TRUE(QFile::exists(file("notes.tqp")));

    // Creating replaces a file that is there.
    EXPECT_TRUE(database.create(file("notes.tqp")));
    // No entry in sqlite_master means the text was replaced by an empty database.
    EXPECT_EQ(database.queryToCount("SELECT COUNT(*) FROM sqlite_master"), 0);
}

TEST_F(SqlDatabaseTest, Reads)
{
    SqlDatabase database;
    ASSERT_TRUE(database.open(makeDatabase("games.tqp", 3)));
    database.exec("CREATE TABLE empty(game_id INTEGER)");
    const int before = loggedLines();
    // MAX over an empty table returns one row holding NULL. That has to read as 0, while a
    // statement that fails gives -1.
    EXPECT_EQ(database.queryToCount("SELECT MAX(game_id) FROM empty"), 0);
    EXPECT_EQ(database.queryToCount("SELECT COUNT(*) FROM games"), 3);
    EXPECT_EQ(database.queryToCount("SELEKT 1"), -1);
    EXPECT_FALSE(database.value("SELEKT 1").isValid());
    EXPECT_FALSE(database.value("SELECT white FROM games WHERE game_id=9").isValid());
    EXPECT_EQ(database.value("SELECT white FROM games WHERE game_id=2").toString(), "Player 2");
    EXPECT_EQ(loggedLines(), before); // value and queryToCount report only through their results
    EXPECT_EQ(database.queryToList("SELECT white FROM games ORDER BY game_id"),
        (QStringList {"Player 1", "Player 2", "Player 3"}));
    EXPECT_TRUE(database.queryToList("SELEKT 1").isEmpty());
    // Unlike value and queryToCount, queryToList logs its failure: an empty list alone could also
    // mean that no row matched.
    EXPECT_EQ(loggedLines(), before + 1);

    // The statement is registered under a number and prepared by that number later, with its value
    // bound by the caller.
    database.setQuery(1, "SELECT white FROM games WHERE game_id=?");
    QSqlQuery query = database.prepare(1);
    query.addBindValue(3);
    ASSERT_TRUE(query.exec() && query.next());
    EXPECT_EQ(query.value(0).toString(), "Player 3");
    database.prepare(2); // nothing registered: fails and is logged
    EXPECT_EQ(loggedLines(), before + 2);
}

TEST_F(SqlDatabaseTest, FailuresAreLoggedInOneFormat)
{
    SqlDatabase database;
    ASSERT_TRUE(database.open(makeDatabase("games.tqp", 0)));
    database.exec("DELETE FROM nowhere");
    const QString line = Services::log()->messages().constLast();
    EXPECT_TRUE(line.contains("Database: [Error] SQL error '")) << line.toStdString();
    // The table was opened by its full path, but the line must end with the bare file name.
    EXPECT_TRUE(line.endsWith("' in query: DELETE FROM nowhere for games.tqp")) << line.toStdString();
}

TEST_F(SqlDatabaseTest, AutoCommitSwitchesMakeOneTransaction)
{
    const QString path = makeDatabase("games.tqp", 0);
    SqlDatabase writer;
    SqlDatabase reader;
    ASSERT_TRUE(writer.open(path));
    // The reader is a separate connection, so it sees only what the writer has committed.
    ASSERT_TRUE(reader.open(path));
    EXPECT_FALSE(writer.commit()); // nothing to commit while auto-committing

    writer.setAutoCommitting(false);
    // The repeated call must change nothing: SQLite refuses to begin a transaction inside another
    // one.
    writer.setAutoCommitting(false);
    writer.exec("INSERT INTO games VALUES (1, 'a')");
    EXPECT_EQ(reader.queryToCount("SELECT COUNT(*) FROM games"), 0);
    EXPECT_TRUE(writer.commit());
    EXPECT_EQ(reader.queryToCount("SELECT COUNT(*) FROM games"), 1);
    // No commit() follows this insert; switching auto-committing back on must be enough for the
    // reader to count both rows.
    writer.exec("INSERT INTO games VALUES (2, 'b')");
    writer.setAutoCommitting(true);
    writer.setAutoCommitting(true);
    EXPECT_EQ(reader.queryToCount("SELECT COUNT(*) FROM games"), 2);
    EXPECT_TRUE(writer.isAutoCommitting());
}

TEST_F(SqlDatabaseTest, BatchesRunOncePerValue)
{
    SqlDatabase database;
    ASSERT_TRUE(database.open(makeDatabase("games.tqp", 0)));
    // game_id is left out, so SQLite assigns it, and three values give three rows.
    database.execBatch("INSERT INTO games(white) VALUES (?)", {"a", "b", "c"});
    EXPECT_EQ(database.queryToCount("SELECT COUNT(*) FROM games"), 3);

    database.setAutoCommitting(false);
    // A batch must also work inside a transaction that is already open; its row brings the count
    // to 3 + 1 = 4.
    database.execBatch("INSERT INTO games(white) VALUES (?)", {"d"});
    database.setAutoCommitting(true);
    EXPECT_EQ(database.queryToCount("SELECT COUNT(*) FROM games"), 4);
}

TEST_F(SqlDatabaseTest, ReadOnlyOpeningRejectsWrites)
{
    SqlDatabase database;
    ASSERT_TRUE(database.openReadOnly(makeDatabase("games.tqp", 1)));
    EXPECT_TRUE(database.isOpenReadOnly());
    // exec hands back the query, whose error must be something other than NoError.
    EXPECT_FALSE(database.exec("INSERT INTO games VALUES (2, 'b')").lastError().type() == QSqlError::NoError);
    // The same connection must accept writes from here on, without being reopened. The insert
    // reuses id 2, which would clash if the rejected one had left a row.
    database.setReadOnly(false);
    EXPECT_EQ(database.exec("INSERT INTO games VALUES (2, 'b')").lastError().type(), QSqlError::NoError);
    EXPECT_EQ(database.queryToCount("SELECT COUNT(*) FROM games"), 2);
}

TEST_F(SqlDatabaseTest, DelayedConnectionsOpenOnlyOnOtherThreads)
{
    SqlDatabase source;
    ASSERT_TRUE(source.open(makeDatabase("games.tqp", 4)));
    DelayedConnection delayed(&source);
    EXPECT_EQ(delayed.database(), &source);

    SqlDatabase *first = nullptr;
    SqlDatabase *second = nullptr;
    int count = -1;
    // Built on this thread, but asked for its database only on the worker, and that is where the
    // connection has to be opened.
    DelayedConnection copy(&source);
    QThread *worker = QThread::create([&] {
        copy.setReadOnly(true);
        first = copy.database();
        second = copy.database();
        count = first->queryToCount("SELECT COUNT(*) FROM games");
    });
    worker->start();
    // The lambda writes to locals by reference, so they may be read only after the thread has
    // ended.
    worker->wait();
    delete worker;
    EXPECT_NE(first, &source);
    EXPECT_EQ(first, second);
    EXPECT_EQ(count, 4);
    // The connection is still used here, so it must outlive the thread that opened it.
    EXPECT_TRUE(first->isOpenReadOnly());

    // A copy takes only the source: on this thread it is the source again.
    DelayedConnection third(copy);
    EXPECT_EQ(third.database(), &source);
    EXPECT_FALSE(third.isReadOnly());
    // Assignment must follow the same rule as copying, here onto an object that has already handed
    // out its database.
    third = copy;
    EXPECT_EQ(third.database(), &source);
}

TEST_F(SqlDatabaseTest, BatchesThroughADelayedConnection)
{
    SqlDatabase source;
    ASSERT_TRUE(source.open(makeDatabase("games.tqp", 0)));
    DelayedConnection readOnly(&source);
    // The batch below must still be able to write, although the connection it is given is marked
    // read-only.
    readOnly.setReadOnly(true);
    QThread *worker = QThread::create([&] {
        DatabaseBatch batch(readOnly);
        // Each inner list holds one column's values, so the rows are (1, 'a') and (2, 'b').
        batch.execute("INSERT INTO games VALUES (?, ?)", {{1, 2}, {"a", "b"}});
    });
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_EQ(source.queryToList("SELECT white FROM games ORDER BY game_id"), (QStringList {"a", "b"}));
}

} // namespace

// Row-by-row queries: the statement for a column set, games of a set in its own order,
// inline lists and temporary tables, and reading from another thread.
#include "databasetestsupport.h"

#include <database.h>
#include <databasequery.h>
#include <gameset.h>
#include <nativeencoder.h>

#include <sqldatabase.h>

#include <QSqlQuery>
#include <QThread>

#include <memory>

namespace {

using namespace databasetest;

constexpr int idColumn = DatabaseQuery::column(DatabaseQuery::GameIdIndex);

QList<int> idsOf(DatabaseQuery &query)
{
    QList<int> ids;
    while (query.next())
        ids.append(query.id());
    return ids;
}

QList<int> range(int first, int last)
{
    QList<int> games;
    for (int game = first; game <= last; ++game)
        games.append(game);
    return games;
}

const char *const pgnGames
    = "[Event \"Open\"]\n[Site \"Riga\"]\n[Date \"1960.03.15\"]\n[Round \"3\"]\n[White \"Tal\"]\n"
      "[Black \"Botvinnik\"]\n[WhiteElo \"2700\"]\n[ECO \"C18\"]\n\n"
      "1. e4 e6 2. d4 d5 3. Nc3 Bb4 (3... Nf6 {classical}) 4. e5 $1 c5 1-0\n\n"
      "[White \"Anonymous\"]\n[Black \"Nobody\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 "
      "1\"]\n\n"
      "1. e4 Kd7 2. e5 *\n\n"
      "[White \"Tal\"]\n[Black \"Smyslov\"]\n[Result \"1/2-1/2\"]\n[Annotator \"Someone\"]\n\n1. c4 "
      "1/2-1/2\n";

class DatabaseQueryTest : public DatabaseTest
{
protected:
    // A database of the games of pgnGames, reopened as a user would find it.
    Database &annotated()
    {
        const QString file = path(QStringLiteral("annotated.tqp"));
        {
            Database db(file);
            EXPECT_TRUE(db.create());
            for (const Game &game : gamesFromPgn(QString::fromUtf8(pgnGames)))
                EXPECT_TRUE(writeGame(db, game));
        }
        m_database = std::make_unique<Database>(file);
        EXPECT_TRUE(m_database->open());
        return *m_database;
    }
    // A database of that many rows holding only numbers and plies.
    Database &numbered(int games)
    {
        const QString file = path(QStringLiteral("numbered.tqp"));
        {
            Database db(file);
            EXPECT_TRUE(db.create());
            db.connection().database()->exec(
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                               "INSERT INTO games (game_id, length) SELECT i, i FROM n")
                    .arg(games));
        }
        m_database = std::make_unique<Database>(file);
        EXPECT_TRUE(m_database->open());
        return *m_database;
    }
    static QStringList temporaryTables(Database &db)
    {
        return db.connection().database()->queryToList(
            QStringLiteral("SELECT name FROM sqlite_temp_master WHERE type='table'"));
    }

    std::unique_ptr<Database> m_database;
};

TEST_F(DatabaseQueryTest, StatementForAColumnSet)
{
    Database &db = annotated();
    DatabaseQuery ordered(db.connection());
    ASSERT_TRUE(ordered.exec(0x21));
    EXPECT_EQ(ordered.statement(), QStringLiteral("SELECT game_id,result FROM games ORDER BY game_id"));
    DatabaseQuery stored(db.connection(), DatabaseQuery::StorageOrder);
    ASSERT_TRUE(stored.exec(0x21));
    EXPECT_EQ(stored.statement(), QStringLiteral("SELECT game_id,result FROM games"));
    EXPECT_EQ(idsOf(stored), QList<int>({1, 2, 3}));
    ASSERT_TRUE(ordered.exec(0x3));
    EXPECT_EQ(
        ordered.statement(), QStringLiteral("SELECT game_id,whiteplayer FROM fullgames ORDER BY game_id"));
    ASSERT_TRUE(ordered.next());
    EXPECT_EQ(ordered.white(), QStringLiteral("Tal"));
    // Columns that were not selected read as null values.
    EXPECT_EQ(ordered.whiteElo(), 0);
    EXPECT_EQ(ordered.black(), QString());
    EXPECT_TRUE(ordered.gameData().isEmpty());

    // An empty set executes nothing; the whole database in order needs no clause.
    DatabaseQuery empty(db.connection());
    EXPECT_FALSE(empty.exec(idColumn, GameSet(&db)));
    EXPECT_FALSE(empty.next());
    EXPECT_TRUE(empty.statement().isEmpty());
    ASSERT_TRUE(ordered.exec(idColumn, GameSet::allGames(&db)));
    EXPECT_EQ(ordered.statement(), QStringLiteral("SELECT game_id FROM games ORDER BY game_id"));
    ASSERT_TRUE(ordered.exec(idColumn, GameSet(&db, {1, 2, 3})));
    EXPECT_EQ(ordered.statement(), QStringLiteral("SELECT game_id FROM games ORDER BY game_id"));
    ASSERT_TRUE(ordered.exec(idColumn, GameSet(&db, {1, 3})));
    EXPECT_EQ(ordered.statement(),
        QStringLiteral("SELECT game_id FROM games WHERE game_id IN (1,3) ORDER BY game_id"));
    EXPECT_FALSE(ordered.exec(idColumn, 4));
    EXPECT_TRUE(ordered.exec(idColumn, 3));
    EXPECT_EQ(ordered.id(), 3);
}

TEST_F(DatabaseQueryTest, RowsOfASetComeInItsOrderMatchedByNumber)
{
    Database &db = numbered(12);
    struct Case
    {
        QList<int> set;
        DatabaseQuery::QueryOrder order;
        QList<int> rows;
    };
    const Case cases[] = {
        {{5, 2, 9}, DatabaseQuery::SetOrder, {5, 2, 9}},
        // A number the table lacks is skipped, a repeated one repeated.
        {{3, 40, 1, 3}, DatabaseQuery::SetOrder, {3, 1, 3}},
        {{1, 1, 2}, DatabaseQuery::SetOrder, {1, 1, 2}},
        // A full-size set that is not every game reads its own numbers.
        {{1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, DatabaseQuery::SetOrder,
            {1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {{5, 2, 9}, DatabaseQuery::StorageOrder, {2, 5, 9}},
        {{12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, DatabaseQuery::StorageOrder, range(1, 12)},
    };
    for (const Case &c : cases) {
        DatabaseQuery query(db.connection(), c.order);
        ASSERT_TRUE(
            query.exec(idColumn | DatabaseQuery::column(DatabaseQuery::LengthIndex), GameSet(&db, c.set)));
        QList<int> rows;
        while (query.next()) {
            rows.append(query.id());
            EXPECT_EQ(query.plyCount(), query.id());
        }
        EXPECT_EQ(rows, c.rows) << qPrintable(query.statement());
    }
}

// A set in its own order reads its games by number, whatever it holds and whatever the
// database holds besides: SQLite steps through the set's entries and looks each game up,
// never scanning the games (which for a sorted list of a real collection cost thousands
// of times the reading of its rows). Past a thousand entries the rows come as they are
// read, not sorted first.
TEST_F(DatabaseQueryTest, ASetInItsOwnOrderLooksItsGamesUp)
{
    Database &db = numbered(12000);
    const auto descending = [](int count) {
        QList<int> games = range(1, count);
        std::reverse(games.begin(), games.end());
        return games;
    };
    const int names = DatabaseQuery::column(DatabaseQuery::WhiteIndex);
    const struct
    {
        const char *what;
        QList<int> set;
        int columns;
    } cases[] = {
        {"a few", {5, 2, 9, 11000}, idColumn | names},
        {"a list in the statement", descending(DatabaseQuery::OrderedInlineLimit), idColumn},
        {"a list in the statement, with the names", descending(DatabaseQuery::OrderedInlineLimit), idColumn | names},
        {"a temporary table", descending(DatabaseQuery::OrderedInlineLimit + 1), idColumn},
        {"a temporary table, with the names", descending(11000), idColumn | names},
    };
    for (const auto &c : cases) {
        DatabaseQuery query(db.connection());
        ASSERT_TRUE(query.exec(c.columns, GameSet(&db, c.set))) << c.what;
        QSqlQuery explained = db.connection().database()->exec(QStringLiteral("EXPLAIN QUERY PLAN ") + query.statement());
        QStringList plan;
        while (explained.next())
            plan.append(explained.value(3).toString());
        EXPECT_TRUE(plan.contains(QStringLiteral("SEARCH games USING INTEGER PRIMARY KEY (rowid=?)")))
            << c.what << ": " << plan.join(QLatin1String("; ")).toStdString();
        EXPECT_FALSE(plan.contains(QStringLiteral("SCAN games"))) << c.what;
        if (c.set.size() > DatabaseQuery::OrderedInlineLimit) {
            EXPECT_FALSE(query.temporaryTable().isEmpty()) << c.what;
            EXPECT_FALSE(plan.contains(QStringLiteral("USE TEMP B-TREE FOR ORDER BY"))) << c.what;
        }
        // The numbered games have no names, which the view joins.
        if (!(c.columns & names)) {
            EXPECT_EQ(idsOf(query), c.set) << c.what;
        }
    }
}

TEST_F(DatabaseQueryTest, LargeSetsGoThroughATemporaryTableOfTheirOwn)
{
    Database &db = numbered(12000);
    {
        DatabaseQuery inline10000(db.connection());
        ASSERT_TRUE(inline10000.exec(idColumn, GameSet(&db, range(1, 10000))));
        EXPECT_TRUE(inline10000.temporaryTable().isEmpty());
        EXPECT_TRUE(inline10000.statement().contains(QStringLiteral("IN (1,2,3,")));
        EXPECT_EQ(idsOf(inline10000).size(), 10000);

        DatabaseQuery table10001(db.connection());
        ASSERT_TRUE(table10001.exec(idColumn, GameSet(&db, range(2, 10002))));
        EXPECT_FALSE(table10001.temporaryTable().isEmpty());
        EXPECT_EQ(temporaryTables(db), QStringList {table10001.temporaryTable()});
        EXPECT_EQ(idsOf(table10001), range(2, 10002));
    }
    EXPECT_TRUE(temporaryTables(db).isEmpty());

    // Two large queries at once on one connection, read in turns, each in its own order
    // and with a missing and a repeated number.
    QList<int> first = range(1, 11000);
    std::reverse(first.begin(), first.end());
    first.insert(5, 20000);
    first.append(7);
    const QList<int> second = range(1000, 12000);
    DatabaseQuery a(db.connection());
    DatabaseQuery b(db.connection());
    ASSERT_TRUE(a.exec(idColumn, GameSet(&db, first)));
    ASSERT_TRUE(b.exec(idColumn, GameSet(&db, second)));
    EXPECT_NE(a.temporaryTable(), b.temporaryTable());
    QList<int> rowsA;
    QList<int> rowsB;
    bool moreA = true;
    bool moreB = true;
    while (moreA || moreB) {
        if (moreA && (moreA = a.next()))
            rowsA.append(a.id());
        if (moreB && (moreB = b.next()))
            rowsB.append(b.id());
    }
    QList<int> expectedA = first;
    expectedA.removeOne(20000);
    EXPECT_EQ(rowsA, expectedA);
    EXPECT_EQ(rowsB, second);

    // A caller's statement takes the set's clause.
    DatabaseQuery count(db.connection());
    ASSERT_TRUE(count.exec(QStringLiteral("SELECT COUNT(*) AS extra FROM games %where"),
        DatabaseQuery::column(DatabaseQuery::ExtraIndex), GameSet(&db, second)));
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.extra().toInt(), 11001);

}

// A database opened read-only still makes the temporary table of a large set, and stays
// read-only.
TEST_F(DatabaseQueryTest, ALargeSetOfAReadOnlyDatabase)
{
    const QString file = numbered(10005).filename();
    m_database.reset();
    Database readOnly(file);
    ASSERT_TRUE(readOnly.openReadonly());
    QList<int> reversed = range(1, 10005);
    std::reverse(reversed.begin(), reversed.end());
    {
        DatabaseQuery query(readOnly.connection());
        ASSERT_TRUE(query.exec(idColumn, GameSet(&readOnly, reversed)));
        EXPECT_FALSE(query.temporaryTable().isEmpty());
        EXPECT_EQ(idsOf(query), reversed);
    }
    EXPECT_TRUE(temporaryTables(readOnly).isEmpty());
    EXPECT_EQ(readOnly.connection().database()->value(QStringLiteral("PRAGMA query_only")).toInt(), 1);
}

TEST_F(DatabaseQueryTest, HeadersGamesAndMoves)
{
    Database &db = annotated();
    const QList<Game> originals = gamesFromPgn(QString::fromUtf8(pgnGames));
    DatabaseQuery query(db.connection());
    query.setDeleted({2});
    ASSERT_TRUE(query.exec(DatabaseQuery::AllColumns));
    int row = 0;
    while (query.next()) {
        const Game &original = originals.at(row++);
        const Game game = query.game();
        Game expected = original;
        expected.setTag(TagPlyCount, QString::number(original.plyCount()));
        expected.setDeleted(row == 2);
        EXPECT_EQ(pgnOf(game), pgnOf(expected)) << row;
        EXPECT_EQ(game.isDeleted(), row == 2);
        EXPECT_EQ(query.isDeleted(), row == 2);
        EXPECT_FALSE(game.isModified());
        EXPECT_EQ(query.length(), (original.plyCount() + 1) / 2);
        EXPECT_EQ(query.gameMoves().plyCount(), original.plyCount());
        EXPECT_EQ(query.gameMoves().hasNonstandardPosition(), original.hasNonstandardPosition());

        const Game header = query.header();
        EXPECT_EQ(header.plyCount(), 0);
        EXPECT_EQ(header.tag(TagWhite), original.tag(TagWhite));
        EXPECT_EQ(header.tag(TagDate), original.tag(TagDate));
        EXPECT_EQ(header.tag(TagPlyCount), QString::number(original.plyCount()));
        EXPECT_EQ(header.tags().contains(TagWhiteElo), row == 1); // a rating of 0 is no rating
        EXPECT_EQ(header.result(), original.result());
    }
    EXPECT_EQ(row, 3);
}

// Another thread reads through its own connection, opened for it.
TEST_F(DatabaseQueryTest, WorkerThreadReadsThroughItsOwnConnection)
{
    Database &db = annotated();
    QStringList texts;
    const SqlDatabase *own = db.connection().database();
    const SqlDatabase *used = nullptr;
    QThread *worker = QThread::create([&] {
        DatabaseQuery query(db.connection());
        if (!query.exec(DatabaseQuery::AllColumns, GameSet(&db, {3, 1})))
            return;
        while (query.next())
            texts.append(pgnOf(query.game()));
        // Moved with its connection, as a database hands out its queries.
        DatabaseQuery moved = std::move(query);
        moved.exec(idColumn, 2);
        texts.append(QString::number(moved.id()));
        DelayedConnection connection = db.connection();
        used = connection.database();
    });
    worker->start();
    worker->wait();
    delete worker;
    QList<Game> originals = gamesFromPgn(QString::fromUtf8(pgnGames));
    for (Game &game : originals)
        game.setTag(TagPlyCount, QString::number(game.plyCount()));
    EXPECT_EQ(texts, QStringList({pgnOf(originals.at(2)), pgnOf(originals.at(0)), QStringLiteral("2")}));
    EXPECT_NE(used, nullptr);
    EXPECT_NE(used, own);
}

} // namespace

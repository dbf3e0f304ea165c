// Deletion flags and the clean-up: flagging sets (already flagged, full sets, sets with a
// repeated number, large sets in one transaction), removing flagged games with their
// names, reordering, a clean-up with nothing to do, and a clean-up whose statement fails.
#include "databasetestsupport.h"

#include <database.h>
#include <gameset.h>

#include <paths.h>
#include <sqldatabase.h>

#include <QFile>
#include <QSignalSpy>
#include <QSqlDriver>

#include <sqlite3.h>

#include <memory>

namespace {

using namespace databasetest;

// Reads through the database's own connection and gives text, so counts are compared as strings
// such as "5".
QStringList column(Database &db, const QString &statement)
{
    return db.connection().database()->queryToList(statement);
}

// Handles events until the clean-up lock is gone, because the lock is released when the worker's
// end is handled in this thread. It is true at once if no clean-up runs, so call it after starting
// one, which takes the lock before returning.
bool waitForCleanup(Database &db)
{
    return processEventsUntil([&db] { return !db.isLockedBy(DatabaseProtection::Cleanup); });
}

class DatabaseCleanup : public DatabaseTest
{
protected:
    // Games named after their number: White "White n", Round n; games 2 and 4 are played
    // by "Gone" against "Stays", who also plays game 3 at the event "Shared" of game 2.
    std::unique_ptr<Database> fiveGames()
    {
        // The list starts at 0 and game numbers at 1, so games[i] becomes game i + 1.
        QList<Game> games = numberedGames(5);
        for (int i = 0; i < games.size(); ++i) {
            games[i].setTag(TagWhite, QStringLiteral("White %1").arg(i + 1));
            games[i].setTag(TagEvent, QStringLiteral("Event %1").arg(i + 1));
        }
        // Positions 1 and 3 are games 2 and 4. This has to follow the loop above, whose "White 2"
        // and "White 4" it replaces.
        for (const int i : {1, 3}) {
            games[i].setTag(TagWhite, QStringLiteral("Gone"));
            games[i].setTag(TagBlack, QStringLiteral("Stays"));
        }
        games[2].setTag(TagBlack, QStringLiteral("Stays"));
        games[1].setTag(TagEvent, QStringLiteral("Shared"));
        games[2].setTag(TagEvent, QStringLiteral("Shared"));
        m_games = games;
        auto db = std::make_unique<Database>(path(QStringLiteral("five.tqp")));
        // EXPECT and not ASSERT, since a failed ASSERT returns without a value and cannot be used
        // in a function that returns one.
        EXPECT_TRUE(db->create());
        EXPECT_TRUE(appendAll(*db, games));
        return db;
    }

    // The games as they were stored, filled by fiveGames(): game n is at n - 1. It does not follow
    // later clean-ups, so the tests can compare new numbers with the old games.
    QList<Game> m_games;
};

TEST_F(DatabaseCleanup, FlaggingSets)
{
    auto db = fiveGames();
    // Flagging one game reports through gameChanged, flagging a set through gamesChanged. Two
    // spies keep the counts apart.
    QSignalSpy changed(db.get(), &Database::gameChanged);
    QSignalSpy many(db.get(), &Database::gamesChanged);

    ASSERT_TRUE(db->toggleDeleted(2, true));
    EXPECT_EQ(column(*db, QStringLiteral("SELECT game_id FROM deleted")), QStringList({QStringLiteral("2")}));
    // Flagging again runs no statement, yet reports the game and marks the database.
    db->setModified(false);
    // SQLite counts the rows changed on this connection since it was opened, so an equal number
    // before and after means that no row was written.
    const int before = sqlite3_total_changes(sqliteHandleOf(*db));
    ASSERT_TRUE(db->toggleDeleted(2, true));
    EXPECT_EQ(sqlite3_total_changes(sqliteHandleOf(*db)), before);
    EXPECT_EQ(changed.size(), 2);
    EXPECT_TRUE(db->isModified());

    // A set of five entries with a repeated number is not every game.
    ASSERT_TRUE(db->toggleDeleted(GameSet(db.get(), {1, 1, 3, 3, 99}), true));
    // The set adds 1 and 3 to game 2, which was flagged before. The number 99 belongs to no game
    // and leaves no flag, although the set has as many entries as the database has games.
    EXPECT_EQ(db->deletedGames(), QSet<int>({1, 2, 3}));
    // Every game in any order is.
    ASSERT_TRUE(db->toggleDeleted(GameSet(db.get(), {5, 4, 3, 2, 1}), false));
    EXPECT_TRUE(db->deletedGames().isEmpty());
    ASSERT_TRUE(db->toggleAllDeleted(true));
    EXPECT_EQ(db->deletedGames(), QSet<int>({1, 2, 3, 4, 5}));
    EXPECT_EQ(column(*db, QStringLiteral("SELECT COUNT(*) FROM deleted")), QStringList({QStringLiteral("5")}));
    // Two calls with a set and one for the whole database give one signal each; the two single
    // calls above are counted by the other spy.
    EXPECT_EQ(many.size(), 3);

    // While the index is being built flagging is refused, and the flag in memory must stay in step
    // with the table.
    db->lock(DatabaseProtection::Indexing);
    EXPECT_FALSE(db->toggleDeleted(1, false));
    EXPECT_TRUE(db->isDeleted(1));
}

TEST_F(DatabaseCleanup, FlaggingManyGamesIsOneTransaction)
{
    auto db = std::make_unique<Database>(path(QStringLiteral("many.tqp")));
    ASSERT_TRUE(db->create());
    // Adds 300 bare rows in one statement. They bypass the object that created the file, so a
    // second one has to open it to learn its size.
    db->connection().database()->exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<300) "
                       "INSERT INTO games (game_id) SELECT i FROM n"));
    Database reopened(db->filename());
    db.reset();
    ASSERT_TRUE(reopened.open());
    // Flagging is refused while the indexing lock is held, so the wait has to come first.
    ASSERT_TRUE(waitForIndexing(reopened));
    int commits = 0;
    // SQLite calls the hook once for each commit on this connection, which makes separate
    // transactions per game or per batch visible.
    sqlite3_commit_hook(
        sqliteHandleOf(reopened),
        [](void *data) {
            ++*static_cast<int *>(data);
            // Zero lets the commit go on; any other value would turn it into a rollback.
            return 0;
        },
        &commits);
    QList<int> numbers;
    for (int game = 1; game <= 150; ++game)
        numbers.append(game * 2);
    ASSERT_TRUE(reopened.toggleDeleted(GameSet(&reopened, numbers), true));
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(reopened.deletedGames().size(), 150);
    // The hook holds the address of commits, which is destroyed before reopened. A commit while
    // the database closes would otherwise write to a variable that is gone.
    sqlite3_commit_hook(sqliteHandleOf(reopened), nullptr, nullptr);
}

TEST_F(DatabaseCleanup, RemovesFlaggedGamesAndTheirNames)
{
    auto db = fiveGames();
    ASSERT_TRUE(db->toggleDeleted(GameSet(db.get(), {2, 4}), true));
    // One list for the three signals, because their order is checked as well: listeners hear of
    // the clean-up first, then of the new size, then of the changed games.
    QStringList emitted;
    QObject::connect(db.get(), &Database::cleaned, [&] { emitted.append(QStringLiteral("cleaned")); });
    QObject::connect(db.get(), &Database::sizeChanged, [&](int n) { emitted.append(QStringLiteral("size %1").arg(n)); });
    QObject::connect(db.get(), &Database::gamesChanged, [&] { emitted.append(QStringLiteral("games")); });

    db->removeDeletedGames();
    // Until the worker's end is handled nobody reads.
    EXPECT_FALSE(db->canRead());
    EXPECT_EQ(db->readLockReason(), QStringLiteral("Please wait until the database is cleaned."));
    // Reading a game under the lock gives an empty game instead of a row from a half-changed
    // table.
    EXPECT_TRUE(db->game(1).tag(TagWhite).isEmpty());
    ASSERT_TRUE(waitForCleanup(*db));

    EXPECT_EQ(emitted, QStringList({QStringLiteral("cleaned"), QStringLiteral("size 3"), QStringLiteral("games")}));
    EXPECT_EQ(db->size(), 3);
    EXPECT_TRUE(db->deletedGames().isEmpty());
    EXPECT_EQ(column(*db, QStringLiteral("SELECT COUNT(*) FROM deleted")), QStringList({QStringLiteral("0")}));
    // The rounds show which games are left: 1, 3 and 5, now numbered 1 to 3 without gaps.
    EXPECT_EQ(column(*db, QStringLiteral("SELECT round FROM games ORDER BY game_id")),
        QStringList({QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("5")}));
    // New number n was game 2n - 1, at position 2n - 2 of the list: 1, 2 and 3 are compared with
    // positions 0, 2 and 4.
    for (int number = 1; number <= 3; ++number)
        EXPECT_EQ(db->signature(number), m_games.at(2 * number - 2).signature()) << number;
    EXPECT_EQ(db->indexFile()->size(), 3);
    // Three games give 1032 + 312 = 1344 bytes, so the file on disk shrank along with the index in
    // memory.
    EXPECT_EQ(QFileInfo(db->indexFilename()).size(), 1032 + 3 * 104);
    // "Gone" played only removed games; "Stays" and "Shared" are still used by game 3.
    EXPECT_EQ(db->tagCache().players().indexOf(QStringLiteral("Gone")), -1);
    EXPECT_GT(db->tagCache().players().indexOf(QStringLiteral("Stays")), 0);
    EXPECT_GT(db->tagCache().events().indexOf(QStringLiteral("Shared")), 0);
    EXPECT_EQ(db->tagCache().events().indexOf(QStringLiteral("Event 4")), -1);
    EXPECT_TRUE(column(*db, QStringLiteral("SELECT player FROM players WHERE player='Gone'")).isEmpty());
    EXPECT_EQ(db->game(2).tag(TagBlack), QStringLiteral("Stays"));
    // A clean-up that succeeds removes its backup; one that fails leaves it, as the last test
    // shows.
    EXPECT_FALSE(QFile::exists(Paths::backupForDatabase(db->filename())));
    EXPECT_EQ(column(*db, QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('index', 'table') "
                                         "AND name LIKE 'new%'")),
        QStringList());
    EXPECT_EQ(column(*db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='index'")),
        QStringList({QStringLiteral("3")}));
}

TEST_F(DatabaseCleanup, ReordersByASet)
{
    auto db = fiveGames();
    // Drops games 4 and 5 and leaves three to put in order.
    db->truncate(3);
    db->removeAndReorder(GameSet(db.get(), {3, 1, 2}));
    ASSERT_TRUE(waitForCleanup(*db));
    EXPECT_EQ(column(*db, QStringLiteral("SELECT round FROM games ORDER BY game_id")),
        QStringList({QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")}));
    // The index has to follow the new order too: game 1 is now the old game 3, at position 2 of
    // the list.
    EXPECT_EQ(db->signature(1), m_games.at(2).signature());
    EXPECT_EQ(db->signature(2), m_games.at(0).signature());
    EXPECT_EQ(db->game(1).tag(TagRound), QStringLiteral("3"));

    // A set with a repeated number orders nothing.
    db->removeAndReorder(GameSet(db.get(), {2, 2, 1}));
    // The set has three entries, as many as there are games, but lacks game 3. Taken as an order
    // it would lose that game, so the order stays as it was.
    ASSERT_TRUE(waitForCleanup(*db));
    EXPECT_EQ(column(*db, QStringLiteral("SELECT round FROM games ORDER BY game_id")),
        QStringList({QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")}));
}

TEST_F(DatabaseCleanup, NothingFlaggedOnlyDropsUnusedNames)
{
    auto db = fiveGames();
    db->truncate(3);
    QStringList schema;
    // SQLite asks the authorizer while it prepares a statement, so this records what the clean-up
    // sets out to do, even where no row would change.
    sqlite3_set_authorizer(
        sqliteHandleOf(*db),
        [](void *data, int action, const char *, const char *, const char *database, const char *) {
            // Compacting rebuilds the file in a database of its own.
            const bool main = database && qstrcmp(database, "main") == 0;
            if (main && (action == SQLITE_DROP_INDEX || action == SQLITE_CREATE_INDEX || action == SQLITE_UPDATE))
                static_cast<QStringList *>(data)->append(QString::number(action));
            return SQLITE_OK;
        },
        &schema);
    db->removeAndReorder(GameSet::allGames(db.get()));
    ASSERT_TRUE(waitForCleanup(*db));
    // Taken off before the checks: the callback holds the address of schema, which is destroyed
    // before the database.
    sqlite3_set_authorizer(sqliteHandleOf(*db), nullptr, nullptr);
    EXPECT_TRUE(schema.isEmpty()) << qPrintable(schema.join(QLatin1Char(',')));
    EXPECT_EQ(column(*db, QStringLiteral("SELECT round FROM games ORDER BY game_id")),
        QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // The names of the truncated games 4 and 5 go.
    EXPECT_EQ(db->tagCache().players().indexOf(QStringLiteral("White 5")), -1);
    EXPECT_EQ(db->size(), 3);
}

TEST_F(DatabaseCleanup, AFailedStatementKeepsTheDatabaseAndItsBackup)
{
    auto db = fiveGames();
    ASSERT_TRUE(db->toggleDeleted(GameSet(db.get(), {2, 4}), true));
    const QString backup = Paths::backupForDatabase(db->filename());
    {
        // A backup left by an earlier crash.
        QFile stale(backup);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
    }
    // Removing the unused event of game 4 is refused, after the games went.
    db->connection().database()->exec(QStringLiteral(
        "CREATE TRIGGER keep BEFORE DELETE ON events WHEN OLD.event='Event 4' BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    // Copied before the clean-up and fixed by calling the lambda on the spot, so that the index
    // can be compared with its state before the failure.
    const QList<GameSignature> index = [&] {
        QList<GameSignature> signatures;
        for (int number = 1; number <= 5; ++number)
            signatures.append(db->signature(number));
        return signatures;
    }();
    QSignalSpy failed(db.get(), &Database::cleanupFailed);
    QSignalSpy cleaned(db.get(), &Database::cleaned);
    takeLogLines();
    db->removeDeletedGames();
    ASSERT_TRUE(waitForCleanup(*db));

    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().at(0).toString(), QStringLiteral("Error: cannot save the database 'five'."));
    EXPECT_TRUE(cleaned.isEmpty());
    // The games were already deleted when the trigger refused, so five games and both flags mean
    // that the whole transaction was rolled back, not just the failing statement.
    EXPECT_EQ(db->size(), 5);
    EXPECT_EQ(db->deletedGames(), QSet<int>({2, 4}));
    EXPECT_EQ(column(*db, QStringLiteral("SELECT COUNT(*) FROM games")), QStringList({QStringLiteral("5")}));
    EXPECT_EQ(column(*db, QStringLiteral("SELECT COUNT(*) FROM deleted")), QStringList({QStringLiteral("2")}));
    EXPECT_EQ(column(*db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='index'")),
        QStringList({QStringLiteral("3")}));
    for (int number = 1; number <= 5; ++number)
        EXPECT_EQ(db->signature(number), index.at(number - 1)) << number;
    // A failed clean-up has to release its lock as well, or the database would stay closed to
    // reading and writing.
    EXPECT_TRUE(db->canWrite(QStringLiteral("cleanup")));
    EXPECT_FALSE(takeLogLines().filter(QStringLiteral("cleanup of 'five' failed")).isEmpty());

    // The backup is a copy made by this clean-up, not the stale file.
    Database copy(backup);
    // Opened read-only so that looking at the backup does not change it. Five games and two flags
    // show that it was made before anything was removed.
    ASSERT_TRUE(copy.openReadonly());
    EXPECT_EQ(copy.size(), 5);
    EXPECT_EQ(copy.deletedGames(), QSet<int>({2, 4}));
}

} // namespace

// Reading and writing games of a database: appending and reading back from any thread,
// replacing, the signal bracket, appending to a closed file, copying sets (the commit
// rhythm, names committed with their games, cancelling, copying within one database),
// importing (outcomes, index rebuilding, a failed save, from another thread) and
// rolling back.
#include "databasetestsupport.h"

#include <database.h>
#include <databasegamesource.h>
#include <gameset.h>
#include <importer.h>

#include <abstractimport.h>
#include <formatpgn.h>
#include <pgnimport.h>
#include <progressmanager.h>
#include <progressoperation.h>
#include <sqldatabase.h>

#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <functional>
#include <future>
#include <memory>

namespace {

using namespace databasetest;

// The game as the database gives it back: with its ply count as a tag.
QString storedPgnOf(Game game)
{
    // The game is taken by value, so the caller's copy keeps its tags. Expected and stored games
    // both pass through here, which makes a game without the ply count tag comparable with one
    // read back.
    game.setTag(TagPlyCount, QString::number(game.plyCount()));
    return pgnOf(game);
}

// Counts the stored rows through the database's own connection, so a test can hold them against
// size(), which is a separate answer. The table name goes into the SQL unquoted and has to be a
// plain identifier.
int rowCount(Database &db, const QString &table)
{
    return db.connection().database()->queryToCount(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
}

// Runs a function at every change of a progress operation's percentage.
class ProgressWatch
{
public:
    // The connection names no receiver object, so Qt calls the function directly on the thread
    // that emits the progress. A cancel() issued in it therefore takes place while the operation
    // is still at that step.
    explicit ProgressWatch(std::function<void(int id, int percentage)> onProgress)
        : m_connection(
            QObject::connect(ProgressOperation::manager(), &ProgressManager::progress, std::move(onProgress)))
    { }
    // The manager outlives the watch. Without the disconnect, later operations would call a
    // function whose captured references are gone.
    ~ProgressWatch() { QObject::disconnect(m_connection); }

private:
    QMetaObject::Connection m_connection;
};

class DatabaseGames : public DatabaseTest
{
protected:
    // Makes the file in the test's directory and hands it over open; it closes when the caller
    // lets go of the pointer. The checks are EXPECT because ASSERT cannot be used in a function
    // that returns a value. With no games the import still succeeds and adds nothing.
    std::unique_ptr<Database> created(const char *name, const QList<Game> &games = {})
    {
        auto db = std::make_unique<Database>(path(QString::fromLatin1(name)));
        EXPECT_TRUE(db->create());
        // One import: a commit per game would take seconds for thousands of them.
        ListImport importer(games);
        EXPECT_TRUE(db->import(&importer));
        return db;
    }
};

TEST_F(DatabaseGames, AppendedGamesReadBackOnAnyThread)
{
    const QList<Game> games = numberedGames(2);
    auto db = created("games.tqp");
    QSignalSpy sizes(db.get(), &Database::sizeChanged);
    ASSERT_TRUE(db->appendGame(games.at(0)));
    // takeFirst() also removes the signal from the spy, so the isEmpty() inside the bracket below
    // sees just what came after this append.
    EXPECT_EQ(sizes.takeFirst().at(0).toInt(), 1);

    // Inside the bracket the size is announced at its end; a flagged game arrives flagged.
    Game flagged = games.at(1);
    flagged.setDeleted(true);
    db->beginTransaction();
    ASSERT_TRUE(db->appendGame(flagged));
    EXPECT_TRUE(sizes.isEmpty());
    db->endTransaction();
    EXPECT_EQ(sizes.takeFirst().at(0).toInt(), 2);
    EXPECT_TRUE(db->isDeleted(2));

    EXPECT_EQ(storedPgnOf(db->game(1)), storedPgnOf(games.at(0)));
    EXPECT_EQ(storedPgnOf(db->game(2)), storedPgnOf(flagged));
    EXPECT_TRUE(db->game(2).isDeleted());
    // A header carries the tags and the flag but no moves, hence a ply count of 0 for a game that
    // has moves.
    const Game header = db->gameHeader(2);
    EXPECT_EQ(header.plyCount(), 0);
    EXPECT_TRUE(header.isDeleted());
    EXPECT_EQ(header.tag(TagWhite), games.at(1).tag(TagWhite));
    EXPECT_EQ(db->signature(2), games.at(1).signature());

    // Another thread reads through its own connection and sees no flag. (A future's
    // result() could run a task not yet started on the waiting thread itself.)
    const Game whole = std::async(std::launch::async, [&db] { return db->game(2); }).get();
    // On the database's own thread game 2 came back flagged. Here it does not, so the text is
    // compared with the unflagged games.at(1) instead of with flagged.
    EXPECT_FALSE(whole.isDeleted());
    EXPECT_EQ(storedPgnOf(whole), storedPgnOf(games.at(1)));
    const Game remoteHeader = std::async(std::launch::async, [&db] { return db->gameHeader(1); }).get();
    EXPECT_EQ(remoteHeader.tag(TagRound), QStringLiteral("1"));
    EXPECT_EQ(remoteHeader.plyCount(), 0);

    // Nothing is read while a lock blocks reading, nor a number without a game.
    EXPECT_EQ(db->game(3).plyCount(), 0);
    // Game 1 exists and was read above, so its empty tag shows that the lock stopped the read. The
    // lock has to go before the next list, which is expected to deliver.
    db->lock(DatabaseProtection::Copying);
    EXPECT_TRUE(db->game(1).tag(TagWhite).isEmpty());
    EXPECT_FALSE(db->gameList(DatabaseQuery::AllColumns).next());
    db->unlock(DatabaseProtection::Copying);
    // Game 2 alone is flagged, so a flagged first entry proves that the list follows the order of
    // the set, {2, 1}, and not the game numbers.
    DatabaseQuery list = db->gameList(DatabaseQuery::AllColumns, GameSet(db.get(), {2, 1}));
    ASSERT_TRUE(list.next());
    EXPECT_TRUE(list.game().isDeleted());
}

TEST_F(DatabaseGames, ReplaceKeepsTheFlagAndTransactionsFoldSignals)
{
    const QList<Game> games = numberedGames(4);
    auto db = created("games.tqp", games.mid(0, 3));
    // Flagged before the spies exist, so that the signals counted below come from replacing alone.
    ASSERT_TRUE(db->toggleDeleted(2, true));
    QSignalSpy changed(db.get(), &Database::gameChanged);
    QSignalSpy many(db.get(), &Database::gamesChanged);
    QSignalSpy sizes(db.get(), &Database::sizeChanged);

    ASSERT_TRUE(db->replace(2, games.at(3)));
    EXPECT_EQ(changed.takeFirst().at(0).toInt(), 2);
    EXPECT_TRUE(db->isDeleted(2));
    // The replacement games.at(3) was never flagged; the expected game gets the flag by hand
    // because the flag belongs to number 2 and stays when the game under it changes.
    EXPECT_EQ(storedPgnOf(db->game(2)), storedPgnOf([&] {
        Game expected = games.at(3);
        expected.setDeleted(true);
        return expected;
    }()));
    EXPECT_EQ(db->signature(2), games.at(3).signature());
    // There are three games, so number 9 has nothing to replace and the call reports failure
    // instead of appending.
    EXPECT_FALSE(db->replace(9, games.at(0)));

    // Refused while the index is being built, with the warning naming the operation.
    takeLogLines();
    db->lock(DatabaseProtection::Indexing);
    EXPECT_FALSE(db->replace(1, games.at(3)));
    // The log was emptied just before the lock, so exactly one matching line means that one
    // refused call warns once.
    EXPECT_EQ(takeLogLines().filter(QStringLiteral("'games' is read-only: cannot replace (")).size(), 1);
    db->unlock(DatabaseProtection::Indexing);

    // Three replacements in one bracket: no gameChanged during it or at its end, but a single
    // gamesChanged for them together. sizeChanged stays silent too, since the count remains 3.
    db->beginTransaction();
    for (int number = 1; number <= 3; ++number)
        ASSERT_TRUE(db->replace(number, games.at(number - 1)));
    EXPECT_TRUE(changed.isEmpty());
    db->endTransaction();
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(many.size(), 1);
    EXPECT_TRUE(sizes.isEmpty());
}

TEST_F(DatabaseGames, AppendsToAFileThatIsNotOpen)
{
    const QList<Game> games = numberedGames(2);
    const QString file = path(QStringLiteral("closed.tqp"));
    // The returned pointer is dropped at once, which destroys the Database. What remains is a
    // closed file with one game, the state the static appendGame() is meant for.
    created("closed.tqp", {games.at(0)});
    ASSERT_TRUE(Database::appendGame(file, games.at(1)));
    EXPECT_FALSE(Database::appendGame(path(QStringLiteral("missing.tqp")), games.at(1)));

    Database db(file);
    ASSERT_TRUE(db.open());
    // Opening can leave indexing under way, so the checks wait for it. The game added while the
    // file was closed must then be number 2, with its own signature.
    ASSERT_TRUE(waitForIndexing(db));
    EXPECT_EQ(db.size(), 2);
    EXPECT_TRUE(db.isIndexAvailable());
    EXPECT_EQ(db.signature(2), games.at(1).signature());
    EXPECT_EQ(db.game(2).tag(TagRound), QStringLiteral("2"));
}

TEST_F(DatabaseGames, CopyCommitsEvery5000GamesWithTheirNames)
{
    // Every game brings a new player, so names come with every commit.
    QList<Game> games = numberedGames(12000);
    // The names count from 0 and the game numbers from 1: game 1 has "White 0" and game 12000 has
    // "White 11999", the name looked up at the end.
    for (int i = 0; i < games.size(); ++i)
        games[i].setTag(TagWhite, QStringLiteral("White %1").arg(i));
    auto source = created("source.tqp", games);
    ASSERT_TRUE(source->toggleDeleted(8, true));
    auto target = created("target.tqp");

    // SQLite hands its commit hook a single untyped pointer, so the database to ask and the list
    // to fill travel together in one object.
    struct Commits
    {
        Database *db;
        QList<qint64> sizes;
    } committed {target.get(), {}};
    // The hook runs as each commit is about to happen. Its 0 lets the commit go ahead; any other
    // value would turn it into a rollback.
    sqlite3_commit_hook(
        sqliteHandleOf(*target),
        [](void *data) {
            auto *seen = static_cast<Commits *>(data);
            seen->sizes.append(seen->db->size());
            return 0;
        },
        &committed);
    // What another reader of the file sees committed: no game without its names.
    int unnamed = 0;
    {
        // A connection of its own, under its own name, sees nothing of the target's open
        // transaction, just what has been committed. The block ends the life of the connection
        // object and its queries before removeDatabase(), which expects them to be gone.
        QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        reader.setDatabaseName(target->filename());
        ASSERT_TRUE(reader.open());
        ProgressWatch watch([&](int, int) {
            // The difference is the number of games that fullgames leaves out. It is added up at
            // every progress step, so a gap that closes again by the end of the copy still shows.
            QSqlQuery count(reader);
            count.exec(
                QStringLiteral("SELECT (SELECT COUNT(*) FROM games) - (SELECT COUNT(*) FROM fullgames)"));
            if (count.next())
                unnamed += count.value(0).toInt();
        });
        ASSERT_TRUE(target->appendGames(GameSet::allGames(source.get())));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    // The hook is taken off while its data still exists: committed is destroyed before target, and
    // a commit made on closing would otherwise write through a dangling pointer.
    sqlite3_commit_hook(sqliteHandleOf(*target), nullptr, nullptr);

    // The sizes as the hook sees them: 4999 and 9999 at the two full steps, one short of 5000 and
    // 10000, then 12000 at the closing commit of the remainder.
    EXPECT_EQ(committed.sizes, QList<qint64>({4999, 9999, 12000}));
    EXPECT_EQ(unnamed, 0);
    EXPECT_EQ(target->size(), 12000);
    EXPECT_EQ(target->indexFile()->size(), 12000);
    // A copied game arrives unflagged.
    EXPECT_TRUE(target->deletedGames().isEmpty());
    EXPECT_EQ(storedPgnOf(target->game(11999)), storedPgnOf(games.at(11998)));
    EXPECT_EQ(target->tagCache().players().indexOf(QStringLiteral("White 11999")) > 0, true);
}

TEST_F(DatabaseGames, CancelledCopyLeavesTheDatabaseAsItWas)
{
    auto source = created("source.tqp", numberedGames(12000));
    auto target = created("target.tqp", numberedGames(3));
    ASSERT_TRUE(target->toggleDeleted(3, true));
    QSignalSpy sizes(target.get(), &Database::sizeChanged);
    {
        // 6 % of 12,000 games: the copy stops after 720 of them.
        ProgressWatch watch([](int id, int percentage) {
            // With >= the cancel also happens if the percentage steps past 6. The 720 games copied
            // by then are fewer than the 5000 of a first commit, so what has to be undone is still
            // one open transaction.
            if (percentage >= 6)
                ProgressOperation::manager()->cancel(id);
        });
        EXPECT_FALSE(target->appendGames(GameSet::allGames(source.get())));
    }
    // The object's size, the rows of the table and the index file are separate records of the same
    // games, so each is checked for having gone back to 3.
    EXPECT_EQ(target->size(), 3);
    EXPECT_EQ(rowCount(*target, QStringLiteral("games")), 3);
    EXPECT_EQ(target->indexFile()->size(), 3);
    EXPECT_EQ(target->deletedGames(), QSet<int>({3}));
    EXPECT_FALSE(target->isLockedBy(DatabaseProtection::Copying));
    EXPECT_TRUE(target->canWrite(QStringLiteral("append games")));
    // Games were added and taken out again, yet nobody is told of a size that did not last.
    EXPECT_TRUE(sizes.isEmpty());
}

// Exporting more games than one batch of the writer threads: every game in its place,
// as each is written alone (the flagged one with its Deleted tag); cancelled on the way,
// the export keeps the file it would have replaced.
TEST_F(DatabaseGames, ExportWritesEveryGameInOrderOrKeepsTheOldFile)
{
    auto db = created("export.tqp", numberedGames(2000));
    ASSERT_TRUE(db->toggleDeleted(700, true));
    QString expected;
    FormatPgn alone;
    for (int number = 1; number <= db->size(); ++number)
        expected += alone.saveGame(db->game(number));
    // Makes sure the expected text really holds the flagged game's tag; otherwise the comparison
    // below could pass without testing it.
    ASSERT_TRUE(expected.contains(QStringLiteral("[Deleted \"1\"]")));

    const QString target = path(QStringLiteral("export.pgn"));
    // Returns an empty string if the file cannot be opened. Since expected is not empty, a missing
    // file fails the comparison.
    const auto contents = [&target] {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    FormatPgn writer;
    // On a thread of the pool, as the exporter runs it.
    bool saved = false;
    // The task writes saved by reference; it is read after waitForFinished() has returned, so the
    // two threads do not touch it at the same time.
    QtConcurrent::run([&] {
        saved = writer.saveFilter(DatabaseGameSource(GameSet::allGames(db.get())), target, QStringLiteral("Export"));
    }).waitForFinished();
    ASSERT_TRUE(saved) << writer.errorString().toStdString();
    EXPECT_EQ(contents(), expected);

    // Created after the first export, so that one runs to its end and leaves the file which the
    // cancelled second export must not touch.
    ProgressWatch watch([](int id, int percentage) {
        if (percentage >= 30)
            ProgressOperation::manager()->cancel(id);
    });
    EXPECT_FALSE(writer.saveFilter(DatabaseGameSource(GameSet::allGames(db.get())), target, QStringLiteral("Export")));
    EXPECT_EQ(writer.errorString(), QStringLiteral("The export was cancelled."));
    EXPECT_EQ(contents(), expected);
}

TEST_F(DatabaseGames, CopiesGamesOfItsOwnDatabase)
{
    const QList<Game> games = numberedGames(3);
    auto db = created("games.tqp", games);
    // The games are read from the database that is being written. The set's order decides the new
    // numbers: game 3 becomes number 4 and game 1 becomes number 5.
    ASSERT_TRUE(db->appendGames(GameSet(db.get(), {3, 1})));
    EXPECT_EQ(db->size(), 5);
    EXPECT_EQ(storedPgnOf(db->game(4)), storedPgnOf(games.at(2)));
    EXPECT_EQ(storedPgnOf(db->game(5)), storedPgnOf(games.at(0)));
    EXPECT_EQ(db->signature(5), games.at(0).signature());
}

TEST_F(DatabaseGames, ImportOutcomes)
{
    const QList<Game> games = numberedGames(4);
    // One row is one import: the first fields set up the importer, result and added say what must
    // come out. An error is expected in one combination alone, errors reported and no game
    // delivered.
    struct Case
    {
        const char *name;
        QList<Game> games;
        int finalProgress;
        bool errors;
        IOStatus::Result result;
        int added;
    };
    const Case cases[] = {
        {"all games", games, 100, false, IOStatus::Ok, 4},
        // The end of the source keeps the games, whatever the progress says.
        {"progress short of 100", games, 60, false, IOStatus::Ok, 4},
        {"errors beside games", games, 100, true, IOStatus::Ok, 4},
        {"no game but errors", {}, 100, true, IOStatus::Error, 0},
        {"no game and no error", {}, 100, false, IOStatus::Ok, 0},
    };
    for (const Case &c : cases) {
        // Each round starts from one game in a file of the same name; the previous round's
        // Database is already destroyed. Hence the sizes of 1 + added, 5 or 1.
        auto db = created("import.tqp", {games.at(0)});
        QSignalSpy sizes(db.get(), &Database::sizeChanged);
        ListImport importer(c.games, c.finalProgress);
        // The path need not exist, as the games come from the list. It supplies the name 'source'
        // that the error message below quotes.
        importer.open(QStringLiteral("/somewhere/source.pgn"), QStringLiteral("Importing"));
        if (c.errors)
            importer.setError(QStringLiteral("bad game"));
        const IOStatus status = db->import(&importer);
        EXPECT_EQ(status.result(), c.result) << c.name;
        EXPECT_EQ(db->size(), 1 + c.added) << c.name;
        EXPECT_EQ(db->indexFile()->size(), 1 + c.added) << c.name;
        // One signal for the whole import, not one per game, and none when nothing was added.
        EXPECT_EQ(sizes.size(), c.added > 0 ? 1 : 0) << c.name;
        EXPECT_FALSE(db->isLockedBy(DatabaseProtection::Copying)) << c.name;
        if (c.result == IOStatus::Error) {
            EXPECT_EQ(
                status.errorMessage(), QStringLiteral("Error: the database 'source' has incorrect format."));
        }
    }

    // Refused while writing is: an error with the reason, nothing done.
    auto db = created("locked.tqp");
    db->lock(DatabaseProtection::Indexing);
    ListImport importer(games);
    EXPECT_EQ(db->import(&importer).errorMessage(), QStringLiteral("Error: Please wait until the index is processed."));
    EXPECT_EQ(db->size(), 0);
}

TEST_F(DatabaseGames, ImportThatFailsOrIsCancelledTakesItsGamesOut)
{
    const QList<Game> games = numberedGames(9000);
    auto db = created("import.tqp", games.mid(0, 2));
    // The games table refuses the 6,001st game of the import, after a commit.
    db->connection().database()->exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON games WHEN NEW.round='6003' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The import starts at the third game, round 3, so its 6001st game is round 6003, the one the
    // trigger refuses. Earlier games are committed by then, and a plain rollback of the open
    // transaction would leave them in the table.
    ListImport failing(games.mid(2));
    failing.open(QStringLiteral("source.pgn"), QString());
    const IOStatus status = db->import(&failing);
    EXPECT_TRUE(status.isError());
    EXPECT_EQ(status.errorMessage(), QStringLiteral("Error: cannot save the database 'import'."));
    EXPECT_EQ(db->size(), 2);
    EXPECT_EQ(rowCount(*db, QStringLiteral("games")), 2);
    EXPECT_EQ(db->indexFile()->size(), 2);
    // Names of the committed part stay until a clean-up; the caches match the table.
    EXPECT_EQ(db->tagCache().players().size(), rowCount(*db, QStringLiteral("players")));

    // Without the trigger, cancelling is what stops the second import, and it must be reported as
    // cancelled.
    db->connection().database()->exec(QStringLiteral("DROP TRIGGER refuse"));
    {
        ProgressWatch watch([](int id, int percentage) {
            if (percentage >= 50)
                ProgressOperation::manager()->cancel(id);
        });
        ListImport cancelled(games);
        EXPECT_TRUE(db->import(&cancelled).isCancelled());
    }
    EXPECT_EQ(db->size(), 2);
    EXPECT_EQ(rowCount(*db, QStringLiteral("games")), 2);
    EXPECT_TRUE(db->canWrite(QStringLiteral("import")));
}

TEST_F(DatabaseGames, LargeImportsIntoSmallDatabasesRebuildTheIndexesOnce)
{
    // games is the size before the import. The two cases sit on either side of the limit: 9999
    // games still get their indexes dropped and rebuilt, 10000 do not.
    struct Case
    {
        int games;
        bool dropped;
    };
    for (const Case c : {Case {9999, true}, Case {10000, false}}) {
        {
            auto db = created("sized.tqp");
            // The query counts i from 1 up to the given number and inserts a bare row for each,
            // far quicker than real games. It goes past the Database object, so the file is closed
            // and opened again below to get the right size.
            db->connection().database()->exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                "INSERT INTO games (game_id, white, black, event_id, site_id) SELECT i, 1, 1, 1, 1 FROM n")
                                                  .arg(c.games));
        }
        Database db(path(QStringLiteral("sized.tqp")));
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(waitForIndexing(db));
        ASSERT_EQ(db.size(), c.games);
        QStringList schema;
        // SQLite calls the authorizer while it compiles a statement, with the action and, for
        // these two, the index name. SQLITE_OK lets the statement through, so this merely records.
        // It is set after opening, to leave out statements run there.
        sqlite3_set_authorizer(
            sqliteHandleOf(db),
            [](void *data, int action, const char *name, const char *, const char *, const char *) {
                if (action == SQLITE_DROP_INDEX || action == SQLITE_CREATE_INDEX)
                    static_cast<QStringList *>(data)->append(
                        QStringLiteral("%1 %2").arg(action == SQLITE_DROP_INDEX ? "drop" : "create", name));
                return SQLITE_OK;
            },
            &schema);
        ListImport importer(numberedGames(3));
        // Three games declared as a large import, so that the size of the database is what decides
        // between the two cases.
        importer.m_large = true;
        ASSERT_TRUE(db.import(&importer));
        // schema is destroyed before db, so the callback must not stay registered for statements
        // compiled on closing.
        sqlite3_set_authorizer(sqliteHandleOf(db), nullptr, nullptr);
        EXPECT_EQ(schema.size(), c.dropped ? 6 : 0) << c.games;
        if (c.dropped) {
            EXPECT_TRUE(schema.first().startsWith(QStringLiteral("drop")));
            EXPECT_TRUE(schema.last().startsWith(QStringLiteral("create")));
        }
    }
}

TEST_F(DatabaseGames, ImportOnAnotherThreadHandsItsResultsBack)
{
    const QString pgn = path(QStringLiteral("games.pgn"));
    {
        // The block closes the file, and so writes out its buffer, before the importer reads it.
        QFile file(pgn);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (const Game &game : numberedGames(40))
            file.write(pgnOf(game).toUtf8() + "\n");
    }
    auto db = created("target.tqp", numberedGames(2));
    ASSERT_TRUE(db->toggleDeleted(1, true));
    QSignalSpy sizes(db.get(), &Database::sizeChanged);
    Importer importer;
    QSignalSpy imported(&importer, &Importer::imported);
    QFuture<IOStatus> done
        = QtConcurrent::run([&] { return importer.import(db.get(), pgn, QStringLiteral("Importing")); });
    // The database's thread takes the lock and the results, so it keeps processing events.
    ASSERT_TRUE(processEventsUntil([&done] { return done.isFinished(); }));
    EXPECT_TRUE(done.result());
    EXPECT_EQ(db->size(), 42);
    ASSERT_EQ(sizes.size(), 1);
    EXPECT_EQ(sizes.first().at(0).toInt(), 42);
    // The signal may arrive after the future has finished, so events are processed until it does.
    // It reports the 40 games imported, whereas sizeChanged gave the total, 2 + 40 = 42.
    ASSERT_TRUE(processEventsUntil([&imported] { return imported.size() == 1; }));
    EXPECT_EQ(imported.first().at(0).toInt(), 40);
    EXPECT_EQ(db->deletedGames(), QSet<int>({1}));
    EXPECT_GT(db->tagCache().players().indexOf(QStringLiteral("Player 36")), 0);
    EXPECT_FALSE(db->isLockedBy(DatabaseProtection::Copying));
    EXPECT_TRUE(db->isModified());
    EXPECT_EQ(db->game(42).tag(TagRound), QStringLiteral("40"));
    // The caches handed back still write: a new name after the import is stored.
    Game later = numberedGames(1).first();
    // A name not used before forces a new entry in the players cache, not just a lookup of an
    // existing one.
    later.setTag(TagWhite, QStringLiteral("Newcomer"));
    ASSERT_TRUE(db->appendGame(later));
    EXPECT_EQ(db->game(43).tag(TagWhite), QStringLiteral("Newcomer"));
}

TEST_F(DatabaseGames, TruncateDropsGamesWithTheirFlags)
{
    const QList<Game> games = numberedGames(5);
    auto db = created("games.tqp", games);
    ASSERT_TRUE(db->toggleDeleted(GameSet(db.get(), {2, 5}), true));
    // Games 1 to 3 stay; 4 and 5 go, and with them the flag of game 5. The two games appended next
    // take the numbers 4 and 5 again, and the new game 5 must not inherit the old flag.
    db->truncate(3);
    EXPECT_EQ(db->size(), 3);
    EXPECT_EQ(db->indexFile()->size(), 3);
    EXPECT_EQ(db->deletedGames(), QSet<int>({2}));
    ASSERT_TRUE(appendAll(*db, games.mid(0, 2)));
    EXPECT_FALSE(db->isDeleted(5));
    EXPECT_EQ(rowCount(*db, QStringLiteral("deleted")), 1);
}

TEST_F(DatabaseGames, PgnTextFillsTheDatabase)
{
    auto db = created("games.tqp");
    PgnImport reader;
    // Two games with one tag each, and the second unfinished: both are taken, numbered in the
    // order of the text.
    EXPECT_TRUE(reader.parseText(
        db.get(), QStringLiteral("[White \"A\"]\n\n1. e4 e5 1-0\n\n[White \"B\"]\n\n1. d4 *\n")));
    EXPECT_EQ(db->size(), 2);
    EXPECT_EQ(db->game(2).tag(TagWhite), QStringLiteral("B"));
}

} // namespace

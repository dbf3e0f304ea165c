// The built-in databases: created on first use with the earlier version's PGN store
// taken over, and games appended through an open tab's database or the file, kept
// while the open database is busy.
#include "databasetestsupport.h"

#include <database.h>
#include <databaselist.h>
#include <specialdatabase.h>

#include <QFile>
#include <QtConcurrent>

#include <atomic>

namespace {

using namespace databasetest;

class SpecialDatabaseTest : public DatabaseTest
{
protected:
    // Counts through a Database of its own, opened read-only, so the result is what has reached
    // the file and not what an open tab holds. A file that cannot be opened gives -1, which keeps
    // it apart from an empty one with 0.
    static qint64 gamesIn(const QString &file)
    {
        Database database(file);
        return database.openReadonly() ? database.size() : -1;
    }
};

// Hands out its games only once it is released, holding an import open meanwhile.
class HeldImport : public ListImport
{
public:
    using ListImport::ListImport;
    bool hasNext() override
    {
        // Polls every 5 ms and blocks the calling thread, so the import has to run on another
        // thread than the one that sets the flag.
        while (!m_released)
            QThread::msleep(5);
        return ListImport::hasNext();
    }
    // Atomic because the test's thread writes it while the importing thread reads it.
    std::atomic<bool> m_released {false};
};

TEST_F(SpecialDatabaseTest, CreatedWithTheEarlierStoreTakenOver)
{
    const QString workBase = Paths::databasePath(Paths::WorkBase);
    // Dropping the last four characters takes off the extension, so the old store has the
    // database's name with .pgn in its place.
    const QString oldStore = workBase.chopped(4) + QStringLiteral(".pgn");
    {
        QFile file(oldStore);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1. e4 e5 *\n\n1. d4 d5 *\n");
    }
    // Constructing the object is enough to create the file, so the old store has to be written
    // before this line.
    SpecialDatabase special(Paths::WorkBase);
    EXPECT_EQ(special.path(), workBase);
    EXPECT_FALSE(special.isOpen());
    EXPECT_EQ(gamesIn(workBase), 2);
    EXPECT_TRUE(QFile::exists(oldStore));

    // An existing file is never made again, even without games.
    const QString played = Paths::databasePath(Paths::PlayedGames);
    {
        // The inner scope closes this database before a SpecialDatabase is made for the same path.
        Database empty(played);
        ASSERT_TRUE(empty.create());
    }
    {
        QFile file(played.chopped(4) + QStringLiteral(".pgn"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1. c4 *\n");
    }
    SpecialDatabase playedGames(Paths::PlayedGames);
    // A count of 0 shows that the 1. c4 game in the PGN store beside it was not taken over.
    EXPECT_EQ(gamesIn(played), 0);
    ASSERT_TRUE(playedGames.appendGame(gameFromPgn(QStringLiteral("1. f4 *"))));
    EXPECT_EQ(gamesIn(played), 1);
}

TEST_F(SpecialDatabaseTest, AppendsThroughTheOpenDatabase)
{
    SpecialDatabase(Paths::EngineGames).recreate();
    Database open(Paths::databasePath(Paths::EngineGames));
    ASSERT_TRUE(open.open());
    ASSERT_TRUE(waitForIndexing(open));
    StandInTab tab(&open);
    DatabaseList list;
    list.add(&tab);

    SpecialDatabase special(Paths::EngineGames, &list);
    EXPECT_TRUE(special.isOpen());
    ASSERT_TRUE(special.appendGame(gameFromPgn(QStringLiteral("1. e4 *"))));
    EXPECT_EQ(open.size(), 1); // the tab's list grows at once

    // Busy with a clean-up's lock: kept, and stored when the lock goes.
    open.lock(DatabaseProtection::Cleanup);
    // The append reports success although the game is only kept for now: the size stays at 1 until
    // the lock is gone.
    ASSERT_TRUE(special.appendGame(gameFromPgn(QStringLiteral("1. d4 *"))));
    EXPECT_EQ(open.size(), 1);
    open.unlock(DatabaseProtection::Cleanup);
    // The kept game is stored from the event loop, not inside unlock(), so events have to be
    // processed before the size reaches 2.
    ASSERT_TRUE(processEventsUntil([&open] { return open.size() == 2; }));
    EXPECT_EQ(PendingGames::of(&open)->size(), 0);
}

TEST_F(SpecialDatabaseTest, KeptGamesReachTheFileWhenTheDatabaseCloses)
{
    const QString file = Paths::databasePath(Paths::PlayedGames);
    {
        SpecialDatabase(Paths::PlayedGames).recreate();
        Database open(file);
        ASSERT_TRUE(open.open());
        ASSERT_TRUE(waitForIndexing(open));
        StandInTab tab(&open);
        DatabaseList list;
        list.add(&tab);
        open.lock(DatabaseProtection::Duplicates);
        ASSERT_TRUE(SpecialDatabase(Paths::PlayedGames, &list).appendGame(gameFromPgn(QStringLiteral("1. c4 *"))));
        // The lock is never released here, so only the closing at the end of this scope can bring
        // the game into the file.
        EXPECT_EQ(open.size(), 0);
    }
    EXPECT_EQ(gamesIn(file), 1);
}

TEST_F(SpecialDatabaseTest, APlayedGameWaitsForARunningImport)
{
    const QString file = Paths::databasePath(Paths::PlayedGames);
    SpecialDatabase(Paths::PlayedGames).recreate();
    Database open(file);
    ASSERT_TRUE(open.open());
    ASSERT_TRUE(waitForIndexing(open));
    StandInTab tab(&open);
    DatabaseList list;
    list.add(&tab);

    HeldImport importer(numberedGames(3));
    QFuture<IOStatus> import = QtConcurrent::run([&] { return open.import(&importer); });
    // The Copying lock shows that the import has begun. Without this wait the game could be
    // appended first and become number 1 instead of 4.
    ASSERT_TRUE(processEventsUntil([&open] { return open.isLockedBy(DatabaseProtection::Copying); }));
    ASSERT_TRUE(SpecialDatabase(Paths::PlayedGames, &list).appendGame(gameFromPgn(QStringLiteral("[White \"Me\"]\n\n1. e4 *"))));
    importer.m_released = true;
    // Three imported games and the kept one make 4. The end of the import alone is not enough, as
    // the kept game may be stored after it.
    ASSERT_TRUE(processEventsUntil([&] { return import.isFinished() && open.size() == 4; }));
    EXPECT_TRUE(import.result());
    EXPECT_EQ(open.game(4).tag(TagWhite), QStringLiteral("Me"));
}

} // namespace

// The index worker at each opening: a valid index read as it is (only the sampled games
// are checked), a sampled mismatch rebuilding it, an index lacking games extended, a
// changed stored game rebuilding it, a cancelled indexing completed at the next opening,
// and an empty database without an index.
#include "databasetestsupport.h"

#include <database.h>

#include <progressmanager.h>
#include <progressoperation.h>
#include <sqldatabase.h>

#include <QFile>
#include <QSignalSpy>

#include <memory>

namespace {

using namespace databasetest;

class IndexWorkerTest : public DatabaseTest
{
protected:
    QString file() const { return path(QStringLiteral("games.tqp")); }

    // A closed database of that many games with its complete index.
    QList<Game> createGames(int count)
    {
        const QList<Game> games = numberedGames(count);
        Database db(file());
        EXPECT_TRUE(db.create());
        EXPECT_TRUE(importAll(db, games));
        m_indexFile = db.indexFilename();
        return games;
    }

    // Overwrites the index record of a game (1-based) with another signature.
    void writeRecord(int number, const GameSignature &signature)
    {
        QFile index(m_indexFile);
        ASSERT_TRUE(index.open(QIODevice::ReadWrite));
        ASSERT_TRUE(index.seek(1032 + qint64(number - 1) * 104));
        ASSERT_EQ(index.write(signature.toByteArray()), 104);
    }

    std::unique_ptr<Database> opened()
    {
        auto db = std::make_unique<Database>(file());
        EXPECT_TRUE(db->open());
        EXPECT_TRUE(waitForIndexing(*db));
        return db;
    }

    QString m_indexFile;
};

TEST_F(IndexWorkerTest, SpotChecksGames1HalfAndTheLastTwo)
{
    struct Case
    {
        int games;
        int changed;
        bool rebuilt;
    };
    const Case cases[] = {
        {11, 2, false},
        {11, 1, true},
        {11, 5, true},
        {11, 10, true},
        {11, 11, true},
        {5, 3, false},
        {5, 4, true},
        {2, 2, true},
        {1, 1, true},
    };
    for (const Case &c : cases) {
        const QList<Game> games = createGames(c.games);
        Game other = numberedGames(1).first();
        other.setTag(TagWhiteElo, QStringLiteral("2999"));
        const GameSignature foreign = other.signature();
        ASSERT_FALSE(foreign == games.at(c.changed - 1).signature());
        writeRecord(c.changed, foreign);
        Database db(file());
        QSignalSpy available(&db, &Database::indexAvailable);
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(waitForIndexing(db));
        EXPECT_EQ(available.size(), 1) << c.games << " " << c.changed;
        EXPECT_TRUE(db.isIndexAvailable());
        EXPECT_EQ(db.signature(c.changed) == foreign, !c.rebuilt) << c.games << " " << c.changed;
    }
}

TEST_F(IndexWorkerTest, ExtendsAnIndexThatLacksGames)
{
    const QList<Game> games = createGames(20);
    QFile index(m_indexFile);
    ASSERT_TRUE(index.resize(1032 + 10 * 104));
    auto db = opened();
    EXPECT_TRUE(db->isIndexAvailable());
    for (int number = 1; number <= 20; ++number)
        EXPECT_EQ(db->signature(number), games.at(number - 1).signature()) << number;
    EXPECT_EQ(QFileInfo(m_indexFile).size(), 1032 + 20 * 104);
}

TEST_F(IndexWorkerTest, AChangedStoredGameRebuildsTheIndex)
{
    const QList<Game> games = createGames(12);
    {
        Database db(file());
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(waitForIndexing(db));
        // As another program (or another signature definition) would leave game 1.
        db.connection().database()->exec(QStringLiteral("UPDATE games SET result=3, white_elo=2500 WHERE game_id=1"));
    }
    // The index has the right size: only the sample shows the change.
    auto db = opened();
    EXPECT_TRUE(db->isIndexAvailable());
    Game changed = games.at(0);
    changed.setResult(BlackWins);
    changed.setTag(TagWhiteElo, QStringLiteral("2500"));
    EXPECT_EQ(db->signature(1), changed.signature());
    EXPECT_EQ(db->signature(12), games.at(11).signature());
}

// The indexing is cancelled as it starts (on the worker's thread, before its first
// game), so that what it leaves does not depend on timing.
TEST_F(IndexWorkerTest, ACancelledIndexingIsCompletedAtTheNextOpening)
{
    struct Case
    {
        const char *what;
        int present; // signatures in the index file before the opening; -1 without a file
    };
    for (const Case c : {Case {"rebuild", -1}, Case {"extension", 100}}) {
        const QList<Game> games = createGames(300);
        if (c.present < 0)
            ASSERT_TRUE(QFile::remove(m_indexFile));
        else
            ASSERT_TRUE(QFile(m_indexFile).resize(1032 + qint64(c.present) * 104));
        const int kept = qMax(0, c.present);
        const auto cancelIndexing = QObject::connect(ProgressOperation::manager(), &ProgressManager::started,
            [](int id, const QString &description, bool) {
                if (description.startsWith(QStringLiteral("Indexing")))
                    ProgressOperation::manager()->cancel(id);
            });
        {
            auto db = opened();
            EXPECT_FALSE(db->isIndexAvailable()) << c.what;
            EXPECT_FALSE(db->isLockedBy(DatabaseProtection::Indexing)) << c.what;
            EXPECT_EQ(db->indexFile()->size(), kept) << c.what;
        }
        QObject::disconnect(cancelIndexing);
        EXPECT_EQ(QFileInfo(m_indexFile).size(), 1032 + qint64(kept) * 104) << c.what;

        auto db = opened();
        EXPECT_TRUE(db->isIndexAvailable()) << c.what;
        for (const int number : {1, kept + 1, 300})
            EXPECT_EQ(db->signature(number), games.at(number - 1).signature()) << c.what << " " << number;
    }
}

TEST_F(IndexWorkerTest, AnEmptyDatabaseGetsItsIndexOnceItHoldsGames)
{
    createGames(0);
    ASSERT_TRUE(QFile::remove(m_indexFile));
    {
        auto db = opened();
        EXPECT_TRUE(db->isIndexAvailable());
        EXPECT_FALSE(QFile::exists(m_indexFile));
        ASSERT_TRUE(db->appendGame(numberedGames(1).first()));
        EXPECT_FALSE(QFile::exists(m_indexFile));
    }
    auto db = opened();
    EXPECT_TRUE(db->isIndexAvailable());
    EXPECT_EQ(QFileInfo(m_indexFile).size(), 1032 + 104);
}

} // namespace

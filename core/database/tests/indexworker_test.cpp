// The index worker at each opening: a valid index read as it is (only the sampled games
// are checked, and a sampled game that cannot be read proves nothing), a sampled mismatch
// rebuilding it, an index lacking games extended, a changed stored game rebuilding it, a
// cancelled indexing completed at the next opening, and an empty database without an index.
#include "databasetestsupport.h"

#include <database.h>

#include <progressmanager.h>
#include <progressoperation.h>
#include <sqldatabase.h>

#include <openingindex.h>
#include <scratchsignature.h>

#include <test_paths.h>

#include <QDir>
#include <QFile>
#include <QProcess>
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
        int unreadable = 0; // a sampled game whose row is gone, so fewer rows come back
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
        {11, 2, false, 5},
        {5, 3, false, 1},
    };
    for (const Case &c : cases) {
        const QList<Game> games = createGames(c.games);
        if (c.unreadable) {
            Database db(file());
            ASSERT_TRUE(db.open());
            ASSERT_TRUE(waitForIndexing(db));
            db.connection().database()->exec(
                QStringLiteral("DELETE FROM games WHERE game_id=%1").arg(c.unreadable));
        }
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
        EXPECT_EQ(db.size(), c.games);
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

// What a game's signature must hold, found by replaying its main line position by position
// and reading its header and tree.
GameSignature replayedSignature(const Game &game)
{
    Board board = game.startingPosition();
    ScratchSignature scratch(board);
    for (unsigned short node = game.nextMove(0); node != Game::NoNode; node = game.nextMove(node)) {
        board.doMove(game.move(node));
        scratch.add(board, game.move(node));
    }
    GameSignature expected = scratch.signature();
    expected.setOpening(OpeningIndex::signature(game));
    const auto number = [&game](Tag tag) {
        bool ok = false;
        const int value = game.tag(tag).trimmed().toInt(&ok);
        return ok ? value : 0;
    };
    bool ok = false;
    const int year = game.tag(TagDate).section(QLatin1Char('.'), 0, 0).trimmed().toInt(&ok);
    expected.setMetadata(game.result(), number(TagWhiteElo), number(TagBlackElo), ok ? year : 0);
    bool comments = false, variations = false;
    int nagNodes = 0;
    for (unsigned short node = 0; node < game.nodeCount(); ++node) {
        comments |= !game.comment(node).isEmpty() || !game.precomment(node).isEmpty();
        variations |= !game.variations(node).isEmpty();
        nagNodes += game.nags(node).isEmpty() ? 0 : 1;
    }
    expected.setAttribute(GameSignature::Comments, comments);
    expected.setAttribute(GameSignature::Variations, variations || nagNodes >= 2);
    expected.setAttribute(GameSignature::Nags, nagNodes > 0);
    expected.setAttribute(GameSignature::ExtraTags, game.tags().hasExtraTags());
    return expected;
}

// Real games, annotated and plain: the signatures stored with the games, and those the
// worker rebuilds from the stored records (whole games for the annotated ones, the compact
// main line for the others), are what a replay of each game gives.
TEST_F(IndexWorkerTest, ARebuiltIndexHoldsWhatAReplayOfEveryGameGives)
{
    // The seeded corpus (annotated, with variations), and the real collections of the test data.
    const QString corpus = path(QStringLiteral("corpus.pgn"));
    const QString program = QString::fromStdString(testpaths::binDir()) + QStringLiteral("/pgn-corpus");
    ASSERT_EQ(QProcess::execute(program, {QStringLiteral("400"), QStringLiteral("20250117"), corpus}), 0);
    QStringList files = {corpus};
    for (const char *collection : testpaths::pgnCollections)
        files.append(QString::fromStdString(testpaths::pgnCollection(collection)));
    QList<Game> games;
    for (const QString &name : files) {
        QFile pgn(name);
        ASSERT_TRUE(pgn.open(QIODevice::ReadOnly)) << qPrintable(name);
        games += gamesFromPgn(QString::fromUtf8(pgn.readAll()));
    }
    ASSERT_GE(games.size(), 400);
    {
        Database db(file());
        ASSERT_TRUE(db.create());
        ASSERT_TRUE(importAll(db, games));
        m_indexFile = db.indexFilename();
    }
    QList<GameSignature> stored;
    int annotated = 0;
    {
        auto db = opened();
        ASSERT_TRUE(db->isIndexAvailable());
        for (int number = 1; number <= db->size(); ++number) {
            const Game game = db->game(number);
            stored.append(db->signature(number));
            ASSERT_EQ(stored.last(), replayedSignature(game)) << "stored signature of game " << number;
            annotated += stored.last().attributesToString().isEmpty() ? 0 : 1;
        }
    }
    EXPECT_GT(annotated, 50);
    ASSERT_TRUE(QFile::remove(m_indexFile));
    auto db = opened();
    ASSERT_TRUE(db->isIndexAvailable());
    for (int number = 1; number <= db->size(); ++number)
        ASSERT_EQ(db->signature(number), stored.at(number - 1)) << "rebuilt signature of game " << number;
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

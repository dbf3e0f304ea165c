// The analysis cache on a real SQLite file in the test program's cache folder.
#include "analysiscache.h"
#include "enginetestsupport.h"

#include "paths.h"
#include "sqlitedatabase.h"

#include "board.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs AnalysisCache against the real engine.cache file. The fixture deletes the cache files,
// opens a cache before a test and closes and deletes again after it, so no test sees another's
// rows. Tests build lines with line(), add them and read them back through the same cache. Checks
// on the file itself need the cache closed first: cache.reset(), then rows() or a separate
// connection, then reopen(), which also shows what survives a restart.
const char *const cacheStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class AnalysisCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Deleted before the cache is opened, so files left by an interrupted run cannot supply
        // rows to this test.
        removeFiles();
        cache = std::make_unique<AnalysisCache>();
    }
    void TearDown() override
    {
        // The cache is destroyed first so that its file is no longer open when it is deleted.
        cache.reset();
        removeFiles();
    }

    static QString path() { return Paths::cacheDirectory() + QStringLiteral("/engine.cache"); }
    static void removeFiles()
    {
        // The pattern also takes the engine.cache.broken-* files, which the damaged-file test
        // counts, and any side files SQLite keeps under the same name.
        QDir folder(Paths::cacheDirectory());
        for (const QString &name : folder.entryList({QStringLiteral("engine.cache*")}))
            folder.remove(name);
    }
    void reopen()
    {
        // Without this reset the new cache would be constructed while the old one still had the
        // file open, because make_unique runs before the assignment destroys the old object.
        cache.reset();
        cache = std::make_unique<AnalysisCache>();
    }
    // Rows of a table, read through a connection of our own once the cache is closed.
    static int rows(const QString &table)
    {
        // Call this only after cache.reset(). A query that yields no row returns -1, so a failed
        // read cannot pass for an empty table.
        SqliteDatabase database(path(), {});
        // SQL has no placeholders for table names, so the name goes into the text; callers pass
        // literals.
        QSqlQuery query = database.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
        return query.next() ? query.value(0).toInt() : -1;
    }

    // Goes through the parser for engine output instead of setting fields. The parameters are
    // depth and time, but the text has the score between them: line(20, 999) parses "info depth 20
    // score cp 30 time 999 pv e2e4 e7e5". The moves must suit the fixture's board.
    Analysis line(int depth, int ms, const QString &moves = QStringLiteral("e2e4 e7e5"), int cp = 30)
    {
        Analysis analysis;
        analysis.fromString(QStringLiteral("info depth %1 score cp %2 time %3 pv %4").arg(depth).arg(cp).arg(ms).arg(moves),
            board);
        return analysis;
    }

    // Made after the chess tables are built.
    const Board board {QString::fromLatin1(cacheStartFen)};
    // Null between cache.reset() and reopen(); a test must not use it in that gap.
    std::unique_ptr<AnalysisCache> cache;
};

TEST_F(AnalysisCacheTest, KeepsTheDeepestLineOfEachEngineAndPosition)
{
    EXPECT_EQ(cache->filename(), path());
    // The time limit is inclusive: 999 ms is refused and 1000 ms at the same depth is stored.
    cache->add(QStringLiteral("Stockfish 15"), board, line(20, 999));
    EXPECT_FALSE(cache->contains(QStringLiteral("Stockfish 15"), board));
    cache->add(QStringLiteral("Stockfish 15"), board, line(20, 1000));
    EXPECT_TRUE(cache->contains(QStringLiteral("Stockfish 15"), board));

    // Equal depth keeps the first line; a deeper one replaces it.
    cache->add(QStringLiteral("Stockfish 15"), board, line(20, 5000, QStringLiteral("d2d4"), -10));
    EXPECT_EQ(cache->cached(QStringLiteral("Stockfish 15"), board).evaluation(), 30);
    cache->add(QStringLiteral("Stockfish 15"), board, line(21, 5000, QStringLiteral("d2d4"), -10));
    const Analysis stored = cache->cached(QStringLiteral("Stockfish 15"), board);
    // A line that was found has index 0, while the empty result of a failed lookup further down
    // has index 1.
    EXPECT_EQ(stored.lineIndex(), 0);
    EXPECT_EQ(stored.depth(), 21);
    EXPECT_EQ(stored.evaluation(), -10);
    EXPECT_EQ(stored.timeElapsed(), 5000);
    // The expected line has the default score of 30 instead of -10, which does not matter because
    // only the moves are compared.
    EXPECT_EQ(stored.variation(), line(21, 5000, QStringLiteral("d2d4")).variation());

    // A minimum depth above the stored one finds nothing.
    const Analysis tooShallow = cache->cached(QStringLiteral("Stockfish 15"), board, 25);
    EXPECT_TRUE(tooShallow.isEmpty());
    EXPECT_EQ(tooShallow.lineIndex(), 1);

    // The same placement with Black to move is another position.
    Board blackToMove = board;
    // The pieces stay where they are, so the keys can differ only if the side to move is part of
    // them.
    blackToMove.setSideToMove(Black);
    EXPECT_NE(AnalysisCache::positionKey(blackToMove), AnalysisCache::positionKey(board));
    EXPECT_FALSE(cache->contains(QStringLiteral("Stockfish 15"), blackToMove));
    Analysis black;
    // Parsed on the board with Black to move, since e7e5 is Black's move.
    black.fromString(QStringLiteral("info depth 22 score cp 5 time 2000 pv e7e5"), blackToMove);
    cache->add(QStringLiteral("Stockfish 15"), blackToMove, black);
    // Depth 22 did not push out the depth 21 line of the other position: deeper lines replace
    // shallower ones only under the same key.
    EXPECT_EQ(cache->cached(QStringLiteral("Stockfish 15"), blackToMove).depth(), 22);
    EXPECT_EQ(cache->cached(QStringLiteral("Stockfish 15"), board).depth(), 21);

    // Lookups of an unknown engine make no row; another engine's line stands apart.
    EXPECT_FALSE(cache->contains(QStringLiteral("Torvex"), board));
    EXPECT_TRUE(cache->cached(QStringLiteral("Torvex"), board).isEmpty());
    // FindOnly reports an unknown name as -1 instead of giving it a row; the count of one below
    // confirms this for all three lookups.
    EXPECT_EQ(cache->engineIndex(QStringLiteral("Torvex"), AnalysisCache::FindOnly), -1);
    // Closes the cache so that rows() can read the file through its own connection.
    cache.reset();
    EXPECT_EQ(rows(QStringLiteral("engines")), 1);

    // Everything is still there after reopening.
    reopen();
    EXPECT_EQ(cache->cached(QStringLiteral("Stockfish 15"), board).depth(), 21);
    EXPECT_EQ(cache->cached(QStringLiteral("Stockfish 15"), blackToMove).depth(), 22);
}

// The names hold an apostrophe, double quotes and a piece of SQL. They have to be matched as plain
// data, or clearExcept() would fail or keep the wrong engines. The result is checked through the
// open cache and by counting rows in the file.
TEST_F(AnalysisCacheTest, ForgetsEnginesWhoseNamesAreNotListed)
{
    const QString quoted = QStringLiteral("O'Brien \"Deep\" 1.0");
    const QString other = QStringLiteral("Torvex 15.4'); DROP TABLE cache; --");
    cache->add(quoted, board, line(10, 1000));
    cache->add(other, board, line(12, 1000));
    cache->add(QStringLiteral("Third"), board, line(14, 1000));

    cache->clearExcept({quoted, other});
    EXPECT_TRUE(cache->contains(quoted, board));
    EXPECT_TRUE(cache->contains(other, board));
    EXPECT_FALSE(cache->contains(QStringLiteral("Third"), board));
    cache.reset();
    EXPECT_EQ(rows(QStringLiteral("engines")), 2);
    // The lines of a forgotten engine go with its row: three were stored and two remain.
    EXPECT_EQ(rows(QStringLiteral("cache")), 2);

    reopen();
    // The list names what stays, so the other engine is dropped although the earlier call kept it.
    cache->clearExcept({quoted});
    EXPECT_FALSE(cache->contains(other, board));
    EXPECT_TRUE(cache->contains(quoted, board));
    // An empty list keeps nothing, so both tables end up empty.
    cache->clearExcept({});
    cache.reset();
    EXPECT_EQ(rows(QStringLiteral("engines")), 0);
    EXPECT_EQ(rows(QStringLiteral("cache")), 0);
}

// Changes a stored line behind the cache's back and checks that reading cuts it at the first move
// that cannot be played, keeping the legal start and the depth.
TEST_F(AnalysisCacheTest, ReadsAStoredLineOnlyAsFarAsItsMovesAreLegal)
{
    // A line stored for another position under the same key (or written by hand): e2e4 e7e5 is
    // legal here, the third move is not.
    cache->add(QStringLiteral("Engine"), board, line(15, 2000, QStringLiteral("e2e4 e7e5 g1f3 b8c6")));
    // The cache must be closed before the bytes are changed through another connection; the inner
    // block then closes that one before reopen().
    cache.reset();
    {
        SqliteDatabase database(path(), {});
        QSqlQuery query = database.exec(QStringLiteral("SELECT analysis FROM cache"));
        ASSERT_TRUE(query.next());
        QByteArray bytes = query.value(0).toByteArray();
        // Ties the offset below to the stored layout. With four bytes a move, the four moves fill
        // the last 16 of the 32 bytes, so the third begins at 16 + 2 * 4 = 24. With another layout
        // the replacement would hit something else.
        ASSERT_EQ(bytes.size(), 32);
        // The third move becomes a8a1, which no piece can play after 1.e4 e5.
        bytes.replace(24, 4, QByteArray::fromHex("00000e00"));
        // No WHERE clause is needed, as the table holds the single line added above.
        QSqlQuery update = database.prepare(QStringLiteral("UPDATE cache SET analysis=?"));
        update.addBindValue(bytes);
        ASSERT_TRUE(update.exec());
    }
    reopen();
    const Analysis read = cache->cached(QStringLiteral("Engine"), board);
    EXPECT_EQ(read.depth(), 15);
    // Stops the test here if the line is shorter, because at(1) below needs two moves.
    ASSERT_EQ(read.variation().size(), 2);
    EXPECT_EQ(read.variation().at(1).toAlgebraic(), "e7e5");
}

// Overwrites the closed file with bytes that are no SQLite database. The next cache must start
// empty, accept new lines and leave the damaged file in the folder under another name.
TEST_F(AnalysisCacheTest, MovesADamagedFileAsideAndStartsAfresh)
{
    cache->add(QStringLiteral("Engine"), board, line(15, 2000));
    cache.reset();
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(4096, '\x5a'));
    // Closing writes out what QFile still buffers, so the new cache meets all 4096 bytes.
    file.close();

    reopen();
    EXPECT_FALSE(cache->contains(QStringLiteral("Engine"), board));
    // Shows that the replacement file can be written and read, not just that the old line is gone.
    cache->add(QStringLiteral("Engine"), board, line(16, 2000));
    EXPECT_EQ(cache->cached(QStringLiteral("Engine"), board).depth(), 16);
    const QStringList aside = QDir(Paths::cacheDirectory()).entryList({QStringLiteral("engine.cache.broken-*")});
    // Exactly one file was set aside; first() below also needs the list not to be empty.
    ASSERT_EQ(aside.size(), 1);
    // entryList() returns bare names, so the folder is put in front again. The unchanged size
    // shows that the damaged content was kept.
    EXPECT_EQ(QFileInfo(Paths::cacheDirectory() + QLatin1Char('/') + aside.first()).size(), 4096);
}

} // namespace

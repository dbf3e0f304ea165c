// Tag values over many games, player renames and merges, counts, game-set queries and
// the random game order.
#include "databasetestsupport.h"

#include <database.h>
#include <gamecolumns.h>
#include <gameset.h>
#include <gamesetquery.h>
#include <randomgame.h>

#include <sqldatabase.h>

#include <taglist.h>

#include <QCoreApplication>
#include <QSet>
#include <QSqlQuery>
#include <QTranslator>

#include <algorithm>

namespace {

using namespace databasetest;

// The tests count on this layout. Each of the three players has White once and Black once: Tal in
// games 1 and 3, Botvinnik in 2 and 1, Smyslov in 3 and 2. Games 1 and 3 share event and site,
// only game 1 has ratings, and game 3 has no date.
const char *const threeGames
    = "[Event \"Open\"]\n[Site \"Riga\"]\n[Date \"1960.03.15\"]\n[Round \"3\"]\n[White \"Tal\"]\n"
      "[Black \"Botvinnik\"]\n[Result \"1-0\"]\n[WhiteElo \"2700\"]\n[BlackElo \"2650\"]\n\n1. e4 e5 1-0\n\n"
      "[Event \"Cup\"]\n[Site \"Oslo\"]\n[Date \"1970.??.??\"]\n[Round \"1\"]\n[White \"Botvinnik\"]\n"
      "[Black \"Smyslov\"]\n[Result \"0-1\"]\n\n1. d4 d5 0-1\n\n"
      "[Event \"Open\"]\n[Site \"Riga\"]\n[Round \"2\"]\n[White \"Smyslov\"]\n[Black \"Tal\"]\n[Result \"1/2-1/2\"]\n\n"
      "1. c4 1/2-1/2\n";

// The name ids, dates and main lines the database keeps in memory are those its rows hold
// (no line for a game from a set-up position).
void expectColumnsAsRows(Database &database)
{
    // The columns are reached through this pass, so it stays in scope for as long as they are
    // read.
    const MemoryPass memory = database.memoryPass();
    const GameColumns *columns = memory.columns();
    ASSERT_NE(columns, nullptr);
    ASSERT_EQ(columns->size(), database.size());
    // The statement sets no order, so every row is matched to its column entry by game_id and not
    // by its position.
    QSqlQuery rows = database.connection().database()->exec(
        QStringLiteral("SELECT game_id, white, black, event_id, site_id, date, fen, mainline FROM games"));
    int count = 0;
    while (rows.next()) {
        const int game = rows.value(0).toInt();
        const GameColumns::Header &header = columns->header(game);
        EXPECT_EQ(columns->whiteId(game), rows.value(1).toInt()) << game;
        EXPECT_EQ(columns->blackId(game), rows.value(2).toInt()) << game;
        EXPECT_EQ(header.event, rows.value(3).toInt()) << game;
        EXPECT_EQ(header.site, rows.value(4).toInt()) << game;
        EXPECT_EQ(header.date, rows.value(5).toInt()) << game;
        QByteArray line;
        const bool setUp = !rows.value(6).toString().isEmpty();
        // A row with a FEN must make mainline() return false; the stored moves are then not
        // compared.
        EXPECT_EQ(columns->mainline(game, line), !setUp) << game;
        if (!setUp) {
            EXPECT_EQ(QByteArray(line.constData(), line.size()), rows.value(7).toByteArray()) << game;
        }
        ++count;
    }
    // A failed statement would give no rows and skip every check above; the count turns that into
    // a failure.
    EXPECT_EQ(count, database.size());
}

class DatabaseTags : public DatabaseTest
{
protected:
    // Indexing of the new, empty file is waited for before the import, and the index must be
    // available afterwards because the tests read signatures from it. The checks are EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<Database> filled(const QList<Game> &games)
    {
        auto database = std::make_unique<Database>(path(QStringLiteral("tags.tqp")));
        EXPECT_TRUE(database->create());
        EXPECT_TRUE(waitForIndexing(*database));
        EXPECT_TRUE(importAll(*database, games));
        EXPECT_TRUE(database->isIndexAvailable());
        return database;
    }
    std::unique_ptr<Database> threeGameDatabase() { return filled(gamesFromPgn(QString::fromLatin1(threeGames))); }
};

TEST_F(DatabaseTags, ValuesOfOneTagFromColumnsCachesAndIndex)
{
    const auto database = threeGameDatabase();
    // One value per game in game order, repeats included, so game n is found at position n - 1.
    EXPECT_EQ(database->tagValueList(TagWhite),
        QStringList({QStringLiteral("Tal"), QStringLiteral("Botvinnik"), QStringLiteral("Smyslov")}));
    EXPECT_EQ(database->tagValueList(TagEvent),
        QStringList({QStringLiteral("Open"), QStringLiteral("Cup"), QStringLiteral("Open")}));
    // Results come back as stored numbers and not as PGN text: 1-0 reads 1, a draw 2 and 0-1 reads
    // 3.
    EXPECT_EQ(database->tagValueList(TagResult), QStringList({QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2")}));
    EXPECT_EQ(database->tagValueList(TagRound), QStringList({QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")}));
    // A tag that no game has still gives one empty entry per game, which keeps positions and game
    // numbers in step.
    EXPECT_EQ(database->tagValueList(TagFEN), QStringList({QString(), QString(), QString()}));

    // A set's order, with its repeats.
    const GameSet set(database.get(), {3, 1, 3});
    EXPECT_EQ(database->tagValueList(TagBlack, set),
        QStringList({QStringLiteral("Tal"), QStringLiteral("Botvinnik"), QStringLiteral("Tal")}));
    EXPECT_EQ(database->tagValueList(TagRound, set),
        QStringList({QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("2")}));

    // The ratings come from the index once it is complete, from the column before.
    GameSignature signature = database->signature(1);
    // Only the index entry gets 2400 while the row keeps 2700, so the value returned shows which
    // of the two was read.
    signature.setMetadata(signature.result(), 2400, signature.blackElo(), signature.year());
    database->indexFile()->replace(1, signature);
    EXPECT_EQ(database->tagValueList(TagWhiteElo).first(), QStringLiteral("2400"));
    // The index is now shorter than the three games, so the list falls back to the column and its
    // 2700.
    database->indexFile()->truncate(2);
    EXPECT_EQ(database->tagValueList(TagWhiteElo).first(), QStringLiteral("2700"));
    // The name of a column is not accepted in place of a tag name and gives an empty list.
    EXPECT_TRUE(database->tagValueList(Database::WhiteEloColumn).isEmpty());

    // A game whose player id has no name.
    database->connection().database()->exec(QStringLiteral("UPDATE games SET white=999 WHERE game_id=2"));
    EXPECT_EQ(database->tagValueList(TagWhite).at(1), QString());
    // Game 5 does not exist, yet it takes up an entry, so the list stays as long as the set.
    EXPECT_EQ(database->tagValueList(TagWhite, GameSet(database.get(), {2, 5})), QStringList({QString(), QString()}));

    // Unlike tagValueList(), this gives each value once and sorted. The round has no such list,
    // although the games do have rounds.
    EXPECT_EQ(database->tagUniqueValues(TagBlack),
        QStringList({QStringLiteral("Botvinnik"), QStringLiteral("Smyslov"), QStringLiteral("Tal")}));
    EXPECT_EQ(database->tagUniqueValues(TagSite), QStringList({QStringLiteral("Oslo"), QStringLiteral("Riga")}));
    EXPECT_TRUE(database->tagUniqueValues(TagRound).isEmpty());
    EXPECT_EQ(database->metadata(Database::GamesCount), QVariant(qint64(3)));
    EXPECT_EQ(database->metadata(Database::EventsCount), QVariant(qint64(2)));
    // An unknown category gives an invalid QVariant, which can be told apart from a count of zero.
    EXPECT_FALSE(database->metadata(Database::MetadataCategory(9)).isValid());
}

TEST_F(DatabaseTags, StandardTagsWrittenIntoASet)
{
    const auto database = threeGameDatabase();
    const GameSet set(database.get(), {1, 3});
    const GameSignature before = database->signature(1);
    TagList round;
    round.setValue(TagRound, QStringLiteral("9"));
    EXPECT_TRUE(database->updateStandardTags(set, round));
    EXPECT_EQ(database->tagValueList(TagRound), QStringList({QStringLiteral("9"), QStringLiteral("1"), QStringLiteral("9")}));
    // The round is no part of the signature, so the index entry must come through this write
    // unchanged. Game 2, outside the set, keeps its round 1.
    EXPECT_EQ(database->signature(1), before);

    TagList dated;
    dated.setValue(TagDate, QStringLiteral("1999.05.04"));
    dated.setValue(TagSite, QStringLiteral("New site"));
    EXPECT_TRUE(database->updateStandardTags(set, dated));
    // The year is held in the index too, so a new date has to reach the signatures of the set's
    // games and no others. Ratings are set together with the year in setMetadata(), so they must
    // be carried over.
    EXPECT_EQ(database->signature(1).year(), 1999);
    EXPECT_EQ(database->signature(2).year(), 1970);
    EXPECT_EQ(database->signature(1).whiteElo(), before.whiteElo());
    EXPECT_EQ(database->gameHeader(3).tag(TagSite), QStringLiteral("New site"));

    // A player name is not written by this call: with nothing else in the list it returns false.
    TagList nothing;
    nothing.setValue(TagWhite, QStringLiteral("x"));
    EXPECT_FALSE(database->updateStandardTags(set, nothing));
}

TEST_F(DatabaseTags, RenamesKeepTheIdAndMergesMoveEveryGame)
{
    const auto database = threeGameDatabase();
    TagCache &players = database->tagCache().players();
    const int tal = players.indexOf(QStringLiteral("Tal"));
    EXPECT_TRUE(database->renamePlayer(QStringLiteral("Tal"), QStringLiteral("Tal, Mikhail")));
    // The new name is not in use yet, so only the text behind the id changes and the rows of the
    // games stay as they are.
    EXPECT_EQ(players.indexOf(QStringLiteral("Tal, Mikhail")), tal);
    EXPECT_EQ(database->gamesByPlayer(QStringLiteral("Tal, Mikhail")), 2);
    EXPECT_EQ(database->gamesByPlayer(QStringLiteral("Tal")), 0);
    EXPECT_FALSE(database->renamePlayer(QStringLiteral("Nobody"), QStringLiteral("Somebody")));

    // Botvinnik played White in game 2 and Black in game 1.
    EXPECT_TRUE(database->renamePlayer(QStringLiteral("Botvinnik"), QStringLiteral("Smyslov")));
    // Here the new name already exists, so the games move to Smyslov's id and Botvinnik's entry
    // goes.
    EXPECT_EQ(players.indexOf(QStringLiteral("Botvinnik")), -1);
    // Game 2 was Botvinnik against Smyslov and now has Smyslov on both sides. It counts once,
    // which makes three games and not four.
    EXPECT_EQ(database->gamesByPlayer(QStringLiteral("Smyslov")), 3);
    EXPECT_EQ(database->tagValueList(TagWhite),
        QStringList({QStringLiteral("Tal, Mikhail"), QStringLiteral("Smyslov"), QStringLiteral("Smyslov")}));
    SqlDatabase *db = database->connection().database();
    // The view still has to find a name for every game, and the two players left are "Tal,
    // Mikhail" and Smyslov.
    EXPECT_EQ(db->queryToCount(QStringLiteral("SELECT COUNT(*) FROM fullgames")), 3);
    EXPECT_EQ(db->queryToCount(QStringLiteral("SELECT COUNT(*) FROM players")), 2);
    // The merge must not leave a transaction open, or later writes would stay uncommitted.
    EXPECT_TRUE(db->isAutoCommitting());
    expectColumnsAsRows(*database);
    Game replaced = database->readGame(2, Database::ReadWholeGame);
    // A name the database has not seen needs a new id, and the row and the memory must agree on
    // it.
    replaced.setTag(TagBlack, QStringLiteral("Petrosian"));
    ASSERT_TRUE(database->replace(2, replaced));
    expectColumnsAsRows(*database);

    // Read back as a new run would.
    const QString file = database->filename();
    Database reopened(file);
    ASSERT_TRUE(reopened.open());
    // Petrosian took only the Black side of game 2. Smyslov still has White there, so the count
    // stays at three.
    EXPECT_EQ(reopened.gamesByPlayer(QStringLiteral("Smyslov")), 3);
    ASSERT_TRUE(waitForIndexing(reopened));
    expectColumnsAsRows(reopened);
}

// The log is read by whoever supports the program: a refused write names its operation in
// the program's own words, whatever language the user interface speaks.
TEST_F(DatabaseTags, RefusedWritesNameTheirOperationUntranslated)
{
    // Puts every translated text in capitals, so an operation name that went through translation
    // would be logged as "RENAME PLAYER" and miss the filter below.
    class EveryTextTranslated : public QTranslator
    {
    public:
        bool isEmpty() const override { return false; }
        QString translate(const char *, const char *source, const char *, int) const override
        {
            return QString::fromUtf8(source).toUpper();
        }
    };
    const auto database = threeGameDatabase();
    EveryTextTranslated translator;
    QCoreApplication::installTranslator(&translator);
    database->lock(DatabaseProtection::Indexing);
    // Throws away what was logged before, so that the lines taken later come from the refused
    // writes alone.
    takeLogLines();
    EXPECT_FALSE(database->renamePlayer(QStringLiteral("Tal"), QStringLiteral("Tal, Mikhail")));
    // Indexing blocks writing only, so the game passed as the argument can still be read.
    EXPECT_FALSE(database->replace(1, database->game(1)));
    EXPECT_FALSE(database->toggleDeleted(1, true));
    // Its outcome is not looked at here; the "cleanup" line in the log shows the refusal.
    database->removeDeletedGames();
    const QStringList lines = takeLogLines();
    // Taken off before the checks, so that neither they nor later tests run with altered texts.
    QCoreApplication::removeTranslator(&translator);
    database->unlock(DatabaseProtection::Indexing);
    for (const char *operation : {"rename player", "replace", "delete", "cleanup"}) {
        // The database is named by its file, tags.tqp, without the extension. Each operation must
        // be logged exactly once.
        EXPECT_EQ(lines.filter(QStringLiteral("'tags' is read-only: cannot %1 (").arg(QLatin1String(operation))).size(), 1)
            << operation << "\n" << lines.join(QLatin1Char('\n')).toStdString();
    }
}

// Every kind of write keeps the in-memory columns as the rows are: appends (one from a set-up
// position), a replace with other moves and names, a tag edit of a set, a merge of players,
// and a clean-up that drops flagged games and renumbers the rest; an opening reads the same.
TEST_F(DatabaseTags, InMemoryColumnsFollowEveryWrite)
{
    const auto database = threeGameDatabase();
    expectColumnsAsRows(*database);
    const QList<Game> more = gamesFromPgn(QStringLiteral(
        "[White \"Spassky\"]\n[Black \"Fischer\"]\n[Event \"Match\"]\n[Site \"Reykjavik\"]\n[Date \"1972.07.11\"]\n"
        "[Result \"1-0\"]\n\n1. d4 Nf6 2. c4 e6 3. Nf3 d5 1-0\n\n"
        "[White \"Study\"]\n[Black \"Composer\"]\n[Result \"*\"]\n[SetUp \"1\"]\n"
        "[FEN \"8/8/8/4k3/8/8/4P3/4K3 w - - 0 1\"]\n\n1. e4 Kd6 *\n"));
    ASSERT_EQ(more.size(), 2);
    // These become games 4 and 5. Game 5 starts from a set-up position and so has no main line in
    // the columns.
    for (const Game &game : more)
        ASSERT_TRUE(database->appendGame(game));
    expectColumnsAsRows(*database);

    // Game 1 gets the moves of another game together with new names and a new date, so every kind
    // of column changes at once.
    Game replaced = more.first();
    replaced.setTag(TagWhite, QStringLiteral("Keres"));
    replaced.setTag(TagEvent, QStringLiteral("Candidates"));
    replaced.setTag(TagDate, QStringLiteral("1959.09.07"));
    ASSERT_TRUE(database->replace(1, replaced));
    expectColumnsAsRows(*database);

    TagList tags;
    tags.setValue(TagEvent, QStringLiteral("Olympiad"));
    tags.setValue(TagSite, QStringLiteral("Varna"));
    tags.setValue(TagDate, QStringLiteral("1962.10.??"));
    ASSERT_TRUE(database->updateStandardTags(GameSet(database.get(), {2, 4}), tags));
    expectColumnsAsRows(*database);

    // After the replace, Tal is left only as Black in game 3, against Smyslov, so the merge gives
    // both sides of that game the same id.
    ASSERT_TRUE(database->renamePlayer(QStringLiteral("Tal"), QStringLiteral("Smyslov")));
    expectColumnsAsRows(*database);

    ASSERT_TRUE(database->toggleDeleted(GameSet(database.get(), {2}), true));
    // The set leaves out the flagged game 2 and lists the others backwards, so the columns cannot
    // simply keep their old order.
    database->removeAndReorder(GameSet(database.get(), {5, 4, 3, 1}));
    // The clean-up goes on after the call returns; its end shows in the release of the Cleanup
    // lock. The size and the columns are compared only then.
    ASSERT_TRUE(processEventsUntil([&] { return !database->isLockedBy(DatabaseProtection::Cleanup); }));
    ASSERT_EQ(database->size(), 4);
    expectColumnsAsRows(*database);

    Database reopened(database->filename());
    ASSERT_TRUE(reopened.open());
    ASSERT_TRUE(waitForIndexing(reopened));
    expectColumnsAsRows(reopened);
}

TEST_F(DatabaseTags, FrequentPlayersMostFirst)
{
    const auto database = filled(numberedGames(300));
    DatabaseQuery query = database->frequentPlayers(White, GameSet::allGames(database.get()));
    QList<int> counts;
    while (query.next()) {
        counts.append(query.extra().toInt());
        EXPECT_TRUE(query.white().startsWith(QStringLiteral("Player ")));
    }
    // The query stops at 30 players, although the games have 37 names.
    EXPECT_EQ(counts.size(), 30);
    // Running backwards, the counts must not fall, so from the front they never rise; equal
    // neighbours are allowed.
    EXPECT_TRUE(std::is_sorted(counts.crbegin(), counts.crend()));
    // 37 times 8 is 296, so with an even spread four names have a ninth game.
    EXPECT_EQ(counts.first(), 9); // 300 games over 37 names

    DatabaseQuery few = database->frequentPlayers(Black, GameSet(database.get(), {1, 2, 3}));
    int rows = 0;
    while (few.next())
        ++rows;
    EXPECT_EQ(rows, 3);
}

TEST_F(DatabaseTags, GameSetQueriesRunTheirStatement)
{
    const auto database = threeGameDatabase();
    // Without a statement the result is an empty set.
    EXPECT_TRUE(GameSetQuery(database.get()).exec().isEmpty());
    // The values fill the question marks in order: result 3 finds game 2, and round "2" finds game
    // 3.
    const GameSetQuery query(database.get(), QStringLiteral("SELECT game_id FROM games WHERE result=? OR round=?"),
        {3, QStringLiteral("2")});
    EXPECT_EQ(query.exec().toList(), QList<int>({2, 3}));
    // Rows whose value is no number are kept as 0 and not skipped, so a statement has to select
    // the game number itself.
    EXPECT_EQ(GameSetQuery(database.get(), QStringLiteral("SELECT NULL UNION ALL SELECT 'x' UNION ALL SELECT 5"), {})
                  .exec()
                  .toList(),
        QList<int>({0, 0, 5}));
    // A failing statement also gives an empty set, so a caller cannot tell it from a search
    // without hits by the result alone.
    EXPECT_TRUE(GameSetQuery(database.get(), QStringLiteral("SELECT nothing FROM nowhere"), {}).exec().isEmpty());
    takeLogLines();
}

TEST(RandomGames, EveryIndexOncePerCycle)
{
    RandomGame single(1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(single.next(), 0);
    // With nothing to choose from, next() still returns 0, which is no valid index then; a caller
    // must check for an empty list first.
    RandomGame none(0);
    EXPECT_EQ(none.next(), 0);

    for (const int size : {5, 16, 17, 100, 1000}) {
        RandomGame random(size);
        // Several cycles in a row show that a new one starts after exactly size draws. An index
        // repeated within a cycle would leave the set too small.
        for (int cycle = 0; cycle < 3; ++cycle) {
            QSet<int> seen;
            for (int i = 0; i < size; ++i) {
                const int index = random.next();
                EXPECT_TRUE(index >= 0 && index < size);
                seen.insert(index);
            }
            EXPECT_EQ(seen.size(), size) << "size " << size << " cycle " << cycle;
        }
    }

    // The same size keeps the walk; a new one starts a fresh cycle at once.
    RandomGame random(10);
    QSet<int> seen;
    for (int i = 0; i < 4; ++i)
        seen.insert(random.next());
    // Four draws before and six after make up one cycle of ten. Had the walk restarted here, some
    // of the six could repeat earlier ones.
    random.setSize(10);
    for (int i = 0; i < 6; ++i)
        seen.insert(random.next());
    EXPECT_EQ(seen.size(), 10);
    // Draws once into the second cycle, so the change of size comes in the middle of a walk. The
    // next seven draws must still be all different.
    random.next();
    random.setSize(7);
    seen.clear();
    for (int i = 0; i < 7; ++i)
        seen.insert(random.next());
    EXPECT_EQ(seen.size(), 7);
}

} // namespace

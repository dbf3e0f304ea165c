// The orders of game lists: tag texts turned into ranks, stable sorts and reversals over
// a database's values, sorts over one set's values and the user's custom order.
#include "databasetestsupport.h"

#include <database.h>
#include <gameset.h>
#include <gamesort.h>

namespace {

using namespace databasetest;

struct RankCase
{
    Tag tag;
    QStringList values;
    Qt::SortOrder direction;
    QList<int> order;
    int valueCount;
};

TEST(TagOrder, RanksValuesAsIntegersRoundsOrText)
{
    const QList<RankCase> cases = {
        // Rounds compare as pairs: 2, 3.2, 3.10, 10.
        {TagRound, {"2", "10", "3.2", "3.10"}, Qt::AscendingOrder, {0, 0, 3, 1, 2}, 4},
        {TagRound, {"2", "10", "3.2", "3.10"}, Qt::DescendingOrder, {0, 3, 0, 2, 1}, 4},
        // A lone ? is (0, 0) and .5 is (0, 5).
        {TagRound, {"?", ".5", "", "1"}, Qt::AscendingOrder, {0, 0, 1, 0, 2}, 3},
        // Upper case before lower case, the empty name first.
        {TagWhite, {"adams", "Zeller", ""}, Qt::AscendingOrder, {0, 2, 1, 0}, 3},
        // Texts that are not integers rank together with a true 0.
        {TagWhiteElo, {"2500", "abc", "0", "99999999999", "100"}, Qt::AscendingOrder, {0, 2, 0, 0, 0, 1}, 3},
        {TagDate, {}, Qt::AscendingOrder, {0}, 0},
    };
    for (const RankCase &c : cases) {
        QList<int> order;
        int count = -1;
        TagOrder(c.tag, c.values, order, count, c.direction);
        EXPECT_EQ(order, c.order) << c.values.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(count, c.valueCount);
    }
}

class GameSorting : public DatabaseTest
{
protected:
    // Games with the given White names, numbered 1 on.
    std::unique_ptr<Database> withWhite(const QStringList &names)
    {
        QString pgn;
        for (const QString &name : names)
            pgn += QStringLiteral("[White \"%1\"]\n[Black \"B\"]\n[Result \"*\"]\n\n1. e4 *\n\n").arg(name);
        auto database = std::make_unique<Database>(path(QStringLiteral("sort.tqp")));
        EXPECT_TRUE(database->create());
        EXPECT_TRUE(waitForIndexing(*database));
        EXPECT_TRUE(importAll(*database, gamesFromPgn(pgn)));
        return database;
    }
};

TEST_F(GameSorting, TiesKeepTheirOrderAndReversalTurnsTheRuns)
{
    // Games 3 and 9 share a value, 5 has a greater one.
    const auto database = withWhite({"a", "b", "M", "d", "Z", "f", "g", "h", "M", "j"});
    GameSet set(database.get(), {5, 3, 9});
    DatabaseSort sort(database.get(), TagWhite, Qt::AscendingOrder);
    sort.sort(set);
    EXPECT_EQ(set.toList(), QList<int>({3, 9, 5}));
    sort.reverse(set);
    EXPECT_EQ(set.toList(), QList<int>({5, 3, 9}));
    sort.reverse(set);
    EXPECT_EQ(set.toList(), QList<int>({3, 9, 5}));

    // Descending: the greatest value first, ties still in their previous order.
    GameSet all = GameSet::allGames(database.get());
    DatabaseSort(database.get(), TagWhite, Qt::DescendingOrder).sort(all);
    EXPECT_EQ(all.toList(), QList<int>({10, 8, 7, 6, 4, 2, 1, 5, 3, 9}));
}

TEST_F(GameSorting, ByNumberKeepsTheAllGamesForm)
{
    const auto database = withWhite({"a", "b", "c", "d"});
    GameSet set = GameSet::allGames(database.get());
    DefaultSort sort(Qt::DescendingOrder);
    sort.sort(set);
    EXPECT_FALSE(set.isLinearAll());
    EXPECT_EQ(set.toList(), QList<int>({4, 3, 2, 1}));
    sort.reverse(set);
    EXPECT_TRUE(set.isLinearAll());
    EXPECT_EQ(set.size(), 4);

    GameSet part(database.get(), {3, 1, 4});
    DefaultSort(Qt::AscendingOrder).sort(part);
    EXPECT_EQ(part.toList(), QList<int>({1, 3, 4}));
}

TEST_F(GameSorting, SetSortRanksItsOwnValuesAndOutsidersFirst)
{
    const auto database = withWhite({"c", "z", "b", "d"});
    const GameSet over(database.get(), {1, 3});
    GameSetSort sort(over, TagWhite, Qt::AscendingOrder);
    EXPECT_EQ(sort.valueCount(), 2);
    EXPECT_EQ(sort.order(1), 1);
    EXPECT_EQ(sort.order(3), 0);
    // Game 2 is outside the set: rank 0, beside "b".
    EXPECT_EQ(sort.order(2), 0);
    GameSet part(database.get(), {1, 3});
    sort.sort(part);
    EXPECT_EQ(part.toList(), QList<int>({3, 1}));
    // A list given games the set lacks (the game-set list shown whole again after a
    // filter) is sorted by their own values, in the direction and reversal the sort has.
    GameSet list(database.get(), {1, 2, 4, 3});
    sort.sort(list);
    EXPECT_EQ(list.toList(), QList<int>({3, 1, 4, 2}));
    sort.reverse(list);
    EXPECT_EQ(list.toList(), QList<int>({2, 4, 1, 3}));
    GameSet again(database.get(), {4, 1, 2});
    sort.sort(again);
    EXPECT_EQ(again.toList(), QList<int>({2, 4, 1}));
}

TEST_F(GameSorting, CustomOrderPutsNewerGamesLast)
{
    const auto database = withWhite({"a", "b", "c"});
    CustomSort sort(GameSet(database.get(), {3, 1, 2}));
    ASSERT_TRUE(database->appendGame(gameFromPgn(QStringLiteral("[White \"d\"]\n\n1. d4 *\n"))));
    GameSet list = GameSet::allGames(database.get());
    sort.sort(list);
    EXPECT_EQ(list.toList(), QList<int>({3, 1, 2, 4}));
    sort.reverse(list);
    EXPECT_EQ(list.toList(), QList<int>({4, 2, 1, 3}));
}

TEST_F(GameSorting, SortBuiltWhileReadingWasRefusedKeepsEveryGame)
{
    const auto database = withWhite({"b", "a", "c"});
    database->lock(DatabaseProtection::Cleanup);
    DatabaseSort sort(database.get(), TagWhite, Qt::AscendingOrder);
    database->unlock(DatabaseProtection::Cleanup);
    EXPECT_EQ(sort.valueCount(), 0);
    EXPECT_EQ(sort.order(7), 0);
    GameSet list(database.get(), {3, 1, 2, 40});
    sort.sort(list);
    EXPECT_EQ(list.toList(), QList<int>({3, 1, 2, 40}));
    sort.reverse(list);
    EXPECT_EQ(list.toList(), QList<int>({3, 1, 2, 40}));
}

} // namespace

// Game sets: both forms, look-ups, set operations, following the database's size and
// the text form.
#include "databasetestsupport.h"

#include <database.h>
#include <gameset.h>
#include <sqldatabase.h>

#include <functional>
#include <memory>

namespace {

using namespace databasetest;

// Runs game sets through their operations on small databases whose rows carry nothing but a
// number. A set is either an explicit list of numbers in its own order or the all-games form,
// reported by isLinearAll(), and the tests check both the numbers and the form. The fixture owns
// the databases, and the sets are made from plain pointers to them. setGameCount() changes a
// database under sets that already exist, which then catch up through resize().
class GameSetTest : public DatabaseTest
{
protected:
    // A database of that many games (rows with numbers only).
    Database *database(int games)
    {
        // The count of databases so far makes the file name unique within a test.
        const QString file = path(QStringLiteral("sets%1.tqp").arg(m_databases.size()));
        m_databases.push_back(std::make_unique<Database>(file));
        Database *db = m_databases.back().get();
        EXPECT_TRUE(db->create());
        setGameCount(db, games);
        return db;
    }
    // Adds or removes rows, then reopens so that the database reads its new size.
    static void setGameCount(Database *db, int games)
    {
        SqlDatabase *sql = db->connection().database();
        // Rows up to the wanted count stay, so going from 10 to 12 games adds just 11 and 12.
        sql->exec(QStringLiteral("DELETE FROM games WHERE game_id>%1").arg(games));
        // The recursive query yields 1 before it tests its limit, so for a count of 0 it would
        // still add a row.
        if (games > 0)
            sql->exec(
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                               "INSERT OR IGNORE INTO games (game_id) SELECT i FROM n")
                    .arg(games));
        EXPECT_TRUE(db->open());
        EXPECT_EQ(db->size(), games);
    }

    // Held through pointers, so a database keeps its address when the vector grows and earlier
    // results of database() stay valid.
    std::vector<std::unique_ptr<Database>> m_databases;
};

QList<int> listOf(const GameSet &set)
{
    return set.toList();
}

TEST_F(GameSetTest, Operations)
{
    Database *ten = database(10);
    Database *five = database(5);
    const GameSet all = GameSet::allGames(ten);
    const auto list = [ten](QList<int> games) { return GameSet(ten, games); };

    struct Case
    {
        const char *name;
        GameSet set;
        std::function<bool(GameSet &)> change;
        // What the operation returns. Changes without a result of their own return true from their
        // lambda.
        bool result;
        QList<int> expected;
        // Whether the set is in the all-games form afterwards; the numbers alone cannot tell, as
        // an explicit list of 1 to 10 looks the same.
        bool linear;
    };
    const QList<int> allTen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // A change that alters nothing keeps the all-games form, as removing 11 does. Replacing 3 by
    // 7, already present, just drops 3, while 12 takes over the place of 3 even though the
    // database has ten games.
    const Case cases[] = {
        {"remove from all games", all, [](GameSet &s) { return s.remove(5); }, true,
            {1, 2, 3, 4, 6, 7, 8, 9, 10}, false},
        {"remove a number beyond", all, [](GameSet &s) { return s.remove(11); }, false, allTen, true},
        {"replace by a present number", all, [](GameSet &s) { return s.replace(3, 7); }, true,
            {1, 2, 4, 5, 6, 7, 8, 9, 10}, false},
        {"replace by a new number", all, [](GameSet &s) { return s.replace(3, 12); }, true,
            {1, 2, 12, 4, 5, 6, 7, 8, 9, 10}, false},
        {"replace an absent number", list({2, 4}), [](GameSet &s) { return s.replace(3, 12); }, false, {2, 4},
            false},
        {"move after a target", list({2, 5, 7, 9}),
            [ten](GameSet &s) {
                // Games 2 and 9 are taken out, which leaves 5, 7, and go back in after 7.
                s.move(7, GameSet(ten, {2, 9}));
                return true;
            },
            true, {5, 7, 2, 9}, false},
        {"move onto a moved target", list({2, 5, 7, 9}),
            [ten](GameSet &s) {
                // The target 2 is itself among the moved games, so the group goes where 2 stood,
                // ahead of 5 and 7.
                s.move(2, GameSet(ten, {2, 9}));
                return true;
            },
            true, {2, 9, 5, 7}, false},
        {"remove a set", list({4, 2, 9, 2}),
            [ten](GameSet &s) {
                // Both entries of 2 go, and 3, which the set lacks, does no harm: one match is
                // enough for true.
                return s.remove(GameSet(ten, {2, 3}));
            },
            true, {4, 9}, false},
        {"remove an empty set", all, [ten](GameSet &s) { return s.remove(GameSet(ten)); }, false, allTen,
            true},
        {"append all games", GameSet(ten, {7}),
            [five](GameSet &s) {
                s.append(GameSet::allGames(five));
                return true;
            },
            true, {7, 1, 2, 3, 4, 5}, false},
        {"append to all games", all,
            [ten](GameSet &s) {
                // Game 3 is already there, so nothing is added and the form stays.
                s.append(GameSet(ten, {3}));
                return true;
            },
            true, allTen, true},
        {"leave the all-games form", all,
            [](GameSet &s) {
                s.setLinearAll(false);
                return true;
            },
            true, allTen, false},
        {"fill", list({3}),
            [](GameSet &s) {
                s.fill();
                return true;
            },
            true, allTen, true},
    };
    for (const Case &c : cases) {
        // Works on a copy, as the cases are const. The change must run before the numbers and the
        // form are read.
        GameSet set = c.set;
        EXPECT_EQ(c.change(set), c.result) << c.name;
        EXPECT_EQ(listOf(set), c.expected) << c.name;
        EXPECT_EQ(set.isLinearAll(), c.linear) << c.name;
    }
}

TEST_F(GameSetTest, LookUps)
{
    Database *ten = database(10);
    Database *empty = database(0);
    // Both forms must give the same answers. Outside the list, value() gives 0 and indexOf() gives
    // -1.
    for (const GameSet &set : {GameSet::allGames(ten), GameSet(ten, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})}) {
        EXPECT_EQ(set.value(-1), 0);
        EXPECT_EQ(set.value(set.size()), 0);
        EXPECT_EQ(set.indexOf(0), -1);
        EXPECT_EQ(set.indexOf(-3), -1);
        EXPECT_EQ(set.indexOf(10), 9);
        EXPECT_TRUE(set.isFull());
        EXPECT_EQ(set.first(), 1);
        EXPECT_EQ(set.last(), 10);
    }
    // Full means that every game of the database is present, in any order. Ten entries are not
    // enough: the next two sets have ten, but lack 10 and 1.
    EXPECT_TRUE(GameSet(ten, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}).isFull());
    EXPECT_FALSE(GameSet(ten, {1, 2, 3, 4, 5, 6, 7, 8, 9, 9}).isFull());
    EXPECT_FALSE(GameSet(ten, {0, 2, 3, 4, 5, 6, 7, 8, 9, 10}).isFull());
    // With duplicates the first place counts, whether the numbers fall or rise.
    EXPECT_EQ(GameSet(ten, {9, 4, 4}).indexOf(4), 1);
    EXPECT_EQ(GameSet(ten, {4, 4, 9}).indexOf(4), 0);
    // The search goes by number and may stop at the start itself: 9 finds 9, and 8 finds 3
    // downwards. In 3, 9, 5 the next from 8 upwards is 9, wherever it stands; an empty set gives
    // 0.
    EXPECT_EQ(GameSet(ten, {3, 9}).nextPrevious(9, 1), 9);
    EXPECT_EQ(GameSet(ten, {3, 9}).nextPrevious(8, -1), 3);
    EXPECT_EQ(GameSet(ten, {3, 9, 5}).nextPrevious(8, 1), 9);
    EXPECT_EQ(GameSet(ten).nextPrevious(1, 1), 0);

    // The all-games form of an empty database is empty, and so is its complement.
    const GameSet none = GameSet::allGames(empty);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(none.isLinearAll());
    EXPECT_EQ(none.first(), 0);
    EXPECT_EQ(none.last(), 0);
    EXPECT_TRUE(none.complement().isLinearAll());
    EXPECT_TRUE(none.complement().isEmpty());

    Database *five = database(5);
    EXPECT_EQ(listOf(GameSet(five, {2, 4}).complement()), QList<int>({1, 3, 5}));
    EXPECT_TRUE(GameSet(five, {1, 2, 3, 4, 5}).complement().isEmpty());
    // Empty here means no games out of five, which is not the all-games form, unlike the
    // complement for the empty database above.
    EXPECT_FALSE(GameSet(five, {1, 2, 3, 4, 5}).complement().isLinearAll());
    EXPECT_TRUE(GameSet::allGames(five).complement().isEmpty());

    // Equality: same database object and numbers; form, positions and description aside.
    GameSet explicitAll(five, {1, 2, 3, 4, 5});
    explicitAll.setPosition(2, 17);
    explicitAll.setDescription(FilterDescription(FilterDescription::Material, QString()));
    EXPECT_EQ(explicitAll, GameSet::allGames(five));
    // Both sets are empty, but they belong to different databases.
    EXPECT_NE(GameSet(five), GameSet(empty));
    EXPECT_NE(GameSet(five, {1, 2}), GameSet(five, {2, 1}));
}

TEST_F(GameSetTest, PositionsFollowTheirGames)
{
    Database *ten = database(10);
    GameSet set(ten);
    set.append(3, 12);
    set.append(5, 20);
    set.append(8);
    EXPECT_EQ(set.position(5), 20);
    // Position 0 is what a game without a stored position gives.
    EXPECT_EQ(set.position(8), 0);
    set.remove(5);
    EXPECT_EQ(set.position(5), 0);
    // The new number takes the place of the old one but not its position: the 12 of game 3 does
    // not pass to 9.
    set.replace(3, 9);
    EXPECT_EQ(set.position(3), 0);
    EXPECT_EQ(set.position(9), 0);

    GameSet other(ten);
    other.append(8, 4);
    other.append(9, 6);
    set.setPosition(9, 1);
    // Fills in only the games that have no position yet, so 8 gets 4 while 9 keeps its 1.
    set.setPositions(other);
    EXPECT_EQ(set.position(8), 4);
    EXPECT_EQ(set.position(9), 1); // kept: it had one
    set.append(other);
    EXPECT_EQ(set.position(9), 6); // the appended set's value wins
    set.clear();
    EXPECT_TRUE(set.isEmpty());
    EXPECT_FALSE(set.hasPositions());
}

TEST_F(GameSetTest, ResizeFollowsTheDatabase)
{
    Database *db = database(10);
    GameSet picked(db, {4, 2});
    GameSet all = GameSet::allGames(db);
    setGameCount(db, 12);
    // The sets were made at ten games, so 11 and 12 count as new and are added at the end. Games 1
    // and 3, left out before, stay out.
    picked.resize();
    all.resize();
    EXPECT_EQ(listOf(picked), QList<int>({4, 2, 11, 12}));
    EXPECT_EQ(all.size(), 12);
    EXPECT_TRUE(all.isLinearAll());

    // Made while the database has 12 games. With three left, 4 no longer exists and is dropped,
    // and the others keep their order.
    GameSet shrinking(db, {4, 2, 1});
    setGameCount(db, 3);
    shrinking.resize();
    all.resize();
    EXPECT_EQ(listOf(shrinking), QList<int>({2, 1}));
    EXPECT_EQ(all.size(), 3);
}

TEST_F(GameSetTest, TextForm)
{
    Database *db = database(3);
    const QString prefix = QStringLiteral("GameSet(");
    const QString suffix = QStringLiteral(")");
    // Numbers are written as they are, without a check against the database: 17 and 5 lie beyond
    // its three games.
    EXPECT_EQ(GameSet(db, {3, 17, 5}).toString(prefix, suffix), QStringLiteral("GameSet(3,17,5)"));
    EXPECT_EQ(GameSet(db).toString(prefix, suffix), QStringLiteral("GameSet()"));
    EXPECT_EQ(GameSet::allGames(db).toString(QStringLiteral("("), suffix), QStringLiteral("(1,2,3)"));

    struct Case
    {
        const char *text;
        QList<int> games;
    };
    // A piece that is not a plain number becomes 0 and keeps its place, be it empty, too large for
    // an int or with a space or tab beside the digits. A prefix in other letter case or a missing
    // suffix gives an empty set.
    const Case cases[] = {
        {"GameSet(3,17,5)", {3, 17, 5}},
        {"GameSet(1,,x)", {1, 0, 0}},
        {"GameSet()", {0}},
        {"GameSet(99999999999)", {0}},
        {"GameSet( 7)", {0}},
        {"GameSet(7 ,2,\t3)", {0, 2, 0}},
        {"gameset(1)", {}},
        {"GameSet(1", {}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(listOf(GameSet::fromString(db, QString::fromLatin1(c.text))), c.games) << c.text;

    QString debugText;
    // QDebug may leave a space after the value, hence the trimmed() below.
    QDebug(&debugText) << GameSet(db, {2, 1});
    EXPECT_EQ(debugText.trimmed(), QStringLiteral("GameSet(2,1)"));

    EXPECT_EQ(FilterDescription().toString(), QStringLiteral("Filter"));
    // The title of each kind by its stored number; the custom text is its own title.
    const QStringList titles = {QStringLiteral("Filter"), QStringLiteral("Position"),
        QStringLiteral("Pawn structure"), QStringLiteral("Material"), QStringLiteral("White = Tal"),
        QStringLiteral("Annotation"), QStringLiteral("Variations"), QStringLiteral("Symbol"), QString()};
    // Every kind is given the same text, but just number 4 shows it. Number 8, past the named
    // titles, gives an empty one.
    for (int type = 0; type < titles.size(); ++type)
        EXPECT_EQ(FilterDescription(FilterDescription::Type(type), QStringLiteral("White = Tal")).toString(),
            titles.at(type))
            << type;
    // Starts with both a kind and a text, so that clear() has to reset the two.
    FilterDescription cleared(FilterDescription::Symbol, QStringLiteral("!!"));
    cleared.clear();
    EXPECT_EQ(cleared.type(), FilterDescription::Filter);
    EXPECT_TRUE(cleared.description().isEmpty());
}

} // namespace

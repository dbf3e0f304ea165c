// Name caches over the name tables of a real database file.
#include "databasetestsupport.h"

#include <database.h>
#include <sqldatabase.h>

#include <QSet>
#include <QSqlQuery>

#include <functional>

namespace {

using namespace databasetest;

class TagCacheTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_database.create());
        // Records the order in which names reach the table.
        sql()->exec(QStringLiteral("CREATE TABLE inserted (n INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT)"));
        sql()->exec(QStringLiteral("CREATE TRIGGER recordInsert AFTER INSERT ON players BEGIN INSERT INTO "
                                   "inserted (name) VALUES (new.player); END"));
    }

    SqlDatabase *sql() { return m_database.connection().database(); }
    TagCache &players() { return m_database.tagCache().players(); }
    QStringList column(const QString &statement) { return sql()->queryToList(statement); }
    QStringList table() { return column(QStringLiteral("SELECT player_id || ':' || player FROM players")); }

    Database m_database {path(QStringLiteral("names.tqp"))};
};

TEST_F(TagCacheTest, AddCommitAndRollback)
{
    EXPECT_EQ(players().add(QStringLiteral("Carlsen")), 1);
    EXPECT_EQ(players().add(QStringLiteral("Carlsen")), 1);
    EXPECT_EQ(table(), QStringList {QStringLiteral("1:Carlsen")});

    // Pending names are written in name order, not id order.
    players().setAutoComitting(false);
    EXPECT_EQ(players().add(QStringLiteral("Tal")), 2);
    EXPECT_EQ(players().add(QStringLiteral("Anand")), 3);
    EXPECT_EQ(table().size(), 1);
    players().commit();
    EXPECT_EQ(table(),
        QStringList({QStringLiteral("1:Carlsen"), QStringLiteral("2:Tal"), QStringLiteral("3:Anand")}));
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM inserted ORDER BY n")),
        QStringList({QStringLiteral("Carlsen"), QStringLiteral("Anand"), QStringLiteral("Tal")}));

    // A rollback forgets the pending names and hands their ids out again.
    EXPECT_EQ(players().add(QStringLiteral("Polgar")), 4);
    EXPECT_EQ(players().add(QStringLiteral("Botvinnik")), 5);
    m_database.tagCache().rollback();
    EXPECT_EQ(players().indexOf(QStringLiteral("Polgar")), -1);
    EXPECT_EQ(players().add(QStringLiteral("Kasparov")), 4);
    players().setAutoComitting(true);
    EXPECT_EQ(table().size(), 4);
    EXPECT_EQ(players().values(),
        QStringList({QString(), QStringLiteral("Carlsen"), QStringLiteral("Tal"), QStringLiteral("Anand"),
            QStringLiteral("Kasparov")}));
}

// The tags whose values go through the caches: the games store them as name ids.
TEST(TagCaches, StoredTagsAreThePlayersTheEventAndTheSite)
{
    const QSet<Tag> stored = {TagWhite, TagBlack, TagEvent, TagSite};
    for (int tag = TagEvent; tag <= TagDeleted; ++tag)
        EXPECT_EQ(TagCaches::isStored(Tag(tag)), stored.contains(Tag(tag))) << tag;
}

TEST_F(TagCacheTest, RetrieveRenameAndRemove)
{
    sql()->exec(QStringLiteral("INSERT INTO players (player_id, player) VALUES (1, 'Lasker'), (3, 'Euwe')"));
    sql()->exec(QStringLiteral("INSERT INTO players (player_id, player) VALUES (7, 'Euwe')"));
    ASSERT_TRUE(players().retrieve());
    // The row read last wins for a name stored twice; the last id is the highest.
    EXPECT_EQ(players().indexOf(QStringLiteral("Euwe")), 7);
    EXPECT_EQ(players().add(QStringLiteral("Smyslov")), 8);
    players().setAutoComitting(false);
    EXPECT_EQ(players().add(QStringLiteral("Spassky")), 9);
    EXPECT_EQ(players().add(QStringLiteral("Petrosian")), 10);
    EXPECT_EQ(players().values().size(), 11);
    EXPECT_TRUE(players().values().at(3).isEmpty());

    // Renaming a pending name writes every pending name first.
    players().rename(QStringLiteral("Spassky"), QStringLiteral("Spasski"));
    EXPECT_TRUE(table().contains(QStringLiteral("9:Spasski")));
    EXPECT_TRUE(table().contains(QStringLiteral("10:Petrosian")));
    EXPECT_EQ(players().indexOf(QStringLiteral("Spassky")), -1);
    players().remove(QStringLiteral("Lasker"));
    EXPECT_FALSE(table().contains(QStringLiteral("1:Lasker")));
    EXPECT_EQ(players().indexOf(QStringLiteral("Lasker")), -1);
}

// A name looked up again right after it was renamed, removed, rolled back or read anew
// from the table gets the id the cache now has for it, never the one it had.
TEST_F(TagCacheTest, ANameAskedAgainGetsItsCurrentId)
{
    const struct
    {
        const char *what;
        bool bulk;
        std::function<void(TagCache &)> change;
        int id;
    } cases[] = {
        // Renamed or removed, the name is new again: the next id.
        {"renamed", false, [](TagCache &names) { names.rename(QStringLiteral("Tal"), QStringLiteral("Tal, M.")); },
            3},
        {"removed", false, [](TagCache &names) { names.remove(QStringLiteral("Tal")); }, 3},
        // Rolled back, its id is handed out again.
        {"rolled back", true, [](TagCache &names) { names.rollback(); }, 2},
        {"read anew", false,
            [this](TagCache &names) {
                sql()->exec(QStringLiteral("UPDATE players SET player_id=9 WHERE player='Tal'"));
                names.retrieve();
            },
            9},
    };
    for (const auto &c : cases) {
        sql()->exec(QStringLiteral("DELETE FROM players"));
        TagCache &names = players();
        ASSERT_TRUE(names.retrieve());
        names.add(QStringLiteral("Karpov"));
        names.setAutoComitting(!c.bulk);
        EXPECT_EQ(names.add(QStringLiteral("Tal")), 2) << c.what;
        c.change(names);
        EXPECT_EQ(names.add(QStringLiteral("Tal")), c.id) << c.what;
        EXPECT_EQ(names.indexOf(QStringLiteral("Tal")), c.id) << c.what;
        names.setAutoComitting(true);
    }
}

// Names stored one by one, and names of a bulk write (listed before it commits them, and
// after), are found and completed alike.
TEST_F(TagCacheTest, FindAndCompletion)
{
    for (const bool bulk : {false, true}) {
        TagCache &names = bulk ? m_database.tagCache().events() : players();
        names.setAutoComitting(!bulk);
        for (const char *name :
            {"van Wely", "Van der Wiel", "Vallejo", "Kramnik", "kramnik junior", "de la Paz", "De La Rosa", ""})
            names.add(QString::fromUtf8(name));
        const auto ids = [&names](const char *text) {
            QStringList found;
            const QStringList values = names.values();
            for (const int id : names.find(QString::fromUtf8(text)))
                found.append(values.at(id));
            return found;
        };
        // All lower case: any case matches; one capital: exact.
        EXPECT_EQ(ids("kramnik"), QStringList({QStringLiteral("Kramnik"), QStringLiteral("kramnik junior")})) << bulk;
        EXPECT_EQ(ids("Kramnik"), QStringList({QStringLiteral("Kramnik")})) << bulk;
        EXPECT_EQ(names.indexOf(QStringLiteral("kramnik")), -1) << bulk;

        // A lower-case prefix: the names beginning with it, then those beginning with its
        // word-capitalised form; a prefix with a capital letter is matched exactly.
        EXPECT_EQ(names.matchingValues(QStringLiteral("de la")),
            QStringList({QStringLiteral("de la Paz"), QStringLiteral("De La Rosa")}))
            << bulk;
        EXPECT_EQ(names.matchingValues(QStringLiteral("va")),
            QStringList({QStringLiteral("van Wely"), QStringLiteral("Vallejo"), QStringLiteral("Van der Wiel")}))
            << bulk;
        EXPECT_EQ(names.matchingValues(QStringLiteral("Va")),
            QStringList({QStringLiteral("Vallejo"), QStringLiteral("Van der Wiel")}))
            << bulk;
        // An empty prefix offers every non-empty name once.
        EXPECT_EQ(names.matchingValues(QString()).size(), 7) << bulk;
        EXPECT_EQ(names.uniqueValues().size(), 8) << bulk;

        // Names added after a listing join it at their places.
        names.add(QStringLiteral("Kasparov"));
        names.add(QStringLiteral("Anand"));
        names.setAutoComitting(true);
        EXPECT_EQ(names.uniqueValues(),
            QStringList({QString(), QStringLiteral("Anand"), QStringLiteral("De La Rosa"), QStringLiteral("Kasparov"),
                QStringLiteral("Kramnik"), QStringLiteral("Vallejo"), QStringLiteral("Van der Wiel"),
                QStringLiteral("de la Paz"), QStringLiteral("kramnik junior"), QStringLiteral("van Wely")}))
            << bulk;
        EXPECT_EQ(names.size(), 10) << bulk;
    }
}

// find() searches all names as one text: it answers as QString::contains asked of each name
// in name order, for texts that end one name and begin the next in name order, repeat inside a name, fold
// case beyond ASCII (ß, Σ/ς, Ä) or are empty, and again after names were added, renamed,
// removed and rolled back.
TEST_F(TagCacheTest, FindAnswersAsContainsOfEveryName)
{
    const QStringList names = {QStringLiteral("Aaron"), QStringLiteral("ronaldo"), QStringLiteral("aaa"),
        QStringLiteral("Straße"), QStringLiteral("STRASSE"), QStringLiteral("Σίσυφος"), QStringLiteral("ΣΊΣΥΦΟΣ"),
        QStringLiteral("Ärger"), QStringLiteral("ärger"), QStringLiteral("Kasparov, Garry"), QStringLiteral("Kasparov, G."),
        QStringLiteral("kasparov"), QString(), QStringLiteral("Nakamura, Hikaru")};
    const QStringList texts = {QStringLiteral("ron"), QStringLiteral("aa"), QStringLiteral("a"), QStringLiteral("onr"),
        QStringLiteral("ß"), QStringLiteral("straße"), QStringLiteral("σ"), QStringLiteral("ς"), QStringLiteral("Σ"),
        QStringLiteral("är"), QStringLiteral("Är"), QStringLiteral("kasparov"), QStringLiteral("Kasparov, G"),
        QStringLiteral("v, g"), QString(), QStringLiteral("nakamura, hikaru!"), QStringLiteral("oaaa"),
        QStringLiteral("oä"), QStringLiteral("nkas"), QStringLiteral("ESt")};
    const auto expectAsContains = [this, &texts](const char *when) {
        SCOPED_TRACE(when);
        for (const QString &text : texts) {
            const Qt::CaseSensitivity sensitivity = text == text.toLower() ? Qt::CaseInsensitive : Qt::CaseSensitive;
            QList<int> expected;
            for (const QString &name : players().uniqueValues()) {
                if (name.contains(text, sensitivity))
                    expected.append(players().indexOf(name));
            }
            EXPECT_EQ(players().find(text), expected) << qPrintable(text);
        }
    };
    for (const QString &name : names)
        players().add(name);
    expectAsContains("added");
    players().rename(QStringLiteral("aaa"), QStringLiteral("Ronaldinho"));
    expectAsContains("renamed");
    players().remove(QStringLiteral("Ärger"));
    expectAsContains("removed");
    players().setAutoComitting(false);
    players().add(QStringLiteral("Aronian"));
    expectAsContains("added before a commit");
    players().rollback();
    players().setAutoComitting(true);
    expectAsContains("rolled back");
}

} // namespace

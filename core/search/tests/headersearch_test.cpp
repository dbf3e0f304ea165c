// Header conditions, their SQL and the header search over the hand-made fixture.
#include "searchtestsupport.h"

#include <headersearch.h>
#include <headersearchitem.h>
#include <headersearchquery.h>
#include <quicksearch.h>

#include <gamecolumns.h>
#include <indexfile.h>
#include <sqldatabase.h>

#include <partialdate.h>

#include <QDate>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>

using namespace searchtest;

namespace {

// Goes through PartialDate, so the expected texts hold whatever number it gives a date. A month or
// day of 0 stands for an unknown one.
QString dateInt(int year, int month, int day)
{
    return QString::number(PartialDate(year, month, day).toInt());
}

// The members with defaults come last, so a row names them only when it needs them. A null start
// of the range also tells the loop not to check from() and to().
struct ItemCase
{
    QString token;
    QString tag;
    QStringList values; // the values list, empty for a range
    QString from {}; // the range, null for a values list
    QString to {};
    bool negated = false;
    bool exact = false;
};

} // namespace

TEST(HeaderSearchItems, TokensBecomeConditionsByTheirForm)
{
    // Taken from today's date, so the row with "2600-" ends a few years ahead whenever the test
    // runs. That range must be read as ratings, while 1990-1995 is read as years.
    const QString farYear = QString::number(QDate::currentDate().year() + 6);
    // An incomplete ECO code is widened to the codes it begins: "B" becomes B00 to B99, and the
    // end "C" becomes C99. A bare token is put in capitals, but "eco:b20" keeps its text. Results
    // become codes: 1 for a White win, 2 for a draw, 3 for a Black win and 0 for an unfinished
    // game. A lone 2700 is taken for a name, while 1990 is a year. A known opening name turns into
    // its ECO range, and an unknown one stays a list of texts.
    const ItemCase cases[] = {
        {QStringLiteral("!B20"), QStringLiteral("ECO"), {QStringLiteral("B20")}, QStringLiteral("B20"),
            QStringLiteral("B20"), true},
        {QStringLiteral("b20-c45"), QStringLiteral("ECO"), {}, QStringLiteral("B20"), QStringLiteral("C45")},
        {QStringLiteral("ECO:B"), QStringLiteral("ECO"), {}, QStringLiteral("B00"), QStringLiteral("B99")},
        {QStringLiteral("ECO:B2"), QStringLiteral("ECO"), {}, QStringLiteral("B20"), QStringLiteral("B29")},
        {QStringLiteral("ECO:B20-C"), QStringLiteral("ECO"), {}, QStringLiteral("B20"), QStringLiteral("C99")},
        {QStringLiteral("eco:b20"), QStringLiteral("ECO"), {QStringLiteral("b20")}, QStringLiteral("b20"),
            QStringLiteral("b20")},
        {QStringLiteral("1"), QStringLiteral("Result"), {QStringLiteral("1")}},
        {QStringLiteral("1-0"), QStringLiteral("Result"), {QStringLiteral("1")}},
        {QStringLiteral("0"), QStringLiteral("Result"), {QStringLiteral("3")}},
        {QStringLiteral("½"), QStringLiteral("Result"), {QStringLiteral("2")}},
        {QStringLiteral("1/2"), QStringLiteral("Result"), {QStringLiteral("2")}},
        {QStringLiteral("*"), QStringLiteral("Result"), {QStringLiteral("0")}},
        {QStringLiteral("1990"), QStringLiteral("Year"), {QStringLiteral("1990")}},
        {QStringLiteral("1990-1995"), QStringLiteral("Year"), {}, QStringLiteral("1990"), QStringLiteral("1995")},
        {QStringLiteral("2700"), QStringLiteral("Player"), {QStringLiteral("2700")}},
        {QStringLiteral(">2500"), QStringLiteral("Elo"), {}, QStringLiteral("2500"), QStringLiteral("9999")},
        {QStringLiteral("<2000"), QStringLiteral("Elo"), {}, QStringLiteral("0"), QStringLiteral("2000")},
        {QStringLiteral("2600-") + farYear, QStringLiteral("Elo"), {}, QStringLiteral("2600"), farYear},
        {QStringLiteral("1990.05"), QStringLiteral("Date"), {}, dateInt(1990, 5, 0), dateInt(1990, 5, 31)},
        {QStringLiteral("Kasparov-"), QStringLiteral("White"), {QStringLiteral("Kasparov")}},
        {QStringLiteral("-Karpov"), QStringLiteral("Black"), {QStringLiteral("Karpov")}},
        {QStringLiteral("Kasparov-Karpov"), QStringLiteral("Players"), {QStringLiteral("Kasparov-Karpov")}},
        {QStringLiteral("Kasparov!"), QStringLiteral("Player"), {QStringLiteral("Kasparov")}, {}, {}, false, true},
        {QStringLiteral("White:!Kasparov"), QStringLiteral("White"), {QStringLiteral("Kasparov")}, {}, {}, true},
        {QStringLiteral("!White:Kasparov"), QStringLiteral("White"), {QStringLiteral("Kasparov")}, {}, {}, true},
        {QStringLiteral("Date:1990;1991"), QStringLiteral("Date"), {dateInt(1990, 0, 0), dateInt(1991, 0, 0)}},
        {QStringLiteral("Opening:x;y"), QStringLiteral("Opening"), {QStringLiteral("x"), QStringLiteral("y")}},
        {QStringLiteral("Opening:Sicilian: Closed Variation"), QStringLiteral("ECO"), {}, QStringLiteral("B23"),
            QStringLiteral("B26")},
        {QStringLiteral("Length:10-20"), QStringLiteral("Length"), {QStringLiteral("10-20")}},
    };
    for (const ItemCase &c : cases) {
        const HeaderSearchItem item = HeaderSearchItem::fromString(c.token);
        SCOPED_TRACE(qPrintable(c.token));
        EXPECT_EQ(item.tag(), c.tag);
        EXPECT_EQ(item.valueList(), c.values);
        // A values list leaves the range null in its row, and then from() and to() go unchecked.
        if (!c.from.isNull()) {
            EXPECT_EQ(item.from(), c.from);
            EXPECT_EQ(item.to(), c.to);
        }
        EXPECT_EQ(item.isNegated(), c.negated);
        EXPECT_EQ(item.matchType().testFlag(HeaderSearchItem::ExactMatch), c.exact);
    }
}

TEST(HeaderSearchItems, MergeReverseAndOrder)
{
    HeaderSearchItem eco(QStringLiteral("ECO"), QStringLiteral("B20-B49"));
    // Two ranges of one tag merge into the span from the lower start to the higher end: B20-B49
    // and C00-C19 become B20-C19, which takes in B50 to B99 as well.
    eco.append(HeaderSearchItem(QStringLiteral("ECO"), QStringLiteral("C00-C19")));
    EXPECT_EQ(eco.values(), QStringList({QStringLiteral("B20"), QStringLiteral("C19")}));
    // A condition with another tag is not merged, and the first one stays as it was.
    eco.append(HeaderSearchItem(QStringLiteral("Site"), QStringLiteral("x")));
    EXPECT_EQ(eco.values(), QStringList({QStringLiteral("B20"), QStringLiteral("C19")}));

    HeaderSearchItem white(QStringLiteral("White"), QStringLiteral("Kasparov"));
    // Values that are no range are collected in a list, in the order they were added.
    white.append(HeaderSearchItem(QStringLiteral("White"), QStringLiteral("Anand")));
    EXPECT_EQ(white.values(), QStringList({QStringLiteral("Kasparov"), QStringLiteral("Anand")}));

    HeaderSearchItem result(QStringLiteral("Result"), QStringLiteral("1-0;1/2-1/2"));
    // Exchanging the colours turns code 1 into 3 and leaves the draw, code 2, in place.
    result.reverseColor();
    EXPECT_EQ(result.values(), QStringList({QStringLiteral("3"), QStringLiteral("2")}));
    HeaderSearchItem elo(QStringLiteral("WhiteElo"), QStringLiteral("2000-2100"));
    elo.reverseColor();
    EXPECT_EQ(elo.tag(), QStringLiteral("BlackElo"));
    HeaderSearchItem player(QStringLiteral("Player"), QStringLiteral("Kasparov"));
    // Player means either colour, so there is nothing to exchange.
    player.reverseColor();
    EXPECT_EQ(player.tag(), QStringLiteral("Player"));

    QList<HeaderSearchItem> items;
    for (const char *tag : {"Event", "Black", "Player", "Site", "White"})
        items.append(HeaderSearchItem(QString::fromLatin1(tag), QStringLiteral("x")));
    // The order puts the player tags first, then event and site, whatever order they were typed
    // in. The stable sort keeps conditions that compare equal in their typed order.
    std::stable_sort(items.begin(), items.end());
    QStringList tags;
    for (const HeaderSearchItem &item : items)
        tags.append(item.tag());
    EXPECT_EQ(tags, QStringList({QStringLiteral("Player"), QStringLiteral("White"), QStringLiteral("Black"),
                        QStringLiteral("Event"), QStringLiteral("Site")}));

    // The values appear as placeholders, one for each list entry, and the text holds just the
    // operator; the column name is put in front by the query.
    EXPECT_EQ(HeaderSearchItem(QStringLiteral("Round"), QStringLiteral("!1;2;3")).toSql(), QStringLiteral(" NOT IN (?, ?, ?)"));
    EXPECT_EQ(HeaderSearchItem(QStringLiteral("Round"), QStringLiteral("1-2")).toSql(), QStringLiteral(" BETWEEN ? AND ?"));
    EXPECT_EQ(HeaderSearchItem(QStringLiteral("Round"), QStringLiteral("!1")).toSql(), QStringLiteral("<>?"));
}

class HeaderSql : public SearchTest
{ };

TEST_F(HeaderSql, NamesBecomeIdComparisons)
{
    const auto database = headerFixture();
    // The ids are looked up and not written down, because the import hands them out and the
    // expected statements contain them.
    const TagCache &players = database->tagCache().players();
    const QString kasparov = QString::number(players.indexOf(QStringLiteral("Kasparov, Garry")));
    const QString karpov = QString::number(players.indexOf(QStringLiteral("Karpov, Anatoly")));

    // An invalid query is turned into a fixed word, so that one string comparison covers both
    // outcomes.
    const auto sqlOf = [&](const QList<HeaderSearchItem> &items) {
        HeaderSearchQuery query(&database->tagCache());
        for (const HeaderSearchItem &item : items)
            query.append(item);
        return query.isValid() ? query.sql() : QStringLiteral("invalid");
    };
    const auto item = [](const char *tag, const char *value) {
        return HeaderSearchItem(QString::fromLatin1(tag), QString::fromUtf8(value));
    };

    // "ar" is in Kasparov, Karpov, Carlsen and Polgar.
    EXPECT_TRUE(sqlOf({item("White", "ar")}).startsWith(QStringLiteral("white IN (")));
    // Three commas separate four ids, one for each of the names above.
    EXPECT_EQ(sqlOf({item("White", "ar")}).count(QLatin1Char(',')), 3);
    EXPECT_EQ(sqlOf({item("White", "Kasparov, Garry!")}), QStringLiteral("white=") + kasparov);
    // The trailing "!" asks for the whole name. "Kasparov, Gar" is just its beginning, so no id is
    // found and the condition cannot be put into SQL.
    EXPECT_EQ(sqlOf({item("White", "Kasparov, Gar!")}), QStringLiteral("invalid"));
    EXPECT_EQ(sqlOf({item("White", "Nobody")}), QStringLiteral("invalid"));
    EXPECT_TRUE(sqlOf({item("Event", "!World")}).startsWith(QStringLiteral("event_id NOT IN (")));
    EXPECT_EQ(sqlOf({item("Player", "Kasparov")}),
        QStringLiteral("(white =%1 OR black =%1)").arg(kasparov));
    // Negating a player in either colour means that he has neither, so the OR of the positive form
    // becomes AND.
    EXPECT_EQ(sqlOf({item("Player", "!Kasparov")}),
        QStringLiteral("(white <>%1 AND black <>%1)").arg(kasparov));
    // Several names make one comparison of all their ids.
    EXPECT_EQ(sqlOf({item("Black", "Kasparov;Karpov")}),
        QStringLiteral("black IN (%1,%2)").arg(qMin(kasparov.toInt(), karpov.toInt())).arg(qMax(kasparov.toInt(), karpov.toInt())));
    EXPECT_EQ(sqlOf({item("Players", "Kasparov-Karpov")}),
        QStringLiteral("white=%1 AND black=%2").arg(kasparov, karpov));
    // PlyCount and Length test the same column, and separate conditions are joined with AND.
    EXPECT_EQ(sqlOf({item("PlyCount", "10-20"), item("Length", "5")}),
        QStringLiteral("length BETWEEN ? AND ? AND length=?"));
    // The numbers of Id and NotId stand in the statement itself and not behind placeholders.
    // Blanks around a number are accepted, but an empty item or a letter, as below, makes the
    // whole query invalid.
    EXPECT_EQ(sqlOf({item("Id", "1, 2,3")}), QStringLiteral("game_id IN (1,2,3)"));
    EXPECT_EQ(sqlOf({item("NotId", "4")}), QStringLiteral("game_id NOT IN (4)"));
    EXPECT_EQ(sqlOf({item("Id", "1,,2")}), QStringLiteral("invalid"));
    EXPECT_EQ(sqlOf({item("Id", "1,a")}), QStringLiteral("invalid"));
    // Tags are matched with their capitals, so "player" is unknown here. One such condition makes
    // the query invalid, although the ECO condition beside it is fine.
    EXPECT_EQ(sqlOf({item("player", "Kasparov"), item("ECO", "B20")}), QStringLiteral("invalid"));
    EXPECT_EQ(sqlOf({item("Annotator", "x")}), QStringLiteral("invalid"));

    HeaderSearchQuery ordered(&database->tagCache());
    ordered.append(item("Date", "1990-1995"));
    ordered.append(item("ECO", "B20;C80"));
    // The parameters must follow the order of the placeholders. A range of years runs from an
    // unknown day of 1990 to the last day of 1995, so games with incomplete dates are found too.
    EXPECT_EQ(ordered.parameters(),
        QList<QVariant>({PartialDate(1990, 0, 0).toInt(), PartialDate(1995, 12, 31).toInt(), QStringLiteral("B20"),
            QStringLiteral("C80")}));

    // A text range: "10" lies between "1" and "2".
    GameSet rounds = HeaderSearchQuery::findGames(database.get(), {item("Round", "1-2")}).exec();
    EXPECT_EQ(sorted(rounds), QList<int>({1, 2, 3, 6}));
    // Without conditions findGames finds nothing, whereas an empty query of HeaderSearch finds all
    // games, as the fixture cases below show.
    EXPECT_TRUE(HeaderSearchQuery::findGames(database.get(), {}).exec().isEmpty());
}

// Texts from a user or a file never reach a statement: every tag word, value and name
// below is hostile, and the statements hold only fixed words, placeholders and integers.
TEST_F(HeaderSql, HostileTextsStayOutOfTheStatements)
{
    // Besides quotes and statement ends the list holds "%where" and "%1", which a careless arg()
    // or replace could fill in, as well as a zero character and control characters.
    const QStringList hostile = {QStringLiteral("'"), QStringLiteral("\""), QStringLiteral("x'; DROP TABLE games; --"),
        QStringLiteral("%where"), QStringLiteral("%1"), QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
        QStringLiteral("\x01\x1f\n"), QStringLiteral(") OR 1=1 --"), QStringLiteral("1); DELETE FROM players; --")};
    QString pgn;
    for (const QString &text : hostile) {
        QString name = text;
        // A quote or a line break would end the tag in the PGN text, so these and the zero
        // character are taken out of the names. The search texts below keep them.
        name.remove(QChar(0)).remove(QLatin1Char('"')).remove(QLatin1Char('\n'));
        pgn += QStringLiteral("[Event \"%1\"]\n[Site \"%1\"]\n[White \"%1\"]\n[Black \"%1 b\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n\n")
                   .arg(name);
    }
    const auto database = importText(pgn);
    // The counts are taken before any search and compared at the end; a statement that removed
    // something would change them.
    const qint64 games = database->size();
    const int names = database->tagCache().players().size();

    const QStringList tags = {QStringLiteral("Player"), QStringLiteral("Players"), QStringLiteral("White"),
        QStringLiteral("Black"), QStringLiteral("Event"), QStringLiteral("Site"), QStringLiteral("Round"),
        QStringLiteral("Date"), QStringLiteral("EventDate"), QStringLiteral("Year"), QStringLiteral("Elo"),
        QStringLiteral("WhiteElo"), QStringLiteral("BlackElo"), QStringLiteral("Result"), QStringLiteral("ECO"),
        QStringLiteral("Opening"), QStringLiteral("PlyCount"), QStringLiteral("Length"), QStringLiteral("Id"),
        QStringLiteral("NotId")};
    // The longer words come first: if "white" stood before "white_elo", it would match first and
    // leave "_elo" behind. Whatever remains after the removal is text that has no place in a
    // statement.
    static const QRegularExpression allowed(QStringLiteral(
        "white_elo|black_elo|event_id|site_id|eventdate|game_id|white|black|round|date|result|eco|length|"
        "AND|OR|NOT|IN|BETWEEN|\\?|[0-9]+|<>|[()=<>,/+ ]"));
    int statements = 0;
    // The hostile texts also serve as tags. That makes 29 tags, 9 values and 5 forms of each
    // value, 1305 rounds in all.
    for (const QString &tag : tags + hostile) {
        for (const QString &value : hostile) {
            // The forms reach the branches of a condition: plain, negated, whole name, list and
            // range.
            for (const QString &text : {value, QStringLiteral("!") + value, value + QStringLiteral("!"),
                     value + QStringLiteral(";") + value, QStringLiteral("1-") + value}) {
                // The same text enters in three ways: as a ready tag and value, as a "tag:value"
                // token, and as a bare token whose tag is chosen by its form.
                HeaderSearchQuery query(&database->tagCache());
                query.append(HeaderSearchItem(tag, text));
                query.append(HeaderSearchItem::fromString(tag + QLatin1Char(':') + text));
                query.append(HeaderSearchItem::fromString(text));
                QString rest = query.sql();
                rest.remove(allowed);
                EXPECT_TRUE(rest.isEmpty()) << qPrintable(tag) << " " << qPrintable(query.sql());
                // The condition is also run against the database, so that a statement SQLite would
                // act on could do its damage here and be seen in the counts below.
                HeaderSearchQuery::findGames(database.get(), {HeaderSearchItem(tag, text)}).exec();
                ++statements;
            }
        }
    }
    // Guards against loops that ran over empty lists and checked nothing.
    EXPECT_GT(statements, 100);
    // The same texts go through the two searches that parse a whole query line, where quotes and
    // blanks also decide how it is split.
    for (const QString &text : hostile) {
        HeaderSearch search;
        search.setQuery(text + QStringLiteral(" White:\"") + text + QStringLiteral("\" ignorecolor"));
        search.execute(database.get());
        QuickSearch quick;
        quick.setQuery(QStringLiteral("AND ") + text + QStringLiteral(" Annotator:") + text);
        quick.execute(GameSet::allGames(database.get()), quick.mode());
    }
    // A hostile name found by its text, and renamed to another hostile text.
    const QString target = hostile.at(2);
    GameSet found = HeaderSearchQuery::findGames(database.get(), {HeaderSearchItem(QStringLiteral("White"), target + QLatin1Char('!'))}).exec();
    EXPECT_EQ(found.size(), 1);
    EXPECT_EQ(database->gamesByPlayer(target), 1);
    // No player has the new name, so the rename merges nobody and the number of names stays the
    // same.
    EXPECT_TRUE(database->renamePlayer(target, hostile.at(8) + QStringLiteral(" new")));

    EXPECT_EQ(database->size(), games);
    EXPECT_EQ(database->tagCache().players().size(), names);
    SqlDatabase *db = database->connection().database();
    // Counted in the tables themselves, because the sizes above may come from memory.
    EXPECT_EQ(db->queryToCount(QStringLiteral("SELECT COUNT(*) FROM games")), games);
    EXPECT_EQ(db->queryToCount(QStringLiteral("SELECT COUNT(*) FROM players")), names);
    // Equal counts mean that there is no table besides the six named ones.
    EXPECT_EQ(db->queryToCount(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table'")),
        db->queryToCount(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name IN "
                                        "('games','players','events','sites','deleted','configuration')")));
}

class HeaderQueries : public SearchTest
{
protected:
    // The header search finds for each query the games the SQL it stands for finds, over all
    // games and over a set of scattered numbers with repeats; in the SQL's order when ordered,
    // else each game once in any order (where the SQL reads along an index).
    static void expectAsSql(Database *database, const QStringList &queries, const QList<int> &scattered, bool ordered)
    {
        // Without the columns the search would have to answer in another way, and the comparison
        // would say nothing about them.
        ASSERT_NE(database->memoryPass().columns(), nullptr);
        for (const QString &text : queries) {
            SCOPED_TRACE(qPrintable(text));
            HeaderSearch search;
            search.setQuery(text);
            for (const GameSet &set : {GameSet::allGames(database), GameSet(database, scattered)}) {
                // The expected games come from the same conditions, sent to SQL. For a partial set
                // the condition on its numbers is added, which limits the SQL to the games that
                // WithinSet allows.
                QList<HeaderSearchItem> items = search.conditions();
                if (!set.isFull())
                    items.append(search.idQuery(set));
                const GameSet expected = HeaderSearchQuery::findGames(database, items).exec();
                const GameSet found = search.execute(set, WithinSet);
                if (ordered)
                    EXPECT_EQ(numbers(found), numbers(expected));
                else
                    EXPECT_EQ(sorted(found), sorted(expected));
            }
        }
    }
};

TEST_F(HeaderQueries, FindTheFixtureGames)
{
    const auto database = headerFixture();
    // Two bare names must both be in the game, and a third makes the query impossible, since a
    // game has just two players. Two conditions on White are joined, so games of either player are
    // found, but the description names the first alone. With "ignorecolor" the games of both
    // colours are found, while the description still says "as White".
    const struct
    {
        QString query;
        QList<int> games;
        QString description;
    } cases[] = {
        {QStringLiteral("White:\"Kasparov, Garry\" 1-0"), {1, 10}, QStringLiteral("Garry Kasparov as White, White wins")},
        // A game without an ECO code (8) has none to compare.
        {QStringLiteral("!B20"), {1, 2, 3, 4, 5, 7, 9, 10}, QStringLiteral("ECO:B20")},
        {QStringLiteral("ECO:B2"), {1, 2, 6}, QStringLiteral("ECO:B20-B29")},
        {QStringLiteral("1990-1995"), {1, 2, 3}, QStringLiteral("1990/1995")},
        {QStringLiteral(">2500"), {1, 2, 3, 4, 6, 7, 10}, QString()},
        {QStringLiteral("Kasparov Karpov 1"), {1, 2}, QStringLiteral("Kasparov-Karpov, White wins")},
        {QStringLiteral("Kasparov Karpov 0"), {}, QStringLiteral("Kasparov-Karpov, Black wins")},
        {QStringLiteral("Kasparov Karpov"), {1, 2}, QStringLiteral("Kasparov vs. Karpov")},
        {QStringLiteral("ignorecolor White:Anand"), {3, 4}, QStringLiteral("Anand as White")},
        {QStringLiteral("Opening:\"Sicilian: Closed Variation\""), {2}, QStringLiteral("ECO:B23-B26")},
        {QStringLiteral("White:Nobody"), {}, QStringLiteral("Nobody as White")},
        {QStringLiteral("Event:Championship Site:Lyon"), {1, 2}, QStringLiteral("Championship, Lyon")},
        {QStringLiteral("*"), {5}, QStringLiteral("unfinished games")},
        {QStringLiteral("Date:1990.11"), {1, 2}, QStringLiteral("1990")},
        {QStringLiteral("Kasparov Karpov Anand"), {}, QStringLiteral("Anand")},
        {QStringLiteral("White:Kasparov;Anand"), {1, 3, 4, 10}, QStringLiteral("Kasparov and Anand as White")},
        {QStringLiteral("White:Kasparov White:Anand"), {1, 3, 4, 10}, QStringLiteral("Kasparov as White")},
        {QStringLiteral("Year:2010 Elo:0"), {9}, QStringLiteral("2010")},
        {QString(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, QString()},
    };
    for (const auto &c : cases) {
        HeaderSearch search;
        search.setQuery(c.query);
        const GameSet found = search.execute(database.get());
        SCOPED_TRACE(qPrintable(c.query));
        EXPECT_TRUE(search.error().isEmpty());
        // The order of the games is left open; the expected lists are ascending.
        EXPECT_EQ(sorted(found), c.games);
        EXPECT_EQ(found.description().description(), c.description);
    }
}

TEST_F(HeaderQueries, PartialSetsGoAsTheSmallerNumberList)
{
    const auto database = headerFixture();
    HeaderSearch search;
    search.setQuery(QStringLiteral("Player:Kasparov"));

    // With six of the ten games in the set the condition lists the set's own numbers. With seven,
    // below, it lists the three games left out, under the tag NotId.
    const GameSet sixty(database.get(), {1, 2, 3, 4, 5, 6});
    const HeaderSearchItem ids = search.idQuery(sixty);
    EXPECT_EQ(ids.tag(), QStringLiteral("Id"));
    EXPECT_EQ(ids.value(), QStringLiteral("1,2,3,4,5,6"));
    // Kasparov played games 1, 2, 3, 6, 7 and 10; the set leaves the first four of them, and the
    // second set the last three.
    EXPECT_EQ(sorted(search.execute(sixty, WithinSet)), QList<int>({1, 2, 3, 6}));

    const GameSet seventy(database.get(), {4, 5, 6, 7, 8, 9, 10});
    const HeaderSearchItem notIds = search.idQuery(seventy);
    EXPECT_EQ(notIds.tag(), QStringLiteral("NotId"));
    EXPECT_EQ(notIds.value(), QStringLiteral("1,2,3"));
    EXPECT_EQ(sorted(search.execute(seventy, WithinSet)), QList<int>({6, 7, 10}));

    // Signature conditions alone look only at the set's games.
    HeaderSearch year;
    year.setQuery(QStringLiteral("1990"));
    // Game 1 is from 1990 as well, but it is not in the set and must not be found.
    EXPECT_EQ(sorted(year.execute(GameSet(database.get(), {2, 3}), WithinSet)), QList<int>({2}));
    // The cost is asked for without running the search. One year condition over six games gives
    // 101, and two name conditions with the colours ignored give 104 over the same set.
    EXPECT_EQ(year.cost(sixty), 101);
    HeaderSearch colours;
    colours.setQuery(QStringLiteral("ignorecolor White:x Event:y"));
    EXPECT_EQ(colours.cost(sixty), 104);
}

TEST_F(HeaderQueries, SignatureConditionsWaitForTheIndex)
{
    const auto database = headerFixture();
    // Cuts the index to five of the ten games, so it no longer covers the database.
    database->indexFile()->truncate(5);
    ASSERT_FALSE(database->isIndexAvailable());
    HeaderSearch year;
    year.setQuery(QStringLiteral("White:Kasparov 1990"));
    // The condition on the year needs the signatures, so the whole search is refused with an
    // error, even though the name could be answered without them. A partial answer would look like
    // a complete one.
    EXPECT_TRUE(year.execute(database.get()).isEmpty());
    EXPECT_EQ(year.error(), QStringLiteral("Search index is not ready yet"));
    HeaderSearch names;
    names.setQuery(QStringLiteral("White:Kasparov"));
    // Names do not need the index, so this search works while it is incomplete.
    EXPECT_EQ(sorted(names.execute(database.get())), QList<int>({1, 3, 10}));
    EXPECT_TRUE(names.error().isEmpty());
}

// Date and name conditions are answered from the database's in-memory columns; the SQL they
// stand for is the oracle, over all games and a scattered set, for ranges with months and days
// and question marks, lists, negations, substrings in any case, players in either colour and
// pairs, names that match nothing, and mixed with conditions left to the SQL; after a replace,
// a tag edit, a merge of players, a clean-up and an opening.
TEST_F(HeaderQueries, DateAndNameColumnsAnswerAsTheSql)
{
    std::unique_ptr<Database> database = headerFixture();
    const QStringList queries = {QStringLiteral("Date:1990.11.21-1998.01.09"), QStringLiteral("!Date:1990.11.21-1998.01.09"),
        QStringLiteral("Date:1990.11.20"), QStringLiteral("Date:1985.?\?.?\?-1990.11.20"),
        QStringLiteral("Event:championship"), QStringLiteral("!Event:World Championship"),
        QStringLiteral("Event:Club;Open"), QStringLiteral("Site:l"), QStringLiteral("Site:Lyon!"),
        QStringLiteral("White:kasparov"), QStringLiteral("!Black:Kasparov"), QStringLiteral("Player:karpov"),
        QStringLiteral("!Player:Kasparov"), QStringLiteral("Players:Kasparov-Karpov"),
        QStringLiteral("!Players:Kasparov-Karpov"), QStringLiteral("White:Nobody"), QStringLiteral("Event:Nowhere"),
        QStringLiteral("White:kasparov Date:1990.01.01-1999.12.31 Round:1-9"),
        QStringLiteral("Site:Lyon Black:Karpov ECO:A00-E99")};
    const auto compare = [&](const char *when) {
        SCOPED_TRACE(when);
        // The set names game 2 twice and is out of order. Its first number is the current size, so
        // it stays valid when the clean-up leaves nine games.
        expectAsSql(database.get(), queries, {int(database->size()), 2, 4, 2, 1, 3}, false);
    };
    compare("imported");
    // The new date is exactly the lower bound of the first range, and the new White player and
    // event move the game into and out of several queries.
    Game changed = database->readGame(3, Database::ReadWholeGame);
    changed.setTag(TagWhite, QStringLiteral("Karpov, Anatoly"));
    changed.setTag(TagDate, QStringLiteral("1990.11.21"));
    changed.setTag(TagEvent, QStringLiteral("Club"));
    ASSERT_TRUE(database->replace(3, changed));
    compare("replaced");
    TagList tags;
    tags.setValue(TagSite, QStringLiteral("Lyon"));
    // The unknown day puts this date beside the upper bound 1998.01.09, where the columns and the
    // SQL must agree on how it sorts.
    tags.setValue(TagDate, QStringLiteral("1998.01.??"));
    ASSERT_TRUE(database->updateStandardTags(GameSet(database.get(), {5, 9}), tags));
    compare("tags edited");
    // The new name belongs to another player already, so the two become one and games change their
    // player id.
    ASSERT_TRUE(database->renamePlayer(QStringLiteral("Anand, Viswanathan"), QStringLiteral("Karpov, Anatoly")));
    compare("players merged");
    ASSERT_TRUE(database->toggleDeleted(GameSet(database.get(), {1}), true));
    // The numbers go in descending order, so the remaining games are renumbered and the columns
    // have to follow them.
    database->removeAndReorder(GameSet(database.get(), {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    ASSERT_TRUE(processEventsUntil([&] { return !database->isLockedBy(DatabaseProtection::Cleanup); }));
    ASSERT_EQ(database->size(), 9);
    compare("cleaned up");
    // The name is read before the database is destroyed, because it is needed to open the file
    // again.
    const QString file = database->filename();
    database.reset();
    database = std::make_unique<Database>(file);
    ASSERT_TRUE(database->open());
    // The wait is not checked here; expectAsSql fails by itself when the columns are not there.
    processEventsUntil([&] { return !database->isLockedBy(DatabaseProtection::Indexing); });
    compare("opened");
}

// ECO conditions are answered from the database's in-memory columns; the SQL comparison they
// stand for is the oracle, over texts that sort around the bounds, a game without a code, and
// after the columns were changed by a replace and read again by an opening.
TEST_F(HeaderQueries, EcoColumnInMemoryAnswersAsTheSql)
{
    // Compared as bytes, "B2" and "B19z" sort before B20, "B99a" after B99, and "b50" and "Ä10"
    // after all the capital codes. So B20-B99 must find neither a code that is cut short nor one
    // that is longer than its upper bound.
    const QStringList ecos = {QStringLiteral("A00"), QStringLiteral("B20"), QStringLiteral("B2"), QStringLiteral("B99"),
        QStringLiteral("B99a"), QStringLiteral("b50"), QStringLiteral("B50"), QStringLiteral("C00"), QString(),
        QStringLiteral("E99"), QStringLiteral("Ä10"), QStringLiteral("B19z"), QStringLiteral("B20")};
    QString pgn;
    for (const QString &eco : ecos) {
        pgn += QStringLiteral("[White \"W\"]\n[Black \"B\"]\n[Result \"1-0\"]\n");
        // The null entry writes no tag at all, which makes game 9 the one without a code.
        if (!eco.isNull())
            pgn += QStringLiteral("[ECO \"%1\"]\n").arg(eco);
        pgn += QStringLiteral("\n1. e4 d5 2. exd5 Qxd5 3. Nc3 Qd6 1-0\n\n");
    }
    std::unique_ptr<Database> database = importText(pgn);
    const QStringList queries = {QStringLiteral("B20-B99"), QStringLiteral("!B20-B99"), QStringLiteral("ECO:B2"),
        QStringLiteral("ECO:B20"), QStringLiteral("!ECO:B20"), QStringLiteral("ECO:B20;C00;E99"),
        QStringLiteral("!ECO:B20;C00"), QStringLiteral("ECO:A00-E99"), QStringLiteral("White:W B20-C00"),
        QStringLiteral("ECO:B20 ECO:B50"), QStringLiteral("Opening:\"Sicilian: Closed Variation\"")};
    const auto compare = [&](const char *when) {
        SCOPED_TRACE(when);
        // The set has game 2 twice, game 9 without a code, and game 13 first, which shares B20
        // with game 2. The results are compared in order, so the search must also arrange them as
        // the SQL does.
        expectAsSql(database.get(), queries, {13, 2, 4, 2, 9, 5}, true);
    };
    compare("imported");
    Game changed = database->readGame(3, Database::ReadWholeGame);
    // Game 3 had "B2", which lies outside B20-B99; with B30 it comes inside, so a column that was
    // not updated would show.
    changed.setTag(TagECO, QStringLiteral("B30"));
    ASSERT_TRUE(database->replace(3, changed));
    compare("replaced");
    // The pawn departures kept while writing are those an opening reads from the file.
    QList<quint64> written;
    // Taken before the database is closed, since the columns go with it. The list starts at 0 and
    // the game numbers at 1, hence the index game - 1 below.
    for (int game = 1; game <= database->size(); ++game)
        written.append(database->memoryPass().columns()->departures(game));
    database.reset();
    database = std::make_unique<Database>(path(QStringLiteral("games.tqp")));
    ASSERT_TRUE(database->open());
    processEventsUntil([&] { return !database->isLockedBy(DatabaseProtection::Indexing); });
    compare("opened");
    for (int game = 1; game <= database->size(); ++game)
        EXPECT_EQ(database->memoryPass().columns()->departures(game), written.value(game - 1)) << game;
}

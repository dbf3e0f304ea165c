// Header and quick searches, player statistics, crosstables and duplicates on the real
// collections, against a reading of the PGN text itself: every query's games are those whose
// tags, read straight from the file, satisfy the query's meaning.
#include "searchtestsupport.h"

#include <duplicatesearch.h>
#include <ecorange.h>
#include <playerinfo.h>
#include <quicksearch.h>
#include <tournament.h>
#include <tournamenttable.h>

#include <game.h>
#include <partialdate.h>

#include <test_paths.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>

using namespace searchtest;

namespace {

QString shippedPgn(const QString &name)
{
    return QString::fromStdString(testpaths::pgnCollection(name.toStdString()));
}

// One game as the file has it: its tags and the number of its main-line moves.
struct PgnGame
{
    QHash<QString, QString> tags;
    int plies = 0;

    // A missing tag reads as empty text, which number() and year() in turn read as 0.
    QString tag(const char *name) const { return tags.value(QLatin1String(name)); }
    int number(const char *name) const { return tag(name).toInt(); }
    int year() const { return tag("Date").left(4).toInt(); }
    // The result code: 1 White wins, 2 draw, 3 Black wins, 0 unfinished.
    int result() const
    {
        const QString text = tag("Result");
        return text == QLatin1String("1-0") ? 1 : text == QLatin1String("1/2-1/2") ? 2 : text == QLatin1String("0-1") ? 3 : 0;
    }
};

// Tags and main-line plies of every game, in file order; the files hold no escapes.
QList<PgnGame> readPgn(const QString &file)
{
    QFile in(file);
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    static const QRegularExpression tagLine(QStringLiteral("^\\[(\\w+)\\s+\"(.*)\"\\]$"));
    // Strips the number from "12.e4" and leaves nothing of "12." or "12...". A result such as 1-0
    // has no dot after its digits and stays whole.
    static const QRegularExpression moveNumber(QStringLiteral("^\\d+\\.+"));
    QList<PgnGame> games;
    // Starts true so that the very first tag line opens a game.
    bool inMoves = true;
    for (const QString &line : QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = tagLine.match(line.trimmed());
        if (match.hasMatch()) {
            // A tag line after move text begins the next game, and the tag lines that follow it
            // belong to the same one. Blank lines leave the flag alone, so the gap between tags
            // and moves does not split a game.
            if (inMoves)
                games.append(PgnGame());
            inMoves = false;
            games.last().tags.insert(match.captured(1), match.captured(2));
            continue;
        }
        // Text ahead of the first tag line is passed over; there is no game yet that last() could
        // return.
        if (line.trimmed().isEmpty() || games.isEmpty())
            continue;
        inMoves = true;
        // A word counts as a ply when it starts with a piece letter, a file letter or the O of
        // castling. "1.e4 e5 1-0" therefore gives 2: the number is cut from the first word, and
        // the result starts with a digit.
        for (QString token : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            token.remove(moveNumber);
            if (!token.isEmpty() && QStringLiteral("KQRBNabcdefghO").contains(token.at(0)))
                ++games.last().plies;
        }
    }
    return games;
}

using Meaning = std::function<bool(const PgnGame &)>;

// Gives game numbers, which count from 1 as in the database, while the list counts from 0. They
// come out ascending and so compare directly with what quickSearch() returns.
QList<int> gamesWhere(const QList<PgnGame> &games, const Meaning &meaning)
{
    QList<int> numbers;
    for (int i = 0; i < games.size(); ++i) {
        if (meaning(games.at(i)))
            numbers.append(i + 1);
    }
    return numbers;
}

// Whether the set limits the search, is extended by it or is ignored depends on the query's first
// word, through mode(). An error fails the check here, so an empty answer cannot hide one.
QList<int> quickSearch(const QString &text, const GameSet &set)
{
    QuickSearch search;
    search.setQuery(text);
    const GameSet found = search.execute(set, search.mode());
    EXPECT_TRUE(search.error().isEmpty()) << qPrintable(text);
    return sorted(found);
}

// "Karpov, Anatoly" gives "Karpov"; a name without a comma comes back whole.
QString surname(const QString &name)
{
    return name.section(QLatin1Char(','), 0, 0);
}

// Holds the same file twice, once as read by readPgn() and once as imported. The tests rely on
// both having the same order: games.at(n - 1) is game n of the database.
class RealCollections : public SearchTest
{
protected:
    void SetUp() override
    {
        // Fixes the locale, so that texts and numbers formatted by the default locale do not vary
        // with the machine.
        QLocale::setDefault(QLocale::c());
        games = readPgn(shippedPgn(QStringLiteral("world-championship-1886-1985.pgn")));
        database = importFile(shippedPgn(QStringLiteral("world-championship-1886-1985.pgn")));
        // A differing count would shift the numbers that pair the two readings, and the loop below
        // would ask for headers that do not match, so the set-up stops here.
        ASSERT_EQ(database->size(), games.size());
        // The import classifies every game from its moves: the stored code is the one searched.
        for (int number = 1; number <= games.size(); ++number)
            games[number - 1].tags.insert(QStringLiteral("ECO"), database->gameHeader(number).tag(TagECO));
        // Sets, so a name that occurs in many games is queried once. They are filled from the
        // file's text and not from the database under test.
        for (const PgnGame &game : games) {
            players.insert(game.tag("White"));
            players.insert(game.tag("Black"));
            events.insert(game.tag("Event"));
        }
    }

    // The games a statistics row's query finds that the row counts: an opening row counts only
    // games of more than two plies.
    int countRow(const PlayerResult &row, const GameSet &all) const
    {
        const QList<int> found = quickSearch(row.query, all);
        if (row.ecoRange.isEmpty())
            return int(found.size());
        // The query itself also finds the very short games, so they are taken out here before the
        // number is compared with the row's.
        return int(std::count_if(found.cbegin(), found.cend(), [this](int game) { return games.at(game - 1).plies > 2; }));
    }

    QList<PgnGame> games;
    std::unique_ptr<Database> database;
    QSet<QString> players;
    QSet<QString> events;
};

} // namespace

TEST_F(RealCollections, HeaderWordsFindTheGamesWhoseTagsSayIt)
{
    const GameSet all = GameSet::allGames(database.get());
    struct Case
    {
        QString query;
        Meaning meaning;
    };
    const auto has = [](const QString &text, const QString &part) { return text.contains(part); };
    QList<Case> cases;
    for (const QString &player : std::as_const(players)) {
        // The closing "!" asks for the exact name, which is why these meanings compare with ==.
        // The quotes keep the comma and space of "Karpov, Anatoly" in one word.
        const QString name = QLatin1Char('"') + player + QLatin1Char('!') + QLatin1Char('"');
        // The meanings run after this loop has ended, so they must capture by value; a reference
        // to a local such as the family name would dangle by then.
        cases.append({QStringLiteral("Player:") + name,
            [=](const PgnGame &g) { return g.tag("White") == player || g.tag("Black") == player; }});
        cases.append({QStringLiteral("White:") + name, [=](const PgnGame &g) { return g.tag("White") == player; }});
        cases.append({QStringLiteral("ignorecolor Black:") + name,
            [=](const PgnGame &g) { return g.tag("White") == player || g.tag("Black") == player; }});
        // In front of the word "!" negates it; at the end of the name it still means an exact
        // match.
        cases.append({QStringLiteral("!Black:") + name, [=](const PgnGame &g) { return g.tag("Black") != player; }});
        const QString family = surname(player);
        // A plain word matches as a part of either player's name. With its capital it is expected
        // to match case, while the small-letter form in the next query finds any case.
        cases.append({family, [=](const PgnGame &g) { return has(g.tag("White"), family) || has(g.tag("Black"), family); }});
        cases.append({family.toLower(), [=](const PgnGame &g) {
                          return g.tag("White").contains(family, Qt::CaseInsensitive)
                              || g.tag("Black").contains(family, Qt::CaseInsensitive);
                      }});
        // A bare 1-0 means that White won, whichever side the named player had. With ignorecolor
        // White: it follows the player instead, so the next query also expects his wins with
        // Black, result 3.
        cases.append({family + QStringLiteral(" 1-0"), [=](const PgnGame &g) {
                          return (has(g.tag("White"), family) || has(g.tag("Black"), family)) && g.result() == 1;
                      }});
        cases.append({QStringLiteral("ignorecolor White:") + family + QStringLiteral(" 1-0"), [=](const PgnGame &g) {
                          return (has(g.tag("White"), family) && g.result() == 1)
                              || (has(g.tag("Black"), family) && g.result() == 3);
                      }});
    }
    // Pairings: the first player's wins, losses and all games against the second.
    for (const QString &event : std::as_const(events)) {
        // The search cannot come up empty, since the event names were collected from these same
        // games; that is why the iterator is used without a check.
        const auto first = std::find_if(games.cbegin(), games.cend(), [&](const PgnGame &g) { return g.tag("Event") == event; });
        const QString a = surname(first->tag("White"));
        const QString b = surname(first->tag("Black"));
        const auto pair = [=](const PgnGame &g, const QString &white, const QString &black) {
            return has(g.tag("White"), white) && has(g.tag("Black"), black);
        };
        // The closing figure is the first player's score. With White he wins on result 1, with
        // Black on result 3; the query ending in 0 swaps the two, and draws belong to neither.
        cases.append({a + QLatin1Char(' ') + b + QStringLiteral(" 1"),
            [=](const PgnGame &g) { return (pair(g, a, b) && g.result() == 1) || (pair(g, b, a) && g.result() == 3); }});
        cases.append({a + QLatin1Char(' ') + b + QStringLiteral(" 0"),
            [=](const PgnGame &g) { return (pair(g, a, b) && g.result() == 3) || (pair(g, b, a) && g.result() == 1); }});
        cases.append({a + QLatin1Char(' ') + b, [=](const PgnGame &g) { return pair(g, a, b) || pair(g, b, a); }});
        // The hyphen fixes the colours, first name White and second Black, where a space between
        // the names allows both.
        cases.append({a + QLatin1Char('-') + b, [=](const PgnGame &g) { return pair(g, a, b); }});
        cases.append({a + QStringLiteral(" - -") + b, [=](const PgnGame &g) { return pair(g, a, b); }});
        cases.append({QStringLiteral("Event:\"") + event + QStringLiteral("!\""), [=](const PgnGame &g) { return g.tag("Event") == event; }});
        cases.append({QStringLiteral("!Event:\"") + event + QStringLiteral("!\" ") + a,
            [=](const PgnGame &g) { return g.tag("Event") != event && (has(g.tag("White"), a) || has(g.tag("Black"), a)); }});
    }
    // Every third year from 1886 to 1985, which is 34 years. The ranges built from them include
    // both ends: 1886-1890 covers five years.
    for (int year = 1886; year <= 1985; year += 3) {
        const QString y = QString::number(year);
        cases.append({y, [=](const PgnGame &g) { return g.year() == year; }});
        cases.append({QStringLiteral("!") + y, [=](const PgnGame &g) { return g.year() != year; }});
        cases.append({y + QLatin1Char('-') + QString::number(year + 4),
            [=](const PgnGame &g) { return g.year() >= year && g.year() <= year + 4; }});
        cases.append({QStringLiteral("Year:") + y, [=](const PgnGame &g) { return g.year() == year; }});
        cases.append({QStringLiteral("Date:") + y + QStringLiteral("-") + QString::number(year + 2),
            [=](const PgnGame &g) { return g.year() >= year && g.year() <= year + 2; }});
        // Year and month together select by the start of the date: "1886.10" stands for October
        // 1886.
        cases.append({y + QStringLiteral(".10"), [=](const PgnGame &g) { return g.tag("Date").startsWith(y + QStringLiteral(".10")); }});
    }
    // Comparing the codes as text gives their proper order, since they are a letter and two
    // digits. A shortened code stands for its whole block: D is D00 to D99, E2 is E20 to E29.
    const auto ecoIn = [](const PgnGame &g, const QString &from, const QString &to) {
        return g.tag("ECO") >= from && g.tag("ECO") <= to;
    };
    cases.append({QStringLiteral("B20-C45"), [=](const PgnGame &g) { return ecoIn(g, "B20", "C45"); }});
    cases.append({QStringLiteral("ECO:D"), [=](const PgnGame &g) { return ecoIn(g, "D00", "D99"); }});
    cases.append({QStringLiteral("ECO:E2"), [=](const PgnGame &g) { return ecoIn(g, "E20", "E29"); }});
    cases.append({QStringLiteral("c42"), [=](const PgnGame &g) { return g.tag("ECO") == QLatin1String("C42"); }});
    cases.append({QStringLiteral("!ECO:A00-B99"), [=](const PgnGame &g) { return !ecoIn(g, "A00", "B99"); }});
    cases.append({QStringLiteral("1-0"), [](const PgnGame &g) { return g.result() == 1; }});
    cases.append({QStringLiteral("0-1"), [](const PgnGame &g) { return g.result() == 3; }});
    cases.append({QStringLiteral("1/2"), [](const PgnGame &g) { return g.result() == 2; }});
    cases.append({QStringLiteral("½-½"), [](const PgnGame &g) { return g.result() == 2; }});
    // Everything but a White win, so draws and unfinished games belong here too.
    cases.append({QStringLiteral("!1-0"), [](const PgnGame &g) { return g.result() != 1; }});
    cases.append({QStringLiteral("Result:1-0;0-1"), [](const PgnGame &g) { return g.result() == 1 || g.result() == 3; }});
    // As the header-search dialog writes its result boxes.
    cases.append({QStringLiteral("Result:1-0;½-½"), [](const PgnGame &g) { return g.result() == 1 || g.result() == 2; }});
    cases.append({QStringLiteral("Result:0-1;*"), [](const PgnGame &g) { return g.result() == 3 || g.result() == 0; }});
    // A missing rating counts as 0 and is averaged in: 2700 against none gives 1350, and two
    // missing ones give 0, which "<1000" finds. The division drops the half.
    const auto average = [](const PgnGame &g) { return (g.number("WhiteElo") + g.number("BlackElo")) / 2; };
    cases.append({QStringLiteral("Elo:2600-2700"), [=](const PgnGame &g) { return average(g) >= 2600 && average(g) <= 2700; }});
    // The limit itself belongs to the range, here and for "<1000".
    cases.append({QStringLiteral(">2650"), [=](const PgnGame &g) { return average(g) >= 2650; }});
    cases.append({QStringLiteral("<1000"), [=](const PgnGame &g) { return average(g) <= 1000; }});
    cases.append({QStringLiteral("WhiteElo:2700-2800"),
        [](const PgnGame &g) { return g.number("WhiteElo") >= 2700 && g.number("WhiteElo") <= 2800; }});
    // Games without a rating for Black satisfy the negated range, as their 0 lies below 2600.
    cases.append({QStringLiteral("!BlackElo:2600-2700"),
        [](const PgnGame &g) { return g.number("BlackElo") < 2600 || g.number("BlackElo") > 2700; }});
    cases.append({QStringLiteral("ignorecolor WhiteElo:2700-2800"), [](const PgnGame &g) {
                      return (g.number("WhiteElo") >= 2700 && g.number("WhiteElo") <= 2800)
                          || (g.number("BlackElo") >= 2700 && g.number("BlackElo") <= 2800);
                  }});
    cases.append({QStringLiteral("PlyCount:0-40"), [](const PgnGame &g) { return g.plies <= 40; }});
    cases.append({QStringLiteral("PlyCount:81-100"), [](const PgnGame &g) { return g.plies >= 81 && g.plies <= 100; }});
    cases.append({QStringLiteral("Length:41"), [](const PgnGame &g) { return g.plies == 41; }});
    // The rounds are compared as text, not as numbers: "10" lies between "1" and "5", while "5.1"
    // lies after "5".
    cases.append({QStringLiteral("Round:1-5"), [](const PgnGame &g) { return g.tag("Round") >= "1" && g.tag("Round") <= "5"; }});
    cases.append({QStringLiteral("Site:USA 1886"), [](const PgnGame &g) { return g.tag("Site").contains("USA") && g.year() == 1886; }});
    cases.append({QStringLiteral("EventDate:1954"), [](const PgnGame &g) { return g.tag("EventDate").startsWith("1954"); }});
    cases.append({QStringLiteral("Kasparov 1985 0-1 B20-B99"), [=](const PgnGame &g) {
                      return (has(g.tag("White"), "Kasparov") || has(g.tag("Black"), "Kasparov")) && g.year() == 1985
                          && g.result() == 3 && ecoIn(g, "B20", "B99");
                  }});

    // Two empty lists would agree without proving much, so the queries with an expected hit are
    // counted; out of 100 cases at least 81 must have one.
    int nonEmpty = 0;
    for (const Case &c : std::as_const(cases)) {
        const QList<int> expected = gamesWhere(games, c.meaning);
        nonEmpty += expected.isEmpty() ? 0 : 1;
        EXPECT_EQ(quickSearch(c.query, all), expected) << qPrintable(c.query);
    }
    // The queries do select: most find some games and not all.
    EXPECT_GT(nonEmpty, cases.size() * 8 / 10);
}

TEST_F(RealCollections, CombinationWordsSearchWithinOrBesideTheFilter)
{
    const QList<int> match31 = gamesWhere(games, [](const PgnGame &g) { return g.tag("Event") == "World Championship 31th"; });
    const GameSet filter(database.get(), match31);
    const auto karpov = [](const PgnGame &g) { return g.tag("White").contains("Karpov") || g.tag("Black").contains("Karpov"); };
    const auto y1886 = [](const PgnGame &g) { return g.year() == 1886; };

    // The AND query must find what passes both tests inside the match; game numbers are turned
    // back into list positions by subtracting 1.
    QList<int> within;
    for (const int game : match31) {
        if (karpov(games.at(game - 1)) && games.at(game - 1).result() == 1)
            within.append(game);
    }
    EXPECT_EQ(quickSearch(QStringLiteral("AND Karpov 1-0"), filter), within);
    // A set, so that a game in both the filter and the year would count once. It has no order of
    // its own, hence the sort before the comparison.
    QSet<int> beside(match31.cbegin(), match31.cend());
    for (const int game : gamesWhere(games, y1886))
        beside.insert(game);
    QList<int> extended(beside.cbegin(), beside.cend());
    std::sort(extended.begin(), extended.end());
    EXPECT_EQ(quickSearch(QStringLiteral("OR 1886"), filter), extended);
    // Without a combination word the filter plays no part and the whole database is searched.
    EXPECT_EQ(quickSearch(QStringLiteral("1886"), filter), gamesWhere(games, y1886));
}

TEST_F(RealCollections, PlayerStatisticsRecountAndEveryRowFindsItsGames)
{
    const GameSet all = GameSet::allGames(database.get());
    for (const QString &player : std::as_const(players)) {
        PlayerInfo info(database.get(), player);
        // Index 0 is the player's games with White, 1 those with Black, and the counts are from
        // his side: a game won by Black adds to wins[1].
        int wins[2] = {}, draws[2] = {}, losses[2] = {};
        // A player without a rated game leaves these at 99999 and 0, and ratingRange() is expected
        // to give that same pair.
        int lowest = 99999, highest = 0;
        for (const PgnGame &g : std::as_const(games)) {
            const int colour = g.tag("White") == player ? 0 : g.tag("Black") == player ? 1 : -1;
            if (colour < 0)
                continue;
            const int result = g.result();
            const bool won = (colour == 0 && result == 1) || (colour == 1 && result == 3);
            const bool lost = (colour == 0 && result == 3) || (colour == 1 && result == 1);
            if (won)
                ++wins[colour];
            else if (lost)
                ++losses[colour];
            else if (result == 2)
                ++draws[colour];
            const int elo = g.number(colour == 0 ? "WhiteElo" : "BlackElo");
            // A missing rating is 0 and must be left out, or it would become the lowest.
            if (elo) {
                lowest = std::min(lowest, elo);
                highest = std::max(highest, elo);
            }
        }
        SCOPED_TRACE(qPrintable(player));
        const PlayerResults rows = info.results();
        ASSERT_FALSE(rows.isEmpty());
        // In the total the slots are seen from the player's side: WhiteWins holds his wins with
        // either colour and BlackWins his losses. The Black row is checked the same way, its
        // BlackWins against the games he lost with Black.
        const Results total = rows.find(QStringLiteral("All games")).results;
        EXPECT_EQ(total.at(WhiteWins), wins[0] + wins[1]);
        EXPECT_EQ(total.at(Draw), draws[0] + draws[1]);
        EXPECT_EQ(total.at(BlackWins), losses[0] + losses[1]);
        EXPECT_EQ(rows.find(QStringLiteral("White")).results.at(WhiteWins), wins[0]);
        EXPECT_EQ(rows.find(QStringLiteral("Black")).results.at(BlackWins), losses[1]);
        EXPECT_EQ(info.ratingRange(), qMakePair(lowest, highest));
        // The row's query is what the dialog hands to the tab's search.
        QList<PlayerResult> everyRow = rows;
        everyRow += info.openings(White);
        everyRow += info.openings(Black);
        int openingGames = 0;
        for (const PlayerResult &row : std::as_const(everyRow)) {
            EXPECT_EQ(countRow(row, all), row.results.games()) << qPrintable(row.query);
            openingGames += row.ecoRange.isEmpty() ? 0 : row.results.games();
        }
        // At most, not equal: games of two plies or fewer, or with a code outside the list of
        // openings, count in the total but in no opening row.
        EXPECT_LE(openingGames, total.games());
    }
    // This special name stands for the whole database instead of one player, so its game count
    // must be that of the file.
    PlayerInfo whole(database.get(), QStringLiteral("[Database]"));
    EXPECT_EQ(whole.games(), games.size());
    int openingGames = 0;
    for (const PlayerResult &row : whole.openings(White)) {
        EXPECT_EQ(countRow(row, all), row.results.games()) << qPrintable(row.query);
        openingGames += row.results.games();
    }
    // Every game of more than two plies whose code the list of openings holds (the list in force).
    const int longer = int(std::count_if(games.cbegin(), games.cend(), [](const PgnGame &g) {
        return g.plies > 2 && EcoRange::openings(White).indexOf(g.tag("ECO").left(3)) >= 0;
    }));
    // Rules out that the next check passes by comparing 0 with 0.
    EXPECT_GT(longer, 0);
    EXPECT_EQ(openingGames, longer);
    // Starting values from the far ends, late for the first date and early for the last, so that
    // real dates replace both.
    PartialDate first(QStringLiteral("9999.??.??"));
    PartialDate last(QStringLiteral("0001.??.??"));
    for (const PgnGame &g : std::as_const(games)) {
        const PartialDate date(g.tag("Date"));
        first = std::min(first, date);
        last = std::max(last, date);
    }
    EXPECT_EQ(whole.dateRange(), first.range(last));
}

TEST_F(RealCollections, EveryEventsCrosstableRecountsItsMatch)
{
    for (const QString &event : std::as_const(events)) {
        SCOPED_TRACE(qPrintable(event));
        const QList<int> eventGames = gamesWhere(games, [&](const PgnGame &g) { return g.tag("Event") == event; });
        // From the event's last game: the crosstable is that of the whole match.
        Tournament tournament(database.get(), eventGames.last());
        // The games and the table are read after this call, not before.
        tournament.calculate();
        EXPECT_EQ(sorted(tournament.games()), eventGames);
        // operator[] starts a new name at 0, so a player who scored nothing still gets an entry
        // and the size is the number of players. An unfinished game adds 0 to both sides.
        QHash<QString, double> scores;
        int rounds = 0;
        for (const int game : eventGames) {
            const PgnGame &g = games.at(game - 1);
            const int result = g.result();
            scores[g.tag("White")] += result == 1 ? 1 : result == 2 ? 0.5 : 0;
            scores[g.tag("Black")] += result == 3 ? 1 : result == 2 ? 0.5 : 0;
            // The part before the dot is the round: "5.2" counts as 5.
            rounds = std::max(rounds, g.tag("Round").section(QLatin1Char('.'), 0, 0).toInt());
        }
        const TournamentTable *table = tournament.table();
        ASSERT_EQ(table->playerCount(), scores.size());
        EXPECT_EQ(table->rounds(), rounds);
        for (int place = 0; place < table->playerCount(); ++place) {
            const TournamentCard card = table->playerAt(place);
            // Scores are sums of whole and half points, which a double holds exactly, so plain
            // equality will do. A name that is not in the recount would be compared with 0.
            EXPECT_EQ(card.score(), scores.value(card.name())) << qPrintable(card.name());
            if (place > 0) {
                // Places run from the highest score down; equal scores may stand in either order.
                EXPECT_GE(table->playerAt(place - 1).score(), card.score());
            }
        }
    }
}

TEST_F(RealCollections, EveryGameOfAFileImportedTwiceIsOneDuplicate)
{
    // The blank lines between the copies keep the last moves of the first apart from the first tag
    // line of the second, so the import sees two full sets of games.
    const auto twice = importText(QString::fromUtf8([] {
        QFile in(shippedPgn(QStringLiteral("world-championship-1886-1985.pgn")));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray text = in.readAll();
        return text + "\n\n" + text;
    }()), QStringLiteral("twice.tqp"));
    ASSERT_EQ(twice->size(), 2 * games.size());
    DuplicateFinder finder(twice.get());
    finder.find();
    QList<QPair<int, int>> pairs;
    // Sorted below because the order of the finder's list is not what is being tested.
    for (const DuplicateGame &pair : finder.duplicates())
        pairs.append({pair.original, pair.duplicate});
    std::sort(pairs.begin(), pairs.end());
    // With 3 games in the file the pairs would be (1, 4), (2, 5) and (3, 6). Comparing whole lists
    // also fails on a surplus pair, or on one that names the later copy as the original.
    QList<QPair<int, int>> expected;
    for (int game = 1; game <= games.size(); ++game)
        expected.append({game, game + int(games.size())});
    EXPECT_EQ(pairs, expected);
}

// Crosstables: the cards with their tie-breaks, the table's kind, ranking and pages, and
// the games of a tournament or an engine match found in a database.
#include "searchtestsupport.h"

#include <tournament.h>
#include <tournamentcard.h>
#include <tournamenttable.h>

#include <paths.h>
#include <pgnimport.h>

#include <QLocale>

namespace {

using namespace searchtest;

// Player 99 is outside every list: games against him only give a card its score.
TournamentCard cardWithScore(int id, double score, int elo = 0)
{
    TournamentCard card(id, QStringLiteral("P%1").arg(id), elo);
    // A full point becomes a win and a rest of a half a draw: 2.5 gives win, win, draw in three
    // games. The score must be a multiple of 0.5, since a smaller rest would also add a whole
    // draw.
    for (double left = score; left > 0; left -= 1)
        card.addResult(TournamentResult(0, id, 99, QStringLiteral("1"), left >= 1 ? WhiteWins : Draw));
    return card;
}

class CrosstableTest : public ::testing::Test
{
protected:
    // The default locale belongs to the whole process and decides the decimal sign of the
    // tie-break texts, so every test of this fixture starts from the C locale.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(CrosstableTest, TiebreaksOfOnePlayer)
{
    TournamentCardList cards;
    cards.append(TournamentCard(0, QStringLiteral("P0"), 2400));
    cards.append(cardWithScore(1, 3, 2400));
    cards.append(cardWithScore(2, 2.5));
    cards.append(cardWithScore(3, 1, 2300));
    cards.append(cardWithScore(4, 4, 2000));
    // Win, draw, loss, win against opponents with 3, 4, 1 and 2.5 points.
    cards[0].addResult(TournamentResult(1, 0, 1, QStringLiteral("1"), WhiteWins));
    cards[0].addResult(TournamentResult(2, 4, 0, QStringLiteral("2"), Draw));
    cards[0].addResult(TournamentResult(3, 3, 0, QStringLiteral("3.1"), WhiteWins));
    cards[0].addResult(TournamentResult(4, 2, 0, QStringLiteral("4"), BlackWins));
    cards[0].addResult(TournamentResult(5, 2, 3, QStringLiteral("4"), BlackWins));
    const TournamentCard &player = cards.at(0);
    EXPECT_EQ(player.games(), 4);
    EXPECT_DOUBLE_EQ(player.score(), 2.5);
    // The plain sum of the opponents' scores: 3 + 4 + 1 + 2.5 = 10.5.
    EXPECT_DOUBLE_EQ(player.calculateFullBuchholz(cards), 10.5);
    // The highest and the lowest opponent score drop out: 10.5 - 4 - 1 = 5.5.
    EXPECT_DOUBLE_EQ(player.calculateBuchholz(cards), 5.5);
    // Beaten opponents count in full, drawn ones by half: 3 + 4 / 2 + 0 + 2.5 = 7.5.
    EXPECT_DOUBLE_EQ(player.calculateBerger(cards), 7.5);
    // The running score after each game is summed: 1 + 1.5 + 1.5 + 2.5 = 6.5.
    EXPECT_DOUBLE_EQ(player.calculateProgress(), 6.5);
    // Rated opponents 2400, 2300 and 2000; the unrated one does not count.
    EXPECT_DOUBLE_EQ(player.calculateOpponentsRating(cards), 2233.0 + 1.0 / 3);
    EXPECT_EQ(player.averageRating(cards), 2233);
    EXPECT_EQ(player.opponent(2), 3);
    EXPECT_EQ(player.opponent(4), -1);
    EXPECT_EQ(cards.at(1).calculateBuchholz(cards), 0);

    // The tie-break is calculated for the whole list before its text is read. The kind also fixes
    // the decimals: one for Progress, two for Buchholz, none for AverageRating.
    cards.calculateTiebreaks(TournamentCard::Progress);
    EXPECT_EQ(cards.at(0).formattedTiebreak(TournamentCard::Progress), QStringLiteral("6.5"));
    cards.calculateTiebreaks(TournamentCard::Buchholz);
    EXPECT_EQ(cards.at(0).formattedTiebreak(TournamentCard::Buchholz), QStringLiteral("5.50"));
    cards.calculateTiebreaks(TournamentCard::AverageRating);
    EXPECT_EQ(cards.at(0).formattedTiebreak(TournamentCard::AverageRating), QStringLiteral("2233"));
    EXPECT_EQ(cards.at(0).formattedTiebreak(TournamentCard::Tiebreak(9)), QString());
    cards.calculateTiebreaks(TournamentCard::Progress);
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(cards.at(0).formattedTiebreak(TournamentCard::Progress), QStringLiteral("6,5"));
    QLocale::setDefault(QLocale::c());
}

TEST_F(CrosstableTest, RatingFiguresAndRanking)
{
    TournamentCardList cards;
    cards.append(TournamentCard(0, QStringLiteral("A"), 2400));
    cards.append(TournamentCard(1, QStringLiteral("B"), 2000));
    cards.append(TournamentCard(2, QStringLiteral("C"), 2400));
    cards[0].addResult(TournamentResult(1, 0, 1, QStringLiteral("1"), WhiteWins));
    // A rating lead of 400 has an expected score of 0.92 in the Elo table; with a factor of 10 the
    // win brings 10 * (1 - 0.92) = 0.8.
    EXPECT_DOUBLE_EQ(cards.at(0).ratingChange(cards), 0.8);
    // A full score adds 800 to the opponents' average: 2000 + 800.
    EXPECT_EQ(cards.at(0).performance(cards), 2800);
    cards[2].addResult(TournamentResult(2, 2, 0, QStringLiteral("1"), WhiteWins));
    EXPECT_DOUBLE_EQ(cards.at(2).ratingChange(cards), 5.0);
    EXPECT_EQ(TournamentCard(5, QStringLiteral("X")).formattedName(), QStringLiteral("X"));
    EXPECT_EQ(TournamentCard(5, QStringLiteral("X")).eloText(), QString());
    EXPECT_EQ(cards.at(0).formattedName(), QStringLiteral("A (2400)"));
    EXPECT_EQ(TournamentCard(5, QStringLiteral("X")).performance(cards), 0);

    // All opponents unrated: the table difference alone.
    TournamentCardList unrated;
    unrated.append(TournamentCard(0, QStringLiteral("A")));
    unrated.append(TournamentCard(1, QStringLiteral("B")));
    unrated[0].addResult(TournamentResult(1, 0, 1, QStringLiteral("1"), Draw));
    EXPECT_EQ(unrated.at(0).averageRating(unrated), 0);
    EXPECT_EQ(unrated.at(0).performance(unrated), 0);

    const TournamentCard high = cardWithScore(0, 5.5);
    TournamentCard zed = cardWithScore(1, 5);
    zed.setName(QStringLiteral("Zed"));
    TournamentCard adam = cardWithScore(2, 5);
    adam.setName(QStringLiteral("Adam"));
    // The smaller card is the better placed one: 5.5 points go before 5 even though the name P0
    // comes after Adam. With equal scores the name decides.
    EXPECT_TRUE(high < adam);
    EXPECT_TRUE(adam < zed);
    EXPECT_FALSE(zed < adam);
}

TEST_F(CrosstableTest, ResultsOfGames)
{
    TournamentResults results;
    results.append(TournamentResult(7, 1, 0, QStringLiteral("2"), Draw));
    results.append(TournamentResult(3, 0, 1, QStringLiteral("1"), WhiteWins));
    results.append(TournamentResult(9, 1, 0, QStringLiteral("2.5"), BlackWins));
    results.append(TournamentResult(4, 0, 1, QStringLiteral("?"), ResultUnknown));
    results.sort();
    // Four results went in. Game 4 with the round "?" counts as round 0 and comes first, games 3
    // and 7 follow in round order, and game 9 of round "2.5" is not kept.
    ASSERT_EQ(results.size(), 3);
    EXPECT_EQ(results.at(0).round(), 0);
    EXPECT_EQ(results.at(1).gameId(), 3);
    EXPECT_EQ(results.at(2).gameId(), 7);
    EXPECT_EQ(results.gamesText(), QStringLiteral("2(1)"));
    results.removeFirst();
    EXPECT_EQ(results.gamesText(), QStringLiteral("2"));
    // Game 3: player 0 beat player 1.
    const TournamentResult &game = results.at(0);
    // Results are turned to the player's view: WhiteWins means he won and BlackWins that he lost,
    // whatever his colour. Player 5 took no part in the game, hence the unknown result and the
    // opponent -1.
    EXPECT_EQ(game.playerResult(0), WhiteWins);
    EXPECT_EQ(game.playerResult(1), BlackWins);
    EXPECT_EQ(game.playerResult(5), ResultUnknown);
    EXPECT_EQ(game.playerOpponent(5), -1);
    EXPECT_EQ(game.playerColor(1), Black);
    EXPECT_EQ(game.playerColor(0), White);
    EXPECT_DOUBLE_EQ(TournamentResult(1, 0, 1, "", BlackWins).playerScore(1), 1);
}

struct TableGame
{
    const char *white;
    int whiteElo;
    const char *black;
    int blackElo;
    const char *round;
    Result result;
};

TournamentTable tableOf(const QList<TableGame> &games)
{
    TournamentTable table;
    int id = 0;
    for (const TableGame &g : games) {
        // Game ids run from 1 in list order, which the game links in the expected pages rely on.
        // calculateScore() follows once all the games are in.
        table.addGame(++id, QString::fromUtf8(g.white), g.whiteElo, QString::fromUtf8(g.black), g.blackElo,
            QString::fromLatin1(g.round), g.result);
    }
    table.calculateScore();
    return table;
}

TEST_F(CrosstableTest, RoundRobinRankedByBerger)
{
    // The scores are A 2.5, C 2, B 1 and D 0.5. A and C tie in Berger at 2.5, C through 0.5 * 0.5
    // + 2.5 * 0.5 + 1, so the points put A first. A's rating of 2600 in the fifth game does not
    // replace the first one, 2500.
    const TournamentTable table = tableOf({
        {"A", 2500, "B", 2400, "1", WhiteWins},
        {"C", 0, "D", 2300, "1", Draw},
        {"A", 2500, "C", 0, "2", Draw},
        {"B", 2400, "D", 2300, "2", WhiteWins},
        {"D", 2300, "A", 2600, "3", BlackWins},
        {"B", 2400, "C", 0, "3", BlackWins},
    });
    EXPECT_EQ(table.detectType(), TournamentTable::RoundRobin);
    EXPECT_EQ(table.tiebreak(), TournamentCard::Berger);
    // Player links carry ids given by first appearance (A 0, B 1, C 2, D 3), not the rank in the
    // table.
    EXPECT_EQ(table.toHtml(),
        QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">"
                       "<tr class=\"even\"><td align=\"right\">1.<td><a href=\"player:0\">A</a><td>2500"
                       "<td align=\"right\">2.5<td align=\"right\">2.50"
                       "<tr class=\"odd\"><td align=\"right\">2.<td><a href=\"player:2\">C</a><td>"
                       "<td align=\"right\">2.0<td align=\"right\">2.50"
                       "<tr class=\"even\"><td align=\"right\">3.<td><a href=\"player:1\">B</a><td>2400"
                       "<td align=\"right\">1.0<td align=\"right\">0.50"
                       "<tr class=\"odd\"><td align=\"right\">4.<td><a href=\"player:3\">D</a><td>2300"
                       "<td align=\"right\">0.5<td align=\"right\">1.00"
                       "</table>"));

    const QString page = table.playerToHtml(0);
    EXPECT_TRUE(page.startsWith(QStringLiteral(
        "<style>img {vertical-align: center}</style><h3>A (2500)</h3><h4>Result: 2.5/3</h4>")));
    EXPECT_TRUE(page.contains(
        QStringLiteral("<tr class=\"odd\"><td>2.<td valign=\"bottom\"><img src=\"data://white.png\"> &nbsp;"
                       "<a href=\"player:2\">C</a><td><td><a href=\"game:3\">½</a>\n")));
    EXPECT_TRUE(
        page.contains(QStringLiteral("<img src=\"data://black.png\"> &nbsp;<a href=\"player:3\">D</a><td>2300"
                                     "<td><a href=\"game:5\">1</a>")));
    // C is unrated, so the average is (2400 + 2300) / 2 = 2350. A score of 2.5 out of 3, about
    // 0.83, adds 273. The expected scores 0.64 and 0.76 against B and D give 10 * (0.36 + 0.24) =
    // 6.
    EXPECT_TRUE(
        page.contains(QStringLiteral("<tr><td>Average rating:<td>2350<tr><td>Rating performance:<td>2623"
                                     "<tr><td>Rating change:<td>6.0</table>")));
    EXPECT_TRUE(page.endsWith(QStringLiteral(
        "<br><a href=\"table\">Back to table</a> &nbsp; <a href=\"show:0\">Show player info</a>")));
    EXPECT_TRUE(table.playerToHtml(1).contains(QStringLiteral("<a href=\"game:1\">0</a>")));
    // playerName() takes an id, playerAt() a rank from 0: id 1 is B but rank 1 is C. A rank past
    // the end falls back to the first player.
    EXPECT_EQ(table.playerName(3), QStringLiteral("D"));
    EXPECT_EQ(table.playerName(4), QString());
    EXPECT_EQ(table.playerAt(1).name(), QStringLiteral("C"));
    EXPECT_EQ(table.playerAt(9).name(), QStringLiteral("A"));
}

TEST_F(CrosstableTest, KindsOfTournament)
{
    // Pairs the players once in round 1, an odd last one with P0, and then adds a game in the
    // highest round. The kind has to follow from the number of players and the highest round, not
    // from who met whom. The arrays allow at most 22 players and rounds from 1 to 10.
    const auto roundRobin = [](int players, int rounds) {
        QList<TableGame> games;
        static const char *const names[] = {"P0", "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9", "P10",
            "P11", "P12", "P13", "P14", "P15", "P16", "P17", "P18", "P19", "P20", "P21"};
        static const char *const roundTexts[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
        for (int p = 0; p + 1 < players; p += 2)
            games.append({names[p], 0, names[p + 1], 0, "1", Draw});
        if (players % 2)
            games.append({names[players - 1], 0, names[0], 0, "1", Draw});
        games.append({names[0], 0, names[1], 0, roundTexts[rounds - 1], Draw});
        return tableOf(games).detectType();
    };
    EXPECT_EQ(roundRobin(4, 3), TournamentTable::RoundRobin);
    EXPECT_EQ(roundRobin(4, 6), TournamentTable::DoubleRoundRobin);
    EXPECT_EQ(roundRobin(5, 4), TournamentTable::RoundRobin);
    // With five players 4 rounds make a single and 10 a double round-robin, while 5 rounds count
    // as Swiss.
    EXPECT_EQ(roundRobin(5, 5), TournamentTable::Swiss);
    EXPECT_EQ(roundRobin(5, 10), TournamentTable::DoubleRoundRobin);
    EXPECT_EQ(roundRobin(22, 3), TournamentTable::Swiss);

    TournamentTable empty;
    empty.calculateScore();
    EXPECT_EQ(empty.detectType(), TournamentTable::Swiss);
    EXPECT_EQ(empty.toHtml(), QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\"></table>"));
    // Without cards there is no first player to fall back on, so a card with the id -1 comes back.
    EXPECT_EQ(empty.playerAt(0).id(), -1);

    // One player against many.
    QList<TableGame> simul;
    static const char *const opponents[] = {"O1", "O2", "O3", "O4", "O5", "O6"};
    for (const char *opponent : opponents)
        simul.append({"Master", 2600, opponent, 2000, "1", WhiteWins});
    const TournamentTable many = tableOf(simul);
    EXPECT_EQ(many.detectType(), TournamentTable::PlayerAgainstMany);
    EXPECT_EQ(many.mostGames(), 0);
}

TEST_F(CrosstableTest, PartialScoresAndNamesAsText)
{
    // The names hold characters that HTML reads as markup, and "%2" looks like a placeholder of
    // QString::arg(); both must come out as the text they are.
    const TournamentTable table = tableOf({
        {"Tom & Jerry", 0, "<b>Bold</b>", 2000, "1", WhiteWins},
        {"O\"Neil %2", 0, "Tom & Jerry", 0, "2", Draw},
        {"<b>Bold</b>", 2100, "O\"Neil %2", 0, "3", ResultUnknown},
    });
    const QString html = table.toHtml();
    EXPECT_TRUE(html.contains(QStringLiteral(">Tom &amp; Jerry</a><td><td align=\"right\">1.5/2<")));
    // The score is followed by the number of finished games and, in brackets, of unfinished ones,
    // which add no point. The rating stays at 2000, the first one seen.
    EXPECT_TRUE(
        html.contains(QStringLiteral(">&lt;b&gt;Bold&lt;/b&gt;</a><td>2000<td align=\"right\">0.0/1(1)<")));
    EXPECT_TRUE(html.contains(QStringLiteral(">O&quot;Neil %2</a>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
    const QString page = table.playerToHtml(1);
    EXPECT_TRUE(
        page.contains(QStringLiteral("<h3>&lt;b&gt;Bold&lt;/b&gt; (2000)</h3><h4>Result: 0.0/1(1)</h4>")));
    EXPECT_TRUE(page.contains(
        QStringLiteral("<a href=\"player:2\">O&quot;Neil %2</a><td><td><a href=\"game:3\">*</a>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"show:1\">")));
    EXPECT_TRUE(table.playerToHtml(7).contains(QStringLiteral("<h3></h3><h4>Result: 0.0/0</h4>")));
}

class TournamentGames : public SearchTest
{
};

QString pgnGame(const QString &event, const QString &site, const QString &date, const QString &white,
    const QString &black, const QString &round, const QString &result, const QString &extra = QString())
{
    // The placeholders do not follow the order of the parameters: the round is %4, before the
    // names, and %7 puts the result both in its tag and after the moves. An empty extra leaves the
    // blank line that ends the tags. Values go in as they are, so the caller has to escape quotes
    // in them.
    return QStringLiteral("[Event \"%1\"]\n[Site \"%2\"]\n[Date \"%3\"]\n[Round \"%4\"]\n[White \"%5\"]\n"
                          "[Black \"%6\"]\n[Result \"%7\"]\n%8\n1. e4 e5 %7\n\n")
        .arg(event, site, date, round, white, black, result, extra);
}

TEST_F(TournamentGames, DatePartOfTheEventSearch)
{
    const auto database = importText(pgnGame("E", "S", "2005.03.12", "A", "B", "1", "1-0"));
    struct Case
    {
        const char *date;
        const char *eventDate;
        const char *query;
    };
    // An event date wins over the date of the game and is cut to its known parts. Without one a
    // full date opens a window of three months on either side, 2005.03.12 giving
    // 2004.12.12-2005.06.12; a year alone is searched as it is, and an unknown date as "?".
    const QList<Case> cases = {
        {"2005.03.12", "2005.03.??", "EventDate:2005.03"},
        {"2005.03.12", "", "Date:2004.12.12-2005.06.12"},
        {"2005.??.??", "", "Date:2005"},
        {"????.??.??", "", "Date:?"},
    };
    for (const Case &c : cases) {
        Game game;
        game.setTag(TagDate, QString::fromLatin1(c.date));
        game.setTag(TagEventDate, QString::fromLatin1(c.eventDate));
        Tournament tournament(database.get(), 1);
        tournament.setHeader(game);
        EXPECT_EQ(tournament.dateQuery(game), QString::fromLatin1(c.query)) << c.query;
    }
}

TEST_F(TournamentGames, EventGamesFoundByExactNames)
{
    QLocale::setDefault(QLocale::c());
    // Names with a quote and ";" (written escaped in PGN): the search must not read them
    // as query syntax.
    const QString event = QStringLiteral("Open \"A\"; (Group B)");
    const QString inPgn = QStringLiteral("Open \\\"A\\\"; (Group B)");
    const auto database = importText(pgnGame(inPgn, "Riga", "2005.03.12", "Tal", "Keres", "1", "1-0")
        + pgnGame("Open \\\"A\\\"", "Riga", "2005.03.12", "Tal", "Keres", "1", "1-0")
        + pgnGame(inPgn, "Riga", "2005.03.14", "Keres", "Tal", "2", "1/2-1/2")
        + pgnGame(inPgn, "Riga", "2006.03.14", "Keres", "Tal", "3", "1-0"));
    ASSERT_EQ(database->gameHeader(1).tag(TagEvent), event);
    // Started from game 3 of 2005.03.14, the search has to leave out game 2, whose event name is
    // only the beginning of this one, and game 4, which was played a year later.
    Tournament tournament(database.get(), 3);
    tournament.calculate();
    EXPECT_EQ(sorted(tournament.games()), QList<int>({1, 3}));
    EXPECT_EQ(tournament.description(), QStringLiteral("double round-robin, 2 rounds"));
    EXPECT_TRUE(tournament.toHtml().startsWith(
        QStringLiteral("<h3>Open &quot;A&quot;; <br>(Group B)</h3><h4>Riga, 2005.03.12-2005.03.14<br>"
                       "double round-robin, 2 rounds</h4><table")));
}

// Games without a site or an event tag form their tournament by the names they have.
TEST_F(TournamentGames, MissingSiteOrEventStillFindsTheEvent)
{
    const auto game = [](const QString &tags, const QString &white, const QString &black) {
        return tags + QStringLiteral("[Date \"2005.03.12\"]\n[White \"%1\"]\n[Black \"%2\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n\n")
                          .arg(white, black);
    };
    const auto database = importText(game(QStringLiteral("[Event \"Open\"]\n"), QStringLiteral("Tal"), QStringLiteral("Keres"))
        + game(QStringLiteral("[Event \"Open\"]\n"), QStringLiteral("Keres"), QStringLiteral("Petrosian"))
        + game(QStringLiteral("[Event \"Open\"]\n[Site \"Riga\"]\n"), QStringLiteral("Tal"), QStringLiteral("Petrosian"))
        + game(QStringLiteral("[Site \"Riga\"]\n"), QStringLiteral("Smyslov"), QStringLiteral("Bronstein"))
        + game(QStringLiteral("[Site \"Riga\"]\n"), QStringLiteral("Bronstein"), QStringLiteral("Geller")));
    // All five games share one date, so only the names separate them. A missing tag must match as
    // missing: game 3 has the event of games 1 and 2 and the site of games 4 and 5, yet belongs to
    // neither group.
    const struct
    {
        int game;
        QList<int> games;
    } cases[] = {{2, {1, 2}}, {4, {4, 5}}, {3, {3}}};
    for (const auto &c : cases) {
        Tournament tournament(database.get(), c.game);
        tournament.calculate();
        EXPECT_EQ(sorted(tournament.games()), c.games) << c.game;
    }
}

TEST_F(TournamentGames, SimultaneousDisplayOpensOnTheMastersPage)
{
    QString pgn;
    for (const char *opponent : {"O1", "O2", "O3", "O4", "O5"})
        pgn += pgnGame("Simul", "Oslo", "2005.03.12", "Master", opponent, "1", "1-0");
    const auto database = importText(pgn);
    Tournament tournament(database.get(), 2);
    tournament.calculate();
    EXPECT_EQ(tournament.games().size(), 5);
    EXPECT_EQ(tournament.description(), QStringLiteral("1 rounds"));
    EXPECT_TRUE(tournament.defaultView().startsWith(
        QStringLiteral("<style>img {vertical-align: center}</style><h3>Master</h3>")));
}

TEST_F(TournamentGames, EngineMatchFromOneOfItsGames)
{
    QString pgn;
    // Games 1 to 8 are E1 against E2 in round 7, and game 9 is E1 against E3 with the round "x".
    for (int n = 1; n <= 9; ++n)
        pgn += pgnGame("Match", "", "", "E1", n == 9 ? "E3" : "E2", n == 9 ? "x" : "7", "1-0");
    // Games 10 to 14 are the match itself: rounds 1 to 5 with colours changing each round, the
    // last one unfinished.
    for (int round = 1; round <= 5; ++round)
        pgn += pgnGame("Match", "", "", round % 2 ? "E1" : "E2", round % 2 ? "E2" : "E1",
            QString::number(round), round == 5 ? "*" : "1/2-1/2");
    // Game 15 has the same players and the next round number, so only its event name keeps it out
    // of the match.
    pgn += pgnGame("Other", "", "", "E1", "E2", "6", "1-0");
    const QString file = Paths::databasePath(Paths::EngineGames);
    auto database = std::make_unique<Database>(file);
    ASSERT_TRUE(database->create());
    PgnImport import;
    ASSERT_TRUE(import.parseText(database.get(), pgn));
    ASSERT_EQ(database->size(), 15);

    Tournament tournament(database.get(), 12);
    tournament.calculate();
    // Game 12 is round 3. The expected order is the game itself, then back to round 1, then on to
    // round 5; sorted() would hide it. The round 7 games of the same pair stay out.
    EXPECT_EQ(numbers(tournament.games()), QList<int>({12, 11, 10, 13, 14}));
    EXPECT_EQ(tournament.table()->rounds(), 5);
    EXPECT_EQ(tournament.table()->playerAt(0).results().gamesText(), QStringLiteral("4(1)"));
    // No game has a date: the dates part is empty.
    EXPECT_TRUE(tournament.toHtml().startsWith(QStringLiteral("<h3>Match</h3><h4><br>swiss, 5 rounds")));

    // A game whose round is not a number, and a game of another event, stand alone.
    Tournament alone(database.get(), 9);
    alone.calculate();
    EXPECT_EQ(numbers(alone.games()), QList<int>({9}));
    Tournament single(database.get(), 15);
    single.calculate();
    EXPECT_EQ(numbers(single.games()), QList<int>({15}));
}

} // namespace

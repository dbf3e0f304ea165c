/*
 * Builds small chess databases with known contents, so that dialog tests can compare what they
 * show with games listed here. Tournament games start as pairs from circle, get their results by a
 * fixed rule on the player numbers, and become PGN through eventPgn and gameText; the casual games
 * come from a literal table in playersPgn. The PGN text goes through makeDatabase into a file,
 * which openPlayerDatabase opens and holds back until its index is ready, so that countGames can
 * query it. The tournament texts are made from the same lists the tests can call for, so list and
 * file agree in order and content.
 */
#include "playerfixture.h"

#include <databasefixture.h>

#include <quicksearch.h>
#include <test_paths.h>

#include <QFile>
#include <QProcess>
#include <QTest>

#include <cstdlib>
#include <utility>

#include <gtest/gtest.h>

namespace playertest {

namespace {

// Any value other than the three decided results, ResultUnknown among them, becomes the PGN
// asterisk.
QString resultText(Result result)
{
    switch (result) {
    case WhiteWins:
        return QStringLiteral("1-0");
    case BlackWins:
        return QStringLiteral("0-1");
    case Draw:
        return QStringLiteral("1/2-1/2");
    default:
        return QStringLiteral("*");
    }
}

// Tags come as a flat list of name and value in turn. A name left over at the end without a value
// is dropped by the loop condition.
QString gameText(const QStringList &tags, const QString &moves, Result result)
{
    QString text;
    for (int i = 0; i + 1 < tags.size(); i += 2) {
        QString value = tags.at(i + 1);
        // Backslashes are doubled before quotes are escaped; in the other order the backslash put
        // before a quote would be doubled too. O"Neil becomes O\"Neil.
        value.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        text += QStringLiteral("[%1 \"%2\"]\n").arg(tags.at(i), value);
    }
    // The result fills both the tag and the end of the moves, so the two cannot disagree.
    text += QStringLiteral("[Result \"%1\"]\n\n%2 %1\n\n").arg(resultText(result), moves);
    return text;
}

} // namespace

namespace {

// Rounds of a circle of n players (n even): every pair meets once in n - 1 rounds.
QList<EventGame> circle(int n, int rounds, int firstRound, bool swapColours)
{
    // Player n - 1 keeps a fixed seat while the others rotate modulo n - 1. With n = 8 and r = 2
    // the pairs are 7-2, 3-1, 4-0 and 5-6. Every game gets Draw here, and the callers set the real
    // results.
    QList<EventGame> games;
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < n / 2; ++i) {
            int a = i == 0 ? n - 1 : (r + i) % (n - 1);
            // Adding n - 1 before subtracting i keeps the left operand of % from going negative
            // when i is greater than r.
            int b = (r + n - 1 - i) % (n - 1);
            // Colours alternate by round and board. For r = 0, i = 0 and n = 8, player 7 has White
            // without swapColours and Black with it, so two cycles with opposite flags give each
            // pair both colours.
            if ((r + i) % 2 != int(swapColours))
                std::swap(a, b);
            games.append({a, b, firstRound + r, Draw});
        }
    }
    return games;
}

// Ratings fall by step with each player number: with 2600 and 20, player 3 gets 2600 - 60 = 2540.
// Tests can therefore work out any rating from the number alone.
QString eventPgn(const QList<EventGame> &games, const QString &event, const QString &site, const QString &month,
    const QString &prefix, int topRating, int step, const QString &moves)
{
    QString pgn;
    for (const EventGame &g : games) {
        // The round doubles as the day of the month, padded to two digits: round 3 in month 04 is
        // 2023.04.03. More rounds than the month has days would give dates that do not exist.
        pgn += gameText({QStringLiteral("Event"), event, QStringLiteral("Site"), site, QStringLiteral("Date"),
                            QStringLiteral("2023.%1.%2").arg(month).arg(g.round, 2, 10, QLatin1Char('0')),
                            QStringLiteral("EventDate"), QStringLiteral("2023.%1.01").arg(month),
                            QStringLiteral("Round"), QString::number(g.round), QStringLiteral("White"),
                            prefix + QString::number(g.white), QStringLiteral("Black"),
                            prefix + QString::number(g.black), QStringLiteral("WhiteElo"),
                            QString::number(topRating - step * g.white), QStringLiteral("BlackElo"),
                            QString::number(topRating - step * g.black)},
            moves, g.result);
    }
    return pgn;
}

} // namespace

// Two cycles of seven rounds with four games each give 56 games. The second cycle repeats the
// pairs with colours reversed, so 7 beats 0 in round 1 but loses to 0 in round 8, where 0 has
// White.
QList<EventGame> roundRobinGames()
{
    QList<EventGame> games = circle(8, 7, 1, false) + circle(8, 7, 8, true);
    for (EventGame &g : games) {
        // The lower number wins, neighbours draw, and 7 beats 0 with White.
        if (g.white == 7 && g.black == 0)
            g.result = WhiteWins;
        else if (std::abs(g.white - g.black) == 1)
            g.result = Draw;
        else
            g.result = g.white < g.black ? WhiteWins : BlackWins;
    }
    return games;
}

QList<EventGame> swissGames()
{
    // Five of the eleven possible rounds are taken, so no pair meets twice. The lower number wins
    // unless the two numbers add up to a multiple of five: 5 and 10 draw in round 3, while 11
    // loses to 0 in round 1.
    QList<EventGame> games = circle(12, 5, 1, false);
    for (EventGame &g : games)
        g.result = (g.white + g.black) % 5 == 0 ? Draw : (g.white < g.black ? WhiteWins : BlackWins);
    return games;
}

QString roundRobinPgn()
{
    return eventPgn(roundRobinGames(), QStringLiteral("Spring Masters"), QStringLiteral("Oslo"), QStringLiteral("04"),
        QStringLiteral("RR Player "), 2600, 20, QStringLiteral("1. e4 e5 2. Nf3 Nc6"));
}

QString swissPgn()
{
    return eventPgn(swissGames(), QStringLiteral("Autumn Swiss"), QStringLiteral("Riga"), QStringLiteral("10"),
        QStringLiteral("Swiss Player "), 2400, 10, QStringLiteral("1. d4 d5 2. c4 e6"));
}

QString tournamentsPgn()
{
    return roundRobinPgn() + swissPgn();
}

QString playersPgn()
{
    // A rating of 0 means that the game carries no rating tag. Names are read as UTF-8, but dates,
    // ECO codes and moves as Latin-1, so those three must stay plain ASCII.
    struct G
    {
        const char *white;
        const char *black;
        const char *date;
        int whiteElo;
        int blackElo;
        const char *eco;
        const char *moves;
        Result result;
    };
    static const char *const sicilian = "1. e4 c5 2. Nf3 d6";
    static const char *const queens = "1. d4 d5 2. c4 e6";
    static const G games[] = {
        // "Smith, John": a rating history from 2450 to 2510, openings with both colours.
        {"Smith, John", "Karpov", "2001.03.01", 2450, 2600, "B90", sicilian, WhiteWins},
        {"Smith, John", "Karpov", "2002.03.01", 2470, 2600, "B90", sicilian, Draw},
        {"Karpov", "Smith, John", "2003.03.01", 2600, 2490, "D30", queens, BlackWins},
        {"Karpov", "Smith, John", "2004.03.01", 2600, 2510, "B90", sicilian, WhiteWins},
        {"Smith, John", "Müller, Jörg", "2004.??.??", 2510, 2300, "D30", queens, ResultUnknown},
        {"Smith,John", "Karpov", "2005.01.01", 0, 0, "B90", sicilian, Draw},
        {"Smith J", "Karpov", "2005.02.01", 0, 0, "B90", sicilian, BlackWins},
        // A name holding a quote, with every result in both colours.
        {"O\"Neil, Pat", "Karpov", "2010.05.01", 2200, 2600, "B90", sicilian, WhiteWins},
        {"O\"Neil, Pat", "Karpov", "2010.06.01", 2200, 2600, "B90", sicilian, WhiteWins},
        {"O\"Neil, Pat", "Karpov", "2010.07.01", 2200, 2600, "B90", sicilian, Draw},
        {"O\"Neil, Pat", "Karpov", "2010.08.01", 2200, 2600, "D30", queens, BlackWins},
        {"Karpov", "O\"Neil, Pat", "2010.09.01", 2600, 2200, "B90", sicilian, BlackWins},
        {"Karpov", "O\"Neil, Pat", "2010.10.01", 2600, 2200, "D30", queens, BlackWins},
        {"Karpov", "O\"Neil, Pat", "2010.11.01", 2600, 2200, "D30", queens, WhiteWins},
        {"Karpov", "O\"Neil, Pat", "2010.12.01", 2600, 2200, "B90", sicilian, Draw},
        // Names of other scripts and with query characters.
        {"Иванов, Иван", "Петров, Пётр", "2011.01.01", 2500, 2500, "B90", sicilian, Draw},
        {"Back\\slash; <b>&amp;", "Karpov", "2012.01.01", 0, 0, "B90", sicilian, WhiteWins},
        // A wide rating range; a player without White games.
        {"Wide, Range", "Karpov", "1995.01.01", 1850, 2600, "B90", sicilian, BlackWins},
        {"Wide, Range", "Karpov", "2015.01.01", 2780, 2600, "B90", sicilian, WhiteWins},
        {"Karpov", "Blackonly", "2016.01.01", 2600, 2300, "D30", queens, Draw},
        // Names six and eight letters long, differing in three small letters.
        {"Petrov", "Pxyzovan", "2017.01.01", 0, 0, "B90", sicilian, Draw},
    };
    QString pgn;
    for (const G &g : games) {
        QStringList tags = {QStringLiteral("Event"), QStringLiteral("Casual"), QStringLiteral("Date"),
            QString::fromLatin1(g.date), QStringLiteral("White"), QString::fromUtf8(g.white), QStringLiteral("Black"),
            QString::fromUtf8(g.black), QStringLiteral("ECO"), QString::fromLatin1(g.eco)};
        // Each colour is tested by itself, so a game may have one rating without the other.
        if (g.whiteElo)
            tags << QStringLiteral("WhiteElo") << QString::number(g.whiteElo);
        if (g.blackElo)
            tags << QStringLiteral("BlackElo") << QString::number(g.blackElo);
        pgn += gameText(tags, QString::fromLatin1(g.moves), g.result);
    }
    return pgn;
}

QString makeDatabase(const QTemporaryDir &folder, const QString &name, const QString &pgnText)
{
    return dbtest::makeDatabaseFromPgn(folder, name, pgnText);
}

std::unique_ptr<Database> openPlayerDatabase(const QString &path)
{
    // The checks are EXPECT because ASSERT cannot be used in a function that returns a value. The
    // database is handed back even after a failed check; the test is then already marked as
    // failed.
    auto database = std::make_unique<Database>(path);
    EXPECT_TRUE(bool(database->open()));
    // The wait keeps events running for up to 60 seconds and ends as soon as the index is there.
    // Queries made earlier could run without it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return database->isIndexAvailable(); }, 60000));
    return database;
}

int countGames(Database *database, const QString &query)
{
    // A query that the search rejects fails the test with its text and error, so a count of 0 from
    // a bad query is not mistaken for an empty result.
    QuickSearch search;
    search.setQuery(query);
    const GameSet found = search.execute(database);
    EXPECT_TRUE(search.error().isEmpty()) << query.toStdString() << ": " << search.error().toStdString();
    return int(found.size());
}

} // namespace playertest

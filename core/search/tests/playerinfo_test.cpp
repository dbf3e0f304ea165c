// A player's statistics over a database: results by colour and opening, rating periods,
// rating and date ranges; and the same figures for the whole database.
#include "searchtestsupport.h"

#include <playerinfo.h>

#include <ecorange.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace searchtest;

// Tiny range lists of our own, installed before the lists are first read.
void installEcoLists()
{
    // Static, because QTemporaryDir deletes its directory when destroyed and setPath() below is
    // given that path for the rest of the run. The flag beside it is needed because SetUp() calls
    // this before every test of the fixture.
    static QTemporaryDir root;
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QDir(root.path()).mkpath(QStringLiteral("eco"));
    // ASSERT_TRUE returns only from the function it stands in, here the lambda, so a failed open
    // is reported while installEcoLists() itself goes on.
    const auto write = [](const QString &file, const QByteArray &text) {
        QFile out(root.path() + QStringLiteral("/eco/") + file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    };
    // The two lists differ on purpose of the expectations below: the C range is only in the White
    // list and the D range only in the Black one, so a queen's pawn game can give a row for Black
    // and none for White.
    write(QStringLiteral("white.txt"), "B20-B99 Sicilian\nC60-C99 Spanish\n");
    write(QStringLiteral("black.txt"), "B20-B99 Sicilian Defence\nD06-D69 Queen's Gambit Declined\n");
    EcoRange::setPath(root.path());
}

// The stored ECO code is classified from the moves.
QString playerGame(const QString &white, const QString &black, const QString &result, const QString &date,
    const QString &eco, int whiteElo, int blackElo, const QString &moves = QStringLiteral("1. e4 c5 2. Nf3"),
    const QString &eventDate = QString())
{
    // The nine texts are filled in by one call of arg(), so a percent sign inside a name is not
    // taken for a further place marker. %3 stands twice, as the Result tag and as the mark that
    // ends the moves.
    return QStringLiteral("[White \"%1\"]\n[Black \"%2\"]\n[Result \"%3\"]\n[Date \"%4\"]\n[ECO \"%5\"]\n"
                          "[WhiteElo \"%6\"]\n[BlackElo \"%7\"]\n[EventDate \"%8\"]\n\n%9 %3\n\n")
        .arg(white, black, result, date, eco, QString::number(whiteElo), QString::number(blackElo),
            eventDate.isEmpty() ? QStringLiteral("????.??.??") : eventDate, moves);
}

class PlayerInfoTest : public SearchTest
{
protected:
    void SetUp() override
    {
        installEcoLists();
        // The expectations below refer to these games by their place, 1 to 6. Tal is White in
        // games 1 and 4, Black in 2, 3 and 5, and absent from 6.
        database = importText(playerGame("Tal", "Keres", "1-0", "1959.03.01", "B44", 2600, 2650)
            + playerGame("Keres", "Tal", "1/2-1/2", "1959.05.20", "D37", 2650, 2610, "1. d4 d5 2. c4")
            + playerGame("Keres", "Tal", "0-1", "1961.01.10", "B22", 2640, 2590)
            // Two plies only: counted by colour, not by opening.
            + playerGame("Tal", "Botvinnik", "0-1", "1960.04.01", "C65", 0, 2700, "1. e4 e5")
            // Another name in letter case: Tal's Black game.
            + playerGame("tal", "Tal", "1-0", "0999.01.01", "A00", 2000, 2500, "1. a3 a6 2. a4")
            + playerGame("Smyslov", "Keres", "1/2-1/2", "1962.01.01", "A50", 2600, 2600, "1. d4 Nf6 2. c4"));
    }
    std::unique_ptr<Database> database;
};

TEST_F(PlayerInfoTest, ResultsOpeningsRatingsAndDates)
{
    PlayerInfo info(database.get(), QStringLiteral("Tal"));
    EXPECT_EQ(info.currentMode(), PlayerInfo::PlayerMode);
    EXPECT_EQ(info.games(), 5);
    const PlayerResults rows = info.results();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).query, QStringLiteral("ignorecolor White:\"Tal!\""));
    const PlayerResult white = rows.find(QStringLiteral("White"));
    // Games 1 and 4. Were letter case ignored, game 5 would count here too and make it 3.
    EXPECT_EQ(white.results.games(), 2);
    EXPECT_EQ(white.results[WhiteWins], 1);
    EXPECT_EQ(white.results[BlackWins], 1);
    const PlayerResult black = rows.find(QStringLiteral("Black"));
    EXPECT_EQ(black.query, QStringLiteral("Black:\"Tal!\""));
    // Game 5 is the loss, game 2 the draw and game 3 the win.
    EXPECT_EQ(black.results[WhiteWins], 1);
    EXPECT_EQ(black.results[Draw], 1);
    EXPECT_EQ(black.results[BlackWins], 1);
    // An unknown description gives an empty result, so callers need not test for a missing row.
    EXPECT_EQ(rows.find(QStringLiteral("Nobody")).results.games(), 0);

    const PlayerResults whiteOpenings = info.openings(White);
    // Only game 1 is left: game 4 is too short to have an opening.
    ASSERT_EQ(whiteOpenings.size(), 1);
    EXPECT_EQ(whiteOpenings.at(0).description, QStringLiteral("Sicilian"));
    EXPECT_EQ(whiteOpenings.at(0).query, QStringLiteral("ECO:B20-B99 White:\"Tal!\""));
    EXPECT_EQ(whiteOpenings.at(0).ecoRange, QStringLiteral("B20-B99"));
    const PlayerResults blackOpenings = info.openings(Black);
    ASSERT_EQ(blackOpenings.size(), 2);
    EXPECT_EQ(blackOpenings.at(0).description, QStringLiteral("Queen's Gambit Declined"));
    // This row is the Sicilian of game 3, which Tal won with Black by 0-1. An opening row for
    // Black thus holds the player's own win under WhiteWins.
    EXPECT_EQ(blackOpenings.at(1).results[WhiteWins], 1);
    EXPECT_TRUE(info.openings(NoColor).isEmpty());

    // 1959.03 and 1959.05 fall in two quarterly lists; 1961.01 in a third.
    const QList<PlayerInfo::RatingEntry> ratings = info.ratings();
    // Five games but four entries, since Tal has no rating in game 4. The entries run by date, not
    // in stored order: game 5 comes first.
    ASSERT_EQ(ratings.size(), 4);
    EXPECT_EQ(ratings.at(0).date, QDate(999, 1, 1));
    EXPECT_EQ(ratings.at(1).date, QDate(1959, 1, 1));
    // The list of April 1959, from game 2, where the player's rating is the Black one.
    EXPECT_EQ(ratings.at(2).rating, 2610);
    EXPECT_TRUE(info.hasRatings());
    // The low end comes from game 5, whose year 999 does not keep its rating out, and the high end
    // from game 2. The 0 of game 4 is not taken as a rating.
    EXPECT_EQ(info.ratingRange(), qMakePair(2500, 2610));
    EXPECT_EQ(info.formattedRating(), QStringLiteral("Rating: 2500-2610"));
    // The year 999 changes neither end.
    EXPECT_EQ(info.dateRange(), QStringLiteral("1959.03.01-1961.01.10"));
}

TEST_F(PlayerInfoTest, UnknownPlayerAndWholeDatabase)
{
    // Quotes and a semicolon in the name check that such characters neither break the search nor
    // make it match other games.
    PlayerInfo nobody(database.get(), QStringLiteral("Nobody \"x\"; y"));
    ASSERT_EQ(nobody.results().size(), 1);
    EXPECT_EQ(nobody.games(), 0);
    EXPECT_TRUE(nobody.openings(White).isEmpty());
    EXPECT_EQ(nobody.dateRange(), QStringLiteral("????.??.??"));
    EXPECT_EQ(nobody.formattedRating(), QString());
    EXPECT_FALSE(nobody.hasRatings());
    // With no rating found the low end stays above the high end, so a caller has to check for that
    // before showing the pair.
    EXPECT_EQ(nobody.ratingRange(), qMakePair(99999, 0));

    PlayerInfo keres(database.get(), QStringLiteral("Smyslov"));
    // Game 6 alone gives both ends of the range, so one number is shown instead of two. A single
    // rating is also too little for hasRatings().
    EXPECT_EQ(keres.formattedRating(), QStringLiteral("Rating: 2600"));
    EXPECT_FALSE(keres.hasRatings());

    PlayerInfo all(database.get(), QStringLiteral("[Database]"));
    EXPECT_EQ(all.currentMode(), PlayerInfo::DatabaseMode);
    EXPECT_EQ(all.games(), 6);
    EXPECT_EQ(all.results().at(0).query, QString());
    // Game 4 has one side unrated and leaves the range alone.
    EXPECT_EQ(all.ratingRange(), qMakePair(2000, 2650));
    const PlayerResults openings = all.openings(White);
    ASSERT_EQ(openings.size(), 1);
    // Games 1 and 3, whoever played them.
    EXPECT_EQ(openings.at(0).results.games(), 2);
    // The space that separates the range from the player's part stays although that part is empty
    // here.
    EXPECT_EQ(openings.at(0).query, QStringLiteral("ECO:B20-B99 "));
    EXPECT_TRUE(all.openings(Black).isEmpty());
    EXPECT_TRUE(all.ratings().isEmpty());
}

// Within one rating-list period the game stored last gives the rating, whatever the colours;
// a game against oneself counts once, as White.
TEST_F(PlayerInfoTest, GameOrderAndGameAgainstOneself)
{
    // The assignment destroys the database made by SetUp(), so a pointer taken from it earlier
    // must not be used after this line.
    database = importText(playerGame("Keres", "Petrosian", "1-0", "1959.02.01", "B44", 2640, 2520)
        + playerGame("Geller", "Petrosian", "0-1", "1959.01.15", "B44", 2610, 2510)
        + playerGame("Petrosian", "Geller", "1/2-1/2", "1959.03.01", "B44", 2600, 2500)
        + playerGame("Petrosian", "Petrosian", "1-0", "1958.06.01", "B44", 2490, 2490));
    PlayerInfo info(database.get(), QStringLiteral("Petrosian"));
    EXPECT_EQ(info.games(), 4);
    EXPECT_EQ(info.results().find(QStringLiteral("White")).results.games(), 2);
    EXPECT_EQ(info.results().find(QStringLiteral("White")).results[WhiteWins], 1);
    // Games 1 and 2. Counting game 4 for both colours would give 3 here and 5 games in all.
    EXPECT_EQ(info.results().find(QStringLiteral("Black")).results.games(), 2);
    const QList<PlayerInfo::RatingEntry> ratings = info.ratings();
    ASSERT_EQ(ratings.size(), 2);
    EXPECT_EQ(ratings.at(0).date, QDate(1958, 4, 1));
    EXPECT_EQ(ratings.at(1).date, QDate(1959, 1, 1));
    // Games 1 to 3 share the list of January 1959 with 2520, 2510 and 2600; game 3 is stored last.
    EXPECT_EQ(ratings.at(1).rating, 2600);
}

TEST(PlayerInfoLists, FideRatingListPeriods)
{
    // Up to June 2009 a list holds for three months, from July 2009 for two in these cases: 15
    // March 2012 belongs to 1 March, where quarters would give 1 January. The first day of a
    // period already belongs to it.
    const QList<QPair<QDate, QDate>> cases = {
        {QDate(2009, 6, 30), QDate(2009, 4, 1)},
        {QDate(2009, 7, 1), QDate(2009, 7, 1)},
        {QDate(2012, 2, 29), QDate(2012, 1, 1)},
        {QDate(2012, 3, 15), QDate(2012, 3, 1)},
        {QDate(2005, 12, 31), QDate(2005, 10, 1)},
        {QDate(2010, 8, 2), QDate(2010, 7, 1)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlayerInfo::fideList(c.first), c.second) << c.first.toString().toStdString();
}

} // namespace

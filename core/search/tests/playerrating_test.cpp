// The user's rating against engines: the provisional phase with its corrections, the
// established phase, the stored texts and the settings group they live in.
#include "searchtestsupport.h"

#include <playerrating.h>

#include <QSettings>

namespace {

using namespace searchtest;

// One game in the form addResult() takes it. The result is the game's, not the player's: BlackWins
// with Black is a win, WhiteWins with Black a loss.
struct RatingGame
{
    Result result;
    Color color;
    int opponent;
};

// The stored text reads as average, wins, losses, draws and rating: "1800+1-0=0+1993" is an
// average of 1800, one win and a rating of 1993.
struct RatingCase
{
    const char *title;
    QList<RatingGame> games;
    QString stored;
};

QList<RatingGame> repeated(const RatingGame &game, int count)
{
    return QList<RatingGame>(count, game);
}

TEST(PlayerRating, ProvisionalAndEstablishedPhases)
{
    // A new player counts as 1600, so a first opponent of 2800 gives the average (1600 + 2800) / 2
    // = 2200, and a lone win or loss moves the rating 193 from it. Where a win would lower the
    // rating, it stays at 1600 and the average gives way: 1600 - 193 = 1407. Twenty draws give
    // 1975, not 1980, as when the running mean is cut to a whole number after each game.
    const QList<RatingCase> cases = {
        {"win against 2800", {{WhiteWins, White, 2800}}, "2200+1-0=0+2393"},
        // 2007 would be above the old rating: the average is rebased instead.
        {"loss against 2800", {{BlackWins, White, 2800}}, "1793+0-1=0+1600"},
        {"win against 1000", {{WhiteWins, White, 1000}}, "1407+1-0=0+1600"},
        {"win with Black", {{BlackWins, Black, 2000}}, "1800+1-0=0+1993"},
        {"unknown result", {{ResultUnknown, White, 2000}}, "1600+0-0=0+1600"},
        {"twenty draws", repeated({Draw, White, 2000}, 20), "1975+0-0=20+1975"},
        {"a 21st game won", repeated({Draw, White, 2000}, 20) << RatingGame {WhiteWins, White, 2000},
            "1976+1-0=20+1991"},
        {"a 21st game lost", repeated({Draw, Black, 2000}, 20) << RatingGame {WhiteWins, Black, 2000},
            "1976+0-1=20+1960"},
    };
    for (const RatingCase &c : cases) {
        PlayerRating rating(QStringLiteral("Me"));
        for (const RatingGame &game : c.games)
            rating.addResult(game.result, game.color, game.opponent);
        EXPECT_EQ(rating.toString(), c.stored) << c.title;
    }
}

TEST(PlayerRating, FiguresAndTexts)
{
    EXPECT_EQ(PlayerRating::percentage(2, 0, 1), 66);
    EXPECT_EQ(PlayerRating::percentage(0, 0, 0), 0);
    PlayerRating rating(QStringLiteral("Me"));
    // This text ends after the draws, so the rating has to come from the average and the score: 3
    // wins and 2 draws in 6 games are 66 percent, and the rating is 117 above 1800.
    rating.fromString(QStringLiteral("1800+3-1=2"));
    EXPECT_EQ(rating.percentage(), 66);
    EXPECT_EQ(rating.rating(), 1917);
    EXPECT_EQ(rating.results(), QStringLiteral("+3-1=2"));
    // As the second game, 2400 pulls the average to (1800 + 2400) / 2 = 2100; a count of 0 leaves
    // it at 1800.
    EXPECT_EQ(rating.updatedOpponentRating(2400, 2), 2100);
    EXPECT_EQ(rating.updatedOpponentRating(2400, 0), 1800);
    EXPECT_EQ(rating.factorK(), 32);
    rating.fromString(QStringLiteral("0+0-2=0+2400"));
    EXPECT_EQ(rating.results(), QStringLiteral("-2"));
    EXPECT_EQ(rating.factorK(), 16);
    for (const char *bad : {"abc", "1800+3-1", "1800+3-1=2+", "-5+0-0=0+1600"}) {
        // Text that does not parse must put the record back to its start values; the first bad
        // text meets the 2400 read above.
        rating.fromString(QString::fromLatin1(bad));
        EXPECT_EQ(rating.toString(), QStringLiteral("1600+0-0=0+1600")) << bad;
    }
    // A number too large for 32 bits reads as 0.
    rating.fromString(QStringLiteral("99999999999+1-0=0+1700"));
    EXPECT_EQ(rating.toString(), QStringLiteral("0+1-0=0+1700"));
    EXPECT_EQ(rating.name(), QStringLiteral("Me"));
}

class PlayerRatingStore : public SearchTest
{
};

TEST_F(PlayerRatingStore, RecordsLiveInTheRatingsGroup)
{
    EXPECT_FALSE(PlayerRatingList::isRated(QStringLiteral("Anna")));
    EXPECT_EQ(
        PlayerRatingList::restore(QStringLiteral("Anna")).toString(), QStringLiteral("1600+0-0=0+1600"));
    PlayerRating anna(QStringLiteral("Anna"));
    anna.addResult(WhiteWins, White, 2800);
    PlayerRatingList::save(anna);
    EXPECT_EQ(
        QSettings().value(QStringLiteral("Ratings/Anna")).toString(), QStringLiteral("2200+1-0=0+2393"));
    EXPECT_TRUE(PlayerRatingList::isRated(QStringLiteral("Anna")));

    // A name the store would split into groups is kept under an escaped key.
    for (const QString &name :
        {QStringLiteral("Kasparov/Deep"), QStringLiteral("a\\b"), QStringLiteral("%!x")}) {
        PlayerRating rating(name);
        rating.addResult(BlackWins, Black, 2000);
        PlayerRatingList::save(rating);
        EXPECT_TRUE(PlayerRatingList::isRated(name)) << name.toStdString();
        EXPECT_EQ(PlayerRatingList::restore(name).rating(), 1993) << name.toStdString();
    }
    EXPECT_FALSE(PlayerRatingList::isRated(QStringLiteral("Kasparov")));
    // A key one group deeper is no record: restore() must pass over it, so the list below has four
    // names.
    QSettings().setValue(QStringLiteral("Ratings/Old/Group"), QStringLiteral("1700+0-0=0+1700"));

    PlayerRatingList list;
    list.restore();
    QStringList names;
    for (const PlayerRating &rating : list)
        names.append(rating.name());
    names.sort();
    EXPECT_EQ(names, QStringList({"%!x", "Anna", "Kasparov/Deep", "a\\b"}));

    // Saving must also delete the stored records that have left the list; writing the remaining
    // one alone would bring Anna back on the next restore.
    list.removeIf([](const PlayerRating &rating) { return rating.name() != QLatin1String("Kasparov/Deep"); });
    list.save();
    PlayerRatingList again;
    again.restore();
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again.first().name(), QStringLiteral("Kasparov/Deep"));
    EXPECT_EQ(again.first().toString(), QStringLiteral("1800+1-0=0+1993"));

    // An empty list clears the whole group, the nested Old/Group key included, since QSettings
    // reports a group as long as a key is left in it.
    PlayerRatingList().save();
    EXPECT_FALSE(QSettings().childGroups().contains(QStringLiteral("Ratings")));
}

} // namespace

// The visited games of a tab: replacement of games shown briefly, the size limit, back
// and forward, and the stored text in the database's session.
#include "databasetestsupport.h"

#include <database.h>
#include <gamehistory.h>

#include <sessions.h>

namespace {

using namespace databasetest;

// Checks a game history against a clock that the tests move by hand, so the time a game stays
// shown is known to the millisecond. add() advances the clock before it adds the game, so its
// seconds are how long the previous game was shown, and games() reads the list back with the
// newest entry first. The last test saves the list as text in the session, restores it into a
// second history and then reads hand-written texts.
QList<int> games(const GameHistory &history)
{
    QList<int> list;
    for (int i = 0; i < history.size(); ++i)
        list.append(history.item(i).game);
    return list;
}

class GameHistoryTest : public DatabaseTest
{
protected:
    // The function reads m_now at the moment it is called, so a step made by add() counts at once.
    GameHistory history {[this] { return m_now; }};
    // Adds the game `seconds` after the previous step.
    void add(int game, double seconds)
    {
        m_now += qint64(seconds * 1000);
        history.addGame(game, QStringLiteral("game %1").arg(game));
    }
    qint64 m_now = 0;
};

TEST_F(GameHistoryTest, GamesShownBrieflyAreReplaced)
{
    add(1, 3);
    add(2, 3);
    add(3, 3);
    EXPECT_EQ(games(history), QList<int>({3, 2, 1}));
    // A game already in the list moves to the front and is not listed twice.
    add(2, 3);
    EXPECT_EQ(games(history), QList<int>({2, 3, 1}));

    history.clear();
    add(1, 3);
    add(2, 3);
    add(3, 3);
    // Game 3 was shown for 1 s when 4 arrives, so 4 takes its place. Below, 1.999 s still replaces
    // the entry, while a full 2 s keeps it.
    add(4, 1);
    EXPECT_EQ(games(history), QList<int>({4, 2, 1}));
    add(5, 1.999);
    EXPECT_EQ(games(history), QList<int>({5, 2, 1}));
    add(6, 2);
    EXPECT_EQ(games(history), QList<int>({6, 5, 2, 1}));

    for (int game = 10; game < 30; ++game)
        add(game, 3);
    EXPECT_EQ(history.size(), GameHistory::MaximumSize);
    // Entry 0 is game 29, so entry 14 is 29 - 14 = 15; older entries have dropped off the end.
    EXPECT_EQ(history.item(14).game, 15);
}

TEST_F(GameHistoryTest, BackForwardAndRememberedNodes)
{
    add(1, 3);
    add(2, 3);
    add(3, 3);
    struct Step
    {
        int result;
        int expected;
    };
    // The list is 3, 2, 1: back gives the older neighbour, forward the newer one. The answer is 0
    // at either end and for 7, which is not listed.
    const QList<Step> steps = {{history.back(3), 2}, {history.back(1), 0}, {history.forward(2), 3},
        {history.forward(3), 0}, {history.back(7), 0}, {history.forward(7), 0}};
    for (const Step &step : steps)
        EXPECT_EQ(step.result, step.expected);

    // Setting a move also makes its game the current one, so last() gives 2 although 3 is newer.
    history.setMove(2, 17);
    EXPECT_EQ(history.move(2), 17);
    EXPECT_EQ(history.last().game, 2);
    EXPECT_EQ(history.move(9), 0);
    EXPECT_FALSE(history.item(3).isValid());
    EXPECT_TRUE(history.removeGame(2));
    EXPECT_FALSE(history.removeGame(2));
}

TEST_F(GameHistoryTest, StoredInTheSessionAndRestored)
{
    QString pgn;
    for (int n = 1; n <= 50; ++n)
        pgn += QStringLiteral("[White \"W%1\"]\n[Black \"B%1\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n\n").arg(n);
    Database database(path(QStringLiteral("history.tqp")));
    ASSERT_TRUE(database.create());
    ASSERT_TRUE(waitForIndexing(database));
    ASSERT_TRUE(importAll(database, gamesFromPgn(pgn)));

    add(40, 3);
    add(3, 3);
    add(12, 3);
    history.setMove(12, 7);
    history.setMove(40, 2);
    // This call comes last to make game 3 current while 12 stays newest. In the text its move 0 is
    // left out and * marks it.
    history.setMove(3, 0);
    EXPECT_EQ(history.toString(), QStringLiteral("12:7,3:*,40:2"));
    history.saveSettings(database.filename());
    Sessions::discardCache();
    EXPECT_EQ(
        Sessions().value(database.filename(), DatabaseSection::History), QStringLiteral("12:7,3:*,40:2"));

    GameHistory restored([this] { return m_now; });
    restored.restoreSettings(&database, database.filename());
    EXPECT_EQ(games(restored), QList<int>({12, 3, 40}));
    EXPECT_EQ(restored.currentIndex(), 1);
    EXPECT_EQ(restored.move(12), 7);
    // The text holds only numbers, so the description is made again from the database.
    EXPECT_EQ(restored.item(0).description, QStringLiteral("W12: B12 1-0"));
    // The first game added after a restore keeps the newest restored entry.
    restored.addGame(5, QString());
    // The clock has not moved since 12 was added, so the two-second rule alone would have replaced
    // it.
    EXPECT_EQ(games(restored), QList<int>({5, 12, 3, 40}));

    struct Case
    {
        const char *text;
        QList<int> games;
        int current;
        int move;
    };
    // Pieces that name none of the 50 games are skipped: of 250, 7, an empty piece, x and 0, just
    // 7 remains.
    const QList<Case> cases = {
        {"5:12", {5}, 0, 12},
        {"5", {5}, 0, 0},
        {"4,3:5:*", {4, 3}, 1, 0},
        {"250,7,,x:3,0", {7}, 0, 0},
    };
    for (const Case &c : cases) {
        GameHistory read;
        read.fromString(&database, QString::fromLatin1(c.text));
        EXPECT_EQ(games(read), c.games) << c.text;
        EXPECT_EQ(read.currentIndex(), c.current) << c.text;
        EXPECT_EQ(read.move(c.games.first()), c.move) << c.text;
    }
    GameHistory read;
    read.fromString(&database, QStringLiteral("4,3:5:*"));
    EXPECT_EQ(read.move(3), 5);
    EXPECT_EQ(read.toString(), QStringLiteral("4,3:5:*"));
    // A history whose current entry is the newest stores no ":*".
    read.setMove(4, 0);
    EXPECT_EQ(read.toString(), QStringLiteral("4,3:5"));
}

} // namespace

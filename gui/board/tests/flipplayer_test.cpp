/*
 * Checks the decision to turn a board round so that a listed player sits at the bottom. flip()
 * gets the present orientation and both names and answers whether the board has to be turned, not
 * which way it should end up. One test runs a table of lists and pairings, the other replaces the
 * list of an existing object.
 */
#include <flipplayer.h>

#include <gtest/gtest.h>

TEST(FlipPlayer, ListedPlayersComeToTheBottom)
{
    const struct
    {
        QStringList players;
        bool flipped;
        const char *white;
        const char *black;
        // True asks for a turn, so one pairing gives opposite answers for the two orientations:
        // with "Club*" listed and the club's player as Black, an unflipped board turns and a
        // flipped one stays.
        bool flip;
    } cases[] = {
        // "Club*" at the top turns the board; with White it turns back.
        {{"Club*"}, false, "Smith", "Club Member", true},
        {{"Club*"}, true, "Club Member", "Smith", true},
        {{"Club*"}, false, "Club Member", "Smith", false},
        {{"Club*"}, true, "Smith", "Club Member", false},
        // Both players listed: the orientation stays.
        {{"Club*", "Smith"}, false, "Smith", "Club Member", false},
        {{"Club*", "Smith"}, true, "Smith", "Club Member", false},
        // "*" alone: every game from Black's side.
        {{"*"}, false, "Anyone", "Someone", true},
        {{"*"}, true, "Anyone", "Someone", false},
        {{"*", "Smith"}, true, "Smith", "Jones", true},
        // An empty list never turns the board.
        {{}, false, "Smith", "Jones", false},
        {{}, true, "Smith", "Jones", false},
        // Names are names: only "*" is a wildcard.
        {{"C++Bot"}, false, "Smith", "C++Bot", true},
        {{"C++Bot"}, false, "Smith", "CCBot", false},
        {{"C++Bot"}, false, "Smith", "C+Bot", false},
        {{"Smith (ENG"}, false, "Jones", "Smith (ENG", true},
        {{"Smith (ENG"}, false, "Jones", "Brown", false},
        {{"."}, false, "Jones", "X", false},
        {{"."}, false, "Jones", ".", true},
        {{"Sm*th"}, false, "Jones", "Smithers", false},
        {{"Sm*th"}, false, "Jones", "Smyth", true},
        // Case matters.
        {{"smith"}, false, "Jones", "Smith", false},
    };
    for (const auto &c : cases) {
        const FlipPlayer flipPlayer(c.players);
        EXPECT_EQ(flipPlayer.flip(c.flipped, QString::fromUtf8(c.white), QString::fromUtf8(c.black)), c.flip)
            << c.players.join(QLatin1Char(';')).toStdString() << " " << c.white << " - " << c.black
            << (c.flipped ? " flipped" : "");
    }
}

TEST(FlipPlayer, UpdateReadsTheListAgain)
{
    FlipPlayer flipPlayer({QStringLiteral("Smith")});
    EXPECT_TRUE(flipPlayer.flip(false, QStringLiteral("Jones"), QStringLiteral("Smith")));
    // The same pairing is asked before and after, so only the replaced list can change the answer;
    // an entry kept from the constructor would still turn the board.
    flipPlayer.update({});
    EXPECT_FALSE(flipPlayer.flip(false, QStringLiteral("Jones"), QStringLiteral("Smith")));
}

// Header proposals: the previous game's header carried over, and the tags of
// a game saved automatically.
#include "game.h"
#include "headerproposal.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Builds a header from name and value pairs, so that each case below lists just the tags its rule
// looks at.
TagList header(std::initializer_list<std::pair<const char *, const char *>> tags)
{
    TagList list;
    for (const auto &[name, value] : tags)
        list.setValue(QString::fromLatin1(name), QString::fromLatin1(value));
    return list;
}

// One rule: the header of the previous game, the header already typed for the new one, and the
// value that a single tag must have in the proposal. An empty expected text stands for a tag that
// must not be carried over.
struct ProposalCase
{
    const char *what;
    TagList previous;
    TagList current;
    const char *name;
    const char *expected;
};

TEST(HeaderProposal, LastHeaderRules)
{
    // Carries nearly every kind of tag, so one header can show both what is taken over (event,
    // site, time control) and what belongs to the old game alone (result, ratings, titles,
    // opening, position).
    const TagList fifth = header({{"White", "A"}, {"Black", "B"}, {"Round", "5"}, {"Date", "2021.03.07"},
        {"Event", "Y"}, {"WhiteElo", "2400"}, {"BlackTeam", "T"}, {"Result", "1-0"}, {"ECO", "B20"},
        {"FEN", "8/8/8/8/8/8/8/K6k w - - 0 1"}, {"PlyCount", "40"}, {"SetUp", "1"}, {"Annotator", "X"},
        {"Site", "S"}, {"TimeControl", "40/7200"}, {"Opening", "O"}, {"Variation", "V"},
        {"WhiteTitle", "GM"}});
    // A round with a board number: board 3 of round 5.
    const TagList third = header({{"White", "A"}, {"Black", "B"}, {"Round", "5.3"}});
    const TagList finalRound = header({{"White", "A"}, {"Round", "final"}});
    // The round advances for the same player, yet this date must come back unchanged; compare
    // 2021.03.07, which moves on by a day.
    const TagList future = header({{"White", "A"}, {"Date", "2999.01.01"}, {"Round", "1"}});
    // A date without a day cannot be advanced, so it is kept as it stands.
    const TagList partial = header({{"White", "A"}, {"Date", "2020.05.??"}});
    const TagList samePlayer = header({{"White", "A"}});
    // A has changed colour. Players are compared across both colours, since somebody who has just
    // played must now be in the next round.
    const TagList swapped = header({{"White", "C"}, {"Black", "A"}});
    // Nobody from the previous game plays here, so the game is taken as another board of the same
    // round: the round and date stay, and only a board number counts up.
    const TagList newPairing = header({{"White", "C"}, {"Black", "D"}});
    // The previous event wins over one already typed, X becoming Y; if the previous header has
    // none, X is kept.
    const TagList currentEvent = header({{"White", "C"}, {"Black", "D"}, {"Event", "X"}});
    const TagList noPlayers;
    const ProposalCase cases[] = {
        {"next round", fifth, samePlayer, "Round", "6"},
        {"next round, next day", fifth, samePlayer, "Date", "2021.03.08"},
        {"player of the previous game as Black", fifth, swapped, "Round", "6"},
        {"same round", fifth, newPairing, "Round", "5"},
        {"same round, same day", fifth, newPairing, "Date", "2021.03.07"},
        {"next board", third, newPairing, "Round", "5.4"},
        {"next round, first board", third, samePlayer, "Round", "6.1"},
        {"round that is no number", finalRound, samePlayer, "Round", "1"},
        {"future date", future, samePlayer, "Date", "2999.01.01"},
        {"partial date", partial, samePlayer, "Date", "2020.05.??"},
        {"event replaced", fifth, currentEvent, "Event", "Y"},
        {"event kept", third, currentEvent, "Event", "X"},
        {"players kept", fifth, newPairing, "White", "C"},
        {"no Elo", fifth, newPairing, "WhiteElo", ""},
        {"no team", fifth, newPairing, "BlackTeam", ""},
        {"no title", fifth, newPairing, "WhiteTitle", ""},
        {"no result", fifth, newPairing, "Result", ""},
        {"no ECO", fifth, newPairing, "ECO", ""},
        {"no FEN", fifth, newPairing, "FEN", ""},
        {"no ply count", fifth, newPairing, "PlyCount", ""},
        {"no opening", fifth, newPairing, "Opening", ""},
        {"no variation", fifth, newPairing, "Variation", ""},
        {"SetUp", fifth, newPairing, "SetUp", "1"},
        {"Annotator", fifth, newPairing, "Annotator", "X"},
        {"Site", fifth, newPairing, "Site", "S"},
        {"TimeControl", fifth, newPairing, "TimeControl", "40/7200"},
        {"both without players: next round", header({{"Round", "2"}}), noPlayers, "Round", "3"},
    };
    for (const ProposalCase &c : cases) {
        const TagList proposal = LastHeader(c.previous).tags(c.current);
        // A missing tag reads as a null QString, which compares equal to an empty one, so the ""
        // cases pass when the tag is absent.
        EXPECT_EQ(proposal.value(QString::fromLatin1(c.name), QString()), QString::fromLatin1(c.expected))
            << c.what;
    }
}

TEST(HeaderProposal, RoundTexts)
{
    // The helpers work on the name and value passed in, so an empty previous header will do.
    const LastHeader last {TagList()};
    EXPECT_EQ(last.nextRoundTag(QStringLiteral("Round"), QStringLiteral("5")), QStringLiteral("6"));
    // A new round starts again at board 1, so 5.3 becomes 6.1, not 6.3.
    EXPECT_EQ(last.nextRoundTag(QStringLiteral("Round"), QStringLiteral("5.3")), QStringLiteral("6.1"));
    EXPECT_EQ(last.nextRoundTag(QStringLiteral("Round"), QStringLiteral("final")), QStringLiteral("1"));
    EXPECT_EQ(last.sameRoundTag(QStringLiteral("Round"), QStringLiteral("5.3")), QStringLiteral("5.4"));
    // A board that is no number counts as none so far and gives board 1, as a round that is no
    // number gives round 1.
    EXPECT_EQ(last.sameRoundTag(QStringLiteral("Round"), QStringLiteral("5.x")), QStringLiteral("5.1"));
    EXPECT_EQ(last.sameRoundTag(QStringLiteral("Round"), QStringLiteral("5")), QStringLiteral("5"));
    // The day is advanced by the calendar: 2020 is a leap year, so February 28 is followed by the
    // 29th.
    EXPECT_EQ(last.nextRoundTag(QStringLiteral("Date"), QStringLiteral("2020.02.28")),
        QStringLiteral("2020.02.29"));
    // Tags other than the round and the date pass through unchanged.
    EXPECT_EQ(last.nextRoundTag(QStringLiteral("Event"), QStringLiteral("E")), QStringLiteral("E"));
}

// Plays the given moves, then extraPlies knight moves. An empty text gives no moves at all,
// because empty parts are skipped. The knight moves need White to move and both king's knights at
// home.
Game proposalGameOf(const char *sans, int extraPlies = 0)
{
    Game game;
    for (const QString &san : QString::fromLatin1(sans).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        EXPECT_NE(game.addMove(san), Game::NoNode) << qPrintable(san);
    // Knights out and back, to make a long line without reaching a classified position.
    const char *shuffle[4] = {"Nh3", "Nh6", "Ng1", "Ng8"};
    for (int i = 0; i < extraPlies; ++i)
        EXPECT_NE(game.addMove(QString::fromLatin1(shuffle[i % 4])), Game::NoNode);
    return game;
}

// The opening classification is loaded once for the whole suite and shared by all games, so a test
// that swaps it has to put it back.
class TagGuesserTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Board::initialize();
        Game::loadEcoFile(QStringLiteral(":/data/eco/quillon.eco"));
    }
};

TEST_F(TagGuesserTest, NamesAGameByItsOpening)
{
    Game game = proposalGameOf("e4 e5 Nf3 Nc6 Bb5 Bb4");
    TagGuesser guesser;
    // The opening's name is split over the two player tags, the opening as White and its variation
    // as Black; the missing date becomes today's.
    guesser.fill(&game);
    EXPECT_EQ(game.tag(TagDate), QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")));
    EXPECT_EQ(game.tag(TagECO), QStringLiteral("C60"));
    EXPECT_EQ(game.tag(TagWhite), QStringLiteral("Ruy Lopez"));
    EXPECT_EQ(game.tag(TagBlack), QStringLiteral("Alapin Defense"));

    Game named = proposalGameOf("e4");
    named.setTag(TagDate, QStringLiteral("2001.01.01"));
    named.setTag(TagWhite, QStringLiteral("Someone"));
    // A given date is kept, and one player's name is enough to stop the naming: even the ECO code
    // stays empty, although e4 itself is classified.
    guesser.fill(&named);
    EXPECT_EQ(named.tag(TagDate), QStringLiteral("2001.01.01"));
    EXPECT_EQ(named.tag(TagWhite), QStringLiteral("Someone"));
    EXPECT_TRUE(named.tag(TagECO).isEmpty());
}

TEST_F(TagGuesserTest, NamesAGameByItsPhase)
{
    // Every first move is classified in the shipped list: use an empty classification.
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.eco"));
    {
        // The inner scope closes the file, so its bytes are on disk before loadEcoFile() reads
        // them.
        QFile file(empty);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QDataStream out(&file);
        // QDataStream writes big-endian unless told otherwise, so the order has to be set before
        // the first value.
        out.setByteOrder(QDataStream::LittleEndian);
        out << quint32(0x3EA682F3) << qint32(0) << qint32(0);
    }
    // If the load failed, the shipped list would stay in force and the knight moves would be named
    // by their opening, not by phase.
    ASSERT_TRUE(Game::loadEcoFile(empty));
    TagGuesser guesser;
    // Nine plies are still the opening; ten, just below, are the middlegame.
    Game shortGame = proposalGameOf("", 9);
    guesser.setGameName(&shortGame);
    EXPECT_EQ(shortGame.tag(TagWhite), QStringLiteral("Opening"));
    EXPECT_TRUE(shortGame.tag(TagECO).isEmpty());

    Game longGame = proposalGameOf("", 10);
    guesser.setGameName(&longGame);
    EXPECT_EQ(longGame.tag(TagWhite), QStringLiteral("Middlegame"));

    Game endgame;
    // Only one ply is played here, so the endgame has to be recognised from the material before
    // the ply count is looked at.
    endgame.setStartingBoard(Board(QStringLiteral("4k3/pp1bn3/8/8/8/8/PP6/R3K3 w - - 0 1")));
    endgame.addMove(QStringLiteral("Ra2"));
    guesser.setGameName(&endgame);
    EXPECT_EQ(endgame.tag(TagWhite), QStringLiteral("Endgame"));

    EXPECT_FALSE(guesser.isEndgame(Board::p_standardBoard));
    // Four pieces besides the kings, two on each side, make an endgame, while the three below, all
    // White's, do not: the total alone does not decide.
    EXPECT_TRUE(guesser.isEndgame(Board(QStringLiteral("4k3/8/2n2n2/8/8/8/8/R3K2R w - - 0 1"))));
    EXPECT_FALSE(guesser.isEndgame(Board(QStringLiteral("4k3/8/8/8/8/8/8/1NB1KB2 w - - 0 1"))));
    // Brings the shipped list back for the other tests, as the suite's set-up is not run again
    // between them.
    Game::loadEcoFile(QStringLiteral(":/data/eco/quillon.eco"));
}

} // namespace

// The live relay: versions of a relay's PGN downloaded from a loopback server and merged into a
// native database file, keeping the user's variations and the move being followed.
#include "liverelay.h"

#include "database.h"
#include "downloader.h"
#include "formatpgn.h"
#include "loopbackhttpserver.h"
#include "networkmanager.h"
#include "openingtestsupport.h"
#include "services.h"

#include "game.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One relayed game: its round, move text and result.
struct RelayGame
{
    int round;
    const char *moves;
    const char *result = "*";
};

QString pgn(const QList<RelayGame> &games)
{
    QString text;
    for (const RelayGame &game : games) {
        text += QStringLiteral("[Event \"Live\"]\n[Round \"%1\"]\n[White \"White %1\"]\n[Black \"Black %1\"]\n"
                               "[Result \"%2\"]\n\n%3 %2\n\n")
                    .arg(game.round)
                    .arg(QString::fromLatin1(game.result), QString::fromLatin1(game.moves));
    }
    return text;
}

// The move text of a game with its variations, for comparisons.
QString moveText(const Game &game)
{
    FormatPgn writer;
    writer.setMaxLineLength(0);
    return writer.saveMoves(game).simplified();
}

// The main-line node at a ply of a stored game.
quint16 mainlineNode(const Game &game, int ply)
{
    Game copy(game);
    copy.goToStart();
    copy.forward(ply);
    return copy.current();
}

class LiveRelayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(database.create());
        database.setModified(false);
    }

    QTemporaryDir folder;
    Database database {folder.filePath(QStringLiteral("relay.tqp"))};
};

// The relay as the live tab runs it: each version downloaded from the server, then merged.
class RelayDownloadTest : public LiveRelayTest
{
protected:
    void SetUp() override
    {
        LiveRelayTest::SetUp();
        Services::add(new NetworkManager);
        relay = std::make_unique<LiveRelay>(&database);
        server.setHandler([this](const HttpRequest &) { return HttpResponse::text(version.toUtf8()); });
        QObject::connect(&downloader, &Downloader::finished, &downloader, [this] { relay->update(downloader.content()); });
    }

    // Downloads the version and merges it; false when nothing arrived.
    bool refresh(const QString &text)
    {
        version = text;
        QSignalSpy finished(&downloader, &Downloader::finished);
        QSignalSpy failed(&downloader, &Downloader::failed);
        if (downloader.url().isEmpty())
            downloader.download(server.url(QStringLiteral("/live/games.pgn")));
        else
            downloader.reload();
        return processEventsUntil([&] { return !finished.isEmpty() || !failed.isEmpty(); }) && !finished.isEmpty();
    }

    LoopbackHttpServer server;
    QString version;
    Downloader downloader;
    std::unique_ptr<LiveRelay> relay;
};

const QList<RelayGame> Version1 = {{1, "1. e4 e5 2. Nf3"}, {2, "1. d4 d5 2. c4 e6 3. Nc3 Nf6"}};
const QList<RelayGame> Version2 = {{1, "1. e4 e5 2. Nf3 Nc6"}, {2, "1. d4 d5 2. c4 e6 3. Nc3 Nf6"},
    {3, "1. c4"}, {4, "1. Nf3 d5", "1/2-1/2"}};
// Game 2 is taken back to move 2; game 1 ends.
const QList<RelayGame> Version3 = {{1, "1. e4 e5 2. Nf3 Nc6", "1-0"}, {2, "1. d4 d5 2. c4 e6"},
    {3, "1. c4"}, {4, "1. Nf3 d5", "1/2-1/2"}};

} // namespace

TEST_F(RelayDownloadTest, EachVersionMergesIntoTheStoredGames)
{
    ASSERT_TRUE(refresh(pgn(Version1)));
    ASSERT_EQ(database.size(), 2);
    EXPECT_EQ(relay->updatedGames(), (QSet<int> {1, 2}));
    EXPECT_EQ(relay->plyCount(2), 6);
    EXPECT_EQ(relay->currentMove(1), 3);
    EXPECT_FALSE(database.isModified());

    // The same text again changes nothing.
    ASSERT_TRUE(refresh(pgn(Version1)));
    EXPECT_TRUE(relay->updatedGames().isEmpty());
    EXPECT_EQ(database.size(), 2);

    // The user adds a variation to game 1 and follows the live position again.
    Game mine = database.game(1);
    mine.goToNode(mainlineNode(mine, 1));
    ASSERT_NE(mine.addVariation(QStringLiteral("c5")), Game::NoNode);
    mine.goToEnd();
    ASSERT_TRUE(database.replace(1, mine));
    relay->recalculateCurrentMove(1, mine);
    database.setModified(true);

    // Version 2: a move in game 1, two new games.
    ASSERT_TRUE(refresh(pgn(Version2)));
    EXPECT_EQ(relay->updatedGames(), (QSet<int> {1, 3, 4}));
    ASSERT_EQ(database.size(), 4);
    EXPECT_TRUE(database.isModified());
    const Game first = database.game(1);
    EXPECT_EQ(moveText(first), QStringLiteral("1.e4 e5 ( 1...c5 ) 2.Nf3 Nc6 *"));
    EXPECT_EQ(relay->plyCount(1), 4);
    EXPECT_EQ(relay->currentMove(1), first.lastMove());
    EXPECT_EQ(moveText(database.game(4)), QStringLiteral("1.Nf3 d5 1/2-1/2"));
    EXPECT_EQ(relay->currentMove(4), database.game(4).lastMove());

    // Version 3: game 2 is taken back; its stored moves stay as a variation that repeats the
    // relay's last move, and the main line ends where the relay ends. Game 1 gets its result.
    ASSERT_TRUE(refresh(pgn(Version3)));
    EXPECT_EQ(relay->updatedGames(), (QSet<int> {1, 2}));
    const Game second = database.game(2);
    EXPECT_EQ(moveText(second), QStringLiteral("1.d4 d5 2.c4 e6 ( 2...e6 3.Nc3 Nf6 ) *"));
    EXPECT_EQ(relay->plyCount(2), 4);
    EXPECT_EQ(relay->currentMove(2), second.lastMove());
    EXPECT_EQ(database.game(1).result(), WhiteWins);
}

TEST_F(LiveRelayTest, TheMoveFollowedStaysAndNoDuplicateGrows)
{
    LiveRelay relay(&database);
    relay.update(pgn({{1, "1. d4 d5 2. c4 e6 3. Nc3 Nf6"}, {2, "1. e4 e5"}}));
    // The user looks at move 1...d5 while the relay takes moves back, then goes on with another
    // move: the duplicate is folded back before the merge; the user stays where he was.
    relay.setCurrentMove(1, 2);
    relay.update(pgn({{1, "1. d4 d5 2. c4 e6"}, {2, "1. e4 e5"}}));
    ASSERT_EQ(moveText(database.game(1)), QStringLiteral("1.d4 d5 2.c4 e6 ( 2...e6 3.Nc3 Nf6 ) *"));
    EXPECT_EQ(relay.currentMove(1), 2);
    relay.update(pgn({{1, "1. d4 d5 2. c4 e6 3. Nf3"}, {2, "1. e4 e5"}}));
    Game game = database.game(1);
    EXPECT_EQ(moveText(game), QStringLiteral("1.d4 d5 2.c4 e6 3.Nf3 ( 3.Nc3 Nf6 ) *"));
    EXPECT_EQ(relay.currentMove(1), 2);

    // A game reset to no moves keeps its moves, and a second download adds nothing.
    relay.update(pgn({{1, "1. d4 d5 2. c4 e6 3. Nf3"}, {2, ""}}));
    const QString reset = moveText(database.game(2));
    EXPECT_EQ(reset, QStringLiteral("1.e4 e5 *"));
    relay.update(pgn({{1, "1. d4 d5 2. c4 e6 3. Nf3"}, {2, ""}}));
    EXPECT_EQ(moveText(database.game(2)), reset);
}

TEST_F(LiveRelayTest, BrokenOrShorterDownloadsKeepTheStoredGames)
{
    LiveRelay relay(&database);
    relay.update(pgn({{1, "1. e4 e5"}, {2, "1. d4"}}));
    ASSERT_EQ(database.size(), 2);
    database.setModified(false);

    for (const QString &text : {QStringLiteral("<html>Not found</html>"), QString(), pgn({{1, "1. e4 e5"}})}) {
        relay.update(text);
        EXPECT_TRUE(relay.updatedGames().isEmpty());
        EXPECT_EQ(database.size(), 2);
        EXPECT_EQ(moveText(database.game(2)), QStringLiteral("1.d4 *"));
        EXPECT_FALSE(database.isModified());
    }

    // A relay made over a database that has games knows their lengths and ends.
    LiveRelay reopened(&database);
    EXPECT_EQ(reopened.plyCount(1), 2);
    EXPECT_EQ(reopened.currentMove(2), 1);
    EXPECT_EQ(reopened.plyCount(3), 0);
}

TEST(LiveRelay, GamesDifferByLengthResultAndMainLineOnly)
{
    auto make = [](const QStringList &moves) {
        Game game;
        for (const QString &move : moves)
            game.addMove(move);
        return game;
    };
    const Game base = make({"e4", "e5", "Nf3"});
    Game annotated(base);
    annotated.goToStart();
    annotated.forward(1);
    annotated.addVariation(QStringLiteral("c5"));
    annotated.setComment(QStringLiteral("a comment"));
    annotated.setTag(QStringLiteral("Annotator"), QStringLiteral("me"));
    Game finished(base);
    finished.setResult(Draw);

    const struct
    {
        const Game &other;
        bool different;
    } cases[] = {
        {base, false}, {annotated, false}, {finished, true}, {make({"e4", "e5"}), true},
        {make({"e4", "e5", "Nc3"}), true}, {make({"e4", "e5", "Nf3", "Nc6"}), true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(LiveRelay::isGameDifferent(base, c.other), c.different) << moveText(c.other).toStdString();
        EXPECT_EQ(LiveRelay::isGameDifferent(c.other, base), c.different) << moveText(c.other).toStdString();
    }
}

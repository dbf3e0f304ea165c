// The rules of a game against an engine on a core application, without a widget: games against
// the scripted engine to their end, on clocks that the test's own time drives.
#include "playcontroller.h"

#include <servicestestsupport.h>

#include <clocks.h>
#include <configuration.h>
#include <database.h>
#include <databasefactory.h>
#include <engine.h>
#include <enginedata.h>
#include <enginelist.h>
#include <paths.h>
#include <pgnimport.h>
#include <playerrating.h>
#include <services.h>

#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using servicestest::processEventsUntil;

// The scripted engine: it plays the moves of the game given (or the mode's move).
EngineData scriptedEngine(const QString &mode, const QString &moves = QString(), const QString &bestMove = QStringLiteral("e2e4"))
{
    qputenv("FAKE_UCI_MODE", mode.toLatin1());
    qputenv("FAKE_UCI_MOVES", moves.toLatin1());
    qputenv("FAKE_UCI_BESTMOVE", bestMove.toLatin1());
    EngineData data;
    data.setExecutable(QStringLiteral(FAKE_ENGINE_PATH));
    data.setLabel(QStringLiteral("Fake"));
    return data;
}

// A game as the new-game dialog writes it: the user "Tester" rated 1600 against the engine rated 2000.
Game setup(Color human, const QString &timeControl, const QString &fen = QString())
{
    Game game;
    if (!fen.isEmpty())
        game.setStartingBoard(Board(fen));
    game.setTag(QStringLiteral("White"), human == White ? QStringLiteral("Tester") : QStringLiteral("Fake"));
    game.setTag(QStringLiteral("Black"), human == White ? QStringLiteral("Fake") : QStringLiteral("Tester"));
    game.setTag(QStringLiteral("Human"), human == White ? QStringLiteral("White") : QStringLiteral("Black"));
    game.setTag(human == White ? QStringLiteral("WhiteElo") : QStringLiteral("BlackElo"), QStringLiteral("1600"));
    game.setTag(human == White ? QStringLiteral("BlackElo") : QStringLiteral("WhiteElo"), QStringLiteral("2000"));
    game.setTag(QStringLiteral("TimeControl"), timeControl);
    return game;
}

QList<Game> playedGames()
{
    QList<Game> games;
    const QString path = Paths::databasePath(Paths::PlayedGames);
    std::unique_ptr<Database> database(DatabaseFactory::database(path));
    if (!database || !database->open())
        return games;
    for (int n = 1; n <= database->size(); ++n)
        games << database->game(n);
    return games;
}

class PlayControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PlayerRatingList().save();
        Services::configuration()->setValue(Configuration::gamePlayBook, QString());
        // The scripted engine's searches never time out: a mute one waits for the test.
        Engine::setReplyTimeouts(Engine::replyTimeoutMs, 3600000);
    }
    void TearDown() override
    {
        play.reset();
        Engine::setReplyTimeouts(0, 0);
        for (const char *name : {"FAKE_UCI_MODE", "FAKE_UCI_MOVES", "FAKE_UCI_BESTMOVE"})
            qunsetenv(name);
    }

    // Starts the game and waits for the engine; a view that shows every move at once, and a flag
    // that falls loses at once (as when the user takes no extra time).
    void start(const Game &setUp, const EngineData &engine)
    {
        play = std::make_unique<PlayController>(game, &clocks);
        QObject::connect(play.get(), &PlayController::engineMovePlayed, play.get(), &PlayController::moveShown,
            Qt::QueuedConnection);
        QObject::connect(&clocks, &Clocks::forfeit, play.get(), &PlayController::flagFell);
        QObject::connect(play.get(), &PlayController::notified, play.get(), [this](const QString &text) { notices << text; });
        saved = std::make_unique<QSignalSpy>(play.get(), &PlayController::gameSaved);
        ASSERT_TRUE(play->start(setUp, engine));
        ASSERT_TRUE(processEventsUntil([this] { return play->engine()->state() >= Engine::Ready; }, 20000));
        play->viewShown();
    }
    void userMove(const QString &san) { play->playerMove(game.position().parseMove(san)); }
    // Waits until the user is to move again (or the game has ended).
    bool userTurn()
    {
        return processEventsUntil([this] { return play->isPlayerToMove() || game.result() != ResultUnknown; }, 20000);
    }
    void engineLine(const QString &uci, int score)
    {
        Analysis line;
        line.fromString(QStringLiteral("info depth 20 score cp %1 pv %2").arg(score).arg(uci), game.position());
        emit play->engine()->analysisUpdated(line);
    }
    // The game was stored exactly once, and closing the view stores nothing more.
    void expectStoredOnceAcrossTheClose(qsizetype before)
    {
        EXPECT_EQ(saved->size(), 1);
        EXPECT_EQ(playedGames().size(), before + 1) << "stored when it ended";
        play->close(true);
        play->storeForResume();
        EXPECT_EQ(playedGames().size(), before + 1) << "nothing stored a second time";
        EXPECT_TRUE(Services::configuration()->textValue(Configuration::gamePlayGame).isEmpty());
    }

    servicestest::TemporaryRoots roots;
    qint64 now = 0;
    Clocks clocks {nullptr, [this] { return now; }};
    Game game;
    std::unique_ptr<PlayController> play;
    std::unique_ptr<QSignalSpy> saved;
    QStringList notices;
};

} // namespace

TEST_F(PlayControllerTest, TheScriptedEngineMatesTheUserAndTheGameIsStoredAndRatedWhenItEnds)
{
    start(setup(White, QStringLiteral("60")), scriptedEngine(QStringLiteral("normal"), QStringLiteral("f2f3 e7e5 g2g4 d8h4")));
    ASSERT_TRUE(play->isPlayerToMove());
    userMove(QStringLiteral("f3"));
    EXPECT_TRUE(play->isEngineToMove());
    ASSERT_TRUE(userTurn());
    EXPECT_EQ(game.move().toAlgebraic(), QStringLiteral("e7e5"));
    userMove(QStringLiteral("g4"));
    ASSERT_TRUE(processEventsUntil([this] { return game.result() != ResultUnknown; }, 20000));

    EXPECT_EQ(game.result(), BlackWins);
    EXPECT_EQ(game.plyCount(), 4);
    EXPECT_EQ(notices.last(), QStringLiteral("Checkmate: you lost."));
    EXPECT_FALSE(clocks.isClockRunning());
    const QList<Game> stored = playedGames();
    ASSERT_EQ(stored.size(), 1) << "stored as the game ended, before any close";
    EXPECT_EQ(stored[0].result(), BlackWins);
    EXPECT_EQ(stored[0].plyCount(), 4);
    EXPECT_EQ(stored[0].tag(QStringLiteral("White")), QStringLiteral("Tester"));
    const PlayerRating rating = PlayerRatingList::restore(QStringLiteral("Tester"));
    EXPECT_EQ(rating.games(), 1);
    EXPECT_EQ(rating.losses(), 1);
    // Taken back and played on, the game is not stored again on closing: it was stored as it ended.
    play->takeback();
    EXPECT_EQ(game.result(), ResultUnknown);
    expectStoredOnceAcrossTheClose(0);
    EXPECT_EQ(PlayerRatingList::restore(QStringLiteral("Tester")).games(), 1) << "rated once";
}

// Every way a game ends stores it at that moment, once, with the result the end gives.
TEST_F(PlayControllerTest, EveryEndStoresTheGameOnceWithItsResult)
{
    const struct
    {
        const char *name;
        Color human;
        const char *fen;
        const char *mode;
        const char *bestMove;
        std::function<void()> end;
        Result result;
        const char *notice;
    } cases[] = {
        {"mate by the user", White, "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "mute", "",
            [this] { userMove(QStringLiteral("Ra8#")); }, WhiteWins, "Checkmate: you won."},
        {"resignation", White, nullptr, "mute", "", [this] { play->resign(); }, BlackWins,
            "You resigned (0-1)."},
        {"agreed draw", White, "4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "mute", "",
            [this] {
                engineLine(QStringLiteral("e2e3"), 0);
                play->offerDraw();
            },
            Draw, "Draw agreed"},
        {"the engine's flag", White, nullptr, "mute", "",
            [this] {
                userMove(QStringLiteral("e4"));
                now += 61000;
                clocks.checkTime();
            },
            WhiteWins, nullptr},
        {"the engine's illegal move", Black, nullptr, "normal", "e2e5",
            [this] { processEventsUntil([this] { return game.result() != ResultUnknown; }, 20000); },
            BlackWins, nullptr},
        {"the engine's crash", White, nullptr, "crash-on-go", "",
            [this] {
                userMove(QStringLiteral("d4"));
                processEventsUntil([this] { return game.result() != ResultUnknown; }, 20000);
            },
            WhiteWins, nullptr},
    };
    qsizetype before = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        game = Game();
        start(setup(c.human, QStringLiteral("60"), QString::fromLatin1(c.fen)),
            scriptedEngine(QString::fromLatin1(c.mode), QString(), QString::fromLatin1(c.bestMove)));
        c.end();
        ASSERT_EQ(game.result(), c.result);
        if (c.notice) {
            EXPECT_EQ(notices.value(notices.size() - 1), QString::fromLatin1(c.notice));
        }
        EXPECT_FALSE(clocks.isClockRunning());
        expectStoredOnceAcrossTheClose(before);
        before = playedGames().size();
        play.reset();
    }
    // What the stored games say of their ends.
    const QList<Game> stored = playedGames();
    ASSERT_EQ(stored.size(), 6);
    Game flagged = stored[3];
    flagged.goToEnd();
    EXPECT_TRUE(flagged.nags().contains(Nag(139))) << "Black's flag fell";
    EXPECT_EQ(stored[4].precomment(0), QStringLiteral("Illegal move: e2e5"));
    EXPECT_TRUE(stored[4].nags(0).isEmpty()) << "an illegal move is no flag";
    Game crashed = stored[5];
    crashed.goToEnd();
    EXPECT_EQ(crashed.comment(), QStringLiteral("Engine has unexpectedly quit."));
}

TEST_F(PlayControllerTest, AFallenFlagAgainstALoneKingIsADrawAndTheCommandsOfAFinishedGameOnlySaySo)
{
    start(setup(White, QStringLiteral("60"), QStringLiteral("4k3/4q3/8/8/8/8/8/4K3 w - - 0 1")),
        scriptedEngine(QStringLiteral("mute")));
    userMove(QStringLiteral("Kd1"));
    ASSERT_TRUE(clocks.isClockRunning(Black));
    now += 60100;
    clocks.checkTime();
    EXPECT_EQ(game.result(), Draw) << "White has no mating material";
    for (const std::function<void()> &command : std::initializer_list<std::function<void()>> {
             [this] { play->offerDraw(); }, [this] { play->requestHint(); }, [this] { play->forceMove(); },
             [this] { play->setPaused(true); }, [this] { play->resign(); }}) {
        notices.clear();
        command();
        EXPECT_EQ(notices, QStringList {QStringLiteral("This game is finished.")});
        EXPECT_EQ(game.result(), Draw);
        EXPECT_FALSE(play->isPaused());
    }
}

// The clocks run for the side to move from the start, add the increment after each move and go
// back with a take-back; replay brings the moves and their clocks again.
TEST_F(PlayControllerTest, ClocksRunForTheSideToMoveAndFollowTakeBackAndReplay)
{
    start(setup(White, QStringLiteral("60+2")), scriptedEngine(QStringLiteral("normal"), QStringLiteral("e2e4 e7e5 g1f3 b8c6")));
    ASSERT_TRUE(clocks.isClockRunning(White));
    now += 3015;
    userMove(QStringLiteral("e4"));
    EXPECT_EQ(clocks.milisecondsLeft(White), 60000 - 3000 + 2000);
    EXPECT_TRUE(clocks.isClockRunning(Black));
    ASSERT_TRUE(userTurn());
    EXPECT_TRUE(clocks.isClockRunning(White));
    EXPECT_EQ(clocks.milisecondsLeft(Black), 62000) << "the engine answered at once";
    now += 10015;
    clocks.checkTime();
    EXPECT_EQ(clocks.milisecondsLeft(White), 49000);

    // On the user's turn a take-back takes a full move; the clocks show the times of the position.
    QSignalSpy taken(play.get(), &PlayController::takebackExecuted);
    play->takeback();
    EXPECT_EQ(taken.size(), 1);
    EXPECT_EQ(game.plyCount(), 0);
    EXPECT_TRUE(play->isPlayerToMove());
    EXPECT_EQ(clocks.milisecondsLeft(White), 60000);
    EXPECT_EQ(clocks.milisecondsLeft(Black), 60000);
    EXPECT_TRUE(clocks.isClockRunning(White));
    // Nothing taken back goes behind the start.
    play->takeback();
    EXPECT_EQ(game.plyCount(), 0);

    play->replay();
    EXPECT_EQ(game.plyCount(), 2);
    EXPECT_TRUE(play->isPlayerToMove());
    EXPECT_EQ(clocks.milisecondsLeft(White), 59000) << "White's time after its move";
    // A new move empties what replay could bring back.
    userMove(QStringLiteral("Nf3"));
    ASSERT_TRUE(userTurn());
    EXPECT_EQ(game.plyCount(), 4);
    QSignalSpy shown(play.get(), &PlayController::engineMoveReplayed);
    play->replay();
    EXPECT_EQ(game.plyCount(), 4);
    EXPECT_EQ(shown.size(), 1) << "the engine's last move shown again";
}

TEST_F(PlayControllerTest, TakebackOnTheEnginesTurnTakesOnlyTheUsersMove)
{
    start(setup(White, QStringLiteral("60")), scriptedEngine(QStringLiteral("mute")));
    userMove(QStringLiteral("e4"));
    ASSERT_TRUE(play->isEngineToMove());
    QSignalSpy locks(play.get(), &PlayController::boardLocked);
    play->takeback();
    EXPECT_EQ(game.plyCount(), 0);
    EXPECT_TRUE(play->isPlayerToMove());
    ASSERT_FALSE(locks.isEmpty());
    EXPECT_FALSE(locks.last().at(0).toBool()) << "the board is the user's again";
    EXPECT_TRUE(clocks.isClockRunning(White));
    EXPECT_EQ(clocks.milisecondsLeft(White), 60000);
}

// Closing an unfinished game saves it only as the user chose; quitting keeps it, with its clocks
// and colour, for the next start, which resumes it with the listed engine of its name.
TEST_F(PlayControllerTest, AnUnfinishedGameIsSavedAsChosenOrKeptForTheNextStart)
{
    start(setup(White, QStringLiteral("60")), scriptedEngine(QStringLiteral("mute")));
    userMove(QStringLiteral("d4"));
    play->setSaveResult(WhiteWins);
    play->close(false);
    play->storeForResume();
    EXPECT_TRUE(playedGames().isEmpty()) << "not chosen";
    EXPECT_TRUE(Services::configuration()->textValue(Configuration::gamePlayGame).isEmpty());

    game = Game();
    start(setup(White, QStringLiteral("60")), scriptedEngine(QStringLiteral("mute")));
    userMove(QStringLiteral("d4"));
    play->setSaveResult(WhiteWins);
    play->close(true);
    ASSERT_EQ(playedGames().size(), 1);
    EXPECT_EQ(playedGames()[0].result(), WhiteWins);
    EXPECT_EQ(PlayerRatingList::restore(QStringLiteral("Tester")).games(), 1);

    EngineList engines;
    engines.append(scriptedEngine(QStringLiteral("mute")));
    engines.save(EngineList::settingsGroup);
    game = Game();
    start(setup(Black, QStringLiteral("300")), scriptedEngine(QStringLiteral("mute")));
    emit play->engine()->bestMove(game.position().parseMove(QStringLiteral("e4")));
    ASSERT_TRUE(userTurn());
    clocks.stop();
    clocks.setTime(White, 250000);
    clocks.setTime(Black, 123456);
    play->storeForResume();
    const QString text = Services::configuration()->textValue(Configuration::gamePlayGame);
    ASSERT_TRUE(text.contains(QStringLiteral("[BlackClock \"123456\"]"))) << text.toStdString();
    play.reset();

    Game resumed;
    PgnImport reader;
    ASSERT_TRUE(reader.parseGame(&resumed, text));
    game = Game();
    PlayController again(game, &clocks);
    ASSERT_TRUE(again.start(resumed));
    EXPECT_EQ(again.engine()->label(), QStringLiteral("Fake"));
    EXPECT_EQ(again.playerColor(), Black);
    EXPECT_EQ(clocks.milisecondsLeft(White), 250000);
    EXPECT_EQ(clocks.milisecondsLeft(Black), 123456);
    EXPECT_EQ(game.plyCount(), 1);
    EXPECT_TRUE(game.tag(QStringLiteral("Human")).isEmpty());
}

// The user may move as soon as the board shows, before the engine has answered its start-up: the
// engine then answers once it is ready.
TEST_F(PlayControllerTest, AMoveMadeBeforeTheEngineIsReadyIsAnswered)
{
    play = std::make_unique<PlayController>(game, &clocks);
    QObject::connect(play.get(), &PlayController::engineMovePlayed, play.get(), &PlayController::moveShown, Qt::QueuedConnection);
    ASSERT_TRUE(play->start(setup(White, QStringLiteral("60")), scriptedEngine(QStringLiteral("normal"), QStringLiteral("e2e4 e7e5"))));
    play->viewShown();
    ASSERT_LT(play->engine()->state(), Engine::Ready);
    userMove(QStringLiteral("e4"));
    ASSERT_TRUE(processEventsUntil([this] { return game.plyCount() == 2; }, 20000));
    EXPECT_EQ(game.move().toAlgebraic(), QStringLiteral("e7e5"));
    EXPECT_TRUE(play->isPlayerToMove());
}

// Sessions with real engines: stockfish and our multi-threaded build. Each test runs one session
// through several steps, since an engine start is costly.
#include "enginetestsupport.h"
#include "sessionrecorder.h"

#include "configuration.h"
#include "resourcemonitor.h"
#include "services.h"

#include "game.h"

#include <gtest/gtest.h>

using enginetest::processEvents;
using enginetest::waitUntil;

namespace {

const char *const startFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char *const blackWinning = "3qk3/8/8/8/8/8/8/4K3 b - - 0 1";
const char *const mated = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";
const char *const promotion = "1r5k/P7/8/8/8/8/8/K7 w - - 0 50";
const char *const zerez960 = "nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKRN w KQkq - 0 1";

struct RealEngine
{
    const char *label;
    // A function and not a path, so that the path is looked up when a test runs and not while the
    // suite is being registered.
    QString (*path)();
};

// GoogleTest finds this overload through the namespace of RealEngine, so it must stay beside the
// struct. Without it a failure would show raw bytes instead of the label.
void PrintTo(const RealEngine &engine, std::ostream *out)
{
    *out << engine.label;
}

class RealSession : public testing::TestWithParam<RealEngine>
{
protected:
    void SetUp() override
    {
        // The setting belongs to the whole program. It is on before the session is created, and
        // TearDown turns it off again for the tests that follow.
        Services::configuration()->setValue(Configuration::engineLogging, true);
        engine = newSession(GetParam().path(), QString::fromLatin1(GetParam().label));
        recorder = std::make_unique<Recorder>(engine.get());
    }

    void TearDown() override { Services::configuration()->setValue(Configuration::engineLogging, false); }

    // The session gets its game before it runs. Two readyok lines are awaited, one after the
    // options and one after ucinewgame, so that the exchange of the start is over before a test
    // goes on. A failed ASSERT leaves just this helper, not the test that called it.
    void startWith(Game *game)
    {
        engine->setGame(game);
        ASSERT_TRUE(engine->run());
        ASSERT_TRUE(waitUntil([&] { return recorder->transcript().count(QStringLiteral("   readyok")) >= 2; }));
        ASSERT_TRUE(engine->isReady());
    }

    // Waits for lines analysed on the session's last position; each must be playable there.
    void expectLinesOn(const Board &board, int count = 3)
    {
        ASSERT_TRUE(waitUntil([&] { return recorder->lines.size() >= count; }));
        for (const Analysis &line : recorder->lines) {
            ASSERT_FALSE(line.isEmpty());
            EXPECT_TRUE(board.isMoveValid(line.move())) << line.move().toAlgebraic().toStdString();
            EXPECT_EQ(line.legalMoves(), board.legalMoveCount());
        }
    }

    void waitForBestMove()
    {
        ASSERT_TRUE(waitUntil([&] { return !recorder->bestMoves.isEmpty() || !recorder->invalidMoves.isEmpty(); }));
        ASSERT_TRUE(recorder->invalidMoves.isEmpty()) << recorder->invalidMoves.first().toStdString();
    }

    // Timed searches, their best moves played, until the engine names a reply to ponder on.
    Move thinkForPonder(Game &game)
    {
        // Each try plays the move it found, so the next one thinks for the other side in a new
        // position. A search may name no reply; after four such tries an empty Move is returned,
        // which the caller must check.
        for (int attempt = 0; attempt < 4; ++attempt) {
            recorder->mark();
            engine->startThinking(QStringLiteral("movetime 200"));
            waitForBestMove();
            // The ASSERT in waitForBestMove returns only from that function, so the list can still
            // be empty here, and first() needs an entry.
            if (recorder->bestMoves.isEmpty())
                return {};
            game.addMove(recorder->bestMoves.first());
            if (engine->expectedReply().isLegal())
                return engine->expectedReply();
        }
        return {};
    }

    // Members are destroyed in reverse order, so the recorder goes while the engine it was given
    // still exists.
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Recorder> recorder;
};

// The steps share one session and build on each other. From the third step on, the search of the
// step before is still running, which is why each record then begins with stop. The recorder is
// marked before the call under test, so that its lists hold only what follows.
TEST_P(RealSession, StartsAnalysesAndReplacesSearches)
{
    Game game;
    startWith(&game);
    {
        SCOPED_TRACE("lines given before the start follow uci, the options and isready");
        const QList<QString> lines = recorder->transcript();
        const qsizetype uciok = lines.indexOf(QStringLiteral("   uciok"));
        const qsizetype hash = lines.indexOf(QStringLiteral("-->setoption name Hash value 128"));
        const qsizetype isready = lines.indexOf(QStringLiteral("-->isready"));
        const qsizetype readyok = lines.indexOf(QStringLiteral("   readyok"));
        const qsizetype newGame = lines.indexOf(QStringLiteral("-->ucinewgame"));
        EXPECT_EQ(lines.first(), "-->uci");
        // indexOf gives -1 for a line that is missing. With uciok above 0 and each place above the
        // one before, the chain fails for a missing line as well as for a wrong order.
        EXPECT_LT(0, uciok);
        EXPECT_LT(uciok, hash);
        EXPECT_LT(hash, isready);
        EXPECT_LT(isready, readyok);
        EXPECT_LT(readyok, newGame);
        EXPECT_EQ(lines.indexOf(QStringLiteral("-->isready"), newGame), newGame + 1);
        EXPECT_EQ(recorder->ready, 1);
    }
    {
        SCOPED_TRACE("scores from White's side with Black to move");
        // The game is changed in place and setGame isn't called again: startAnalysis takes up its
        // present position. Black is a queen up and to move, so a score from White's side must be
        // clearly negative.
        game.setStartingBoard(Board(QString::fromLatin1(blackWinning)));
        recorder->mark();
        engine->startAnalysis();
        expectLinesOn(game.position());
        EXPECT_TRUE(engine->isBusy());
        const Analysis &last = recorder->lines.last();
        EXPECT_TRUE(last.evaluation() < -500) << last.evaluation();
        EXPECT_FALSE(recorder->statistics.isEmpty());
    }
    {
        SCOPED_TRACE("a second search stops the first and ignores its best move");
        game.addMove(QStringLiteral("Qd5"));
        recorder->mark();
        engine->startAnalysis();
        expectLinesOn(game.position());
        const QList<QString> dialogue = recorder->dialogue();
        ASSERT_GE(dialogue.size(), 4);
        // The new position goes out only after the bestmove that answers stop. Otherwise the late
        // result of the first search could be taken for one of the second.
        EXPECT_EQ(dialogue.at(0), "-->stop");
        EXPECT_TRUE(dialogue.at(1).startsWith(QLatin1String("   bestmove ")));
        EXPECT_EQ(dialogue.at(2), QStringLiteral("-->") + game.uciGameString());
        EXPECT_EQ(dialogue.at(3), "-->go infinite");
        EXPECT_TRUE(recorder->bestMoves.isEmpty());
        EXPECT_TRUE(recorder->invalidMoves.isEmpty());
    }
    {
        SCOPED_TRACE("three lines while thinking");
        recorder->mark();
        // White's king has three moves after Qd5, to e2, f1 and f2, so there can be three lines
        // and no more. The option waits until the search has ended; the position is unchanged and
        // isn't sent again.
        engine->setLines(3);
        ASSERT_TRUE(waitUntil([&] {
            for (const Analysis &line : recorder->lines) {
                if (line.lineIndex() == 3)
                    return true;
            }
            return false;
        }));
        const QList<QString> dialogue = recorder->dialogue();
        ASSERT_GE(dialogue.size(), 4);
        EXPECT_EQ(dialogue.at(0), "-->stop");
        EXPECT_TRUE(dialogue.at(1).startsWith(QLatin1String("   bestmove ")));
        EXPECT_EQ(dialogue.at(2), "-->setoption name MultiPV value 3");
        EXPECT_EQ(dialogue.at(3), "-->go infinite");
        EXPECT_EQ(engine->state(), Engine::Thinking);
        for (const Analysis &line : recorder->lines)
            EXPECT_LE(line.lineIndex(), 3);
        EXPECT_TRUE(recorder->bestMoves.isEmpty());
    }
    {
        SCOPED_TRACE("a restriction without a position line");
        const Move only = game.position().parseMove(QStringLiteral("Kf1"));
        engine->setLines(1);
        // Going back to one line changes the running search too. It is awaited before the mark, so
        // that the record starts with the exchange of the restriction.
        waitUntil([&] { return recorder->transcriptHas(QStringLiteral("-->setoption name MultiPV value 1")); });
        recorder->mark();
        engine->setSearchMoves(only.toAlgebraic());
        ASSERT_TRUE(waitUntil([&] { return recorder->lines.size() >= 2; }));
        const QList<QString> dialogue = recorder->dialogue();
        ASSERT_GE(dialogue.size(), 3);
        EXPECT_EQ(dialogue.at(0), "-->stop");
        EXPECT_EQ(dialogue.at(2), QStringLiteral("-->go infinite searchmoves ") + only.toAlgebraic());
        EXPECT_EQ(engine->searchMoves(), only.toAlgebraic());
        for (const Analysis &line : recorder->lines) {
            EXPECT_EQ(line.move(), only);
            EXPECT_EQ(line.legalMoves(), 1);
        }
    }
    {
        SCOPED_TRACE("a mated position sends nothing");
        game.setStartingBoard(Board(QString::fromLatin1(mated)));
        recorder->mark();
        engine->startAnalysis();
        ASSERT_TRUE(waitUntil([&] { return recorder->dialogue().size() >= 2; }));
        // Stop and its bestmove are the two lines expected. Events are processed a little longer,
        // since a position or go sent late would otherwise go unnoticed.
        processEvents(300);
        const QList<QString> dialogue = recorder->dialogue();
        ASSERT_EQ(dialogue.size(), 2);
        EXPECT_EQ(dialogue.at(0), "-->stop");
        EXPECT_EQ(engine->state(), Engine::Ready);
        EXPECT_TRUE(recorder->invalidMoves.isEmpty());
    }
}

TEST_P(RealSession, PlaysTimedSearchesAndPonders)
{
    Game game;
    startWith(&game);
    engine->setPonderingEnabled(true);
    ASSERT_TRUE(engine->isPonderingEnabled());
    {
        SCOPED_TRACE("a timed search and a promotion");
        game.setStartingBoard(Board(QString::fromLatin1(promotion)));
        recorder->mark();
        engine->startThinking(QStringLiteral("movetime 200"));
        waitForBestMove();
        const Move move = recorder->bestMoves.first();
        EXPECT_TRUE(move.isPromotion());
        // The pawn takes the rook on b8 and becomes a queen, which the fifth character says.
        EXPECT_EQ(move.toAlgebraic(), "a7b8q");
        EXPECT_EQ(engine->state(), Engine::Ready);
        EXPECT_EQ(Services::resourceMonitor()->threadsUsed(), 0);
    }
    {
        SCOPED_TRACE("ponder hit");
        game.setStartingBoard(Board(QString::fromLatin1(startFen)));
        const Move reply = thinkForPonder(game);
        ASSERT_TRUE(reply.isLegal()) << "the engine named no reply to ponder on";
        recorder->mark();
        // The ponder search looks at the position after the expected reply, although the game
        // doesn't hold that reply yet. The position line sent to the engine therefore ends with
        // it.
        engine->ponder(QStringLiteral("wtime 4000 btime 4000"));
        ASSERT_TRUE(waitUntil([&] { return engine->isPondering() && !recorder->lines.isEmpty(); }));
        // Lines of the ponder search start with the expected reply.
        EXPECT_EQ(recorder->lines.first().move(), reply);
        EXPECT_TRUE(recorder->dialogue().at(0).endsWith(QStringLiteral(" ") + reply.toAlgebraic()));
        // The reply is added to the game before stopPondering is told of it. On a hit the running
        // search goes on after ponderhit, so the empty string asks for no new one.
        game.addMove(reply);
        engine->stopPondering(reply, QString());
        ASSERT_TRUE(waitUntil([&] { return recorder->transcriptHas(QStringLiteral("-->ponderhit")); }));
        EXPECT_EQ(engine->state(), Engine::Thinking);
        waitForBestMove();
        EXPECT_TRUE(game.position().isMoveValid(recorder->bestMoves.first()));
    }
    {
        SCOPED_TRACE("ponder miss with a new search");
        const Move reply = thinkForPonder(game);
        ASSERT_TRUE(reply.isLegal());
        recorder->mark();
        engine->ponder(QStringLiteral("wtime 4000 btime 4000"));
        ASSERT_TRUE(waitUntil([&] { return engine->isPondering() && !recorder->lines.isEmpty(); }));
        Move other;
        for (const Move move : game.position().moveList()) {
            if (move != reply) {
                other = move;
                break;
            }
        }
        game.addMove(other);
        engine->stopPondering(other, QStringLiteral("movetime 200"));
        waitForBestMove();
        ASSERT_EQ(recorder->bestMoves.size(), 1);
        EXPECT_TRUE(game.position().isMoveValid(recorder->bestMoves.first()));
        const QList<QString> dialogue = recorder->dialogue();
        const qsizetype stop = dialogue.indexOf(QStringLiteral("-->stop"));
        ASSERT_GE(stop, 0);
        // Between stop and the new position stands the bestmove of the ponder search. It isn't
        // reported, which is why exactly one best move has arrived.
        EXPECT_EQ(dialogue.at(stop + 2), QStringLiteral("-->") + game.uciGameString());
        EXPECT_EQ(dialogue.at(stop + 3), "-->go movetime 200");
    }
    {
        SCOPED_TRACE("ponder miss without a new search gives no best move");
        ASSERT_TRUE(thinkForPonder(game).isLegal());
        recorder->mark();
        engine->ponder(QStringLiteral("infinite"));
        ASSERT_TRUE(waitUntil([&] { return engine->isPondering() && !recorder->lines.isEmpty(); }));
        // An empty Move is no hit, and without a search string nothing new starts, so the engine
        // goes back to Ready. The extra time below gives a wrongly reported best move the chance
        // to show.
        engine->stopPondering(Move(), QString());
        ASSERT_TRUE(waitUntil([&] { return recorder->dialogue().last().startsWith(QLatin1String("   bestmove")); }));
        processEvents(100);
        EXPECT_TRUE(recorder->bestMoves.isEmpty());
        EXPECT_TRUE(recorder->invalidMoves.isEmpty());
        EXPECT_EQ(engine->state(), Engine::Ready);
    }
}

TEST_P(RealSession, SwitchesZerez960ThreadsAndPauses)
{
    Game game;
    game.setStartingBoard(Board(QString::fromLatin1(zerez960)));
    ASSERT_TRUE(game.startingPosition().zerez960);
    startWith(&game);
    const QString on = QStringLiteral("-->setoption name UCI_Chess960 value true");
    const QString off = QStringLiteral("-->setoption name UCI_Chess960 value false");
    int threads = 0;
    {
        SCOPED_TRACE("a Zerez960 game");
        recorder->mark();
        engine->startAnalysis();
        expectLinesOn(game.position());
        // The option is sent before the first search and isn't repeated for the second, hence one
        // occurrence against two go lines.
        engine->startAnalysis();
        waitUntil([&] { return recorder->transcript().count(QStringLiteral("-->go infinite")) >= 2; });
        EXPECT_EQ(recorder->transcript().count(on), 1);
        EXPECT_LT(recorder->transcript().indexOf(on), recorder->transcript().indexOf(QStringLiteral("-->go infinite")));
    }
    {
        SCOPED_TRACE("a standard game after it");
        Game standard;
        engine->setGame(&standard);
        recorder->mark();
        engine->startAnalysis();
        expectLinesOn(standard.position());
        EXPECT_EQ(recorder->transcript().count(off), 1);
        EXPECT_EQ(recorder->transcript().count(on), 0);
        // The session works on the game it was pointed to, so it gets the outer one back before
        // the local game goes out of scope.
        engine->setGame(&game);
        engine->stop();
        waitUntil([&] { return engine->state() == Engine::Ready; });
    }
    {
        SCOPED_TRACE("threads");
        recorder->mark();
        // A count other than the default, which for our engine follows the processors it may use.
        threads = engine->threads() == 2 ? 1 : 2;
        engine->setThreads(threads);
        ASSERT_TRUE(waitUntil([&] { return !recorder->resources.isEmpty(); }));
        EXPECT_EQ(recorder->resources.first().threads(), threads);
        EXPECT_EQ(engine->threads(), threads);
        EXPECT_TRUE(recorder->transcriptHas(QStringLiteral("-->setoption name Threads value %1").arg(threads)));
        EXPECT_EQ(engine->resources().hash(), 128);
    }
    if (engine->engineData().supportsFeature(EngineData::PauseEngine)) {
        SCOPED_TRACE("pause and continue");
        Game standard;
        engine->setGame(&standard);
        recorder->mark();
        engine->startAnalysis();
        expectLinesOn(standard.position(), 1);
        EXPECT_EQ(Services::resourceMonitor()->threadsUsed(), threads);
        engine->setPaused(true);
        EXPECT_TRUE(engine->isPaused());
        EXPECT_FALSE(engine->isBusy());
        // A paused session counts as not busy and gives its threads back, though its search can
        // still be continued.
        EXPECT_EQ(Services::resourceMonitor()->threadsUsed(), 0);
        // Lines already on their way are let through before the mark, so that those awaited below
        // come from the continued search. That search begins with continue, without a new position
        // or go before it.
        processEvents(300);
        recorder->mark();
        engine->setPaused(false);
        EXPECT_EQ(engine->state(), Engine::Thinking);
        ASSERT_TRUE(waitUntil([&] { return !recorder->lines.isEmpty(); }));
        EXPECT_EQ(recorder->dialogue().first(), "-->continue");
    }
}

// The names are set here because GoogleTest allows neither blanks nor dots in them, and the second
// label has both. Each engine after the first is called DeepTorvex, so a third one would need a
// name of its own.
INSTANTIATE_TEST_SUITE_P(Engines, RealSession,
    testing::Values(RealEngine {"Stockfish", &enginetest::stockfishPath},
        RealEngine {"Deep TORVEX 15.4", &enginetest::deepEnginePath}),
    [](const testing::TestParamInfo<RealEngine> &test) { return test.index == 0 ? "Stockfish" : "DeepTorvex"; });

} // namespace

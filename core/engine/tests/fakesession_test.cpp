// Sessions with the scripted engine: what a real engine will not do on demand.
#include "enginetestsupport.h"
#include "sessionrecorder.h"

#include "configuration.h"
#include "log.h"
#include "paths.h"
#include "resourcemonitor.h"
#include "services.h"

#include "game.h"

#include <gtest/gtest.h>

using enginetest::fakeEnginePath;
using enginetest::processEvents;
using enginetest::waitUntil;
using enginetest::setFakeMode;

namespace {

// A variable of the fake engine, set for the children started while it lives.
class FakeVariable
{
public:
    // Keeps the pointer and not a copy, so the name must outlive the object, as a string literal
    // does. The destructor unsets the variable and does not bring back an earlier value.
    FakeVariable(const char *name, const QString &value)
        : m_name(name)
    {
        qputenv(name, value.toUtf8());
    }
    ~FakeVariable() { qunsetenv(m_name); }

private:
    const char *m_name;
};

// Each test gets a fresh fixture with a game, one session at a time and its recorder. TearDown
// runs before the members are destroyed, so a session may still be alive while the settings are
// put back.
class FakeSession : public testing::Test
{
protected:
    void SetUp() override
    {
        Services::configuration()->setValue(Configuration::engineLogging, true);
    }

    void TearDown() override
    {
        // The time-outs are static and thus shared by all sessions; left short, they would also
        // apply to the tests that follow.
        Engine::setReplyTimeouts(0, 0);
        setFakeMode(QStringLiteral("normal"));
        Services::configuration()->setValue(Configuration::engineLogging, false);
    }

    // A started session of the fake engine in that mode, following game.
    void start(const QString &mode, const QString &bestMove = QStringLiteral("e2e4"), bool waitForReady = true)
    {
        // The child takes over the environment when it starts, so the mode has to be set before
        // run(). A failed assertion in this helper leaves only the helper; the calling test goes
        // on.
        setFakeMode(mode, bestMove);
        engine = newSession(fakeEnginePath(), QStringLiteral("Fake"));
        recorder = std::make_unique<Recorder>(engine.get());
        engine->setGame(&game);
        ASSERT_TRUE(engine->run());
        if (waitForReady) {
            ASSERT_TRUE(waitUntil([&] { return engine->isReady() && engine->state() == Engine::Ready; }));
        }
    }

    // Looks for the text anywhere in a message, over the one log that the whole program shares.
    bool logged(const QString &part) const
    {
        for (const QString &line : Services::log()->messages()) {
            if (line.contains(part))
                return true;
        }
        return false;
    }

    // Members are destroyed from the last to the first: the recorder goes before the engine it was
    // given, and the engine before the game it follows.
    Game game;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Recorder> recorder;
};

TEST_F(FakeSession, AnEngineThatCrashesInMidSearchHasExited)
{
    start(QStringLiteral("crash-on-go"));
    // In this mode the child prints one info line and aborts, so it ends with the search open and
    // no best move may be reported.
    engine->startThinking(QStringLiteral("movetime 100"));
    ASSERT_TRUE(waitUntil([&] { return recorder->exits > 0; }));
    processEvents(200);
    EXPECT_EQ(recorder->exits, 1);
    EXPECT_FALSE(engine->isRunning());
    EXPECT_FALSE(engine->isReady());
    EXPECT_TRUE(recorder->bestMoves.isEmpty());
}

TEST_F(FakeSession, AnEngineThatHangsBeforeAReplyIsClosed)
{
    // Short time-outs; only this test sets them, as a loaded machine may well take longer.
    Engine::setReplyTimeouts(2000, 1000);
    // Pairs a mode with the reply that the engine withholds in it: "silent" never answers "uci",
    // while "no-readyok" identifies itself and then ignores "isready".
    struct HangCase
    {
        const char *mode;
        const char *reply;
    };
    for (const HangCase c : {HangCase {"silent", "uciok"}, HangCase {"no-readyok", "readyok"}}) {
        SCOPED_TRACE(c.mode);
        // The session cannot become ready in these modes, so start() must not wait for it.
        start(QString::fromLatin1(c.mode), QStringLiteral("e2e4"), false);
        ASSERT_TRUE(waitUntil([&] { return recorder->exits > 0; }));
        EXPECT_EQ(recorder->ready, 0);
        EXPECT_FALSE(engine->isRunning());
        // The log message is expected to name the missing reply in quotes, for instance "uciok".
        EXPECT_TRUE(logged(QStringLiteral("\"%1\"").arg(QLatin1String(c.reply))));
        // Lines sent now are dropped; nothing is emitted again.
        engine->startAnalysis();
        processEvents(200);
        EXPECT_EQ(recorder->exits, 1);
    }

    SCOPED_TRACE("no best move after stop");
    // This mode answers "uci" and "isready" as usual, so here start() can wait until the session
    // is ready.
    start(QStringLiteral("no-bestmove"));
    engine->startAnalysis();
    // A running search never times out.
    processEvents(2500);
    // The 2500 ms just passed are longer than both time-outs set above, yet the session is still
    // searching.
    EXPECT_EQ(engine->state(), Engine::Thinking);
    EXPECT_EQ(recorder->exits, 0);
    // From here on a best move is due, and as the mode ignores "stop", the session has to give up
    // by itself.
    engine->stop();
    ASSERT_TRUE(waitUntil([&] { return recorder->exits > 0; }));
    EXPECT_TRUE(logged(QStringLiteral("\"bestmove\"")));
    EXPECT_FALSE(engine->isRunning());
}

TEST_F(FakeSession, ReportsBestMovesThatAreNoMoves)
{
    // The text is what the engine prints after "bestmove". Of the other two exactly one is set:
    // what is reported as invalid, or the move that is understood.
    struct BestMoveCase
    {
        const char *text;
        const char *invalid;
        const char *move;
    };
    // White's pawn on a7 can promote on the empty a8, which the cases beginning with "a7" need.
    const char *const promotion = "8/P6k/8/8/8/8/8/K7 w - - 0 50";
    const char *const startFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    // The empty text makes a bare "bestmove" line, reported as "?". The capital in "a7a8Q" is
    // accepted and comes back as "a7a8q".
    for (const BestMoveCase c : {BestMoveCase {"e2e5", "e2e5", nullptr}, BestMoveCase {"", "?", nullptr},
             BestMoveCase {"0000", "0000", nullptr}, BestMoveCase {"--", "--", nullptr},
             BestMoveCase {"e2e4 ponder e7e5", nullptr, "e2e4"}, BestMoveCase {"a7a8Q", nullptr, "a7a8q"},
             BestMoveCase {"a7a8n", nullptr, "a7a8n"}}) {
        SCOPED_TRACE(c.text);
        game.setStartingBoard(Board(QString::fromLatin1(QByteArray(c.text).startsWith("a7") ? promotion : startFen)));
        start(QStringLiteral("normal"), QString::fromLatin1(c.text));
        // On for every case, so that a missing expected reply below is due to the engine's text
        // and not to this setting.
        engine->setPonderingEnabled(true);
        engine->startThinking(QStringLiteral("movetime 10"));
        // Either list ends the wait, so a case that goes to the wrong one fails at the checks
        // below and not by running out of time.
        ASSERT_TRUE(waitUntil(
            [&] { return !recorder->bestMoves.isEmpty() || !recorder->invalidMoves.isEmpty(); }));
        EXPECT_EQ(engine->state(), Engine::Ready);
        if (c.invalid) {
            EXPECT_EQ(recorder->invalidMoves, QList<QString>({QString::fromLatin1(c.invalid)}));
            EXPECT_TRUE(recorder->bestMoves.isEmpty());
        } else {
            ASSERT_EQ(recorder->bestMoves.size(), 1);
            EXPECT_EQ(recorder->bestMoves.first().toAlgebraic(), QString::fromLatin1(c.move));
        }
        // Only "e2e4 ponder e7e5" names a reply, so it alone may leave a legal one.
        EXPECT_EQ(engine->expectedReply().isLegal(), QByteArray(c.text).contains("ponder"));
    }
}

TEST_F(FakeSession, SurvivesGarbage)
{
    start(QStringLiteral("garbage"));
    // The garbage holds an "id name" line without a name before the proper one; the proper name
    // has to win.
    EXPECT_EQ(engine->engineData().originalName(), "Fake Engine 1.0");
    EXPECT_TRUE(engine->engineData().hasOption(QStringLiteral("Hash")));
    // The line that puts the type before the name must not create an option.
    EXPECT_FALSE(engine->engineData().hasOption(QStringLiteral("Broken")));
    // Caused by the line of 2 * 1024 * 1024 + 17 characters that is printed before "uciok".
    EXPECT_TRUE(logged(QStringLiteral("longer than")));
    engine->startThinking(QStringLiteral("movetime 10"));
    ASSERT_TRUE(waitUntil([&] { return !recorder->bestMoves.isEmpty(); }));
    EXPECT_EQ(recorder->bestMoves.first().toAlgebraic(), "e2e4");
    EXPECT_TRUE(recorder->invalidMoves.isEmpty());
    // Some of the broken info lines may still be reported, but only with the move e2e4; the line
    // whose moves start with "--" must not get through.
    for (const Analysis &line : recorder->lines)
        EXPECT_EQ(line.move().toAlgebraic(), "e2e4");
    // After its best move the engine leaves "info depth 9" without a line end; this must not
    // disturb the idle session.
    processEvents(100);
    EXPECT_TRUE(engine->isReady());
    EXPECT_EQ(recorder->exits, 0);
}

TEST_F(FakeSession, WritesOnlyWhatTheEngineNeeds)
{
    start(QStringLiteral("normal"));
    recorder->mark();
    // Not busy: no stop. Unknown options and unchanged values: no setoption.
    engine->stop();
    engine->setOption(QStringLiteral("Contempt"), 10);
    // The session has this value already, although the fake engine announces a default of 16, so
    // nothing is written.
    engine->setOption(QStringLiteral("Hash"), 128);
    engine->setThreads(3);
    // The option is a button, so its line carries no value.
    engine->setOption(QStringLiteral("Clear Hash"), QVariant());
    // The engine answers its lines in order, so its "readyok" shows that everything written before
    // has been read.
    engine->send(QStringLiteral("isready"));
    ASSERT_TRUE(waitUntil([&] { return recorder->transcriptHas(QStringLiteral("   readyok")); }));
    EXPECT_EQ(recorder->dialogue(), QList<QString>({"-->setoption name Threads value 3",
                                        "-->setoption name Clear Hash", "-->isready"}));
    // Only the change of the thread count is reported; the other calls add no entry.
    ASSERT_EQ(recorder->resources.size(), 1);
    EXPECT_EQ(recorder->resources.first().threads(), 3);
    EXPECT_EQ(engine->threads(), 3);

    // A restriction is the root move count.
    recorder->mark();
    engine->startAnalysis(QStringLiteral("e2e4 d2d4"));
    ASSERT_TRUE(waitUntil([&] { return !recorder->lines.isEmpty(); }));
    EXPECT_EQ(recorder->dialogue().last(), "-->go infinite searchmoves e2e4 d2d4");
    EXPECT_EQ(recorder->lines.first().legalMoves(), 2);
    EXPECT_TRUE(engine->isPositionChanged() == false);
}

TEST_F(FakeSession, PondersOnAPositionWithoutMoveList)
{
    // A null move on the game's path makes its position line a bare position.
    game.addMove(QStringLiteral("e4"));
    game.addMove(QStringLiteral("--"));
    // The null move has given the turn back to White, so d2d4 is a legal best move and d7d5
    // Black's reply to it.
    start(QStringLiteral("normal"), QStringLiteral("d2d4 ponder d7d5"));
    engine->setPonderingEnabled(true);
    engine->startThinking(QStringLiteral("movetime 10"));
    ASSERT_TRUE(waitUntil([&] { return !recorder->bestMoves.isEmpty(); }));
    // The best move has to be on the board first, as pondering starts from the position after it
    // and adds the expected reply.
    game.addMove(recorder->bestMoves.first());
    recorder->mark();
    engine->ponder(QStringLiteral("infinite"));
    ASSERT_TRUE(waitUntil([&] { return engine->isPondering(); }));
    const QString position = game.uciGameString();
    // The expected text below adds its own " moves " and would be wrong for a position that
    // already had a move list.
    ASSERT_FALSE(position.contains(QLatin1String(" moves ")));
    EXPECT_EQ(recorder->dialogue(),
        QList<QString>({QStringLiteral("-->") + position + QStringLiteral(" moves d7d5"), "-->go ponder infinite"}));
}

TEST_F(FakeSession, SwitchesToZerez960BeforeTheEngineHasAnnouncedItsOptions)
{
    // King and rooks are not on their usual squares, so the engine has to be told about the
    // variant.
    game.setStartingBoard(Board(QStringLiteral("nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKRN w KQkq - 0 1")));
    start(QStringLiteral("normal"), QStringLiteral("e2e4"), false);
    // Called while the engine may not have sent its options yet; the search has to wait until they
    // are known, or the variant option could not be set first.
    engine->startAnalysis();
    ASSERT_TRUE(waitUntil([&] { return engine->isBusy(); }));
    const QList<QString> dialogue = recorder->dialogue();
    const qsizetype option = dialogue.indexOf(QStringLiteral("-->setoption name UCI_Chess960 value true"));
    ASSERT_GE(option, 0);
    // Had the search never been written, indexOf would give -1 and this check would fail too.
    EXPECT_LT(option, dialogue.indexOf(QStringLiteral("-->go infinite")));
}

TEST_F(FakeSession, ReadsOnlyTheLinesItAskedFor)
{
    // One line asked for: the second line is dropped; lines without moves count only in the
    // statistics; the engine's info strings are kept.
    const FakeVariable info("FAKE_UCI_INFO",
        QStringLiteral("info string hello|info depth 3 multipv 2 score cp 5 pv d2d4|info depth 4 nodes 5000 time 2000"
                       "|info depth 4 currmovenumber 3 currmove g1f3|info depth 4 multipv 1 score cp 7 pv e2e4 e7e5"));
    start(QStringLiteral("normal"));
    engine->startThinking(QStringLiteral("movetime 10"));
    ASSERT_TRUE(waitUntil([&] { return !recorder->bestMoves.isEmpty(); }));
    ASSERT_EQ(recorder->lines.size(), 1);
    const Analysis &line = recorder->lines.first();
    EXPECT_EQ(line.move().toAlgebraic(), "e2e4");
    EXPECT_EQ(line.depth(), 4);
    EXPECT_EQ(line.evaluation(), 7);
    // The starting position has 20 legal moves, and the search was not restricted.
    EXPECT_EQ(line.legalMoves(), 20);
    // Built from two info lines: time 2000 gives "0:02", depth 4 the "/4", move number 3 of 20 the
    // "3/20", and g1f3 becomes "1.Nf3". The engine sent no speed, so it is worked out: 5000 nodes
    // in 2 seconds are 2.5K per second.
    EXPECT_TRUE(recorder->statistics.contains(QStringLiteral("0:02/4, 3/20: 1.Nf3, 5K nodes (2.5K nps)")))
        << recorder->statistics.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(engine->engineData().infoStrings(), QList<QString>({QStringLiteral("hello")}));
}

TEST_F(FakeSession, EmptiesTheBookFileOfKomodoNineBeforeASearch)
{
    const FakeVariable options(
        "FAKE_UCI_OPTIONS", QStringLiteral("option name Book File type string default komodo.bin"));
    // Ends in a blank because the value that follows is empty.
    const QString emptied = QStringLiteral("-->setoption name Book File value ");
    // Only a name with "Komodo" in this spelling and version 9 gets the line: "Komodo 8" fails by
    // its number, "komodo 9" by its small letter.
    for (const auto &[name, count] : {std::pair {"Komodo 9.02", 1}, std::pair {"Komodo 8", 0}, std::pair {"komodo 9", 0}}) {
        SCOPED_TRACE(name);
        const FakeVariable own("FAKE_UCI_NAME", QString::fromLatin1(name));
        start(QStringLiteral("normal"));
        // Once: the second search finds the value empty already.
        engine->startAnalysis();
        ASSERT_TRUE(waitUntil([&] { return !recorder->lines.isEmpty(); }));
        // The first search is still open, since an infinite one ends only on "stop"; both "go"
        // lines must show up in the transcript.
        engine->startAnalysis();
        ASSERT_TRUE(waitUntil([&] { return recorder->transcript().count(QStringLiteral("-->go infinite")) == 2; }));
        EXPECT_EQ(recorder->transcript().count(emptied), count);
        if (count > 0) {
            EXPECT_LT(recorder->transcript().indexOf(emptied),
                recorder->transcript().indexOf(QStringLiteral("-->go infinite")));
        }
    }
}

TEST_F(FakeSession, CountsThreadsOfItsThreadOptionAndNoneOfARemoteEngine)
{
    // There is no option called plain "Threads" here, so setThreads() has to find "Core Threads"
    // for its value.
    const FakeVariable options("FAKE_UCI_OPTIONS",
        QStringLiteral("option name Core Threads type spin default 1 min 1 max 8"
                       "|option name Hash type spin default 16 min 1 max 1024"));
    start(QStringLiteral("normal"));
    recorder->mark();
    engine->setThreads(4);
    engine->send(QStringLiteral("isready"));
    ASSERT_TRUE(waitUntil([&] { return recorder->transcriptHas(QStringLiteral("   readyok")); }));
    EXPECT_TRUE(recorder->transcriptHas(QStringLiteral("-->setoption name Core Threads value 4")));
    EXPECT_EQ(engine->threads(), 4);
    ASSERT_EQ(recorder->resources.size(), 1);
    EXPECT_EQ(recorder->resources.first().threads(), 4);
    engine->startAnalysis();
    ASSERT_TRUE(waitUntil([&] { return !recorder->lines.isEmpty(); }));
    EXPECT_EQ(Services::resourceMonitor()->threadsUsed(), 4);
    EXPECT_EQ(Services::resourceMonitor()->memoryUsed(), 128);
    // The recorder was given a pointer to the engine, so it goes first. Ending the session has to
    // give its threads back to the monitor.
    recorder.reset();
    engine.reset();
    EXPECT_EQ(Services::resourceMonitor()->threadsUsed(), 0);

    // Put together by hand because start() has no way to mark an engine as remote.
    EngineData remote;
    remote.setExecutable(fakeEnginePath());
    remote.setLabel(QStringLiteral("Remote"));
    remote.setRemote(true);
    engine = std::make_unique<Engine>(remote);
    recorder = std::make_unique<Recorder>(engine.get());
    engine->setGame(&game);
    ASSERT_TRUE(engine->run());
    engine->setThreads(4);
    engine->startAnalysis();
    ASSERT_TRUE(waitUntil([&] { return !recorder->lines.isEmpty(); }));
    EXPECT_TRUE(engine->isBusy());
    // The remote engine is searching with 4 threads requested, but the monitor counts only what
    // this machine spends.
    EXPECT_EQ(Services::resourceMonitor()->threadsUsed(), 0);
}

TEST_F(FakeSession, NumbersTheTranscriptsOfOneLabelAndKeepsThoseOfEndedSessions)
{
    // Only letters, digits, blanks, "_" and "-" of the label reach the file name.
    const QString label = QStringLiteral("Transcript: a/b");
    // Without ":" and "/", "Transcript: a/b" becomes "Transcript ab".
    const QString base = Paths::logDirectory() + QStringLiteral("/Transcript ab");
    auto first = newSession(fakeEnginePath(), label);
    auto second = newSession(fakeEnginePath(), label);
    EXPECT_EQ(first->logFile(), base + QStringLiteral(".log"));
    EXPECT_EQ(second->logFile(), base + QStringLiteral("1.log"));

    // The transcript of an ended session stays, and so does its name.
    ASSERT_TRUE(first->run());
    // The file must hold the whole greeting before the session ends, as it is read again further
    // down.
    ASSERT_TRUE(waitUntil([&] { return enginetest::readLines(first->logFile()).contains(QStringLiteral("   uciok")); }));
    first.reset();
    auto third = newSession(fakeEnginePath(), label);
    // The number is 2 although the first session is gone: its plain name stays taken, or the new
    // session would overwrite the transcript.
    EXPECT_EQ(third->logFile(), base + QStringLiteral("2.log"));
    EXPECT_TRUE(enginetest::readLines(base + QStringLiteral(".log")).contains(QStringLiteral("   uciok")));

    // Switched off, a session gives its name back; switched on again it takes the first free one.
    AbstractConfiguration *configuration = Services::configuration();
    // With monitoring on, the sessions that already exist react to the change of the setting; it
    // is switched off again at the end because all tests share the configuration.
    configuration->monitor(Configuration::engineLogging, true);
    configuration->setValue(Configuration::engineLogging, false);
    EXPECT_FALSE(second->isLoggingEnabled());
    EXPECT_FALSE(third->isLoggingEnabled());
    configuration->setValue(Configuration::engineLogging, true);
    // Both numbers were given back and are free again, while the plain name still belongs to the
    // ended session, so the search for a free name ends at 1 and then at 2.
    EXPECT_EQ(second->logFile(), base + QStringLiteral("1.log"));
    EXPECT_EQ(third->logFile(), base + QStringLiteral("2.log"));
    configuration->monitor(Configuration::engineLogging, false);
}

} // namespace

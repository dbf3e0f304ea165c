// The rules of an engine match on a core application, without a widget: the title and the score
// across colour swaps, illegal and late moves, the move comments and pausing without engines, and
// a match of the scripted engines to its end.
#include "matchcontroller.h"

#include <servicestestsupport.h>

#include <bookinterface.h>
#include <clocks.h>
#include <configuration.h>
#include <database.h>
#include <databasefactory.h>
#include <engine.h>
#include <formatpgn.h>
#include <movedata.h>
#include <paths.h>
#include <services.h>
#include <timecontrol.h>

#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

class MatchControllerTest : public ::testing::Test
{
protected:
    static Match twoLabels(int games, bool swap)
    {
        Match match;
        EngineData a;
        a.setLabel(QStringLiteral("A"));
        EngineData b;
        b.setLabel(QStringLiteral("B"));
        match.setEngine(White, a);
        match.setEngine(Black, b);
        match.setTotalGames(games);
        match.setSwapColors(swap);
        match.setTimeControl(QStringLiteral("300"));
        match.setEvent(QStringLiteral("Test match"));
        return match;
    }
    static QList<Game> storedEngineGames()
    {
        std::unique_ptr<Database> database(DatabaseFactory::database(Paths::databasePath(Paths::EngineGames)));
        QList<Game> games;
        if (!database || !database->open())
            return games;
        for (int i = 1; i <= database->size(); ++i)
            games << database->game(i);
        return games;
    }
    void startGame()
    {
        play.m_match.nextGame();
        game = play.m_match.position(-1);
    }
    void setMatch(const Match &match)
    {
        play.m_match = match;
        play.updateTitle();
    }
    // Plays game number `number` of the match to `result` without engines.
    void finish(int number, Result result)
    {
        while (play.m_match.currentGame() < number)
            play.m_match.nextGame();
        game = play.m_match.position(-1);
        play.gameFinished(result);
    }
    // A best move from nobody: a late report of an engine no longer asked.
    void lateMove(Move move) { play.onEngineMove(move); }
    // The comment written after `san` when the mover's clock went from `startMs` to `leftMs`.
    QString commentAfter(const QString &san, const QString &info, int startMs, int leftMs)
    {
        const Board before = game.position();
        Analysis line;
        line.fromString(info, before);
        play.m_thinkStartMs = startMs;
        clocks.setTime(before.sideToMove(), leftMs);
        game.addMove(san);
        play.setComment(line);
        return game.comment();
    }
    void deliverMove(Color color, Move move)
    {
        play.m_awaitedMove = color;
        play.onMove(move);
    }
    // Engines that run no program: their searches go nowhere, the test gives their moves.
    void idleEngines(const Match &match)
    {
        for (const Color color : {White, Black})
            play.m_engines[MatchController::slot(color)] = new Engine(match.engine(color), &play);
    }
    void tryBook() { play.tryBook(); }
    void askEngine() { play.startEngine(); }
    void nextMove() { play.nextMove(); }
    bool bookAsked() const { return play.m_bookTimeout->isActive(); }
    void endBookWait() { play.m_bookTimeout->stop(); }
    int bookMisses(Color color) const { return play.m_bookMisses[MatchController::slot(color)]; }
    Color awaitedMove() const { return play.m_awaitedMove; }
    void forgetAwaitedMove() { play.m_awaitedMove = NoColor; }
    // Both engines evaluated the last two plies with this line.
    void evaluated(const Analysis &line)
    {
        for (EvaluationHistory &history : play.m_evaluations) {
            history.clear();
            history.add(0, line);
            history.add(1, line);
        }
    }
    static void set(Configuration::Key key, const QVariant &value) { Services::configuration()->setValue(key, value); }
    // The scripted engine, which plays the moves of the game given.
    static EngineData scripted(const QString &label, const QString &game)
    {
        qputenv("FAKE_UCI_MODE", "normal");
        qputenv("FAKE_UCI_MOVES", game.toLatin1());
        EngineData data;
        data.setExecutable(QStringLiteral(FAKE_ENGINE_PATH));
        data.setLabel(label);
        return data;
    }
    void TearDown() override
    {
        qunsetenv("FAKE_UCI_MODE");
        qunsetenv("FAKE_UCI_MOVES");
    }

    servicestest::TemporaryRoots roots;
    Clocks clocks;
    Game game;
    MatchController play {game, &clocks};
};

TEST_F(MatchControllerTest, TitleCountsTheFirstEngineAcrossColourSwaps)
{
    QSignalSpy titles(&play, &MatchController::titleChanged);
    setMatch(twoLabels(6, true));
    EXPECT_EQ(titles.last().at(0).toString(), QStringLiteral("A - B 0:0"));
    finish(1, Draw);
    EXPECT_EQ(play.title(), QStringLiteral("A - B 0.5:0.5 (=1)"));
    // Game 2: A plays Black; Black's win is A's.
    finish(2, BlackWins);
    EXPECT_EQ(play.title(), QStringLiteral("A - B 1.5:0.5 (+1=1)"));
    finish(3, BlackWins);
    finish(4, BlackWins);
    EXPECT_EQ(titles.last().at(0).toString(), QStringLiteral("A - B 2.5:1.5 (+2-1=1)"));
    // Unfinished (adjudicated without a result) counts, but not in the score.
    finish(5, ResultUnknown);
    EXPECT_EQ(play.results()[ResultUnknown], 1);
    EXPECT_EQ(play.title(), QStringLiteral("A - B 2.5:1.5 (+2-1=1)"));

    const QList<Game> stored = storedEngineGames();
    ASSERT_EQ(stored.size(), 5);
    EXPECT_EQ(stored[1].result(), BlackWins);
    EXPECT_EQ(stored[1].tag(TagRound), QStringLiteral("2"));
    EXPECT_EQ(stored[4].result(), ResultUnknown);
    EXPECT_EQ(stored[0].tag(TagEvent), QStringLiteral("Test match"));
}

TEST_F(MatchControllerTest, AnIllegalMoveForfeitsWithItsNoteAndNoNagAndLateMovesAreIgnored)
{
    setMatch(twoLabels(1, false));
    startGame();
    game.addMove(QStringLiteral("e4"));
    deliverMove(Black, Move::fromAlgebraic(QStringLiteral("e2e4")));
    EXPECT_EQ(game.result(), WhiteWins);
    EXPECT_EQ(game.comment(), QStringLiteral("Illegal move: e2e4"));
    EXPECT_TRUE(game.nags().isEmpty());
    EXPECT_EQ(play.title(), QStringLiteral("A - B 1:0 (+1)"));
    // A best move after the end (the answer to "stop") changes nothing and scores nothing.
    lateMove(Move::fromAlgebraic(QStringLiteral("e7e5")));
    EXPECT_EQ(game.plyCount(), 1);
    EXPECT_EQ(play.results().finishedGames(), 1);
    EXPECT_EQ(storedEngineGames().size(), 1);
}

TEST_F(MatchControllerTest, MoveCommentsCarryTimeEvaluationDepthAndClock)
{
    Match match = twoLabels(1, false);
    match.setTimeControl(QStringLiteral("300"));
    setMatch(match);
    clocks.setTimeControl(TimeControl(QStringLiteral("300")));
    set(Configuration::engineMatchEvaluation, 1);
    // Under a minute left: milliseconds; from a minute on: whole seconds.
    EXPECT_EQ(commentAfter(QStringLiteral("e4"), QStringLiteral("info depth 12 score cp 31 time 5250 pv e2e4 e7e5"), 50000, 44750),
        QStringLiteral("[%emt 0:00:05.250] [%eval 31,12]"));
    EXPECT_EQ(commentAfter(QStringLiteral("e5"), QStringLiteral("info depth 9 score cp 20 pv e7e5"), 125250, 120000),
        QStringLiteral("[%emt 0:00:05] [%eval -20,9]"));
    set(Configuration::engineMatchSaveClock, true);
    EXPECT_EQ(commentAfter(QStringLiteral("Nf3"), QStringLiteral("info depth 3 score cp 5 pv g1f3"), 90000, 89000),
        QStringLiteral("[%emt 0:00:01] [%eval 5,3] [%clk 0:01:29]"));
    // A line without moves gives no evaluation, only the clock.
    EXPECT_EQ(commentAfter(QStringLiteral("Nc6"), QStringLiteral("info depth 3 score cp 5"), 90000, 89000),
        QStringLiteral("[%clk 0:01:29]"));
    // Lines as variations: the comment goes after the variation's first move.
    set(Configuration::engineMatchSaveClock, false);
    set(Configuration::engineMatchEvaluation, 2);
    EXPECT_EQ(commentAfter(QStringLiteral("Bb5"), QStringLiteral("info depth 7 score cp 40 pv f1c4 g8f6"), 80000, 79000), QString());
    FormatPgn format;
    format.setMaxLineLength(0);
    const QString pgn = format.saveGame(game);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(\(\s*3\.Bc4 \{\[%emt 0:00:01\] \[%eval 40,7\]\}\s+3\.\.\.Nf6\s*\))"))
                    .match(pgn)
                    .hasMatch())
        << pgn.toStdString();
}

TEST_F(MatchControllerTest, PausingWithIdleEnginesPausesAtOnce)
{
    setMatch(twoLabels(1, false));
    QSignalSpy status(&play, &MatchController::statusChanged);
    QSignalSpy paused(&play, &MatchController::pausedChanged);
    play.setPaused(true);
    play.setPaused(true); // no change
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status.at(0).at(0).value<PlayStatus>(), PlayStatus::Paused);
    ASSERT_EQ(paused.size(), 1);
    EXPECT_TRUE(paused.at(0).at(0).toBool());
    EXPECT_TRUE(play.isPaused());
}

// Two games of the scripted engines with colours swapped, each to Black's mate on the board: the
// games go to the engine-games database as they end, the second game follows the first, and the
// score counts the first engine's win with Black.
TEST_F(MatchControllerTest, ScriptedEnginesPlayAMatchToItsEnd)
{
    const QString mate = QStringLiteral("f2f3 e7e5 g2g4 d8h4");
    Match match;
    match.setEngine(White, scripted(QStringLiteral("A"), mate));
    match.setEngine(Black, scripted(QStringLiteral("B"), mate));
    match.setTotalGames(2);
    match.setSwapColors(true);
    match.setTimeControl(QStringLiteral("60"));
    play.setDelays(0, 0);
    // A view that shows each move at once.
    QObject::connect(&play, &MatchController::movePlayed, &play, &MatchController::moveShown, Qt::QueuedConnection);
    QObject::connect(&clocks, &Clocks::forfeit, &play, &MatchController::flagFell);
    QSignalSpy saved(&play, &MatchController::gameSaved);
    QSignalSpy status(&play, &MatchController::statusChanged);
    play.startMatch(match);
    ASSERT_TRUE(servicestest::processEventsUntil([&saved] { return saved.size() == 2; }, 30000));
    EXPECT_EQ(saved.at(0).at(0).toInt(), 1);
    EXPECT_EQ(saved.at(1).at(0).toInt(), 2);
    EXPECT_EQ(play.title(), QStringLiteral("A - B 1:1 (+1-1)"));
    EXPECT_EQ(status.last().at(0).value<PlayStatus>(), PlayStatus::Stopped) << "the match is over";

    const QList<Game> stored = storedEngineGames();
    ASSERT_EQ(stored.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(stored[i].result(), BlackWins);
        EXPECT_EQ(stored[i].plyCount(), 4);
        EXPECT_EQ(stored[i].tag(TagWhite), i == 0 ? QStringLiteral("A") : QStringLiteral("B"));
        EXPECT_EQ(stored[i].tag(TagRound), QString::number(i + 1));
    }
}

// The book of the engine to move is asked only when it is one of the user's choice, its clock shows
// a second, and before move 10 or while fewer than two answers of this game were empty; an answer
// with moves but none playable is not empty. A book move is played without asking the engine; an
// answer after the time-out, or of the other colour's book, is dropped.
TEST_F(MatchControllerTest, TheBookIsAskedWhileItServes)
{
    Match match = twoLabels(1, false);
    match.setBook(White, QStringLiteral("test:none"));
    match.setBook(Black, QStringLiteral("internal:"));
    match.setTimeControl(QStringLiteral("300"));
    // Nine moves played: White moves at move 10.
    Game start;
    for (const char *san : {"e4", "e5", "Nf3", "Nc6", "Bc4", "Bc5", "c3", "Nf6", "d3", "d6", "O-O", "O-O", "Re1", "a6",
             "Bb3", "Ba7", "h3", "h6"})
        start.addMove(QString::fromLatin1(san));
    match.setPosition(start);
    setMatch(match);
    clocks.setTimeControl(TimeControl(QStringLiteral("300")));
    idleEngines(match);
    startGame();
    ASSERT_EQ(game.moveNumber(), 10);

    auto bookAnswer = [this](const char *san, double playability) {
        MoveDataList moves;
        if (san) {
            MoveData row(game.position().parseMove(QString::fromLatin1(san)));
            row.setPlayability(playability);
            moves.append(row);
        }
        emit play.book(game.sideToMove())->moves(moves);
    };
    // Each row, one move each: White's book answer when it was asked, whether it was asked, the
    // misses after it.
    const struct
    {
        const char *answer;
        double playability;
        bool asked;
        int misses;
        const char *white;
        const char *black;
    } rows[] = {{nullptr, 0, true, 1, "a3", "Kh7"}, {"Nbd2", 0.0, true, 1, "a4", "Kh8"},
        {nullptr, 0, true, 2, "Kh1", "Kg8"}, {nullptr, 0, false, 2, "Kg1", "Kh7"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(game.moveNumber());
        tryBook();
        EXPECT_EQ(bookAsked(), row.asked);
        if (row.asked) {
            EXPECT_EQ(awaitedMove(), NoColor) << "the engine waits for the book";
            bookAnswer(row.answer, row.playability);
        }
        EXPECT_EQ(bookMisses(White), row.misses);
        EXPECT_EQ(awaitedMove(), White) << "the engine is asked";
        deliverMove(White, game.position().parseMove(QString::fromLatin1(row.white)));
        // Black's engine plays from a book of its own: ours is never asked for it.
        tryBook();
        EXPECT_FALSE(bookAsked());
        EXPECT_EQ(awaitedMove(), Black);
        deliverMove(Black, game.position().parseMove(QString::fromLatin1(row.black)));
    }
    EXPECT_EQ(game.plyCount(), 26);

    // Before move 10 the book is asked whatever it answered before; a book move is played.
    Game early;
    early.addMove(QStringLiteral("e4"));
    early.addMove(QStringLiteral("e5"));
    game = early;
    tryBook();
    ASSERT_TRUE(bookAsked());
    QSignalSpy chosen(&play, &MatchController::moveChosen);
    bookAnswer("Nf3", 1.0);
    EXPECT_EQ(game.plyCount(), 3);
    EXPECT_EQ(game.move().toAlgebraic(), QStringLiteral("g1f3"));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_TRUE(chosen.at(0).at(2).value<Analysis>().isEmpty()) << "a book move has no line";
    // A late answer and the other book's answer change nothing.
    bookAnswer("Nf6", 1.0);
    EXPECT_EQ(game.plyCount(), 3);
    game.takeback(1);
    tryBook();
    emit play.book(Black)->moves(MoveDataList {MoveData(game.position().parseMove(QStringLiteral("Nf3")))});
    EXPECT_TRUE(bookAsked()) << "still waiting for White's book";
    // With under a second on its clock the engine gets the move at once.
    endBookWait();
    clocks.setTime(White, 900);
    tryBook();
    EXPECT_FALSE(bookAsked());
    EXPECT_EQ(awaitedMove(), White);
}

// Pausing while an engine thinks says so and pauses after its move; resuming asks the engine to
// move. With adjudication on, a lost position loses and two drawish evaluations draw; with it off
// the engines play on.
TEST_F(MatchControllerTest, PausingAfterTheMoveAndAdjudication)
{
    Match match = twoLabels(2, false);
    setMatch(match);
    clocks.setTimeControl(TimeControl(QStringLiteral("300")));
    idleEngines(match);
    startGame();
    QSignalSpy notices(&play, &MatchController::notified);
    QSignalSpy status(&play, &MatchController::statusChanged);
    askEngine();
    ASSERT_EQ(awaitedMove(), White);
    play.setPaused(true);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.at(0).at(0).toString(), QStringLiteral("Match will be paused after the next move"));
    EXPECT_TRUE(status.isEmpty());
    deliverMove(White, game.position().parseMove(QStringLiteral("e4")));
    play.moveShown();
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status.at(0).at(0).value<PlayStatus>(), PlayStatus::Paused);
    EXPECT_FALSE(clocks.isClockRunning());
    EXPECT_EQ(awaitedMove(), NoColor) << "Black is not asked while paused";
    play.setPaused(false);
    EXPECT_EQ(status.last().at(0).value<PlayStatus>(), PlayStatus::Running);
    EXPECT_EQ(awaitedMove(), Black);
    EXPECT_TRUE(clocks.isClockRunning(Black));

    // The engines' evaluations from White's side.
    const struct
    {
        const char *fen;
        const char *pv;
        int whiteView;
        bool adjudication;
        Result result;
    } positions[] = {
        {"4k3/pppp4/8/8/8/8/PPPP4/QR2K3 b - - 0 1", "e8f8", 1500, true, WhiteWins},
        {"4k3/pppp4/8/8/8/8/PPPP4/QR2K3 b - - 0 1", "e8f8", 1500, false, ResultUnknown},
        {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "e2e3", 0, true, Draw},
        {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "e2e3", 0, false, ResultUnknown},
    };
    for (const auto &c : positions) {
        SCOPED_TRACE(std::string(c.fen) + (c.adjudication ? " on" : " off"));
        set(Configuration::engineMatchAdjudication, c.adjudication);
        game = Game();
        game.setStartingBoard(Board(QString::fromLatin1(c.fen)));
        const Board &board = game.position();
        Analysis line;
        line.fromString(QStringLiteral("info depth 20 score cp %1 pv %2")
                            .arg(board.sideToMove() == White ? c.whiteView : -c.whiteView)
                            .arg(QString::fromLatin1(c.pv)),
            board);
        ASSERT_EQ(line.evaluation(), c.whiteView);
        evaluated(line);
        forgetAwaitedMove();
        nextMove();
        EXPECT_EQ(game.result(), c.result);
        EXPECT_EQ(awaitedMove() == NoColor, c.result != ResultUnknown) << "the engine to move is asked unless the game ended";
    }
}

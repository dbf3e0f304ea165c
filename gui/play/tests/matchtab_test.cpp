// The match tab: its title and scoring without engines, and whole matches between stockfish and
// our engine at a few seconds per game.
#include "matchzereztab.h"
#include "matchevaluationexplorer.h"
#include "matchevaluationwidget.h"
#include "playtestsupport.h"
#include "shelltestsupport.h"


#include <clipboard.h>
#include <configuration.h>
#include <database.h>
#include <engine.h>
#include <evaluationhistory.h>
#include <nagset.h>
#include <paths.h>
#include <services.h>
#include <appenvironment.h>
#include <clockexplorer.h>
#include <shellmessages.h>
#include <test_paths.h>
#include <timecontrol.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace shelltest;

class MatchZerezTabTest : public ShellTest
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
    // Plays game number `number` of the tab's match to `result` without engines.
    static void finish(MatchZerezTab &tab, int number, Result result)
    {
        while (tab.m_match.currentGame() < number)
            tab.m_match.nextGame();
        tab.setGame(tab.m_match.position(-1));
        tab.gameFinished(result);
    }
    static void setMatch(MatchZerezTab &tab, const Match &match)
    {
        tab.m_match = match;
        tab.updateTitle();
    }
    static Match &matchOf(MatchZerezTab &tab) { return tab.m_match; }
    static Game &gameOf(MatchZerezTab &tab) { return tab.m_game; }
    // A best move from nobody: a late report of an engine no longer asked.
    static void lateMove(MatchZerezTab &tab, Move move) { tab.onEngineMove(move); }
    // The comment the tab writes after `san` when the mover's clock went from `startMs` to `leftMs`.
    static QString commentAfter(MatchZerezTab &tab, const QString &san, const QString &info, int startMs, int leftMs)
    {
        const Board before = tab.m_game.position();
        Analysis line;
        line.fromString(info, before);
        tab.m_thinkStartMs = startMs;
        tab.m_clock->setTime(before.sideToMove(), leftMs);
        tab.m_game.addMove(san);
        tab.setComment(line);
        return tab.m_game.comment();
    }
    static void deliverMove(MatchZerezTab &tab, Color color, Move move)
    {
        tab.m_awaitedMove = color;
        tab.onMove(move);
    }
};

namespace {

QList<Game> storedEngineGames()
{
    std::unique_ptr<Database> database(openDatabase(Paths::databasePath(Paths::EngineGames)));
    QList<Game> games;
    if (!database)
        return games;
    for (int i = 1; i <= database->size(); ++i)
        games << database->game(i);
    return games;
}

// Judges a stored game as the match runner of the shared tools does: every move legal, a game
// over on the board carries the result of the rules, a loss on time is one, and any other
// result is what the engines' own stored evaluations adjudicate. Empty when all holds.
QString judge(Game game)
{
    const Result result = game.result();
    const QRegularExpression eval(QStringLiteral(R"(\[%eval (-?\d+),(\d+)\])"));
    EvaluationHistory histories[2];
    game.setResult(ResultUnknown);
    game.goToStart();
    int ply = 0;
    while (!game.atEnd()) {
        const Board before = game.position();
        game.forward();
        const Move move = game.move();
        if (!before.checkedMove(move).isLegal())
            return QStringLiteral("illegal move at ply %1").arg(ply + 1);
        const QRegularExpressionMatch found = eval.match(game.comment());
        if (found.hasMatch()) {
            const Color mover = before.sideToMove();
            const int value = found.captured(1).toInt();
            Analysis line;
            line.fromString(QStringLiteral("info depth %1 score cp %2 pv %3")
                                    .arg(found.captured(2))
                                    .arg(mover == Black ? -value : value)
                                    .arg(move.toAlgebraic()),
                    before);
            histories[mover].add(ply, line);
        }
        ++ply;
    }
    const Board end = game.position();
    const Color toMove = end.sideToMove();
    const Game::Status status = game.status();
    if (status == Game::Checkmate)
        return result == (toMove == White ? BlackWins : WhiteWins) ? QString() : QStringLiteral("mate scored wrong");
    if (status != Game::GoingOn)
        return result == Draw ? QString() : QStringLiteral("a drawn end scored %1").arg(int(result));
    game.goToEnd();
    const NagSet nags = game.nags();
    for (Color loser : {White, Black}) {
        if (!nags.contains(Nag(loser == White ? 138 : 139)))
            continue;
        const Color winner = oppositeColor(loser);
        const Result expected = end.canSideWin(winner) ? (winner == White ? WhiteWins : BlackWins) : Draw;
        return result == expected ? QString() : QStringLiteral("a loss on time scored wrong");
    }
    if (histories[toMove].isResignable(end, toMove))
        return result == (toMove == White ? BlackWins : WhiteWins) ? QString() : QStringLiteral("resignation scored wrong");
    if (histories[0].isDrawish(end, White) && histories[1].isDrawish(end, Black))
        return result == Draw ? QString() : QStringLiteral("adjudicated draw scored wrong");
    return QStringLiteral("result %1 not explained").arg(int(result));
}

} // namespace

TEST_F(MatchZerezTabTest, TitleCountsTheFirstEngineAcrossColourSwaps)
{
    MatchZerezTab tab;
    setMatch(tab, twoLabels(6, true));
    EXPECT_EQ(tab.windowTitle(), QStringLiteral("A - B 0:0"));
    finish(tab, 1, Draw);
    EXPECT_EQ(tab.windowTitle(), QStringLiteral("A - B 0.5:0.5 (=1)"));
    // Game 2: A plays Black; Black's win is A's.
    finish(tab, 2, BlackWins);
    EXPECT_EQ(tab.windowTitle(), QStringLiteral("A - B 1.5:0.5 (+1=1)"));
    finish(tab, 3, BlackWins);
    finish(tab, 4, BlackWins);
    EXPECT_EQ(tab.windowTitle(), QStringLiteral("A - B 2.5:1.5 (+2-1=1)"));
    // Unfinished (action 151 with value 0) counts, but not in the score.
    finish(tab, 5, ResultUnknown);
    EXPECT_EQ(tab.results()[ResultUnknown], 1);
    EXPECT_EQ(tab.windowTitle(), QStringLiteral("A - B 2.5:1.5 (+2-1=1)"));

    const QList<Game> stored = storedEngineGames();
    ASSERT_EQ(stored.size(), 5);
    EXPECT_EQ(stored[1].result(), BlackWins);
    EXPECT_EQ(stored[1].tag(TagRound), QStringLiteral("2"));
    EXPECT_EQ(stored[4].result(), ResultUnknown);
    EXPECT_EQ(stored[0].tag(TagEvent), QStringLiteral("Test match"));
}

TEST_F(MatchZerezTabTest, AnIllegalMoveForfeitsWithItsNoteAndNoNagAndLateMovesAreIgnored)
{
    MatchZerezTab tab;
    setMatch(tab, twoLabels(1, false));
    matchOf(tab).nextGame();
    tab.setGame(matchOf(tab).position(-1));
    gameOf(tab).addMove(QStringLiteral("e4"));
    deliverMove(tab, Black, Move::fromAlgebraic(QStringLiteral("e2e4")));
    EXPECT_EQ(tab.game().result(), WhiteWins);
    EXPECT_EQ(tab.game().comment(), QStringLiteral("Illegal move: e2e4"));
    EXPECT_TRUE(tab.game().nags().isEmpty());
    EXPECT_EQ(tab.windowTitle(), QStringLiteral("A - B 1:0 (+1)"));
    // A best move after the end (the answer to "stop") changes nothing and scores nothing.
    lateMove(tab, Move::fromAlgebraic(QStringLiteral("e7e5")));
    EXPECT_EQ(tab.game().plyCount(), 1);
    EXPECT_EQ(tab.results().finishedGames(), 1);
    EXPECT_EQ(storedEngineGames().size(), 1);
}

TEST_F(MatchZerezTabTest, MoveCommentsCarryTimeEvaluationDepthAndClock)
{
    MatchZerezTab tab;
    Match match = twoLabels(1, false);
    match.setTimeControl(QStringLiteral("300"));
    setMatch(tab, match);
    tab.clock()->setTimeControl(TimeControl(QStringLiteral("300")));
    apptest::setSetting(Configuration::engineMatchEvaluation, 1);
    // Under a minute left: milliseconds; from a minute on: whole seconds.
    EXPECT_EQ(commentAfter(tab, QStringLiteral("e4"), QStringLiteral("info depth 12 score cp 31 time 5250 pv e2e4 e7e5"), 50000, 44750),
            QStringLiteral("[%emt 0:00:05.250] [%eval 31,12]"));
    EXPECT_EQ(commentAfter(tab, QStringLiteral("e5"), QStringLiteral("info depth 9 score cp 20 pv e7e5"), 125250, 120000),
            QStringLiteral("[%emt 0:00:05] [%eval -20,9]"));
    apptest::setSetting(Configuration::engineMatchSaveClock, true);
    EXPECT_EQ(commentAfter(tab, QStringLiteral("Nf3"), QStringLiteral("info depth 3 score cp 5 pv g1f3"), 90000, 89000),
            QStringLiteral("[%emt 0:00:01] [%eval 5,3] [%clk 0:01:29]"));
    // A line without moves gives no evaluation, only the clock.
    EXPECT_EQ(commentAfter(tab, QStringLiteral("Nc6"), QStringLiteral("info depth 3 score cp 5"), 90000, 89000),
            QStringLiteral("[%clk 0:01:29]"));
    // Lines as variations: the comment goes after the variation's first move.
    apptest::setSetting(Configuration::engineMatchSaveClock, false);
    apptest::setSetting(Configuration::engineMatchEvaluation, 2);
    EXPECT_EQ(commentAfter(tab, QStringLiteral("Bb5"), QStringLiteral("info depth 7 score cp 40 pv f1c4 g8f6"), 80000, 79000), QString());
    const QString pgn = Clipboard::gamePgn(tab.game());
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(\(\s*3\.Bc4 \{\[%emt 0:00:01\] \[%eval 40,7\]\}\s+3\.\.\.Nf6\s*\))"))
                        .match(pgn)
                        .hasMatch())
            << pgn.toStdString();
}

TEST_F(MatchZerezTabTest, PausingWithIdleEnginesShowsThePauseGlyphAtOnce)
{
    MatchZerezTab tab;
    setMatch(tab, twoLabels(1, false));
    QSignalSpy status(&tab, &ZerezTab::statusChanged);
    tab.handleAction(Action(ActionKey::PauseGame, 1));
    tab.handleAction(Action(ActionKey::PauseGame, 1)); // no change
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status.at(0).at(0).value<FontAwesomeIcon>(), IconPause);
    EXPECT_TRUE(tab.isPaused());
    EXPECT_TRUE(tab.isActionChecked(ActionKey::PauseGame));
}

// Stockfish against our engine, colours swapped, a few seconds per game, evaluation comments and
// clock times on: the games end, go to the engine-games database with their tags and comments,
// and the title's score is the stored results'.
TEST_F(MatchZerezTabTest, RealEnginesPlayAMatchToItsEnd)
{
    Services::configuration()->setValue(Configuration::engineMatchEvaluation, 1);
    Services::configuration()->setValue(Configuration::engineMatchSaveClock, true);
    Services::configuration()->setValue(Configuration::engineMatchAdjudication, true);
    Match match;
    EngineData first = playtest::stockfish();
    EngineData second = playtest::torvex();
    ASSERT_TRUE(first.isValid() && second.isValid());
    first.setLabel(QStringLiteral("Stockfish"));
    second.setLabel(QStringLiteral("Torvex"));
    match.setEngine(White, first);
    match.setEngine(Black, second);
    match.setTotalGames(2);
    match.setSwapColors(true);
    match.setTimeControl(QStringLiteral("4"));
    match.setEvent(QStringLiteral("Short match"));

    MatchZerezTab tab;
    tab.resize(900, 600);
    tab.show();
    QSignalSpy saved(&tab, &MatchZerezTab::gameSaved);
    QSignalSpy started(&tab, &MatchZerezTab::gameStarted);
    tab.startMatch(match);
    // Under Xvfb with TQP_SCREENSHOTS set, the tab during game 2 is saved there for a look by eye.
    if (const QString folder = qEnvironmentVariable("TQP_SCREENSHOTS"); !folder.isEmpty()) {
        QTest::qWaitFor([&] { return started.size() == 2 && tab.game().plyCount() >= 24; }, 120000);
        tab.grab().save(folder + QStringLiteral("/matchtab.png"));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.size() == 2; }, 120000)) << tab.windowTitle().toStdString();
    EXPECT_EQ(started.at(0).at(0).toString(), QStringLiteral("Stockfish"));
    EXPECT_EQ(started.at(1).at(0).toString(), QStringLiteral("Torvex"));

    const QList<Game> games = storedEngineGames();
    ASSERT_EQ(games.size(), 2);
    if (qEnvironmentVariableIsSet("TQP_SHOW_GAMES"))
        for (const Game &game : games)
            qWarning("%s", qPrintable(Clipboard::gamePgn(game)));
    Results stored;
    const QRegularExpression comment(QStringLiteral(R"(^\[%emt 0:00:0\d\.\d{3}\] \[%eval -?\d+,\d+\] \[%clk [\d:]+\]$)"));
    for (int i = 0; i < 2; ++i) {
        Game game = games[i];
        EXPECT_EQ(game.tag(TagEvent), QStringLiteral("Short match"));
        EXPECT_EQ(game.tag(TagRound), QString::number(i + 1));
        EXPECT_EQ(game.tag(TagWhite), i == 0 ? QStringLiteral("Stockfish") : QStringLiteral("Torvex"));
        EXPECT_EQ(game.tag(TagBlack), i == 0 ? QStringLiteral("Torvex") : QStringLiteral("Stockfish"));
        EXPECT_EQ(game.tag(QStringLiteral("TimeControl")), QStringLiteral("4"));
        ASSERT_NE(game.result(), ResultUnknown);
        EXPECT_EQ(judge(game), QString()) << "game " << i + 1;
        Result credited = game.result();
        if (i == 1 && credited != Draw)
            credited = credited == WhiteWins ? BlackWins : WhiteWins;
        stored.add(credited);
        // Every engine move carries its time, evaluation and clock (a book is not chosen).
        game.goToStart();
        int commented = 0;
        while (game.forward()) {
            const QString text = game.comment();
            if (text.contains(QStringLiteral("[%eval"))) {
                ++commented;
                EXPECT_TRUE(comment.match(text).hasMatch()) << text.toStdString();
            }
        }
        EXPECT_GT(commented, game.plyCount() / 2);
    }
    EXPECT_EQ(tab.results(), stored);
    EXPECT_TRUE(tab.windowTitle().startsWith(QStringLiteral("Stockfish - Torvex %1:%2")
                                                     .arg(stored.score(White), 0, 'g', -1)
                                                     .arg(stored.score(Black), 0, 'g', -1)))
            << tab.windowTitle().toStdString();
}

// An engine that dies when asked to move ends the match: the game is scored by its own number
// (game 1: the first engine played White) and saved, and the box names the engine escaped.
TEST_F(MatchZerezTabTest, AnEngineCrashEndsTheMatchAndScoresTheGameBeingPlayed)
{
    Match match;
    EngineData first = playtest::stockfish();
    EngineData second = playtest::fakeEngine(QStringLiteral("crash-on-go"));
    second.setLabel(QStringLiteral("Fake <b>"));
    match.setEngine(White, first);
    match.setEngine(Black, second);
    match.setTotalGames(2);
    match.setSwapColors(true);
    match.setTimeControl(QStringLiteral("60"));
    MatchZerezTab tab;
    QSignalSpy saved(&tab, &MatchZerezTab::gameSaved);
    ShellMessages::script({QVariant()});
    tab.startMatch(match);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.size() == 1; }, 60000));
    EXPECT_EQ(tab.windowTitle(), QStringLiteral("Stockfish - Fake <b> 1:0 (+1)"));
    EXPECT_EQ(ShellMessages::shownTexts(), QStringList{QStringLiteral("Engine <b>Fake &lt;b&gt;</b> has unexpectedly quit.")});
    const QList<Game> games = storedEngineGames();
    ASSERT_EQ(games.size(), 1);
    EXPECT_EQ(games[0].result(), WhiteWins);
    EXPECT_EQ(games[0].plyCount(), 1);
    // No second game follows.
    QTest::qWait(200);
    EXPECT_EQ(saved.size(), 1);
    EXPECT_TRUE(tab.match().isLastGame());
    qunsetenv("FAKE_UCI_MODE");
    qunsetenv("FAKE_UCI_BESTMOVE");
}

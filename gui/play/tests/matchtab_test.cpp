// The match tab: its title and scoring without engines, and whole matches between stockfish and
// our engine at a few seconds per game.
#include "matchzereztab.h"
#include "matchevaluationexplorer.h"
#include "matchevaluationwidget.h"
#include "playtestsupport.h"
#include "shelltestsupport.h"


#include <clipboard.h>
#include <configuration.h>
#include <ctgwriter.h>
#include <database.h>
#include <gameboardview.h>
#include <engine.h>
#include <engineanalysisbrowser.h>
#include <engineexplorer.h>
#include <explorerfactory.h>
#include <evaluationhistory.h>
#include <nagset.h>
#include <os.h>
#include <paths.h>
#include <services.h>
#include <appenvironment.h>
#include <clockexplorer.h>
#include <shellmessages.h>
#include <test_paths.h>
#include <timecontrol.h>
#include <tournament.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <functional>

using namespace shelltest;

class MatchZerezTabTest : public ShellTest
{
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

qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A line of an engine's dialogue as the relay stamped it: sent to the engine (">") or its best
// move ("<"); a position only says whether it has moves ("position moves").
struct Stamped
{
    qint64 ns = 0;
    QString tag;
    QChar direction;
    QString text;
};

// The engine record run behind the relay, which stamps its lines into the log under the tag.
EngineData relayed(EngineData data, const QString &tag, const QString &log, const QString &folder)
{
    QFile script(folder + QLatin1Char('/') + tag);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nexec \"%1/uci-relay\" \"%2\" %3 \"%4\"\n")
                         .arg(playtest::binDir(), log, tag, data.executable())
                         .toLocal8Bit());
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    data.setExecutable(script.fileName());
    return data;
}

QList<Stamped> readTranscript(const QString &path)
{
    QList<Stamped> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const QStringList words = line.split(QLatin1Char(' '));
        if (words.size() < 4)
            continue;
        lines.append({words[0].toLongLong(), words[1], words[2].at(0), words.mid(3).join(QLatin1Char(' '))});
    }
    std::stable_sort(lines.begin(), lines.end(), [](const Stamped &a, const Stamped &b) { return a.ns < b.ns; });
    return lines;
}

// Empty when the flag that fell at `flagNs` fell after the loser had used all the time its last
// search was given ("wtime" or "btime" of its last "go", from that "go" or from "ponderhit"),
// within a tolerance of 100 ms.
QString flagFellInTime(const QList<Stamped> &transcript, const QString &tag, Color loser, qint64 flagNs)
{
    QString go;
    qint64 since = 0;
    for (const Stamped &line : transcript) {
        if (line.ns > flagNs || line.tag != tag || line.direction != QLatin1Char('>'))
            continue;
        if (line.text.startsWith(QLatin1String("go "))) {
            go = line.text;
            since = line.ns;
        } else if (line.text == QLatin1String("ponderhit")) {
            since = line.ns;
        }
    }
    if (go.isEmpty())
        return QStringLiteral("a flag fell before any search of %1").arg(tag);
    const QRegularExpressionMatch given
            = QRegularExpression(loser == White ? QStringLiteral(R"(\bwtime (\d+))") : QStringLiteral(R"(\bbtime (\d+))")).match(go);
    if (!given.hasMatch())
        return QStringLiteral("a flag fell in a search without a clock: %1").arg(go);
    const double used = double(flagNs - since) / 1e6;
    if (used + 100 < given.captured(1).toDouble())
        return QStringLiteral("the flag fell %1 ms after \"%2\"").arg(used, 0, 'f', 0).arg(go);
    return {};
}

// The flags that fell in a tab's match, by game number.
struct Flag
{
    Color loser = NoColor;
    qint64 ns = 0;
};

QMap<int, Flag> *recordFlags(MatchZerezTab &tab)
{
    auto *flags = new QMap<int, Flag>;
    QObject::connect(tab.clock(), &ClockExplorer::forfeited, &tab, [&tab, flags](Color color) {
        flags->insert(tab.controller()->match().currentGame(), {color, monotonicNs()});
    });
    QObject::connect(&tab, &QObject::destroyed, [flags] { delete flags; });
    return flags;
}

// Judges a stored game as a referee of the match would: every move legal, a game
// over on the board carries the result of the rules, a loss on time (NAG 138 or 139) is one and
// `onTime` finds the flag really fell, and any other result is what the engines' own stored
// evaluations adjudicate. Empty when all holds.
QString judge(Game game, const std::function<QString(Color loser)> &onTime)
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
        if (result != expected)
            return QStringLiteral("a loss on time scored wrong");
        return onTime(loser);
    }
    if (histories[toMove].isResignable(end, toMove))
        return result == (toMove == White ? BlackWins : WhiteWins) ? QString() : QStringLiteral("resignation scored wrong");
    if (histories[0].isDrawish(end, White) && histories[1].isDrawish(end, Black))
        return result == Draw ? QString() : QStringLiteral("adjudicated draw scored wrong");
    return QStringLiteral("result %1 not explained").arg(int(result));
}

} // namespace

// The board is the engines': locked against the user, in the match input mode; the tab's title is
// the match's.
TEST_F(MatchZerezTabTest, TheBoardIsTheEnginesAndTheTitleTheMatchs)
{
    MatchZerezTab tab;
    EXPECT_TRUE(tab.boardView()->isLocked());
    EXPECT_EQ(tab.boardView()->currentMode(), InteractiveBoardView::MatchMode);
    emit tab.controller()->titleChanged(QStringLiteral("A - B 0.5:0.5 (=1)"));
    EXPECT_EQ(tab.windowTitle(), QStringLiteral("A - B 0.5:0.5 (=1)"));
}

TEST_F(MatchZerezTabTest, PausingWithIdleEnginesShowsThePauseGlyphAtOnce)
{
    MatchZerezTab tab;
    QSignalSpy status(&tab, &ZerezTab::statusChanged);
    tab.handleAction(Action(ActionKey::PauseGame, 1));
    tab.handleAction(Action(ActionKey::PauseGame, 1)); // no change
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status.at(0).at(0).value<FontAwesomeIcon>(), IconPause);
    EXPECT_TRUE(tab.controller()->isPaused());
    EXPECT_TRUE(tab.isActionChecked(ActionKey::PauseGame));
}

// Stockfish against our engine in 4 games, colours swapped, 15 seconds per game, adjudication,
// evaluation comments and clock times on: the games end, go to the engine-games database with their
// tags and comments, judged sound (a flag that fell against the engines' transcript), and the
// title's score is the stored results', as the tournament of game 1 scores them.
TEST_F(MatchZerezTabTest, RealEnginesPlayAMatchToItsEnd)
{
    Services::configuration()->setValue(Configuration::engineMatchEvaluation, 1);
    Services::configuration()->setValue(Configuration::engineMatchSaveClock, true);
    Services::configuration()->setValue(Configuration::engineMatchAdjudication, true);
    const QString transcript = path(QStringLiteral("transcript.log"));
    Match match;
    EngineData first = relayed(playtest::stockfish(), QStringLiteral("stockfish"), transcript, m_root->path());
    EngineData second = relayed(playtest::torvex(), QStringLiteral("torvex"), transcript, m_root->path());
    first.setLabel(QStringLiteral("Stockfish"));
    second.setLabel(QStringLiteral("Torvex"));
    const QMap<QString, QString> tags{{QStringLiteral("Stockfish"), QStringLiteral("stockfish")},
            {QStringLiteral("Torvex"), QStringLiteral("torvex")}};
    match.setEngine(White, first);
    match.setEngine(Black, second);
    const int games = 4;
    match.setTotalGames(games);
    match.setSwapColors(true);
    match.setTimeControl(QStringLiteral("15"));
    match.setEvent(QStringLiteral("Short match"));

    MatchZerezTab tab;
    tab.resize(900, 600);
    tab.show();
    QSignalSpy saved(tab.controller(), &MatchController::gameSaved);
    QSignalSpy started(tab.controller(), &MatchController::gameStarted);
    const QMap<int, Flag> *flags = recordFlags(tab);
    tab.startMatch(match);
    // Under Xvfb with TQP_SCREENSHOTS set, the tab during game 2 is saved there for a look by eye.
    if (const QString folder = qEnvironmentVariable("TQP_SCREENSHOTS"); !folder.isEmpty()) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return started.size() == 2 && tab.game().plyCount() >= 24; }, 120000))
            << "game 2 at move 12, for the screenshot";
        EXPECT_TRUE(tab.grab().save(folder + QStringLiteral("/matchtab.png"))) << folder.toStdString();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.size() == games; }, 400000)) << tab.windowTitle().toStdString();
    for (int i = 0; i < games; ++i)
        EXPECT_EQ(started.at(i).at(0).toString(), i % 2 ? QStringLiteral("Torvex") : QStringLiteral("Stockfish"));

    const QList<Game> stored = storedEngineGames();
    ASSERT_EQ(stored.size(), games);
    if (qEnvironmentVariableIsSet("TQP_SHOW_GAMES"))
        for (const Game &game : stored)
            qWarning("%s", qPrintable(Clipboard::gamePgn(game)));
    const QList<Stamped> lines = readTranscript(transcript);
    Results results;
    const QRegularExpression comment(QStringLiteral(R"(^\[%emt 0:00:\d\d\.\d{3}\] \[%eval -?\d+,\d+\] \[%clk [\d:]+\]$)"));
    for (int i = 0; i < games; ++i) {
        Game game = stored[i];
        const bool swapped = i % 2 == 1;
        EXPECT_EQ(game.tag(TagEvent), QStringLiteral("Short match"));
        EXPECT_EQ(game.tag(TagRound), QString::number(i + 1));
        EXPECT_EQ(game.tag(TagWhite), swapped ? QStringLiteral("Torvex") : QStringLiteral("Stockfish"));
        EXPECT_EQ(game.tag(TagBlack), swapped ? QStringLiteral("Stockfish") : QStringLiteral("Torvex"));
        EXPECT_EQ(game.tag(QStringLiteral("TimeControl")), QStringLiteral("15"));
        ASSERT_NE(game.result(), ResultUnknown);
        const auto onTime = [&](Color loser) {
            const Flag flag = flags->value(i + 1);
            if (flag.loser != loser)
                return QStringLiteral("a loss on time where no flag fell");
            return flagFellInTime(lines, tags.value(game.tag(loser == White ? TagWhite : TagBlack)), loser, flag.ns);
        };
        EXPECT_EQ(judge(game, onTime), QString()) << "game " << i + 1;
        Result credited = game.result();
        if (swapped && credited != Draw)
            credited = credited == WhiteWins ? BlackWins : WhiteWins;
        results.add(credited);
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
    EXPECT_EQ(tab.controller()->results(), results);
    EXPECT_TRUE(tab.windowTitle().startsWith(QStringLiteral("Stockfish - Torvex %1:%2")
                                                     .arg(results.score(White), 0, 'g', -1)
                                                     .arg(results.score(Black), 0, 'g', -1)))
            << tab.windowTitle().toStdString();

    // The tournament around game 1 is the match, scored the same.
    std::unique_ptr<Database> database(openDatabase(Paths::databasePath(Paths::EngineGames)));
    Tournament tournament(database.get(), 1);
    tournament.calculate();
    EXPECT_EQ(tournament.games().size(), games);
    QMap<QString, double> scores;
    for (int i = 0; i < tournament.table()->playerCount(); ++i)
        scores.insert(tournament.table()->playerAt(i).name(), tournament.table()->playerAt(i).score());
    EXPECT_EQ(scores, (QMap<QString, double>{{QStringLiteral("Stockfish"), results.score(White)},
                              {QStringLiteral("Torvex"), results.score(Black)}}));
}

// A flag fall loses the game on time with NAG 139 for Black or 138 for White, after the loser had
// used the time its search was given, and the engine is started anew for the next game but not
// after the last one.
TEST_F(MatchZerezTabTest, AFlagFallAddsItsNagAndRestartsTheEngineExceptAfterTheLastGame)
{
    const QString transcript = path(QStringLiteral("transcript.log"));
    Match match;
    match.setEngine(White, relayed(playtest::stockfish(), QStringLiteral("stockfish"), transcript, m_root->path()));
    match.setEngine(Black, relayed(playtest::fakeEngine(QStringLiteral("mute")), QStringLiteral("mute"), transcript, m_root->path()));
    match.setTotalGames(2);
    match.setSwapColors(true);
    match.setTimeControl(QStringLiteral("2"));
    MatchZerezTab tab;
    tab.resize(900, 600);
    tab.show();
    QSignalSpy saved(tab.controller(), &MatchController::gameSaved);
    const QMap<int, Flag> *flags = recordFlags(tab);
    QPointer<Engine> mute;
    QPointer<Engine> restarted;
    QObject::connect(tab.controller(), &MatchController::gameStarted, &tab, [&] {
        if (tab.controller()->match().currentGame() == 1)
            mute = tab.controller()->engine(Black);
        else
            restarted = tab.controller()->engine(White);
    });
    tab.startMatch(match);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.size() == 2; }, 60000)) << tab.windowTitle().toStdString();
    QTest::qWait(300);
    // The engine that lost game 1 on time was replaced; after the last game it stays.
    EXPECT_TRUE(mute.isNull());
    ASSERT_FALSE(restarted.isNull());
    EXPECT_EQ(tab.controller()->engine(White), restarted.data());

    const QList<Game> games = storedEngineGames();
    ASSERT_EQ(games.size(), 2);
    const QList<Stamped> lines = readTranscript(transcript);
    for (int i = 0; i < 2; ++i) {
        Game game = games[i];
        const Color loser = i == 0 ? Black : White;
        EXPECT_EQ(game.result(), loser == Black ? WhiteWins : BlackWins) << "game " << i + 1;
        game.goToEnd();
        EXPECT_TRUE(game.nags().contains(Nag(loser == White ? 138 : 139))) << "game " << i + 1;
        ASSERT_EQ(flags->value(i + 1).loser, loser);
        EXPECT_EQ(judge(game, [&](Color color) { return flagFellInTime(lines, QStringLiteral("mute"), color, flags->value(i + 1).ns); }),
                QString()) << "game " << i + 1;
    }
    qunsetenv("FAKE_UCI_MODE");
    qunsetenv("FAKE_UCI_BESTMOVE");
}

// Across a colour swap the book follows its engine and pondering its colour (Black here): our
// engine opens 1.e4 from its CTG book as White in game 1, stockfish searches its first move in
// game 2; Black ponders in both games, and its thoughts while pondering reach no evaluation. Each
// game is adjudicated after a few moves.
TEST_F(MatchZerezTabTest, TheBookFollowsItsEngineAndPonderingItsColour)
{
    const QString book = path(QStringLiteral("books/e4.ctg"));
    {
        const Board start(QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
        const Move e4 = start.parseMove(QStringLiteral("e4"));
        CtgWriter writer;
        writer.setGameCount(10);
        CtgWriter::Statistics statistics;
        statistics.draws = 10;
        writer.addPosition(start, {e4}, statistics);
        writer.addPosition(start.after(e4), {}, statistics);
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("books"))));
        ASSERT_TRUE(writer.write(book));
    }
    apptest::setSetting(Configuration::bookFilenames, QStringList{book});
    Services::configuration()->setValue(Configuration::engineMatchEvaluation, 1);
    const QString transcript = path(QStringLiteral("transcript.log"));
    Match match;
    EngineData first = relayed(playtest::torvex(), QStringLiteral("torvex"), transcript, m_root->path());
    first.setLabel(QStringLiteral("Torvex"));
    match.setEngine(White, first);
    match.setEngine(Black, relayed(playtest::stockfish(), QStringLiteral("stockfish"), transcript, m_root->path()));
    match.setBook(White, QStringLiteral("ctg:") + book);
    match.setPonder(Black, true);
    match.setTotalGames(2);
    match.setSwapColors(true);
    match.setTimeControl(QStringLiteral("4"));
    MatchZerezTab tab;
    tab.resize(900, 600);
    tab.show();
    QSignalSpy saved(tab.controller(), &MatchController::gameSaved);
    QList<qint64> starts;
    QObject::connect(tab.controller(), &MatchController::gameStarted, &tab, [&] { starts << monotonicNs(); });
    // Every line filed in a colour's evaluations comes at a ply where that colour is to move.
    QStringList misfiled;
    QObject::connect(tab.controller(), &MatchController::analysisUpdated, &tab, [&](Color color) {
        const EvaluationHistory &history = tab.controller()->evaluations(color);
        if (!history.isEmpty() && (history.key(history.size() - 1) % 2 == 0) != (color == White))
            misfiled << QStringLiteral("ply %1 filed for %2").arg(history.key(history.size() - 1)).arg(int(color));
    });
    tab.startMatch(match);
    // Each game is adjudicated a draw after a few moves from both sides.
    for (int game = 1; game <= 2; ++game) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return starts.size() == game && tab.game().plyCount() >= 8; }, 60000))
                << "game " << game << ": " << tab.game().plyCount();
        tab.handleAction(Action(ActionKey::Adjudicate, int(Draw)));
        ASSERT_EQ(saved.size(), game);
    }
    EXPECT_EQ(misfiled, QStringList());

    const QList<Game> games = storedEngineGames();
    ASSERT_EQ(games.size(), 2);
    Game first1 = games[0];
    first1.goToStart();
    ASSERT_TRUE(first1.forward());
    EXPECT_EQ(first1.move().toAlgebraic(), QStringLiteral("e2e4"));
    EXPECT_FALSE(first1.comment().contains(QStringLiteral("[%eval"))) << "a book move has no evaluation";
    Game second = games[1];
    second.goToStart();
    ASSERT_TRUE(second.forward());
    EXPECT_TRUE(second.comment().contains(QStringLiteral("[%eval"))) << "stockfish has no book";

    // Who pondered in which game, and whose first search in game 1 was not at the start.
    ASSERT_EQ(starts.size(), 2);
    QSet<QString> ponderers[2];
    QString firstSearch;
    for (const Stamped &line : readTranscript(transcript)) {
        if (line.ns < starts[0] || line.direction != QLatin1Char('>'))
            continue;
        const int game = line.ns < starts[1] ? 0 : 1;
        if (line.text.startsWith(QLatin1String("go ponder")))
            ponderers[game] << line.tag;
        if (game == 0 && line.tag == QLatin1String("torvex") && line.text.startsWith(QLatin1String("position")) && firstSearch.isEmpty())
            firstSearch = line.text;
    }
    EXPECT_EQ(firstSearch, QStringLiteral("position moves"));
    EXPECT_EQ(ponderers[0], QSet<QString>{QStringLiteral("stockfish")});
    EXPECT_EQ(ponderers[1], QSet<QString>{QStringLiteral("torvex")});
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
    QSignalSpy saved(tab.controller(), &MatchController::gameSaved);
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
    EXPECT_TRUE(tab.controller()->match().isLastGame());
    qunsetenv("FAKE_UCI_MODE");
    qunsetenv("FAKE_UCI_BESTMOVE");
}

// The tab's commands on a running game: the game goes to the clipboard as unwrapped PGN, the
// engine panel names both engines and shows each one's lines in its own slot, the evaluation
// chart is hidden and shown again, and an adjudication without a result saves the game
// unfinished and counts it so. The tab keeps the machine awake while it lives.
TEST_F(MatchZerezTabTest, TheTabsCommandsActOnTheRunningGame)
{
    const int sleeping = OS::sleepRequests();
    Match match;
    for (const Color color : {White, Black}) {
        EngineData engine = playtest::fakeEngine(QStringLiteral("mute"));
        engine.setLabel(color == White ? QStringLiteral("A") : QStringLiteral("B"));
        match.setEngine(color, engine);
    }
    match.setTotalGames(1);
    match.setTimeControl(QStringLiteral("60"));
    Game start;
    for (const QString &san : QStringLiteral("e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6 c3 O-O h3 Nb8 d4 Nbd7").split(QLatin1Char(' ')))
        start.addMove(san);
    match.setPosition(start);
    auto tab = std::make_unique<MatchZerezTab>();
    tab->resize(900, 600);
    tab->show();
    EXPECT_EQ(OS::sleepRequests(), sleeping + 1);
    tab->controller()->setDelays(0, 0);
    QSignalSpy started(tab->controller(), &MatchController::gameStarted);
    tab->startMatch(match);
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.size() == 1 && tab->controller()->engine(White)->isBusy(); }, 20000));

    tab->handleAction(Action(ActionKey::Copy));
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains(QStringLiteral("[White \"A\"]"))) << copied.toStdString();
    EXPECT_TRUE(copied.contains(QStringLiteral("1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 4.Ba4 Nf6 5.O-O Be7 6.Re1 b5 7.Bb3 d6 8.c3 O-O "
                                               "9.h3 Nb8 10.d4 Nbd7 *")))
        << "one line: " << copied.toStdString();

    tab->handleAction(Action(ActionKey::ToggleMatchAnalysis));
    const QList<AbstractExplorer *> panels = tab->factory()->explorers(ExplorerType::Engine);
    ASSERT_EQ(panels.size(), 1);
    auto *engines = qobject_cast<EngineExplorer *>(panels.first());
    ASSERT_NE(engines, nullptr);
    EXPECT_EQ(engines->browser()->format(0), EngineAnalysisBrowser::namedFormat(QStringLiteral("A")));
    EXPECT_EQ(engines->browser()->format(1), EngineAnalysisBrowser::namedFormat(QStringLiteral("B")));
    Analysis line;
    line.fromString(QStringLiteral("info depth 9 score cp 30 pv d4e5 d6e5"), tab->game().position());
    emit tab->controller()->engine(White)->analysisUpdated(line);
    EXPECT_EQ(engines->browser()->line(0).variation().size(), 2);
    EXPECT_TRUE(engines->browser()->line(1).variation().isEmpty());

    ASSERT_TRUE(tab->chart()->isVisible());
    tab->handleAction(Action(ActionKey::ToggleMatchEvaluation));
    EXPECT_FALSE(tab->chart()->isVisible());
    tab->handleAction(Action(ActionKey::ToggleMatchEvaluation));
    EXPECT_TRUE(tab->chart()->isVisible());

    tab->handleAction(Action(ActionKey::Adjudicate, int(ResultUnknown)));
    EXPECT_EQ(tab->controller()->results()[ResultUnknown], 1);
    EXPECT_EQ(tab->windowTitle(), QStringLiteral("A - B 0:0"));
    const QList<Game> stored = storedEngineGames();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].result(), ResultUnknown);
    EXPECT_EQ(stored[0].plyCount(), 20);
    tab.reset();
    EXPECT_EQ(OS::sleepRequests(), sleeping);
    qunsetenv("FAKE_UCI_MODE");
    qunsetenv("FAKE_UCI_BESTMOVE");
}

// The match runner (engine-match): matches between real engines whose PGN, read back, gives the
// score the program printed; scripted engines that break the rules or the protocol and lose for
// it; what reaches the engines; the openings it reads; the score's rating difference; and its
// refusal of wrong arguments. That it loads no Qt GUI module the test program_qt_modules checks.
#include "enginetestsupport.h"
#include "matchopenings.h"
#include "matchscore.h"

#include "abstractimport.h"
#include "importfactory.h"

#include "game.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace enginetest;

namespace {

struct MatchRun
{
    int exitCode = -1;
    QString output;
    QString errors;
    QList<Game> games;

    // "+W =D -L" of a line "A vs B: +W =D -L (...)".
    QString printedScore() const
    {
        static const QRegularExpression summary(
            QStringLiteral("^.+ vs .+: (\\+\\d+ =\\d+ -\\d+) \\("), QRegularExpression::MultilineOption);
        return summary.match(output).captured(1);
    }
    QString line(const QString &start) const
    {
        for (const QString &text : output.split(QLatin1Char('\n')))
            if (text.startsWith(start))
                return text;
        return {};
    }
};

class EngineMatchTest : public testing::Test
{
protected:
    // Runs engine-match with the arguments (the PGN goes to the scratch folder) and reads its games.
    MatchRun run(QStringList arguments, const QMap<QString, QString> &environment = {})
    {
        MatchRun result;
        const QString pgn = m_dir.filePath(QStringLiteral("match.pgn"));
        QFile::remove(pgn);
        arguments << QStringLiteral("--pgn") << pgn;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Whatever settings the program might touch stay in the scratch folder.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        for (auto it = environment.cbegin(); it != environment.cend(); ++it)
            env.insert(it.key(), it.value());
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(ENGINE_MATCH_PATH), arguments);
        if (!program.waitForFinished(240000)) {
            program.kill();
            program.waitForFinished();
            ADD_FAILURE() << "engine-match did not finish";
            return result;
        }
        result.exitCode = program.exitCode();
        result.output = QString::fromUtf8(program.readAllStandardOutput());
        result.errors = QString::fromUtf8(program.readAllStandardError());
        if (QFile::exists(pgn)) {
            const std::unique_ptr<AbstractImport> reader(ImportFactory::importer(pgn, pgn));
            EXPECT_TRUE(reader && reader->prepare());
            while (reader && reader->hasNext())
                result.games.append(reader->next());
            EXPECT_FALSE(reader && reader->hasErrors()) << qPrintable(reader->lastError());
        }
        return result;
    }

    QString writeFile(const QString &name, const QByteArray &text)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    // A program that hands its input to stockfish and keeps a copy of it in `log`.
    QString recordingStockfish(const QString &log)
    {
        const QString path = writeFile(QStringLiteral("recorded-stockfish"),
            QStringLiteral("#!/bin/sh\ntee \"%1\" | exec %2\n").arg(log, stockfishPath()).toUtf8());
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        return path;
    }

    QTemporaryDir m_dir;
};

// "+W =D -L" of the first engine, counted from the games' results and colours.
QString scoreOf(const QList<Game> &games, const QString &first)
{
    int wins = 0, draws = 0, losses = 0;
    for (const Game &game : games) {
        const bool white = game.tag(TagWhite) == first;
        switch (game.result()) {
        case WhiteWins:
            (white ? wins : losses)++;
            break;
        case BlackWins:
            (white ? losses : wins)++;
            break;
        case Draw:
            ++draws;
            break;
        default:
            break;
        }
    }
    return QStringLiteral("+%1 =%2 -%3").arg(wins).arg(draws).arg(losses);
}

// Two of our engines from two openings at a tiny time control, two boards at once: the games
// read back give the printed score, every game ends as its termination says, each opening is
// played with both colours, and the Elo difference is that of the score. The first opening is won
// by White in both games: one win and one loss for each engine.
TEST_F(EngineMatchTest, OurEnginesPlayAMatchWhosePgnGivesThePrintedScore)
{
    const QString openings = writeFile(QStringLiteral("openings.txt"),
        "# two openings\n"
        "8/8/8/4k3/8/8/8/4K2Q w - - 0 1 ; a queen up\n"
        "1. d4 d5 2. c4 e6\n");
    const MatchRun match = run({QStringLiteral("--engine1"), singleEnginePath(), QStringLiteral("--engine2"),
        deepEnginePath(), QStringLiteral("--name1"), QStringLiteral("Single"), QStringLiteral("--name2"),
        QStringLiteral("Deep"), QStringLiteral("--option1"), QStringLiteral("Hash=16"),
        QStringLiteral("--option2"), QStringLiteral("Hash=16"), QStringLiteral("--option2"),
        QStringLiteral("Threads=1"), QStringLiteral("--tc"), QStringLiteral("0.5+0.05"),
        QStringLiteral("--games"), QStringLiteral("4"), QStringLiteral("-c"), QStringLiteral("2"),
        QStringLiteral("--maxplies"), QStringLiteral("70"), QStringLiteral("--openings"), openings});
    ASSERT_EQ(match.exitCode, 0) << qPrintable(match.errors);
    ASSERT_EQ(match.games.size(), 4) << qPrintable(match.output);
    EXPECT_FALSE(match.printedScore().isEmpty()) << qPrintable(match.output);
    EXPECT_EQ(scoreOf(match.games, QStringLiteral("Single")), match.printedScore());
    EXPECT_TRUE(match.line(QStringLiteral("Single vs Deep: ")).endsWith(QLatin1String("(4 games, 0.5+0.05)")))
        << qPrintable(match.output);

    QSet<int> rounds;
    for (const Game &game : match.games) {
        const int round = game.tag(TagRound).toInt();
        rounds.insert(round);
        SCOPED_TRACE(round);
        EXPECT_EQ(game.tag(TagWhite), round % 2 ? QStringLiteral("Single") : QStringLiteral("Deep"));
        EXPECT_EQ(game.tag(QStringLiteral("TimeControl")), QStringLiteral("0.5+0.05"));
        EXPECT_NE(game.result(), ResultUnknown);
        Game end = game;
        end.goToEnd();
        // The status the rules give the last position, apart from the result the game was given.
        end.setResult(ResultUnknown);
        const QString termination = game.tag(QStringLiteral("Termination"));
        if (termination == QLatin1String("normal")) {
            EXPECT_NE(end.status(), Game::GoingOn);
            EXPECT_EQ(end.resultFromStatus(end.status()), game.result());
        } else if (termination == QLatin1String("adjudication")) {
            EXPECT_EQ(game.plyCount(), 70);
            EXPECT_EQ(game.result(), Draw);
        } else {
            ADD_FAILURE() << "termination " << qPrintable(termination);
        }
        // Games 1 and 2 start from the position of the first line, 3 and 4 after the moves of the second.
        Game start = game;
        start.goToStart();
        if (round <= 2) {
            EXPECT_EQ(start.position().toFen(), QStringLiteral("8/8/8/4k3/8/8/8/4K2Q w - - 0 1"));
            EXPECT_EQ(game.result(), WhiteWins);
            EXPECT_EQ(end.status(), Game::Checkmate);
        } else {
            start.forward(4);
            EXPECT_EQ(start.position().toFen(),
                QStringLiteral("rnbqkbnr/ppp2ppp/4p3/3p4/2PP4/8/PP2PPPP/RNBQKBNR w KQkq - 0 3"));
        }
        // An engine's move carries its time, evaluation and clock.
        static const QRegularExpression comment(
            QStringLiteral("^\\[%emt 0:00:0\\d\\.\\d{3}\\] \\[%eval -?\\d+,\\d+\\] \\[%clk 0:00:0\\d\\]$"));
        EXPECT_TRUE(comment.match(end.comment()).hasMatch()) << qPrintable(end.comment());
    }
    EXPECT_EQ(rounds, (QSet<int> {1, 2, 3, 4}));

    const QStringList score = match.printedScore().mid(1).split(QRegularExpression(QStringLiteral(" [=-]")));
    ASSERT_EQ(score.size(), 3);
    const double wins = score[0].toInt(), draws = score[1].toInt(), games = wins + draws + score[2].toInt();
    ASSERT_EQ(games, 4);
    const double s = (wins + draws / 2) / games;
    const QString elo = s <= 0 ? QStringLiteral("-inf")
        : s >= 1               ? QStringLiteral("+inf")
                               : QString::asprintf("%+.1f", -400 * std::log10(1 / s - 1) + 0.0);
    EXPECT_TRUE(match.line(QStringLiteral("Elo difference of Single: "))
                    .startsWith(QStringLiteral("Elo difference of Single: ") + elo + QLatin1Char(',')))
        << qPrintable(match.output);
    EXPECT_FALSE(match.line(QStringLiteral("Single: ")).isEmpty()) << qPrintable(match.output);
}

// Scripted engines that give a move that is not legal there, or no move text, crash in their
// search, or never answer it: each loses every game for it, the game says why, and the engine
// is started again for the next game.
TEST_F(EngineMatchTest, AnEngineThatBreaksTheRulesOrTheProtocolLosesEachGame)
{
    const struct
    {
        const char *mode;
        const char *bestMove;
        const char *termination;
        const char *reason; // after "Fake: "
        const char *comment; // on the move before the forfeit (or before the first), if any
    } cases[] = {
        {"normal", "e2e4", "rules infraction", "illegal move e2e4", "Illegal move: e2e4"},
        {"normal", "e7e5", "rules infraction", "illegal move e7e5", "Illegal move: e7e5"},
        {"normal", "", "rules infraction", "illegal move ?", "Illegal move: ?"},
        {"crash-on-go", "e2e4", "abandoned", "engine ended", nullptr},
        {"mute", "e2e4", "abandoned", "no move in time", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode + std::string(" ") + c.bestMove);
        const MatchRun match
            = run({QStringLiteral("--engine1"), fakeEnginePath(), QStringLiteral("--name1"),
                      QStringLiteral("Fake"), QStringLiteral("--engine2"), stockfishPath(),
                      QStringLiteral("--name2"), QStringLiteral("SF"), QStringLiteral("--movetime"),
                      QStringLiteral("20"), QStringLiteral("--games"), QStringLiteral("2")},
                {{QStringLiteral("FAKE_UCI_MODE"), QString::fromLatin1(c.mode)},
                    {QStringLiteral("FAKE_UCI_BESTMOVE"), QString::fromLatin1(c.bestMove)}});
        ASSERT_EQ(match.exitCode, 0) << qPrintable(match.errors);
        ASSERT_EQ(match.games.size(), 2);
        EXPECT_EQ(match.printedScore(), QStringLiteral("+0 =0 -2")) << qPrintable(match.output);
        EXPECT_EQ(scoreOf(match.games, QStringLiteral("Fake")), QStringLiteral("+0 =0 -2"));
        for (const Game &game : match.games) {
            EXPECT_EQ(game.tag(QStringLiteral("Termination")), QString::fromLatin1(c.termination));
            Game end = game;
            end.goToEnd();
            // The fake's first move as White is legal: it loses on its second.
            const bool white = game.tag(TagWhite) == QLatin1String("Fake");
            if (QLatin1String(c.bestMove) == QLatin1String("e2e4")
                && QLatin1String(c.mode) == QLatin1String("normal")) {
                EXPECT_EQ(game.plyCount(), white ? 2 : 1);
            }
            if (c.comment) {
                const QString comment = end.atStart() ? end.precomment() : end.comment();
                EXPECT_TRUE(comment.contains(QLatin1String(c.comment))) << qPrintable(comment);
            }
        }
        EXPECT_EQ(match.output.count(QStringLiteral("(Fake: %1,").arg(QLatin1String(c.reason))), 2)
            << qPrintable(match.output);
        EXPECT_TRUE(match.line(QStringLiteral("Elo difference of Fake: -inf")).size() > 0)
            << qPrintable(match.output);
    }
}

// What the engines are given: the clock's times and the increment to the millisecond, and 960
// positions with their rooks' files or, asked for, with X-FEN letters for the outermost rooks.
TEST_F(EngineMatchTest, EnginesGetTheClocksAndThePositionsInTheAskedForm)
{
    const QString opening
        = writeFile(QStringLiteral("960.epd"), "1r2k1r1/pppppppp/8/8/8/8/PPPPPPP1/R3K1RR w GAg - 0 1\n");
    const QString log = m_dir.filePath(QStringLiteral("input.log"));
    const struct
    {
        bool xfen;
        const char *castling;
    } cases[] = {{false, " w GAg - 0 1"}, {true, " w GQk - 0 1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.xfen);
        QStringList arguments = {QStringLiteral("--engine1"), recordingStockfish(log),
            QStringLiteral("--engine2"), stockfishPath(), QStringLiteral("--tc"), QStringLiteral("2+0.05"),
            QStringLiteral("--maxplies"), QStringLiteral("4"), QStringLiteral("--openings"), opening};
        if (c.xfen)
            arguments << QStringLiteral("--xfen");
        const MatchRun match = run(arguments);
        ASSERT_EQ(match.exitCode, 0) << qPrintable(match.errors);
        ASSERT_EQ(match.games.size(), 2);
        const QList<QString> input = readLines(log);
        int positions = 0, searches = 0;
        for (const QString &line : input) {
            if (line.startsWith(QLatin1String("position "))) {
                ++positions;
                EXPECT_TRUE(
                    line.startsWith(QStringLiteral("position fen 1r2k1r1/pppppppp/8/8/8/8/PPPPPPP1/R3K1RR")
                        + QLatin1String(c.castling)))
                    << qPrintable(line);
            }
            if (line.startsWith(QLatin1String("go "))) {
                ++searches;
                EXPECT_TRUE(line.contains(
                    QRegularExpression(QStringLiteral("^go wtime \\d+ btime \\d+ winc 50 binc 50$"))))
                    << qPrintable(line);
            }
        }
        EXPECT_EQ(positions, 4);
        EXPECT_EQ(searches, 4);
        EXPECT_TRUE(input.contains(QStringLiteral("setoption name UCI_Chess960 value true")));
    }
}

// Openings of every form a file may give, each one a game to play; what cannot be read is
// refused with the file and the line.
TEST_F(EngineMatchTest, OpeningsOfEveryFormAndTheirErrors)
{
    const QString pgn = writeFile(QStringLiteral("openings.pgn"),
        "[Event \"a\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 1-0\n\n"
        "[Event \"b\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n[Result \"*\"]\n\n1. e3 "
        "*\n");
    const QString table = writeFile(QStringLiteral("openings.tsv"),
        "epd\teco\tname\nrnbqkbnr/pppppppp/8/8/8/7N/PPPPPPPP/RNBQKB1R b KQkq -\tA00\tAmar Opening\n");
    const QString lines = writeFile(QStringLiteral("openings.txt"),
        "\n# comment\nrnbqkb1r/pppppppp/5n2/8/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - bm c4; id \"x\";\n"
        "1.e4 c5 2.Nf3 *\n8/8/8/8/8/4k3/8/4K2R w K - 12 40\n");
    const struct
    {
        QString file;
        QStringList fens; // the position each opening leaves for the match
    } good[] = {
        {pgn,
            {"rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2",
                "4k3/8/8/8/8/4P3/8/4K3 b - - 0 1"}},
        {table, {"rnbqkbnr/pppppppp/8/8/8/7N/PPPPPPPP/RNBQKB1R b KQkq - 0 1"}},
        {lines,
            {"rnbqkb1r/pppppppp/5n2/8/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - 0 1",
                "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2",
                "8/8/8/8/8/4k3/8/4K2R w K - 12 40"}},
    };
    for (const auto &c : good) {
        MatchOpenings openings;
        ASSERT_TRUE(openings.read(c.file)) << qPrintable(openings.error());
        QStringList fens;
        for (const Game &game : openings.games()) {
            fens << game.position().toFen();
            EXPECT_EQ(game.result(), ResultUnknown);
        }
        EXPECT_EQ(fens, c.fens);
    }

    const struct
    {
        const char *text;
        const char *error; // after the file name
    } bad[] = {
        {"1. e4 e5\n2. Nf3 Nc6 3. Bb5 Qxb5\n", ":2: neither a position nor moves: 2. Nf3 Nc6 3. Bb5 Qxb5"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq -\n", ":1: neither a position nor moves"},
        {"8/8/8/8/8/8/8/4K3 w - - 0 1\n", ":1: not a legal position"},
        {"7k/5QQ1/8/8/8/8/8/4K3 b - - 0 1\n1. f3 e5 2. g4 Qh4#\n", ": no openings"},
        {"\n# nothing\n", ": no openings"},
    };
    for (const auto &c : bad) {
        const QString file = writeFile(QStringLiteral("bad.txt"), c.text);
        MatchOpenings openings;
        EXPECT_FALSE(openings.read(file)) << c.text;
        EXPECT_TRUE(openings.error().startsWith(file + QLatin1String(c.error)))
            << qPrintable(openings.error());
    }
    // Openings where the game is over are left out, with their lines.
    const QString over = writeFile(
        QStringLiteral("over.txt"), "7k/5QQ1/8/8/8/8/8/4K3 b - - 0 1\n1. e4\n1. f3 e5 2. g4 Qh4#\n");
    MatchOpenings some;
    ASSERT_TRUE(some.read(over)) << qPrintable(some.error());
    EXPECT_EQ(some.games().size(), 1);
    EXPECT_EQ(some.skipped(),
        (QStringList {over + QStringLiteral(":1: the game is over there (7k/5QQ1/8/8/8/8/8/4K3 b - - 0 1)"),
            over
                + QStringLiteral(":3: the game is over there "
                                 "(rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3)")}));

    MatchOpenings missing;
    EXPECT_FALSE(missing.read(m_dir.filePath(QStringLiteral("none.txt"))));

    // The 960 draws and the shuffle: the same seed the same starts, each a legal array.
    MatchOpenings first, second, third;
    first.drawZerez960(20, 7);
    second.drawZerez960(20, 7);
    third.drawZerez960(20, 8);
    QStringList a, b, c;
    for (int i = 0; i < 20; ++i) {
        a << first.games().at(i).position().toFen();
        b << second.games().at(i).position().toFen();
        c << third.games().at(i).position().toFen();
        EXPECT_TRUE(first.games().at(i).position().zerez960);
        static const QRegularExpression array(
            QStringLiteral("^[rnbqk]{8}/pppppppp/8/8/8/8/PPPPPPPP/[RNBQK]{8} w [A-H]{2}[a-h]{2} - 0 1$"));
        EXPECT_TRUE(array.match(a.last()).hasMatch()) << qPrintable(a.last());
    }
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    first.shuffle(3);
    second.shuffle(3);
    QStringList shuffled, again;
    for (int i = 0; i < 20; ++i) {
        shuffled << first.games().at(i).position().toFen();
        again << second.games().at(i).position().toFen();
    }
    EXPECT_EQ(shuffled, again);
    EXPECT_NE(shuffled, a);
    std::sort(shuffled.begin(), shuffled.end());
    std::sort(a.begin(), a.end());
    EXPECT_EQ(shuffled, a);
}

// The rating difference of a score and its 95 % interval, against figures worked out by hand.
TEST(MatchScore, EloDifferenceAndItsInterval)
{
    const struct
    {
        int wins, draws, losses;
        const char *text;
    } cases[] = {
        {3, 0, 1, "+190.8, 95 % interval -126.4 .. +inf (score 75.0 %, LOS 84.1 %)"},
        {10, 5, 5, "+88.7, 95 % interval -39.6 .. +248.2 (score 62.5 %, LOS 90.2 %)"},
        {7, 6, 7, "+0.0, 95 % interval -133.6 .. +133.6 (score 50.0 %, LOS 50.0 %)"},
        {0, 4, 0, "+0.0, 95 % interval +0.0 .. +0.0 (score 50.0 %, LOS 50.0 %)"},
        {1, 1, 0, "+190.8, 95 % interval -67.9 .. +inf (score 75.0 %, LOS 84.1 %)"},
        {2, 0, 0, "+inf, 95 % interval +inf .. +inf (score 100.0 %, LOS 92.1 %)"},
        {0, 0, 2, "-inf, 95 % interval -inf .. -inf (score 0.0 %, LOS 7.9 %)"},
        {0, 0, 0, "+0.0, 95 % interval +0.0 .. +0.0 (score 50.0 %, LOS 50.0 %)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchScore(c.wins, c.draws, c.losses).text(), QLatin1String(c.text))
            << c.wins << c.draws << c.losses;
}

// Wrong arguments, engines and openings: a message and exit status 2, no match.
TEST_F(EngineMatchTest, WrongArgumentsAreRefused)
{
    const QString fake = fakeEnginePath();
    const QString badOpenings = writeFile(QStringLiteral("bad.epd"), "no position\n");
    const struct
    {
        QStringList arguments;
        const char *message;
    } cases[] = {
        {{"--engine1", fake, "--engine2", fake}, "give the time as --tc TIME or --movetime MS"},
        {{"--engine1", fake, "--engine2", fake, "--tc", "1", "--movetime", "5"}, "give the time as"},
        {{"--engine1", fake, "--engine2", fake, "--tc", "x"}, "not a time control: x"},
        {{"--engine1", fake, "--engine2", fake, "--tc", "1", "--games", "0"}, "--games and --concurrency"},
        {{"--engine1", fake, "--tc", "1"}, "--engine2 names no program"},
        {{"--engine1", fake, "--engine2", "/no/such/engine", "--tc", "1"},
            "no engine program /no/such/engine"},
        {{"--engine1", fake, "--engine2", fake, "--tc", "1", "--option1", "NoSuch=1"},
            "has no option NoSuch"},
        {{"--engine1", fake, "--engine2", fake, "--tc", "1", "--option2", "Hash"},
            "an option is NAME=VALUE: Hash"},
        {{"--engine1", fake, "--engine2", fake, "--tc", "1", "--openings", badOpenings},
            "neither a position nor moves"},
    };
    for (const auto &c : cases) {
        const MatchRun match = run(c.arguments);
        EXPECT_EQ(match.exitCode, 2) << qPrintable(c.arguments.join(QLatin1Char(' ')));
        EXPECT_TRUE(match.errors.contains(QLatin1String(c.message))) << qPrintable(match.errors);
        EXPECT_TRUE(match.games.isEmpty());
    }
}

} // namespace

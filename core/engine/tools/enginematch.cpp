// engine-match: plays two UCI engines against each other, headless, with the application's
// engine sessions, clocks and rules of the engine-match tab. Each opening is played twice, the
// engines swapping colours; every move is checked against the position, the games are written as
// PGN, and the end gives the first engine's wins, draws and losses with the rating difference
// and its 95 % interval.
//
//   engine-match --engine1 PROGRAM --engine2 PROGRAM (--tc TIME | --movetime MS) [options]
//
// A line per game ("game 3/20: A - B 1-0 (checkmate, 87 plies) [A: +2 =1 -0]"), then
// "A vs B: +W =D -L (N games, TIME)", "Elo difference of A: ...", the engines' times a move and
// "games written to FILE". Exit status 0 after the match, 1 when an engine fails to start, 2 for
// wrong arguments or openings.
#include "matchopenings.h"
#include "matchrunner.h"

#include "enginedata.h"
#include "match.h"
#include "timecontrol.h"

#include "board.h"
#include "processkiller.h"
#include "services.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

// Reports a refused argument or opening and hands back exit status 2, so that main can print and
// leave in one return statement.
int wrong(const QString &message)
{
    std::fprintf(stderr, "engine-match: %s\n", qPrintable(message));
    return 2;
}

// The engine of a program path, named as the user asks or as it names itself, with its options.
bool prepareEngine(
    const QString &program, const QString &name, const QStringList &options, EngineData *data, QString *error)
{
    // A missing path or a folder is refused here, before detectEngine gets a path to work on.
    if (program.isEmpty() || !QFileInfo(program).isFile()) {
        *error = QStringLiteral("no engine program %1").arg(program);
        return false;
    }
    data->detectEngine(QFileInfo(program).absoluteFilePath());
    if (!data->isValid()) {
        *error = QStringLiteral("%1 did not answer as a UCI engine").arg(program);
        return false;
    }
    // Only the options given here: none of the application's defaults.
    data->setUseDefaults(false);
    // The engine's own name is known only after detectEngine, so the label is chosen here and not
    // earlier. The option errors below already use it.
    data->setLabel(name.isEmpty() ? data->originalName() : name);
    for (const QString &option : options) {
        // The first equals sign splits the text, so a value may contain more of them: "Book=a=b"
        // sets Book to "a=b". A position of -1 means there is no sign and 0 means there is no
        // name; both are refused.
        const qsizetype equals = option.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            *error = QStringLiteral("an option is NAME=VALUE: %1").arg(option);
            return false;
        }
        const QString key = option.left(equals).trimmed();
        // Needs the option list of the detected engine. A misspelt name ends the program instead
        // of letting the match run without the setting.
        if (!data->hasOption(key)) {
            *error = QStringLiteral("%1 has no option %2").arg(data->label(), key);
            return false;
        }
        // The value is passed on exactly as typed, spaces included, while the name was trimmed. Of
        // a repeated option the last value is set last.
        data->setOptionValue(key, option.mid(equals + 1));
    }
    return true;
}

} // namespace

// Checks come in order of cost: first the plain arguments, then the openings, then the two
// engines, and the PGN file is opened last. A mistake found on the way therefore returns before an
// existing file of games is written anew.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // The settings this program touches stay apart from the application's own.
    QCoreApplication::setOrganizationName(QStringLiteral("QuillonProTools"));
    QCoreApplication::setApplicationName(QStringLiteral("engine-match"));
    // Comes before any opening is read or position drawn, since the board code has to be set up
    // before positions are used.
    Board::initialize();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays two UCI engines against each other from a list of openings, each opening twice with\n"
        "the colours swapped, checks every move, writes the games as PGN and gives the first\n"
        "engine's score with the Elo difference and its 95 % interval."));
    parser.addHelpOption();
    const QCommandLineOption engine1(
        QStringLiteral("engine1"), QStringLiteral("The first engine's program."), QStringLiteral("program"));
    const QCommandLineOption engine2(
        QStringLiteral("engine2"), QStringLiteral("The second engine's program."), QStringLiteral("program"));
    const QCommandLineOption name1(QStringLiteral("name1"),
        QStringLiteral("The first engine's name (default: its own)."), QStringLiteral("name"));
    const QCommandLineOption name2(
        QStringLiteral("name2"), QStringLiteral("The second engine's name."), QStringLiteral("name"));
    const QCommandLineOption option1(QStringLiteral("option1"),
        QStringLiteral("A UCI option of the first engine, NAME=VALUE (repeatable)."),
        QStringLiteral("option"));
    const QCommandLineOption option2(QStringLiteral("option2"),
        QStringLiteral("A UCI option of the second engine, NAME=VALUE (repeatable)."),
        QStringLiteral("option"));
    // Defaults are given as text, so they pass through the same conversion and range check below
    // as a value typed by the user.
    const QCommandLineOption games({QStringLiteral("n"), QStringLiteral("games")},
        QStringLiteral("Games to play (default 2)."), QStringLiteral("count"), QStringLiteral("2"));
    const QCommandLineOption tc(QStringLiteral("tc"),
        QStringLiteral("Time control: seconds per game, with +increment (\"1+0.1\", \"300+2\"), or the "
                       "application's other forms (\"5400@40\", \"m100\")."),
        QStringLiteral("time"));
    const QCommandLineOption movetime(QStringLiteral("movetime"),
        QStringLiteral("A fixed time per move in milliseconds (\"go movetime\"), instead of --tc."),
        QStringLiteral("ms"));
    const QCommandLineOption overhead(QStringLiteral("overhead"),
        QStringLiteral("Milliseconds of each move the clock does not charge (default %1).")
            .arg(Clocks::defaultOverhead),
        QStringLiteral("ms"), QString::number(Clocks::defaultOverhead));
    const QCommandLineOption openings(QStringLiteral("openings"),
        QStringLiteral("File of openings: FEN or EPD lines, rows of an opening table (its first field a "
                       "position), lines of moves (\"1. e4 c5 2. Nf3\"), or a PGN file (.pgn)."),
        QStringLiteral("file"));
    const QCommandLineOption shuffle(
        QStringLiteral("shuffle"), QStringLiteral("Take the openings in an order drawn with the seed."));
    const QCommandLineOption zerez960(QStringLiteral("chess960"),
        QStringLiteral("Without --openings: start positions drawn from the 960 arrays with the seed."));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the draws (default 1)."),
        QStringLiteral("number"), QStringLiteral("1"));
    const QCommandLineOption xfen(QStringLiteral("xfen"),
        QStringLiteral("Give the engines 960 positions with X-FEN castling letters (KQkq)."));
    const QCommandLineOption maxplies(QStringLiteral("maxplies"),
        QStringLiteral("A draw by adjudication after this many plies (default: none)."),
        QStringLiteral("plies"), QStringLiteral("0"));
    const QCommandLineOption adjudicate(QStringLiteral("adjudicate"),
        QStringLiteral("Resignations and draws by both engines' evaluations, as in the match tab."));
    const QCommandLineOption concurrency({QStringLiteral("c"), QStringLiteral("concurrency")},
        QStringLiteral("Games played at once (default 1)."), QStringLiteral("count"), QStringLiteral("1"));
    const QCommandLineOption pgn(QStringLiteral("pgn"),
        QStringLiteral("PGN file of the games, written anew (default match.pgn)."), QStringLiteral("file"),
        QStringLiteral("match.pgn"));
    const QCommandLineOption noComments(QStringLiteral("no-comments"),
        QStringLiteral("No comments of time, evaluation and clock on the moves."));
    const QCommandLineOption event(QStringLiteral("event"),
        QStringLiteral("The games' Event tag (default \"Engine match\")."), QStringLiteral("text"),
        QStringLiteral("Engine match"));
    parser.addOptions({engine1, engine2, name1, name2, option1, option2, games, tc, movetime, overhead,
        openings, shuffle, zerez960, seed, xfen, maxplies, adjudicate, concurrency, pgn, noComments, event});
    // Qt prints the help or an error and ends the program itself for --help, an unknown option or
    // a missing value. The code after this sees only options that were declared above.
    parser.process(application);
    if (!parser.positionalArguments().isEmpty())
        return wrong(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().constFirst()));

    // Reads a whole number and tells whether it reaches the minimum. Text such as "5x" fails as a
    // whole and leaves 0 in the value, so callers must look at the result before using it.
    const auto number = [&parser](const QCommandLineOption &option, int minimum, int *value) {
        bool ok = false;
        *value = parser.value(option).toInt(&ok);
        return ok && *value >= minimum;
    };
    int gameCount = 0, boards = 0, plies = 0, overheadMs = 0;
    if (!number(games, 1, &gameCount) || !number(concurrency, 1, &boards) || !number(maxplies, 0, &plies)
        || !number(overhead, 0, &overheadMs))
        return wrong(QStringLiteral(
            "--games and --concurrency take a count from 1, --maxplies and --overhead from 0"));
    bool seedOk = false;
    // An unsigned conversion refuses a negative seed as well as one that does not fit into 32
    // bits.
    const quint32 seedValue = parser.value(seed).toUInt(&seedOk);
    if (!seedOk)
        return wrong(QStringLiteral("--seed takes a number from 0"));

    MatchRules rules;
    rules.overheadMs = overheadMs;
    rules.maxPlies = plies;
    rules.adjudicate = parser.isSet(adjudicate);
    rules.comments = !parser.isSet(noComments);
    rules.xfen = parser.isSet(xfen);
    // Equal answers mean that both options were given or neither was; exactly one of them must set
    // the time.
    if (parser.isSet(tc) == parser.isSet(movetime))
        return wrong(QStringLiteral("give the time as --tc TIME or --movetime MS"));
    QString timeControlText;
    if (parser.isSet(movetime)) {
        if (!number(movetime, 1, &rules.moveTimeMs))
            return wrong(QStringLiteral("--movetime takes milliseconds from 1"));
    } else {
        timeControlText = parser.value(tc);
        rules.timeControl = TimeControl(timeControlText);
        // With "0+2" the increment counts as the starting time and the text passes, while "0+0" is
        // refused. A fixed time such as "m100" has no game clock and skips this test.
        if (rules.timeControl.isTimeEnabled() && rules.timeControl.initialTimeMs(White) <= 0)
            return wrong(QStringLiteral("not a time control: %1").arg(timeControlText));
    }

    MatchOpenings starts;
    if (parser.isSet(openings)) {
        if (!starts.read(parser.value(openings)))
            return wrong(starts.error());
        for (const QString &opening : starts.skipped())
            std::fprintf(stderr, "engine-match: left out %s\n", qPrintable(opening));
    } else if (parser.isSet(zerez960)) {
        // Each position serves two games with colours swapped, so half the games, rounded up, are
        // enough: 5 games need 3 positions.
        starts.drawZerez960((gameCount + 1) / 2, seedValue);
    }
    // Runs once the list is complete, whether it was read from a file or drawn, because it
    // reorders what is already there.
    if (parser.isSet(shuffle))
        starts.shuffle(seedValue);

    Match match;
    match.setTotalGames(gameCount);
    match.setSwapColors(true);
    match.setEvent(parser.value(event));
    match.setTimeControl(timeControlText);
    // Empty when neither --openings nor --chess960 supplied positions; the games then begin from
    // the normal starting position.
    if (starts.games().isEmpty())
        match.setStandardPosition();
    else
        match.setPositions(starts.games());
    // The three arrays run in parallel: index 0 is the first engine and index 1 the second, so one
    // loop prepares both in the same way.
    const QCommandLineOption *programs[2] = {&engine1, &engine2};
    const QCommandLineOption *names[2] = {&name1, &name2};
    const QCommandLineOption *options[2] = {&option1, &option2};
    for (int i = 0; i < 2; ++i) {
        EngineData data;
        QString error;
        if (!parser.isSet(*programs[i]))
            return wrong(QStringLiteral("--engine%1 names no program").arg(i + 1));
        if (!prepareEngine(parser.value(*programs[i]), parser.value(*names[i]), parser.values(*options[i]),
                &data, &error))
            return wrong(error);
        // White and Black only name the two places in the match. The first engine takes the White
        // one, and the colour swap set above changes sides from game to game.
        match.setEngine(i == 0 ? White : Black, data);
    }

    int status = 0;
    {
        // The inner block ends the runner's life before the wait below, so its sessions are closed
        // by the time the program waits for their engines.
        MatchRunner runner(match, rules, boards);
        if (!runner.openPgn(parser.value(pgn)))
            return wrong(QStringLiteral("cannot write %1").arg(parser.value(pgn)));
        // The queued connection matters if the runner finishes while still inside start(): an exit
        // requested before exec() runs would be lost, whereas a queued one waits for the event
        // loop. The signal's argument becomes the value exec() returns.
        QObject::connect(
            &runner, &MatchRunner::finished, &application, &QCoreApplication::exit, Qt::QueuedConnection);
        runner.start();
        status = QCoreApplication::exec();
    }
    // The closed sessions' engines get their "quit" and are waited for.
    Services::killer()->wait();
    // Whatever status the runner finished with is passed on, after the engine processes have been
    // waited for.
    return status;
}

// Developer tool: what a UCI engine announces (own name, author, features, options), and with
// --analyse the lines of a short analysis as the application parses them; with --annotate the
// games of a PGN file imported into a temporary native database, annotated there by the engine and
// the helper process, and read back and printed as PGN.
//
//   engine-probe ENGINE [--analyse FEN --ms N]
//   engine-probe --annotate GAMES.pgn [--depth N] [--helper PATH] ENGINE
#include "analysis.h"
#include "analysiscache.h"
#include "annotator.h"
#include "engine.h"
#include "enginedata.h"
#include "torvexhelper.h"

#include "database.h"
#include "gameset.h"

#include "formatpgn.h"
#include "abstractimport.h"
#include "importfactory.h"

#include "paths.h"

#include "board.h"
#include "game.h"
#include "pgncomment.h"
#include "processkiller.h"
#include "services.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// The stream is built at the first call and shared by every printer here. It buffers, so a
// function that prints ends its block with flush(); the error texts go straight to stderr and
// would otherwise overtake the output.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Indexed by the numeric value of EngineData::Feature, so the order of the texts must follow that
// enum from StrengthLimit to PauseEngine. A feature inserted into the enum needs its text at the
// same place here.
const char *const featureNames[] = {"strength limit", "Nalimov tablebases", "pondering", "Syzygy tablebases",
    "threads", "lines", "Zerez960", "win/draw/loss", "pause"};

void printProbe(const EngineData &data)
{
    out() << "name: " << data.originalName() << "\nauthor: " << data.author() << "\nfeatures:";
    // The bounds are the first and last feature of the table above. A feature added behind
    // PauseEngine stays unprinted until this bound and the table both grow.
    for (int feature = EngineData::StrengthLimit; feature <= EngineData::PauseEngine; ++feature) {
        if (data.supportsFeature(EngineData::Feature(feature)))
            out() << ' ' << featureNames[feature] << ';';
    }
    out() << "\noptions:\n";
    // Indexed by option.type(), so the order is that of the option types, and a new type needs a
    // name here before it can be printed.
    static const char *const typeNames[] = {"none", "button", "check", "spin", "combo", "string", "file", "log file"};
    for (const QString &name : data.optionNames()) {
        const EngineOption option = data.option(name);
        out() << "  " << name << " (" << typeNames[option.type()];
        // A range has meaning for a spin and a list of choices for a combo; the other types print
        // nothing but their name and current value.
        if (option.type() == EngineOption::Spin)
            out() << ' ' << option.minimum() << ".." << option.maximum();
        else if (option.type() == EngineOption::Combo)
            out() << ": " << option.choices().join(QLatin1String(" | "));
        out() << ") = " << option.current().toString() << (option.isVisible() ? "" : " [hidden]") << '\n';
    }
    out().flush();
}

// A mate takes precedence over the evaluation and prints as "#3" or "#-3". Otherwise a plus is put
// before positive values only: 35 gives "+35", 0 gives "0", and -35 brings its own minus.
QString scoreText(const Analysis &line)
{
    if (line.isMate())
        return QStringLiteral("#%1").arg(line.mate());
    return QStringLiteral("%1%2").arg(line.evaluation() > 0 ? "+" : "").arg(line.evaluation());
}

// Runs one timed analysis inside the event loop. The handlers connected here print what arrives
// and end the loop through QCoreApplication::exit(), whose code becomes the return value: 0 after
// a best move, 1 when the move is invalid or the engine ends. A bad FEN returns 2 before an engine
// object exists.
int analyse(const EngineData &data, const QString &fen, int ms)
{
    Game game;
    Board start;
    if (!start.fromFen(fen)) {
        std::fprintf(stderr, "engine-probe: not a position: %s\n", qPrintable(fen));
        return 2;
    }
    game.setStartingBoard(start);
    Engine engine(data);
    QObject::connect(&engine, &Engine::analysisUpdated, [](const Analysis &line) {
        QStringList moves;
        for (const Move move : line.variation())
            moves << move.toAlgebraic();
        out() << "line " << line.lineIndex() << " depth " << line.depth() << " score " << scoreText(line) << " moves "
              << moves.join(QLatin1Char(' ')) << '\n';
        // Flushed for each line, so that the progress of the analysis shows at once even when the
        // output goes to a pipe.
        out().flush();
    });
    QObject::connect(&engine, &Engine::bestMove, [](const Move &move) {
        out() << "bestmove " << move.toAlgebraic() << '\n';
        QCoreApplication::exit(0);
    });
    QObject::connect(&engine, &Engine::invalidBestMove, [](const QString &text) {
        out() << "invalid best move " << text << '\n';
        QCoreApplication::exit(1);
    });
    QObject::connect(&engine, &Engine::exited, [] {
        std::fprintf(stderr, "engine-probe: the engine ended\n");
        QCoreApplication::exit(1);
    });
    // The clock starts when the engine reports ready, so its start-up time does not count towards
    // ms. With the engine as context object the timer cannot fire after the engine is destroyed.
    // stop() does not end the loop itself; the best move that follows it does.
    QObject::connect(&engine, &Engine::engineReady, [&engine, ms] {
        engine.startAnalysis();
        QTimer::singleShot(ms, &engine, &Engine::stop);
    });
    // Started only after all the connections are made, so that no signal of the start is missed.
    if (!engine.run()) {
        std::fprintf(stderr, "engine-probe: cannot start %s\n", qPrintable(data.executable()));
        return 1;
    }
    // The engine gets the address of a local object. The game is declared before the engine and is
    // therefore destroyed after it.
    engine.setGame(&game);
    return QCoreApplication::exec();
}

// The value after an option, or the fallback.
QString optionValue(const QStringList &arguments, const QString &option, const QString &fallback = QString())
{
    // The first occurrence counts. An option that ends the list has no value and yields the
    // fallback: a trailing "--depth" gives "12" in annotate().
    const qsizetype at = arguments.indexOf(option);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : fallback;
}

// Prepares everything step by step, with a message and a code for each failure (2 for wrong usage,
// 1 for the rest), then lets the annotator work in the event loop. The locals, among them the
// database and the temporary folder, live until that loop has returned.
int annotate(const QStringList &arguments)
{
    const QString pgn = optionValue(arguments, QStringLiteral("--annotate"));
    bool depthOk = false;
    const int depth = optionValue(arguments, QStringLiteral("--depth"), QStringLiteral("12")).toInt(&depthOk);
    const QString engineProgram = arguments.constLast();
    // The engine is taken from the last argument, so a missing one shows up as something else in
    // that place. With "--annotate games.pgn" alone, the last argument is the PGN itself, which
    // the comparison catches; a trailing option is caught by its dash.
    if (pgn.isEmpty() || !depthOk || depth < 1 || engineProgram.startsWith(QLatin1String("-"))
        || engineProgram == pgn) {
        std::fprintf(stderr, "usage: engine-probe --annotate GAMES.pgn [--depth N] [--helper PATH] ENGINE\n");
        return 2;
    }

    // The database, its search index and the analysis cache of this run live in a temporary
    // folder.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(stderr, "engine-probe: cannot create a temporary folder\n");
        return 1;
    }
    // Set before the database and the analysis cache are created. The folder itself is removed
    // when scratch goes out of scope, after the objects declared below it.
    Paths::setCacheRoot(scratch.filePath(QStringLiteral("cache")));
    std::unique_ptr<AbstractImport> reader(ImportFactory::importer(pgn, pgn));
    // A null reader is turned into an error status, so that an unknown source and a failed
    // prepare() share one message.
    if (IOStatus status = reader ? reader->prepare() : IOStatus::error(IOStatus::DoesNotExist, pgn); !status) {
        std::fprintf(stderr, "engine-probe: cannot read %s: %s\n", qPrintable(pgn), qPrintable(status.errorMessage()));
        return 1;
    }
    Database games(scratch.filePath(QStringLiteral("games.tqp")));
    if (IOStatus status = games.create(); !status) {
        std::fprintf(stderr, "engine-probe: cannot create a database: %s\n", qPrintable(status.errorMessage()));
        return 1;
    }
    if (IOStatus status = games.import(reader.get()); !status) {
        std::fprintf(stderr, "engine-probe: cannot import %s: %s\n", qPrintable(pgn), qPrintable(status.errorMessage()));
        return 1;
    }
    // A file can be imported without error and still hold no game; that ends here instead of
    // starting an annotation with nothing to do.
    if (games.isEmpty()) {
        std::fprintf(stderr, "engine-probe: no games in %s\n", qPrintable(pgn));
        return 1;
    }

    EngineData engine;
    engine.detectEngine(engineProgram);
    if (!engine.isValid()) {
        std::fprintf(stderr, "engine-probe: %s did not answer as a UCI engine\n", qPrintable(engineProgram));
        return 1;
    }
    engine.setLabel(engine.originalName());

    // The helper is the one beside this program unless another is named.
    Services::add(new AnalysisCache);
    const QString helper = optionValue(arguments, QStringLiteral("--helper"),
        QCoreApplication::applicationDirPath() + QStringLiteral("/torvex-qn2"));
    Services::addAnnotator(new TorvexHelper(nullptr, TorvexHelper::TextRequests, helper));

    AnnotatorConfiguration configuration;
    configuration.setEngineData(engine);
    configuration.setDepth(depth);
    Annotator annotator;
    // Runs when the annotator reports its end. The games are read back from the database, not kept
    // from the import, so the output shows what was stored. PGN goes to stdout and the closing
    // message to stderr, which keeps redirected output pure PGN.
    QObject::connect(&annotator, &Annotator::finished, [&](const QString &message) {
        FormatPgn writer;
        // Game numbers of the database begin at 1, so the last one equals size().
        for (int number = 1; number <= games.size(); ++number) {
            Game game = games.game(number);
            out() << writer.saveGame(game) << '\n';
        }
        out().flush();
        std::fprintf(stderr, "engine-probe: %s\n", qPrintable(message));
        // Cancelling is recognised by its message alone. The text and the translation context must
        // stay the same as the annotator's, or a cancelled run would return 0.
        QCoreApplication::exit(message == Annotator::tr("Annotation was cancelled.") ? 1 : 0);
    });
    annotator.analyze(configuration, GameSet::allGames(&games));
    const int status = QCoreApplication::exec();
    // The casts give the null the pointer type that selects the right registration. Both entries
    // are cleared while the temporary folder still exists.
    Services::addAnnotator(static_cast<TorvexHelper *>(nullptr));
    Services::add(static_cast<AnalysisCache *>(nullptr));
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Any settings this tool touches stay apart from the application's own.
    QCoreApplication::setOrganizationName(QStringLiteral("QuillonProTools"));
    QCoreApplication::setApplicationName(QStringLiteral("engine-probe"));
    // Done before either mode runs, since both work with boards.
    Board::initialize();

    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // Looked for before the check of the first argument, because in this mode the first argument
    // may well be an option, which that check refuses.
    if (arguments.contains(QLatin1String("--annotate"))) {
        const int status = annotate(arguments);
        // By now annotate() has returned and its annotator is destroyed; the processes handed to
        // the killer are waited for before the program ends.
        Services::killer()->wait();
        return status;
    }
    if (arguments.isEmpty() || arguments.first().startsWith(QLatin1String("-"))) {
        std::fprintf(stderr,
            "usage: engine-probe ENGINE [--analyse FEN --ms N]\n"
            "       engine-probe --annotate GAMES.pgn [--depth N] [--helper PATH] ENGINE\n");
        return 2;
    }
    EngineData data;
    data.detectEngine(arguments.first());
    if (!data.isValid()) {
        std::fprintf(stderr, "engine-probe: %s did not answer as a UCI engine\n", qPrintable(arguments.first()));
        return 1;
    }
    printProbe(data);

    // The index is kept rather than the value, to tell an absent option, which ends the run
    // successfully, from one without its FEN. The FEN must be a single quoted argument, as only
    // the one after the option is read.
    const qsizetype analyseAt = arguments.indexOf(QLatin1String("--analyse"));
    if (analyseAt < 0)
        return 0;
    const qsizetype msAt = arguments.indexOf(QLatin1String("--ms"));
    // Without a value the time is 1000 ms. A value that is no number becomes 0 in toInt() and is
    // refused by the check below.
    const int ms = msAt > 0 && msAt + 1 < arguments.size() ? arguments.at(msAt + 1).toInt() : 1000;
    if (analyseAt + 1 >= arguments.size() || ms <= 0) {
        std::fprintf(stderr, "usage: engine-probe ENGINE [--analyse FEN --ms N]\n");
        return 2;
    }
    const int status = analyse(data, arguments.at(analyseAt + 1), ms);
    // The closed session's engine gets its "quit" written and is waited for.
    Services::killer()->wait();
    return status;
}

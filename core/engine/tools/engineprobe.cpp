// Developer tool: what a UCI engine announces (own name, author, features, options), and with
// --analyse the lines of a short analysis as the application parses them.
//
//   engine-probe ENGINE [--analyse FEN --ms N]
#include "analysis.h"
#include "engine.h"
#include "enginedata.h"

#include "board.h"
#include "game.h"
#include "pgncomment.h"
#include "processkiller.h"
#include "services.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

const char *const featureNames[] = {"strength limit", "Nalimov tablebases", "pondering", "Syzygy tablebases",
    "threads", "lines", "Zerez960", "win/draw/loss", "pause"};

void printProbe(const EngineData &data)
{
    out() << "name: " << data.originalName() << "\nauthor: " << data.author() << "\nfeatures:";
    for (int feature = EngineData::StrengthLimit; feature <= EngineData::PauseEngine; ++feature) {
        if (data.supportsFeature(EngineData::Feature(feature)))
            out() << ' ' << featureNames[feature] << ';';
    }
    out() << "\noptions:\n";
    static const char *const typeNames[] = {"none", "button", "check", "spin", "combo", "string", "file", "log file"};
    for (const QString &name : data.optionNames()) {
        const EngineOption option = data.option(name);
        out() << "  " << name << " (" << typeNames[option.type()];
        if (option.type() == EngineOption::Spin)
            out() << ' ' << option.minimum() << ".." << option.maximum();
        else if (option.type() == EngineOption::Combo)
            out() << ": " << option.choices().join(QLatin1String(" | "));
        out() << ") = " << option.current().toString() << (option.isVisible() ? "" : " [hidden]") << '\n';
    }
    out().flush();
}

QString scoreText(const Analysis &line)
{
    if (line.isMate())
        return QStringLiteral("#%1").arg(line.mate());
    return QStringLiteral("%1%2").arg(line.evaluation() > 0 ? "+" : "").arg(line.evaluation());
}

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
    QObject::connect(&engine, &Engine::engineReady, [&engine, ms] {
        engine.startAnalysis();
        QTimer::singleShot(ms, &engine, &Engine::stop);
    });
    if (!engine.run()) {
        std::fprintf(stderr, "engine-probe: cannot start %s\n", qPrintable(data.executable()));
        return 1;
    }
    engine.setGame(&game);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Any settings this tool touches stay apart from the application's own.
    QCoreApplication::setOrganizationName(QStringLiteral("QuillonProTools"));
    QCoreApplication::setApplicationName(QStringLiteral("engine-probe"));
    Board::initialize();

    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty() || arguments.first().startsWith(QLatin1String("-"))) {
        std::fprintf(stderr, "usage: engine-probe ENGINE [--analyse FEN --ms N]\n");
        return 2;
    }
    EngineData data;
    data.detectEngine(arguments.first());
    if (!data.isValid()) {
        std::fprintf(stderr, "engine-probe: %s did not answer as a UCI engine\n", qPrintable(arguments.first()));
        return 1;
    }
    printProbe(data);

    const qsizetype analyseAt = arguments.indexOf(QLatin1String("--analyse"));
    if (analyseAt < 0)
        return 0;
    const qsizetype msAt = arguments.indexOf(QLatin1String("--ms"));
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

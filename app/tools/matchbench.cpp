// The match tab's own time per move: from an engine's best move to the next engine's "go", less
// the move animation between them. Two modes:
//   match-bench match LOG WHITE BLACK GAMES TIMECONTROL
//       plays a match in the real MatchZerezTab offscreen between the two programs (engines behind
//       uci-relay, which log their lines to LOG) and appends the board's animations to LOG
//   match-bench figures NAME LOG [NAME LOG]
//       prints the median and worst time per move found in each log, and the ratio of the two
// Every time stamp is CLOCK_MONOTONIC, so the relays' lines and the tab's animations line up.
#include "benchhome.h"
#include "stampedlog.h"

#include <matchzereztab.h>

#include <board.h>
#include <configuration.h>
#include <interactiveboardview.h>
#include <log.h>
#include <match.h>
#include <paths.h>
#include <services.h>

#include <QApplication>
#include <QPropertyAnimation>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using stampedlog::nowNs;

EngineData engineData(const QString &path, const QString &label)
{
    EngineData data;
    data.detectEngine(path);
    data.setLabel(label);
    return data;
}

int playMatch(const char *logPath, const QString &white, const QString &black, int games, const QString &timeControl,
        int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir root;
    benchhome::useTemporaryHome(root);

    Match match;
    const EngineData first = engineData(white, QStringLiteral("Engine 1"));
    const EngineData second = engineData(black, QStringLiteral("Engine 2"));
    if (!first.isValid() || !second.isValid()) {
        std::fprintf(stderr, "match-bench: an engine did not answer\n");
        return 1;
    }
    match.setEngine(White, first);
    match.setEngine(Black, second);
    match.setTotalGames(games);
    match.setSwapColors(true);
    match.setTimeControl(timeControl);
    match.setEvent(QStringLiteral("Bench match"));

    const int log = open(logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    MatchZerezTab tab;
    tab.resize(1000, 700);
    tab.show();
    // The board's move animation: its start and its end are stamped as the relays stamp lines.
    auto *board = tab.findChild<InteractiveBoardView *>();
    auto *animation = board ? board->findChild<QPropertyAnimation *>() : nullptr;
    if (!animation) {
        std::fprintf(stderr, "match-bench: the board has no move animation\n");
        return 1;
    }
    QObject::connect(animation, &QAbstractAnimation::stateChanged, &tab, [log](QAbstractAnimation::State state) {
        if (state == QAbstractAnimation::Running)
            stampedlog::writeLine(log, nowNs(), "tab", '=', "animation start");
        else if (state == QAbstractAnimation::Stopped)
            stampedlog::writeLine(log, nowNs(), "tab", '=', "animation stop");
    });
    int saved = 0;
    QObject::connect(tab.controller(), &MatchController::gameSaved, &app, [&] {
        if (++saved == games)
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });
    // A match that hangs fails the bench rather than waiting for ever.
    QTimer::singleShot(games * 600000, &app, [&] {
        std::fprintf(stderr, "match-bench: the match did not end\n");
        app.exit(1);
    });
    tab.startMatch(match);
    const int status = app.exec();
    std::printf("tab: %s\n", qPrintable(tab.windowTitle()));
    return status != 0 ? status : (saved == games ? 0 : 1);
}

// The time from each best move to the other engine's "go" in the same game, less the animations
// that ran in between, in milliseconds.
std::vector<double> timesPerMove(const char *path)
{
    struct Entry
    {
        long long ns;
        std::string tag;
        char direction;
        std::string text;
    };
    std::vector<Entry> entries;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        Entry entry;
        if (!(words >> entry.ns >> entry.tag >> entry.direction))
            continue;
        std::getline(words >> std::ws, entry.text);
        entries.push_back(entry);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.ns < b.ns; });
    std::vector<double> times;
    std::map<std::string, bool> movesGiven;
    std::string bestFrom;
    long long bestAt = 0;
    long long animationAt = 0;
    long long animated = 0;
    for (const Entry &entry : entries) {
        if (entry.direction == '=') {
            if (entry.text == "animation start")
                animationAt = entry.ns;
            else if (animationAt != 0)
                animated += entry.ns - animationAt, animationAt = 0;
        } else if (entry.direction == '<' && entry.text.compare(0, 8, "bestmove") == 0) {
            bestFrom = entry.tag;
            bestAt = entry.ns;
            animated = 0;
            animationAt = 0;
        } else if (entry.direction == '>' && entry.text.compare(0, 8, "position") == 0) {
            movesGiven[entry.tag] = entry.text == "position moves";
        } else if (entry.direction == '>' && entry.text.compare(0, 3, "go ") == 0) {
            // A game's first move answers no best move; a ponder search is not a move asked for.
            if (!bestFrom.empty() && bestFrom != entry.tag && movesGiven[entry.tag]
                    && entry.text.find("ponder") == std::string::npos)
                times.push_back((entry.ns - bestAt - animated) / 1e6);
            bestFrom.clear();
        }
    }
    return times;
}

int printFigures(int count, char **names)
{
    // NAME LOG pairs; the first is ours, the second the peer's.
    std::vector<std::pair<double, double>> figures;
    for (int i = 0; i + 1 < count; i += 2) {
        std::vector<double> times = timesPerMove(names[i + 1]);
        if (times.empty()) {
            std::printf("%s: no moves found in %s\n", names[i], names[i + 1]);
            return 1;
        }
        std::sort(times.begin(), times.end());
        const double median = times.size() % 2 ? times[times.size() / 2]
                                               : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
        std::printf("%-12s %4zu moves  median %7.3f ms  worst %8.3f ms\n", names[i], times.size(), median, times.back());
        figures.emplace_back(median, times.back());
    }
    if (figures.size() == 2) {
        std::printf("ratio (ours/peer): median %.2f  worst %.2f\n", figures[0].first / figures[1].first,
                figures[0].second / figures[1].second);
        const bool met = figures[0].first < 10.0 && figures[0].first <= figures[1].first;
        std::printf("target (median under 10 ms and no more than the peer's): %s\n", met ? "met" : "missed");
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "match" && argc > 6)
        return playMatch(argv[2], QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]), std::atoi(argv[5]),
                QString::fromLocal8Bit(argv[6]), argc, argv);
    if (mode == "figures" && argc > 3)
        return printFigures(argc - 2, argv + 2);
    std::fprintf(stderr,
            "usage: match-bench match LOG WHITE BLACK GAMES TIMECONTROL\n"
            "       match-bench figures NAME LOG [NAME LOG]\n");
    return 2;
}

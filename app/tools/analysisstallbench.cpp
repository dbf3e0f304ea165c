// The longest stall of the GUI thread while stockfish streams MultiPV 100 into two analysis
// panels: a zero-time timer ticks on the GUI thread and the widest gap between two ticks is
// the longest time the thread was busy with engine output and rebuilding the panels' text.
// Settings, documents and cache live in a temporary folder.
#include "benchhome.h"

#include <analysisbrowser.h>
#include <analysisexplorer.h>
#include <zereztab.h>

#include <board.h>
#include <configuration.h>
#include <engine.h>
#include <enginelist.h>
#include <log.h>
#include <paths.h>
#include <services.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

// The CPU time this thread has used: unlike the clock, it does not count the time other
// processes of a busy machine held the core.
qint64 threadCpuMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

class BenchTab : public ZerezTab
{
public:
    int mode() const override { return DatabaseMode; }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 30;
    const QString stockfish = QStringLiteral("/usr/games/stockfish");
    if (!QFile::exists(stockfish)) {
        std::printf("analysis stall: stockfish is not installed, nothing measured\n");
        return 1;
    }
    QTemporaryDir root;
    benchhome::useTemporaryHome(root);
    Services::configuration()->setValue(Configuration::analysisAutostart, 1);

    EngineList engines;
    EngineData data;
    data.detectEngine(stockfish);
    if (!data.isValid()) {
        std::printf("analysis stall: stockfish did not answer\n");
        return 1;
    }
    engines << data;
    engines.save(EngineList::settingsGroup);

    BenchTab tab;
    tab.game().addMove(QStringLiteral("e4"));
    tab.updateBoard();
    QList<AnalysisExplorer *> panels;
    for (int i = 0; i < 2; ++i) {
        auto *panel = new AnalysisExplorer(&tab, QStringLiteral("engine=0;autostart=1;lines=100"));
        panel->setParent(&tab);
        panel->resize(600, 400);
        panels.append(panel);
    }

    QElapsedTimer clock;
    qint64 last = -1;
    qint64 longest = 0;
    qint64 lastCpu = -1;
    qint64 longestCpu = 0;
    int gaps = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // Gaps are measured only once both engines send their lines.
        const bool streaming = panels[0]->browser()->lines() == 100 && panels[0]->browser()->lastAnalysis().depth() > 0
            && panels[1]->browser()->lastAnalysis().depth() > 0;
        const qint64 now = clock.elapsed();
        const qint64 cpu = threadCpuMicroseconds();
        if (streaming && last >= 0) {
            longest = std::max(longest, now - last);
            longestCpu = std::max(longestCpu, cpu - lastCpu);
            ++gaps;
        }
        last = streaming ? now : -1;
        lastCpu = cpu;
    });
    clock.start();
    tick.start();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    tick.stop();
    int depth = 0;
    for (AnalysisExplorer *panel : panels)
        depth = std::max(depth, panel->browser()->lastAnalysis().depth());
    if (gaps == 0) {
        // A 0 ms figure from panels that never filled would read as a success.
        std::printf("analysis stall: the panels never streamed 100 lines, nothing measured\n");
        qDeleteAll(panels);
        return 1;
    }
    std::printf("analysis stall: longest GUI-thread stall %lld ms over %d s, two panels, stockfish MultiPV 100 "
                "(depth %d reached; target under 50 ms)\n",
        static_cast<long long>(longest), seconds, depth);
    std::printf("analysis stall: at most %.1f ms of the GUI thread's own CPU time between two ticks\n",
        longestCpu / 1000.0);
    qDeleteAll(panels);
    return 0;
}

// GUI-thread times of two dialogs over large inputs: the runtime information over a tablebase
// folder of 20,000 files, and one keystroke in the log viewer's filter over 100,000 lines.
// Both run on the GUI thread, so each figure is a pause the user sees (target under 100 ms).
#include <logdialog.h>
#include <runtimeinfo.h>

#include <configuration.h>
#include <log.h>
#include <paths.h>
#include <services.h>

#include <database.h>
#include <extratags.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QThread>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr int tablebaseFiles = 20000;
constexpr int logLines = 100000;
constexpr int rounds = 5;
constexpr int scanGames = 100000;

QTextStream out(stdout);

// The best of a few runs, in milliseconds.
template<class Work>
double bestOf(Work work)
{
    double best = 1e12;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("QuillonProBench"));
    QApplication::setApplicationName(QStringLiteral("QuillonProBench"));
    QTemporaryDir root;
    Paths::overrideDefaultRoots(root.filePath(QStringLiteral("documents")), root.filePath(QStringLiteral("cache")),
                                root.filePath(QStringLiteral("config")));
    Paths::setDataRoot(Paths::dataRootFor(QCoreApplication::applicationDirPath()));

    const QString tablebases = root.filePath(QStringLiteral("syzygy"));
    QDir().mkpath(tablebases);
    for (int i = 0; i < tablebaseFiles; ++i) {
        QFile file(QStringLiteral("%1/T%2.%3").arg(tablebases).arg(i).arg(i % 2 ? QStringLiteral("rtbw") : QStringLiteral("rtbz")));
        file.open(QIODevice::WriteOnly);
    }
    Configuration *configuration = Services::configuration();
    configuration->setValue(Configuration::enginesSyzygyPath, tablebases);
    const double runtime = bestOf([] { RuntimeInfo::information({{QStringLiteral("Play"), nullptr}}); });
    out << QStringLiteral("runtime information, Syzygy folder of %1 files: %2 ms on the GUI thread (target < 100 ms)\n")
               .arg(tablebaseFiles)
               .arg(runtime, 0, 'f', 1);

    auto *log = new Log;
    log->setLimit(logLines);
    Services::add(static_cast<AbstractLog *>(log));
    for (int i = 0; i < logLines; ++i)
        log->add(i % 10 ? AbstractLog::Information : AbstractLog::Warning, LogArea::Database,
                 QStringLiteral("Line %1 of the application log, opened database %2").arg(i).arg(i % 97));
    configuration->setValue(Configuration::logFilter, QString());
    LogDialog dialog;
    dialog.show();
    QApplication::processEvents();
    auto *filter = dialog.findChild<QLineEdit *>(QStringLiteral("filterEdit"));
    // Each keystroke with the repaint it causes. A keystroke that narrows the filter to a tenth of the lines, and the one that takes it back
    // and shows every line again.
    double narrow = 1e12;
    double widen = 1e12;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        filter->setText(QStringLiteral("w"));
        dialog.repaint();
        narrow = std::min(narrow, timer.nsecsElapsed() / 1e6);
        timer.restart();
        filter->setText(QString());
        dialog.repaint();
        widen = std::min(widen, timer.nsecsElapsed() / 1e6);
    }
    out << QStringLiteral("log filter keystroke over %1 lines: %2 ms narrowing to a tenth, %3 ms back to every line, "
                          "on the GUI thread (target < 100 ms)\n")
               .arg(logLines)
               .arg(narrow, 0, 'f', 1)
               .arg(widen, 0, 'f', 1);

    // The extra-tag scan of the database management window (a task off the GUI thread) over
    // a database made by dbtool, every tenth game holding two extra tags.
    const QString pgn = root.filePath(QStringLiteral("extra.pgn"));
    QFile games(pgn);
    games.open(QIODevice::WriteOnly);
    for (int game = 1; game <= scanGames; ++game) {
        games.write(QStringLiteral("[White \"White %1\"]\n[Black \"Black %2\"]\n[Result \"1-0\"]\n%3\n1. e4 e5 2. Nf3 1-0\n\n")
                        .arg(game % 5000)
                        .arg(game % 4999)
                        .arg(game % 10 ? QString() : QStringLiteral("[Source \"Club\"]\n[Stage \"Final\"]\n"))
                        .toUtf8());
    }
    games.close();
    const QString path = root.filePath(QStringLiteral("extra.tqp"));
    QProcess dbtool;
    dbtool.setStandardOutputFile(QProcess::nullDevice());
    dbtool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/dbtool"),
                 {QStringLiteral("--cache"), root.filePath(QStringLiteral("dbcache")), QStringLiteral("import"), path, pgn});
    if (!dbtool.waitForFinished(600000) || dbtool.exitCode() != 0) {
        out << "extra-tag scan: dbtool import failed\n";
        return 1;
    }
    Database database(path);
    database.open();
    while (database.isLockedBy(DatabaseProtection::Indexing)) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    ExtraTags scanner(&database);
    const double scan = bestOf([&] { scanner.scan(); });
    out << QStringLiteral("extra-tag scan of %1 games (%2 with extra tags): %3 ms (target < 1000 ms)\n")
               .arg(scanGames)
               .arg(scanner.games().size())
               .arg(scan, 0, 'f', 1);
    return 0;
}

// The opening tree panel on a native database: the time from a move on the tab's board to the
// panel's rows, less the panel's wait after the last move, for the given positions (FEN texts,
// "start" for the start position); and, with --close, how long closing a panel takes while its
// search of the start position runs.
#include <treeexplorer.h>
#include <zereztab.h>

#include <configuration.h>
#include <database.h>
#include <databasefactory.h>
#include <gameboardview.h>
#include <log.h>
#include <movedatatablemodel.h>
#include <openingindexfile.h>
#include <openingtree.h>
#include <paths.h>
#include <services.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

// A tab over one database, without the database tab's game list and session.
class BenchTab : public ZerezTab
{
public:
    explicit BenchTab(Database *database)
        : m_database(database)
    { }
    int mode() const override { return DatabaseMode; }
    Database *database() const override { return m_database; }
    void handleAction(const Action &) override { }

private:
    Database *m_database;
};

bool waitUntil(const std::function<bool()> &condition, int milliseconds = 600000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // As the application starts: the data folder named first (the cache folder below overrides
    // its default), the shipped opening index read and installed before any search.
    Paths::setDataRoot(Paths::dataRootFor(QCoreApplication::applicationDirPath()));
    QStringList arguments = app.arguments().mid(1);
    bool closing = false;
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("--close")) {
        closing = true;
        arguments.removeFirst();
    }
    if (arguments.size() >= 2 && arguments.first() == QLatin1String("--cache")) {
        Paths::setCacheRoot(arguments.at(1));
        arguments = arguments.mid(2);
    }
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "usage: tree-panel-bench [--close] [--cache folder] database.tqp [FEN|start ...]\n");
        return 2;
    }
    if (!OpeningIndexFile::install()) {
        std::fprintf(stderr, "the opening index is missing\n");
        return 1;
    }
    Services::add(new Configuration);
    std::unique_ptr<Database> database(DatabaseFactory::database(arguments.takeFirst()));
    if (!database || !database->open()) {
        std::fprintf(stderr, "cannot open the database\n");
        return 1;
    }
    if (!waitUntil([&] { return database->isIndexAvailable(); })) {
        std::fprintf(stderr, "no search index\n");
        return 1;
    }
    const Board start(QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    BenchTab tab(database.get());
    tab.boardView()->setBoard(Board(QStringLiteral("8/8/8/8/8/8/8/K6k w - - 0 1")));
    auto *panel = new TreeExplorer(&tab);
    // The first search (an empty position) finishes before the timed ones.
    waitUntil([&] { return !panel->tree()->isBusy(); });

    if (closing) {
        // Closed once the search has looked at a thousand games, so that it is surely running.
        std::atomic<qint64> looked {0};
        panel->tree()->setGameObserver([&looked](qint64 seen) { looked = seen; });
        tab.boardView()->setBoard(start);
        waitUntil([&] {
            return looked >= 1000 || (panel->position().toFen() == start.toFen() && !panel->tree()->isBusy());
        }, 60000);
        const bool running = panel->tree()->isBusy();
        QElapsedTimer timer;
        timer.start();
        delete panel;
        const qint64 closed = timer.nsecsElapsed();
        if (!running) {
            std::printf("closing a tree panel during a search: FAILED, the search had ended\n");
            return 1;
        }
        std::printf("closing a tree panel during a search: %.1f ms (%lld games, %lld looked at; target under 50 ms)\n",
            double(closed) / 1e6, static_cast<long long>(database->size()), static_cast<long long>(looked.load()));
        return 0;
    }
    // The wait is the panel's single-shot timer, which may fire a little early or late: each
    // figure runs from the search's start (startTreeSearch) to the rows on screen.
    QElapsedTimer timer;
    qint64 started = -1;
    QObject::connect(panel, &TreeExplorer::startTreeSearch, panel, [&] { started = timer.nsecsElapsed(); });
    int failures = 0;
    for (const QString &text : arguments) {
        const Board board = text == QLatin1String("start") ? start : Board(text);
        // Each move comes to an idle database and panel, as a user's next move would.
        waitUntil([&] { return database->canRead() && !panel->tree()->isBusy(); });
        started = -1;
        timer.start();
        tab.boardView()->setBoard(board);
        const bool shown = waitUntil([&] {
            return started >= 0 && !panel->tree()->isBusy() && panel->position().toFen() == board.toFen()
                && panel->model()->rowCount() > 0;
        });
        const qint64 total = timer.nsecsElapsed();
        const QString name = text == QLatin1String("start") ? text : board.toFen();
        if (!shown || !panel->model()->hasMoves()) {
            std::printf("%s: FAILED, %s\n", qPrintable(name),
                shown ? qPrintable(panel->model()->data(panel->model()->index(0, 0), Qt::DisplayRole).toString()) : "no rows in time");
            ++failures;
            continue;
        }
        std::printf("%s: %.1f ms after the wait (the wait %.1f ms), %d rows, %lld games\n", qPrintable(name),
            double(total - started) / 1e6, double(started) / 1e6, panel->model()->rowCount(),
            static_cast<long long>(panel->tree()->moves().totalGames()));
    }
    delete panel;
    return failures == 0 ? 0 : 1;
}

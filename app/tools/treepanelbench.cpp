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
#include <openingtree.h>
#include <paths.h>
#include <services.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>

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
        tab.boardView()->setBoard(start);
        waitUntil([&] { return panel->tree()->isBusy(); });
        QElapsedTimer timer;
        timer.start();
        delete panel;
        std::printf("closing a tree panel during a search: %lld ms (%lld games; target under 50 ms)\n",
            static_cast<long long>(timer.elapsed()), static_cast<long long>(database->size()));
        return 0;
    }
    for (const QString &text : arguments) {
        const Board board = text == QLatin1String("start") ? start : Board(text);
        QElapsedTimer timer;
        timer.start();
        tab.boardView()->setBoard(board);
        const bool shown = waitUntil([&] { return !panel->tree()->isBusy() && panel->position().toFen() == board.toFen()
                                                   && panel->model()->rowCount() > 0; });
        const qint64 elapsed = timer.elapsed() - 150;
        std::printf("%s: %lld ms after the 150 ms wait, %d rows%s\n", qPrintable(text == QLatin1String("start") ? text : board.toFen()),
            static_cast<long long>(elapsed), panel->model()->rowCount(), shown ? "" : " (timed out)");
    }
    delete panel;
    return 0;
}

// The opening tree's benchmark.
//   opening-tree-bench games N SEED OUT.pgn   writes N games that open along the shipped index's
//                                             lines (then leave them) as PGN, for dbtool and Scid
//   opening-tree-bench search [--cache FOLDER] DB [FEN ...]
//                                             opens the native database and searches the start
//                                             position and the Najdorf after 5...a6 (or the
//                                             positions given), with and without the index, on
//                                             this thread; prints time, rows, games found and the
//                                             counters; then how long a superseded search takes
//                                             to stop
#include "indexlinegames.h"
#include "openingindex.h"
#include "openingindexfile.h"
#include "openingtree.h"

#include <database.h>
#include <paths.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>

#include <cstdio>

namespace {

const char *const NajdorfFen = "rnbqkb1r/1p2pppp/p2p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6";

int writeGames(const QStringList &arguments)
{
    if (arguments.size() != 3)
        return 2;
    if (OpeningIndex::data().isEmpty()) {
        std::fprintf(stderr, "opening-tree-bench: the opening index is missing\n");
        return 1;
    }
    const auto games
        = indexlinegames::generate(OpeningIndex::data(), arguments[0].toInt(), arguments[1].toUInt());
    if (!indexlinegames::writePgn(games, arguments[2])) {
        std::fprintf(stderr, "opening-tree-bench: cannot write %s\n", qPrintable(arguments[2]));
        return 1;
    }
    return 0;
}

void searchOnce(OpeningTree &tree, const char *name, const Board &board, const char *index)
{
    tree.setPosition(tree.prepareNewSearch(), board);
    const OpeningTree::Statistics s = tree.statistics();
    std::printf("%s, %s: %lld ms, %lld rows, %lld games found (%lld openings, %lld indexed, %lld loaded)\n",
        name, index, qlonglong(s.milliseconds), qlonglong(tree.moves().size()), qlonglong(s.found),
        qlonglong(s.openings), qlonglong(s.indexed), qlonglong(s.loaded));
}

// A long search in the tree's thread, superseded by a new search number from this one: the time
// until the old search has returned.
void supersede(Database *database, const Board &board)
{
    const OpeningIndexFile missing;
    auto *tree = new OpeningTree(GameSet::allGames(database));
    tree->setOpeningIndex(&missing);
    QThread thread;
    tree->moveToThread(&thread);
    thread.start();
    QSemaphore started;
    QSemaphore ended;
    const int id = tree->prepareNewSearch();
    QMetaObject::invokeMethod(tree, [&] {
        started.release();
        tree->setPosition(id, board);
        ended.release();
    });
    started.acquire();
    QThread::msleep(20);
    QElapsedTimer timer;
    timer.start();
    tree->prepareNewSearch();
    ended.acquire();
    const qint64 micros = timer.nsecsElapsed() / 1000;
    thread.quit();
    thread.wait();
    delete tree;
    std::printf("superseded search (start position without the index, 20 ms in) stopped after: %lld us\n",
        qlonglong(micros));
}

int search(QStringList arguments)
{
    if (arguments.size() >= 2 && arguments.first() == QLatin1String("--cache")) {
        Paths::setCacheRoot(arguments.at(1));
        arguments = arguments.mid(2);
    }
    if (arguments.isEmpty())
        return 2;
    const QString file = arguments.takeFirst();
    // The index is read once per process, as the application reads it at start-up.
    QElapsedTimer timer;
    timer.start();
    const bool installed = OpeningIndexFile::install();
    std::printf(
        "opening index loaded in: %lld ms%s\n", qlonglong(timer.elapsed()), installed ? "" : " (missing)");
    timer.restart();
    Database database(file);
    const IOStatus opened = database.open();
    if (!opened) {
        std::fprintf(stderr, "opening-tree-bench: %s\n", qPrintable(opened.errorMessage()));
        return 1;
    }
    while (database.isLockedBy(DatabaseProtection::Indexing))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::printf(
        "database: %lld games, opened in %lld ms\n", qlonglong(database.size()), qlonglong(timer.elapsed()));

    QList<std::pair<QByteArray, Board>> positions;
    for (const QString &fen : std::as_const(arguments))
        positions.append({fen.toLatin1(), Board(fen)});
    if (positions.isEmpty()) {
        positions.append({"start position", Board::p_standardBoard});
        positions.append({"Najdorf 5...a6", Board(QString::fromLatin1(NajdorfFen))});
    }
    const OpeningIndexFile missing;
    OpeningTree tree(GameSet::allGames(&database));
    for (const auto &[name, board] : std::as_const(positions))
        searchOnce(tree, name.constData(), board, "with the index");
    tree.setOpeningIndex(&missing);
    for (const auto &[name, board] : std::as_const(positions))
        searchOnce(tree, name.constData(), board, "without the index");
    supersede(&database, Board::p_standardBoard);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("opening-tree-bench"));
    Board::initialize();
    Paths::setDataRoot(Paths::dataRootFor(QCoreApplication::applicationDirPath()));
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString verb = arguments.isEmpty() ? QString() : arguments.takeFirst();
    int status = 2;
    if (verb == QLatin1String("games"))
        status = writeGames(arguments);
    else if (verb == QLatin1String("search"))
        status = search(arguments);
    if (status == 2) {
        std::fprintf(stderr,
            "usage: opening-tree-bench games N SEED OUT.pgn\n"
            "       opening-tree-bench search [--cache FOLDER] DB\n");
    }
    return status;
}

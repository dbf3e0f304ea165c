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
//   opening-tree-bench repeat [--threads T] [--cache FOLDER] DB N FEN ...
//                                             searches each position N times with the index in
//                                             the tree's own thread, as the panel does; prints the
//                                             least wall time and the least CPU time of the tree's
//                                             thread (steadier figures on a loaded machine)
//   opening-tree-bench dump [--cache FOLDER] DB
//                                             prints every row and the found games of the trees
//                                             of many positions (fixed ones and some reached in
//                                             the database's games), over all games and over a
//                                             filter, with and without the index: for comparing
//                                             the searches' outcomes before and after a change
#include "indexlinegames.h"
#include "openingindex.h"
#include "openingindexfile.h"
#include "openingtree.h"

#include <database.h>
#include <databasequery.h>
#include <simplegame.h>
#include <paths.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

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

qint64 threadCpuNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Opens the database of the arguments (after an optional --cache FOLDER) once its search index
// is ready; null, with the exit status (2: no database named), when there is none.
std::unique_ptr<Database> openIndexed(QStringList &arguments, int *status)
{
    if (arguments.size() >= 2 && arguments.first() == QLatin1String("--cache")) {
        Paths::setCacheRoot(arguments.at(1));
        arguments = arguments.mid(2);
    }
    *status = 2;
    if (arguments.isEmpty())
        return nullptr;
    OpeningIndexFile::install();
    auto database = std::make_unique<Database>(arguments.takeFirst());
    const IOStatus opened = database->open();
    if (!opened) {
        std::fprintf(stderr, "opening-tree-bench: %s\n", qPrintable(opened.errorMessage()));
        *status = 1;
        return nullptr;
    }
    while (database->isLockedBy(DatabaseProtection::Indexing) || !database->isIndexAvailable())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    *status = 0;
    return database;
}

int repeat(QStringList arguments)
{
    int threads = 0;
    if (arguments.size() >= 2 && arguments.first() == QLatin1String("--threads")) {
        threads = arguments.at(1).toInt();
        arguments = arguments.mid(2);
    }
    int status = 0;
    const std::unique_ptr<Database> database = openIndexed(arguments, &status);
    if (!database || arguments.size() < 2)
        return database ? 2 : status;
    const int rounds = std::max(1, arguments.takeFirst().toInt());
    // In a thread of its own, as the tree panel runs it.
    auto *tree = new OpeningTree(GameSet::allGames(database.get()));
    if (threads > 0)
        tree->setSearchThreads(threads);
    QThread thread;
    tree->moveToThread(&thread);
    thread.start();
    for (const QString &fen : std::as_const(arguments)) {
        const Board board(fen);
        qint64 wall = -1;
        qint64 cpu = -1;
        for (int i = 0; i < rounds; ++i) {
            const int id = tree->prepareNewSearch();
            qint64 cpuSpent = 0;
            QElapsedTimer timer;
            timer.start();
            QMetaObject::invokeMethod(tree, [&] {
                const qint64 cpuStart = threadCpuNanoseconds();
                tree->setPosition(id, board);
                cpuSpent = threadCpuNanoseconds() - cpuStart;
            }, Qt::BlockingQueuedConnection);
            const qint64 wallSpent = timer.nsecsElapsed();
            wall = wall < 0 ? wallSpent : std::min(wall, wallSpent);
            cpu = cpu < 0 ? cpuSpent : std::min(cpu, cpuSpent);
        }
        const OpeningTree::Statistics s = tree->statistics();
        std::printf("%s: least of %d: %.2f ms wall, %.2f ms thread CPU; %lld rows, %lld games found (%lld openings, "
                    "%lld indexed, %lld loaded)\n",
            qPrintable(fen), rounds, double(wall) / 1e6, double(cpu) / 1e6, qlonglong(tree->moves().size()),
            qlonglong(s.found), qlonglong(s.openings), qlonglong(s.indexed), qlonglong(s.loaded));
    }
    thread.quit();
    thread.wait();
    delete tree;
    return 0;
}

void dumpTree(OpeningTree &tree, const Board &board, const char *what)
{
    tree.setPosition(tree.prepareNewSearch(), board);
    std::printf("%s %s\n", what, qPrintable(board.toFen()));
    for (const MoveData &row : tree.moves()) {
        std::printf("  %s %d %s %d %d %d %d\n", qPrintable(row.moveText()), row.games(), qPrintable(row.results()),
            row.averageRating(), row.ratingPerformance(), row.lastYear(), row.game());
    }
    const GameSet found = tree.games();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const int g : found)
        hash.addData(QByteArray::number(g) + ',');
    std::printf("  found %lld %s %s\n", qlonglong(found.size()), hash.result().toHex().left(16).constData(),
        qPrintable(found.description().toString()));
}

int dump(QStringList arguments)
{
    int status = 0;
    const std::unique_ptr<Database> opened = openIndexed(arguments, &status);
    if (!opened || !arguments.isEmpty())
        return opened ? 2 : status;
    Database &database = *opened;
    QList<Board> boards;
    for (const char *fen : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
             "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
             "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1",
             "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
             "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
             "r1bqk2r/1pppbppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQ1RK1 w kq - 4 6", NajdorfFen,
             "8/8/8/8/8/8/8/K6k w - - 0 1"})
        boards << Board(QString::fromLatin1(fen));
    // Positions of the database's own games, early and later.
    GameSet sample(&database);
    for (int g = 1; g <= database.size() && sample.size() < 40; g += 997)
        sample.append(g);
    DatabaseQuery query = database.gameList(DatabaseQuery::column(DatabaseQuery::GameIdIndex)
            | DatabaseQuery::column(DatabaseQuery::FenIndex) | DatabaseQuery::column(DatabaseQuery::MainlineIndex),
        sample, DatabaseQuery::StorageOrder);
    int n = 0;
    while (query.next()) {
        const SimpleGame game = query.gameMoves();
        const int plies = std::min(game.plyCount(), 1 + (n++ * 3) % 24);
        Board board = game.startingPosition();
        int ply = 0;
        for (auto it = game.begin(); it != game.end() && ply < plies; ++it, ++ply) {
            const Move m = board.checkedMove(*it);
            if (m.moveIsZero())
                break;
            board.doMove(m);
        }
        boards << board;
    }
    GameSet filter(&database);
    for (int g = database.size(); g >= 1; g -= 3)
        filter.append(g);
    const OpeningIndexFile missing;
    OpeningTree tree(GameSet::allGames(&database));
    for (const bool index : {true, false}) {
        if (!index)
            tree.setOpeningIndex(&missing);
        tree.setSearchScope(OpeningTree::AllGames);
        for (const Board &board : std::as_const(boards))
            dumpTree(tree, board, index ? "all, index" : "all, no index");
        tree.setFilter(filter);
        tree.setSearchScope(OpeningTree::FilterGames);
        for (const Board &board : std::as_const(boards))
            dumpTree(tree, board, index ? "filter, index" : "filter, no index");
        tree.setFilter(GameSet::allGames(&database));
    }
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
    else if (verb == QLatin1String("dump"))
        status = dump(arguments);
    else if (verb == QLatin1String("repeat"))
        status = repeat(arguments);
    if (status == 2) {
        std::fprintf(stderr,
            "usage: opening-tree-bench games N SEED OUT.pgn\n"
            "       opening-tree-bench search [--cache FOLDER] DB [FEN ...]\n"
            "       opening-tree-bench dump [--cache FOLDER] DB\n"
            "       opening-tree-bench repeat [--threads T] [--cache FOLDER] DB N FEN ...\n");
    }
    return status;
}

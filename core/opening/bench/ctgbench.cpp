// CTG book figures: writes a book of random games with the test writer, then measures position
// lookups per second and the time of full queries (the position and every child's statistics),
// warm, on the calling thread.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include "ctgbook.h"
#include "ctgwriter.h"

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int positions = argc > 1 ? std::max(100, atoi(argv[1])) : 200000;

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/bench.ctg");
    QElapsedTimer timer;
    timer.start();
    CtgWriter writer;
    const QList<Board> boards = addRandomGames(writer, positions, 2024);
    if (!writer.write(path)) {
        std::fprintf(stderr, "ctg-bench: cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("book: %d positions, %.1f MB, written in %.1f s\n", writer.positionCount(),
        QFileInfo(path).size() / 1e6, timer.elapsed() / 1000.0);

    CtgBook book;
    book.open(path);
    if (!book.isOpen()) {
        std::fprintf(stderr, "ctg-bench: the book does not open\n");
        return 1;
    }
    // Lookups: canonical form, hash, page read and record scan of every position of the book.
    int found = 0;
    for (const Board &board : boards)
        found += book.findPosition(CtgBook::normalizedBoard(board));
    timer.restart();
    found = 0;
    for (const Board &board : boards)
        found += book.findPosition(CtgBook::normalizedBoard(board));
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("lookups: %d of %lld found, %.0f lookups/s\n", found, qlonglong(boards.size()), boards.size() / seconds);

    // Full queries of every position of the book, warm: each is queried once before it is timed.
    for (const Board &board : boards)
        book.query(board);
    QList<qint64> all, branching;
    qint64 rows = 0;
    for (const Board &board : boards) {
        timer.restart();
        book.query(board);
        const qint64 time = timer.nsecsElapsed();
        const qsizetype answered = book.moves().size();
        all.append(time);
        if (answered >= 3)
            branching.append(time);
        rows += answered;
    }
    auto report = [](const char *what, QList<qint64> times) {
        if (times.isEmpty())
            return;
        std::sort(times.begin(), times.end());
        auto at = [&times](double p) { return times.at(std::min(qsizetype(p * times.size()), times.size() - 1)) / 1e3; };
        std::printf("full queries, %s: %lld; p50 %.1f us, p99 %.1f us, max %.1f us (target p99 < 1000 us)\n", what,
            qlonglong(times.size()), at(0.5), at(0.99), times.last() / 1e3);
    };
    std::printf("rows per query: %.2f on average\n", double(rows) / boards.size());
    report("every position", all);
    report("positions with 3 or more rows", branching);
    timer.restart();
    book.query(Board::p_standardBoard);
    const double root = timer.nsecsElapsed() / 1e3;
    std::printf("start position: %lld rows in %.1f us\n", qlonglong(book.moves().size()), root);
    return found == boards.size() ? 0 : 1;
}

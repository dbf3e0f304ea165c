// Reads a PGN file into games and prints, one per line: games read, games with errors,
// games per second and peak memory.
#include "pgnimport.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pgn-bench FILE\n");
        return 2;
    }
    QCoreApplication application(argc, argv);
    PgnImport importer;
    importer.setVerbose(false);
    QElapsedTimer timer;
    // Started before open, so the rate includes the time spent opening the file.
    timer.start();
    const IOStatus status = importer.open(QString::fromLocal8Bit(argv[1]), QString());
    if (!status) {
        std::fprintf(stderr, "pgn-bench: %s\n", qPrintable(status.errorMessage()));
        return 1;
    }
    long long games = 0;
    long long gamesWithErrors = 0;
    int errorsBefore = 0;
    qsizetype plies = 0;
    while (importer.hasNext()) {
        const Game game = importer.next();
        plies += game.plyCount();
        ++games;
        // Compares the count with the one after the previous game, so a game that adds several
        // errors is still counted once.
        if (importer.errorCount() != errorsBefore)
            ++gamesWithErrors;
        errorsBefore = importer.errorCount();
    }
    // At least one nanosecond is assumed, which keeps the division for the rate from dividing by
    // zero.
    const double seconds = qMax<qint64>(1, timer.nsecsElapsed()) / 1e9;
    struct rusage usage
    {
    };
    getrusage(RUSAGE_SELF, &usage);
    std::printf("games read: %lld\n", games);
    std::printf("games with errors: %lld\n", gamesWithErrors);
    std::printf("games per second: %.0f\n", games / seconds);
    // Linux gives ru_maxrss in KiB, so dividing by 1024 yields MiB.
    std::printf("peak memory: %.1f MiB\n", usage.ru_maxrss / 1024.0);
    // Goes to stderr, so that stdout holds just the four result lines.
    std::fprintf(stderr, "pgn-bench: %lld plies in %.3f s\n", static_cast<long long>(plies), seconds);
    return 0;
}

// Reads a PGN file and writes every game again as PGN to the output file, in batches so
// that memory stays small. Prints, one per line: games written, games per second of the
// writing alone, games per second of reading and writing together.
//   pgn-write-bench INPUT OUTPUT
#include "formatpgn.h"
#include "gamesource.h"
#include "pgnimport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: pgn-write-bench INPUT OUTPUT\n");
        return 2;
    }
    QCoreApplication application(argc, argv);
    PgnImport importer;
    importer.setVerbose(false);
    const IOStatus status = importer.open(QString::fromLocal8Bit(argv[1]), QString());
    if (!status) {
        std::fprintf(stderr, "pgn-write-bench: %s\n", qPrintable(status.errorMessage()));
        return 1;
    }
    QFile output(QString::fromLocal8Bit(argv[2]));
    if (!output.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "pgn-write-bench: cannot write %s\n", argv[2]);
        return 1;
    }
    QTextStream stream(&output);
    FormatPgn writer;
    QElapsedTimer total;
    QElapsedTimer writing;
    qint64 writingNs = 0;
    long long games = 0;
    total.start();
    for (;;) {
        MemoryGameSource batch;
        while (batch.size() < 2000 && importer.hasNext())
            batch.append(importer.next());
        if (batch.size() == 0)
            break;
        writing.start();
        writer.writeStream(&stream, batch, nullptr);
        stream.flush();
        writingNs += writing.nsecsElapsed();
        games += batch.size();
    }
    const double totalSeconds = qMax<qint64>(1, total.nsecsElapsed()) / 1e9;
    const double writeSeconds = qMax<qint64>(1, writingNs) / 1e9;
    std::printf("games written: %lld\n", games);
    std::printf("games per second (writing): %.0f\n", games / writeSeconds);
    std::printf("games per second (reading and writing): %.0f\n", games / totalSeconds);
    return 0;
}

// Benchmark program: UCI "info" lines parsed into analysis lines per second, on one core.
//
//   analysis-bench FILE [SECONDS]
// FILE holds one line per info line: the FEN of the analysed position, a tab, the info line.
#include "analysis.h"

#include "board.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: analysis-bench FILE [SECONDS]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 2.0;
    Board::initialize();
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "analysis-bench: cannot read %s\n", argv[1]);
        return 1;
    }
    QList<Board> boards;
    QList<QString> lines;
    while (!file.atEnd()) {
        const QString row = QString::fromLatin1(file.readLine()).trimmed();
        const qsizetype tab = row.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            continue;
        Board board;
        if (!board.fromFen(row.left(tab)))
            continue;
        boards.append(board);
        lines.append(row.mid(tab + 1));
    }
    if (lines.isEmpty()) {
        std::fprintf(stderr, "analysis-bench: no lines in %s\n", argv[1]);
        return 1;
    }

    // One pass checks the input and counts the moves read.
    qint64 moves = 0;
    Analysis analysis;
    for (qsizetype i = 0; i < lines.size(); ++i)
        moves += analysis.fromString(lines.at(i), boards.at(i)).variation().size();

    QElapsedTimer timer;
    timer.start();
    qint64 parsed = 0;
    qint64 checksum = 0;
    while (timer.nsecsElapsed() < qint64(seconds * 1e9)) {
        for (qsizetype i = 0; i < lines.size(); ++i)
            checksum += analysis.fromString(lines.at(i), boards.at(i)).evaluation();
        parsed += lines.size();
    }
    const double elapsed = double(timer.nsecsElapsed()) / 1e9;
    std::printf("%lld info lines, %.1f moves per line on average; %.0f lines/s (checksum %lld)\n",
        static_cast<long long>(lines.size()), double(moves) / double(lines.size()), double(parsed) / elapsed,
        static_cast<long long>(checksum));
    return 0;
}

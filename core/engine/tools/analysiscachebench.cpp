// Benchmark program: AnalysisCache::cached on a cache file of many lines, as the analysis panel
// calls it at every position change on the GUI thread.
//
//   analysis-cache-bench FOLDER [LINES] [LOOKUPS]
// Fills FOLDER/engine.cache with LINES lines (default 1,000,000) of three engines, each line a
// legal principal variation of up to ten moves of a position reached by random play; then looks up
// LOOKUPS (default 20,000) stored positions and as many absent ones and prints the median and the
// rate. The keys of the stored positions it looked up go to FOLDER/keys.txt ("engine key" per
// line) so that a peer can look up the same rows.
#include "analysiscache.h"

#include "paths.h"
#include "sqlitedatabase.h"

#include "board.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cstdio>

namespace {

const char *const engines[] = {"Stockfish 15.1", "TORVEX 15.4", "Komodo 14"};

// A position of random play from the start, and ten legal moves on from it.
Board randomPosition(QRandomGenerator &random, MoveList &line)
{
    Board board(QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    MoveBuffer moves;
    const int plies = 8 + int(random.bounded(50));
    for (int ply = 0; ply < plies; ++ply) {
        if (board.generateLegalMoves(moves) == 0)
            break;
        board.doMove(moves.moves[random.bounded(moves.count)]);
    }
    line.clear();
    Board next = board;
    for (int i = 0; i < 10 && next.generateLegalMoves(moves) > 0; ++i) {
        const Move move = moves.moves[random.bounded(moves.count)];
        line.append(move);
        next.doMove(move);
    }
    return board;
}

QByteArray lineBytes(const Board &board, const MoveList &moves, int depth)
{
    QString info = QStringLiteral("info depth %1 score cp 23 time 4000 pv").arg(depth);
    for (const Move move : moves)
        info += QLatin1Char(' ') + move.toAlgebraic();
    Analysis line;
    line.fromString(info, board);
    return line.toByteArray();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: analysis-cache-bench FOLDER [LINES] [LOOKUPS]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int count = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const int lookups = argc > 3 ? std::atoi(argv[3]) : 20000;
    Board::initialize();
    Paths::setCacheRoot(folder);
    QRandomGenerator random(20240101);

    // The sample that is looked up is stored first; the rest of the file is lines of positions that
    // are never asked for.
    QList<Board> stored;
    QList<int> storedEngine;
    QElapsedTimer fill;
    fill.start();
    {
        AnalysisCache cache;
        for (const char *engine : engines)
            cache.engineIndex(QString::fromLatin1(engine), AnalysisCache::CreateEngine);
    }
    {
        SqliteDatabase database(Paths::cacheDirectory() + QStringLiteral("/engine.cache"), {});
        database.exec(QStringLiteral("BEGIN"));
        QSqlQuery insert = database.prepare(
            QStringLiteral("INSERT OR REPLACE INTO cache (depth, analysis, position, engine_id) VALUES (?, ?, ?, ?)"));
        MoveList moves;
        for (int i = 0; i < count; ++i) {
            const Board board = randomPosition(random, moves);
            const int engine = int(random.bounded(3));
            if (i < lookups) {
                stored.append(board);
                storedEngine.append(engine);
            }
            insert.addBindValue(20 + i % 10);
            insert.addBindValue(lineBytes(board, moves, 20 + i % 10));
            insert.addBindValue(AnalysisCache::positionKey(board));
            insert.addBindValue(engine + 1);
            insert.exec();
        }
        database.exec(QStringLiteral("COMMIT"));
    }
    std::printf("filled: %d lines of %d engines in %.1f s\n", count, 3, fill.elapsed() / 1000.0);

    QFile keys(folder + QStringLiteral("/keys.txt"));
    if (keys.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        for (qsizetype i = 0; i < stored.size(); ++i)
            keys.write(QStringLiteral("%1\t%2\n").arg(QLatin1String(engines[storedEngine.at(i)])).arg(AnalysisCache::positionKey(stored.at(i))).toUtf8());
        keys.close();
    }

    QList<Board> absent;
    MoveList unused;
    for (qsizetype i = 0; i < stored.size(); ++i)
        absent.append(randomPosition(random, unused));

    AnalysisCache cache;
    QList<double> hits;
    QList<double> misses;
    QElapsedTimer total;
    total.start();
    int found = 0;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        QElapsedTimer one;
        one.start();
        const Analysis line = cache.cached(QString::fromLatin1(engines[storedEngine.at(i)]), stored.at(i));
        hits.append(one.nsecsElapsed() / 1e6);
        found += line.isEmpty() ? 0 : 1;
        // A position nobody analysed (random play rarely meets a stored one).
        one.start();
        cache.cached(QString::fromLatin1(engines[i % 3]), absent.at(i));
        misses.append(one.nsecsElapsed() / 1e6);
    }
    const double seconds = total.elapsed() / 1000.0;
    std::printf("ours: AnalysisCache::cached median %.4f ms found (%d of %lld found), %.4f ms absent; "
                "%.0f lookups/s\n",
        median(hits), found, static_cast<long long>(stored.size()), median(misses),
        seconds > 0 ? (hits.size() + misses.size()) / seconds : 0.0);
    std::printf("target: median under 0.2 ms: %s\n", median(hits) < 0.2 && median(misses) < 0.2 ? "met" : "missed");
    // Random play ends in a mate now and then: those positions have no line to find.
    return found * 10 >= stored.size() * 9 ? 0 : 1;
}

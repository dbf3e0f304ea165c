// Opening index figures on the shipped index: the time of its first use (read, inflate, check),
// the opening numbers of games per second (the walk of every stored game), and position
// signatures per second (what a tree or position search asks once per position), warm, on the
// calling thread. Games follow the index's lines for a while, as real games do, then leave them.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <random>

#include "openingindexfile.h"
#include "paths.h"
#include "simplegame.h"

namespace {

QByteArray storedMoves(const QList<Move> &moves)
{
    QByteArray bytes;
    for (const Move &move : moves) {
        bytes.append(char(move.getSmallMove() >> 8));
        bytes.append(char(move.getSmallMove() & 0xFF));
    }
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int games = argc > 1 ? std::max(100, atoi(argv[1])) : 100000;
    Board::initialize();
    Paths::setDataRoot(Paths::dataRootFor(QCoreApplication::applicationDirPath()));

    QElapsedTimer timer;
    timer.start();
    if (!OpeningIndexFile::install()) {
        std::fprintf(
            stderr, "opening-index-bench: no opening index at %s\n", qPrintable(Paths::openingIndex()));
        return 1;
    }
    const OpeningIndexFile &index = OpeningIndex::data();
    std::printf("index: %s, %.1f MB, %u nodes, first use %lld ms\n", qPrintable(Paths::openingIndex()),
        QFileInfo(Paths::openingIndex()).size() / 1e6, index.treeSize(), timer.elapsed());

    // Games: moves that stay in positions of the index while a coin says so, then random ones.
    std::mt19937 random(2024);
    QList<SimpleGame> list;
    QList<Board> positions;
    for (int g = 0; g < games; ++g) {
        Board board = Board::p_standardBoard;
        QList<Move> moves;
        const int staying = 2 + int(random() % 24);
        for (int ply = 0; ply < 60; ++ply) {
            MoveBuffer legal;
            if (board.generateLegalMoves(legal) == 0)
                break;
            Move move = legal.moves[random() % legal.count];
            if (ply < staying) {
                QList<Move> known;
                for (const Move &candidate : legal) {
                    if (index.positionSignature(board.after(candidate).storedKey()).isValid())
                        known.append(candidate);
                }
                if (!known.isEmpty())
                    move = known[int(random() % known.size())];
            }
            moves.append(move);
            board.doMove(move);
            if (ply < staying && positions.size() < 20000 && random() % 8 == 0)
                positions.append(board);
        }
        list.append(SimpleGame(storedMoves(moves)));
    }

    timer.restart();
    quint64 sum = 0;
    for (const SimpleGame &game : list)
        sum += OpeningIndex::signature(game);
    const qint64 walked = std::max<qint64>(1, timer.nsecsElapsed());
    std::printf("opening numbers: %d games of 60 plies in %.1f ms, %.2f us per game (checksum %llu)\n", games,
        walked / 1e6, walked / 1e3 / games, static_cast<unsigned long long>(sum));

    timer.restart();
    int valid = 0;
    for (const Board &position : positions)
        valid += index.positionSignature(position.storedKey()).isValid();
    const qint64 signed_ = std::max<qint64>(1, timer.nsecsElapsed());
    std::printf("position signatures: %lld positions (%d in the index) in %.1f ms, %.1f us per position\n",
        static_cast<long long>(positions.size()), valid, signed_ / 1e6,
        signed_ / 1e3 / std::max<qsizetype>(1, positions.size()));
    timer.restart();
    const OpeningIndex::OpeningIndexSignature start
        = index.positionSignature(Board::p_standardBoard.storedKey());
    std::printf("start position: %lld groups in %.1f us\n", static_cast<long long>(start.groups.size()),
        timer.nsecsElapsed() / 1e3);
    return 0;
}

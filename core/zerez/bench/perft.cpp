// perft: counts the positions of the legal move tree to a depth and prints the speed.
//   perft [--960] [--divide] <FEN|startpos> <depth>
// --960 reads the castling letters K, Q, k, q as Zerez960 rights (outermost rook) even where the
// king stands on its standard square. --divide prints the count below each root move.
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstring>

#include "board.h"
#include "perftcount.h"

namespace {

const char StartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

void usage()
{
    std::fprintf(stderr, "usage: perft [--960] [--divide] <FEN|startpos> <depth>\n");
}

// Rewrites K/Q/k/q as the files of the outermost rooks, so the position reads as Zerez960.
QString asZerez960Fen(const QString &fen)
{
    QStringList fields = fen.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Without a castling field, or with no rights in it, there is nothing to rewrite.
    if (fields.size() < 3 || fields[2] == QLatin1String("-"))
        return fen;
    // Only the placement field is parsed, as this board just serves to find the kings and rooks.
    Board placement(fields[0]);
    QString castling;
    for (QChar letter : fields[2]) {
        const char c = letter.toLatin1();
        const bool white = c == 'K' || c == 'Q';
        const bool kingSide = c == 'K' || c == 'k';
        // Other letters, such as file letters already given, pass through unchanged.
        if (!white && c != 'k' && c != 'q') {
            castling += letter;
            continue;
        }
        const int back = white ? 0 : 56;
        const unsigned char rook = white ? WhiteRook : BlackRook;
        const unsigned char king = white ? WhiteKing : BlackKing;
        int kingSq = -1;
        for (int s = back; s < back + 8; ++s)
            if (placement.squares[s] == king)
                kingSq = s;
        // A right without a king on its back rank is dropped.
        if (kingSq < 0)
            continue;
        int rookSq = -1;
        // The scan runs from the board edge towards the king, so the first rook met is the
        // outermost one on that wing.
        if (kingSide) {
            for (int s = back + 7; s > kingSq && rookSq < 0; --s)
                if (placement.squares[s] == rook)
                    rookSq = s;
        } else {
            for (int s = back; s < kingSq && rookSq < 0; ++s)
                if (placement.squares[s] == rook)
                    rookSq = s;
        }
        // With the white king on e1 and rooks on f1 and h1, K finds square 7 and becomes H. If no
        // rook stands on that side the letter is dropped.
        if (rookSq >= 0)
            castling += QChar((white ? 'A' : 'a') + (rookSq & 7));
    }
    // When every letter was dropped the field still needs a dash, or the fields after it would
    // shift.
    fields[2] = castling.isEmpty() ? QStringLiteral("-") : castling;
    return fields.join(QLatin1Char(' '));
}

} // namespace

// Exits with 0 after a count or the help text, and with 2 for bad arguments, an unreadable FEN or
// an illegal position.
int main(int argc, char **argv)
{
    bool zerez960 = false, divide = false;
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--960") || !std::strcmp(argv[i], "--zerez960"))
            zerez960 = true;
        else if (!std::strcmp(argv[i], "--divide"))
            divide = true;
        else if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help")) {
            usage();
            return 0;
        } else
            args << QString::fromLocal8Bit(argv[i]);
    }
    // A FEN contains spaces, so it must be quoted to arrive as one argument. An unknown option
    // also lands in this list and is counted here.
    if (args.size() != 2) {
        usage();
        return 2;
    }
    bool ok = false;
    const int depth = args[1].toInt(&ok);
    if (!ok || depth < 0 || depth > 20) {
        std::fprintf(stderr, "perft: bad depth '%s'\n", qPrintable(args[1]));
        return 2;
    }

    Board::initialize();
    QString fen = args[0] == QLatin1String("startpos") ? QString::fromLatin1(StartFen) : args[0];
    if (zerez960)
        fen = asZerez960Fen(fen);
    Board board;
    if (!board.fromFen(fen)) {
        std::fprintf(stderr, "perft: invalid FEN '%s'\n", qPrintable(args[0]));
        return 2;
    }
    if (zerez960)
        board.zerez960 = 1;
    // A FEN can parse and still describe an illegal position, so this is tested before any move is
    // generated.
    if (const int code = board.validate()) {
        std::fprintf(stderr, "perft: the position is not legal (code %d)\n", code);
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    quint64 nodes = 0;
    // Depth 0 has no root moves to list, so it takes the plain branch and counts 1 node.
    if (divide && depth > 0) {
        MoveBuffer moves;
        board.generateLegalMoves(moves);
        for (const Move &m : moves) {
            // Each move is played on a fresh copy, so nothing has to be taken back.
            Board next(board);
            next.doMove(m);
            const quint64 count = perftCount(next, depth - 1);
            nodes += count;
            std::printf("%s: %llu\n", qPrintable(m.toAlgebraic()), (unsigned long long)count);
        }
        std::printf("\n");
    } else {
        nodes = perftCount(board, depth);
    }
    // At least one nanosecond, so the speed below never divides by zero.
    const qint64 ns = qMax<qint64>(timer.nsecsElapsed(), 1);
    std::printf("Nodes: %llu\n", (unsigned long long)nodes);
    std::printf("Time: %.3f s\n", double(ns) / 1e9);
    std::printf("Nodes/s: %.0f\n", double(nodes) * 1e9 / double(ns));
    return 0;
}

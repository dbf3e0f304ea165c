// Writes the seed inputs of the opening index fuzz target into a folder: a small index of our
// writer, compressed as it ships and uncompressed.
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#include "openingindexfuzzinput.h"
#include "openingindexwriter.h"

namespace {

// The mode byte goes first, since the fuzz target takes it off before it reads the rest. A failed
// step stops the chain and gives false.
bool writeSeed(const QString &path, unsigned char mode, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.putChar(char(mode))
        && file.write(bytes) == bytes.size();
}

// A move in SAN can only be read on the board it is played on, so each one is played before the
// next is parsed. An empty line gives an empty list.
QList<Move> movesOf(const char *line)
{
    QList<Move> moves;
    Board board = Board::p_standardBoard;
    for (const QString &san : QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        moves.append(board.parseMove(san));
        board.doMove(moves.last());
    }
    return moves;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: opening-index-fuzz-seeds <folder>\n");
        return 1;
    }
    Board::initialize();
    OpeningIndexWriter writer;
    for (const char *line : openingindexfuzz::Lines)
        writer.addLine(movesOf(line));
    const QByteArray contents = writer.build();
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // The second seed is written only if the first one was, and either failure makes the exit code
    // 1. The folder must exist already, as opening a file doesn't create it.
    const bool written = writeSeed(folder + QStringLiteral("/compressed"), openingindexfuzz::CompressedFile,
                             qCompress(contents))
        && writeSeed(folder + QStringLiteral("/contents"), openingindexfuzz::Contents, contents);
    return written ? 0 : 1;
}

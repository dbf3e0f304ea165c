// libFuzzer target for what the opening books read from outside: the three files of a CTG book
// (see ctgfuzzinput.h for the layout) and the move-row reply lines of the helper and online books.
#include <cstddef>
#include <cstdint>

#include <QDir>
#include <QFile>

#include <unistd.h>

#include "ctgbook.h"
#include "movedata.h"

namespace {

void writeFile(const QString &path, const char *data, size_t size)
{
    // Truncation keeps the tail of a longer earlier input out of this one.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(data, qint64(size));
}

void fuzzBook(const uint8_t *data, size_t size)
{
    if (size < 3)
        return;
    // The bytes 01 00 10 announce 256 bytes of cto and 16 of ctb, so at least 272 must follow;
    // what remains is the ctg part, which may be empty.
    const size_t ctoSize = size_t(data[0]) << 8 | data[1];
    const size_t ctbSize = data[2];
    data += 3;
    size -= 3;
    if (ctbSize + ctoSize > size)
        return;
    // Made once per process and named by its id, so that parallel runs don't overwrite each
    // other's files.
    static const QString folder = [] {
        const QString path = QDir::tempPath() + QStringLiteral("/ctgfuzz-%1").arg(getpid());
        QDir().mkpath(path);
        return path;
    }();
    const auto *bytes = reinterpret_cast<const char *>(data);
    writeFile(folder + QStringLiteral("/book.ctb"), bytes, ctbSize);
    writeFile(folder + QStringLiteral("/book.cto"), bytes + ctbSize, ctoSize);
    writeFile(folder + QStringLiteral("/book.ctg"), bytes + ctbSize + ctoSize, size - ctbSize - ctoSize);

    // A new book for each input, so that no page, flag or row of the last one changes the result.
    CtgBook book;
    book.open(folder + QStringLiteral("/book.ctg"));
    static const char *const fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1",
        "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
        "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",
    };
    // The positions have either side to move, and the last one has White's castling rights, so
    // mirrored and unmirrored look-ups both occur.
    for (const char *fen : fens)
        book.queryFen(QString::fromLatin1(fen));
    book.moves();
    book.description();
}

void fuzzReplyLine(const uint8_t *data, size_t size)
{
    // Built at the first call, after the entry point has run Board::initialize; at file scope they
    // would come before it.
    static const Board white = Board::p_standardBoard;
    static const Board black(QStringLiteral("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"));
    static const Board promotion(QStringLiteral("8/4P3/8/8/8/8/k7/7K w - - 0 40"));
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    MoveDataList rows;
    // The same line is tried on each board, as a move that fits one may not fit another.
    for (const Board *board : {&white, &black, &promotion}) {
        MoveData row;
        if (row.parse(line, *board))
            rows.append(row);
    }
    // These calls run on an empty list too, when no board accepts the line.
    rows.adjustPlayability(White);
    rows.randomMove();
    rows.randomPlayable();
    rows.updateMoveNumber(7);
    for (const MoveData &row : rows) {
        row.nagValue();
        row.scoreText();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The comma expression runs the set-up once, at the first input, and gives the variable its
    // value.
    static bool initialized = (Board::initialize(), true);
    (void)initialized;
    if (size < 1)
        return 0;
    // The lowest bit alone chooses the target, so the 1 written by pack leads to the book.
    if (data[0] & 1)
        fuzzBook(data + 1, size - 1);
    else
        fuzzReplyLine(data + 1, size - 1);
    return 0;
}

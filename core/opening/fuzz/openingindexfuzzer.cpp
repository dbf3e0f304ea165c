// libFuzzer target for the opening index as the program reads it from the data folder: the
// loader's checks, then the walks of games and the signatures of positions over what it accepted.
#include <cstddef>
#include <cstdint>

#include <QDir>
#include <QFile>

#include <unistd.h>

#include "game.h"
#include "openingindexfile.h"
#include "openingindexfuzzinput.h"
#include "simplegame.h"

namespace {

// The child lookup is registered as a plain function, which can't carry an index along, so walk()
// leaves the index here before it registers fuzzedChild.
const OpeningIndexFile *s_fuzzed = nullptr;

// The lookup passes the parent first, while indexOfPosition takes it last.
quint32 fuzzedChild(quint32 parent, quint64 key, quint16 move)
{
    return s_fuzzed->indexOfPosition(key, move, parent);
}

OpeningIndexFile loadFromFolder(const uint8_t *data, size_t size)
{
    // Made once per process and then reused by each input. The process id in the name keeps
    // fuzzers that run side by side from overwriting each other's file.
    static const QString folder = [] {
        const QString path = QDir::tempPath() + QStringLiteral("/openingindexfuzz-%1/eco").arg(getpid());
        QDir().mkpath(path);
        return path;
    }();
    const QString path = folder + QStringLiteral("/openings.idx");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    // Closing flushes the buffered bytes, which load() needs because it opens the file again by
    // its path.
    file.close();
    return OpeningIndexFile::load(path);
}

void walk(const OpeningIndexFile &index)
{
    s_fuzzed = &index;
    OpeningIndex::setChildLookup(&fuzzedChild);
    for (const char *line : openingindexfuzz::Lines) {
        Game game;
        QByteArray stored;
        Board board = Board::p_standardBoard;
        QList<Board> positions {board};
        for (const QString &san : QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const Move move = board.parseMove(san);
            game.addMove(move);
            // Two bytes per move, high byte first: the same game in the stored form, so that
            // signature() is run on a SimpleGame too.
            stored.append(char(move.getSmallMove() >> 8));
            stored.append(char(move.getSmallMove() & 0xFF));
            board.doMove(move);
            positions.append(board);
        }
        const quint32 number = OpeningIndex::signature(game);
        OpeningIndex::signature(SimpleGame(stored));
        // The list holds the start position and one more after each move: the nine moves of the
        // first line give ten positions, and the empty line still gives one.
        for (const Board &position : positions) {
            const OpeningIndex::OpeningIndexSignature signature
                = index.positionSignature(position.storedKey());
            OpeningIndex::containsPosition(signature, number);
            OpeningIndex::movePlayed(signature, number);
        }
    }
    OpeningIndex::setChildLookup(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool initialized = (Board::initialize(), true);
    (void)initialized;
    if (size < 1)
        return 0;
    // Only the value of CompressedFile takes the way through the folder; every other first byte,
    // not just Contents, hands the rest over as uncompressed contents.
    const OpeningIndexFile index = data[0] == openingindexfuzz::CompressedFile
        ? loadFromFolder(data + 1, size - 1)
        : OpeningIndexFile::fromData(
            QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    walk(index);
    return 0;
}

// Fuzz target: arbitrary engine output through the line splitter, each line read as an info line
// (in two positions) and as an option line, and the bytes read as a stored analysis line.
#include "analysis.h"
#include "engineoption.h"
#include "outputlines.h"

#include "board.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool initialized = [] {
        Board::initialize();
        return true;
    }();
    (void)initialized;
    static const Board start(QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    static const Board blackToMove(QStringLiteral("r3k2r/1P6/8/3pP3/8/8/6p1/R3K2R b KQkq d6 0 40"));

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    OutputLineSplitter splitter;
    // Two chunks, so that lines that span reads are covered too.
    const qsizetype half = bytes.size() / 2;
    QList<QString> lines = splitter.split(QByteArrayView(bytes).first(half));
    lines += splitter.split(QByteArrayView(bytes).sliced(half));
    splitter.takeCutLines();
    for (const QString &line : lines) {
        Analysis analysis;
        analysis.fromString(line, start);
        analysis.positionAfter(start);
        analysis.statistics();
        Analysis other;
        other.fromString(line, blackToMove);
        other.positionAfter(blackToMove, 2);
        analysis.update(other);
        EngineOption option = EngineOption::fromUciString(line);
        option.setCurrent(line);
        option.isEditable();
    }
    Analysis stored;
    stored.fromByteArray(bytes);
    stored.truncated(1);
    stored.positionAfter(start);
    return 0;
}

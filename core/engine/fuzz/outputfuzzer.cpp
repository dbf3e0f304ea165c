// Fuzz target: arbitrary engine output through the line splitter, each line read as an info line
// (in two positions) and as an option line, and the bytes read as a stored analysis line.
#include "analysis.h"
#include "engineoption.h"
#include "outputlines.h"

#include "fuzzpositions.h"

#include "board.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Board &start = fuzzStartPosition();
    const Board &blackToMove = fuzzBlackToMove();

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

// libFuzzer target: arbitrary bytes through the PGN reader, as a file's content and as
// pasted text.
#include "pgnimport.h"
#include "pgnpreparser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    PgnImport importer;
    importer.setVerbose(false);
    importer.setData(bytes);
    int games = 0;
    while (importer.hasNext() && games < 100000) {
        importer.next();
        ++games;
    }
    if (size < 4096) {
        Game game;
        importer.parseGame(&game, PgnPreparser(QString::fromUtf8(bytes)).parsed());
    }
    return 0;
}

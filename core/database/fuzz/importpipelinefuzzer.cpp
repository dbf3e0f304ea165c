// libFuzzer target: arbitrary bytes as a PGN file imported through the pipeline in runs
// of a few bytes, against one sequential read of the same file.
#include "importpipelinefuzzing.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

QTemporaryDir *folder = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication application(*argc, *argv);
    static QTemporaryDir temporary;
    folder = &temporary;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    importpipelinefuzzing::run(
        QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)), folder->path());
    return 0;
}

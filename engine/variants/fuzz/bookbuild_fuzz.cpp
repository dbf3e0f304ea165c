// Fuzz target: PGN text of any kind through the book builder.
#include "bookbuild.h"
#include "state.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (engine::InitEngineCore(), true);
    (void)ready;
    engine::BookBuilder builder(engine::BookBuildOptions {});
    builder.AddPgn(reinterpret_cast<const char *>(data), size);
    builder.Records();
    return 0;
}

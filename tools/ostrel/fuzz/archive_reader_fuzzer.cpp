// Feeds arbitrary bytes to the archive reader: header, file list, and the walk over
// every entry's blocks with all four decoders. Decoded bytes are only counted.
#include "archive_format.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace ostrel::cbv;
    const Bytes bytes(data, size);

    // Whole archives.
    const auto list = extract_file_list(bytes);
    if (list.complete()) {
        std::size_t total = 0;
        walk_data_area(list.rest, list.value, [&total](std::size_t, Bytes decoded) {
            total += decoded.size();
            return true;
        });
    }

    // Single blocks, so the decoders see inputs that no valid header would reach.
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> scratch;
    Bytes rest = bytes;
    while (!rest.empty()) {
        const BlockResult result = block(rest, out, scratch);
        if (result.status != BlockStatus::Complete)
            break;
        rest = rest.subspan(result.consumed);
    }
    return 0;
}

/*
 * Parses the archive's header and file list and walks the coded data behind them. Each parser
 * returns a status, a value and the bytes that follow, so the next stage starts from the previous
 * one's rest. The walk cuts that data area into one range per entry, in list order, and passes
 * each decoded block to the caller's sink. Names are copied, while the rests remain views into the
 * caller's bytes, which must stay alive.
 */
#include "archiveformat.h"

#include "windows1252.h"

#include <algorithm>

namespace ostrel::cbv {

namespace {

std::uint32_t readLe32(const std::uint8_t *p)
{
    // Only the top byte needs the cast: shifted by 24 as an int, a value from 0x80 up would reach
    // the sign bit. Bytes 10 27 00 00 (hex) give 10000.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

// Needs 140 readable bytes at p. A name without a zero byte takes up the whole 132-byte field.
CbvEntry readEntry(const std::uint8_t *p)
{
    const std::uint8_t *nameEnd = std::find(p, p + kNameFieldSize, 0);
    CbvEntry entry;
    entry.name = text::windows1252ToUtf8({p, nameEnd});
    std::replace(entry.name.begin(), entry.name.end(), '\\', '/');
    entry.dataSize = static_cast<std::int32_t>(readLe32(p + 132));
    entry.secondValue = readLe32(p + 136);
    return entry;
}

} // namespace

Parsed<CbvHeader> header(Bytes bytes)
{
    Parsed<CbvHeader> result;
    const std::uint8_t signature[2] = {0x08, 0x00};
    // Comparing only the bytes present separates a wrong start from a short one: a lone 0x08 is
    // Incomplete, a lone 0x09 Invalid, and empty input Incomplete.
    const std::size_t compared = std::min<std::size_t>(2, bytes.size());
    if (!std::equal(bytes.begin(), bytes.begin() + compared, signature)) {
        result.status = ParseStatus::Invalid;
        return result;
    }
    if (bytes.size() < kHeaderSize) {
        result.status = ParseStatus::Incomplete;
        return result;
    }
    result.status = ParseStatus::Complete;
    result.value.fileCount = static_cast<std::uint16_t>(bytes[2] | (bytes[3] << 8));
    result.value.entrySize = bytes[4];
    result.rest = bytes.subspan(kHeaderSize);
    return result;
}

Parsed<std::vector<CbvEntry>> file_list(Bytes bytes, std::uint16_t fileCount, std::uint8_t entrySize)
{
    Parsed<std::vector<CbvEntry>> result;
    // The size is judged when an entry is read, so an empty list accepts any size.
    if (fileCount > 0 && entrySize < kMinEntrySize) {
        result.status = ParseStatus::Invalid;
        return result;
    }
    // Counts the whole entries that fit: 419 bytes at size 140 hold 2, too few for 3. The check on
    // fileCount comes first, which also keeps a zero entry size out of the division.
    if (fileCount > 0 && bytes.size() / entrySize < fileCount) {
        result.status = ParseStatus::Incomplete;
        return result;
    }
    result.value.reserve(fileCount);
    // Steps by the stated entry size, so with 150 the last 10 bytes of each entry are skipped.
    for (std::size_t i = 0; i < fileCount; ++i)
        result.value.push_back(readEntry(bytes.data() + i * entrySize));
    result.status = ParseStatus::Complete;
    result.rest = bytes.subspan(std::size_t(fileCount) * entrySize);
    return result;
}

Parsed<std::vector<CbvEntry>> extract_file_list(Bytes bytes)
{
    const Parsed<CbvHeader> head = header(bytes);
    if (!head.complete()) {
        Parsed<std::vector<CbvEntry>> failed;
        failed.status = head.status;
        return failed;
    }
    return file_list(head.rest, head.value.fileCount, head.value.entrySize);
}

WalkOutcome walk_data_area(Bytes data, const std::vector<CbvEntry> &entries, const BlockSink &sink)
{
    std::vector<std::uint8_t> decoded;
    std::vector<std::uint8_t> scratch;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::int32_t size = entries[i].dataSize;
        if (size < 0 || static_cast<std::size_t>(size) > data.size())
            return WalkOutcome::NotArchive;
        Bytes range = data.first(size);
        // Moves past the entry before decoding it, so the next one starts at the right place even
        // if this one ends early.
        data = data.subspan(size);
        bool first = true;
        // Every entry must hold at least one block: a size of 0 passes an empty range to the
        // decoder, whose Incomplete ends the walk as NotArchive.
        while (first || !range.empty()) {
            const BlockResult result = block(range, decoded, scratch);
            if (result.status == BlockStatus::Invalid && !first)
                break;
            if (result.status != BlockStatus::Complete)
                return WalkOutcome::NotArchive;
            if (!sink(i, decoded))
                return WalkOutcome::Stopped;
            range = range.subspan(result.consumed);
            first = false;
        }
    }
    return WalkOutcome::Succeeded;
}

} // namespace ostrel::cbv

// The archive container: 8-byte header, fixed-size file-list entries, then each
// entry's coded data as a run of blocks. Parsing reads in place from the caller's bytes.
#pragma once

#include "blockdecoder.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ostrel::cbv {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kNameFieldSize = 132;
constexpr std::size_t kMinEntrySize = 140;

enum class ParseStatus { Complete, Invalid, Incomplete };

struct CbvHeader
{
    std::uint16_t fileCount = 0;
    std::uint8_t entrySize = 0;
};

struct CbvEntry
{
    std::string name; // UTF-8, "/" between folder names
    std::int32_t dataSize = 0;
    std::uint32_t secondValue = 0; // kept as read; nothing uses it
};

template<typename T>
struct Parsed
{
    ParseStatus status = ParseStatus::Invalid;
    T value {};
    Bytes rest; // what follows the parsed element
    bool complete() const { return status == ParseStatus::Complete; }
};

Parsed<CbvHeader> header(Bytes bytes);
Parsed<std::vector<CbvEntry>> file_list(Bytes bytes, std::uint16_t fileCount, std::uint8_t entrySize);
// Header and file list; `rest` of the result is the data area.
Parsed<std::vector<CbvEntry>> extract_file_list(Bytes bytes);

enum class WalkOutcome {
    Succeeded,
    NotArchive, // the data area breaks the format
    Stopped, // the sink refused a block
};

// Receives every decoded block, in order, with the index of its entry.
using BlockSink = std::function<bool(std::size_t entryIndex, Bytes decoded)>;

// Walks the data area entry by entry. An unknown method byte after an entry's first
// block ends that entry silently; every other fault ends the walk.
WalkOutcome walk_data_area(Bytes data, const std::vector<CbvEntry> &entries, const BlockSink &sink);

} // namespace ostrel::cbv

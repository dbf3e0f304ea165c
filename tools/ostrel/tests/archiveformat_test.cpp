// Header, file list, names and the walk over the data area.
#include "archiveformat.h"
#include "cbvencoder.h"

#include <gtest/gtest.h>

using namespace ostrel::cbv;
using ostrel::testenc::ArchiveEntry;
using ostrel::testenc::ArchiveOptions;
using ostrel::testenc::buildArchive;
using ostrel::testenc::encodeBlock;
using ostrel::testenc::Method;
using ArchiveBytes = std::vector<std::uint8_t>;

namespace {

// Wraps text in one Stored block. The framing adds five bytes, so "x" takes 6.
ArchiveBytes stored(const std::string &text)
{
    return encodeBlock(ArchiveBytes(text.begin(), text.end()), Method::Stored);
}

ArchiveBytes concat(std::initializer_list<ArchiveBytes> parts)
{
    ArchiveBytes out;
    for (const ArchiveBytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Decoded contents per entry index, or the walk's outcome.
struct Walked
{
    WalkOutcome outcome;
    std::vector<std::string> files;
};

// Parses the file list and hands what follows it to walk_data_area, collecting the decoded bytes
// by entry index. The outcome set at first is a placeholder that the walk's result replaces.
Walked walk(const ArchiveBytes &archive)
{
    const auto list = extract_file_list(archive);
    EXPECT_TRUE(list.complete());
    Walked result {WalkOutcome::NotArchive, std::vector<std::string>(list.value.size())};
    result.outcome = walk_data_area(list.rest, list.value, [&](std::size_t index, Bytes decoded) {
        // An entry may hold several blocks, so decoded bytes are added to what its index already
        // has.
        result.files[index].append(decoded.begin(), decoded.end());
        return true;
    });
    return result;
}

} // namespace

TEST(OstrelArchiveHeader, SignatureAndLength)
{
    // The header is 8 bytes long, so 7 good ones are merely incomplete.
    EXPECT_EQ(header(ArchiveBytes {0x08, 0x00, 1, 0, 140, 0, 0}).status, ParseStatus::Incomplete);
    EXPECT_EQ(header(ArchiveBytes {0x09, 0x00, 1, 0, 140, 0, 0, 0}).status, ParseStatus::Invalid);
    // A wrong first byte settles the matter before the other bytes arrive, whereas a right one
    // alone asks for more.
    EXPECT_EQ(header(ArchiveBytes {0x09}).status, ParseStatus::Invalid);
    EXPECT_EQ(header(ArchiveBytes {0x08}).status, ParseStatus::Incomplete);
    EXPECT_EQ(header(ArchiveBytes {}).status, ParseStatus::Incomplete);
    // The file count is little-endian, so 0x34, 0x12 reads as 0x1234; the entry size is one byte,
    // the three 9s are skipped and 0xAA is left over.
    const auto parsed = header(ArchiveBytes {0x08, 0x00, 0x34, 0x12, 200, 9, 9, 9, 0xAA});
    ASSERT_TRUE(parsed.complete());
    EXPECT_EQ(parsed.value.fileCount, 0x1234);
    EXPECT_EQ(parsed.value.entrySize, 200);
    EXPECT_EQ(parsed.rest.size(), 1u);
}

TEST(OstrelArchiveFileList, EntrySizesAndCounts)
{
    const std::vector<ArchiveEntry> one = {{"a.cbh", stored("x"), 77}};
    // 140 is the smallest entry size accepted, as the 139 below shows, and 255 the largest a byte
    // can hold.
    for (std::uint8_t size : {std::uint8_t(140), std::uint8_t(255)}) {
        ArchiveOptions options;
        options.entrySize = size;
        const auto list = extract_file_list(buildArchive(one, options));
        ASSERT_TRUE(list.complete()) << int(size);
        ASSERT_EQ(list.value.size(), 1u);
        EXPECT_EQ(list.value[0].name, "a.cbh");
        EXPECT_EQ(list.value[0].dataSize, 6);
        EXPECT_EQ(list.value[0].secondValue, 77u);
    }
    ArchiveOptions small;
    small.entrySize = 139;
    EXPECT_FALSE(extract_file_list(buildArchive(one, small)).complete());

    const ArchiveBytes empty = buildArchive(std::vector<ArchiveEntry> {});
    const auto none = extract_file_list(empty);
    ASSERT_TRUE(none.complete());
    EXPECT_TRUE(none.value.empty());

    // The list runs past the end of the file.
    ArchiveBytes cut = buildArchive(one);
    // The 8-byte header is whole, but the single entry needs at least 140 bytes and gets 139.
    cut.resize(8 + 139);
    EXPECT_EQ(extract_file_list(cut).status, ParseStatus::Incomplete);
}

TEST(OstrelArchiveFileList, NamesFromWindows1252)
{
    // The size field starts 132 bytes into an entry, so this name fills the space before it and
    // leaves no room for a terminator.
    const std::string longName(132, 'n');
    const std::vector<ArchiveEntry> entries = {
        {"games\\2024\\club.cbh", stored("1")},
        {"\x80uro caf\xe9 \x81\x9f.cbh", stored("2")},
        {longName, stored("3")},
    };
    const auto list = extract_file_list(buildArchive(entries));
    ASSERT_TRUE(list.complete());
    EXPECT_EQ(list.value[0].name, "games/2024/club.cbh");
    // Byte 0x80 becomes U+20AC and 0x9F becomes U+0178, while 0x81, which Windows-1252 leaves
    // unassigned, keeps its number as U+0081.
    EXPECT_EQ(list.value[1].name, "\u20acuro caf\u00e9 \u0081\u0178.cbh");
    EXPECT_EQ(list.value[2].name, longName);
}

TEST(OstrelArchiveWalk, FilesAndTheirBlocks)
{
    // Two blocks per file, extra bytes after the last file, and the same name twice.
    const std::vector<ArchiveEntry> entries = {
        {"a", concat({stored("hello "), encodeBlock(ArchiveBytes {'w', 'o', 'r', 'l', 'd'}, Method::Lz)})},
        {"b", stored("")},
    };
    ArchiveBytes archive = buildArchive(entries);
    archive.insert(archive.end(), {1, 2, 3, 4, 5});
    const Walked walked = walk(archive);
    EXPECT_EQ(walked.outcome, WalkOutcome::Succeeded);
    // Entry b still has one block, which decodes to nothing, so it counts as a valid empty file;
    // an entry without a block is a fault in the next test.
    EXPECT_EQ(walked.files, (std::vector<std::string> {"hello world", ""}));
}

TEST(OstrelArchiveWalk, FaultsInTheDataArea)
{
    // The length covers the method byte and the data: 2 fits 0x07 and 'x', while the 9 in the next
    // block promises more than the two bytes present.
    const ArchiveBytes unknownMethod = {0x02, 0x00, 0x00, 0x00, 0x07, 'x'};
    const ArchiveBytes pastRange = {0x09, 0x00, 0x00, 0x00, 0x00, 'x'};
    struct Case
    {
        const char *what;
        std::vector<ArchiveEntry> entries;
        WalkOutcome outcome;
        // Bytes collected for the first entry; those from blocks before a fault stay there.
        std::string firstFile;
    };
    const Case cases[] = {
        {"unknown method in a later block ends the file silently",
            {{"a", concat({stored("kept"), unknownMethod, stored("skipped")})}, {"b", stored("next")}},
            WalkOutcome::Succeeded, "kept"},
        {"unknown method in the first block", {{"a", unknownMethod}}, WalkOutcome::NotArchive, ""},
        {"second block longer than the range", {{"a", concat({stored("kept"), pastRange})}},
            WalkOutcome::NotArchive, "kept"},
        {"empty data range", {{"a", {}}}, WalkOutcome::NotArchive, ""},
        {"malformed LZ in a later block",
            {{"a", concat({stored("kept"), ArchiveBytes {0x02, 0, 0, 0, 0x01, 0x00}})}}, WalkOutcome::NotArchive,
            "kept"},
    };
    for (const Case &c : cases) {
        const Walked walked = walk(buildArchive(c.entries));
        EXPECT_EQ(walked.outcome, c.outcome) << c.what;
        EXPECT_EQ(walked.files[0], c.firstFile) << c.what;
    }
}

TEST(OstrelArchiveWalk, DataSizesBeyondTheArchive)
{
    for (std::uint32_t size : {0x80000000u, 0xFFFFFFFFu, 1000u}) {
        ArchiveBytes archive = buildArchive(std::vector<ArchiveEntry> {{"a", stored("x")}});
        // Overwrites the first entry's size field, low byte first. As signed 32-bit numbers the
        // first two sizes are negative, and 1000 runs past the end of this small archive.
        for (int i = 0; i < 4; ++i)
            archive[8 + 132 + i] = static_cast<std::uint8_t>(size >> (8 * i));
        EXPECT_EQ(walk(archive).outcome, WalkOutcome::NotArchive) << size;
    }
}

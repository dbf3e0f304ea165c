/*
 * Gives engine-file tests a reset engine, a temporary folder of their own, and helpers for
 * scripted games and opening books. SetupFen() and Play() work on the engine's global game state,
 * not on the fixture. BuildBook() and FindRecord() set a position there too, so calling either in
 * the middle of a scripted game loses the position reached.
 */
#include "enginefiles_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fen.h"
#include "movegen.h"
#include "setup.h"
#include "state.h"
#include "timemanager.h"
#include "ucioutput.h"

using namespace engine;

void EngineFilesTest::SetUp()
{
    ResetEngineState();
    std::string pattern = std::filesystem::temp_directory_path().string() + "/enginefiles-XXXXXX";
    // mkdtemp writes the unique name over the six X characters, so it needs the string's own
    // writable buffer.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_folder = pattern + "/";
    timeman::Time.recordedPlies = 0;
    for (auto &r : timeman::Time.record)
        r = MoveTimeRecord {};
}

void EngineFilesTest::TearDown()
{
    CloseBook();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void EngineFilesTest::SetupFen(const char *fen)
{
    std::string text = fen;
    ASSERT_EQ(ParseFen(text.data()), 1) << fen;
    timeman::Time.recordedPlies = 1;
}

void EngineFilesTest::Play(const char *text, uint16_t flags, int score)
{
    MoveCode move = ParseMoveText(text);
    ASSERT_NE(move, kNoMove) << text;
    ASSERT_EQ(IsPseudoLegalMove(RootPosition(), move), 1) << text;
    // The mover has to be read before the move is applied, while the ply count recorded below is
    // the one after it.
    const int side = g_game.sideToMove;
    ASSERT_EQ(ApplyGameMove(side, move), 1) << text;
    timeman::RecordMoveTime(side, int(g_game.plyCount), score, 0, flags);
}

std::vector<BookRecord> EngineFilesTest::BuildBook(const char *pgn, const char *name, int learn)
{
    BookBuilder builder(BookBuildOptions {});
    builder.AddPgn(pgn, std::strlen(pgn));
    std::vector<BookRecord> records = builder.Records();
    // Zero is a real learn value and is written; the default of -1 leaves the builder's values
    // alone.
    if (learn >= 0 && learn <= 255)
        for (BookRecord &r : records)
            r.learn = uint8_t(learn);
    EXPECT_TRUE(WriteBookFile((m_folder + name).c_str(), records));
    // Building replays games on the root position; tests start from a clean one.
    SetupFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    return records;
}

std::vector<BookRecord> EngineFilesTest::ReadBook(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<BookRecord> records;
    if (bytes.size() < 4)
        return records;
    // Four leading bytes are skipped and each record takes eight: 20 bytes give 2 records, and so
    // do 23, as an incomplete tail is dropped. A file that can't be opened reads as empty and
    // gives none.
    records.resize((bytes.size() - 4) / 8);
    std::memcpy(records.data(), bytes.data() + 4, records.size() * 8);
    return records;
}

void EngineFilesTest::WriteRaw(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

BookSettings EngineFilesTest::TournamentSettings()
{
    BookSettings s {};
    s.bookBits = kBookBitOpen | kBookBitOwnBook;
    s.bookMode = BookTournament;
    s.bookLearning = true;
    s.multiPV = 1;
    s.uciElo = 2100;
    s.hashMb = 256;
    return s;
}

// The result points into `records`, so it holds only while that vector lives unchanged. Null means
// the position or move was refused, or that no record matched.
const BookRecord *FindRecord(const std::vector<BookRecord> &records, const char *fen, const char *move)
{
    std::string text = fen;
    if (!ParseFen(text.data()))
        return nullptr;
    SearchPosition &pos = RootPosition();
    MoveCode m = ParseMoveText(move);
    if (!m || !IsPseudoLegalMove(pos, m))
        return nullptr;
    // The lowest key bit is replaced by the side: low bits 0x1235 become 0x1234 when sideToMove is
    // 1 and stay 0x1235 when it is 0. The check byte comes from bits 40 to 47, which the 32-bit
    // key doesn't hold.
    const uint32_t key = (uint32_t(pos.key) & ~1u) | uint32_t(1 - pos.sideToMove);
    const uint8_t check = uint8_t(pos.key >> 40);
    for (const BookRecord &r : records)
        if (r.key == key && r.check == check && (r.move & kMoveSquaresMask) == (m & kMoveSquaresMask))
            return &r;
    return nullptr;
}

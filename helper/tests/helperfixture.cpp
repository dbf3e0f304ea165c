// See helperfixture.h.
#include "helperfixture.h"

#include "expertbook.h"
#include "helpercache.h"
#include "helperstate.h"
#include "localbook.h"
#include "requestgame.h"
#include "uciprocess.h"

#include "fen.h"
#include "movegen.h"
#include "searchcore.h"
#include "setup.h"
#include "state.h"
#include "ucicommands.h"

#include <filesystem>

using namespace helper;

// Gives each test a fresh engine and helper state inside the test process, with its own folder and
// captured output. SetUp resets the engine first, then clears the helper's globals before
// allocating the book window and cache again. TearDown closes the book and drops the pointers into
// engine-owned memory before that memory goes. Position, Entry and OpenBook then prepare the
// request game and books for a test.
void HelperTest::SetUp()
{
    engine::ResetEngineState();
    ASSERT_TRUE(engine::InitSearchCore(1));
    ResetHelperState();
    Book = LocalBookState {-1, false, {}, nullptr, 0, 0};
    CacheTables[0] = CacheTables[1] = nullptr;
    ExpertTables = ExpertTableState {};
    ASSERT_TRUE(AllocateBookWindow());
    ASSERT_TRUE(AllocateHelperCache());
    Game = RequestGame {};
    engine::StartNewGame();
    m_folder = MakeWorkFolder();
    m_output = new OutputCapture;
}

void HelperTest::TearDown()
{
    delete m_output;
    CloseLocalBook();
    // The registry frees every block with the engine state.
    Book.window = nullptr;
    CacheTables[0] = CacheTables[1] = nullptr;
    ExpertTables = ExpertTableState {};
    engine::ResetEngineState();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void HelperTest::ClearOutput()
{
    // The old capture ends before the next begins, so two never overlap.
    delete m_output;
    m_output = new OutputCapture;
}

void HelperTest::Position(const std::string &text)
{
    const bool startpos = text.rfind("startpos", 0) == 0;
    const size_t moves = text.find(" moves ");
    // A position that is not startpos begins with "fen ", four characters. In "fen X moves e2e4"
    // the marker is at 5, so the FEN is 5 - 4 = 1 character long and the moves begin at 5 + 7 =
    // 12.
    const std::string fen = startpos ? "" : text.substr(4, moves == std::string::npos ? std::string::npos : moves - 4);
    char bad[16];
    int ply = 0;
    ASSERT_EQ(SetUpRequestGame(startpos, fen.c_str(), fen.size(),
                  moves == std::string::npos ? nullptr : text.c_str() + moves + 7, bad, &ply),
        GameSetUp::Ready)
        << text;
}

BookEntry HelperTest::Entry(const std::string &position, const char *move, int moveClass, uint32_t whiteWins,
    uint32_t draws, uint32_t blackWins, int year, int whiteElo, int blackElo)
{
    // The keys and the move text are both read against this root, so the position must be set up
    // first. A fatal assertion in there returns from Position only, and this method still runs on.
    Position(position);
    BookEntry e {};
    RootBookKeys(e.keyA, e.keyB);
    const engine::MoveCode m = engine::ParseMoveText(move);
    EXPECT_NE(m, 0) << move;
    e.move = uint16_t(m & engine::kMoveSquaresMask);
    e.moveClass = moveClass;
    e.weight = -1;
    e.whiteWins = whiteWins;
    e.draws = draws;
    e.blackWins = blackWins;
    e.year = year;
    e.whiteElo = whiteElo;
    e.blackElo = blackElo;
    engine::StartNewGame();
    return e;
}

void HelperTest::OpenBook(const BookContents &book)
{
    std::string error;
    const std::string path = m_folder + "/book.qlb";
    ASSERT_TRUE(WriteLocalBookFile(path, book, error)) << error;
    ASSERT_TRUE(OpenLocalBook(path.c_str()));
    // Drops what opening the book printed, so a test sees only the output of its own calls.
    ClearOutput();
}

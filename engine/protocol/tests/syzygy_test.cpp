// Syzygy tables: the search score mapping, the loading messages, damaged table files left out,
// the first folder winning, reloads while probes run, and a comparison with Fathom's own command
// when tables are installed.
#include "enginefiles_fixture.h"
#include "output_capture.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <unistd.h>

#include "fen.h"
#include "makemove.h"
#include "movegen.h"
#include "state.h"
#include "syzygy.h"
#include "ucicommands.h"

using namespace engine;

namespace {

// Checks the Syzygy layer at three levels: the pure score and name functions, the loading and
// probing code on top of a fake probing core, and Fathom's real core against its own command. The
// SyzygyTest cases put files into folders, run InitSyzygy or the background loader over them, and
// read the outcome from captured output, from Syzygy.pieceCount and from the globals the fake core
// fills in. FakeInit reads those globals while it loads, so a test sets them before it starts a
// load. The fixture puts Fathom's core back after each case, which the comparison at the end
// relies on.
struct MappingCase
{
    int wdl, ply, rule50, score;
    uint32_t bound;
};

TEST(SyzygyScore, MapsWinDrawLossToSearchScores)
{
    // With these values the cursed win scores 0, the draw -2 and the loss saved by the 50-move
    // rule -4, so a dropped term or a wrong sign changes a result.
    const int draw = -5, material = 3;
    // A win scores 8063 less the ply, so 8053 at ply 10, and a loss the ply less 8063, so -8059 at
    // ply 4. With rule50 off, 1 and -1 count as a full win and a full loss.
    const MappingCase cases[] = {
        {2, 10, 1, 8053, 0x20000}, // K+B+N against K at ply 10
        {2, 10, 0, 8053, 0x20000},
        {1, 10, 1, draw + 2 + material, 0x30000}, // cursed win under the 50-move rule
        {1, 10, 0, 8053, 0x20000},
        {0, 7, 1, draw + material, 0x30000},
        {-1, 4, 1, draw - 2 + material, 0x30000},
        {-1, 4, 0, 4 - 8063, 0x10000},
        {-2, 4, 1, 4 - 8063, 0x10000},
    };
    for (const MappingCase &c : cases) {
        // Reset for each row, so that results left from the row before can't pass. The cursed win
        // expects 0 as well; there the nonzero bound shows that the call wrote its results.
        int score = 0;
        uint32_t bound = 0;
        SyzygySearchScore(c.wdl, c.ply, c.rule50, draw, material, &score, &bound);
        EXPECT_EQ(score, c.score) << "wdl " << c.wdl << " rule50 " << c.rule50;
        EXPECT_EQ(bound, c.bound) << "wdl " << c.wdl << " rule50 " << c.rule50;
    }
}

TEST(SyzygyNames, AcceptsOnlyMaterialNames)
{
    // KvK is well formed but is expected to be refused: two bare kings have no table.
    for (const char *good : {"KQvK", "KBNvK", "KRPvKR", "KQRBvKQ", "KvK"})
        EXPECT_EQ(IsSyzygyTableName(good), std::string(good) != "KvK") << good;
    // The faults in turn: pieces out of order (twice), a second v, a side without its king, an
    // empty side, an unknown letter, and seven pieces where the six of KQRBvKQ still pass.
    for (const char *bad : {"KRQvK", "QKvK", "KQvKvK", "KQvQ", "KQv", "KXvK", "KPPPPPvK"})
        EXPECT_FALSE(IsSyzygyTableName(bad)) << bad;
}

// A fake probing core: its tables are a heap block that every reload replaces, so a probe that ran
// during a reload would read freed memory (AddressSanitizer builds catch it).
std::atomic<int> g_fakeWdl {2};
// A plain pointer without a lock of its own: keeping probes and reloads apart is left to the layer
// under test. It is null from the release of the old block until the new one exists.
int *g_fakeTable = nullptr;
// The path the core was given, which is the loader's folder of links and not the user's list of
// folders.
std::string g_fakeFolders;
// Holds a load open for this long. It is atomic because the background loader reads it while the
// test's thread may write it.
std::atomic<int> g_initSleepMs {0};

// The old block is freed before the sleep and the new one made after it, so the time without a
// table is as long as the test asks for. The 64 entries get the same value, so a probe's answer
// does not depend on the king's square.
bool FakeInit(const char *folders)
{
    delete[] g_fakeTable;
    g_fakeTable = nullptr;
    if (g_initSleepMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(g_initSleepMs.load()));
    g_fakeFolders = folders;
    g_fakeTable = new int[64];
    for (int i = 0; i < 64; ++i)
        g_fakeTable[i] = g_fakeWdl;
    return true;
}
// Reports four pieces, the size of KBNvK, for a nonempty path, whatever files lie there. This is
// the 4 that the tests expect from InitSyzygy.
unsigned FakeLargest()
{
    return g_fakeFolders.empty() ? 0 : 4;
}
// Reads the result through the heap block instead of returning a constant, so that a probe really
// touches the memory a reload frees. The king's square is the index into the 64 entries.
int FakeWdl(const SearchPosition &pos, bool *ok)
{
    *ok = g_fakeTable != nullptr;
    return *ok ? g_fakeTable[KingSquare(pos, 0)] : 0;
}
// The constant 7 lies outside the WDL range of -2 to 2, so a mix-up of the two probes shows.
int FakeDtz(const SearchPosition &, bool *ok)
{
    *ok = g_fakeTable != nullptr;
    return 7;
}

class SyzygyTest : public EngineFilesTest
{
protected:
    void SetUp() override
    {
        EngineFilesTest::SetUp();
        SetSyzygyCore(SyzygyCore {FakeInit, FakeLargest, FakeWdl, FakeDtz});
    }
    // InitSyzygy runs on both sides of the swap: first to drop the fake tables while their core is
    // still installed, then with an empty path to start Fathom's core without tables.
    void TearDown() override
    {
        InitSyzygy("<empty>");
        SetSyzygyCore(kFathomCore);
        InitSyzygy("");
        EngineFilesTest::TearDown();
    }
    // A table file: magic, then padding to a size of 64 n + 16.
    void Table(const std::string &folder, const std::string &name, bool goodMagic = true, size_t size = 80)
    {
        std::filesystem::create_directories(folder);
        // The default of 80 bytes is 64 * 1 + 16 and counts as whole; 100 leaves 84 after the 16,
        // no multiple of 64, which makes the incomplete file of the loading test.
        std::string bytes(size, '\0');
        // Picks the row of magic below: a .rtbw name takes the second, other names the first.
        const bool wdl = name.find(".rtbw") != std::string::npos;
        const unsigned char magic[2][4] = {{0xd7, 0x66, 0x0c, 0xa5}, {0x71, 0xe8, 0x23, 0x5d}};
        if (size >= 4 && goodMagic)
            std::memcpy(bytes.data(), magic[wdl], 4);
        WriteRaw(folder + "/" + name, bytes);
    }
};

TEST_F(SyzygyTest, LoadingReportsFoundTablesAndDropsDamagedFiles)
{
    const std::string a = Folder() + "a", b = Folder() + "b";
    Table(a, "KBNvK.rtbw");
    Table(a, "KBNvK.rtbz");
    Table(b, "KBNvK.rtbw", false); // the first folder's file wins; this one is never looked at
    Table(b, "KQvK.rtbw", true, 0);
    Table(b, "KRvK.rtbw", false);
    Table(b, "KPvK.rtbw", true, 100);
    Table(b, "notes.txt");
    OutputCapture out;
    // The result is the piece count of the largest table, not the number of files.
    EXPECT_EQ(InitSyzygy((a + ":" + b).c_str()), 4);
    EXPECT_TRUE(out.Has("info string Loading Syzygy Tablebases on path " + a + ":" + b));
    EXPECT_TRUE(out.Has("info string Syzygy table KQvK.rtbw dropped: empty file"));
    EXPECT_TRUE(out.Has("info string Syzygy table KRvK.rtbw dropped: corrupted table"));
    EXPECT_TRUE(out.Has("info string Syzygy table KPvK.rtbw dropped: incomplete file"));
    // The .rtbw and .rtbz files of KBNvK are one table in this count, although both are linked.
    EXPECT_TRUE(out.Has("info string Found 1 Syzygy tablebases with up to 4 pieces"));
    EXPECT_EQ(out.Count("info string Syzygy table KBNvK.rtbw dropped: corrupted table"), 0);
    std::set<std::string> linked;
    // The core received one folder, not the list joined by a colon, so it can be walked as a
    // directory.
    for (const auto &e : std::filesystem::directory_iterator(g_fakeFolders))
        linked.insert(e.path().filename().string());
    // Comparing the whole set also shows that notes.txt and the three damaged files were left out.
    EXPECT_EQ(linked, (std::set<std::string> {"KBNvK.rtbw", "KBNvK.rtbz"}));
    // Both folders hold a file of this name, so the link's target is what tells which one won.
    EXPECT_EQ(std::filesystem::read_symlink(g_fakeFolders + "/KBNvK.rtbw").string(), a + "/KBNvK.rtbw");
}

TEST_F(SyzygyTest, NoTablesGiveTheNotFoundLine)
{
    // The lines are the complete output expected. An empty path gives no loading line, and
    // "<empty>" gives no complaint about missing tables.
    struct Case
    {
        const char *path;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {"info string No Syzygy Tablebases found: requires valid path or install"}},
        {"<empty>", {"info string Loading Syzygy Tablebases on path <empty>"}},
        {"/no/such/folder",
            {"info string Loading Syzygy Tablebases on path /no/such/folder",
                "info string No Syzygy Tablebases found: requires valid path or install"}},
    };
    for (const Case &c : cases) {
        OutputCapture out;
        EXPECT_EQ(InitSyzygy(c.path), 0) << c.path;
        EXPECT_EQ(out.Lines(), c.lines) << c.path;
        EXPECT_EQ(Syzygy.pieceCount, 0);
    }
}

TEST_F(SyzygyTest, SearchProbeUsesTheCore)
{
    Table(Folder() + "t", "KBNvK.rtbw");
    ASSERT_EQ(InitSyzygy((Folder() + "t").c_str()), 4);
    // Four pieces and no castling rights, just within the fake core's limit. Its WDL of 2 at ply
    // 10 becomes 8063 - 10 = 8053.
    SetupFen("8/8/8/8/8/8/8/KBN4k w - - 0 1");
    int score = 0;
    uint32_t bound = 0;
    ASSERT_TRUE(ProbeSyzygyInSearch(RootPosition(), 10, 1, 0, 0, &score, &bound));
    EXPECT_EQ(score, 8053);
    EXPECT_EQ(bound, 0x20000u);
    bool ok = false;
    EXPECT_EQ(ProbeSyzygyDtz(RootPosition(), &ok), 7);
    EXPECT_TRUE(ok);

    // Castling rights and too many pieces are no table positions.
    SetupFen("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
    // Three pieces are within the limit of four, so the castling right alone causes this refusal.
    EXPECT_FALSE(ProbeSyzygyInSearch(RootPosition(), 3, 1, 0, 0, &score, &bound));
    SetupFen("4k3/8/8/8/8/8/8/RNBQK3 w - - 0 1");
    // Here there are no castling rights, but six pieces against a limit of four.
    EXPECT_FALSE(ProbeSyzygyInSearch(RootPosition(), 3, 1, 0, 0, &score, &bound));
}

TEST_F(SyzygyTest, ReloadWhileProbesRunNeverReadsReplacedTables)
{
    Table(Folder() + "t", "KBNvK.rtbw");
    ASSERT_EQ(InitSyzygy((Folder() + "t").c_str()), 4);
    SetupFen("8/8/8/8/8/8/8/KBN4k w - - 0 1");
    // Each prober has its own copy of the position.
    std::atomic<bool> stop {false};
    std::atomic<long> probes {0};
    std::vector<std::thread> probers;
    for (int t = 0; t < 3; ++t)
        probers.emplace_back([&] {
            const SearchPosition pos = RootPosition();
            while (!stop) {
                bool ok = false;
                const int v = ProbeSyzygyWdl(pos, &ok);
                // A failed probe is allowed while tables are being replaced. A successful one must
                // give 2, whichever block it read, because g_fakeWdl does not change here.
                if (ok) {
                    EXPECT_EQ(v, 2);
                }
                ++probes;
            }
        });
    // Waits until the probers are really at work; otherwise the 40 reloads could be over before a
    // thread has started.
    while (probes < 100)
        std::this_thread::yield();
    OutputCapture out;
    for (int i = 0; i < 40; ++i)
        InitSyzygy((Folder() + "t").c_str());
    stop = true;
    for (auto &t : probers)
        t.join();
    EXPECT_GE(probes.load(), 100);
}

TEST_F(SyzygyTest, SecondPathWhileLoadingIsRefused)
{
    Table(Folder() + "t", "KBNvK.rtbw");
    // Keeps the first load running long enough for the second request to arrive during it.
    g_initSleepMs = 300;
    OutputCapture out;
    LaunchSyzygyLoader((Folder() + "t").c_str());
    LaunchSyzygyLoader("/elsewhere");
    WaitForSyzygyLoader();
    // Reset after the wait: done earlier, it could take the delay away from the load that needs
    // it.
    g_initSleepMs = 0;
    EXPECT_TRUE(out.Has("info string Launch background thread for Syzygy load"));
    EXPECT_TRUE(
        out.Has("info string Syzygy tablebase are already being initialised using path " + Folder() + "t"));
    EXPECT_TRUE(out.Has("info string Found 1 Syzygy tablebases with up to 4 pieces"));
    EXPECT_EQ(Syzygy.pieceCount, 4);
}

// A new path sent while a load runs gets the refusal alone, and the option keeps the path being
// loaded, which the next search uses.
TEST_F(SyzygyTest, PathOptionWhileLoadingKeepsThePathBeingLoaded)
{
    const std::string tables = Folder() + "t";
    Table(tables, "KBNvK.rtbw");
    // The flag is shared engine state, so the old value is put back below. It has to be set
    // because commands such as setoption are not accepted before the first "uci".
    const bool hadUci = Uci.uciReceived;
    Uci.uciReceived = true;
    g_initSleepMs = 300;
    OutputCapture out;
    EXPECT_EQ(HandleCommand(("setoption name SyzygyPath value " + tables).c_str()), 1);
    // The refused command returns 1 as well, so the refusal shows in the output and not in the
    // result.
    EXPECT_EQ(HandleCommand("setoption name SyzygyPath value /elsewhere"), 1);
    WaitForSyzygyLoader();
    g_initSleepMs = 0;
    Uci.uciReceived = hadUci;
    EXPECT_EQ(out.Count("info string SyzygyPath=<" + tables + ">"), 1);
    EXPECT_EQ(out.Count("info string SyzygyPath=</elsewhere>"), 0);
    EXPECT_TRUE(out.Has("info string Syzygy tablebase are already being initialised using path " + tables));
    EXPECT_EQ(out.Count("info string Launch background thread for Syzygy load"), 1);
    EXPECT_STREQ(Options.syzygyPath, tables.c_str());
    EXPECT_EQ(Syzygy.pieceCount, 4);
}

// With real tables (TQP_SYZYGY_PATH) and Fathom's command installed, root WDL and DTZ of random
// positions agree with it.
TEST(SyzygyFathom, RootValuesAgreeWithFathomsCommand)
{
    const char *path = std::getenv("TQP_SYZYGY_PATH");
    bool tables = false;
    // Looks at the files directly in this one folder; tables in subfolders don't count.
    if (path)
        for (const auto &e : std::filesystem::directory_iterator(
                 path, std::filesystem::directory_options::skip_permission_denied))
            tables = tables || e.path().extension() == ".rtbw";
    if (!tables)
        GTEST_SKIP() << "no Syzygy tables (set TQP_SYZYGY_PATH)";
    const char *fathom = "/usr/games/fathom";
    if (access(fathom, X_OK) != 0)
        fathom = "/usr/bin/fathom";
    if (access(fathom, X_OK) != 0)
        GTEST_SKIP() << "Fathom's command is not installed";
    ResetEngineState();
    OutputCapture out;
    const int pieces = InitSyzygy(path);
    ASSERT_GE(pieces, 3);
    // A fixed seed repeats the same positions from run to run with the same C library.
    std::srand(12345);
    int compared = 0;
    for (int attempt = 0; attempt < 400 && compared < 30; ++attempt) {
        // Two kings and one or two random pieces on random squares.
        char board[64];
        std::memset(board, 0, sizeof board);
        const char extra[] = "QRBNPqrbnp";
        board[std::rand() % 64] = 'K';
        int bk;
        do
            bk = std::rand() % 64;
        while (board[bk]);
        board[bk] = 'k';
        // The limit is drawn anew at each check: the first pass is certain, the second comes half
        // the time and a third is impossible.
        for (int n = 0; n < 1 + std::rand() % 2; ++n) {
            int sq;
            do
                sq = std::rand() % 64;
            while (board[sq]);
            const char piece = extra[std::rand() % 10];
            // Pawns can't stand on the first or last rank, squares 0 to 7 and 56 to 63. The piece
            // is then left out, so the board can have fewer pieces than drawn.
            if ((piece == 'P' || piece == 'p') && (sq < 8 || sq >= 56))
                continue;
            board[sq] = piece;
        }
        std::string fen;
        // FEN starts with the eighth rank, so r counts down. A rank with just a king on the e-file
        // becomes "4K3".
        for (int r = 7; r >= 0; --r) {
            int empty = 0;
            for (int f = 0; f < 8; ++f) {
                const char c = board[r * 8 + f];
                if (!c) {
                    ++empty;
                    continue;
                }
                if (empty)
                    fen += char('0' + empty);
                empty = 0;
                fen += c;
            }
            if (empty)
                fen += char('0' + empty);
            if (r)
                fen += '/';
        }
        fen += std::rand() % 2 ? " w - - 0 1" : " b - - 0 1";
        std::string text = fen;
        // Random boards can be illegal, for example with adjacent kings, and are skipped. The
        // parser gets a writable copy, and fen stays whole for the command.
        if (!ParseFen(text.data()))
            continue;
        bool okW = false, okD = false;
        const int wdl = ProbeSyzygyWdl(RootPosition(), &okW);
        const int dtz = ProbeSyzygyDtz(RootPosition(), &okD);
        // Positions without an installed table are passed over and don't count as compared.
        if (!okW || !okD)
            continue;
        const std::string command = std::string(fathom) + " --path='" + path + "' '" + fen + "' 2>/dev/null";
        FILE *p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buffer[4096];
        std::string reply;
        while (std::fgets(buffer, sizeof buffer, p))
            reply += buffer;
        pclose(p);
        static const char *const kNames[5] = {"Loss", "BlessedLoss", "Draw", "CursedWin", "Win"};
        // Adding 2 moves the range -2 to 2 onto the indexes 0 to 4, so -1 looks for "BlessedLoss".
        EXPECT_NE(reply.find(std::string("[WDL \"") + kNames[wdl + 2] + "\"]"), std::string::npos)
            << fen << reply;
        // The command's DTZ is compared without a sign: a probe result of -12 looks for "12".
        EXPECT_NE(reply.find("[DTZ \"" + std::to_string(dtz < 0 ? -dtz : dtz) + "\"]"), std::string::npos)
            << fen << reply;
        ++compared;
    }
    // Without this the test would pass when no position could be compared.
    EXPECT_GT(compared, 0);
}

} // namespace

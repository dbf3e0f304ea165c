// Nalimov probing through a fake kit whose only table, king and queen against king, comes from a
// small retrograde solver: loading and cache messages, the search and root score mappings, the
// best tablebase line, the missing-table bitmap and clean refusals.
#include "enginefiles_fixture.h"
#include "output_capture.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "enginefiles.h"
#include "engineoptions.h"
#include "makemove.h"
#include "memory.h"
#include "movegen.h"
#include "nalimov.h"
#include "rootsearch.h"
#include "searchcore.h"
#include "searchio.h"
#include "searchstate.h"
#include "state.h"
#include "tablebaseprobes.h"
#include "tt.h"

using namespace engine;

namespace {

// --- Retrograde solver for king and queen against king ------------------------------------------
// Index: ((side * 64 + strong king) * 64 + weak king) * 64 + queen, side 0 = the queen's side to
// move. Values: n > 0 the side to move mates in n moves, -n it is mated in n moves, 0 draw.
constexpr int8_t kIllegal = 127;
constexpr int8_t kMatedNow = -100;

int Index(int side, int sk, int wk, int q)
{
    return ((side * 64 + sk) * 64 + wk) * 64 + q;
}
bool Adjacent(int a, int b)
{
    const int df = (a & 7) - (b & 7), dr = (a >> 3) - (b >> 3);
    return a != b && df >= -1 && df <= 1 && dr >= -1 && dr <= 1;
}
// Squares the queen reaches from q; `block` stops it (the square itself is included).
template<typename F>
void QueenRays(int q, uint64_t block, F visit)
{
    static const int df[8] = {1, -1, 0, 0, 1, 1, -1, -1}, dr[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    for (int d = 0; d < 8; ++d) {
        int f = (q & 7) + df[d], r = (q >> 3) + dr[d];
        while (f >= 0 && f < 8 && r >= 0 && r < 8) {
            const int s = r * 8 + f;
            visit(s);
            if (block & (uint64_t(1) << s))
                break;
            f += df[d];
            r += dr[d];
        }
    }
}
bool QueenAttacks(int q, int target, uint64_t block)
{
    bool hit = false;
    QueenRays(q, block, [&](int s) { hit = hit || s == target; });
    return hit;
}

const std::vector<int8_t> &QueenTable()
{
    static std::vector<int8_t> v;
    if (!v.empty())
        return v;
    v.assign(2 * 64 * 64 * 64, 0);
    std::vector<bool> done(v.size(), false);
    for (int side = 0; side < 2; ++side)
        for (int sk = 0; sk < 64; ++sk)
            for (int wk = 0; wk < 64; ++wk)
                for (int q = 0; q < 64; ++q) {
                    const int i = Index(side, sk, wk, q);
                    const uint64_t kingBit = uint64_t(1) << sk;
                    if (sk == wk || sk == q || wk == q || Adjacent(sk, wk)
                        || (side == 0 && QueenAttacks(q, wk, kingBit))) {
                        v[i] = kIllegal;
                        done[i] = true;
                    }
                }
    // The weak side's moves: king steps to squares neither king nor queen covers; taking an
    // unguarded queen draws.
    auto weakMoves = [&](int sk, int wk, int q, std::vector<int> &targets, bool &draws) {
        targets.clear();
        draws = false;
        for (int s = 0; s < 64; ++s) {
            if (!Adjacent(wk, s) || Adjacent(sk, s))
                continue;
            if (s == q) {
                draws = true;
                continue;
            }
            if (QueenAttacks(q, s, uint64_t(1) << sk))
                continue;
            targets.push_back(Index(0, sk, s, q));
        }
    };
    // Visits the placements with the given side to move that have no value yet.
    auto forEachOpen = [&](int side, auto visit) {
        for (int sk = 0; sk < 64; ++sk)
            for (int wk = 0; wk < 64; ++wk)
                for (int q = 0; q < 64; ++q) {
                    const int i = Index(side, sk, wk, q);
                    if (!done[i])
                        visit(i, sk, wk, q);
                }
    };
    std::vector<int> targets;
    forEachOpen(1, [&](int i, int sk, int wk, int q) {
        bool draws;
        weakMoves(sk, wk, q, targets, draws);
        if (draws || (targets.empty() && !QueenAttacks(q, wk, uint64_t(1) << sk))) {
            done[i] = true; // a draw for good
        } else if (targets.empty()) {
            v[i] = kMatedNow;
            done[i] = true;
        }
    });
    for (int n = 1; n < 64; ++n) {
        bool changed = false;
        forEachOpen(0, [&](int i, int sk, int wk, int q) {
            const int8_t want = n == 1 ? kMatedNow : int8_t(-(n - 1));
            bool found = false;
            const uint64_t occupied = (uint64_t(1) << sk) | (uint64_t(1) << wk);
            QueenRays(q, occupied, [&](int s) {
                if (s != sk && s != wk && v[Index(1, sk, wk, s)] == want)
                    found = true;
            });
            for (int s = 0; s < 64 && !found; ++s)
                if (Adjacent(sk, s) && s != q && !Adjacent(s, wk) && v[Index(1, s, wk, q)] == want)
                    found = true;
            if (found) {
                v[i] = int8_t(n);
                done[i] = true;
                changed = true;
            }
        });
        forEachOpen(1, [&](int i, int sk, int wk, int q) {
            bool draws;
            weakMoves(sk, wk, q, targets, draws);
            int worst = 0;
            bool all = true;
            for (int t : targets) {
                if (!done[t] || v[t] <= 0 || v[t] == kIllegal) {
                    all = false;
                    break;
                }
                worst = std::max(worst, int(v[t]));
            }
            if (all) {
                v[i] = int8_t(-worst);
                done[i] = true;
                changed = true;
            }
        });
        if (!changed)
            break;
    }
    return v;
}

// --- The fake kit ----------------------------------------------------------------------------------

struct FakeKit
{
    std::string folder;
    int extraTable = 0; // a further table to register (to raise the piece count)
    int registerSleepMs = 0;
    int findCalls = 0, reads = 0;
    bool failReads = false;
} g_fake;

int Register(const char *folder, int table, int)
{
    if (g_fake.registerSleepMs && table == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(g_fake.registerSleepMs));
    return folder == g_fake.folder && (table == 1 || table == g_fake.extraTable);
}
int Find(const int counts[10])
{
    ++g_fake.findCalls;
    int total = 0;
    for (int i = 0; i < 10; ++i)
        total += counts[i];
    if (total != 1)
        return 0;
    return counts[4] == 1 ? 1 : counts[9] == 1 ? -1 : 0;
}
uint64_t IndexOf(int, int side, const int own[16], const int other[16], int, bool swapped)
{
    const int flip = swapped ? 56 : 0;
    return uint64_t(Index(side, own[15] ^ flip, other[15] ^ flip, own[12] ^ flip));
}
bool Read(int, int, uint64_t index, int *value)
{
    ++g_fake.reads;
    const int8_t v = QueenTable()[index];
    if (g_fake.failReads || v == kIllegal || v == kMatedNow)
        return false;
    *value = v;
    return true;
}
bool ToDistance(int value, int *distance)
{
    *distance = value;
    return true;
}

const NalimovKit kFakeKit
    = {[] {}, [] {}, Register, [](int) { return false; }, [] { return uint64_t(3) << 20; },
        [](void *, uint64_t) {}, Find, [](int, int) { return true; }, IndexOf, Read, ToDistance};

class NalimovTest : public EngineFilesTest
{
protected:
    void SetUp() override
    {
        EngineFilesTest::SetUp();
        g_fake = FakeKit {};
        g_fake.folder = Folder() + "nalimov";
        SetNalimovKit(kFakeKit);
        Nalimov.cacheMB = 64;
        Nalimov.path[0] = 0;
        m_savedAllocate = NalimovAllocate;
    }
    void TearDown() override
    {
        NalimovAllocate = m_savedAllocate;
        SetNalimovKit(kNoNalimovKit);
        Nalimov.path[0] = 0;
        InitNalimov(true);
        EngineFilesTest::TearDown();
    }
    void Load()
    {
        std::snprintf(Nalimov.path, sizeof Nalimov.path, "/x:%s", g_fake.folder.c_str());
        InitNalimov(true);
    }
    // The tables loaded and probed by a single-thread search of the engine core.
    bool LoadForSearch()
    {
        Load();
        if (!InitSearchCore(1))
            return false;
        Options.optionBits |= kOptNalimov;
        Options.nalimovProbeDepth = 1;
        Options.nalimovProbeLimit = 6;
        Options.threadsInUse = 1;
        return true;
    }
    void *(*m_savedAllocate)(uint64_t) = nullptr;
};

TEST_F(NalimovTest, LoadingReportsPiecesBuffersAndCache)
{
    OutputCapture out;
    Load();
    EXPECT_EQ(Nalimov.maxPieces, 3);
    EXPECT_EQ(out.Lines(),
        (std::vector<std::string> {"info string Loading Nalimov Tablebases on path /x:" + g_fake.folder,
            "info string Nalimov Tablebases initialised with 3 pieces",
            "info string Using 3Mb of decompression tables for 3 pieces",
            "info string Nalimov Tablebases loaded with 3 pieces using Cache=64Mb"}));
}

TEST_F(NalimovTest, WithoutTablesItSaysSo)
{
    SetNalimovKit(kNoNalimovKit);
    OutputCapture out;
    InitNalimov(true);
    std::snprintf(Nalimov.path, sizeof Nalimov.path, "/some/tables");
    InitNalimov(true);
    InitNalimov(false);
    EXPECT_EQ(out.Lines(),
        (std::vector<std::string> {
            "info string No Nalimov Tablebases found: requires valid path or install",
            "info string Loading Nalimov Tablebases on path /some/tables",
            "info string No Nalimov Tablebases found: requires valid path or install",
            "info string No Nalimov Tablebases loaded. NalimovCache=64Mb (unallocated)",
        }));
    EXPECT_EQ(Nalimov.maxPieces, 0);
}

void *RefuseAbove16Mb(uint64_t bytes)
{
    return bytes > (uint64_t(16) << 20) ? nullptr : AllocateTracked("test cache", size_t(bytes), 1);
}

TEST_F(NalimovTest, CacheSizeIsHalvedUntilMemoryIsFound)
{
    NalimovAllocate = RefuseAbove16Mb;
    OutputCapture out;
    Load();
    EXPECT_TRUE(out.Has("info string no tbs cache allocated at size 64"));
    EXPECT_TRUE(out.Has("info string no tbs cache allocated at size 32"));
    EXPECT_TRUE(out.Has("info string Nalimov Tablebases loaded with 3 pieces using Cache=16Mb"));
    EXPECT_EQ(Nalimov.cacheMB, 16u);
    NalimovAllocate = [](uint64_t) -> void * { return nullptr; };
    InitNalimov(false);
    EXPECT_TRUE(out.Has("info string no tbs cache allocated at size 0"));
    EXPECT_EQ(Nalimov.maxPieces, 0);
}

TEST(NalimovScore, DistancesBecomeMateScores)
{
    struct Case
    {
        int distance, ply, score;
    } cases[] = {{1, 1, 8191}, {-1, 2, -8189}, {3, 5, 8183}, {-4, 7, 7 + 8 - 8193}, {0, 9, -7 + 2}};
    for (const Case &c : cases)
        EXPECT_EQ(NalimovSearchScore(c.distance, c.ply, -7, 2), c.score) << c.distance << " at " << c.ply;
    // Root moves, from the mover's view after probing the opponent's position.
    EXPECT_EQ(NalimovMoveScore(false, 0, 1), -9000);
    EXPECT_EQ(NalimovMoveScore(true, 0, 1), 0);
    EXPECT_EQ(NalimovMoveScore(true, -1, 1), -2 + 8193 - 1);
    EXPECT_EQ(NalimovMoveScore(true, 2, 1), 4 + 1 - 8194);
}

TEST_F(NalimovTest, SearchProbeOfTheSolvedTable)
{
    Load();
    int score = 0;
    uint32_t flags = 0;
    SetupFen("k7/8/1K6/8/8/8/8/6Q1 w - - 0 1");
    ASSERT_TRUE(ProbeNalimovInSearch(RootPosition(), 1, false, 0, 0, &score, &flags));
    EXPECT_EQ(score, 8191) << "mate in one at ply 1";
    EXPECT_EQ(flags, 0x102700u);
    // The same with the colours swapped: the kit reads its table the other way round.
    SetupFen("6q1/8/8/8/8/1k6/8/K7 b - - 0 1");
    ASSERT_TRUE(ProbeNalimovInSearch(RootPosition(), 1, false, 0, 0, &score, &flags));
    EXPECT_EQ(score, 8191);
    // A lost position of the weak side.
    SetupFen("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1");
    int d = 0;
    ASSERT_TRUE(ProbeNalimov(RootPosition(), &d));
    EXPECT_EQ(d, 0) << "stalemate";
    SetupFen("1k6/8/1K6/8/8/8/8/6Q1 b - - 0 1");
    ASSERT_TRUE(ProbeNalimovInSearch(RootPosition(), 2, false, 0, 0, &score, &flags));
    EXPECT_EQ(flags, 0x102600u);
    ASSERT_TRUE(ProbeNalimov(RootPosition(), &d));
    EXPECT_LT(d, 0);
    EXPECT_EQ(score, 2 - 2 * d - 8193);

    // A draw: the weak king takes the unguarded queen. Swindle mode does not take the draw.
    SetupFen("8/8/8/8/8/8/1k6/Q6K b - - 0 1");
    ASSERT_TRUE(ProbeNalimovInSearch(RootPosition(), 4, false, -3, 1, &score, &flags));
    EXPECT_EQ(score, -2);
    EXPECT_EQ(flags, 0x102e00u);
    EXPECT_FALSE(ProbeNalimovInSearch(RootPosition(), 4, true, -3, 1, &score, &flags));
}

TEST_F(NalimovTest, RefusesPositionsBeyondItsTables)
{
    g_fake.extraTable = 300; // a six-piece table: positions up to six pieces are asked
    Load();
    ASSERT_EQ(Nalimov.maxPieces, 6);
    int d = 0;
    const int calls = g_fake.findCalls;
    SetupFen("4k3/8/8/8/8/8/8/QQQQK3 w - - 0 1");
    EXPECT_FALSE(ProbeNalimov(RootPosition(), &d)) << "four queens: more than the kit's three slots";
    EXPECT_EQ(g_fake.findCalls, calls);
    SetupFen("4k3/8/8/8/8/8/8/QQQQKQQ1 w - - 0 1");
    EXPECT_FALSE(ProbeNalimov(RootPosition(), &d)) << "more pieces than any table";
    SetupFen("4k3/8/8/8/8/8/8/RNB1K3 w - - 0 1");
    EXPECT_FALSE(ProbeNalimov(RootPosition(), &d)) << "no table of this material";
}

TEST_F(NalimovTest, UnreadableMaterialIsNotAskedAgain)
{
    Load();
    g_fake.failReads = true;
    int d = 0;
    SetupFen("k7/8/1K6/8/8/8/8/6Q1 w - - 0 1");
    EXPECT_FALSE(ProbeNalimov(RootPosition(), &d));
    EXPECT_EQ(g_fake.reads, 1);
    g_fake.failReads = false;
    EXPECT_FALSE(ProbeNalimov(RootPosition(), &d));
    EXPECT_EQ(g_fake.reads, 1) << "the bitmap answers without the kit";
    SetupFen("1k6/8/1K6/8/8/8/8/6Q1 b - - 0 1");
    EXPECT_TRUE(ProbeNalimov(RootPosition(), &d)) << "the other side to move is another bit";
    Load();
    SetupFen("k7/8/1K6/8/8/8/8/6Q1 w - - 0 1");
    EXPECT_TRUE(ProbeNalimov(RootPosition(), &d)) << "a new load sets every bit again";
}

TEST_F(NalimovTest, BestLineEndsWithTheMate)
{
    Load();
    SetupFen("k7/8/1K6/8/8/8/8/6Q1 w - - 0 1");
    uint16_t line[64];
    std::memset(line, 0xff, sizeof line);
    SearchPosition &pos = RootPosition();
    const uint64_t key = pos.key;
    ProbeNalimovMoves(pos, 1, line, 64);
    EXPECT_EQ(pos.key, key) << "the position is left as it was";
    ASSERT_NE(line[1], 0);
    EXPECT_TRUE(line[1] & kMoveCheckFlag);
    EXPECT_EQ(line[2], 0) << "the line ends after the mating move";
    ASSERT_EQ(MakeMove(pos, line[1] & 0x7fff), 1);
    int info = 0;
    ScoredMove replies[64];
    ScoredMove *end = GenerateEvasions(pos, pos.sideToMove, 0, &info, replies);
    int legal = 0;
    for (ScoredMove *m = replies; m < end; ++m) {
        legal += MakeMove(pos, m->move);
        UnmakeMove(pos);
    }
    UnmakeMove(pos);
    EXPECT_EQ(legal, 0);

    // A longer win: the line follows the table to the mate.
    SetupFen("8/8/8/3k4/8/8/8/K5Q1 w - - 0 1");
    ProbeNalimovMoves(RootPosition(), 1, line, 64);
    int length = 1;
    while (line[length])
        ++length;
    int d = 0;
    SetupFen("8/8/8/3k4/8/8/8/K5Q1 w - - 0 1");
    ASSERT_TRUE(ProbeNalimov(RootPosition(), &d));
    EXPECT_EQ(length - 1, 2 * d - 1) << "the winner's moves and the replies up to the mate";
}

TEST_F(NalimovTest, SecondPathWhileLoadingIsRefused)
{
    g_fake.registerSleepMs = 200;
    OutputCapture out;
    const std::string path = "/x:" + g_fake.folder;
    EXPECT_TRUE(SetNalimovPath(path.c_str()));
    EXPECT_FALSE(SetNalimovPath("/elsewhere"));
    WaitForNalimovLoader();
    EXPECT_TRUE(out.Has("info string Launch background thread for Nalimov load"));
    EXPECT_TRUE(out.Has("info string Tablebases are already being initialised using path " + path));
    EXPECT_EQ(Nalimov.maxPieces, 3);
    std::string tooLong(300, 'a');
    EXPECT_FALSE(SetNalimovPath(tooLong.c_str()));
}

TEST_F(NalimovTest, SearchLimitsFollowTheLoadedTables)
{
    Load();
    Options.optionBits |= kOptNalimov;
    Options.nalimovProbeDepth = 6;
    Options.nalimovProbeLimit = 6;
    Options.syzygyEnabled = 1;
    Options.syzygyProbeLimit = 6;
    struct Case
    {
        int threads, depth;
    } cases[] = {{1, 6}, {2, 7}, {3, 7}, {4, 8}, {8, 9}, {16, 10}, {31, 10}, {32, 11}};
    for (const Case &c : cases) {
        SearchSettings s {};
        DeriveTablebaseLimits(s, c.threads);
        EXPECT_EQ(s.nalimovProbeDepth, c.depth) << c.threads << " threads";
        EXPECT_EQ(s.nalimovPieceLimit, 1) << "three-piece tables leave one piece besides the kings";
        EXPECT_EQ(s.syzygyPieceLimit, 0) << "no Syzygy tables";
    }
    Options.optionBits &= ~kOptNalimov;
    SearchSettings s {};
    DeriveTablebaseLimits(s, 1);
    EXPECT_EQ(s.nalimovPieceLimit, 0) << "probing switched off";
}

// Searches that reach the tables use them: at the root (the table's mate distance becomes the
// score) and in the node search after a capture into the tables (counted as hits).
TEST_F(NalimovTest, SearchesProbeTheTablesAtTheRootAndAfterCaptures)
{
    ASSERT_TRUE(LoadForSearch());
    Search.silent = true;
    GoLimits g {};
    g.mode = ModeTimed;
    g.depth = 6;
    g.time[0] = g.time[1] = -1;

    SetupFen("8/8/8/3k4/8/8/8/K5Q1 w - - 0 1");
    int d = 0;
    ASSERT_TRUE(ProbeNalimov(RootPosition(), &d));
    ASSERT_GT(d, 1);
    PrepareTablebasesForSearch();
    EXPECT_EQ(MainThread->settings.nalimovPieceLimit, 1);
    StartThinking(g);
    SumTablebaseHits();
    EXPECT_EQ(Root.rootScore, 8193 - 2 * d);
    EXPECT_EQ(Root.moves[0].score, 8193 - 2 * d) << "the best move keeps the table's distance";
    EXPECT_TRUE(Root.moves[0].flags & 0x4000);
    EXPECT_GT(Search.nalimovHits, uint32_t(Root.count)) << "the root and every move were probed";

    // Two pieces beside the kings: beyond the tables until the queen takes the knight.
    SetupFen("k7/8/2K5/7n/8/8/4Q3/8 w - - 0 1");
    PrepareTablebasesForSearch();
    StartThinking(g);
    SumTablebaseHits();
    EXPECT_GT(Search.nalimovHits, 0u) << "the node search probed after Qxh5";
    EXPECT_GE(Root.moves[0].score, 7800) << "a won ending";

    // Probing switched off: no hits.
    Options.optionBits &= ~kOptNalimov;
    PrepareTablebasesForSearch();
    StartThinking(g);
    SumTablebaseHits();
    EXPECT_EQ(Search.nalimovHits, 0u);
    Search.silent = false;
}

// Root moves that the tables decide are not searched: they keep the table's score, and analysis
// shows each such line in full from the tables (at its seventh iteration), up to the mate.
TEST_F(NalimovTest, AnalysisShowsTheTablesLineOfADecidedRootMove)
{
    ASSERT_TRUE(LoadForSearch());
    InstallTablebaseProbes();
    const SearchIo savedIo = Io;
    Io.readInput = nullptr; // nothing to wait for: the search ends when every move is decided
    Io.inputAvailable = nullptr;
    Search.silent = true;
    GoLimits g {};
    g.mode = ModeInfinite;
    g.time[0] = g.time[1] = -1;
    g.nodes = 2000000; // a search that does not end by itself

    SetupFen("8/8/8/3k4/8/8/8/K5Q1 w - - 0 1");
    int d = 0;
    ASSERT_TRUE(ProbeNalimov(RootPosition(), &d));
    PrepareTablebasesForSearch();
    StartThinking(g);
    Search.silent = false;
    Io = savedIo;
    EXPECT_EQ(Search.stopReason, StopAllDecided);
    EXPECT_EQ(Search.iterations, 7);
    for (int i = 0; i < Root.count; ++i)
        EXPECT_TRUE(Root.moves[i].flags & kRootDecided) << i;
    const RootMove &best = Root.moves[0];
    EXPECT_EQ(best.score, 8193 - 2 * d);
    EXPECT_EQ(best.flags & 0x2e00, 0x2600u) << "a table win of the root";
    int length = 0;
    while (best.line[length])
        ++length;
    EXPECT_EQ(length, 2 * d - 1) << "the winner's moves and the replies up to the mate";
    // The line is the tables' own: played out, it ends in mate.
    SearchPosition &pos = RootPosition();
    for (int k = 0; k < length; ++k)
        ASSERT_EQ(MakeMove(pos, best.line[k] & 0x7fff), 1) << k;
    ScoredMove replies[64];
    int info = 0;
    ASSERT_TRUE(InCheck(pos));
    ScoredMove *end = GenerateEvasions(pos, pos.sideToMove, 0, &info, replies);
    for (ScoredMove *m = replies; m < end; ++m) {
        EXPECT_EQ(MakeMove(pos, m->move), 0);
        UnmakeMove(pos);
    }
    for (int k = 0; k < length; ++k)
        UnmakeMove(pos);
}

// Tables that know the root as a win but call every position after it a draw: broken, as when
// the table of a promoted piece is missing or a file is damaged.
bool DrawsAfterAWonRoot(const SearchPosition &pos, int ply, bool swindle, int drawValue, int materialTerm,
    int *score, uint32_t *flags)
{
    if (!ProbeNalimovInSearch(pos, ply, swindle, drawValue, materialTerm, score, flags))
        return false;
    if (ply >= 2) {
        *score = NalimovSearchScore(0, ply, drawValue, materialTerm);
        *flags = kBeyondPlyLimit | kVerdictTablebase | kVerdictRuleDraw;
    }
    return true;
}

// A root the tables win whose best move they score lower: the search goes on without them and
// without what the hash learned from them, and searches the moves they called draws.
TEST_F(NalimovTest, TablesThatContradictTheirRootWinAreLeftOutOfTheSearch)
{
    ASSERT_TRUE(LoadForSearch());
    Search.silent = true;
    GoLimits g {};
    g.mode = ModeTimed;
    g.depth = 7;
    g.time[0] = g.time[1] = -1;
    SetupFen("8/8/8/3k4/8/8/8/K5Q1 w - - 0 1");
    PrepareTablebasesForSearch();

    // A consistent table keeps its say: the moves keep their verdicts.
    StartThinking(g);
    EXPECT_EQ(MainThread->settings.nalimovPieceLimit, 1);
    EXPECT_TRUE(Root.moves[0].flags & kRootTablebaseVerdict);

    const uint32_t keyLow = 0x1234567u, keyHigh = 0x89abcdefu;
    tt::Store(tt::CachedEval {}, 0, keyLow, keyHigh, 0, 100, 10, 1, 0);
    tt::ProbeResult hit {};
    ASSERT_TRUE(tt::Probe(0, keyLow, keyHigh, 1, hit));
    Tablebases.nalimovInSearch = DrawsAfterAWonRoot;
    StartThinking(g);
    InstallTablebaseProbes();
    Search.silent = false;
    EXPECT_EQ(MainThread->settings.nalimovPieceLimit, 0) << "no probes for the rest of the search";
    EXPECT_FALSE(tt::Probe(0, keyLow, keyHigh, 1, hit)) << "the hash was cleared";
    EXPECT_NE(Search.stopReason, StopAllDecided);
    for (int i = 0; i < Root.count; ++i) {
        EXPECT_FALSE(Root.moves[i].flags & (kRootDecided | kRootTablebaseVerdict | kRootTablebaseScored)) << i;
        EXPECT_EQ(Root.moves[i].flags & 0x700, 0u) << i;
    }
    EXPECT_GT(Root.moves[0].score, 640) << "the search sees the queen's side winning, not the tables' draw";
}

} // namespace

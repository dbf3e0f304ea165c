// Nalimov tablebases; see nalimov.h.
#include "nalimov.h"

#include "eval.h"
#include "makemove.h"
#include "memory.h"
#include "movegen.h"
#include "say.h"
#include "tables.h"

#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace engine {

// Loads endgame tables through a replaceable set of function pointers and turns their distances to
// mate into search scores, verdict flags and a best line. A new path starts LoaderThread, which
// runs InitNalimov and SetUpCache under g_tableLock held for writing; ProbeNalimov takes the same
// lock for reading and gives up at once when it cannot. A maxPieces of 0 turns probing off, and a
// load that finds no tables, cache memory or bitmap memory leaves it at 0.
NalimovState Nalimov = {0, 0, nullptr, nullptr, 0, 0, {}, 64};

namespace {

// --- The shipped kit: no tables ----------------------------------------------------------------

void NoOp() { }
int NoRegister(const char *, int, int)
{
    return 0;
}
bool NotSame(int)
{
    return false;
}
uint64_t NoBuffers()
{
    return 0;
}
void NoCache(void *, uint64_t) { }
int NoTable(const int *)
{
    return 0;
}
bool NoSide(int, int)
{
    return false;
}
uint64_t NoIndex(int, int, const int *, const int *, int, bool)
{
    return 0;
}
bool NoEntry(int, int, uint64_t, int *)
{
    return false;
}
bool NoDistance(int, int *)
{
    return false;
}

NalimovKit g_kit
    = {NoOp, NoOp, NoRegister, NotSame, NoBuffers, NoCache, NoTable, NoSide, NoIndex, NoEntry, NoDistance};
bool g_indexTablesBuilt = false;
pthread_rwlock_t g_tableLock = PTHREAD_RWLOCK_INITIALIZER;
pthread_mutex_t g_loaderMutex = PTHREAD_MUTEX_INITIALIZER;

constexpr int kTableCount = 440;
// Indexed by maxPieces - 3. A signature in ProbeNalimov is a 2 or 3 followed by one digit per
// piece other than the kings, so with 6 pieces it is at most 39999, and 39999 / 8 = 4999 is the
// last of 5000 bytes.
constexpr uint32_t kBitmapBytes[4] = {5, 50, 500, 5000};

// The kinds of the square lists and signatures, in their order.
constexpr int kListKinds[5] = {kPawn, kKnight, kBishop, kRook, kQueen};

bool IsSeparator(char c)
{
    return c == ',' || c == ':' || c == ';';
}

// State 2 releases LaunchNalimovLoader from its wait, and 0 is set only after InitNalimov has
// returned and dropped the table lock.
void *LoaderThread(void *)
{
    Nalimov.loaderState = 2;
    InitNalimov(true);
    Nalimov.loaderState = 0;
    return nullptr;
}

// Needs g_tableLock held for writing, since it frees and replaces the cache and bitmap that probes
// use.
void SetUpCache()
{
    if (Nalimov.buffers)
        SayLine("info string Using %dMb of decompression tables for %d pieces",
            int((Nalimov.buffers + (1 << 20) - 1) >> 20), Nalimov.maxPieces);
    if (Nalimov.maxPieces == 0)
        return;
    if (Nalimov.cache)
        FreeTracked(Nalimov.cache);
    Nalimov.cache = nullptr;
    uint32_t size = Nalimov.cacheMB;
    // Halves the request until a block is granted: 64, 32, 16 and so on down to 1, then 0 ends the
    // loop. The reduced size stays in cacheMB, so the next load starts from it.
    while (size > 0) {
        Nalimov.cache = NalimovAllocate(uint64_t(size) << 20);
        if (Nalimov.cache) {
            g_kit.setCache(Nalimov.cache, uint64_t(size) << 20);
            SayLine("info string Nalimov Tablebases loaded with %d pieces using Cache=%uMb",
                Nalimov.maxPieces, size);
            break;
        }
        SayLine("info string no tbs cache allocated at size %u", size);
        size /= 2;
        Nalimov.cacheMB = size;
    }
    if (!Nalimov.cache) {
        SayLine("info string no tbs cache allocated at size %u", 0u);
        Nalimov.maxPieces = 0;
        return;
    }
    if (Nalimov.missing)
        FreeTracked(Nalimov.missing);
    Nalimov.missingBytes = kBitmapBytes[Nalimov.maxPieces - 3];
    Nalimov.missing = static_cast<uint8_t *>(AllocateTracked("nalimov bitmap", Nalimov.missingBytes, 1));
    if (!Nalimov.missing) {
        Nalimov.maxPieces = 0;
        return;
    }
    // A set bit means the signature may still be tried; ProbeNalimov clears it after a failed
    // read, and each new setup makes all signatures eligible again.
    std::memset(Nalimov.missing, 0xff, Nalimov.missingBytes);
}

void *RegistryAllocate(uint64_t bytes)
{
    return AllocateTracked("nalimov cache", size_t(bytes), 1);
}

// MakeMove leaves the move on the board even when it reports it illegal, so UnmakeMove follows in
// both cases and before the early return.
bool LegalMoveExists(SearchPosition &pos)
{
    ScoredMove list[256];
    ScoredMove *end = GeneratePseudoLegalMoves(pos, list);
    for (ScoredMove *m = list; m < end; ++m) {
        const int legal = MakeMove(pos, m->move);
        UnmakeMove(pos);
        if (legal)
            return true;
    }
    return false;
}

} // namespace

void *(*NalimovAllocate)(uint64_t bytes) = RegistryAllocate;
uint64_t NalimovHits = 0;

const NalimovKit kNoNalimovKit
    = {NoOp, NoOp, NoRegister, NotSame, NoBuffers, NoCache, NoTable, NoSide, NoIndex, NoEntry, NoDistance};

void SetNalimovKit(const NalimovKit &kit)
{
    pthread_rwlock_wrlock(&g_tableLock);
    g_kit = kit;
    g_indexTablesBuilt = false;
    pthread_rwlock_unlock(&g_tableLock);
}

void InitNalimov(bool full)
{
    pthread_rwlock_wrlock(&g_tableLock);
    if (full) {
        Nalimov.maxPieces = 0;
        if (!Nalimov.path[0]) {
            SayLine("info string No Nalimov Tablebases found: requires valid path or install");
            pthread_rwlock_unlock(&g_tableLock);
            return;
        }
        SayLine("info string Loading Nalimov Tablebases on path %s", Nalimov.path);
        g_kit.closeTables();
        Nalimov.buffers = 0;
        if (!g_indexTablesBuilt) {
            g_kit.buildIndexTables();
            g_indexTablesBuilt = true;
        }
        int highest = 0;
        const char *p = Nalimov.path;
        while (*p) {
            char folder[256];
            int n = 0;
            while (*p && !IsSeparator(*p) && n < 255)
                folder[n++] = *p++;
            folder[n] = 0;
            if (*p)
                ++p;
            if (!n)
                continue;
            for (int t = 1; t <= kTableCount; ++t) {
                if (g_kit.registerTable(folder, t, 0) && t > highest)
                    highest = t;
                if (!g_kit.sameForBothSides(t) && g_kit.registerTable(folder, t, 1) && t > highest)
                    highest = t;
            }
        }
        if (highest)
            Nalimov.buffers = g_kit.allocateBuffers();
        // The highest registered table number, not the number of tables, decides the piece count:
        // table 36 alone gives 5, table 35 gives 4, table 5 gives 3.
        Nalimov.maxPieces = highest > 145 ? 6 : highest > 35 ? 5 : highest >= 6 ? 4 : highest >= 1 ? 3 : 0;
        if (Nalimov.maxPieces == 0)
            SayLine("info string No Nalimov Tablebases found: requires valid path or install");
        else
            SayLine("info string Nalimov Tablebases initialised with %d pieces", Nalimov.maxPieces);
    } else if (Nalimov.maxPieces == 0) {
        SayLine("info string No Nalimov Tablebases loaded. NalimovCache=%uMb (unallocated)", Nalimov.cacheMB);
        pthread_rwlock_unlock(&g_tableLock);
        return;
    }
    SetUpCache();
    pthread_rwlock_unlock(&g_tableLock);
}

// Returns once the thread has taken over, not when the tables are loaded. If no thread can be
// created, the load runs right here and the call lasts until it ends.
void LaunchNalimovLoader()
{
    pthread_mutex_lock(&g_loaderMutex);
    SayLine("info string Launch background thread for Nalimov load");
    Nalimov.loaderState = 1;
    pthread_t thread;
    if (pthread_create(&thread, nullptr, LoaderThread, nullptr) != 0) {
        Nalimov.loaderState = 0;
        InitNalimov(true);
    } else {
        pthread_detach(thread);
        while (Nalimov.loaderState == 1)
            usleep(1000);
    }
    pthread_mutex_unlock(&g_loaderMutex);
}

bool SetNalimovPath(const char *path)
{
    if (std::strlen(path) > 254)
        return false;
    if (Nalimov.loaderState != 0) {
        SayLine("info string Tablebases are already being initialised using path %s", Nalimov.path);
        return false;
    }
    std::snprintf(Nalimov.path, sizeof Nalimov.path, "%s", path);
    LaunchNalimovLoader();
    return true;
}

void WaitForNalimovLoader()
{
    while (Nalimov.loaderState != 0)
        usleep(5000);
}

bool ProbeNalimov(const SearchPosition &pos, int *distance)
{
    // Trying instead of waiting keeps a search from stalling behind a load; the position just
    // counts as not found.
    if (pthread_rwlock_tryrdlock(&g_tableLock) != 0)
        return false;
    if (Nalimov.maxPieces == 0 || !Nalimov.missing) {
        pthread_rwlock_unlock(&g_tableLock);
        return false;
    }
    bool ok = false;
    int counts[10] = {};
    int lists[2][16];
    int pieces = 0;
    bool fits = true;
    for (int side = 0; side < 2 && fits; ++side) {
        for (int i = 0; i < 16; ++i)
            lists[side][i] = -1;
        for (int k = 0; k < 5; ++k) {
            uint64_t set = pos.bitboards[side][kListKinds[k]];
            counts[side * 5 + k] = PopCount(set);
            pieces += PopCount(set);
            // The kit keeps three squares per kind: more is no table of its (cleanly refused).
            if (counts[side * 5 + k] > 3) {
                fits = false;
                break;
            }
            // Kind k fills slots 3k to 3k + 2, so queens (k = 4) take 12 to 14 and the king goes
            // to 15; unused slots keep -1.
            for (int slot = 0; set; set &= set - 1, ++slot)
                lists[side][3 * k + slot] = LowestSquare(set);
        }
        lists[side][15] = KingSquare(pos, side);
    }
    if (fits && pieces + 2 <= Nalimov.maxPieces) {
        const int table = g_kit.findTable(counts);
        // Material signature: side to move, then a digit per piece (White's kinds 0-4, Black's 5-9).
        uint32_t s = 2 + pos.sideToMove;
        // White king and queen against king with White to move gives 2, then digit 4: 24, which is
        // bit 0 of byte 3. The leading 2 or 3 keeps a white pawn's digit 0 from vanishing.
        for (int i = 0; i < 10; ++i)
            for (int c = 0; c < counts[i]; ++c)
                s = 10 * s + uint32_t(i);
        if (table != 0 && s / 8 < Nalimov.missingBytes && (Nalimov.missing[s / 8] >> (s % 8)) & 1) {
            // A negative number means the table is stored with colours reversed: -7 with Black to
            // move reads table 7 for side 0, with Black's list first. Without a swap, White's list
            // comes first whoever is to move.
            const bool swapped = table < 0;
            const int t = swapped ? -table : table;
            const int side = swapped ? pos.sideToMove ^ 1 : pos.sideToMove;
            const int *own = swapped ? lists[1] : lists[0];
            const int *other = swapped ? lists[0] : lists[1];
            if (g_kit.hasSide(t, side)) {
                const int ep = pos.enPassant ? pos.enPassant : 127;
                const uint64_t index = g_kit.indexPosition(t, side, own, other, ep, swapped);
                int value = 0;
                if (g_kit.readEntry(t, side, index, &value) && g_kit.toDistance(value, distance)) {
                    ok = true;
                    ++NalimovHits;
                } else {
                    // Reading or conversion failed, so later probes with this material and side to
                    // move skip the kit until the cache is set up again.
                    Nalimov.missing[s / 8] &= uint8_t(~(1u << (s % 8)));
                }
            }
        }
    }
    pthread_rwlock_unlock(&g_tableLock);
    return ok;
}

// Scores agree across plies: a win in 2 at ply 0 gives 8194 - 0 - 4 = 8190, and the loss in 1 one
// ply later gives 1 + 2 - 8193 = -8190.
int NalimovSearchScore(int d, int ply, int drawValue, int materialTerm)
{
    if (d > 0)
        return 8194 - ply - 2 * d;
    if (d < 0)
        return ply - 2 * d - 8193;
    return drawValue + materialTerm;
}

bool ProbeNalimovInSearch(const SearchPosition &pos, int ply, bool swindle, int drawValue, int materialTerm,
    int *score, uint32_t *flags)
{
    int d = 0;
    if (!ProbeNalimov(pos, &d))
        return false;
    if (d == 0 && swindle)
        return false;
    *score = NalimovSearchScore(d, ply, drawValue, materialTerm);
    const uint32_t verdict = d > 0 ? kVerdictWon : d < 0 ? kVerdictLost : kVerdictRuleDraw;
    *flags = kBeyondPlyLimit | kVerdictTablebase | verdict;
    return true;
}

// Mirrors NalimovSearchScore at the same ply with the sign turned, because d is the opponent's
// view: d = -3 at p = 2 gives -6 + 8193 - 2 = 8185. An unprobed move's -9000 ranks below each
// tablebase loss but above the -9999 of an illegal move.
int NalimovMoveScore(bool probed, int d, int p)
{
    if (!probed)
        return -9000;
    if (d == 0)
        return 0;
    return d > 0 ? 2 * d + p - 8194 : 2 * d + 8193 - p;
}

// Calls itself after playing the best move, so the line grows one entry per level, and line[p]
// starts as 0 to end it there. Moves are written up to index 62 only, so a room of 64 always holds
// the final 0.
void ProbeNalimovMoves(SearchPosition &pos, int p, uint16_t *line, int room)
{
    if (p >= room)
        return;
    line[p] = 0;
    ScoredMove list[256];
    ScoredMove *end = GeneratePseudoLegalMoves(pos, list);
    const int count = int(end - list);
    if (count == 0)
        return;
    for (ScoredMove *m = list; m < end; ++m) {
        int score;
        if (!MakeMove(pos, m->move)) {
            score = -9999;
        } else if (InCheck(pos)) {
            m->move |= kMoveCheckFlag;
            if (!LegalMoveExists(pos)) {
                score = 8191;
            } else {
                int d = 0;
                const bool probed = ProbeNalimov(pos, &d);
                score = NalimovMoveScore(probed, d, p);
            }
        } else {
            int d = 0;
            const bool probed = ProbeNalimov(pos, &d);
            score = NalimovMoveScore(probed, d, p);
        }
        UnmakeMove(pos);
        m->score = int16_t(score);
    }
    // Highest first; of equal scores the move generated first.
    int best = 0;
    for (int i = 1; i < count; ++i)
        if (list[i].score > list[best].score)
            best = i;
    const int top = list[best].score;
    // Goes on only while the best score is a decided one; draws, -9000 and -9999 fall outside both
    // ranges and end the line.
    if (p <= 62 && (top >= 7800 || (top >= -8191 && top <= -7800))) {
        line[p] = list[best].move;
        MakeMove(pos, list[best].move & 0x7fff);
        ProbeNalimovMoves(pos, p + 1, line, room);
        UnmakeMove(pos);
    }
}

} // namespace engine

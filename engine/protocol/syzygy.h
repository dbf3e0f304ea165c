// Syzygy tablebases: the tables found on the "SyzygyPath" folders, loaded on a background thread,
// and the win/draw/loss and distance-to-zero probes with their search scores. The probing core is
// Fathom (Debian's libfathom). A reload replaces the tables while probes are shut out: probes share
// a read lock, the reload takes it exclusively, and a probe that finds a reload running fails at
// once, so the search never waits for a load.
#pragma once

#include <atomic>
#include <cstdint>

#include "position.h"

namespace engine {

struct SyzygyState
{
    std::atomic<int> loaderState; // 0 idle, 1 starting, 2 loading
    std::atomic<int> pieceCount; // largest piece count of the loaded tables; 0: no probing
    int tableCount;
    char loadingPath[256];
    char linkFolder[512]; // private folder of links to the usable table files
};
extern SyzygyState Syzygy;

// The probing core: Fathom by default; tests put a fake in its place. Values from the side to
// move's view: WDL -2..2; DTZ in plies with 100 added for results the 50-move rule draws.
struct SyzygyCore
{
    bool (*init)(const char *folders); // folders separated by ':'; false on failure
    unsigned (*largest)();
    int (*wdl)(const SearchPosition &pos, bool *ok);
    int (*dtz)(const SearchPosition &pos, bool *ok);
};
extern const SyzygyCore kFathomCore;
void SetSyzygyCore(const SyzygyCore &core);

// Replaces the tables by those on the path; returns the largest piece count (0: none). Prints the
// "info string" lines of loading. Empty, unreadable or damaged table files are left out, each
// with its message.
int InitSyzygy(const char *path);
// Starts the background load of `path` unless one runs ("info string Syzygy tablebase are already
// being initialised using path %s"); returns once the loader has begun.
void LaunchSyzygyLoader(const char *path);
// True, with the refusal line above, while a load runs: a new path must wait for its end.
bool SyzygyLoadRefused();
// Waits until no load runs (for "isready" and before a search).
void WaitForSyzygyLoader();

// The probes. A failed probe (no table, reload running, castling rights) sets ok to false.
int ProbeSyzygyWdl(const SearchPosition &pos, bool *ok);
int ProbeSyzygyDtz(const SearchPosition &pos, bool *ok);

// The node search's probe at ply `ply`: score and transposition-table bound (0x10000 upper,
// 0x20000 lower, 0x30000 exact). rule50: the "Syzygy 50 Move Rule" setting (0 or 1); drawValue
// and materialTerm (value sums difference shifted right by 7) of the side to move.
bool ProbeSyzygyInSearch(const SearchPosition &pos, int ply, int rule50, int drawValue, int materialTerm,
    int *score, uint32_t *bound);
// The mapping alone, for a WDL value already probed.
void SyzygySearchScore(
    int wdl, int ply, int rule50, int drawValue, int materialTerm, int *score, uint32_t *bound);

// Tables of a file name "KQvKR" and so on: a valid Syzygy material name.
bool IsSyzygyTableName(const char *name);

} // namespace engine

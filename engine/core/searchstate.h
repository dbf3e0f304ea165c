// Process-wide search state (mode, stop reason, counters shown in reports), the search thread's
// ThreadBlock of the single-threaded path, the history tables and their update rule, and the stop
// routines.
#pragma once

#include <atomic>
#include <cstdint>

#include "types.h"

namespace engine {

struct PositionBlock;

// Stop reasons.
constexpr int StopAllDecided = 4;
constexpr int StopBookMove = 5;
constexpr int StopNoLegalMove = 6;
constexpr int StopEarly = 10;
constexpr int StopDepthLimit = 11;
constexpr int StopHardTime = 13;
constexpr int StopNoTime = 15;
constexpr int StopFinal = 20;
constexpr int StopCommand = 64;

// Search modes.
constexpr int ModeIdleAfterTimed = 3;
constexpr int ModeTimed = 4;
constexpr int ModeInfinite = 5;
constexpr int ModePonder = 6;
constexpr int ModeCalibration = 9;

// The search never goes deeper than this ply; nodes there return their static evaluation. The
// per-ply arrays below have room beyond it for the quiescence plies that start just under it.
constexpr int MaxSearchPly = 116;
constexpr int PlyArraySize = 128 + 8;
// Room for one ply's moves: more than any position has pseudo-legal moves.
constexpr int MovesPerPly = 256;

struct SearchSettings
{
    int32_t movetime;
    int32_t depthLimit;
    int32_t evalPlyLimit;
    int32_t minSplitDepth;
    uint32_t minSplitNodes;
    int32_t splitWidth;
    uint32_t tbHits[2];
    uint8_t minIterations;
    uint8_t timeMode;
    uint8_t rootTablebase;
    uint8_t swindleMode;
    uint8_t nalimovProbeDepth, nalimovPieceLimit;
    uint8_t syzygyEnabled, syzygy50MoveRule, syzygyProbeDepth, syzygyPieceLimit;
    // Set by the command handler before "go": lines to report (0 counts as 1) and the strength limit.
    uint8_t multiPv;
    uint8_t strengthLimit;
    uint16_t elo;
    uint8_t combinations; // "Combinations", read by the move classification
    uint8_t pad[15];
};
static_assert(sizeof(SearchSettings) == 64, "the settings header is one cache line");

constexpr int HistorySize = 12 * 4096;
constexpr int PieceTargetCount = 768;
constexpr uint16_t NeutralHistory = 15999;

struct alignas(64) ThreadBlock
{
    SearchSettings settings;
    PositionBlock *position; // the single-threaded path has one position block
    std::atomic<int32_t> stopFlag; // set by other threads (stop, cutoffs at split points)
    volatile int32_t state;
    volatile int32_t pauseFlag;
    // Set by the main thread when the histories are reset; the helper then clears its own tables,
    // which lie in its own cache, before it next searches.
    std::atomic<int32_t> staleHistories;
    uint64_t nodes;
    int32_t index;
    uint32_t selDepth;
    uint32_t nalimovHits, syzygyHits;
    uint16_t pv[PlyArraySize][PlyArraySize]; // best line from each ply, zero-terminated
    ScoredMove moves[PlyArraySize][MovesPerPly]; // the move list of each ply
    uint16_t history[HistorySize];
    uint16_t continuation[PieceTargetCount][PieceTargetCount];
    uint16_t counterMoves[PieceTargetCount][2];
    int16_t maxGain[PieceTargetCount];
};

struct SearchState
{
    std::atomic<int32_t> stopReason; // read by helper threads at their split points
    volatile int32_t mode;
    bool silent; // calibration: nothing is printed, no input read
    bool analyseMode; // "UCI_AnalyseMode": fail-high and fail-low lines are not reported
    int32_t iterations;
    uint32_t nalimovHits, syzygyHits;
    // Current root move for the once-a-second report.
    bool currMoveFlagged;
    int32_t currMoveIndex;
    int32_t rootMoveCount;
    uint16_t currMove;
    bool progressStarted;
    int32_t drawValue[2]; // read by every evaluation of every thread
    // Counted down by the main thread at every node: on a cache line of its own, so that its
    // writes do not take the line above away from the helpers.
    alignas(64) int32_t pollCounter;
};

extern SearchState Search;
extern ThreadBlock *MainThread;

// Allocates the main thread's block (registry, 64-byte aligned); false when memory is refused.
bool AllocateMainThread();

void StopAllThreads(int reason);
void HandleStopCommand();

// Fills line with the moves of the main thread's stack from the root to the current node.
int CurrentSearchLine(uint16_t *line, int room);
extern int (*CurrentLineHook)(uint16_t *line, int room);

// The history update rule: bonus toward 32000, malus toward 0, by b at the neutral value.
inline void HistoryBonus(uint16_t &v, int b)
{
    int t = (int(v) - 16000) * b / 16000;
    v = uint16_t(int(v) + b - t);
}
inline void HistoryMalus(uint16_t &v, int b)
{
    int t = (int(v) - 16000) * b / 16000;
    v = uint16_t(int(v) - b - t);
}
inline int HistoryAmount(int depth, int extra)
{
    int b = 32 * (depth * (depth + 1) + extra);
    return b < 1568 ? b : 1568;
}

// Resets every thread's history, continuation, counter-move and maximum-gain tables (clear-hash, a
// new game, and new searches with "Retain Hash" off); a helper clears its own before it next searches.
void ResetHistories();
// The same for one search thread's own tables.
void ResetThreadHistories(ThreadBlock &t);

// Links the bookkeeping's counters and stop routine into the search's I/O record.
void InstallSearchBookkeeping();

} // namespace engine

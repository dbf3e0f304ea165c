// Root search: root move list with first scores, iterative deepening with aspiration windows, the
// time budget, info lines and the final bestmove.
#pragma once

#include <cstdint>

#include "position.h"
#include "searchstate.h"

namespace engine {

struct GoLimits
{
    int mode; // ModeTimed, ModeInfinite or ModePonder
    int depth; // 0 = none
    int32_t movetime; // 0 = none
    int32_t time[2]; // wtime, btime; -1 = none
    int32_t inc[2];
    int movesToGo;
    bool ponderOption;
};

constexpr int kDefaultDepthLimit = 120;
constexpr int kMaxRootMoves = 256;

struct RootMove
{
    uint64_t nodes;
    uint16_t line[PlyArraySize]; // the move, then its expected continuation, zero-terminated
    uint32_t flags;
    int32_t score;
    int32_t previousScore;
    int32_t reportState;
    int32_t iteration;
};

struct RootState
{
    RootMove moves[kMaxRootMoves];
    int count;
    int bestScore;
    bool noLegalMove;
    int rootScore;
    int32_t target, hardMax, softLimit, extension, timeLimit;
    int stableIterations;
    int instability; // grows when the best move changes, halves every iteration
    int changesInIteration;
    bool failLowInIteration;
    bool failHighInIteration;
    int referenceScore; // best score of the previous iteration
    int averageShare; // best move's share of the nodes, in percent, averaged
    uint64_t previousIterationNodes;
    int32_t movetime;
    int depthLimit;
};

extern RootState Root;

// Searches the root position (the main thread's position) and prints the final lines. Returns the
// stop reason. In infinite and ponder mode it reads input until "stop" before answering.
int StartThinking(const GoLimits &limits);

// Starts the progress output once a search has run for half a second (called from the polling).
void StartProgressOutput();

} // namespace engine

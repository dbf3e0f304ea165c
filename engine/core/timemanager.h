// Clocks, time-control periods of both sides, per-move time records and the periodic check the
// search runs every few thousand nodes (hard time limit, waiting input, once-a-second report).
#pragma once

#include <cstdint>

namespace engine {

struct TimeControlPeriod
{
    int32_t baseTime; // ms for the period
    int32_t increment; // ms per move
    uint16_t moves;
    int16_t repeat; // >0 count, 0 to the end of the game, -1 without end, -2 no such period
};

// Time and score of one move of the game, addressed by the ply the move led to. Entry 0 is a zeroed
// sentinel so that the first moves of a game read "no time used" before ply 1.
struct MoveTimeRecord
{
    int16_t score;
    int32_t time;
    uint16_t gameFlags;
    uint8_t mover;
};

// Game-record flags of a move, read by book learning and the autosave.
constexpr uint16_t kGameFlagSearched = 0x10;
constexpr uint16_t kGameFlagBookMove = 0x1000;

} // namespace engine

namespace engine::timeman {

constexpr int MaxGamePlies = 2048;
constexpr int32_t NoMoveTime = 2000000000;
constexpr int ModeFixed = 3;
constexpr int ModeClock = 4;

struct TimeState
{
    MoveTimeRecord record[MaxGamePlies + 2];
    int32_t currentPly;
    int32_t recordedPlies;
    uint8_t sideToMove;
    uint8_t engineSide, opponentSide;
    int32_t startMoveOffset;
    uint64_t nodeTotal[2];

    TimeControlPeriod periods[4];
    uint32_t movesToGo[2];
    int32_t timeLeft[2];
    int32_t increment;
    uint8_t timeControlMode;

    // Clock stamps.
    int64_t wallSec, wallUsec;
    int64_t cpuSec, cpuUsec;

    // Limits and check state.
    int32_t hardLimit;
    int32_t offset;
    uint32_t minIterations;
    int32_t checkInterval;
    int32_t lastThrottleTime, lastReportTime;
    int32_t reportLevel;
    int32_t endMargin;
    uint32_t speedEstimate;
    uint32_t displayedNps;
    uint64_t displayedNodes;
    uint32_t cpuIdlePercent;
    uint32_t strengthRate;
    bool showCurrLine;
    uint64_t nodeLimit; // "go nodes" of the running search; 0 = none
};

extern TimeState Time;

void StampClocks();
int32_t ElapsedMs();
int32_t CpuElapsedMs();

// The clock state of a new search: with reset, no time carried over from pondering, one
// iteration before a time stop and no node limit; always the time-control kind (ModeFixed,
// ModeClock), both sides' clocks brought up to date and the search start stamped.
void ResetClockState(bool reset, int kind);
void NewGameClock();
void SetClockFromGo(int movesToGo, int32_t time, int32_t increment);
void UpdateTimeControl(int side);
void RecordMoveTime(int side, int ply, int score, uint64_t nodes, uint16_t flags);

// Bounds-checked access to the record by ply; plies outside the record read the zeroed sentinel.
MoveTimeRecord &RecordAt(int ply);

// The periodic check (kind 0 inside the search, 1 at the start of a search, 2 after a ponderhit).
int32_t CheckTimeAndInput(int kind);

// Time budget of a clock search: target, hard maximum and soft limit in ms.
struct Budget
{
    int32_t target, hardMax, softLimit;
};
Budget ClockBudget(
    int movesToGo, int32_t timeLeft, int32_t increment, bool ponder, bool strengthLimit, int elo);

} // namespace engine::timeman

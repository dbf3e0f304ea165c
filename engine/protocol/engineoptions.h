// The engine's process-wide settings record, its start-up values and the option list that "uci"
// announces. The command handler (ucicommands) changes the record through "setoption".
#pragma once

#include <cstdint>

namespace engine {

// optionBits
constexpr uint32_t kOptRetainHash = 1u << 10;
constexpr uint32_t kOptNullMove = 1u << 12;
constexpr uint32_t kOptLimitStrength = 1u << 20;
constexpr uint32_t kOptPonder = 1u << 21;
constexpr uint32_t kOptAnalyseMode = 1u << 22;
constexpr uint32_t kOptDetectFortress = 1u << 24;
constexpr uint32_t kOptSwindle = 1u << 25;
constexpr uint32_t kOptZerez960 = 1u << 26;
constexpr uint32_t kOptNalimov = 1u << 27;
constexpr uint32_t kOptBookLearning = 1u << 28;
constexpr uint32_t kOptPositionLearning = 1u << 29;
constexpr uint32_t kOptCombinations = 1u << 30;
constexpr uint32_t kOptAvoidDraw = 1u << 31;
constexpr uint32_t kOptionBitsStart = 0x7a001c43;
// Bits that a restoring reset puts back to their start-up values.
constexpr uint32_t kOptionBitsRestored = (1u << 0) | (1u << 1) | (1u << 6) | (1u << 10) | (1u << 11)
    | (1u << 12) | (1u << 25) | (1u << 27) | (1u << 28) | (1u << 29) | (1u << 30) | (1u << 31);

// bookBits
constexpr uint32_t kBookOpen = 1u << 16;
constexpr uint32_t kBookUse = 1u << 19;
constexpr uint32_t kBookShowCurrLine = 1u << 20;
constexpr uint32_t kBookLimitKnowledge = 1u << 21;
constexpr uint32_t kBookAutoSave = 1u << 28;
constexpr uint32_t kBookStartupDone = 1u << 31;

constexpr int kMaxThreads = 32;
constexpr int kPathTextSize = 256;

struct EngineOptions
{
    uint32_t optionBits;
    uint32_t bookBits;
    uint32_t searchBits;
    uint32_t cpuIdlePercent;
    int16_t torvexDrawValue;
    int16_t whiteDrawValue;
    uint32_t uciElo, uciEloMin, uciEloMax;
    uint32_t strengthRate;
    uint8_t physicalCores;
    uint8_t threadsMax;
    uint8_t threadsInUse;
    uint8_t threadsDefault;
    uint8_t threadsCreated;
    uint8_t nalimovProbeDepth, nalimovMaxPieces, nalimovProbeLimit;
    uint8_t syzygyEnabled, syzygy50MoveRule, syzygyProbeDepth, syzygyMaxPieces, syzygyProbeLimit;
    uint64_t hashKB;
    uint32_t hashMaxMB;
    uint32_t playingStyle; // 0 Active, 1 Aggressive, 2 Solid
    uint32_t bookMode; // 0 Wild, 1 Surprise, 2 Dynamic, 3 Tournament
    uint8_t multiPV;
    uint8_t chess960; // UCI_Chess960: every position is a Zerez960 one (castling as king takes rook)
    uint32_t nalimovCacheMB;
    char nalimovPath[kPathTextSize];
    char syzygyPath[kPathTextSize];
    char bookPositionsText[16];
    char bookStatusText[kPathTextSize + 16];
};

extern EngineOptions Options;

extern const char *const kBookModeNames[4];
extern const char *const kStyleNames[3];

// Sets the processor counts and the thread fields derived from them (start-up).
void SetProcessorCounts(int logical, int physical, bool multiThreaded);
// The option defaults of start-up (restore) or the reset of the fields marked for it.
void SetOptionDefaults();
// threadsInUse without a strength limit: the smallest of the default, the threads created and 32.
uint8_t DefaultThreadsInUse();

// Prints the option lines of "uci" in their fixed order; the single-threaded build leaves out
// Threads and CPU Usage.
void PrintOptionLines(bool withThreadOptions);

} // namespace engine

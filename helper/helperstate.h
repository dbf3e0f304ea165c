// Process-wide state of the helper: its mode, the request being answered, the option words handed
// to the analysis driver, this machine's speed and the book ply of the current game. One record,
// as the engine keeps its own.
#pragma once

#include <cstdint>

namespace helper {

constexpr const char *kHelperName = "Torvex Helper 2.3.62r 2025.02.05";
constexpr const char *kHelperAuthor = "the TORVEX team";
constexpr const char *kHelperNotice = "Helper process of TORVEX Quillon Pro; not for use on its own";

// Request states.
constexpr int kRequestRunning = 8;
constexpr int kRequestFinished = 9;
constexpr int kRequestAborted = 10;

// Bits of optionFlags.
constexpr uint32_t kBookLoaded = 1u << 18;
constexpr uint32_t kBookInUse = 1u << 19;
constexpr uint32_t kBookBits = kBookLoaded | kBookInUse;
constexpr uint32_t kRequestsEnabled = 1u << 24;
constexpr uint32_t kStartupDone = 1u << 31;

// searchOptions after start-up; its bit 28 takes book weights from the records' weight bytes.
constexpr uint32_t kSearchOptionsStart = 0x70001c43;
constexpr uint32_t kBookWeightBytes = 0x10000000;

// Search modes of the analysis driver.
constexpr int kModeTimed = 4;
constexpr int kModeInfinite = 5;
constexpr int kModePonder = 6;
constexpr int kModeCalibration = 9;
constexpr int kModeMerits = 11;
constexpr int kModeGameWalk = 12;

struct HelperState
{
    bool helperMode; // started with a "qn" argument; otherwise only "quit" and "abort" are known
    long startNumber; // the number after "qn" (not used further)
    int requestId; // 0: none being answered
    int requestState;
    int searchMode; // mode of the running analysis, 0 between searches
    bool rereadLine; // the line in the buffer is handled again once the search has stopped
    bool quitRequested;
    int inputPolling; // input level of the search: lines are read during a search from 2 on
    bool uciAnswered;
    bool cacheInUse;
    uint32_t optionFlags;
    uint32_t searchOptions;
    uint32_t speedFigure; // nodes per second, at least 1
    int eloMin, eloMax, eloDefault; // the UCI_Elo option
    int syzygyPieces; // largest piece count of the loaded Syzygy tables (0: none probed)
    // Highest ply of the current game found in the local book (-1 after a set-up), and the key
    // words of the position remembered with it.
    int lastBookPly;
    uint32_t lastBookKeyA, lastBookKeyB;
    char workingFolder[256]; // as the process found it
    char executableFolder[256];
};

extern HelperState Helper;

// Resets the record to its state at process start.
void ResetHelperState();

} // namespace helper

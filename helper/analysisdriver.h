// The analysis driver: the engine's root search run for the helper's requests. It adds what the
// helper reports: per root line the material it gives up and whether that is a sacrifice, the
// obvious lines of the first iterations, the local book's lines and moves, the complexity of the
// search, and the merit report that replaces the engine's final lines.
#pragma once

#include <cstdint>

#include "rootsearch.h"
#include "types.h"

namespace helper {

// What the driver knows of a root line beyond the engine's record, keyed by the line's move.
struct LineNote
{
    engine::MoveCode move; // without the check bit
    int16_t exchangeBalance; // material won less material put at risk; negative: given up
    bool safeMove; // not a sacrifice
    bool obvious; // among the best safe lines of the first iterations
    uint8_t meritClass; // book class + 1 for the local book's lines in a merit analysis, else 0
};

// What a call leaves for its caller.
struct AnalysisResult
{
    int bestScore; // side to move's view, engine units
    engine::MoveCode bestMove, reply;
    int32_t elapsed; // ms
    int iterations;
    int bestDepth; // depth of the best line
    int complexity; // grows when the best move changes in the first iterations, at most 255
    int stopReason;
    bool noLegalMove;
    bool bookMove; // the move was taken from the local book without a search
};

// The clock that the game printers set for their searches.
struct WalkClock
{
    bool fixedDepth; // search to depthLimit; otherwise the clock formula with the call's limit
    int depthLimit;
};

struct AnalysisState
{
    LineNote notes[engine::kMaxRootMoves];
    int noteCount;
    // Book lines of a merit analysis: moves (low 12 bits) and their class + 1.
    uint16_t bookMoves[engine::kMaxRootMoves];
    uint8_t bookClasses[engine::kMaxRootMoves];
    int bookCount;
    int bookChoiceClass; // class of the book move chosen without a search
    engine::MoveCode lastBest;
    int lastBestScore;
    int complexity;
    bool elapsedTaken;
    int32_t elapsedAtEnd;
    uint32_t random; // the generator of the book-move choice
    WalkClock walk;
    AnalysisResult last;
};

extern AnalysisState Analysis;

// Links the driver into the engine (search output, input polling, iteration hook); at start-up.
void InstallAnalysisLinks();

// Searches the root position for the side to move in a mode of helperstate.h: 4 timed (a best move),
// 5 infinite, 6 ponder (from "go"), 9 calibration, 11 merit analysis, 12 one position of a game walk.
// movesToGo, limit and increment feed the clock (mode 4 and the walks); in modes 9 and 11 limit is
// the time of the whole search. go: the limits of a "go" command (modes 4 to 6), else null. Returns
// the stop reason in mode 4, otherwise 64.
int AnalysePosition(int side, int mode, uint32_t searchOptions, uint32_t optionFlags, int movesToGo,
    int64_t limit, int increment, const engine::GoLimits *go = nullptr);

// The note of a root move, or null.
const LineNote *NoteOf(engine::MoveCode move);

// Prints the merit report of the first n root lines (one "info multipv" line each).
void PrintMeritReport(int n);

} // namespace helper

// Root search: root move list with first scores, iterative deepening with aspiration windows, the
// time budget, info lines and the final bestmove.
#pragma once

#include <cstdint>

#include "eval.h"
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
    // "go searchmoves": only root moves with the squares of one of these are searched (none: all).
    const uint16_t *searchMoves;
    int searchMoveCount;
    bool detectFortress; // "Detect Fortress": infinite analysis watches scores that stop growing
    uint64_t nodes; // "go nodes": the search ends after this many nodes of all threads; 0 = none
    int mate; // "go mate": the search ends once a mate in this many moves or fewer is proven; 0 = none
    bool analyseMode; // "UCI_AnalyseMode": hash ages and reports as in analysis
    int drawValue; // "Torvex Draw Value": the side to move's draw value in play
    int whiteDrawValue; // "White Draw Value": White's draw value in analysis
    bool noNullMove; // "Use Null Move Pruning" off
    int playingStyle; // "Playing Style": 0 Active, 1 Aggressive, 2 Solid
    bool swindle; // "Swindle Opponent": a side ahead in a drawish position plays on
    bool avoidDraw; // "Avoid Draw"
    bool combinations; // "Combinations": threats that follow up a threat extend further
    bool retainHash; // "Retain Hash": the move-ordering histories carry over to the next search
};

constexpr int kDefaultDepthLimit = 120;
constexpr int kMaxRootMoves = 256;

// Flags of a root move, besides the evaluation's verdict of the position after it (kVerdictMask).
constexpr uint32_t kRootSkipped = 0x4; // left to the better tablebase class
constexpr uint32_t kRootNoScore = 0x10; // its line is reported without a score
constexpr uint32_t kRootBest = 0x20; // best or failed high in this iteration
// Never searched: illegal, not among "searchmoves", mate, stalemate, a draw by repetition or by
// the 50-move rule, or left to the better tablebase class.
constexpr uint32_t kRootDecided = 0x80;
constexpr uint32_t kRootBookMove = 0x1000;
constexpr uint32_t kRootTablebaseVerdict = kVerdictTablebase; // the root's tablebase verdict
constexpr uint32_t kRootTablebaseScored = 0x4000;

struct RootMove
{
    uint64_t nodes;
    uint16_t line[PlyArraySize]; // the move, then its expected continuation, zero-terminated
    uint32_t flags;
    int32_t score;
    int32_t previousScore;
    int32_t reportState;
    int32_t iteration;
    int32_t tbScore; // tablebase score of a move with kRootTablebaseScored
    // As the move was classified when the list was built: safe (its piece is not left to a cheaper
    // capture, or it gives a discovered check), and the threat changes it made (side to move after
    // it, then its side). The record after the move takes its class from them.
    bool safe;
    int16_t threatChange[2];
    // Fortress test: the score and depth of the move's last exact result, and how many of its
    // results in a row showed no progress (0 to 8); the reported score leans to the draw by k/8.
    int32_t fortressScore;
    int32_t fortressDepth;
    int32_t fortressCounter;
    int32_t fortressIteration; // the iteration of its last result without progress
};

struct RootState
{
    RootMove moves[kMaxRootMoves];
    int count;
    int listedCount; // moves the search may choose ("go searchmoves"); they stand first in the list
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
    int changeIteration; // iteration in which the best move last changed
    int trouble; // fail lows and fail highs of the iteration: the time should not be cut
    int passRestarts; // root passes begun again because every move failed low (this search)
    bool fortressTest; // infinite analysis with "Detect Fortress": from iteration 16 on
    int fortressMaxCounter; // the largest fortress counter of the search
    int lineCount; // lines reported: min(MultiPV, root moves)
    bool clearLead; // the best move led the second by a wide margin in the first iterations
    int lowestBest, highestBest; // best scores of the iterations from 17 on, for position learning
    int nodeFlags; // flags of the root moves' searches (no null moves)
    int secondScore; // second move's score in the first iterations
    int weakDelta; // window below the best in which weak play needs exact scores; 0 without
    // Under the strength limit up to "UCI_Elo" 2299, the static evaluation stands from this many
    // plies beyond the iteration number on (-1: only the default depth limit bounds it).
    int evalPlyBase;
    int mateMoves; // "go mate": a proven mate in this many moves or fewer ends the search; 0 without
    bool weakMoveChosen;
    // Carried from one timed search to the next.
    bool expectedPosition; // the game went on as the previous search expected
    uint64_t previousRootKey;
    int previousFinalScore;
    int previousIterations;
    uint16_t predictedReply;
};

extern RootState Root;

// Asked before the search for a move of the opening book (0: none); null when no book is linked in.
extern MoveCode (*BookMoveHook)(int side);

// Asked after a search whose result surprised the late iterations: whether position learning keeps
// it (the options allow it, and the root is analysed or near the game's learning start). Null: never.
extern bool (*PositionLearningHook)(int rootPly);

// Called with 0 once the root move list stands (before the first iteration) and with d after each
// completed iteration d; the helper process keeps its per-line notes there. Null in the engine.
extern void (*RootIterationHook)(int iteration);

// Searches the root position (the main thread's position) and prints the final lines. Returns the
// stop reason. In infinite and ponder mode it reads input until "stop" before answering.
int StartThinking(const GoLimits &limits);

// Time formulas of the root loop; both write Root.extension. The extension after a root result
// (report state 2 fail low, 4 exact, 6 fail high) of iteration d:
void UpdateExtension(const RootMove &rm, int state, int d);
// At the start of iteration d: a best move that has led clearly since the first iterations needs
// less time, the less so when the last iteration had trouble. share: the best move's share of the
// last iteration's nodes in percent.
void ShortenWhenDecided(const SearchPosition &root, int d, int share);

// Fortress test of one root move (infinite analysis with "Detect Fortress", root depth d - 1 above
// 14): an exact result v updates the move's counter; a move with a counter reports its score
// (score: v after the tablebase check) leaning towards the draw value.
void UpdateFortressCounter(RootMove &rm, int v, int d);
// The fortress test of root move i after its exact result of iteration d (its line copied): a clear
// advantage short of mate, above the draw value, is searched again at every root depth since its last
// measurement (at most as many back as the largest counter of the search) within 8 of its score,
// widened in doubling steps where it falls outside; each result counts. Other moves count the result
// of the iteration alone. The move's score and line stay as the iteration left them.
void MeasureFortress(SearchPosition &root, int i, int d);
int WithFortressScore(const RootMove &rm, int v, int score, int d);

// How a root move is searched this time: the record of the position after it tells the node search
// below what the root knows of the move.
struct RootMoveSearch
{
    MoveCode move;
    int index; // its place in the root list
    bool rootBest; // it was best or failed high in this iteration (kRootBest)
    bool safe; // RootMove::safe
    bool nullWindow;
    bool research; // searched again, with a wider window, after it failed high
};
// Fills the record of the move just made on the root position: depth byte d, history byte (255 for
// the first move of the list), move number, hash-move flag, move class and passed-pawn flags.
void PrepareRootChild(SearchPosition &pos, const RootMoveSearch &s, int d, int historyValue);

// Starts the progress output once a search has run for half a second (called from the polling).
void StartProgressOutput();

// "ponderhit": the pondering search goes on as a search on the clock, with the time spent pondering
// as a head start. Ignored unless a ponder search runs.
void PonderHit();

// Ends a search on the clock early when the choice is forced (one move, or every other move loses).
void CheckEarlyStop();

} // namespace engine

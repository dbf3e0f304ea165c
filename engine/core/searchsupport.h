// Shared parts of the node and quiescence searches: list picking, principal variations, history
// bookkeeping, hash access and the move list of a node.
#pragma once

#include "position.h"
#include "searchstate.h"
#include "threads.h"
#include "tt.h"

namespace engine::detail {

constexpr int kMate = 8193;
constexpr int kMovesRoom = MovesPerPly;
// Undo-record flags the search keeps.
constexpr uint32_t kUndoHashMove = 0x20000;
constexpr uint32_t kUndoReduced = 0x80000;
constexpr uint32_t kUndoForcedMove = 0x40000000;

// The search thread running on this system thread: a helper's own block, else the main thread's.
inline ThreadBlock &Thread()
{
    return CurrentSearchThread ? *CurrentSearchThread : *MainThread;
}

// Mate distance pruning: no line from this ply can score better than mating at the next ply or worse
// than being mated here, so the window shrinks to those bounds. True with the score to return when
// the window closes.
inline bool MateDistanceCutoff(int ply, int &alpha, int &beta, int &score)
{
    if (ply - kMate > alpha) {
        if (ply - kMate >= beta) {
            score = ply - kMate;
            return true;
        }
        alpha = ply - kMate;
    }
    if (kMate - 1 - ply < beta) {
        if (kMate - 1 - ply <= alpha) {
            score = kMate - 1 - ply;
            return true;
        }
        beta = kMate - 1 - ply;
    }
    return false;
}

// Node entry: the main thread polls the clock and the input every few thousand nodes; a helper
// holds here while "pause" lasts.
void Poll();
// Swaps the highest-scored remaining entry to cur and returns it.
ScoredMove *PickBest(ScoredMove *cur, ScoredMove *end);
// This ply's line becomes the move followed by the line of the next ply.
void CopyLine(int ply, MoveCode move);
int HistoryClass(const SearchPosition &pos, MoveCode move);
bool IsQuiet(MoveCode m);
bool HasPieces(const SearchPosition &pos, int side);
int PieceTarget(const SearchPosition &pos, MoveCode move);
int Log2Class(int n);
void UpdateQuietHistories(SearchPosition &pos, int ply, int depth, MoveCode best, const ScoredMove *tried,
    int triedCount, int searched);
// Probes the table and rejects a stored move that is not possible here (a key collision).
bool ProbeHash(SearchPosition &pos, int ply, tt::ProbeResult &r);
void StoreHash(SearchPosition &pos, uint32_t flags, int score, int depth, int ply, MoveCode move);
// Moves of the side to move: evasions in check, else captures then quiet moves, scored.
ScoredMove *GenerateAll(SearchPosition &pos, ScoredMove *list, bool inCheck, int ply);

} // namespace engine::detail

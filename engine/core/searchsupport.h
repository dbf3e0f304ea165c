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
constexpr uint32_t kUndoPassedPawnPush = 0x10000; // a free passed pawn pushed to one or two steps from promotion
constexpr uint32_t kUndoHashMove = 0x20000; // the hash move, or a move searched again
constexpr uint32_t kUndoReduced = 0x80000;
constexpr uint32_t kUndoPrincipalNode = 0x200000; // the node was searched as a principal variation
constexpr uint32_t kUndoPawnToSeventh = 0x400000; // that pawn is one step from promotion
constexpr uint32_t kUndoRaisesThreat = 0x1000000; // the threats against the side to move grew
constexpr uint32_t kUndoEasesThreat = 0x2000000; // the threats against the mover shrank
constexpr uint32_t kUndoDiscoveredCheck = 0x4000000;
constexpr uint32_t kUndoNewMatingCheck = 0x10000000; // a mating check first seen at this node
constexpr uint32_t kUndoThreatConnects = 0x20000000; // the threat found here connects to the last move
constexpr uint32_t kUndoForcedMove = 0x40000000; // a singular or forced move
// A principal-variation search again after a fail high: flagged as searched again, move class 2.
constexpr uint32_t kUndoResearch = kUndoHashMove | (2u << kUndoMoveClassShift);
constexpr uint32_t kUndoResearchBits = kUndoHashMove | kUndoMoveClassMask;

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

// Late-move reductions, shared by the node search and the split points so that a move searched by a
// helper is reduced exactly as the node would reduce it. All amounts are in half plies.

// Captures, en-passant captures and queen promotions are what pruning and reductions treat as
// tactical; an under-promotion is a quiet move to them, whatever it takes.
inline bool IsCaptureOrQueenPromotion(MoveCode move)
{
    const int kind = move & kMoveKindMask;
    return kind == kMoveCapture || kind == kMoveEnPassant || kind == kMovePromoteQueen;
}
inline bool IsQuietForReduction(MoveCode move)
{
    return !IsCaptureOrQueenPromotion(move);
}
// A capture is reduced only when its move class is 0 and it loses material.
inline int TacticalReduction(uint32_t childFlags, int moveGain)
{
    return MoveClassOf(childFlags) == 0 && moveGain < 0 ? 2 : 0;
}
// A quiet move's reduction from the table value: more at expected cut nodes and for moves without
// history or gain, less for moves that gain, and by the move's history class; 0 below 2.
inline int QuietReduction(
    int red, int nodeType, int hb, int moveGain, int eval, int alpha, int ownHistoryByte)
{
    if (nodeType == -1)
        red += 2;
    else if (hb < 128 && moveGain <= 0)
        red += 2;
    if (moveGain > 0 && moveGain + eval > alpha)
        red -= 2;
    if (hb >= 129 && ownHistoryByte < 128)
        red -= 2;
    red = red - ((((hb & 0xf0) + 16) >> 5) & ~1) + 4;
    return red < 2 ? 0 : red;
}
// Depth and carry of the reduced search of a move whose full depth is w.
inline void ReducedDepth(int carry, int w, int red, int &depth, int &newCarry)
{
    const int x = carry + 2 * w - (red - 2);
    depth = x <= 0 ? 1 : ((x >> 1) > 2 ? (x >> 1) : 2) - 1;
    newCarry = x <= 0 ? carry : (x & 1);
}
// The child's history byte: 255 marks a node's first move.
inline uint8_t ChildHistoryByte(int n, int hb)
{
    return uint8_t(n == 0 ? 255 : (hb > 254 ? 254 : hb));
}

// Node entry: the main thread polls the clock and the input every few thousand nodes; a helper
// holds here while "pause" lasts.
void Poll();
// Swaps the highest-scored remaining entry to cur and returns it.
ScoredMove *PickBest(ScoredMove *cur, ScoredMove *end);
// This ply's line becomes the move followed by the line of the next ply.
void CopyLine(int ply, MoveCode move);
// The tables a history class reads at one node: the history, and the continuation rows under the
// moves made 1, 2 and 4 plies before (row 0 where there is none). They stay the same over the node's
// move loop, so the loop looks them up once.
struct HistoryRows
{
    const uint16_t *history;
    const uint16_t *continuation[3];
};
HistoryRows ContinuationRows(const SearchPosition &pos);
// History class of a move (128 is neutral): its history and continuation values over 500.
inline int HistoryClass(const SearchPosition &pos, MoveCode move, const HistoryRows &rows)
{
    const int from = MoveFrom(move);
    const int kind = pos.board[from];
    const int target = MoveTo(move) + 64 * (kind - 1) + 384 * pos.colour[from];
    int sum = rows.history[(6 * pos.colour[from] + kind - 1) * 4096 + (move & kMoveSquaresMask)];
    sum += rows.continuation[0][target];
    sum += rows.continuation[1][target];
    sum += rows.continuation[2][target];
    return sum / 500;
}
int HistoryClass(const SearchPosition &pos, MoveCode move);
bool IsQuiet(MoveCode m);
bool HasPieces(const SearchPosition &pos, int side);
int PieceTarget(const SearchPosition &pos, MoveCode move);
int Log2Class(int n);
// A quiet cut-off after `searched` moves: the move is rewarded, and the quiet moves searched before
// it that did not raise alpha (the entries of tried..triedEnd that are neither pruned, illegal nor
// marked with depth + 32600) are punished.
void UpdateQuietHistories(SearchPosition &pos, int ply, int depth, MoveCode best, int searched,
    const ScoredMove *tried, const ScoredMove *triedEnd);
// The maximum gain of the last move when it was quiet: what a move of that piece to that square
// gained, from the cached evaluations before and after it (eval is the node's own).
void UpdateMaximumGain(const SearchPosition &pos, ThreadBlock &t, int eval);
// The move the evaluation stored for the side to move as the threat to play (a mate or a winning
// capture it saw), completed, when it is possible here; one that is not is cleared. 0 for none.
MoveCode StoredThreatMove(SearchPosition &pos);
// Both moves have the same squares (hash moves carry their completed kind, list entries their own).
inline bool SameSquares(MoveCode a, MoveCode b)
{
    return ((a ^ b) & kMoveSquaresMask) == 0;
}
// Probes the table and rejects a stored move that is not possible here (a key collision).
bool ProbeHash(SearchPosition &pos, int ply, tt::ProbeResult &r);
void StoreHash(SearchPosition &pos, uint32_t flags, int score, int depth, int ply, MoveCode move);

} // namespace engine::detail

// Node search and quiescence search of the single search thread.
#pragma once

#include "position.h"

namespace engine {

// Flags argument bits. The side bits (1 White, 2 Black): once a node sets the bit of its side to
// move, deeper nodes of the other side generate no checks; the full-width bits: a full-width node
// occurred on the path (checks are then generated in the narrower class).
inline int QuiescenceSideBit(int side)
{
    return 1 << side;
}
constexpr int kFullWidthOnPath = 0xc;
constexpr int kFullWidthSeen = 0x4;
constexpr int kNoNullMove = 0x1000;
constexpr int kAfterNullMove = 0x400;
constexpr int kChildFlagMask = 0xdb7f;

int SearchNode(
    SearchPosition &pos, int ply, int depth, int carry, int alpha, int beta, int flags, int nodeType);

// Called right after a move is made: its move class, threat flags and gain; returns the extension in
// whole plies, carrying half plies over in carry.
int ClassifyMove(SearchPosition &pos, int alpha, int &carry, int nodeType);
// Its first part: the move class (3 a hash move at a principal node, 2 a hash move or a move searched
// again, 1 a discovered check or a safe move, 0 an unsafe one) written into the move's record; true
// when the move is safe.
bool ClassifyMoveSafety(SearchPosition &pos, int nodeType);
// A free passed pawn that the move pushed (safely, or to a square without threat) to one to four steps
// from promotion: its steps, else 0. One or two steps are flagged in the move's record.
int FlagFreePassedPawnPush(SearchPosition &pos, bool safe);
// The gain of the move just made before any extension bonus: the threat change of the side now to
// move, less the mover's, plus what it captured.
int MoveGainOf(const SearchPosition &pos);
extern thread_local int g_moveGain;

// History bookkeeping of a good quiet move (ply 0 leaves the killers alone) and of a first move
// that was refuted at once (its record is the node's own record; the move is still made).
void RewardQuietMove(
    SearchPosition &pos, const UndoRecord &record, int ply, int depth, int extra, MoveCode move);
void PenalizeRefutedMove(SearchPosition &pos, int depth, const UndoRecord &record);
int QuiescenceSearch(SearchPosition &pos, int ply, int q, int alpha, int beta, int flags, int nodeType);

// The draw score of the side to move (its draw value, plus the material term when swindling).
int DrawScore(const SearchPosition &pos);

// Repetition of the current position: one earlier occurrence after the root, or two among the root
// and the game positions before it.
bool IsRepetition(const SearchPosition &pos, int rootPly);

// After a failed null move: does the refuting threat follow from the opponent's last move?
int ThreatConnects(const SearchPosition &pos, const UndoRecord &last, MoveCode threat);

// Would the quiet move recreate an earlier position? 2: a repetition (once after the root, twice
// among the root and the game before it), 1: once among those, 0: no.
int CheckMoveRepetition(const SearchPosition &pos, MoveCode move);

// Late-move reduction in half-plies for a depth and the number of moves searched.
int LateMoveReduction(int depth, int movesSearched);

// Resets per-search state of the thread (killers, selective depth, node counter).
void PrepareThreadForSearch(SearchPosition &root);

// Ply of the root position within the position's ply counter (for repetition limits).
extern int g_rootPly;

} // namespace engine

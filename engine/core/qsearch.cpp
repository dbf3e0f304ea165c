// Quiescence search: captures, promotions and, near the horizon or with a king in danger, checks;
// stand pat lowered by threats, full-width nodes when pieces hang, gains checked against the
// material table, and quiet moves that reach a repetition when a draw is welcome.
#include "nodesearch.h"

#include "eval.h"
#include "makemove.h"
#include "materialtable.h"
#include "matethreat.h"
#include "movegen.h"
#include "ordering.h"
#include "searchstate.h"
#include "searchsupport.h"
#include "tables.h"
#include "threats.h"
#include "tt.h"

namespace engine {

using namespace detail;

namespace {

// Evasions beyond this many (by quiescence depth) let the side stop generating checks deeper down.
constexpr int kCheckEvasionLimit[6] = {15, 15, 4, 3, 2, 1};

// Gain of a capture or promotion corrected by how the material table values the new balance.
int MaterialAdjustedGain(const SearchPosition &pos, MoveCode move, int score)
{
    const int side = pos.sideToMove, other = side ^ 1;
    const int from = MoveFrom(move), to = MoveTo(move);
    const int mover = pos.board[from];
    int w = 0;
    if (IsPromotion(move))
        w = g_pieceValue[pos.board[to]] + ((move & kMoveKindMask) == kMovePromoteQueen ? 1056 : -64);
    int captured = kEmpty;
    int capturedSquare = to;
    if (move & kMoveCapture) {
        const bool enPassant = (move & kMoveKindMask) == kMoveEnPassant;
        captured = enPassant ? kPawn : pos.board[to];
        if (enPassant)
            capturedSquare = to + (side == kWhite ? -8 : 8);
        const int relRank = other == kWhite ? RankOf(capturedSquare) : 7 - RankOf(capturedSquare);
        if (captured == kPawn && relRank == 6)
            w += 256;
        w += enPassant ? 128 : g_pieceValue[captured];
    }
    const int own = pos.materialCode[side], theirs = pos.materialCode[other];
    if (own > 647 || theirs > 647)
        return score + 32;
    const uint16_t before = material::Table[own][theirs];
    if (material::IsClassEntry(before))
        return score + 32;
    int newTheirs = theirs, newOwn = own;
    if (captured != kEmpty)
        newTheirs -= MaterialCodeIncrement(captured, capturedSquare);
    if (w - g_pieceValue[mover] + 64 > score)
        newOwn -= MaterialCodeIncrement(mover, from);
    if (newOwn < 0 || newTheirs < 0)
        return score + 32;
    const uint16_t after = material::Table[newOwn][newTheirs];
    if (material::IsClassEntry(after))
        return score + 32;
    return score + 32 + int(after & 0x7ff) - int(before & 0x7ff);
}

} // namespace

int QuiescenceSearch(SearchPosition &pos, int ply, int q, int alpha, int beta, int flags, int nodeType)
{
    ThreadBlock &t = Thread();
    t.pv[ply][0] = 0;
    Poll();
    if (t.stopFlag)
        return 0;
    UndoRecord &own = *pos.undoTop;
    const bool inCheck = (own.flags & kUndoGivesCheck) != 0;
    if (ply >= MaxSearchPly)
        return inCheck ? 0 : Evaluate(pos, ply, q, alpha, beta);

    // The block's quiescence lists chain from ply to ply; nodes that keep their moves in this
    // thread's own lists pass their start on unchanged.
    PositionBlock *block = BlockOf(&pos);
    if (q == 0)
        block->listStart[ply] = block->moves;
    block->listStart[ply + 1] = block->listStart[ply];

    const int side = pos.sideToMove;
    const int sideBit = QuiescenceSideBit(side);
    const int otherBit = QuiescenceSideBit(side ^ 1);
    ScoredMove *list = t.moves[ply];
    ScoredMove *end = list;
    int evasionDetail = 0;
    if (inCheck) {
        end = GenerateEvasions(pos, side, 0, &evasionDetail, list);
        if (end == list)
            return ply - kMate;
        ScoreCaptures(pos, side, 0, list, end);
    }
    if (pos.reversible > 99)
        return DrawScore(pos);
    if (int mateBound; MateDistanceCutoff(ply, alpha, beta, mateBound))
        return mateBound;
    if (uint32_t(ply) > t.selDepth)
        t.selDepth = uint32_t(ply);

    tt::ProbeResult hash {};
    bool hit = false;
    if (q >= -1) {
        hit = ProbeHash(pos, ply, hash);
        if (hit && (hash.flags & (tt::LowerBound | tt::UpperBound))
            && ((hash.flags & tt::Learned) || nodeType != 0)) {
            if ((hash.flags & tt::Learned) || ((hash.flags & tt::LowerBound) && hash.score >= beta)
                || ((hash.flags & tt::UpperBound) && hash.score <= alpha)) {
                t.pv[ply][0] = hash.move;
                t.pv[ply][1] = 0;
                return hash.score;
            }
        }
    }

    // Static evaluation: the cached one when the record has it.
    const bool hadCached = (own.flags & kEvalComputed) != 0 && ply < g_eval.evalPlyLimit;
    int e;
    if (hadCached) {
        e = own.staticEval;
    } else {
        e = Evaluate(pos, ply, q, alpha, beta);
        if (own.flags & (kBeyondPlyLimit | kVerdictMask))
            return e;
    }
    UpdateMaximumGain(pos, t, e);

    // Threat analysis: hanging pieces, promotion threats and mate threats lower the stand pat or
    // make the node search every move.
    bool fullWidth = false;
    if (!inCheck && e > alpha && nodeType == 0) {
        int f = own.evalDetail * 128;
        const int other = side ^ 1;
        if (!hadCached) {
            if ((pos.signature[other] & 0xff) >= 5)
                DetectMateThreat(pos, side);
            const uint64_t seventh = other == kWhite ? 0x00ff000000000000ULL : 0x000000000000ff00ULL;
            if (e - 1120 < beta && (pos.bitboards[other][kPawn] & seventh)) {
                const int p = PromotionThreat(pos, side, e - beta);
                f = p > f ? p : f;
            }
            if ((pos.threatenedSlots[side] & pos.slotsInUse[side]) && e - pos.threatTotal[side] < beta
                && ThreatExceedsMargin(pos, side, e - beta))
                f = f > 1 ? f : 1;
        }
        const UndoRecord &prev = *(pos.undoTop - 1);
        const bool newMatingCheck
            = (own.flags & MatingCheckBit(side)) && !(prev.flags & MatingCheckBit(side));
        if (newMatingCheck || (f > 0 && e - f < beta)) {
            if ((flags & sideBit) || (flags & kFullWidthOnPath)) {
                const int lowered = e - f / 4 - ((own.flags & MatingCheckBit(side)) ? 416 : 0);
                e = lowered > alpha ? lowered : alpha;
            } else {
                fullWidth = true;
            }
        }
    } else if (!inCheck && e > alpha && q >= -1) {
        // After a null move, the threat it revealed has just been played: is it a mate threat?
        const UndoRecord &nullRecord = *(pos.undoTop - 1);
        const int f = own.evalDetail * 128;
        const bool threatPlayed = (nullRecord.move & 0x7fff) == kNullMove && nullRecord.storedMove
            && (own.move & 0x7fff) == (nullRecord.storedMove & 0x7fff);
        if (threatPlayed && !hadCached && (pos.signature[side ^ 1] & 0xff) >= 5)
            DetectMateThreat(pos, side);
        if (threatPlayed && (own.flags & MatingCheckBit(side))) {
            if ((flags & sideBit) || (flags & kFullWidthOnPath)) {
                const int lowered = e - f / 4 - ((own.flags & MatingCheckBit(side)) ? 416 : 0);
                e = lowered > alpha ? lowered : alpha;
            } else {
                fullWidth = true;
            }
        }
    }

    int best;
    int deltaBase;
    int searchAll;
    if (inCheck) {
        best = -8192;
        deltaBase = -7700;
        searchAll = 1;
        const int limit = -q < 6 ? kCheckEvasionLimit[-q] : 0;
        if (!(flags & sideBit) && int(end - list) > limit && evasionDetail == 0
            && !(own.flags & MatingCheckBit(side)))
            flags |= sideBit;
    } else {
        int cls = 16;
        if (!(flags & otherBit)) {
            const bool danger = (own.flags & (MatingCheckBit(side) | KingDangerBit(side))) != 0;
            const bool mating = (own.flags & MatingCheckBit(side)) != 0;
            const bool checks = q >= -1 || (q >= -3 && danger) || (q >= -5 && mating);
            if (checks)
                cls = (flags & kFullWidthOnPath) ? 32 : 96;
        }
        if (fullWidth) {
            end = GenerateCaptures(pos, side, 0, list);
            end = GenerateQuietMoves(pos, side, 0, end);
            if (end == list)
                return DrawScore(pos);
            ScoreCaptures(pos, side, cls & kOrderChecks, list, end);
            best = -8192;
            deltaBase = -7700;
            searchAll = 1;
            flags |= kFullWidthSeen;
        } else {
            int standPat = e;
            if (hit && (hash.flags & tt::LowerBound) && hash.score > e)
                standPat = hash.score;
            else if (hit && (hash.flags & tt::UpperBound) && hash.score <= e)
                standPat = hash.score;
            if (standPat >= beta)
                return standPat;
            const int count = GenerateQuiescenceList(pos, ply, cls == 16 ? 0 : cls);
            const ScoredMove *generated = block->listStart[ply];
            for (int i = 0; i < count && i < kMovesRoom; ++i)
                list[i] = generated[i];
            end = list + (count < kMovesRoom ? count : kMovesRoom);
            ScoreCaptures(pos, side, cls & kOrderChecks, list, end);
            if (end == list)
                return standPat;
            if (nodeType == 0 && standPat > alpha) {
                alpha = standPat;
                flags |= sideBit;
            }
            // The threat the evaluation found (a mate, say) is tried first even when this node
            // generates no such move.
            if (const MoveCode threat = StoredThreatMove(pos)) {
                ScoredMove *m = list;
                while (m < end && !SameSquares(m->move, threat))
                    ++m;
                if (m == end && end < list + kMovesRoom) {
                    m->move = GivesCheck(pos, threat) ? MoveCode(threat | kMoveCheckFlag) : threat;
                    ++end;
                }
                if (m < end)
                    m->score = 32600;
            }
            best = standPat;
            deltaBase = e;
            searchAll = 0;
        }
    }
    if (hash.move)
        for (ScoredMove *m = list; m < end; ++m)
            if (SameSquares(m->move, hash.move))
                m->score = 32600;

    const int alpha0 = alpha;
    MoveCode bestMove = 0;
    int searched = 0;
    int evasionsLeft = int(end - list); // in check: the evasions not yet found to be mated
    for (ScoredMove *cur = list; cur < end; ++cur) {
        PickBest(cur, end);
        const MoveCode move = cur->move;
        const int score = cur->score;
        int o = score + 32;
        bool search = searchAll != 0 || (score >= -32 && e + o > alpha) || (inCheck && e + o > alpha)
            || (score >= -32 && (move & kMoveCheckFlag));
        if (!search && q >= -1 && score > 0) {
            // The gain again, with the material table's view of the exchange.
            o = MaterialAdjustedGain(pos, move, score);
            search = o >= 0 && e + o > alpha;
        }
        // A quiet move that repeats the position is worth searching when a draw beats the best so far.
        if (!search && IsQuiet(move) && (move & kMoveKindMask) != kMoveCastle && pos.reversible >= 3
            && Search.drawValue[side] > best)
            search = CheckMoveRepetition(pos, move) == 2;
        if (!search) {
            if (deltaBase >= -7699 && deltaBase + o > best)
                best = deltaBase + o < alpha ? deltaBase + o : alpha;
            continue;
        }
        // Children below the second quiescence ply neither probe nor store the table.
        if (!(q >= 0 ? MakeMove(pos, move) : MakeMoveWithoutProbe(pos, move))) {
            UnmakeMove(pos);
            continue;
        }
        // The line shows the check even where the list was made without check detection.
        const MoveCode played = (pos.undoTop->flags & kUndoGivesCheck) ? MoveCode(move | kMoveCheckFlag) : move;
        const int childFlags = flags & kChildFlagMask;
        int v;
        if (IsRepetition(pos, g_rootPly)) {
            v = DrawScoreOf(pos, side); // the draw as the side that repeats values it
            t.pv[ply + 1][0] = 0;
        } else if (searched == 0) {
            v = -QuiescenceSearch(pos, ply + 1, q - 1, -beta, -alpha, childFlags, -nodeType);
        } else {
            v = -QuiescenceSearch(pos, ply + 1, q - 1, -alpha - 1, -alpha, childFlags, -nodeType);
            if (v > alpha && v < beta && !t.stopFlag)
                v = -QuiescenceSearch(pos, ply + 1, q - 1, -beta, -alpha, childFlags, 0);
        }
        ++searched;
        UnmakeMove(pos);
        if (t.stopFlag)
            return 0;
        if (v > best) {
            if (v > alpha) {
                if (v >= -7699) {
                    searchAll = 0;
                    flags |= sideBit;
                }
                alpha = v;
                bestMove = move;
                CopyLine(ply, played);
            } else if (searchAll != 0 && v >= -7699) {
                --searchAll;
            }
            best = v;
        }
        if (inCheck && v < -7799)
            --evasionsLeft;
        nodeType |= 1;
        if (best >= beta)
            break;
    }
    if (best == -8192)
        return inCheck ? ply - kMate : DrawScore(pos);
    if (best > alpha0 && q == 0 && bestMove) {
        uint32_t bound = best < beta ? tt::ExactBound : tt::LowerBound;
        if (hit)
            bound |= hash.flags & (tt::Learned | tt::SingleReply);
        if (inCheck && evasionsLeft == 1)
            bound |= tt::SingleReply;
        StoreHash(pos, bound, best, 0, ply, bestMove);
    }
    if (best <= alpha0)
        t.pv[ply][0] = 0;
    return best;
}

} // namespace engine

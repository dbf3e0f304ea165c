// Node search: alpha-beta with principal-variation search, transposition table, null move,
// razoring, move-count and futility pruning, singular and classified extensions, late-move
// reductions. Every node stays within MaxSearchPly so the per-ply arrays can never be overrun.
#include "nodesearch.h"

#include "eval.h"
#include "makemove.h"
#include "matethreat.h"
#include "movegen.h"
#include "ordering.h"
#include "searchstate.h"
#include "searchsupport.h"
#include "splitpoint.h"
#include "tablebaseprobes.h"
#include "tables.h"
#include "tt.h"

namespace engine {

using namespace detail;

namespace {

constexpr int kStaticNullMargin[7] = {0, 96, 192, 288, 384, 480, 576};
constexpr int kRazorMargin[4] = {0, 272, 288, 320};
constexpr int kLateMoveCount[2][8] = {{1, 2, 3, 6, 9, 14, 19, 26}, {2, 4, 7, 12, 19, 28, 39, 52}};
constexpr int kFutilityMargin[7] = {0, 32, 64, 96, 160, 256, 416};
constexpr int kFutilityKindBonus[8] = {0, 32, 1120, 0, 0, 128, 0, 0};

// The first pick of a node's list is one of its captures, whatever quiet moves are added after them:
// the hash move is a capture, or there is none and a capture that wins material (ordered from 30003
// up) outranks every quiet move (a history of at most 32640 gives 2640 at most), unless a pawn may
// promote by a push, a quiet move ordered as tactical.
bool CaptureComesFirst(const SearchPosition &pos, const ScoredMove *list, const ScoredMove *end, MoveCode hashMove)
{
    if (hashMove) {
        for (const ScoredMove *m = list; m < end; ++m)
            if (SameSquares(m->move, hashMove))
                return true;
        return false;
    }
    const uint64_t seventh = pos.sideToMove == kWhite ? 0x00ff000000000000ULL : 0x000000000000ff00ULL;
    if (pos.bitboards[pos.sideToMove][kPawn] & seventh)
        return false;
    for (const ScoredMove *m = list; m < end; ++m)
        if (m->score >= 30003)
            return true;
    return false;
}

} // namespace

thread_local int g_moveGain = 0; // each search thread classifies its own moves

bool ClassifyMoveSafety(SearchPosition &pos, int nodeType)
{
    UndoRecord &rec = *pos.undoTop;
    const int to = MoveTo(rec.move);
    const int mover = rec.mover;
    int h;
    bool safe;
    if (rec.flags & kUndoHashMove) {
        h = nodeType == 0 ? 3 : 2;
        safe = true;
    } else if ((rec.flags & kUndoGivesCheck)
        && (pos.attacks[mover][KingSquare(pos, mover ^ 1)].direct & kAttackSlotMask
            & ~uint32_t(pos.squareSlot[to]))) {
        h = 1; // discovered check
        safe = true;
        rec.flags |= kUndoDiscoveredCheck;
    } else {
        safe = 8 * pos.threatValue[to] <= pos.lastGain;
        h = safe ? 1 : 0;
    }
    rec.flags = WithMoveClass(rec.flags, h);
    return safe;
}

int FlagFreePassedPawnPush(SearchPosition &pos, bool safe)
{
    UndoRecord &rec = *pos.undoTop;
    const int to = MoveTo(rec.move);
    const int mover = rec.mover;
    if ((rec.kinds >> 4) != kPawn)
        return 0;
    const int steps = mover == kWhite ? 7 - RankOf(to) : RankOf(to);
    if (steps < 1 || steps > 4 || !(safe || pos.threatValue[to] == 0))
        return 0;
    const uint64_t file = uint64_t(0x0101010101010101ULL) << FileOf(to);
    const uint64_t adjacent
        = file | ((file << 1) & ~0x0101010101010101ULL) | ((file >> 1) & ~0x8080808080808080ULL);
    // The ranks in front of the pawn: a pawn beside it on the same rank does not stop it.
    const int rank = RankOf(to);
    const uint64_t ahead
        = mover == kWhite ? ~((uint64_t(1) << (8 * (rank + 1))) - 1) : ((uint64_t(1) << (8 * rank)) - 1);
    if ((pos.bitboards[mover ^ 1][kPawn] & adjacent & ahead) || (pos.bitboards[mover][kPawn] & file & ahead))
        return 0;
    if (steps <= 2)
        rec.flags |= kUndoPassedPawnPush;
    if (steps == 1)
        rec.flags |= kUndoPawnToSeventh;
    return steps;
}

int MoveGainOf(const SearchPosition &pos)
{
    return pos.threatChange[0] - pos.threatChange[1] + pos.lastGain;
}

int ClassifyMove(SearchPosition &pos, int alpha, int &carry, int nodeType)
{
    UndoRecord &rec = *pos.undoTop;
    const UndoRecord &parent = *(pos.undoTop - 1);
    // Half plies by move class: passed pushes and mating-check follow-ups, checks, forced moves,
    // recaptures.
    static const int kHalfPlies[4][4] = {{0, 0, 1, 1}, {0, 1, 2, 2}, {1, 1, 2, 2}, {0, 0, 2, 2}};
    const int to = MoveTo(rec.move);
    const bool givesCheck = (rec.flags & kUndoGivesCheck) != 0;
    const bool safe = ClassifyMoveSafety(pos, nodeType);
    const int h = MoveClassOf(rec.flags);
    const int changeToMove = pos.threatChange[0], changeMover = pos.threatChange[1];
    int g = MoveGainOf(pos);
    int o = 0, threat = 0;
    // With "Combinations" on, a threat that answers a threat extends further.
    const bool combinations = Thread().settings.combinations != 0;
    if (pos.lastGain == 0 && safe && g > 0) {
        if (h == 3) {
            if (changeToMove > 0)
                rec.flags |= kUndoRaisesThreat;
            if (changeMover < 0)
                rec.flags |= kUndoEasesThreat;
            if ((rec.flags & kUndoEasesThreat) && (parent.flags & kUndoRaisesThreat))
                threat = combinations ? 2 : 1;
        } else if ((rec.flags & kUndoHashMove) && g + parent.staticEval > alpha) {
            if (changeToMove > 0 && pos.threatTotal[pos.sideToMove] + parent.staticEval > alpha
                && changeToMove + parent.staticEval > alpha)
                rec.flags |= kUndoRaisesThreat;
            if (changeMover < 0 && parent.staticEval - changeMover > alpha) {
                rec.flags |= kUndoEasesThreat;
                if (parent.flags & kUndoRaisesThreat)
                    threat = kHalfPlies[combinations ? 1 : 0][h];
            }
        }
    }
    if (const int steps = FlagFreePassedPawnPush(pos, safe)) {
        static const int kPushGain[5] = {0, 1120, 560, 280, 140};
        g += kPushGain[steps];
        if (steps <= 2)
            o = kHalfPlies[0][h];
    }
    if (givesCheck)
        o += kHalfPlies[1][h];
    if (parent.flags & kUndoThreatConnects)
        o += 1;
    else if (parent.flags & kUndoNewMatingCheck)
        o += kHalfPlies[0][h];
    const bool capture = (rec.move & kMoveCapture) != 0;
    const bool parentTactical = (parent.move & (kMoveCapture | 0x2000)) != 0 && parent.move != kNullMove;
    if ((rec.flags & kUndoHashMove) && capture && parentTactical) {
        const int parentClass = MoveClassOf(parent.flags);
        if (nodeType == 0 || (h >= 2 && parentClass >= 2)
            || (h >= 1 && parentClass != 0 && to == MoveTo(parent.move) && parent.staticEval < alpha
                && pos.lastGain + parent.staticEval > alpha))
            o += kHalfPlies[3][h];
    }
    o += threat;
    if (rec.flags & kUndoForcedMove)
        o += kHalfPlies[2][h];
    g_moveGain = g;
    const int sum = carry + (o < 2 ? o : 2);
    if (sum >= 2) {
        carry = sum - 2;
        return 1;
    }
    carry = sum;
    return 0;
}

int SearchNode(
    SearchPosition &pos, int ply, int depth, int carry, int alpha, int beta, int flags, int nodeType)
{
    ThreadBlock &t = Thread();
    t.pv[ply][0] = 0;
    Poll();
    if (t.stopFlag)
        return 0;
    UndoRecord &own = *pos.undoTop;
    const bool inCheck = (own.flags & kUndoGivesCheck) != 0;
    if (ply >= MaxSearchPly)
        return inCheck ? 0 : Evaluate(pos, ply, depth, alpha, beta);
    if (depth <= 0)
        return QuiescenceSearch(pos, ply, 0, alpha, beta, flags, nodeType);
    const int side = pos.sideToMove;
    ScoredMove *list = t.moves[ply];
    ScoredMove *end = list;
    if (inCheck) {
        end = GenerateOrderedMoves(pos, ply, true, list);
        if (end == list)
            return ply - kMate;
    }
    if (pos.reversible > 99)
        return DrawScore(pos);
    if (int mateBound; MateDistanceCutoff(ply, alpha, beta, mateBound))
        return mateBound;
    const int alpha0 = alpha, beta0 = beta;

    tt::ProbeResult hash {};
    const bool hit = ProbeHash(pos, ply, hash);
    const bool nonpv = nodeType != 0 && !(hit && (hash.flags & tt::PvNode));
    if (!nonpv)
        own.flags |= kUndoPrincipalNode;

    // Reduction recovery: a reduced move that turned out forcing gets back some of its depth, before
    // the table is asked whether that depth is already known.
    if ((own.flags & kEvalComputed) && hit && hash.eval.present && ply < g_eval.evalPlyLimit) {
        const int moveClass = MoveClassOf(own.flags);
        if (inCheck && own.staticEval - 416 >= beta && (own.flags & kUndoReduced)
            && (moveClass != 0 || (own.kinds >> 4) == kPawn)) {
            const int evasions = int(end - list);
            const int k = (hash.flags & tt::SingleReply) ? 1 : evasions;
            int h = k + 1;
            if (ply >= 3 && h >= 3 && ((pos.undoTop - 1)->flags & kUndoForcedMove)) {
                h = evasions;
                if (ply >= 5 && k >= 3 && ((pos.undoTop - 3)->flags & kUndoForcedMove))
                    h = k - 1;
            }
            if (own.depth - h > depth)
                depth = own.depth - h;
        }
        if ((own.flags & MatingCheckBit(side)) && !((pos.undoTop - 1)->flags & MatingCheckBit(side))) {
            own.flags |= kUndoNewMatingCheck;
            if ((own.flags & kUndoReduced) && moveClass != 0 && own.depth - 2 > depth)
                depth = own.depth - 2;
        }
    }

    if (hit && (hash.flags & (tt::LowerBound | tt::UpperBound)) && hash.depth >= depth
        && ((hash.flags & tt::Learned) || nodeType != 0)) {
        // A learned result stands as it is; an ordinary bound only where it decides the window.
        const bool learned = (hash.flags & tt::Learned) != 0;
        const bool lower = !learned && (hash.flags & tt::LowerBound) && hash.score >= beta;
        const bool upper = !learned && (hash.flags & tt::UpperBound) && hash.score <= alpha;
        if (learned || lower || upper) {
            if (lower && hash.move && IsQuiet(hash.move))
                RewardQuietMove(pos, own, ply, depth, 0, hash.move);
            if (lower && own.parentMoveNumber == 0 && ply >= 3 && IsQuiet(own.move) && own.move != kNullMove)
                PenalizeRefutedMove(pos, depth, own);
            t.pv[ply][0] = hash.move;
            t.pv[ply][1] = 0;
            return hash.score;
        }
    }

    // A tablebase bound that does not decide a principal-variation node still narrows it: a proved
    // floor becomes its best score and raises alpha, a proved ceiling caps what it returns.
    TablebaseBounds proved;
    {
        int tablebaseScore = 0;
        if (ProbeTablebasesInNode(pos, t, ply, depth, alpha, beta, &tablebaseScore, &proved))
            return tablebaseScore;
        if (nodeType != 0)
            proved = TablebaseBounds {};
        else if (proved.atLeast > alpha)
            alpha = proved.atLeast;
    }

    // The static evaluation, in check too: the pruning and reduction margins below measure moves
    // against it.
    int e;
    if ((own.flags & kEvalComputed) && ply < g_eval.evalPlyLimit) {
        e = own.staticEval;
    } else {
        e = Evaluate(pos, ply, depth, alpha, beta);
        if (own.flags & (kBeyondPlyLimit | kVerdictMask))
            return e;
    }
    if (ply + 1 < kKillerPlies)
        pos.firstKillers[ply + 1] = pos.secondKillers[ply + 1] = 0;

    const UndoRecord &previous = *(pos.undoTop - 1);
    const bool improving = e >= (pos.undoTop - 2)->staticEval;
    // The reply to a null move (or its verification) goes straight to its moves.
    const bool afterNullMove = (flags & kAfterNullMove) != 0;
    int refined = e;
    if (!afterNullMove) {
        UpdateMaximumGain(pos, t, e);
        if (hit && (hash.flags & (tt::LowerBound | tt::UpperBound))) {
            if ((hash.flags & tt::LowerBound) && hash.score > refined)
                refined = hash.score;
            if ((hash.flags & tt::UpperBound) && hash.score < refined)
                refined = hash.score;
        } else {
            refined = e - (pos.threatChange[0] > 0 ? pos.threatChange[0] : 0);
        }
        if ((own.flags & MatingCheckBit(side)) && !(previous.flags & MatingCheckBit(side)))
            own.flags |= kUndoNewMatingCheck;
    }
    bool nullTried = false;
    if (!afterNullMove && nodeType != 0) {
        // No null move of either kind in check, after a push to the seventh rank, at a new mating
        // check or against a threat connected to the last move.
        const uint32_t q = own.flags & (kUndoGivesCheck | kUndoPawnToSeventh | kUndoNewMatingCheck | kUndoThreatConnects);
        const bool kingDanger = (own.flags & KingDangerBit(side)) != 0;
        // Static null move: far above beta with little depth left.
        if (depth < 7 && nonpv && refined - kStaticNullMargin[depth - (improving ? 1 : 0)] >= beta
            && refined <= 7799 && refined >= -7799 && q == 0 && !kingDanger)
            return refined;
        // Null move: give the move away; still above beta means a cut here.
        if (q == 0 && refined >= beta && (!hit || refined >= e) && !(flags & (kAfterNullMove | kNoNullMove))
            && own.historyByte <= 153 && HasPieces(pos, side)) {
            nullTried = true;
            int r;
            if (depth <= 14 && kingDanger) {
                r = 3;
            } else {
                r = (depth >= 5 ? depth / 4 : 0) + 3;
                if (refined - 256 >= beta)
                    r += 2;
                else if (refined - 128 >= beta)
                    r += 1;
            }
            if (depth <= 6 && depth < r && !kingDanger && !(own.flags & (kUndoPawnToSeventh | kUndoNewMatingCheck | kUndoThreatConnects))
                && refined - (8 << depth) >= beta)
                return refined;
            MakeNullMove(pos);
            const int nullFlags = (flags & kChildFlagMask) | kAfterNullMove;
            int v;
            if (depth - r > 0) {
                pos.undoTop->depth = uint8_t(depth);
                pos.undoTop->historyByte = 128;
                pos.undoTop->parentMoveNumber = 0;
                v = -SearchNode(pos, ply + 1, depth - r, carry, -beta, 1 - beta, nullFlags, -nodeType);
            } else if (e - 24 < beta) {
                v = e - 24;
                t.pv[ply + 1][0] = 0;
            } else {
                v = -QuiescenceSearch(pos, ply + 1, 0, -beta, 1 - beta, nullFlags, -nodeType);
            }
            UnmakeNullMove(pos);
            if (t.stopFlag)
                return 0;
            if (v >= beta) {
                const int s = v >= 7800 ? beta : v;
                if (depth <= 10 && beta < 7800 && beta > -7800)
                    return s;
                const int w = depth - r > 0
                    ? SearchNode(pos, ply, depth - r, carry, alpha, beta, nullFlags, 1)
                    : QuiescenceSearch(pos, ply, 0, alpha, beta, nullFlags, 1);
                if (t.stopFlag)
                    return 0;
                if (w >= beta)
                    return s;
            } else {
                // The null move failed: the reply that refuted it is a threat; when it follows from
                // the opponent's last move, that move was not so harmless after all.
                const MoveCode threat = t.pv[ply + 1][0];
                const int moveClass = MoveClassOf(own.flags);
                if (v <= -7800) {
                    own.flags |= KingDangerBit(side);
                    if (moveClass != 0 && threat && ThreatConnects(pos, own, threat)) {
                        own.flags |= kUndoThreatConnects;
                        if ((own.flags & kUndoReduced) && own.depth - 2 > depth)
                            depth = own.depth - 2;
                    }
                } else if ((own.flags & kUndoReduced) && depth <= 4 && depth < own.depth - 2 && threat
                    && moveClass != 0 && ThreatConnects(pos, own, threat)) {
                    depth = own.depth - 2;
                }
            }
        }
        // Razoring: hopeless at low depth unless the quiescence search finds something.
        if (!nullTried && depth <= 3 && !hash.move) {
            const int margin = kRazorMargin[depth];
            const int other = side ^ 1;
            const uint64_t seventh = side == kWhite ? 0x00ff000000000000ULL : 0x000000000000ff00ULL;
            if (margin + pos.threatTotal[other] + e <= alpha && !(own.flags & KingDangerBit(other))
                && !(previous.flags & (kUndoNewMatingCheck | kUndoThreatConnects)) && !(pos.bitboards[side][kPawn] & seventh)) {
                const int v
                    = QuiescenceSearch(pos, ply, 0, alpha - margin - 1, alpha - margin, flags, nodeType);
                if (t.stopFlag)
                    return 0;
                if (v < alpha - margin)
                    return v;
            }
        }
    }

    // Singular test: is the hash move clearly better than every alternative? Only the table's own
    // move can be, not a stored threat standing in for it.
    bool singularCandidate = hash.move && depth >= (nonpv ? 4 : 6) && hit && (hash.flags & tt::LowerBound)
        && hash.depth >= depth - 3 && hash.score >= -7799 && hash.score < 7800;
    // The threat the evaluation stored is answered first where the table knows no better move.
    if (!inCheck && (!hash.move || (hash.depth == 0 && !hash.eval.present)))
        if (const MoveCode threat = StoredThreatMove(pos))
            hash.move = threat;
    // A stored threat that did not become the hash move of a shallow entry is never pruned.
    const MoveCode unprunedThreat
        = hash.move && hash.depth <= 0 && (own.flags & kUndoThreatMoveStored) ? own.storedMove : 0;
    // One ply from the horizon, a capture that outranks every quiet move is searched before the
    // quiet moves are generated: its reply is a quiescence search, which changes no history, so
    // they score the same afterwards, and they are not needed at all when the capture cuts off.
    bool quietMovesLater = false;
    if (!inCheck) {
        end = GenerateOrderedCaptures(pos, list);
        quietMovesLater = depth == 1 && CaptureComesFirst(pos, list, end, hash.move);
        if (!quietMovesLater)
            end = GenerateOrderedQuietMoves(pos, ply, end);
        if (end == list)
            return DrawScore(pos);
    }
    if (hash.move)
        for (ScoredMove *m = list; m < end; ++m)
            if (SameSquares(m->move, hash.move)) {
                m->score = 32600;
                break;
            }

    int best = proved.atLeast;
    MoveCode bestMove = 0;
    int n = 0;
    int legal = int(end - list);
    const auto addQuietMoves = [&] {
        ScoredMove *const captured = end;
        end = GenerateOrderedQuietMoves(pos, ply, captured);
        legal += int(end - captured);
        quietMovesLater = false;
    };
    // Loop depth: without a hash move a principal-variation node searches shallower.
    int D = depth;
    if (nodeType == 0 && !hash.move && depth >= 4)
        D = depth - 2;
    else if (nodeType == -1 && !hash.move && D >= 8)
        D -= 1;
    // Move-count and futility pruning at a shallow loop depth (which the singular test lowers).
    const bool hasPieces = HasPieces(pos, side);
    bool mayPrune = D <= 7 && hasPieces;
    bool tacticalHashMove = false;
    singularCandidate = singularCandidate && legal >= 2;
    bool singularMode = false, singularDone = false;
    int savedD = 0, savedLegal = 0, sb = 0;
    // Splitting waits until the node has spent some nodes of its own: small subtrees are not worth it.
    const uint64_t loopNodes = *pos.nodeCounter;
    const HistoryRows historyRows = ContinuationRows(pos);
    // Move-count and futility pruning of a move picked after the first (the hash move is never
    // pruned); `hb` gets the move's history class when a test needs it.
    const auto IsPruned = [&](const ScoredMove &m, int &hb) {
        const MoveCode move = m.move;
        if (SameSquares(move, hash.move) || (unprunedThreat && SameSquares(move, unprunedThreat)))
            return false;
        const int from = MoveFrom(move), to = MoveTo(move);
        const int kind = pos.board[from];
        const bool capture = IsCaptureOrQueenPromotion(move);
        const int forward = side == kWhite ? 8 : -8;
        const int relRank = side == kWhite ? RankOf(to) : 7 - RankOf(to);
        const bool advancedPush = kind == kPawn && !capture && relRank >= 5 && to + forward >= 0
            && to + forward < 64 && pos.board[to + forward] != kPawn;
        // A losing exchange at low depth is pruned whether the move is tactical or not; a quiet
        // move's tests include that one, so the check test is asked only when they differ.
        if (D <= 5 && m.score <= -30001 && m.score + 30000 < -16 * D * D)
            return true;
        if (capture || advancedPush)
            return false;
        bool quietPrune = n >= kLateMoveCount[improving ? 1 : 0][D];
        if (!quietPrune) {
            hb = HistoryClass(pos, move, historyRows);
            const int moveIndex = to + 64 * (kind - 1) + 384 * side;
            if (hb <= 143)
                quietPrune = t.maxGain[moveIndex] + e + kFutilityKindBonus[(move >> 12) & 7]
                        + kFutilityMargin[D - 1]
                    <= alpha;
            if (!quietPrune && D <= 5)
                quietPrune = hb < 136 - 8 * D;
        }
        return quietPrune && GivesCheck(pos, move) == 0;
    };
    // Once the move count prunes every quiet move, the rest of the list may all be pruned: then the
    // node is done, and the picks that would only mark them pruned are left out (the list is read
    // again only after a cut-off or by a singular test's second pass).
    bool restChecked = false;
    // The entries this node picked itself, for the malus of a cut-off.
    ScoredMove *searchedEnd = nullptr;
moveLoop:
    for (ScoredMove *cur = list; cur < end; ++cur) {
        if (!restChecked && !singularMode && mayPrune && best >= -7799 && n > 0
            && n >= kLateMoveCount[improving ? 1 : 0][D]) {
            restChecked = true;
            int hb = -1;
            const ScoredMove *m = cur;
            while (m < end && IsPruned(*m, hb))
                ++m;
            if (m == end)
                break;
        }
        PickBest(cur, end);
        const MoveCode move = cur->move;
        // The history class is looked up only when a test needs it: most late moves are pruned by
        // their count alone.
        int hb = -1;
        if (mayPrune && best >= -7799 && n > 0 && IsPruned(*cur, hb)) {
            cur->score = int16_t(0x8002);
            continue;
        }
        if (hb < 0)
            hb = HistoryClass(pos, move, historyRows);
        if (!MakeMove(pos, move)) {
            UnmakeMove(pos);
            --legal;
            cur->score = int16_t(0x8000);
            if (quietMovesLater)
                addQuietMoves();
            continue;
        }
        UndoRecord &child = *pos.undoTop;
        child.depth = uint8_t(D > 255 ? 255 : D);
        child.historyByte = ChildHistoryByte(n, hb);
        child.parentMoveNumber = uint8_t(n > 255 ? 255 : n);
        if (cur->score >= 32600)
            child.flags |= kUndoHashMove;
        if (cur->score == 0x7fff) {
            child.flags |= kUndoForcedMove | kUndoHashMove;
            singularCandidate = false;
        }
        if (n == 0 && inCheck && !singularMode && (legal == 1 || (hit && (hash.flags & tt::SingleReply)))) {
            child.flags |= kUndoForcedMove;
            singularCandidate = false;
        }
        int v;
        bool rewardLate = false;
        int lateDepth = 0;
        if (IsRepetition(pos, g_rootPly)) {
            v = DrawScoreOf(pos, side); // the node's side, as every other draw of this node
            t.pv[ply + 1][0] = 0;
        } else {
            const int childType = n == 0 ? -nodeType : -(nodeType | 1);
            int childCarry = carry;
            const int ext = ClassifyMove(pos, alpha, childCarry, childType);
            if (n == 0 && ext == 0 && singularCandidate && !singularDone && (child.flags & kUndoHashMove)) {
                // Search the alternatives at half depth against a bound below the hash score.
                singularMode = singularDone = true;
                savedD = D;
                savedLegal = legal;
                --legal;
                sb = hash.score - (3 * D) / 2;
                alpha = sb - 1;
                beta = sb;
                D /= 2;
                mayPrune = D <= 7 && hasPieces;
                UnmakeMove(pos);
                continue;
            }
            const int w = D - 1 + ext;
            lateDepth = w;
            if (quietMovesLater && w > 0) {
                // An extended capture gets a node search, which may change the histories: the quiet
                // moves are scored first, in the node's own position, and the move made again.
                const UndoRecord made = child;
                UnmakeMove(pos);
                addQuietMoves();
                MakeMove(pos, move);
                --*pos.nodeCounter;
                child = made;
            }
            child.depth = uint8_t(D + ext > 255 ? 255 : D + ext);
            const int childFlags = flags & kChildFlagMask;
            if (w <= 0) {
                if (n == 0) {
                    v = -QuiescenceSearch(pos, ply + 1, 0, -beta, -alpha, childFlags, childType);
                } else {
                    v = -QuiescenceSearch(pos, ply + 1, 0, -alpha - 1, -alpha, childFlags, childType);
                    if (v > alpha && v < beta && !t.stopFlag)
                        v = -QuiescenceSearch(pos, ply + 1, 0, -beta, -alpha, childFlags, 0);
                }
            } else if (n == 0) {
                tacticalHashMove = !IsQuiet(move) && SameSquares(move, hash.move);
                v = -SearchNode(pos, ply + 1, w, childCarry, -beta, -alpha, childFlags, childType);
            } else {
                bool reducedFailed = false;
                v = alpha + 1;
                int red = (w >= 2 && n >= 2 && best >= -7799) ? LateMoveReduction(D, n) : 0;
                if (red && IsQuietForReduction(move)) {
                    // Principal-variation nodes reduce less; after a tactical hash move, more.
                    if (!nonpv)
                        red -= 2;
                    if (tacticalHashMove)
                        red += 2;
                    red = QuietReduction(red, nodeType, hb, g_moveGain, e, alpha, own.historyByte);
                } else if (red) {
                    red = nonpv ? 2 : TacticalReduction(child.flags, g_moveGain);
                }
                if (red >= 2) {
                    int rd, rc;
                    ReducedDepth(childCarry, w, red, rd, rc);
                    child.flags |= kUndoReduced;
                    v = -SearchNode(pos, ply + 1, rd, rc, -alpha - 1, -alpha, childFlags, -1);
                    child.flags &= ~kUndoReduced;
                    if (v > alpha)
                        child.flags |= kUndoHashMove;
                    reducedFailed = v <= alpha;
                }
                if (!reducedFailed && !t.stopFlag) {
                    v = -SearchNode(pos, ply + 1, w, childCarry, -alpha - 1, -alpha, childFlags, childType);
                    // A late move that held up against its reduced search and again at full depth
                    // (not while the singular test searches against its own bound).
                    rewardLate = red >= 2 && v > alpha && IsQuiet(move) && !singularMode;
                }
                if (nodeType == 0 && v > alpha && v < beta && !t.stopFlag) {
                    child.flags = (child.flags & ~kUndoResearchBits) | kUndoResearch;
                    v = -SearchNode(pos, ply + 1, w, childCarry, -beta, -alpha, childFlags, 0);
                }
            }
        }
        const bool givesCheck = (child.flags & kUndoGivesCheck) != 0;
        UnmakeMove(pos);
        if (t.stopFlag)
            return 0;
        if (rewardLate)
            RewardQuietMove(pos, own, 0, lateDepth, 0, move);
        // An evasion that gets mated leaves one reply fewer.
        if (v < -7799 && inCheck)
            --legal;
        if (v > best) {
            best = v;
            if (v > alpha && !singularMode) {
                alpha = v;
                bestMove = move;
                CopyLine(ply, givesCheck ? MoveCode(move | kMoveCheckFlag) : move);
                // Marked as a move that raised alpha, which the quiet moves' malus passes over.
                cur->score = int16_t(D + 32600);
            }
        }
        ++n;
        if (best >= beta) {
            searchedEnd = cur + 1;
            break;
        }
        if (quietMovesLater)
            addQuietMoves();
        // Idle threads may take the remaining moves.
        if (!singularMode
            && TrySplit(pos, SplitNode {ply, D, carry, beta, flags, nodeType | 1, e, loopNodes}, best, alpha,
                bestMove, n, legal, cur + 1, end)) {
            if (t.stopFlag)
                return 0;
            searchedEnd = cur + 1;
            break;
        }
    }
    if (singularMode) {
        singularMode = false;
        if (best < sb) {
            list[0].score = 0x7fff; // the hash move, searched first again as singular
        } else if (sb >= beta0) {
            return sb; // several moves refute
        } else {
            D = hash.score >= beta0 ? savedD - 1 : savedD;
            mayPrune = D <= 7 && hasPieces;
        }
        legal = savedLegal;
        alpha = alpha0 > proved.atLeast ? alpha0 : proved.atLeast;
        beta = beta0;
        best = proved.atLeast;
        bestMove = 0;
        n = 0;
        t.pv[ply][0] = 0;
        goto moveLoop;
    }
    if (best == -8192) {
        // Every pseudo-legal move was illegal: mate in check, else a stalemate that is stored like
        // any other result.
        if (inCheck)
            return ply - kMate;
        best = DrawScore(pos);
        bestMove = 0;
    } else if (best >= beta0 && bestMove) {
        if (own.parentMoveNumber == 0 && ply >= 3 && IsQuiet(own.move) && own.move != kNullMove)
            PenalizeRefutedMove(pos, D, own);
        if (IsQuiet(bestMove))
            UpdateQuietHistories(pos, ply, D, bestMove, n, list, searchedEnd ? searchedEnd : end);
    } else if (best > alpha0 && bestMove && IsQuiet(bestMove)) {
        RewardQuietMove(pos, own, ply, D, 0, bestMove);
    }
    if (best > proved.atMost)
        best = proved.atMost;
    uint32_t bound = best >= beta0 ? tt::LowerBound : best > alpha0 ? tt::ExactBound : tt::UpperBound;
    if (!nonpv)
        bound |= tt::PvNode;
    if (inCheck && bestMove && legal == 1)
        bound |= tt::SingleReply;
    StoreHash(pos, bound, best, D, ply, best > alpha0 ? bestMove : 0);
    return best;
}

} // namespace engine

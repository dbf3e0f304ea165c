// Root search; see rootsearch.h.
#include "rootsearch.h"

#include "eval.h"
#include "makemove.h"
#include "movegen.h"
#include "ordering.h"
#include "search.h"
#include "searchio.h"
#include "state.h"
#include "timemanager.h"
#include "tt.h"

#include <time.h>

namespace engine {

RootState Root;

namespace {

constexpr int kMate = 8193;
ScoredMove g_rootList[kMaxRootMoves];

bool LegalReplyExists(SearchPosition &pos)
{
    static ScoredMove replies[kMaxRootMoves];
    const int side = pos.sideToMove;
    ScoredMove *end;
    if (pos.undoTop->flags & kUndoGivesCheck) {
        int out = 0;
        end = GenerateEvasions(pos, side, kOrderUnderpromotions, &out, replies);
    } else {
        end = GenerateCaptures(pos, side, kOrderUnderpromotions, replies);
        end = GenerateQuietMoves(pos, side, kOrderUnderpromotions, end);
    }
    for (ScoredMove *m = replies; m < end; ++m) {
        const bool legal = MakeMove(pos, m->move);
        UnmakeMove(pos);
        if (legal)
            return true;
    }
    return false;
}

void SortRootMoves(int from)
{
    for (int i = from; i < Root.count; ++i) {
        int best = i;
        for (int j = i + 1; j < Root.count; ++j)
            if (Root.moves[j].score > Root.moves[best].score)
                best = j;
        if (best != i) {
            RootMove t = Root.moves[best];
            for (int j = best; j > i; --j)
                Root.moves[j] = Root.moves[j - 1];
            Root.moves[i] = t;
        }
    }
}

void CopyChildLine(RootMove &rm, MoveCode move)
{
    const uint16_t *src = MainThread->pv[2];
    int n = 0;
    rm.line[n++] = move;
    while (n < PlyArraySize - 1 && *src)
        rm.line[n++] = *src++;
    rm.line[n] = 0;
}

void RefreshTotals()
{
    const int32_t elapsed = timeman::ElapsedMs() + 1;
    timeman::Time.displayedNodes = MainThread->nodes;
    timeman::Time.displayedNps
        = uint32_t(MainThread->nodes * 1000 / uint64_t(elapsed + timeman::Time.offset));
}

void Report(const RootMove &rm, int state)
{
    if (!Search.progressStarted || Search.silent)
        return;
    RefreshTotals();
    if (state == 4) {
        if (Io.printInfoLine)
            Io.printInfoLine(rm.line, 0, 4, rm.score, Search.iterations, int(MainThread->selDepth));
    } else if (Io.printInfoLine) {
        uint16_t cut[2] = {rm.line[0], 0};
        Io.printInfoLine(cut, 0, state, rm.score, Search.iterations, int(MainThread->selDepth));
    }
}

// Builds the root move list with a first score per move; false when there is no legal move.
bool BuildRootMoves(SearchPosition &root)
{
    const int side = root.sideToMove;
    const bool inCheck = InCheck(root);
    ScoredMove *end;
    if (inCheck) {
        int out = 0;
        end = GenerateEvasions(root, side, kOrderUnderpromotions, &out, g_rootList);
    } else {
        end = GenerateCaptures(root, side, kOrderUnderpromotions, g_rootList);
        end = GenerateQuietMoves(root, side, kOrderUnderpromotions, end);
    }
    ScoreQuietMoves(root, side, inCheck ? 9 : 1, 1, g_rootList, end);
    Root.count = 0;
    for (ScoredMove *m = g_rootList; m < end && Root.count < kMaxRootMoves; ++m) {
        if (!MakeMove(root, m->move)) {
            UnmakeMove(root);
            continue;
        }
        RootMove &rm = Root.moves[Root.count++];
        rm = RootMove {};
        rm.line[0] = m->move;
        const bool givesCheck = (root.undoTop->flags & kUndoGivesCheck) != 0;
        if (!LegalReplyExists(root)) {
            if (givesCheck) {
                rm.flags = 0x580;
                rm.score = 8191;
                rm.line[0] |= kMoveCheckFlag;
            } else {
                rm.flags = 0xc80;
                rm.score = Search.drawValue[side];
            }
        } else if (IsRepetition(root, g_rootPly)) {
            rm.flags = 0xa80;
            rm.score = Search.drawValue[side];
        } else if (root.reversible > 99) {
            rm.flags = 0xb80;
            rm.score = Search.drawValue[side];
        } else {
            rm.score = -Evaluate(root, 2, 128, -16384, 16384);
        }
        rm.previousScore = rm.score;
        UnmakeMove(root);
    }
    if (Root.count == 0)
        return false;
    SortRootMoves(0);
    return true;
}

void SetTimeBudget(const GoLimits &limits, int side)
{
    timeman::Time.currentPly = int32_t(g_game.plyCount);
    timeman::Time.startMoveOffset = g_game.moveNumber;
    timeman::Time.sideToMove = uint8_t(side);
    Root.extension = 0;
    const bool clock
        = limits.mode == ModeTimed && limits.time[side] >= 0 && limits.movetime == 0 && limits.depth == 0;
    if (clock) {
        timeman::Time.timeControlMode = timeman::ModeClock;
        timeman::SetClockFromGo(
            limits.movesToGo, limits.time[side] > 0 ? limits.time[side] : 1, limits.inc[side]);
        timeman::UpdateTimeControl(side);
        timeman::Budget b = timeman::ClockBudget(int(timeman::Time.movesToGo[side]),
            timeman::Time.timeLeft[side], timeman::Time.increment, limits.ponderOption, false, 0);
        Root.target = b.target;
        Root.hardMax = b.hardMax;
        Root.softLimit = b.softLimit;
    } else {
        timeman::Time.timeControlMode = timeman::ModeFixed;
        Root.target = 238000000;
        Root.hardMax = 1524000000;
        Root.softLimit = 2000000000;
    }
    const int32_t movetime = limits.movetime > 0 ? limits.movetime : timeman::NoMoveTime;
    Root.movetime = movetime;
    Root.depthLimit = limits.depth > 0 ? limits.depth : kDefaultDepthLimit;
    if (limits.mode == ModeTimed) {
        int32_t limit = Root.target < Root.hardMax ? Root.target : Root.hardMax;
        Root.timeLimit = limit < movetime ? limit : movetime;
    } else {
        Root.timeLimit = 2000000000;
    }
    timeman::Time.hardLimit = Root.timeLimit;
}

// The time limit of a clock search from the target, the extension and the hard maximum.
void RefreshTimeLimit(int d)
{
    if (Search.mode != ModeTimed || Root.target == 238000000)
        return;
    if (d > Root.depthLimit) {
        StopAllThreads(StopDepthLimit);
        return;
    }
    int32_t limit = Root.target + Root.extension - timeman::Time.offset;
    if (Root.hardMax < limit)
        limit = Root.hardMax;
    if (Root.movetime < limit)
        limit = Root.movetime;
    Root.timeLimit = limit;
    timeman::Time.hardLimit = limit;
}

// Stretches or shrinks the time for this move after a root result (fail low, exact, fail high).
void UpdateExtension(const RootMove &rm, int state, int d)
{
    if (Root.target == 238000000)
        return;
    const int64_t target = Root.target;
    if (rm.score < -7799) {
        Root.extension = Root.hardMax;
    } else if (state == 2) {
        Root.extension = int32_t(8 * target);
    } else if (state == 4 || state == 6) {
        const int r = Root.referenceScore;
        int64_t f = 128 * (Root.failLowInIteration ? 1 : 0) - 22 * int64_t(rm.score - r);
        f = f + 768 < 4608 ? f + 768 : 4608;
        if (f < 512)
            f = 512;
        if (state == 6)
            f += 256;
        int64_t ext = target * (Root.instability + 8) * f / 4096 - target;
        if (ext > 8 * target)
            ext = 8 * target;
        Root.extension = int32_t(ext);
    }
    RefreshTimeLimit(d);
    timeman::CheckTimeAndInput(0);
}

// Searches one root move at depth d - 1 with the window; returns its score (meaningless when stopped).
int SearchRootMove(SearchPosition &root, RootMove &rm, int d, int alpha, int beta, bool nullWindow)
{
    if (!MakeMove(root, rm.line[0] & 0x7fff)) {
        UnmakeMove(root);
        return -8192;
    }
    const uint64_t before = MainThread->nodes;
    int v;
    if (IsRepetition(root, g_rootPly)) {
        v = DrawScore(root);
        MainThread->pv[2][0] = 0;
    } else if (d == 1) {
        v = -QuiescenceSearch(root, 2, 0, -beta, -alpha, 0, nullWindow ? -1 : 0);
    } else if (d - 1 < 3 || !nullWindow || (rm.flags & 0x20) || rm.nodes * 8 >= MainThread->nodes) {
        v = -SearchNode(root, 2, d - 1, 0, -beta, -alpha, 0, nullWindow ? -1 : 0);
    } else {
        // A move that has taken few nodes so far is tried one ply shallower first.
        root.undoTop->flags |= 0x80000;
        v = -SearchNode(root, 2, d - 2, 0, -beta, -alpha, 0, -1);
        root.undoTop->flags &= ~0x80000u;
        if (v > alpha && !Search.stopReason)
            v = -SearchNode(root, 2, d - 1, 0, -beta, -alpha, 0, -1);
    }
    rm.nodes += MainThread->nodes - before;
    UnmakeMove(root);
    return v;
}

// The best line moves to the front; reports it once progress output has started.
void NewBest(int index, int d)
{
    if (index > 0) {
        Root.instability += 8 >> (Root.changesInIteration < 3 ? Root.changesInIteration : 3);
        ++Root.changesInIteration;
        RootMove t = Root.moves[index];
        for (int j = index; j > 0; --j)
            Root.moves[j] = Root.moves[j - 1];
        Root.moves[0] = t;
        Root.stableIterations = 0;
    }
    UpdateExtension(Root.moves[0], 4, d);
    Report(Root.moves[0], 4);
}

void Iterate(SearchPosition &root, const GoLimits &limits)
{
    const int depthLimit = limits.depth > 0 ? limits.depth : kDefaultDepthLimit;
    for (int d = 1; Search.stopReason == 0; ++d) {
        if (d - 1 >= depthLimit && limits.mode == ModeTimed) {
            StopAllThreads(StopDepthLimit);
            break;
        }
        if (d - 1 > 120)
            break;
        const uint64_t nodesNow = MainThread->nodes;
        const int share = int(Root.moves[0].nodes * 100 / (nodesNow - Root.previousIterationNodes + 1));
        Root.previousIterationNodes = nodesNow;
        Root.failLowInIteration = Root.failHighInIteration = false;
        if (limits.mode == ModeTimed && Root.target != 238000000) {
            const int32_t e = timeman::ElapsedMs() + timeman::Time.offset;
            Root.averageShare = ((share > 16 ? share : 16) + Root.averageShare) / 2;
            if (Root.target + Root.extension < e
                || (Root.softLimit < e
                    && int64_t(Root.target) + Root.extension < e + int64_t(Root.averageShare) * e / 100)) {
                StopAllThreads(StopNoTime);
                break;
            }
            RefreshTimeLimit(d);
        }
        Root.instability /= 2;
        Root.changesInIteration = 0;
        timeman::CheckTimeAndInput(0);
        if (Search.stopReason)
            break;
        if (Search.progressStarted && !Search.silent && Io.printDepthLine)
            Io.printDepthLine(d, int(MainThread->selDepth));

        int deltaLow = 11, deltaHigh = 11;
        int alpha = -8192, beta = 8192;
        if (d >= 5) {
            const int p = Root.moves[0].previousScore;
            alpha = (p > -8181 ? p : -8181) - 11;
            beta = (p < 8181 ? p : 8181) + 11;
        }
        bool haveBest = false;
        int best = -8192;
        for (int i = 0; i < Root.count; ++i)
            Root.moves[i].flags &= ~0x20u;
        for (int i = 0; i < Root.count && Search.stopReason == 0; ++i) {
            RootMove &rm = Root.moves[i];
            if (rm.flags & 0x80) {
                if (i == 0) {
                    // A decided first move (mate, stalemate, repetition) keeps its score.
                    best = rm.score;
                    haveBest = true;
                    if (best > alpha)
                        alpha = best < beta ? best : alpha;
                }
                continue;
            }
            Search.currMoveIndex = i;
            Search.currMove = rm.line[0];
            Search.currMoveFlagged = true;
            for (;;) {
                const bool nullWindow = haveBest;
                const int a = nullWindow ? best : alpha;
                const int b = nullWindow ? best + 1 : beta;
                int v = SearchRootMove(root, rm, d, a, b, nullWindow);
                if (Search.stopReason)
                    break;
                if (nullWindow && v > best && v < beta) {
                    // Beats the best so far: search again with the aspiration window.
                    v = SearchRootMove(root, rm, d, best, beta, false);
                    if (Search.stopReason)
                        break;
                }
                rm.score = v;
                rm.previousScore = v;
                if (v >= beta) {
                    rm.flags |= 0x20;
                    rm.reportState = 6;
                    CopyChildLine(rm, rm.line[0]);
                    Root.failHighInIteration = true;
                    UpdateExtension(rm, 6, d);
                    Report(rm, 6);
                    beta = v + deltaHigh < 8192 ? v + deltaHigh : 8192;
                    deltaHigh *= 2;
                    continue;
                }
                if (v <= alpha && !haveBest) {
                    rm.reportState = 2;
                    if (alpha <= -8192)
                        break;
                    Root.failLowInIteration = true;
                    UpdateExtension(rm, 2, d);
                    Report(rm, 2);
                    beta = (alpha + beta) / 2;
                    alpha = v - deltaLow > -8192 ? v - deltaLow : -8192;
                    deltaLow *= 2;
                    continue;
                }
                break;
            }
            if (Search.stopReason)
                break;
            if (!haveBest || rm.score > best) {
                rm.flags |= 0x20;
                rm.reportState = 4;
                rm.iteration = d;
                CopyChildLine(rm, rm.line[0]);
                best = rm.score;
                haveBest = true;
                if (best > alpha)
                    alpha = best;
                NewBest(i, d);
                deltaLow = deltaHigh = 11;
            }
        }
        if (Search.stopReason)
            break;
        Search.iterations = d;
        Root.bestScore = Root.moves[0].score;
        Root.referenceScore = Root.bestScore;
        ++Root.stableIterations;
        if (d <= 4)
            SortRootMoves(1);
        // Every move decided (mates, draws): nothing left to search.
        bool allDecided = true;
        for (int i = 0; i < Root.count; ++i)
            allDecided = allDecided && (Root.moves[i].flags & 0x80);
        if (allDecided && d - 1 > 5) {
            StopAllThreads(StopAllDecided);
            break;
        }
        // A forced choice under a clock: stop early.
        if (limits.mode == ModeTimed && timeman::Time.timeControlMode == timeman::ModeClock && d >= 12) {
            bool forced = Root.count == 1;
            if (!forced) {
                forced = true;
                for (int i = 1; i < Root.count; ++i)
                    forced = forced && Root.moves[i].score < -7799;
            }
            if (forced && timeman::ElapsedMs() + timeman::Time.offset > Root.target / 8)
                StopAllThreads(StopEarly);
        }
    }
}

} // namespace

void StartProgressOutput()
{
    if (Search.progressStarted || Search.silent || timeman::Time.reportLevel < 2 || Root.count == 0)
        return;
    if (timeman::ElapsedMs() < 501)
        return;
    Search.progressStarted = true;
    RefreshTotals();
    const RootMove &rm = Root.moves[0];
    if (Io.printInfoLine)
        Io.printInfoLine(rm.line, 0, rm.reportState ? rm.reportState : 3, rm.score, Search.iterations,
            int(MainThread->selDepth));
}

int StartThinking(const GoLimits &limits)
{
    SearchPosition &root = MainThread->position->pos;
    const int side = root.sideToMove;
    timeman::StampClocks();
    timeman::Time.offset = 0;
    timeman::Time.minIterations = 1;
    timeman::Time.reportLevel = Search.silent ? 0 : 6;
    Search.stopReason = 0;
    Search.mode = limits.mode;
    Search.iterations = 0;
    Search.progressStarted = false;
    Search.currMoveFlagged = false;
    MainThread->stopFlag = 0;
    const bool analysis = limits.mode != ModeTimed;
    Search.drawValue[side] = 0;
    Search.drawValue[side ^ 1] = 0;
    (void)analysis;
    ChooseKingTable(root);
    g_eval.evalPlyLimit = kDefaultDepthLimit;
    root.positionalMax[0] = root.positionalMax[1] = 100;
    root.positionalMin[0] = root.positionalMin[1] = -100;
    static bool previousWasAnalysis = false;
    if (root.key != tt::Hash.lastSearchKey) {
        tt::AdvanceAge(analysis, previousWasAnalysis);
        tt::Hash.lastSearchKey = root.key;
    }
    previousWasAnalysis = analysis;
    tt::Hash.enabled = true;
    ResetHistories();
    PrepareThreadForSearch(root);
    g_rootPly = int(root.ply);

    Root.noLegalMove = false;
    Root.stableIterations = 0;
    SetTimeBudget(limits, side);
    timeman::CheckTimeAndInput(1);
    Search.rootMoveCount = 0;
    static uint16_t emptyLine[1] = {0};
    if (!BuildRootMoves(root)) {
        Root.noLegalMove = true;
        Root.rootScore = InCheck(root) ? -8192 : Search.drawValue[side];
        StopAllThreads(StopNoLegalMove);
    } else {
        Search.rootMoveCount = Root.count;
        Root.rootScore = Evaluate(root, 1, 128, -16384, 16384);
        Root.referenceScore = Root.rootScore;
        Root.instability = Root.changesInIteration = 0;
        Root.averageShare = 0;
        Root.previousIterationNodes = 0;
        Iterate(root, limits);
    }

    // Final line when no progress output was shown during the search.
    if (!Search.silent && !Search.progressStarted && Io.printInfoLine) {
        RefreshTotals();
        if (Root.noLegalMove)
            Io.printInfoLine(emptyLine, 0, 3, Root.rootScore, Search.iterations, int(MainThread->selDepth));
        else
            Io.printInfoLine(
                Root.moves[0].line, 0, 3, Root.moves[0].score, Search.iterations, int(MainThread->selDepth));
    }
    // Infinite analysis and pondering answer only after "stop" (or "ponderhit").
    while ((Search.mode == ModeInfinite || Search.mode == ModePonder) && Search.stopReason != StopCommand
        && Io.readInput) {
        if (Io.inputAvailable && Io.inputAvailable())
            Io.readInput();
        else {
            struct timespec ts
            {
                0, 5 * 1000000L
            };
            nanosleep(&ts, nullptr);
        }
        if (Search.mode == ModeTimed)
            break;
    }
    RefreshTotals();
    const int reason = Search.stopReason;
    if (!Search.silent && Io.printBestMove)
        Io.printBestMove(Root.noLegalMove ? emptyLine : Root.moves[0].line);
    if (!Root.noLegalMove && !Search.silent) {
        // The move's time and score go into the record of the ply it leads to.
        timeman::RecordMoveTime(
            side, timeman::Time.currentPly + 1, Root.moves[0].score, MainThread->nodes, 0x10);
    }
    if (Search.mode == ModeTimed)
        Search.mode = ModeIdleAfterTimed;
    else
        Search.mode = reason < StopFinal ? 2 : 1;
    return reason;
}

} // namespace engine

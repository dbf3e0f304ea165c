// Root search; see rootsearch.h.
#include "rootsearch.h"

#include "tablebaseprobes.h"

#include "eval.h"
#include "evalpositional.h"
#include "makemove.h"
#include "movegen.h"
#include "ordering.h"
#include "nodesearch.h"
#include "searchio.h"
#include "searchsupport.h"
#include "splitpoint.h"
#include "state.h"
#include "threads.h"
#include "threadtotals.h"
#include "timemanager.h"
#include "tt.h"
#include "weakplay.h"

#include <algorithm>
#include <cstdlib>
#include <time.h>

namespace engine {

RootState Root;
MoveCode (*BookMoveHook)(int side) = nullptr;
bool (*PositionLearningHook)(int rootPly) = nullptr;
void (*RootIterationHook)(int iteration) = nullptr;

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

// A bound keeps the move and the reply it expects (the ponder move should the search stop now); the
// rest of the line belongs to a search whose score no longer holds.
void CutAfterReply(RootMove &rm)
{
    if (rm.line[0] && rm.line[1])
        rm.line[2] = 0;
}

// A fail high of the root move at depth d: the best so far, its line cut after the reply, the
// iteration unsettled and given more time.
void MarkFailHigh(RootMove &rm, int d)
{
    rm.flags |= kRootBest;
    rm.reportState = 6;
    CutAfterReply(rm);
    Root.failHighInIteration = true;
    Root.trouble = Root.failLowInIteration ? 4 : 1;
    UpdateExtension(rm, 6, d);
}

void RefreshTotals()
{
    SumTablebaseHits();
    const int32_t elapsed = timeman::ElapsedMs() + 1;
    const uint64_t nodes = SearchNodesOfAllThreads();
    timeman::Time.displayedNodes = nodes;
    timeman::Time.displayedNps = uint32_t(nodes * 1000 / uint64_t(elapsed + timeman::Time.offset));
}

// The depth of a line reported now: the iteration that runs, else the last one completed.
int ReportedDepth()
{
    return Root.runningIteration ? Root.runningIteration : Search.iterations;
}

void Report(const RootMove &rm, int state)
{
    if (!Search.progressStarted || Search.silent)
        return;
    // Analysis shows settled lines only: a fail high or fail low is followed by its exact result.
    if (Search.analyseMode && state != 4)
        return;
    RefreshTotals();
    if (state == 4) {
        if (Io.printInfoLine)
            Io.printInfoLine(rm.line, 0, 4, rm.score, ReportedDepth(), int(DeepestSelectiveDepth()));
    } else if (Io.printInfoLine) {
        uint16_t cut[2] = {rm.line[0], 0};
        Io.printInfoLine(cut, 0, state, rm.score, ReportedDepth(), int(DeepestSelectiveDepth()));
    }
}

// Root tablebase results of the current search.
struct RootTablebaseState
{
    bool syzygy; // the root was found in the Syzygy tables
    bool nalimov; // the root was found in the Nalimov tables
    int nalimovScore;
    bool anyRank; // some move was ranked by its distance to zeroing
    int bestWdl; // best win/draw/loss over the moves, from the root side's view
};
RootTablebaseState g_rootTb;

int SyzygyRootScore(int wdl, int rule, const SearchPosition &pos, int loss)
{
    if (wdl < -rule)
        return -loss;
    if (wdl > rule)
        return loss;
    return 2 * rule * wdl + DrawScoreOf(pos, pos.sideToMove) + TablebaseMaterialTerm(pos);
}

// Probes the root position (steps before the move list is scored).
void ProbeRootTablebases(SearchPosition &root)
{
    g_rootTb = RootTablebaseState {};
    g_rootTb.bestWdl = -3;
    SearchSettings &s = MainThread->settings;
    s.rootTablebase = 0;
    const int m = PiecesBesideKings(root);
    if (s.syzygyEnabled && s.syzygyPieceLimit >= m && m > 0 && Tablebases.syzygyWdl) {
        bool ok = false;
        if (Tablebases.syzygyDtz)
            Tablebases.syzygyDtz(root, &ok);
        const int wdl = Tablebases.syzygyWdl(root, &ok);
        if (ok) {
            ++MainThread->syzygyHits;
            g_rootTb.syzygy = true;
            Root.rootScore = SyzygyRootScore(wdl, s.syzygy50MoveRule, root, 8063);
        }
    }
    if (s.nalimovPieceLimit > 0 && m <= s.nalimovPieceLimit && Tablebases.nalimovInSearch) {
        int score = 0;
        uint32_t flags = 0;
        if (Tablebases.nalimovInSearch(root, 1, s.swindleMode != 0, DrawScoreOf(root, root.sideToMove),
                TablebaseMaterialTerm(root), &score, &flags)) {
            ++MainThread->nalimovHits;
            g_rootTb.nalimov = true;
            g_rootTb.nalimovScore = score;
        }
    }
}

// The verdict of the position after a root move, from the root's side: won and lost change places.
// A tablebase verdict decides the move, which keeps its table score and is not searched.
uint32_t RootVerdictOf(uint32_t childFlags)
{
    uint32_t verdict = childFlags & kVerdictMask;
    if (verdict == kVerdictWon)
        verdict = kVerdictLost;
    else if (verdict == kVerdictLost)
        verdict = kVerdictWon;
    if (childFlags & kVerdictTablebase)
        verdict |= kRootTablebaseVerdict | kRootDecided;
    return verdict;
}

// The first score of a root move from the tables (position after the move); false when none.
bool TablebaseMoveScore(SearchPosition &child, RootMove &rm, int rootReversible)
{
    const SearchSettings &s = MainThread->settings;
    const int m = PiecesBesideKings(child);
    if (g_rootTb.nalimov && m <= s.nalimovPieceLimit && Tablebases.nalimovInSearch) {
        int score = 0;
        uint32_t flags = 0;
        if (Tablebases.nalimovInSearch(child, 2, false, DrawScoreOf(child, child.sideToMove),
                TablebaseMaterialTerm(child), &score, &flags)) {
            ++MainThread->nalimovHits;
            rm.score = -score;
            rm.tbScore = rm.score;
            rm.flags |= kRootTablebaseScored | RootVerdictOf(flags);
            return true;
        }
    }
    if (!g_rootTb.syzygy || m > s.syzygyPieceLimit || !Tablebases.syzygyWdl)
        return false;
    bool ok = false;
    const int childWdl = Tablebases.syzygyWdl(child, &ok);
    if (!ok)
        return false;
    ++MainThread->syzygyHits;
    // Rank: plies to the next zeroing move, from the mover's view (positive: a win).
    int r = 0;
    if (child.reversible == 0) {
        static const int kRankOfWdl[5] = {1, 101, 0, -101, -1}; // child's WDL -2 .. 2
        r = kRankOfWdl[childWdl + 2];
        g_rootTb.anyRank = true;
    } else if (Tablebases.syzygyDtz) {
        bool dtzOk = false;
        const int dtz = Tablebases.syzygyDtz(child, &dtzOk);
        if (dtzOk) {
            r = -dtz;
            if (r > 0)
                ++r;
            else if (r < 0)
                --r;
            g_rootTb.anyRank = true;
        }
    }
    const int wdl = -childWdl;
    if (wdl > g_rootTb.bestWdl)
        g_rootTb.bestWdl = wdl;
    const int count = rootReversible;
    const int limit = s.syzygy50MoveRule ? 400 : 1;
    int score = 0;
    if (r < 0 && count - 2 * r < 101) {
        score = -7800;
    } else if (r != 0) {
        int g;
        if (r < 0)
            g = count - r - 500;
        else
            g = (r + count > 100 || IsRepetition(child, g_rootPly)) ? 500 - r - count : 500;
        if (g >= limit)
            score = 7800;
        else if (g >= 1)
            score = g < 304 ? 3 : g - 300;
        else if (g < -limit)
            score = -7800;
        else
            score = g < -303 ? g + 300 : -3;
    }
    rm.score = score;
    rm.tbScore = -SyzygyRootScore(childWdl, s.syzygy50MoveRule, child, 8061);
    rm.flags |= kRootTablebaseScored;
    return true;
}

// Leaves only the best tablebase class of moves to the search (as many as there are lines).
void FilterTablebaseMoves(int lines)
{
    if (!g_rootTb.syzygy && !g_rootTb.nalimov)
        return;
    int win = 0, rankWin = 0, hold = 0, slowLoss = 0;
    for (int i = 0; i < Root.count; ++i) {
        const RootMove &rm = Root.moves[i];
        if (rm.flags & kRootDecided)
            continue;
        const bool tb = (rm.flags & kRootTablebaseScored) != 0;
        if (rm.score > 7799)
            ++win;
        else if (tb && rm.score > 2)
            ++rankWin;
        else if (rm.score >= -7799 && (!tb || rm.score >= -2))
            ++hold;
        else if (tb && rm.score >= -7799)
            ++slowLoss;
    }
    int cut = 0;
    bool filter = true;
    if (win >= lines)
        cut = 7800; // moves scoring <= 7799 go
    else if (win + rankWin >= lines)
        cut = 3;
    else if (win + rankWin + hold >= lines)
        cut = -2;
    else if (win + rankWin + hold + slowLoss >= lines)
        cut = -7799;
    else
        filter = false;
    if (filter)
        for (int i = 0; i < Root.count; ++i) {
            RootMove &rm = Root.moves[i];
            if (rm.score < cut && !(rm.flags & kRootTablebaseVerdict))
                rm.flags |= kRootDecided | kRootSkipped;
        }
    SearchSettings &s = MainThread->settings;
    s.rootTablebase = 1;
    if (!g_rootTb.anyRank || g_rootTb.bestWdl < 2)
        s.syzygyPieceLimit = 0;
}

// Tables that win the root must score its best move as high. When they do not (a table missing
// beyond a promotion, a damaged file), this search does without them: no probes, no results of
// earlier probes in the hash, and the moves they decided are searched.
void DropContradictedNalimov(const SearchPosition &root)
{
    if (!g_rootTb.nalimov || g_rootTb.nalimovScore <= 7700 || Root.count == 0
        || Root.moves[0].score >= g_rootTb.nalimovScore)
        return;
    MainThread->settings.nalimovPieceLimit = 0;
    tt::ClearHash(false, root.key);
    for (int i = 0; i < Root.count; ++i) {
        RootMove &rm = Root.moves[i];
        if (!(rm.flags & kRootTablebaseVerdict))
            continue;
        rm.flags &= ~(kRootTablebaseVerdict | kVerdictLost | kVerdictWon | kRootDecided | kRootTablebaseScored);
    }
}

// A tablebase score replaces a searched one that contradicts it.
int WithTablebaseScore(const RootMove &rm, int v)
{
    if (!MainThread->settings.rootTablebase || !(rm.flags & kRootTablebaseScored))
        return v;
    const int t = rm.tbScore;
    if (t == 0 || (t >= 7800 && v < 7800) || (t <= -7800 && v >= -7799))
        return t;
    return v;
}

// The fortress test runs in infinite analysis from root depth 15 on.
bool FortressActive(int d)
{
    return Root.fortressTest && d - 1 > 14;
}

bool IsMateScore(int v)
{
    return v >= 7800 || v <= -7800;
}

// "go searchmoves": a move is left out when the client listed moves and none has its squares.
bool ListedMove(MoveCode move, const uint16_t *listed, int listedCount)
{
    if (listedCount <= 0)
        return true;
    for (int k = 0; k < listedCount; ++k)
        if ((listed[k] & kMoveSquaresMask) == (move & kMoveSquaresMask))
            return true;
    return false;
}

// Builds the root move list with a first score per move; false when there is no legal move. Moves
// left out by "searchmoves" get an empty line, the lowest score and the decided flag, so they are
// never searched, reported or played; they go to the end of the list.
bool BuildRootMoves(SearchPosition &root, const uint16_t *listed, int listedCount)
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
    const int rootReversible = root.reversible;
    Root.count = 0;
    Root.listedCount = 0;
    for (ScoredMove *m = g_rootList; m < end && Root.count < kMaxRootMoves; ++m) {
        if (!MakeMove(root, m->move)) {
            UnmakeMove(root);
            continue;
        }
        RootMove &rm = Root.moves[Root.count++];
        rm = RootMove {};
        if (!ListedMove(m->move, listed, listedCount)) {
            rm.flags = kRootDecided;
            rm.score = rm.previousScore = -8192;
            UnmakeMove(root);
            continue;
        }
        ++Root.listedCount;
        rm.line[0] = m->move;
        // Classified before anything else is made on top of it (the replies tried below change the
        // threat changes).
        rm.safe = ClassifyMoveSafety(root, -1);
        rm.threatChange[0] = root.threatChange[0];
        rm.threatChange[1] = root.threatChange[1];
        g_moveGain = MoveGainOf(root);
        const bool givesCheck = (root.undoTop->flags & kUndoGivesCheck) != 0;
        if (!LegalReplyExists(root)) {
            if (givesCheck) {
                rm.flags = kRootDecided | kVerdictCheckmate;
                rm.score = 8191;
                rm.line[0] |= kMoveCheckFlag;
            } else {
                rm.flags = kRootDecided | kVerdictStalemate;
                rm.score = Search.drawValue[side];
            }
        } else if (IsRepetition(root, g_rootPly)) {
            rm.flags = kRootDecided | kVerdictRepetition;
            rm.score = Search.drawValue[side];
        } else if (root.reversible > 99) {
            rm.flags = kRootDecided | kVerdictFiftyMoves;
            rm.score = Search.drawValue[side];
        } else if (!TablebaseMoveScore(root, rm, rootReversible)) {
            rm.score = -Evaluate(root, 2, 128, -16384, 16384);
            rm.flags |= RootVerdictOf(root.undoTop->flags);
        }
        rm.previousScore = rm.score;
        UnmakeMove(root);
    }
    if (Root.count == 0)
        return false;
    if (Root.listedCount == 0) {
        // None of the listed moves can be played here: searching nothing would answer no move in a
        // position that has moves, so the list is set aside.
        return BuildRootMoves(root, nullptr, 0);
    }
    SortRootMoves(0);
    // The left-out moves stay behind every listed one, also behind a listed move scored as low.
    int kept = 0;
    for (int i = 0; i < Root.count; ++i)
        if (Root.moves[i].line[0]) {
            const RootMove t = Root.moves[i];
            for (int j = i; j > kept; --j)
                Root.moves[j] = Root.moves[j - 1];
            Root.moves[kept++] = t;
        }
    return true;
}

void SetTimeBudget(const GoLimits &limits, int side)
{
    timeman::Time.currentPly = int32_t(g_game.plyCount);
    timeman::Time.startMoveOffset = g_game.moveNumber;
    timeman::Time.sideToMove = uint8_t(side);
    Root.extension = 0;
    // A ponder search computes the budget of its clock too: it applies from the ponderhit on.
    const bool clock = (limits.mode == ModeTimed || limits.mode == ModePonder) && limits.time[side] >= 0
        && limits.movetime == 0 && limits.depth == 0;
    if (clock) {
        timeman::Time.timeControlMode = timeman::ModeClock;
        timeman::SetClockFromGo(
            limits.movesToGo, limits.time[side] > 0 ? limits.time[side] : 1, limits.inc[side]);
        timeman::UpdateTimeControl(side);
        timeman::Budget b
            = timeman::ClockBudget(int(timeman::Time.movesToGo[side]), timeman::Time.timeLeft[side],
                timeman::Time.increment, limits.ponderOption && limits.mode == ModeTimed,
                MainThread->settings.strengthLimit != 0, MainThread->settings.elo);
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

} // namespace

// A move with a fortress counter k reports its score k/8 of the way to the draw value, unless a
// mate is in sight.
int WithFortressScore(const RootMove &rm, int v, int score, int d)
{
    if (!FortressActive(d) || rm.fortressCounter <= 0 || IsMateScore(v) || IsMateScore(score))
        return score;
    const int draw = Search.drawValue[MainThread->position->pos.sideToMove];
    const int k = rm.fortressCounter < 8 ? rm.fortressCounter : 8;
    return draw + (v - draw) * (8 - k) / 8;
}

namespace {

// A result v of the move at root depth depth in iteration d: a score that grew by more than 1/128
// since its last measured one is progress and lowers the counter; anything else raises it.
void CountFortressResult(RootMove &rm, int v, int depth, int d)
{
    const int last = rm.fortressScore < 0 ? -rm.fortressScore : rm.fortressScore;
    const int now = v < 0 ? -v : v;
    if (now > last + last / 128) {
        if (rm.fortressCounter > 0)
            --rm.fortressCounter;
    } else {
        if (rm.fortressCounter < 8)
            ++rm.fortressCounter;
        rm.fortressIteration = d;
    }
    rm.fortressScore = v;
    rm.fortressDepth = depth;
    if (rm.fortressCounter > Root.fortressMaxCounter)
        Root.fortressMaxCounter = rm.fortressCounter;
}

} // namespace

void UpdateFortressCounter(RootMove &rm, int v, int d)
{
    if (FortressActive(d))
        CountFortressResult(rm, v, d - 1, d);
}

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
        // In the position the previous search expected, its final score is the better reference
        // until this search has caught up with its depth.
        const bool expected = Root.expectedPosition;
        const int r
            = expected && d < Root.previousIterations - 1 ? Root.previousFinalScore : Root.referenceScore;
        int64_t f
            = 128 * (Root.failLowInIteration ? 1 : 0) - 22 * int64_t(rm.score - r) - (expected ? 256 : 0);
        f = f + 768 < 4608 ? f + 768 : 4608;
        if (f < 512)
            f = 512;
        if (state == 6) {
            f += 256;
        } else if (expected && !Root.failLowInIteration && !Root.failHighInIteration) {
            f -= 4 * Root.stableIterations;
            if (f < 384)
                f = 384;
        }
        int64_t ext = target * (Root.instability + 8) * f / 4096 - target;
        if (ext > 8 * target)
            ext = 8 * target;
        Root.extension = int32_t(ext);
    }
    RefreshTimeLimit(d);
    timeman::CheckTimeAndInput(0);
    if (MainThread->settings.strengthLimit)
        Root.extension /= 2;
}

void PrepareRootChild(SearchPosition &pos, const RootMoveSearch &s, int d, int historyValue)
{
    UndoRecord &child = *pos.undoTop;
    child.depth = uint8_t(d > 255 ? 255 : d);
    const int hb = historyValue >> 7;
    child.historyByte = uint8_t(s.index == 0 ? 255 : (hb > 254 ? 254 : hb));
    child.parentMoveNumber = uint8_t(s.index > 255 ? 255 : s.index);
    // The move's own class and safety, as the first score of the move saw them.
    child.flags = WithMoveClass(child.flags, s.safe ? 1 : 0);
    if (s.rootBest)
        child.flags |= detail::kUndoHashMove;
    if (!s.nullWindow)
        child.flags = WithMoveClass(child.flags, 3);
    else if (s.rootBest)
        child.flags = WithMoveClass(child.flags, 2);
    FlagFreePassedPawnPush(pos, s.safe);
    if (s.research)
        child.flags = (child.flags & ~detail::kUndoResearchBits) | detail::kUndoResearch;
}

namespace {

// Searches a root move on pos, the root position of thread t, at depth d - 1 with the window; returns
// its score (meaningless when stopped). nodes is the move's node count: a move that has taken few of
// the search's nodes so far is tried one ply shallower first; it grows by every thread's nodes while
// the move is searched (helpers search parts of it at split points), or by t's own (ownNodes) while
// other threads search other root moves at the same time.
int SearchMoveAtRoot(SearchPosition &pos, ThreadBlock &t, const RootMoveSearch &s, uint64_t &nodes, int d,
    int alpha, int beta, bool ownNodes)
{
    const int historyValue = t.history[HistoryIndexOf(pos, s.move)];
    if (!MakeMove(pos, s.move)) {
        UnmakeMove(pos);
        return -8192;
    }
    PrepareRootChild(pos, s, d, historyValue);
    const uint64_t before = SearchNodesOfAllThreads();
    const uint64_t ownBefore = t.nodes;
    int v;
    if (IsRepetition(pos, g_rootPly)) {
        v = DrawScoreOf(pos, pos.undoTop->mover); // the draw as the root's side values it
        t.pv[2][0] = 0;
    } else if (d == 1) {
        v = -QuiescenceSearch(pos, 2, 0, -beta, -alpha, Root.nodeFlags, s.nullWindow ? -1 : 0);
    } else if (d - 1 < 3 || !s.nullWindow || s.rootBest || nodes * 8 >= before) {
        v = -SearchNode(pos, 2, d - 1, 0, -beta, -alpha, Root.nodeFlags, s.nullWindow ? -1 : 0);
    } else {
        pos.undoTop->flags |= detail::kUndoReduced;
        v = -SearchNode(pos, 2, d - 2, 0, -beta, -alpha, Root.nodeFlags, -1);
        pos.undoTop->flags &= ~detail::kUndoReduced;
        if (v > alpha && !Search.stopReason)
            v = -SearchNode(pos, 2, d - 1, 0, -beta, -alpha, Root.nodeFlags, -1);
    }
    nodes += ownNodes ? t.nodes - ownBefore : SearchNodesOfAllThreads() - before;
    UnmakeMove(pos);
    return v;
}

// Searches root move i at depth d - 1 with the window; returns its score (meaningless when stopped).
// research: it failed high in this visit and is searched again.
int SearchRootMove(SearchPosition &root, int i, int d, int alpha, int beta, bool nullWindow, bool research)
{
    RootMove &rm = Root.moves[i];
    const RootMoveSearch s {
        MoveCode(rm.line[0] & 0x7fff), i, (rm.flags & kRootBest) != 0, rm.safe, nullWindow, research};
    return SearchMoveAtRoot(root, *MainThread, s, rm.nodes, d, alpha, beta, false);
}

} // namespace

void MeasureFortress(SearchPosition &root, int i, int d)
{
    if (!FortressActive(d))
        return;
    RootMove &rm = Root.moves[i];
    const int p = rm.previousScore;
    const int draw = Search.drawValue[root.sideToMove];
    const int from = std::max(rm.fortressDepth + 1, d - Root.fortressMaxCounter);
    if ((p <= 191 && p >= -191) || IsMateScore(p) || p <= draw || from > d - 1) {
        UpdateFortressCounter(rm, p, d);
        return;
    }
    // The line and score of this iteration stand; the measurements only move the counter.
    const RootMoveSearch s {
        MoveCode(rm.line[0] & 0x7fff), i, (rm.flags & kRootBest) != 0, rm.safe, false, false};
    for (int depth = from; depth <= d - 1; ++depth) {
        int below = 8, above = 8;
        int v;
        for (;;) {
            const int a = std::max(p - below, -8192), b = std::min(p + above, 8192);
            uint64_t nodes = rm.nodes;
            v = SearchMoveAtRoot(root, *MainThread, s, nodes, depth + 1, a, b, false);
            if (Search.stopReason)
                return;
            if (v <= a && a > -8192)
                below *= 2;
            else if (v >= b && b < 8192)
                above *= 2;
            else
                break;
        }
        CountFortressResult(rm, v, depth, d);
    }
}

namespace {

// Root moves of a pass searched by the shared root: failed low against the best (taken over), or
// beat it (searched again by the main thread alone).
constexpr uint32_t kSharedFailLow = 0x100000;
constexpr uint32_t kSharedBeat = 0x200000;

// With several threads the root's later moves are shared once the pass has a result for its first
// move: every thread takes the next move, searches it with the null window at the bound (the best
// score so far, or alpha while every move failed low) and leaves its score. The main thread then
// searches the moves that beat the bound again, in the order of the list, as a single thread does:
// with the window and the bookkeeping of the root. The hand-out goes on meanwhile: a move that fails
// low against the old bound fails low against a new best too.
struct RootShare
{
    SpinLock lock;
    int d, bound;
    int count;
    int next; // under the lock, as the results
    struct Item
    {
        int index; // in the root list
        uint16_t line0; // the move as the root list has it
        bool searchedBefore;
        bool safe;
        uint64_t nodes;
        int value;
        bool done;
    } items[kMaxRootMoves];
};
RootShare g_share;

void SearchSharedRootMoves(SearchPosition &pos, void *context)
{
    RootShare &s = *static_cast<RootShare *>(context);
    ThreadBlock &t = CurrentSearchThread ? *CurrentSearchThread : *MainThread;
    const bool main = &t == MainThread;
    while (!t.stopFlag.load(std::memory_order_relaxed)) {
        s.lock.lock();
        const int k = s.next < s.count ? s.next++ : -1;
        s.lock.unlock();
        if (k < 0)
            break;
        RootShare::Item &item = s.items[k];
        if (main) {
            // "info currmove" follows the main thread's moves.
            Search.currMoveIndex = item.index;
            Search.currMove = item.line0;
            Search.currMoveFlagged = true;
        }
        uint64_t nodes = item.nodes;
        const RootMoveSearch search {
            MoveCode(item.line0 & 0x7fff), item.index, item.searchedBefore, item.safe, true, false};
        const int v = SearchMoveAtRoot(pos, t, search, nodes, s.d, s.bound, s.bound + 1, true);
        if (t.stopFlag.load())
            break;
        s.lock.lock();
        item.value = v;
        item.nodes = nodes;
        item.done = true;
        s.lock.unlock();
    }
}

// Shares the moves from index from on that this pass has not searched yet, with the null window at
// bound: the best score so far, or alpha while the moves before failed low (againstBest false); false
// when there was nothing to share or no helper. Takes the results over: a move that failed low gets
// its score as a single thread would give it (below alpha it counts among the failed-low moves); one
// that beat the bound is marked for the main thread to search again.
bool ShareRootMoves(SearchPosition &root, int from, int d, int bound, bool againstBest, int &failedLowScore)
{
    RootShare &s = g_share;
    s.count = 0;
    for (int i = from; i < Root.count; ++i) {
        const RootMove &rm = Root.moves[i];
        if (!(rm.flags & (kRootDecided | kSharedFailLow | kSharedBeat)))
            s.items[s.count++] = {i, rm.line[0], (rm.flags & kRootBest) != 0, rm.safe, rm.nodes, 0, false};
    }
    if (s.count < 2)
        return false;
    s.d = d;
    s.bound = bound;
    s.next = 0;
    if (!ShareWork(root, 1, d, SearchSharedRootMoves, &s))
        return false;
    for (int k = 0; k < s.count; ++k) {
        const RootShare::Item &item = s.items[k];
        RootMove &rm = Root.moves[item.index];
        rm.nodes = item.nodes;
        if (!item.done)
            continue;
        const int v = item.value;
        const int score = WithFortressScore(rm, v, WithTablebaseScore(rm, v), d);
        // A table score may lift a move that failed low above the best: it takes the lead the usual way.
        if (v > bound || (againstBest && score > bound)) {
            rm.flags |= kSharedBeat;
            continue;
        }
        rm.score = score;
        rm.previousScore = v;
        rm.flags |= kSharedFailLow;
        if (!againstBest) {
            rm.reportState = 2;
            if (v > failedLowScore)
                failedLowScore = v;
        }
    }
    return true;
}

// After a root move's search: its line i takes its place among the score-sorted lines. A move
// that becomes the first line is a change of mind, which weighs on the time of a clock search;
// the hard time limit follows from the first line.
void UpdateRootLines(int i, int place, int d)
{
    const RootMove moved = Root.moves[i];
    for (int k = i; k > place; --k)
        Root.moves[k] = Root.moves[k - 1];
    Root.moves[place] = moved;
    if (place != 0)
        return;
    if (i > 0) {
        Root.instability += 8 >> (Root.changesInIteration < 3 ? Root.changesInIteration : 3);
        ++Root.changesInIteration;
        Root.stableIterations = 0;
        Root.changeIteration = d;
    }
    UpdateExtension(Root.moves[0], 4, d);
}

// The best line moves to the front; reports it once progress output has started.
void NewBest(int index, int d)
{
    UpdateRootLines(index, 0, d);
    Report(Root.moves[0], 4);
}

// Every reported line with its own score and depth (several lines only), with the given selective
// depth (by default the largest of the threads).
void ReportLines(int selDepth = -1)
{
    if (!Search.progressStarted || Search.silent || !Io.printInfoLine)
        return;
    RefreshTotals();
    if (selDepth < 0)
        selDepth = int(DeepestSelectiveDepth());
    for (int k = 0; k < Root.lineCount; ++k) {
        const RootMove &rm = Root.moves[k];
        Io.printInfoLine(rm.line, k + 1, 4, (rm.flags & kRootNoScore) ? 9999 : rm.score, rm.iteration, selDepth);
    }
}

// A result of move i inside its window: the move takes its place among the lines.
void PlaceLine(int i, int d)
{
    const int last = Root.lineCount - 1;
    const int limit = i < last ? i : last;
    int place = limit;
    for (int k = 0; k < limit; ++k)
        if (Root.moves[k].score < Root.moves[i].score) {
            place = k;
            break;
        }
    UpdateRootLines(i, place, d);
    ReportLines();
}

// One pass with several lines: the first ones get exact scores in their own windows; once the last
// line has its score of this iteration, the other moves only have to beat it.
void MultiPvPass(SearchPosition &root, int d)
{
    bool nullMode = false;
    int bound = -8192;
    for (int i = 0; i < Root.count && Search.stopReason == 0; ++i) {
        RootMove &rm = Root.moves[i];
        if (!rm.line[0])
            continue; // left out by "searchmoves"
        if (rm.flags & kRootDecided) {
            // Mates and draws found before the search keep their scores and count as lines.
            if (!nullMode || rm.score > bound) {
                rm.iteration = d;
                PlaceLine(i, d);
            }
        } else {
            Search.currMoveIndex = i;
            Search.currMove = rm.line[0];
            Search.currMoveFlagged = true;
            int deltaLow = 11, deltaHigh = 11;
            int a = -8192, b = 8192;
            if (nullMode) {
                a = bound;
                b = bound + 1;
            } else if (d >= 5) {
                const int p = rm.previousScore;
                a = (p > -8181 ? p : -8181) - 11;
                b = (p < 8181 ? p : 8181) + 11;
            }
            bool exact = false;
            bool inside = false; // the exact score lies inside a window wider than the null one
            bool research = false;
            for (;;) {
                const int v = SearchRootMove(root, i, d, a, b, nullMode && b == a + 1, research);
                if (Search.stopReason)
                    break;
                rm.previousScore = v;
                rm.score = WithFortressScore(rm, v, WithTablebaseScore(rm, v), d);
                if (v >= b && b < 8192) {
                    MarkFailHigh(rm, d);
                    research = true;
                    b = v + deltaHigh < 8192 ? v + deltaHigh : 8192;
                    deltaHigh *= 2;
                    continue;
                }
                if (v <= a) {
                    if (nullMode || a <= -8192)
                        break;
                    rm.reportState = 2;
                    CutAfterReply(rm);
                    Root.failLowInIteration = true;
                    Root.trouble = Root.failHighInIteration ? 4 : 1;
                    UpdateExtension(rm, 2, d);
                    b = (a + b) / 2;
                    a = v - deltaLow > -8192 ? v - deltaLow : -8192;
                    deltaLow *= 2;
                    continue;
                }
                exact = true;
                inside = b > a + 1;
                break;
            }
            if (Search.stopReason)
                break;
            if (!exact && nullMode)
                continue;
            rm.flags |= kRootBest;
            rm.reportState = 4;
            rm.iteration = d;
            CopyChildLine(rm, rm.line[0]);
            if (inside)
                MeasureFortress(root, i, d);
            PlaceLine(i, d);
        }
        const RootMove &lastLine = Root.moves[Root.lineCount - 1];
        if (lastLine.iteration == d) {
            nullMode = true;
            bound = lastLine.previousScore;
        }
    }
}

int ExchangeValue(int kind)
{
    static const int values[7] = {0, 118, 384, 384, 590, 1152, 0};
    return kind >= 0 && kind < 7 ? values[kind] : 0;
}

} // namespace

void ShortenWhenDecided(const SearchPosition &root, int d, int share)
{
    if (Root.target == 238000000 || !Root.clearLead || d - 1 <= 5 || Root.changeIteration > 1
        || Root.count < 2)
        return;
    if (Root.moves[0].score < Root.secondScore + 64)
        return;
    const int64_t target = Root.target;
    int64_t ext = -target / 8;
    const MoveCode best = Root.moves[0].line[0];
    const GameHistoryEntry *last = g_game.top >= 1 ? &g_game.entries[g_game.top] : nullptr;
    if (last && (last->kinds & 15) && (best & kMoveCapture) && MoveTo(best) == MoveTo(last->move)
        && ExchangeValue(root.board[MoveTo(best)]) == ExchangeValue(last->kinds & 15))
        ext = -target / 2;
    if (Root.trouble) {
        ext /= 2;
    } else {
        if (share > 67)
            ext -= target / 8;
        if (Root.expectedPosition && last && Root.predictedReply
            && (last->move & 0x7fff) == (Root.predictedReply & 0x7fff))
            ext -= target / 4;
        const int diff = Root.bestScore - Root.previousFinalScore;
        if (diff > 32 || diff < -32)
            ext /= 2;
    }
    Root.extension = int32_t(ext);
}

namespace {

// The search mode is read afresh at every step: a ponderhit turns a ponder search into a timed one
// in the middle of an iteration.
void RunIterations(SearchPosition &root)
{
    for (int d = 1; Search.stopReason == 0; ++d) {
        // The iterations asked for are done: the search ends without a stop.
        if (d - 1 >= Root.depthLimit && Search.mode == ModeTimed)
            break;
        if (d - 1 > 120)
            break;
        const uint64_t nodesNow = SearchNodesOfAllThreads();
        const int share = int(Root.moves[0].nodes * 100 / (nodesNow - Root.previousIterationNodes + 1));
        Root.previousIterationNodes = nodesNow;
        Root.failLowInIteration = Root.failHighInIteration = false;
        if (d >= 2 && Search.mode == ModeTimed)
            ShortenWhenDecided(root, d, share);
        if (Search.mode == ModeTimed && Root.target != 238000000) {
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
        Root.runningIteration = d;
        Root.instability /= 2;
        Root.changesInIteration = 0;
        Root.trouble = 0;
        timeman::CheckTimeAndInput(0);
        if (Search.stopReason)
            break;
        if (Root.evalPlyBase >= 0)
            g_eval.evalPlyLimit = d + Root.evalPlyBase < kDefaultDepthLimit ? d + Root.evalPlyBase : kDefaultDepthLimit;
        if (Search.mode == ModeInfinite && d == 7 && Root.lineCount >= 2 && !Search.silent
            && timeman::Time.reportLevel >= 2)
            Search.progressStarted = true;
        if (Search.progressStarted && !Search.silent && Io.printDepthLine)
            Io.printDepthLine(d, int(DeepestSelectiveDepth()));
        // Analysis shows a line that the tables won or lost at the root in full, from the tables.
        if (Search.mode == ModeInfinite && d == 7 && Tablebases.nalimovMoves)
            for (int k = 0; k < Root.lineCount; ++k) {
                RootMove &rm = Root.moves[k];
                if ((rm.flags & (kRootTablebaseVerdict | 0xe00)) != (kRootTablebaseVerdict | kVerdictLost))
                    continue;
                MakeMove(root, rm.line[0] & 0x7fff);
                Tablebases.nalimovMoves(root, 1, rm.line, PlyArraySize);
                UnmakeMove(root);
            }

        int deltaHigh = 11;
        int alpha = -8192, beta = 8192;
        if (d >= 5) {
            const int p = Root.moves[0].previousScore;
            alpha = (p > -8181 ? p : -8181) - 11;
            beta = (p < 8181 ? p : 8181) + 11;
        }
        int aspirationAlpha = alpha;
        bool haveBest = false;
        int best = -8192;
        for (int i = 0; i < Root.count; ++i)
            Root.moves[i].flags &= ~kRootBest;
        if (Root.lineCount > 1)
            MultiPvPass(root, d);
        // One line: passes over the moves until one of them beats alpha. A first move that fails
        // low keeps its line and score while the others are tried against the same alpha; when
        // every move fails low the window is lowered and the pass starts again.
        int restartStep = 11;
        // Several threads share the later moves of a pass (one line, no weak play, deep enough).
        const bool shareRoot = Threads.inUse.load(std::memory_order_relaxed) >= 2 && Root.lineCount == 1
            && !Root.weakDelta && d - 1 >= MainThread->settings.minSplitDepth;
        for (bool pass = Root.lineCount == 1; pass && Search.stopReason == 0;) {
            pass = false;
            bool failedLow = false; // moves failed low in this pass before a best was found
            int failedLowScore = -8192; // the highest of their scores (upper bounds)
            for (int i = 0; shareRoot && i < Root.count; ++i)
                Root.moves[i].flags &= ~(kSharedFailLow | kSharedBeat);
            for (int i = 0; i < Root.count && Search.stopReason == 0; ++i) {
                RootMove &rm = Root.moves[i];
                if (rm.flags & kRootDecided) {
                    if (i == 0) {
                        // A decided first move (mate, stalemate, repetition) keeps its score.
                        best = rm.score;
                        haveBest = true;
                        if (best > alpha)
                            alpha = best < beta ? best : alpha;
                    }
                    continue;
                }
                if (shareRoot && (rm.flags & kSharedFailLow))
                    continue;
                // Once the first move has a result, the rest are shared: against the best, or against
                // alpha while every move so far failed low.
                if (shareRoot && (haveBest || (failedLow && alpha > -8192)) && !(rm.flags & kSharedBeat)
                    && ShareRootMoves(root, i, d, haveBest ? best : alpha, haveBest, failedLowScore)) {
                    if (Search.stopReason)
                        break;
                    if (rm.flags & kSharedFailLow)
                        continue;
                }
                Search.currMoveIndex = i;
                Search.currMove = rm.line[0];
                Search.currMoveFlagged = true;
                bool belowAlpha = false;
                bool searchedAgain = false; // failed high against the best, searched again
                bool research = false; // failed high in this visit
                int top = 0; // after a fail high: the upper bound of the search again, from the bar
                bool inside = false; // the last result lies inside a window wider than the null one
                for (;;) {
                    // After a fail low, a move only has to show that it beats alpha.
                    const bool beatAlpha = !haveBest && failedLow;
                    const int bar = haveBest ? best : alpha;
                    const bool nullWindow = !top && (haveBest || beatAlpha);
                    // Weak play needs real scores a little below the best, not just bounds.
                    const int a = top ? bar
                        : !haveBest   ? alpha
                        : Root.weakDelta ? aspirationAlpha - Root.weakDelta
                                         : best;
                    const int b = top ? top : haveBest ? best + 1 : beatAlpha ? alpha + 1 : beta;
                    const int v = SearchRootMove(root, i, d, a, b, nullWindow, research);
                    if (Search.stopReason)
                        break;
                    rm.score = WithFortressScore(rm, v, WithTablebaseScore(rm, v), d);
                    rm.previousScore = v;
                    inside = b > a + 1 && v > a && v < b;
                    // A later move that fails low in a full window (weak play, or after beating the
                    // best with the null window): an unsettled iteration, whose time is not cut much.
                    if (haveBest && b > a + 1 && v <= a)
                        Root.trouble += 4;
                    if (v >= b && b < 8192) {
                        // A fail high, shown and given time as one, and searched again above the bar:
                        // up to the aspiration beta the first time it beats the best, else a little
                        // above its score.
                        MarkFailHigh(rm, d);
                        Report(rm, 6);
                        research = true;
                        if (nullWindow && haveBest && v < beta && !searchedAgain) {
                            top = beta;
                        } else {
                            top = v + deltaHigh < 8192 ? v + deltaHigh : 8192;
                            deltaHigh *= 2;
                            if (b >= beta || v >= beta)
                                beta = top;
                        }
                        searchedAgain = searchedAgain || haveBest;
                        continue;
                    }
                    if (v <= alpha && !haveBest) {
                        rm.reportState = 2;
                        CutAfterReply(rm);
                        if (alpha <= -8192)
                            break;
                        if (!failedLow) {
                            Root.failLowInIteration = true;
                            Root.trouble = 1;
                            UpdateExtension(rm, 2, d);
                            Report(rm, 2);
                        }
                        failedLow = belowAlpha = true;
                        if (v > failedLowScore)
                            failedLowScore = v;
                    }
                    break;
                }
                if (Search.stopReason)
                    break;
                if (!belowAlpha && (!haveBest || rm.score > best)) {
                    rm.flags |= kRootBest;
                    rm.reportState = 4;
                    rm.iteration = d;
                    CopyChildLine(rm, rm.line[0]);
                    if (inside)
                        MeasureFortress(root, i, d);
                    best = rm.score;
                    haveBest = true;
                    if (best > alpha)
                        alpha = best;
                    NewBest(i, d);
                    deltaHigh = 11;
                } else if (searchedAgain && i >= 2) {
                    // Close behind the best: the next iteration tries it right after the best.
                    const RootMove moved = rm;
                    for (int k = i; k > 1; --k)
                        Root.moves[k] = Root.moves[k - 1];
                    Root.moves[1] = moved;
                }
            }
            if (!haveBest && failedLow && Search.stopReason == 0) {
                // Every move failed low: a lower window, wider at every restart.
                beta = (alpha + beta) / 2;
                alpha = failedLowScore - restartStep > -8192 ? failedLowScore - restartStep : -8192;
                aspirationAlpha = alpha;
                restartStep *= 2;
                pass = true;
                ++Root.passRestarts;
            }
        }
        if (Search.stopReason)
            break;
        Search.iterations = d;
        Root.bestScore = Root.moves[0].score;
        Root.referenceScore = Root.bestScore;
        ++Root.stableIterations;
        if (d <= 4 || Root.weakDelta)
            SortRootMoves(1);
        if (RootIterationHook)
            RootIterationHook(d);
        // The late iterations' range of best scores: a final score far outside it is learned.
        if (d <= 16) {
            Root.lowestBest = Root.highestBest = Root.bestScore;
        } else {
            Root.lowestBest = std::min(Root.lowestBest, Root.bestScore);
            Root.highestBest = std::max(Root.highestBest, Root.bestScore);
        }
        // How clearly the best move leads in the first iterations decides whether time may be saved.
        if (d <= 5 && Root.count > 1) {
            Root.secondScore = Root.moves[1].score;
            Root.clearLead = Root.bestScore >= Root.secondScore + 96;
        }
        // Every move decided (mates, draws): nothing left to search.
        bool allDecided = true;
        for (int i = 0; i < Root.count; ++i)
            allDecided = allDecided && (Root.moves[i].flags & kRootDecided);
        if (allDecided && d - 1 > 5) {
            StopAllThreads(StopAllDecided);
            break;
        }
        // "go mate N": a mate in N moves (2N - 1 plies) or fewer is proven.
        if (Root.mateMoves > 0 && Root.bestScore >= kMate - 2 * Root.mateMoves) {
            StopAllThreads(StopAllDecided);
            break;
        }
        CheckEarlyStop();
    }
}

// The iterations of a search; what is reported after them carries the depth of the last completed.
void Iterate(SearchPosition &root)
{
    RunIterations(root);
    Root.runningIteration = 0;
}

// The best line (or every line) as it stands, for the first progress output and after a ponderhit.
void PrintCurrentLines(int selDepth)
{
    RefreshTotals();
    if (Root.lineCount > 1) {
        ReportLines(selDepth);
        return;
    }
    const RootMove &rm = Root.moves[0];
    const bool bound = rm.reportState == 2 || rm.reportState == 6;
    if (Io.printInfoLine && !(bound && Search.analyseMode))
        Io.printInfoLine(rm.line, 0, rm.reportState ? rm.reportState : 3, rm.score, ReportedDepth(),
            selDepth);
}

// Position learning: a long full-strength search whose final score lies well away from what its
// late iterations thought is kept in the tables as a learned entry (saved to the learning file).
void LearnSurprisingResult(const SearchPosition &root, int side)
{
    if (Search.silent || Root.noLegalMove || Root.weakMoveChosen || !PositionLearningHook)
        return;
    if (MainThread->settings.strengthLimit || tt::Hash.sizeMb < 128 || Search.iterations <= 24)
        return;
    const RootMove &best = Root.moves[0];
    const int score = best.score;
    const int margin = std::max(63, std::abs(score) / 4);
    if (Root.highestBest - score <= margin && score - Root.lowestBest <= margin)
        return;
    if (!PositionLearningHook(int(root.ply)))
        return;
    const int age = std::clamp(best.iteration + 200 - int(root.ply), 0, 255);
    tt::StoreLearnEntry(side, uint32_t(root.key), uint32_t(root.key >> 32), score, best.iteration,
        uint16_t(best.line[0] & 0xfff), uint32_t(age));
}

} // namespace

void CheckEarlyStop()
{
    if (Search.mode != ModeTimed || timeman::Time.timeControlMode != timeman::ModeClock
        || Search.iterations < 12)
        return;
    // Only one move, or every other move loses by force.
    bool forced = true;
    for (int i = 1; i < Root.count; ++i)
        forced = forced && Root.moves[i].score < -7799;
    if (forced && timeman::ElapsedMs() + timeman::Time.offset > Root.target / 8)
        StopAllThreads(StopEarly);
}

void StartProgressOutput()
{
    if (Search.progressStarted || Search.silent || timeman::Time.reportLevel < 2 || Root.count == 0)
        return;
    if (timeman::ElapsedMs() < 501)
        return;
    Search.progressStarted = true;
    // Printed from a node of the main thread, with that thread's own selective depth.
    PrintCurrentLines(int(MainThread->selDepth));
}

void PonderHit()
{
    if (Search.mode != ModePonder)
        return;
    // The opponent played the move pondered on: the time spent so far was its thinking time, and
    // for this search a head start that the budget takes off.
    const int32_t pondered = timeman::ElapsedMs();
    timeman::RecordMoveTime(timeman::Time.opponentSide, timeman::Time.currentPly, -32768, 0, 0);
    timeman::Time.offset = pondered;
    Search.mode = ModeTimed;
    CheckEarlyStop();
    timeman::StampClocks();
    if (Search.progressStarted && !Search.silent && Root.count > 0) {
        PrintCurrentLines(int(DeepestSelectiveDepth()));
        if (Search.iterations >= 7 && Search.currMoveIndex < Root.count && Io.printCurrMove)
            Io.printCurrMove(Search.currMoveIndex + 1, Root.moves[Search.currMoveIndex].line[0]);
    }
    // The budget computed when pondering began applies from now on.
    if (Root.target != 238000000) {
        RefreshTimeLimit(Search.iterations + 1);
    } else {
        int32_t limit = Root.hardMax < Root.target ? Root.hardMax : Root.target;
        if (Root.movetime < limit)
            limit = Root.movetime;
        Root.timeLimit = limit;
        timeman::Time.hardLimit = limit;
    }
    timeman::CheckTimeAndInput(2);
}

int StartThinking(const GoLimits &limits)
{
    SearchPosition &root = MainThread->position->pos;
    const int side = root.sideToMove;
    // A fixed-time clock until the limits of the search give it its kind.
    timeman::ResetClockState(true, timeman::ModeFixed);
    timeman::Time.reportLevel = Search.silent ? 0 : 6;
    Search.stopReason = 0;
    Search.mode = limits.mode;
    Search.iterations = 0;
    Search.progressStarted = false;
    Search.currMoveFlagged = false;
    MainThread->stopFlag = 0;
    // Analysing, a draw is worth the same to White whoever is to move; in play the engine's side
    // values it as its option says and the opponent as the opposite.
    Search.analyseMode = limits.analyseMode;
    if (limits.mode == ModeInfinite || limits.analyseMode) {
        Search.drawValue[0] = limits.whiteDrawValue;
        Search.drawValue[1] = -limits.whiteDrawValue;
    } else {
        Search.drawValue[side] = limits.drawValue;
        Search.drawValue[side ^ 1] = -limits.drawValue;
    }
    const bool analysis = limits.analyseMode;
    ChooseKingTable(root);
    g_eval.evalPlyLimit = kDefaultDepthLimit;
    // Playing style: the side to move when aggressive, its opponent when solid, weighs its own
    // threatened pieces and its king safety less.
    if (limits.playingStyle == 1 || limits.playingStyle == 2) {
        const int styled = limits.playingStyle == 1 ? side : side ^ 1;
        g_eval.pieceThreatShift[styled] = 6;
        g_eval.threatShift[styled] = 7;
        g_eval.styleSide = styled + 1;
    }
    for (uint32_t &word : g_optionBits)
        word = limits.avoidDraw ? word | kOptionAvoidDraw : word & ~kOptionAvoidDraw;
    Root.nodeFlags = limits.noNullMove ? kNoNullMove : 0;
    MainThread->settings.swindleMode = 0;
    root.positionalMax[0] = root.positionalMax[1] = 100;
    root.positionalMin[0] = root.positionalMin[1] = -100;
    static bool previousWasAnalysis = false;
    if (root.key != tt::Hash.lastSearchKey) {
        tt::AdvanceAge(analysis, previousWasAnalysis);
        tt::Hash.lastSearchKey = root.key;
    }
    previousWasAnalysis = analysis;
    tt::Hash.enabled = true;
    if (!limits.retainHash)
        ResetHistories();
    MainThread->settings.combinations = limits.combinations ? 1 : 0;
    PrepareThreadForSearch(root);
    g_rootPly = int(root.ply);

    Root.noLegalMove = false;
    Root.passRestarts = 0;
    Root.fortressTest = limits.mode == ModeInfinite && limits.detectFortress;
    Root.fortressMaxCounter = 0;
    Root.lineCount = 1;
    Root.stableIterations = 0;
    Root.changeIteration = 0;
    Root.trouble = 0;
    Root.clearLead = false;
    Root.secondScore = 0;
    Root.weakMoveChosen = false;
    Root.mateMoves = limits.mate > 0 ? limits.mate : 0;
    timeman::Time.nodeLimit = limits.nodes;
    const SearchSettings &settings = MainThread->settings;
    Root.weakDelta = settings.strengthLimit && settings.elo <= 1199 && limits.mode == ModeTimed
        ? WeakPlayDelta(settings.elo)
        : 0;
    Root.evalPlyBase = !settings.strengthLimit || settings.elo > 2299 ? -1
        : settings.elo > 1299                                       ? (settings.elo - 1200) / 100
                                                                    : 0;
    // The game went on from the previous timed search's root by the move it played and one reply.
    Root.expectedPosition = false;
    if (root.ply >= 2 && g_game.top >= 2) {
        const GameHistoryEntry &before = g_game.entries[g_game.top - 1];
        const uint64_t key = uint64_t(before.keyLow) | uint64_t(before.keyHigh) << 32;
        Root.expectedPosition = key == Root.previousRootKey && key != 0;
    }
    SetTimeBudget(limits, side);
    timeman::CheckTimeAndInput(1);
    Search.rootMoveCount = 0;
    static uint16_t emptyLine[1] = {0};
    ProbeRootTablebases(root);
    if (!BuildRootMoves(root, limits.searchMoves, limits.searchMoveCount)) {
        Root.noLegalMove = true;
        Root.rootScore = InCheck(root) ? -8192 : Search.drawValue[side];
        // A "stop" already read at the start is kept: analysis waits for it and would wait again.
        if (Search.stopReason != StopCommand)
            StopAllThreads(StopNoLegalMove);
    } else {
        Search.rootMoveCount = Root.count;
        const int wanted = settings.multiPv > 1 ? settings.multiPv : 1;
        Root.lineCount = wanted < Root.listedCount ? wanted : Root.listedCount;
        if (g_rootTb.nalimov) {
            Root.rootScore = g_rootTb.nalimovScore;
        } else {
            // A Syzygy root score stands only where the evaluation gives the root a verdict.
            const int syzygyScore = Root.rootScore;
            Root.rootScore = Evaluate(root, 1, 128, -16384, 16384);
            if (g_rootTb.syzygy && (root.undoTop->flags & kVerdictMask))
                Root.rootScore = syzygyScore;
        }
        // Swindle: a side ahead in material in a position the evaluation calls drawish plays on
        // (tablebase draws are not taken, draws score the material) when it has time to.
        MainThread->settings.swindleMode = limits.swindle && limits.mode != ModeInfinite
            && root.valueSum[side] >= root.valueSum[side ^ 1] + 128 && (root.undoTop->flags & kVerdictDraw)
            && Root.hardMax >= 31;
        DropContradictedNalimov(root);
        FilterTablebaseMoves(Root.lineCount);
        // The helpers search with the settings of this search, tablebase limits included.
        MainThread->settings.minSplitDepth = kMinSplitDepth;
        MainThread->settings.minSplitNodes = kMinSplitNodes;
        ClearSplitSetup();
        for (int i = 1; i < Threads.created; ++i)
            if (Threads.blocks[i] && Threads.blocks[i] != MainThread) {
                Threads.blocks[i]->settings = MainThread->settings;
                Threads.blocks[i]->nalimovHits = Threads.blocks[i]->syzygyHits = 0;
            }
        Root.referenceScore = Root.rootScore;
        Root.instability = Root.changesInIteration = 0;
        Root.averageShare = 0;
        Root.previousIterationNodes = 0;
        // The book answers a search that is to play a move, not analysis or pondering.
        const MoveCode book
            = BookMoveHook && !Search.silent && limits.mode == ModeTimed ? BookMoveHook(side) : kNoMove;
        int at = 0;
        while (book && at < Root.count && (Root.moves[at].line[0] & 0x7fff) != (book & 0x7fff))
            ++at;
        if (book && at < Root.count) {
            // A book move is played without a search: it goes first with no continuation.
            RootMove chosen = Root.moves[at];
            for (int j = at; j > 0; --j)
                Root.moves[j] = Root.moves[j - 1];
            chosen.line[0] = book;
            chosen.line[1] = 0;
            Root.moves[0] = chosen;
            StopAllThreads(StopBookMove);
        } else {
            if (RootIterationHook)
                RootIterationHook(0);
            Iterate(root);
        }
    }

    // Under a low strength limit a searched (not a book) move may give way to a weaker one.
    if (!Root.noLegalMove && Root.weakDelta && Search.stopReason != StopBookMove
        && !(Root.moves[0].flags & kRootBookMove)) {
        // It chooses among the moves "searchmoves" allowed, which stand first.
        const int all = Root.count;
        Root.count = Root.listedCount;
        RefreshTotals(); // a weaker move is reported with the figures of this search
        Root.weakMoveChosen
            = ChooseWeakMove(root, settings.elo, uint32_t(time(nullptr)), timeman::ElapsedMs());
        Root.count = all;
    }

    LearnSurprisingResult(root, side);

    // Final line when no progress output was shown during the search (a weaker move chosen after
    // it has been reported already).
    if (!Search.silent && !Search.progressStarted && !Root.weakMoveChosen && Io.printInfoLine) {
        RefreshTotals();
        const int selDepth = int(DeepestSelectiveDepth());
        if (Root.noLegalMove)
            Io.printInfoLine(emptyLine, 0, 3, Root.rootScore, Search.iterations, selDepth);
        else if (Root.lineCount > 1)
            for (int k = 0; k < Root.lineCount; ++k)
                Io.printInfoLine(Root.moves[k].line, k + 1, 4,
                    (Root.moves[k].flags & kRootNoScore) ? 9999 : Root.moves[k].score, Search.iterations, selDepth);
        else
            Io.printInfoLine(Root.moves[0].line, 0, 3, Root.moves[0].score, Search.iterations, selDepth);
    }
    if (!Root.noLegalMove && Search.mode != ModePonder) {
        Root.predictedReply = Root.moves[0].line[1];
        Root.previousFinalScore = Root.moves[0].score;
        Root.previousIterations = Search.iterations;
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
        // A book move is flagged for book learning besides the searched flag.
        timeman::RecordMoveTime(side, timeman::Time.currentPly + 1, Root.moves[0].score, SearchNodesOfAllThreads(),
            reason == StopBookMove ? kGameFlagSearched | kGameFlagBookMove : kGameFlagSearched);
    }
    if (Search.mode == ModeTimed) {
        Search.mode = ModeIdleAfterTimed;
        Root.previousRootKey = root.key;
    } else
        Search.mode = reason < StopFinal ? 2 : 1;
    return reason;
}

} // namespace engine

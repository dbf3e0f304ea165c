// The game printers; see annotation.h.
#include "annotation.h"

#include "analysisdriver.h"
#include "commandloop.h"
#include "expertbook.h"
#include "helpercache.h"
#include "helperstate.h"
#include "merits.h"
#include "movetext.h"
#include "requestgame.h"
#include "strengthscale.h"

#include "say.h"
#include "state.h"
#include "tt.h"

#include <cstdio>

namespace helper {

namespace {

// Limits of one request's searches.
struct WalkLimits
{
    // Kept at or below 200,000,000 by LimitsOf, so eight times this value, as the searches pass it
    // on, is at most 1,600,000,000.
    int64_t time; // T, ms per position
    int cacheTime; // L: a cached result at least this long answers (0: none)
    int cacheDepth; // D: a cached result at least this deep answers (0: none)
};

// A nonzero elo takes precedence over time: the time then comes from TimeOfElo and the helper's
// speed figure, and the time argument is ignored.
WalkLimits LimitsOf(int elo, int time, int depth)
{
    WalkLimits w;
    w.time = elo ? int64_t(TimeOfElo(elo, Helper.speedFigure)) : time;
    if (w.time > 200000000)
        w.time = 200000000;
    // Cache entries hold their time in 16 bits, so the demand stops at 65535 too. Without the cap
    // a request of 70000 ms could not be met by any entry.
    w.cacheTime = int(w.time < 65535 ? w.time : 65535);
    // Depths 1 to 7 all become 7, the same floor that SetWalkClock gives the search. Zero stays
    // zero and turns the depth test of the cache off.
    w.cacheDepth = depth ? (depth < 8 ? 7 : depth) : 0;
    return w;
}

// The clock of the searches: a depth when the request gave one, else about T per position.
void SetWalkClock(int depth)
{
    Analysis.walk.fixedDepth = depth != 0;
    Analysis.walk.depthLimit = depth < 8 ? 7 : depth > 120 ? 120 : depth;
}

// Saturates where a plain cast would wrap: 40000 becomes 32767 and not -25536, so a large score
// keeps its sign.
int16_t Clamp16(int v)
{
    return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

int SideToMove()
{
    return engine::RootPosition().sideToMove;
}

// The position's result into its game entry: from the cache when a long or deep enough search is
// there, else from a search that is then cached. False when the request was aborted.
bool SearchPosition(int k, const WalkLimits &w, bool depthByIterations)
{
    // Side and keys are read from the root position, so the caller must have gone to position k
    // first; k itself only selects the game entry to fill.
    const int side = SideToMove();
    const uint32_t keyA = RootKeyA(), keyB = RootKeyB();
    PositionResult &result = Game.results[k];
    HelperCacheEntry *bucket = CacheBucket(side, keyB);
    for (int i = 0; i < 4; ++i) {
        const HelperCacheEntry &e = bucket[i];
        if (e.keyA != keyA || e.keyB != keyB)
            continue;
        // Either test is enough, and a limit of 0 switches its own test off. With T = 300 and no
        // depth, an entry of 340 ms answers whatever its depth.
        if ((w.cacheTime && e.time >= w.cacheTime) || (w.cacheDepth && e.depth >= w.cacheDepth)) {
            result.reply = e.move;
            // The cached score is already in White's view, because the store below takes it from
            // result.score after the sign change. Turning it again here would flip Black's
            // positions.
            result.score = e.score;
            result.time = e.time;
            result.depth = e.depth;
            result.comp = e.comp;
            return true;
        }
    }
    // Eight moves to go with eight times T on the clock and no increment, so that the clock
    // formula comes to about T for this one position.
    AnalysePosition(side, kModeGameWalk, Helper.searchOptions, Helper.optionFlags, 8, 8 * w.time, 0);
    // Leaves before anything is stored, so the unfinished search reaches neither the game entry
    // nor the cache.
    if (Helper.requestState == kRequestAborted)
        return false;
    const AnalysisResult &a = Analysis.last;
    const int white = side == engine::kWhite ? a.bestScore : -a.bestScore;
    result.score = Clamp16(white);
    result.reply = a.bestMove;
    result.time = uint32_t(a.elapsed < 0 ? 0 : a.elapsed);
    result.comp = uint8_t(a.complexity);
    result.depth = uint8_t(depthByIterations ? a.iterations : a.bestDepth);

    // The entry of the position, else the shallowest (the first counting as at most 128 deep).
    int target = -1;
    for (int i = 0; i < 4 && target < 0; ++i)
        if (bucket[i].keyA == keyA && bucket[i].keyB == keyB)
            target = i;
    // The position is not in the bucket yet. Depths 20, 12, 15, 12 pick slot 1, since only a
    // strictly lower depth moves the choice; depths 200, 150, 130, 140 pick slot 0, none of them
    // being below 128.
    if (target < 0) {
        target = 0;
        int lowest = bucket[0].depth < 128 ? bucket[0].depth : 128;
        for (int i = 1; i < 4; ++i)
            if (bucket[i].depth < lowest) {
                lowest = bucket[i].depth;
                target = i;
            }
    }
    HelperCacheEntry &e = bucket[target];
    e.keyA = keyA;
    e.keyB = keyB;
    e.move = a.bestMove;
    e.score = result.score;
    e.comp = result.comp;
    // Holds the iteration count whatever depthByIterations says; this is the figure that
    // cacheDepth is compared with on a later visit.
    e.depth = uint8_t(a.iterations);
    // A search that ended early is credited with the full T. With T = 300 and 120 ms used, 300 is
    // stored, so the same request finds it next time; a search of 340 ms stores 340.
    const int64_t kept = a.elapsed > w.cacheTime ? a.elapsed : w.time;
    e.time = uint16_t(kept < 0 ? 0 : kept > 65535 ? 65535 : kept);
    return true;
}

// Lines waiting between two positions are handled; false when one aborted the request.
bool HandleWaitingInput()
{
    // The command loop may change requestState, which is why the state is read only after it
    // returns.
    if (HelperInputAvailable())
        HelperCommandLoop();
    return Helper.requestState != kRequestAborted;
}

// The searches from the last position back to the first.
bool WalkBackward(const WalkLimits &w, bool depthByIterations)
{
    // Count moves make count + 1 positions, so the walk starts at Game.count itself. On success
    // the root is left at position 0, which PrintAnnotationLine needs when it reads the side that
    // moved first.
    for (int k = Game.count; k >= 0; --k) {
        GoToPosition(k);
        if (!SearchPosition(k, w, depthByIterations))
            return false;
        if (k > 0 && !HandleWaitingInput())
            return false;
    }
    return true;
}

// Position k is shown with the move that led to it, moves[k - 1]. The first position has none and
// prints "----".
void MoveTextOf(int k, char *out)
{
    if (k == 0) {
        out[0] = out[1] = out[2] = out[3] = '-';
        out[4] = '\0';
        return;
    }
    PlainMoveText(Game.moves[k - 1], out);
}

// Runs the printer with the input level of a game walk, restoring the caller's afterwards.
struct PollingScope
{
    // Initialised before the constructor body runs, so it holds the caller's level. The destructor
    // puts that back on the early returns of the printers too.
    int saved = Helper.inputPolling;
    PollingScope() { Helper.inputPolling = 1; }
    ~PollingScope() { Helper.inputPolling = saved; }
};

// One line per position of a request still running: its move, the result, with or without comp.
void PrintPositionLines(bool withComplexity)
{
    if (Helper.requestState != kRequestRunning)
        return;
    for (int k = 0; k <= Game.count; ++k) {
        const PositionResult &r = Game.results[k];
        char move[8], reply[8], score[32], comp[16] = "";
        MoveTextOf(k, move);
        GameScoreText(r.score, score, sizeof score);
        if (withComplexity)
            std::snprintf(comp, sizeof comp, " comp %d", r.comp);
        engine::SayLine(
            "%s depth %d time %u score %s%s resp %s", move, r.depth, r.time, score, comp, PlainMoveText(r.reply, reply));
    }
}

// Called at position 0 before the forward walks, as the current root's key is handed to the
// clearing call.
void ClearSearchTables()
{
    engine::tt::ClearHash(true, engine::RootPosition().key);
}

} // namespace

void GameScoreText(int score, char *out, size_t size)
{
    // The two ranges cannot meet: 7799 is the largest ordinary score and prints 6092, while 7800
    // already prints 32375.
    if (score >= 7800)
        std::snprintf(out, size, "cp %d", score + 24575);
    else if (score <= -7800)
        std::snprintf(out, size, "cp %d", score - 24575);
    else
        std::snprintf(out, size, "cp %d", score * 100 / 128);
}

int EvalValue(int score)
{
    return score > 7799 || score < -7799 ? score : score * 100 / 128;
}

const char *AnnotationSymbol(int kind, unsigned move, unsigned deepBest, unsigned quickBest, bool whiteMoved,
    int deepScore, int quickScore)
{
    // Only the low 12 bits are compared, so two codes that differ merely in higher bits, such as
    // the check bit, count as the same move.
    move &= 0xfff;
    deepBest &= 0xfff;
    quickBest &= 0xfff;
    // How much better the deep search likes the position than the quick one, seen by the side that
    // moved. After a Black move with quick 40 and deep -10 the gain is 50.
    const int gain = whiteMoved ? deepScore - quickScore : quickScore - deepScore;
    // With 128 units to a pawn, praise needs a gain above a quarter pawn (32). An obvious move
    // skips this branch and, being the deep best, also fails the test below, so it gets no symbol.
    if (kind != kKindObvious && move == deepBest) {
        if (gain <= 32)
            return "";
        return kind == kKindPieceSacrifice && move != quickBest ? " !! " : " ! ";
    }
    // Blame needs a move that neither pass chose and a loss of more than half a pawn: -65 earns
    // the mark, -64 does not.
    if (move != deepBest && move != quickBest && gain < -64)
        return " ? ";
    return "";
}

void PrintResponseLine(int elo, int time, int depth)
{
    PollingScope polling;
    const WalkLimits w = LimitsOf(elo, time, depth);
    SetWalkClock(depth);
    if (WalkBackward(w, true))
        PrintPositionLines(false);
}

void PrintComparisonLine(int elo, int time, int depth)
{
    PollingScope polling;
    const WalkLimits w = LimitsOf(elo, time, depth);
    SetWalkClock(depth);
    GoToPosition(0);
    ClearSearchTables();
    // Walks forward, unlike the response printer, and passes false so that a fresh search reports
    // the depth of its best line and not its iteration count.
    for (int k = 0; k <= Game.count; ++k) {
        GoToPosition(k);
        if (!SearchPosition(k, w, false))
            return;
        if (k < Game.count && !HandleWaitingInput())
            return;
    }
    PrintPositionLines(true);
}

void PrintAnnotationLine(int elo, int time, int depth)
{
    PollingScope polling;
    // These arrays outlive the call, but the quick pass writes each entry up to Game.count that
    // the printing loop reads, so no value from an earlier game shows through.
    static int quickEval[kMaxGameMoves + 2];
    static engine::MoveCode quickBest[kMaxGameMoves + 2];
    static uint8_t kinds[kMaxGameMoves + 2];
    const WalkLimits w = LimitsOf(elo, time, depth);

    // Quick pass: every move classed by a short search of the position before it.
    GoToPosition(0);
    ClearSearchTables();
    // The quick pass runs to a fixed depth of 9 and calls the driver directly. It therefore
    // neither reads nor fills the helper cache, even when the deep pass is answered from there.
    Analysis.walk.fixedDepth = true;
    Analysis.walk.depthLimit = 9;
    kinds[0] = kKindObvious;
    for (int k = 0; k <= Game.count; ++k) {
        GoToPosition(k);
        const int side = SideToMove();
        // The last position has no following move; the 0 also keeps the book from being probed
        // there.
        const engine::MoveCode next = k < Game.count ? Game.moves[k] : 0;
        const int x = ExpertTables.ready && next ? ProbeExpertBook(side, RootKeyA(), RootKeyB(), next) : 0;
        AnalysePosition(side, kModeGameWalk, Helper.searchOptions, Helper.optionFlags, 8, 2000, 0);
        if (Helper.requestState == kRequestAborted)
            return;
        const AnalysisResult &a = Analysis.last;
        PositionResult &r = Game.results[k];
        const int white = side == engine::kWhite ? a.bestScore : -a.bestScore;
        r.score = Clamp16(white);
        r.reply = a.bestMove;
        r.time = uint32_t(a.elapsed < 0 ? 0 : a.elapsed);
        r.comp = uint8_t(a.complexity);
        r.depth = uint8_t(a.bestDepth);
        // The deep pass overwrites Game.results, so the quick score and best move are copied to
        // arrays of their own for the later comparison.
        quickEval[k] = white;
        if (k < Game.count) {
            // Stored at k + 1, the position after the move, so that quickBest, kinds and the
            // printed move share one index.
            quickBest[k + 1] = a.bestMove;
            int kind = kKindObvious;
            if ((next & 0x7fff) == engine::kNullMove) {
                kind = kKindBad;
            } else if (const LineNote *note = NoteOf(next)) {
                // The book outranks the sacrifice classes, but only for a move that has a note. A
                // move without one stays obvious and does not get the flag.
                if (x > 3) {
                    kind = kKindBook;
                } else {
                    kind = LineKind(note->safeMove, note->obvious, note->exchangeBalance);
                    if (kind == kKindObvious)
                        Game.results[k + 1].moveFlags |= kMoveObvious;
                }
            }
            kinds[k + 1] = uint8_t(kind);
            if (!HandleWaitingInput())
                return;
        }
    }

    // Deep pass, from the last position back.
    SetWalkClock(depth);
    if (Helper.requestState != kRequestRunning || !WalkBackward(w, false))
        return;
    if (Helper.requestState != kRequestRunning)
        return;
    const int firstSide = engine::RootPosition().sideToMove;
    for (int k = 0; k <= Game.count; ++k) {
        const PositionResult &r = Game.results[k];
        char move[8], reply[8], eval[32], score[32];
        MoveTextOf(k, move);
        GameScoreText(quickEval[k], eval, sizeof eval);
        GameScoreText(r.score, score, sizeof score);
        const int kind = kinds[k];
        const char *symbol = "";
        if (k > 0) {
            // The root is back at position 0, so move 1 belongs to firstSide and the sides
            // alternate from there. The parity test relies on the two sides being numbered 0 and
            // 1.
            const bool whiteMoved = ((firstSide + k - 1) & 1) == engine::kWhite;
            symbol = AnnotationSymbol(
                kind, Game.moves[k - 1], Game.results[k - 1].reply, quickBest[k], whiteMoved, r.score, quickEval[k]);
        }
        // The complexity of an obvious move is shown at an eighth, so 80 prints as 10;
        // Game.results keeps the full figure.
        engine::SayLine("%s depth %d time %u eval %s score %s comp %d resp %s%s %s", move, r.depth, r.time, eval,
            score, kind == kKindObvious ? r.comp / 8 : r.comp, PlainMoveText(r.reply, reply), symbol,
            KindWord(kind));
    }
}

void PrintEvalLine(int elo, int time, int depth)
{
    const WalkLimits w = LimitsOf(elo, time, depth);
    SetWalkClock(depth);
    const int side = SideToMove();
    // Evaluates the root as it stands, without the cache, and with at least 100 ms in the time
    // figure, so a request with time 0 still gets a usable clock.
    AnalysePosition(side, kModeGameWalk, Helper.searchOptions, Helper.optionFlags, 8, 8 * (w.time > 100 ? w.time : 100), 0);
    const int score = Analysis.last.bestScore;
    engine::SayLine("eval %d", EvalValue(side == engine::kWhite ? score : -score));
}

} // namespace helper

// The analysis driver; see analysisdriver.h.
#include "analysisdriver.h"

#include "commandloop.h"
#include "helperstate.h"
#include "localbook.h"
#include "merits.h"
#include "requestgame.h"

#include "enginefiles.h"
#include "makemove.h"
#include "movegen.h"
#include "ordering.h"
#include "say.h"
#include "searchio.h"
#include "searchstate.h"
#include "state.h"
#include "tables.h"
#include "timemanager.h"
#include "ucioutput.h"

#include <cstdio>
#include <cstring>

namespace helper {

AnalysisState Analysis;

namespace {

using engine::Root;
using engine::RootMove;

// Set at the start of each AnalysePosition() call; ChoiceWeight() reads from it which weighting
// applies.
uint32_t g_searchOptions;
// The generator of the book-move choice: r = r x kChoiceMultiplier + 1.
constexpr uint32_t kChoiceMultiplier = 0x139420c5u;

// The exact pass comes first because promotions to different pieces share their squares; the
// second pass would return the first of them. The top bit is left out on both sides, as notes are
// stored without it. Null means that the move has no note.
LineNote *MutableNote(engine::MoveCode move)
{
    move &= 0x7fff;
    for (int i = 0; i < Analysis.noteCount; ++i)
        if (Analysis.notes[i].move == move)
            return &Analysis.notes[i];
    // A move from outside the search (a game's move) may carry other kind bits: its squares decide.
    for (int i = 0; i < Analysis.noteCount; ++i)
        if ((Analysis.notes[i].move & engine::kMoveSquaresMask) == (move & engine::kMoveSquaresMask))
            return &Analysis.notes[i];
    return nullptr;
}

// The first move of a root line without its top bit. Zero marks an entry without a line, which the
// callers skip.
engine::MoveCode LineMove(const RootMove &rm)
{
    return rm.line[0] & 0x7fff;
}

// The pre-scan of a root move: material won (promotion included) less the material the exchange
// table expects the mover to lose on the move's square; a discovered check or a capture of a piece
// worth at least the mover, or a move that risks nothing, is no sacrifice.
LineNote ScanRootMove(engine::SearchPosition &root, engine::MoveCode move)
{
    using namespace engine;
    LineNote note {};
    note.move = move;
    const int side = root.sideToMove;
    const int from = MoveFrom(move), to = MoveTo(move);
    const uint16_t kind = MoveKind(move);
    int captured = 0;
    // The captured pawn does not stand on the target square, so the board lookup below would miss
    // it.
    if (kind == kMoveEnPassant)
        captured = g_pieceValue[kPawn];
    else if (kind != kMoveCastle && root.board[to] != kEmpty && root.colour[to] != side)
        captured = g_pieceValue[root.board[to]];
    int gain = captured;
    if (IsPromotion(move))
        gain += g_pieceValue[PromotionKind(move)] - g_pieceValue[kPawn];
    const int loss = kind == kMoveCastle ? 0 : ExpectedLoss(root, side, move, false);
    // The loss is added, so it counts as a negative number. A piece worth 500 that takes one worth
    // 300 at an expected loss of -500 has a balance of -200: a sacrifice, unless it discovers a
    // check. A piece worth 100 with the same balance is still safe, as it takes at least its own
    // value.
    int balance = gain + loss;
    // Clamped to the range of int16_t before the narrowing cast.
    balance = balance < -32768 ? -32768 : balance > 32767 ? 32767 : balance;
    note.exchangeBalance = int16_t(balance);
    // Read before the move is made, while the piece still stands on its starting square.
    const int movedValue = g_pieceValue[root.board[from]];
    bool discovered = false;
    // UnmakeMove() follows even when MakeMove() reports failure, so the root position is restored
    // on both paths.
    if (MakeMove(root, move)) {
        const int enemyKing = KingSquare(root, side ^ 1);
        // The mover's pieces that attack the enemy king, one bit per slot. Without the bit of the
        // piece that has just moved, a remaining bit means that another piece gives check.
        const uint32_t checkers = root.attacks[side][enemyKing].direct & kAttackSlotMask;
        discovered = (checkers & ~uint32_t(root.squareSlot[to])) != 0;
    }
    UnmakeMove(root);
    note.safeMove = discovered || movedValue <= captured || balance >= 0;
    return note;
}

// Rebuilds the notes at iteration 0, before the other steps look them up. The book lists must be
// complete by then: a move whose squares match a book entry takes over its class, other moves keep
// the note's initial one.
void PrepareNotes()
{
    engine::SearchPosition &root = engine::RootPosition();
    Analysis.noteCount = 0;
    for (int i = 0; i < Root.count; ++i) {
        const engine::MoveCode move = LineMove(Root.moves[i]);
        if (!move)
            continue;
        LineNote note = ScanRootMove(root, move);
        for (int b = 0; b < Analysis.bookCount; ++b)
            if (Analysis.bookMoves[b] == (move & engine::kMoveSquaresMask))
                note.meritClass = Analysis.bookClasses[b];
        Analysis.notes[Analysis.noteCount++] = note;
    }
    // Starting point for TrackComplexity(), which compares each iteration with the one before.
    Analysis.lastBest = LineMove(Root.moves[0]);
    Analysis.lastBestScore = Root.moves[0].score;
    Analysis.complexity = 0;
}

// Indices of the root lines (moves left out by "searchmoves" have none), best score first; equal
// scores keep their order.
int SortedLines(int *order, int limit)
{
    // The limit applies before the sort: it cuts off the later entries of the root list, not the
    // lowest scores.
    int n = 0;
    for (int i = 0; i < Root.count && n < limit; ++i)
        if (LineMove(Root.moves[i]))
            order[n++] = i;
    for (int i = 0; i < n; ++i) {
        int best = i;
        for (int j = i + 1; j < n; ++j)
            if (Root.moves[order[j]].score > Root.moves[order[best]].score)
                best = j;
        const int t = order[i];
        order[i] = order[best];
        order[best] = t;
    }
    return n;
}

// The obvious lines of an early iteration: the best safe line, and the safe lines close to it.
void MarkObviousLines()
{
    int order[engine::kMaxRootMoves];
    const int n = SortedLines(order, engine::kMaxRootMoves);
    // A single line is obvious even when it is a sacrifice; without lines there is nothing to
    // mark.
    if (n < 2) {
        if (n == 1)
            if (LineNote *note = MutableNote(LineMove(Root.moves[order[0]])))
                note->obvious = true;
        return;
    }
    // The value -9999 means that no safe line has been found yet. With a reference of 50, a safe
    // line at 31 is marked, one at 25 only if its exchange balance is not negative, and one at 19
    // not at all.
    int reference = -9999;
    // The lowest line is not looked at, so of two lines only the better can be marked. Marks are
    // only set here, never cleared, and so add up over the iterations.
    for (int k = 0; k < n - 1; ++k) {
        const RootMove &rm = Root.moves[order[k]];
        LineNote *note = MutableNote(LineMove(rm));
        if (!note || !note->safeMove)
            continue;
        if (reference == -9999) {
            reference = rm.score;
            note->obvious = true;
        } else if (rm.score > reference - 20 || (note->exchangeBalance >= 0 && rm.score > reference - 31)) {
            note->obvious = true;
        }
    }
}

// A move that gives material up is no sacrifice when the expected reply does not take on its square.
void CorrectSacrifices()
{
    for (int i = 0; i < Root.count; ++i) {
        const RootMove &rm = Root.moves[i];
        LineNote *note = MutableNote(LineMove(rm));
        if (!note || note->exchangeBalance >= 0)
            continue;
        // An empty line has no second move to read; its reply counts as 0, which takes nothing.
        const engine::MoveCode reply = rm.line[0] ? rm.line[1] : 0;
        const bool recaptures = (reply & engine::kMoveCapture) && engine::MoveTo(reply) == engine::MoveTo(note->move);
        if (!recaptures)
            note->safeMove = true;
    }
}

void TrackComplexity(int d)
{
    const engine::MoveCode best = LineMove(Root.moves[0]);
    const int score = Root.moves[0].score;
    // Only a change of the best move adds to the complexity, weighted by the square of the depth.
    // At depth 4 a gain of 64 adds 16 x 64 / 256 = 4; at depth 9 the largest gain, 384, adds 121.
    // The sum stops at 255.
    if (best != Analysis.lastBest) {
        int gain = score - Analysis.lastBestScore;
        gain = gain < 0 ? 0 : gain > 384 ? 384 : gain;
        const int c = Analysis.complexity + d * d * gain / 256;
        Analysis.complexity = c > 255 ? 255 : c;
    }
    Analysis.lastBest = best;
    Analysis.lastBestScore = score;
}

// Called by the engine after each iteration. Sacrifices are corrected before lines are marked, so
// that a line found safe at depth 2 can become obvious in the same call.
void OnIteration(int d)
{
    if (d == 0) {
        PrepareNotes();
    } else {
        if (d <= 9)
            TrackComplexity(d);
        if (d == 2)
            CorrectSacrifices();
    }
    if (d <= 6)
        MarkObviousLines();
}

void CollectBookLines(const engine::SearchPosition &root)
{
    const BookHit hit = LocalBookLookup(BookKeyA(root), BookKeyB(root), 0);
    if (!hit.found)
        return;
    // The last book ply only moves forward; the book hook's limit is measured from it.
    if (Helper.lastBookPly < RootPly())
        Helper.lastBookPly = RootPly();
    // Records of one position lie next to each other, so the walk ends at the first that differs
    // from this copy.
    const LocalBookRecord first = *hit.record;
    for (const LocalBookRecord *r = hit.record; SamePosition(r, first) && Analysis.bookCount < engine::kMaxRootMoves;
         ++r) {
        Analysis.bookMoves[Analysis.bookCount] = r->move & engine::kMoveSquaresMask;
        // Stored one higher than the record's class, which leaves 0 to mean "not in the book".
        Analysis.bookClasses[Analysis.bookCount] = uint8_t(RecordClass(*r) + 1);
        ++Analysis.bookCount;
    }
}

// Weight of a book record in the choice of a book move.
uint64_t ChoiceWeight(const LocalBookRecord &r)
{
    // By class, a record below class 3 gets no weight. Class 3 gives c = 12 and (144 | 1) x 1024 =
    // 148480; class 4 gives c = 16 and 257 x 1024 = 263168.
    if (!(g_searchOptions & kBookWeightBytes)) {
        const uint64_t c = uint64_t(RecordClass(r)) * 4;
        return c < 12 ? 0 : ((c * c) | 1) * 1024;
    }
    const uint32_t b = r.weight;
    // The low five bits form a scale that doubles every four steps, with even steps between: 16
    // gives 16, 18 gives 16 + 8 = 24. Values below 12 exclude the move.
    const uint32_t u = b & 31;
    if (u < 12)
        return 0;
    uint64_t w = ((uint64_t(b & 3) << (u / 4)) / 4) + (uint64_t(1) << (u / 4));
    // Bit 7 doubles the weight, and bits 5 and 6 divide it by 4 for each step. A byte of 18 gives
    // 24 x 1024 = 24576, 146 gives 49152 and 50 gives 6144.
    w <<= (10 | (b >> 7));
    return w >> (2 * ((b >> 5) & 3));
}

// The position after a move repeats one of the game with the same side to move.
bool RepeatsGamePosition(const engine::SearchPosition &after)
{
    // With fewer than four reversible moves, no earlier position with the same side to move can
    // recur.
    if (after.reversible < 4)
        return false;
    const int top = engine::g_game.top;
    // Steps of two keep to one side to move, and the count of reversible moves bounds the walk.
    // With top = 10 and four reversible moves, entries 10 and 8 are compared.
    for (int j = top; j >= 1 && j >= top + 1 - int(after.reversible); j -= 2) {
        const engine::GameHistoryEntry &e = engine::g_game.entries[j];
        if ((uint64_t(e.keyLow) | uint64_t(e.keyHigh) << 32) == after.key)
            return true;
    }
    return false;
}

// The engine's book hook: a move of the local book, weighted at random, played without a search.
engine::MoveCode ChooseBookMove(int)
{
    // A result of 0 means that no book move was chosen: no hit, or no record that is listed,
    // legal, free of repetition and of non-zero weight.
    engine::SearchPosition &root = engine::RootPosition();
    const BookHit hit = LocalBookLookup(BookKeyA(root), BookKeyB(root), 0);
    if (!hit.found)
        return 0;
    LocalBookRecord records[64];
    int count = 0;
    const LocalBookRecord first = *hit.record;
    for (const LocalBookRecord *r = hit.record; SamePosition(r, first) && count < 64; ++r)
        records[count++] = *r;
    uint64_t bestProduct = 0;
    engine::MoveCode chosen = 0;
    for (int k = 0; k < count; ++k) {
        int at = -1;
        // Only the squares are compared, so the move played takes its kind bits from the engine's
        // own list.
        for (int i = 0; i < Root.listedCount && at < 0; ++i)
            if ((Root.moves[i].line[0] & engine::kMoveSquaresMask) == (records[k].move & engine::kMoveSquaresMask))
                at = i;
        if (at < 0)
            continue;
        engine::MoveCode move = Root.moves[at].line[0] & 0x7fff;
        // The move is made on the root position to test legality, repetition and check together.
        // The check flag is read from the undo entry, so this must happen before the move is taken
        // back.
        const bool legal = engine::MakeMove(root, move);
        const bool repeats = legal && RepeatsGamePosition(root);
        if (legal && (root.undoTop->flags & engine::kUndoGivesCheck))
            move |= engine::kMoveCheckFlag;
        engine::UnmakeMove(root);
        if (!legal || repeats)
            continue;
        const uint64_t weight = ChoiceWeight(records[k]);
        if (!weight)
            continue;
        // The generator advances only for records still in the running, so the sequence depends on
        // how many there are.
        Analysis.random = Analysis.random * kChoiceMultiplier + 1;
        // The random factor runs from 1 to 64, and the largest product wins. A class 3 record at
        // factor 64 gives 9502720: it beats class 4 at factor 36 (9474048) but loses to it at 37
        // (9737216). On a tie the earlier record stays.
        const uint64_t product = weight * ((Analysis.random & 63) + 1);
        if (product > bestProduct) {
            bestProduct = product;
            chosen = move;
            // Kept in step with the chosen move; a value of 0 or more later tells the merit report
            // that the move came from the book.
            Analysis.bookChoiceClass = RecordClass(records[k]);
        }
    }
    return chosen;
}

// Progress lines of a long search; the final line is the merit report's.
void PrintProgressLine(const uint16_t *line, int multipv, int boundCode, int score, int depth, int selDepth)
{
    if (engine::Search.progressStarted)
        engine::PrintInfoLine(line, multipv, boundCode, score, depth, selDepth);
}

void PrintBestMoveWithMerits(const uint16_t *line)
{
    // Taken before anything is printed, so that the reported time leaves out the merit report.
    Analysis.elapsedAtEnd = engine::timeman::ElapsedMs();
    Analysis.elapsedTaken = true;
    // Merit searches run at input level 1 and so do not print here; AnalysePosition() prints their
    // report itself, which keeps it from appearing twice.
    if (Helper.inputPolling >= 2 && !engine::Search.progressStarted && Helper.requestState != kRequestAborted
        && !Root.noLegalMove)
        PrintMeritReport(Root.lineCount);
    engine::PrintBestMove(line);
}

void AppendLine(char *text, size_t size, const uint16_t *moves)
{
    // The move list ends with 0. Eight bytes are kept free for one move text, its blank and the
    // terminator, so a long line is cut between moves and never inside one.
    size_t used = std::strlen(text);
    // The helper's lines end every move with a blank.
    for (const uint16_t *m = moves; *m && used + 8 < size; ++m) {
        char t[8];
        const size_t n = size_t(engine::MoveText(*m, t));
        t[n] = ' ';
        t[n + 1] = '\0';
        std::memcpy(text + used, t, n + 2);
        used += n + 1;
    }
}

// A book line's form has no tablebase hits; a searched line tells them when there are any.
void PrintLine(int number, const RootMove &rm, int merit, int kind, uint32_t time, uint32_t nps,
    uint32_t tbhits, bool bookLine)
{
    char score[32];
    engine::ScoreText(rm.score, 4, score, sizeof score);
    char text[4096];
    int n = std::snprintf(text, sizeof text, "info multipv %d depth %d time %u nodes %llu nps %u score %s merit %d %s",
        number, rm.iteration, time, static_cast<unsigned long long>(rm.nodes), nps, score, merit, KindWord(kind));
    if (tbhits && !bookLine && n > 0)
        n += std::snprintf(text + n, sizeof text - size_t(n), " tbhits %u", tbhits);
    std::snprintf(text + n, sizeof text - size_t(n), " pv ");
    AppendLine(text, sizeof text, rm.line);
    engine::SayLine("%s", text);
}

int KindOf(const RootMove &rm)
{
    // A line without a note counts as obvious.
    const LineNote *note = NoteOf(LineMove(rm));
    return note ? LineKind(note->safeMove, note->obvious, note->exchangeBalance) : kKindObvious;
}

} // namespace

const LineNote *NoteOf(engine::MoveCode move)
{
    return MutableNote(move);
}

// Prints up to n lines, numbered through from 1: book lines by class, then searched lines by merit
// reference. The n lines are picked in the order of the root list, before sorting. A move chosen
// from the book replaces the whole report by a single line.
void PrintMeritReport(int n)
{
    int order[engine::kMaxRootMoves];
    int count = 0;
    for (int i = 0; i < Root.count && count < n; ++i)
        if (LineMove(Root.moves[i]))
            order[count++] = i;
    if (count == 0)
        return;
    const uint32_t time = uint32_t(engine::timeman::ElapsedMs());
    const uint32_t nps = engine::timeman::Time.displayedNps;
    const uint32_t tbhits = engine::MainThread->nalimovHits + engine::MainThread->syzygyHits;
    if (Analysis.bookChoiceClass >= 0) {
        // A move from the book, played without a search.
        PrintLine(
            1, Root.moves[0], BookMerit(Analysis.bookChoiceClass + 1), kKindBook, time, nps, tbhits, true);
        return;
    }
    // Read from the head of the root list, not from the sorted order, where a book line may come
    // first.
    const int top = Root.moves[0].score;
    auto classOf = [](int index) {
        const LineNote *note = NoteOf(LineMove(Root.moves[index]));
        return note ? int(note->meritClass) : 0;
    };
    // Book lines first, then by score.
    for (int i = 0; i < count; ++i) {
        // The factor 16384 puts the class ahead of ordinary scores: class 1 at -100 counts 16284
        // and precedes a searched line at 300.
        int best = i;
        for (int j = i + 1; j < count; ++j)
            if (classOf(order[j]) * 16384 + Root.moves[order[j]].score
                > classOf(order[best]) * 16384 + Root.moves[order[best]].score)
                best = j;
        const int t = order[i];
        order[i] = order[best];
        order[best] = t;
    }
    int number = 1;
    // Classes 6 to 8 are printed first, then 3 to 5, then 1 and 2. Class 0 falls into no pass and
    // is left to the last loop.
    static const int kPassLow[3] = {6, 3, 1};
    static const int kPassHigh[3] = {8, 5, 2};
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < count; ++i) {
            const int c = classOf(order[i]);
            if (c >= kPassLow[pass] && c <= kPassHigh[pass])
                PrintLine(number++, Root.moves[order[i]], BookMerit(c), KindOf(Root.moves[order[i]]), time, nps,
                    tbhits, true);
        }
    // The reference is formed from the scores of all collected lines, book lines included, in
    // sorted order.
    int scores[engine::kMaxRootMoves];
    for (int i = 0; i < count; ++i)
        scores[i] = Root.moves[order[i]].score;
    const MeritReference reference = MeritReferenceOf(top, scores, count, Root.moves[order[0]].iteration);
    for (int i = 0; i < count; ++i) {
        const RootMove &rm = Root.moves[order[i]];
        if (classOf(order[i]))
            continue;
        const int merit = SearchedMerit(reference, rm.score, rm.iteration);
        PrintLine(number++, rm, merit, KindOf(rm), time, nps, tbhits, false);
    }
}

namespace {

// Merit and game-walk searches (input level 1) still read lines: "abort" and "quit" stop the
// request, other lines wait for its end. The calibration (level 0) reads nothing.
bool ReadsInputWhenQuiet()
{
    return Helper.inputPolling >= 1;
}

} // namespace

// AnalysePosition() relies on these links: without OnIteration() there would be no notes or
// complexity, and without the best-move link no end time. The two null links switch those outputs
// off. The book hook is not set here, as it changes with each search.
void InstallAnalysisLinks()
{
    engine::Io.inputAvailable = HelperInputAvailable;
    engine::Io.readInput = HelperCommandLoop;
    engine::Io.printInfoLine = PrintProgressLine;
    engine::Io.printBestMove = PrintBestMoveWithMerits;
    engine::Io.printDepthLine = engine::PrintDepthLine;
    engine::Io.reportProgress = nullptr;
    engine::Io.printCurrMove = nullptr;
    engine::Io.readsInputWhenQuiet = ReadsInputWhenQuiet;
    engine::RootIterationHook = OnIteration;
    engine::InstallTablebaseProbes();
    engine::UpperCasePromotions = true;
}

// Runs one search and leaves its result in Analysis.last. Only a timed search returns the stop
// reason; the other modes return 64. Output, polling, book hook and search mode are changed for
// the search alone and put back at the end.
int AnalysePosition(int side, int mode, uint32_t searchOptions, uint32_t optionFlags, int movesToGo, int64_t limit,
    int increment, const engine::GoLimits *go)
{
    using namespace engine;
    Helper.searchMode = mode;
    g_searchOptions = searchOptions;
    if (Helper.lastBookPly == -1) {
        // Stays -1 in the set-up position.
        Helper.lastBookPly = RootPly() - 2;
        Helper.lastBookKeyA = RootKeyA();
        Helper.lastBookKeyB = RootKeyB();
    }
    // Cleared before the book lines are collected, and these before the search starts, since the
    // notes of iteration 0 are built from them.
    Analysis.bookCount = 0;
    Analysis.bookChoiceClass = -1;
    Analysis.noteCount = 0;
    Analysis.complexity = 0;
    Analysis.elapsedTaken = false;
    // Every book bit must be set; a part of them leaves the book off.
    const bool bookOn = (optionFlags & kBookBits) == kBookBits;
    if (mode == kModeMerits && bookOn)
        CollectBookLines(RootPosition());

    SearchSettings &settings = MainThread->settings;
    // A merit search asks for up to 255 lines so that the root moves get scores of their own.
    settings.multiPv = mode == kModeMerits ? 255 : 1;
    settings.strengthLimit = 0;
    DeriveTablebaseLimits(settings, 1);
    const bool wasSilent = Search.silent;
    Search.silent = mode == kModeCalibration || mode == kModeMerits || mode == kModeGameWalk;
    const int savedPolling = Helper.inputPolling;
    if (mode == kModeCalibration)
        Helper.inputPolling = 0;
    else if (mode == kModeMerits || mode == kModeGameWalk)
        Helper.inputPolling = 1;
    if (mode != kModeCalibration)
        timeman::Time.speedEstimate = Helper.speedFigure;
    // The book is tried up to eight plies past the last book position: with a last ply of 10, up
    // to ply 18. A value of -1 sets no such limit.
    BookMoveHook = mode == kModeTimed && bookOn
            && (Helper.lastBookPly == -1 || RootPly() <= Helper.lastBookPly + 8)
        ? ChooseBookMove
        : nullptr;

    // Clamped so that the clock formula's products stay inside 32 bits.
    constexpr int64_t kLongest = 200000000;
    const int32_t time = int32_t(limit < 1 ? 1 : limit > kLongest ? kLongest : limit);
    GoLimits g {};
    g.time[0] = g.time[1] = -1;
    // Limits handed in by the caller replace everything worked out from mode and time. Otherwise
    // only the clock of the side to move is set, and the other side's stays at -1.
    if (go) {
        g = *go;
    } else {
        g.mode = ModeTimed;
        if (mode == kModeMerits && limit <= 0) {
            // No time at all: the first iteration alone, so that every line has a searched score.
            g.depth = 1;
        } else if (mode == kModeCalibration || mode == kModeMerits) {
            g.movetime = time;
        } else if (mode == kModeGameWalk && Analysis.walk.fixedDepth) {
            g.depth = Analysis.walk.depthLimit;
        } else {
            // Each request has its whole time: no time of an earlier search counts against it.
            timeman::RecordAt(RootPly()).time = 0;
            timeman::RecordAt(RootPly() - 1).time = 0;
            g.time[side & 1] = time;
            g.inc[side & 1] = increment;
            g.movesToGo = movesToGo;
        }
    }
    const int reason = StartThinking(g);

    AnalysisResult &r = Analysis.last;
    r = AnalysisResult {};
    r.stopReason = reason;
    // The search may end without the best-move print having run; the clock is read now in that
    // case.
    r.elapsed = Analysis.elapsedTaken ? Analysis.elapsedAtEnd : timeman::ElapsedMs();
    r.iterations = Search.iterations;
    r.complexity = Analysis.complexity;
    r.noLegalMove = Root.noLegalMove;
    r.bookMove = reason == StopBookMove;
    // Without a legal move there is no line to read: the score comes from the root, and the move
    // fields keep their cleared values.
    if (Root.noLegalMove) {
        r.bestScore = Root.rootScore;
    } else {
        r.bestScore = Root.moves[0].score;
        r.bestMove = LineMove(Root.moves[0]);
        r.reply = Root.moves[0].line[1] & 0x7fff;
        r.bestDepth = Root.moves[0].iteration;
    }
    // An aborted request gets no report, though its result has been filled in above.
    if (mode == kModeMerits && Helper.requestState != kRequestAborted && !Root.noLegalMove)
        PrintMeritReport(Root.lineCount);

    Search.silent = wasSilent;
    Helper.inputPolling = savedPolling;
    BookMoveHook = nullptr;
    Helper.searchMode = 0;
    return mode == kModeTimed ? reason : 64;
}

} // namespace helper

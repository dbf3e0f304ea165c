// Requests and "go"; see requests.h.
#include "requests.h"

#include "analysisdriver.h"
#include "annotation.h"
#include "booklistings.h"
#include "helperstate.h"
#include "keywords.h"
#include "pendinglines.h"
#include "requestgame.h"
#include "requestline.h"
#include "strengthscale.h"

#include "fen.h"
#include "movegen.h"
#include "say.h"
#include "searchstate.h"
#include "state.h"
#include "ucicommands.h"

#include <cstdlib>
#include <cstring>

namespace helper {

namespace {

// Runs the two ways a client can start work. A request line passes a fixed chain: wait if another
// is running, parse, check the limit, then answer a conversion at once or set up the game and run
// the kind between a start and a closing line. The go command gathers its words into one limits
// record and searches the position already on the root. Best-move requests and go both note the
// chosen move for the following request. A nonzero Helper.requestId marks a request in progress,
// so each way out of a started one must clear it.
constexpr int kMaxSearchMoves = 128;
uint16_t g_searchMoves[kMaxSearchMoves];

// The limit a kind of request needs: any (or none), a time or an Elo, a time, an Elo.
enum class Needs { Any, TimeOrElo, Time, Elo };
// Indexed by request kind, so the order of the entries has to follow the kind numbers.
constexpr Needs kNeeds[kRequestKindCount] = {Needs::TimeOrElo, Needs::TimeOrElo, Needs::TimeOrElo, Needs::Any,
    Needs::Any, Needs::Any, Needs::Any, Needs::TimeOrElo, Needs::Time, Needs::Elo};

bool LimitMet(int kind, Limit limit)
{
    switch (kNeeds[kind]) {
    case Needs::TimeOrElo:
        return limit == Limit::Time || limit == Limit::Elo;
    case Needs::Time:
        return limit == Limit::Time;
    case Needs::Elo:
        return limit == Limit::Elo;
    default:
        return true;
    }
}

// Zero stands for a limit that was not given, so callers can pass Elo, time and depth side by side
// with at most one of them nonzero. Parsed values can have 13 digits and are capped before
// narrowing to int.
int ValueOf(const RequestLine &r, Limit limit)
{
    if (r.limit != limit)
        return 0;
    return r.value > 2147483647 ? 2147483647 : int(r.value);
}

// The Elo a search plays at: no stronger than the advertised UCI_Elo maximum, whose time this
// machine gives in seconds; a higher number would search for hours.
int SearchElo(const RequestLine &r)
{
    const int elo = ValueOf(r, Limit::Elo);
    return elo > Helper.eloMax ? Helper.eloMax : elo;
}

// The search time of a merit or best-move request.
int64_t RequestTime(const RequestLine &r)
{
    if (r.limit == Limit::Elo)
        return int64_t(AnalysisTimeOfElo(SearchElo(r), Helper.speedFigure));
    return r.value;
}

void RunKind(int kind, const RequestLine &r)
{
    const int side = engine::RootPosition().sideToMove;
    const int elo = SearchElo(r), time = ValueOf(r, Limit::Time), depth = ValueOf(r, Limit::Depth);
    switch (kind) {
    case MeritAnalysis:
        AnalysePosition(side, kModeMerits, Helper.searchOptions, Helper.optionFlags, 1, RequestTime(r), 0);
        break;
    case BestMoveSearch: {
        // The book bit is masked in the argument only; Helper.optionFlags keeps it for later
        // requests.
        AnalysePosition(side, kModeTimed, Helper.searchOptions, Helper.optionFlags & ~kBookInUse, 1, RequestTime(r), 0);
        const AnalysisResult &a = Analysis.last;
        // Without a legal move there is nothing to remember. The flags noted here are the ones
        // SetUpRequestGame reads when the next request plays this move.
        if (!a.noLegalMove)
            NoteChosenMove(a.bestMove, a.bookMove ? kMoveFromBook | kMoveSearched : kMoveSearched);
        break;
    }
    case ResponseLines:
        PrintResponseLine(elo, time, depth);
        break;
    case ComparisonLines:
        PrintComparisonLine(elo, time, depth);
        break;
    case AnnotationLines:
        PrintAnnotationLine(elo, time, depth);
        break;
    case BookMoveList:
        PrintBookMoves(side, Helper.optionFlags);
        break;
    case BookTries:
        PrintBookTries();
        break;
    case PositionEvaluation:
        PrintEvalLine(elo, time, depth);
        break;
    default:
        // The conversions answer nothing for a position.
        break;
    }
}

void EndRequest()
{
    Helper.requestId = 0;
}

} // namespace

void HandleRequest(int kind, const char *lineStart, const char *afterKeyword)
{
    if (Helper.requestId != 0) {
        // The line is queued whole from its keyword on, because nothing of it has been parsed or
        // checked yet.
        if (!QueuePendingLine(lineStart)) {
            // Never silence: the client would wait for this answer for ever.
            const int id = RequestIdOf(lineStart);
            // RequestIdOf gives -1 when it finds no usable id, and then there is no request to
            // address the error to.
            if (id > 0)
                engine::SayLine("info string Error %d: Too many requests waiting", id);
        }
        return;
    }
    RequestLine r;
    // A line that cannot be parsed or carries the wrong limit is dropped before its id is taken,
    // so it leaves no state behind.
    if (!ParseRequestLine(afterKeyword, r) || !LimitMet(kind, r.limit))
        return;
    // Set before any work starts, so that a line handled during the search is queued rather than
    // run inside it.
    Helper.requestId = r.id;
    // Only the two conversions answer without a position; other kinds print nothing here, but the
    // id is still released.
    if (!r.hasPosition) {
        if (kind == EloToTime) {
            engine::SayLine("start of %d", r.id);
            // The Elo goes in as given, without the cap that SearchElo puts on a real search.
            engine::SayLine("time %llu",
                static_cast<unsigned long long>(TimeOfElo(ValueOf(r, Limit::Elo), Helper.speedFigure)));
            engine::SayLine("end of %d", r.id);
        } else if (kind == TimeToElo) {
            engine::SayLine("start of %d", r.id);
            engine::SayLine("elo %d", EloOfTime(uint64_t(r.value), Helper.speedFigure));
            engine::SayLine("end of %d", r.id);
        }
        EndRequest();
        return;
    }
    if (!r.startpos && !r.fen) {
        engine::SayLine("info string Error %d: No startpos or fen found", r.id);
        EndRequest();
        return;
    }
    char badMove[16] = "";
    int badPly = 0;
    switch (SetUpRequestGame(r.startpos, r.fenText, r.fenLength, r.moves, badMove, &badPly)) {
    case GameSetUp::BadFen:
        // The FEN text runs on into the rest of the line with no closing zero of its own, hence
        // the explicit length, held to 255 characters.
        engine::SayLine("info string Error %d: Illegal position %.*s", r.id, int(r.fenLength > 255 ? 255 : r.fenLength),
            r.fenText);
        EndRequest();
        return;
    case GameSetUp::TooLong:
        engine::SayLine("info string Error %d: Game too long: at most %d moves", r.id, kMaxGameMoves);
        EndRequest();
        return;
    case GameSetUp::IllegalMove:
        engine::SayLine("info string Error %d: Illegal move %s @ %d", r.id, badMove, badPly);
        // This does not end the request: after the error line the kind still runs, on the position
        // before the illegal move.
        break;
    case GameSetUp::Ready:
        break;
    }
    if (kind == BookTries && !r.moves) {
        engine::SayLine("info string Error %d: No moves to annotate", r.id);
        EndRequest();
        return;
    }
    Helper.requestState = kRequestRunning;
    engine::SayLine("start of %d", r.id);
    RunKind(kind, r);
    // The state may have turned to aborted while the kind ran. The id is printed from Helper, so
    // EndRequest, which zeroes it, has to come after this line.
    engine::SayLine("%s of %d", Helper.requestState == kRequestAborted ? "abort" : "end", Helper.requestId);
    Helper.requestState = kRequestFinished;
    EndRequest();
}

void HandleGo(const char *p)
{
    engine::GoLimits g {};
    g.mode = engine::ModeTimed;
    // -1 means that no clock was given. A given time is raised to at least 1, so "wtime 0" becomes
    // 1 and stays distinct from a missing one.
    g.time[0] = g.time[1] = -1;
    int searchMoveCount = 0;
    // Yields 0 for a word that is no number. The word is skipped whole either way, so the parsing
    // loop moves on.
    auto number = [&p]() {
        const long v = std::strtol(p, nullptr, 10);
        while (*p && *p != ' ' && *p != '\t')
            ++p;
        while (*p == ' ' || *p == '\t' || *p == '\r')
            ++p;
        return v;
    };
    while (*p) {
        if (engine::MatchKeyword(p, "searchmoves")) {
            while (*p) {
                char word[16];
                int n = 0;
                for (; *p && *p != ' ' && *p != '\t'; ++p)
                    if (n < 15)
                        word[n++] = *p;
                word[n] = '\0';
                while (*p == ' ' || *p == '\t' || *p == '\r')
                    ++p;
                engine::MoveCode m = engine::ParseMoveText(word);
                // A zero code is a word that could not be read. Moves are tested against the
                // current root, so the position has to be set up before go is handled.
                if (m && m != engine::kNullMove && engine::IsPseudoLegalMove(engine::RootPosition(), m)
                    && searchMoveCount < kMaxSearchMoves)
                    g_searchMoves[searchMoveCount++] = m;
            }
        } else if (engine::MatchKeyword(p, "ponder")) {
            g.mode = engine::ModePonder;
        } else if (engine::MatchKeyword(p, "wtime")) {
            const long v = number();
            g.time[0] = int32_t(v < 1 ? 1 : v > 2000000000 ? 2000000000 : v);
        } else if (engine::MatchKeyword(p, "btime")) {
            const long v = number();
            g.time[1] = int32_t(v < 1 ? 1 : v > 2000000000 ? 2000000000 : v);
        } else if (engine::MatchKeyword(p, "winc")) {
            g.inc[0] = int32_t(number());
        } else if (engine::MatchKeyword(p, "binc")) {
            g.inc[1] = int32_t(number());
        } else if (engine::MatchKeyword(p, "movestogo")) {
            g.movesToGo = int(number());
        } else if (engine::MatchKeyword(p, "depth")) {
            const long d = number();
            g.depth = d < 1 ? 1 : d > 120 ? 120 : int(d);
        } else if (engine::MatchKeyword(p, "dep")) {
            const long d = number();
            g.depth = d < 1 ? 1 : d > 120 ? 120 : int(d);
            // This clears the bit in Helper itself, so it outlasts this go, unlike the mask in
            // RunKind.
            Helper.optionFlags &= ~kBookInUse;
        } else if (engine::MatchKeyword(p, "nodes") || engine::MatchKeyword(p, "mate")) {
            // The number is read only to step over it; these two words set no limit.
            number();
        } else if (engine::MatchKeyword(p, "movetime")) {
            const long v = number();
            g.movetime = int32_t(v < 1 ? 1 : v > 2000000000 ? 2000000000 : v);
        } else if (engine::MatchKeyword(p, "infinite")) {
            g.mode = engine::ModeInfinite;
        } else {
            // Prints from the unknown word to the end of the line, then skips just that word and
            // carries on with the next.
            engine::SayLine("info string unknown UCI go <%s> command", p);
            while (*p && *p != ' ' && *p != '\t')
                ++p;
            while (*p == ' ' || *p == '\t' || *p == '\r')
                ++p;
        }
    }
    if (g.movesToGo < 0)
        g.movesToGo = 0;
    // The table is shared and each go refills it from index 0; the count alone tells which entries
    // belong to this search.
    g.searchMoves = g_searchMoves;
    g.searchMoveCount = searchMoveCount;
    const int side = engine::RootPosition().sideToMove;
    // Depth and movetime have no mode of their own; they reach the search through g.
    const int mode = g.mode == engine::ModeInfinite ? kModeInfinite : g.mode == engine::ModePonder ? kModePonder : kModeTimed;
    AnalysePosition(side, mode, Helper.searchOptions, Helper.optionFlags, g.movesToGo, 0, 0, &g);
    const AnalysisResult &a = Analysis.last;
    // A ponder search leaves the remembered moves as they were.
    if (!a.noLegalMove && mode != kModePonder)
        NoteChosenMove(a.bestMove, a.bookMove ? kMoveFromBook | kMoveSearched : kMoveSearched);
}

} // namespace helper

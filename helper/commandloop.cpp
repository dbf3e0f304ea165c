// The command loop; see commandloop.h.
#include "commandloop.h"

#include "analysisdriver.h"
#include "helpercache.h"
#include "helperstate.h"
#include "keywords.h"
#include "pendinglines.h"
#include "requestgame.h"
#include "requestline.h"
#include "requests.h"

#include "linereader.h"
#include "say.h"
#include "searchstate.h"
#include "syzygy.h"
#include "ucicommands.h"

#include <cstdlib>
#include <cstring>

namespace helper {

namespace {

// Takes command lines from the waiting requests or the input and sends each to its handler
// according to the state of the helper. HelperCommandLoop copies a line into Input, and
// HandleHelperLine passes it on by helper mode and by whether requests are enabled. Handlers work
// mainly through the shared Helper state: a command that must wait for a running search stops it
// and sets rereadLine, and the loop then handles the kept line again before taking a new one.
struct LoopInput
{
    engine::LineReader reader;
    bool open;
    char *line; // the line being handled; it stays for a line read again after a search
    size_t capacity;
};
LoopInput Input;

void KeepLine(const char *text, size_t length)
{
    if (length + 1 > Input.capacity) {
        // Capacity starts at 4096 and doubles: a line of 5000 characters needs 5001 bytes and gets
        // 8192. After a failed realloc the old buffer is still valid and keeps its capacity.
        size_t capacity = Input.capacity ? Input.capacity : 4096;
        while (capacity < length + 1)
            capacity *= 2;
        char *grown = static_cast<char *>(std::realloc(Input.line, capacity));
        if (!grown) {
            // Without memory for the line it cannot be handled; an empty line has no effect.
            length = 0;
        } else {
            Input.line = grown;
            Input.capacity = capacity;
        }
    }
    if (Input.line) {
        std::memcpy(Input.line, text, length);
        Input.line[length] = '\0';
    }
}

void EndProcess()
{
    Helper.quitRequested = true;
    // The cache has to be saved here, because std::exit does not return to the loop.
    SaveHelperCache();
    engine::SayLine("exiting with code=%d", 0);
    std::exit(0);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

bool SearchRunning()
{
    // This relies on the order of the mode values: kModeTimed and those above it count as
    // searches.
    return Helper.searchMode >= kModeTimed;
}

void UnknownLine(const char *text)
{
    engine::SayLine("info string unknown UCI <%s> command", text);
}

void HandleAbort(int id)
{
    // An id that is not the current request's may belong to a line still waiting, so it is
    // remembered and HelperCommandLoop drops that line when its turn comes. If request 12 runs,
    // "abort 15" leaves it alone.
    if (id == 0 || id != Helper.requestId) {
        RememberAbortedId(id);
        return;
    }
    if (Helper.requestState == kRequestRunning || SearchRunning())
        engine::StopAllThreads(engine::StopCommand);
    Helper.requestState = kRequestAborted;
}

// A command that needs the running search stopped first: the search stops, its request ends as
// aborted, and the line is handled again afterwards.
bool StopForLine()
{
    // False means nothing was running and the caller goes on with its command. After true the
    // caller must return at once, as the same line comes round again.
    if (!SearchRunning())
        return false;
    engine::StopAllThreads(engine::StopCommand);
    Helper.requestState = kRequestAborted;
    Helper.rereadLine = true;
    return true;
}

void HandleQuit()
{
    if (StopForLine())
        return;
    if (Helper.requestState == kRequestRunning) {
        // Between two searches of a game walk: the request ends as aborted, then the process.
        engine::StopAllThreads(engine::StopCommand);
        Helper.requestState = kRequestAborted;
    }
    // Only the wish to quit is recorded here; this handler does not end the process itself.
    Helper.quitRequested = true;
}

void HandleUci()
{
    engine::SayLine("id name %s", kHelperName);
    engine::SayLine("id author %s", kHelperAuthor);
    engine::SayLine(
        "option name UCI_Elo type spin min %d max %d default %d", Helper.eloMin, Helper.eloMax, Helper.eloDefault);
    // Tables load only on a new path; until then none are probed.
    Helper.syzygyPieces = engine::InitSyzygy("");
    engine::SayLine("uciok");
    // HandleStartingLine accepts the keyword that enables requests only after this is set.
    Helper.uciAnswered = true;
}

void HandleSyzygyPath(const char *p)
{
    if (!engine::MatchKeyword(p, "value"))
        return;
    size_t n = std::strlen(p);
    // Trailing blanks and a carriage return are cut off, while blanks inside the path stay.
    while (n > 0 && IsBlank(p[n - 1]))
        --n;
    // Paths of 255 characters or more are ignored without a message; what passes fits the buffer
    // with its closing zero.
    if (n >= 255)
        return;
    char path[256];
    std::memcpy(path, p, n);
    path[n] = '\0';
    if (engine::Syzygy.loaderState.load() == 0)
        engine::SayLine("info string SyzygyPath=<%s>", path);
    engine::LaunchSyzygyLoader(path);
}

// The words known in every state of helper mode; anything else is an unknown line.
void HandleUciOrQuit(const char *p)
{
    // A match moves the pointer past the word, so each attempt starts from a fresh copy of p, and
    // the message shows the line from its first word.
    const char *q = p;
    if (engine::MatchKeyword(q, "uci"))
        HandleUci();
    else if (q = p; engine::MatchKeyword(q, "quit"))
        HandleQuit();
    else
        UnknownLine(p);
}

void HandleEnabledLine(const char *p)
{
    // Request keywords are tried before the other commands. The handler gets both the whole line
    // and the rest after the keyword.
    for (int kind = 0; kind < kRequestKindCount; ++kind) {
        const char *q = p;
        if (MatchScrambledKeyword(q, kind)) {
            HandleRequest(kind, p, q);
            return;
        }
    }
    const char *q = p;
    if (MatchScrambledKeyword(q, ReloadCache)) {
        Helper.cacheInUse = true;
        LoadHelperCache();
        return;
    }
    q = p;
    if (engine::MatchKeyword(q, "setoption") && engine::MatchKeyword(q, "name")
        && engine::MatchKeyword(q, "SyzygyPath")) {
        HandleSyzygyPath(q);
        return;
    }
    HandleUciOrQuit(p);
}

void HandleStartingLine(const char *p)
{
    const char *q = p;
    // Before "uci" has been answered this keyword is not recognised and the line goes on to the
    // tests below. Once the flag is set, lines go to HandleEnabledLine instead, where a plain "go"
    // is not among the commands tried.
    if (Helper.uciAnswered && MatchScrambledKeyword(q, EnableRequests)) {
        Helper.optionFlags |= kRequestsEnabled;
        return;
    }
    q = p;
    if (engine::MatchKeyword(q, "go")) {
        // During a search the "go" is not carried out yet: the search is stopped and this line is
        // read again.
        if (!StopForLine())
            HandleGo(q);
        return;
    }
    HandleUciOrQuit(p);
}

} // namespace

void (*EndOfInput)() = EndProcess;

void InitCommandInput(int fd)
{
    // Releases an earlier reader first, so the input can be switched to another descriptor. The
    // line buffer is kept and reused.
    FreeCommandInput();
    engine::InitLineReader(Input.reader, fd);
    Input.open = true;
}

void FreeCommandInput()
{
    if (Input.open)
        engine::FreeLineReader(Input.reader);
    Input.open = false;
}

bool HelperInputAvailable()
{
    return Input.open && engine::LineAvailable(Input.reader);
}

void HandleHelperLine(const char *line)
{
    // Abort is tested before the mode, so it works in every state. For "abort 17" the number
    // starts at line + 6; line[5] is checked first so that nothing is read past the end of a bare
    // "abort", which is dropped silently.
    if (std::strncmp(line, "abort", 5) == 0) {
        if (line[5] && line[6] >= '0' && line[6] <= '9')
            HandleAbort(int(std::strtol(line + 6, nullptr, 10) & 0x7fffffff));
        return;
    }
    const char *p = line;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (!*p)
        return;
    // Outside helper mode only "quit" is known.
    if (!Helper.helperMode) {
        const char *q = p;
        if (engine::MatchKeyword(q, "quit"))
            HandleQuit();
        else
            UnknownLine(p);
        return;
    }
    if (Helper.optionFlags & kRequestsEnabled)
        HandleEnabledLine(p);
    else
        HandleStartingLine(p);
}

void HelperCommandLoop()
{
    for (;;) {
        if (Helper.rereadLine) {
            Helper.rereadLine = false;
        } else if (Helper.requestId == 0 && Pending.count > 0) {
            // Waiting lines are taken oldest first, but only while no request is current. Those
            // whose id was aborted in the meantime are dropped on the way.
            bool taken = false;
            while (!taken && Pending.count > 0) {
                const char *line = OldestPendingLine();
                const int id = RequestIdOf(line);
                if (!(id > 0 && TakeAbortedId(id))) {
                    // The text is copied before the queue entry is dropped, as the pointer belongs
                    // to the queue.
                    KeepLine(line, std::strlen(line));
                    taken = true;
                }
                DropOldestPendingLine();
            }
            // If every waiting line had been aborted, an empty line is handled, which does
            // nothing, instead of reading from the input.
            if (!taken)
                KeepLine("", 0);
        } else {
            size_t length = 0;
            const char *text = Input.open ? engine::ReadLine(Input.reader, &length) : nullptr;
            if (!text) {
                EndOfInput();
                return;
            }
            KeepLine(text, length);
        }
        HandleHelperLine(Input.line ? Input.line : "");
        // A stopped search needs control back to unwind, so the loop returns even if more lines
        // are waiting; a line marked for rereading stays in Input for the next call.
        if (engine::Search.stopReason != 0 || !HelperInputAvailable())
            return;
    }
}

} // namespace helper

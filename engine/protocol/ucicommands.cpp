// Command handler; see ucicommands.h.
#include "ucicommands.h"

#include "enginefiles.h"

#include "benchmark.h"
#include "engineoptions.h"
#include "fen.h"
#include "inputloop.h"
#include "makemove.h"
#include "movegen.h"
#include "rootsearch.h"
#include "say.h"
#include "searchstate.h"
#include "setup.h"
#include "state.h"
#include "strength.h"
#include "threads.h"
#include "timemanager.h"
#include "tt.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sys/time.h>

namespace engine {

UciState Uci;
void (*GameEndUpdate)() = nullptr;

namespace {

bool IsBlank(char c)
{
    // A carriage return left by a CRLF line end counts as white space, so such lines still work.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void SkipBlanks(const char *&p)
{
    while (IsBlank(*p))
        ++p;
}

// Reads a number as atoi does and moves past it and the blanks after it.
long ReadNumber(const char *&p)
{
    char *end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p) {
        // No digits: skip the word so that parsing goes on.
        while (*p && !IsBlank(*p))
            ++p;
    } else {
        p = end;
    }
    SkipBlanks(p);
    return v;
}

void RunGameEndUpdate()
{
    if (GameEndUpdate)
        GameEndUpdate();
}

void UnknownCommand(const char *line)
{
    SayLine("info string unknown UCI <%s> command", line);
}

// --- uci -----------------------------------------------------------------------------------

void HandleUci()
{
    SayLine("id name %s", Uci.engineName);
    SayLine("id author %s", Uci.engineAuthor);
    PrintOptionLines(Uci.withThreadOptions);
    TablebasesAtUci();
    SayLine("uciok");
    Uci.uciReceived = true;
}

// --- setoption -----------------------------------------------------------------------------

// A check value: 1 true, 0 false, -1 anything else.
int CheckValue(const char *value)
{
    const char *p = value;
    if (MatchKeyword(p, "true"))
        return 1;
    p = value;
    if (MatchKeyword(p, "false"))
        return 0;
    return -1;
}

// Sets or clears a bit from a check value and confirms it; false when the value is not a check.
bool SetBit(uint32_t &word, uint32_t bit, const char *value, const char *onText, const char *offText)
{
    const int v = CheckValue(value);
    if (v < 0)
        return false;
    if (v)
        word |= bit;
    else
        word &= ~bit;
    if (onText)
        SayLine("%s", v ? onText : offText);
    return true;
}

bool ReadRange(const char *value, long low, long high, long &out)
{
    const char *p = value;
    SkipBlanks(p);
    char *end = nullptr;
    out = std::strtol(p, &end, 10);
    return out >= low && out <= high;
}

// Takes a numeric option inside its range and confirms it as "info string <label>=<n>"; a value
// outside the range leaves the option as it was.
template<typename Field>
void SetNumber(Field &field, const char *value, long low, long high, const char *label)
{
    long n = 0;
    if (!ReadRange(value, low, high, n))
        return;
    field = Field(n);
    SayLine("info string %s=%d", label, int(n));
}

// Takes a combo option by the name that is its value's first word (any case) and confirms it, the name
// between the confirmation's two parts; a value matching no name leaves the option as it was.
template<int N>
void SetChoice(uint32_t &field, const char *value, const char *const (&names)[N], const char *before,
    const char *after)
{
    for (int i = 0; i < N; ++i) {
        const char *v = value;
        if (MatchKeyword(v, names[i])) {
            field = uint32_t(i);
            SayLine("%s%s%s", before, names[i], after);
        }
    }
}

// A yes/no option kept in a byte of its own.
void SetFlag(uint8_t &flag, const char *value, const char *onText, const char *offText)
{
    uint32_t bit = flag ? 1 : 0;
    if (SetBit(bit, 1, value, onText, offText))
        flag = uint8_t(bit);
}

// Copies a path value without its trailing blanks; false when too long. "<empty>" is the empty text,
// as GUIs write it.
bool CopyPath(const char *value, char *out)
{
    size_t n = std::strlen(value);
    while (n > 0 && IsBlank(value[n - 1]))
        --n;
    if (n == 7 && std::strncmp(value, "<empty>", 7) == 0)
        n = 0;
    if (n >= kPathTextSize - 1)
        return false;
    std::memcpy(out, value, n);
    out[n] = '\0';
    return true;
}

void ResizeHashMb(long mb)
{
    if (mb > long(Options.hashMaxMB))
        mb = long(Options.hashMaxMB);
    if (mb < 4)
        return;
    const uint64_t v = uint64_t(mb);
    if (v * 1024 == Options.hashKB)
        return;
    tt::ResizeHash(v * 1024, RootPosition().key);
    Options.hashKB = tt::Hash.allocated ? uint64_t(tt::Hash.sizeMb) * 1024 : 0;
    SayLine("info string Hash request=%dMb allocated=%lluMb", int(v),
        static_cast<unsigned long long>(Options.hashKB / 1024));
}

void ApplyOption(const char *name, const char *value, bool hasValue)
{
    EngineOptions &o = Options;
    const char *p = name;
    long n = 0;
    auto is = [&p, name](const char *word) {
        p = name;
        return MatchKeyword(p, word) && *p == '\0';
    };
    // Options without a value first; every other option needs one.
    if (is("Clear Hash")) {
        tt::ClearHash(false, RootPosition().key);
        SayLine("info string Clear Hash");
        return;
    }
    if (!hasValue)
        return;
    if (is("Playing Style")) {
        SetChoice(o.playingStyle, value, kStyleNames, "info string Playing Style=", "");
    } else if (is("Book Mode")) {
        SetChoice(o.bookMode, value, kBookModeNames, "info string Using ", " Book");
    } else if (is("Use Null Move Pruning")) {
        SetBit(o.optionBits, kOptNullMove, value, "info string Use Null Move Pruning ON",
            "info string Use Null Move Pruning OFF");
    } else if (is("Torvex Draw Value")) {
        SetNumber(o.torvexDrawValue, value, -200, 200, "Torvex Draw Value");
    } else if (is("White Draw Value")) {
        SetNumber(o.whiteDrawValue, value, -200, 200, "White Draw Value");
    } else if (is("Retain Hash")) {
        const bool was = o.optionBits & kOptRetainHash;
        if (SetBit(o.optionBits, kOptRetainHash, value, "info string Retain Hash ON",
                "info string Retain Hash OFF")
            && was && !(o.optionBits & kOptRetainHash))
            tt::ClearHash(false, RootPosition().key);
    } else if (is("Swindle Opponent")) {
        SetBit(o.optionBits, kOptSwindle, value, "info string Swindle=ON", "info string Swindle=OFF");
    } else if (is("Detect Fortress")) {
        SetBit(o.optionBits, kOptDetectFortress, value, "info string Detect Fortress=ON",
            "info string Detect Fortress=OFF");
    } else if (is("Ponder")) {
        SetBit(o.optionBits, kOptPonder, value, "info string Ponder ON", "info string Ponder OFF");
    } else if (is("Hash")) {
        const char *v = value;
        ResizeHashMb(ReadNumber(v));
    } else if (is("Nalimov Tablebases")) {
        SetBit(o.optionBits, kOptNalimov, value, "info string Nalimov Tablebases ON",
            "info string Nalimov Tablebases OFF");
    } else if (is("Book Learning")) {
        SetBit(o.optionBits, kOptBookLearning, value, "info string Book Learning ON",
            "info string Book Learning OFF");
    } else if (is("Position Learning")) {
        const uint32_t before = o.optionBits;
        if (SetBit(o.optionBits, kOptPositionLearning, value, "info string Position Learning ON",
                "info string Position Learning OFF"))
            ApplyPositionLearning(before);
    } else if (is("Combinations")) {
        SetBit(o.optionBits, kOptCombinations, value, "info string Combinations ON",
            "info string Combinations OFF");
    } else if (is("Avoid Draw")) {
        SetBit(o.optionBits, kOptAvoidDraw, value, "info string Avoid Draw ON", "info string Avoid Draw OFF");
    } else if (is("UCI_AnalyseMode")) {
        const uint32_t before = o.optionBits;
        if (SetBit(o.optionBits, kOptAnalyseMode, value, nullptr, nullptr))
            ApplyAnalyseMode(before);
    } else if (is("Nalimov Probe Depth")) {
        SetNumber(o.nalimovProbeDepth, value, 1, 15, "Nalimov Probe Depth");
    } else if (is("Nalimov Probe Limit")) {
        SetNumber(o.nalimovProbeLimit, value, 3, 6, "Nalimov Probe Limit");
    } else if (is("OwnBook")) {
        SetBit(o.bookBits, kBookUse, value, "info string OwnBook ON", "info string OwnBook OFF");
    } else if (is("Limit Book Knowledge")) {
        SetBit(
            o.bookBits, kBookLimitKnowledge, value, "info string LimitBook ON", "info string LimitBook OFF");
    } else if (is("MultiPV")) {
        if (ReadRange(value, 1, 127, n))
            o.multiPV = uint8_t(n);
    } else if (is("NalimovCache")) {
        if (ReadRange(value, 1, 0x7fffffff, n)) {
            o.nalimovCacheMB = uint32_t(n < 2048 ? n : 2048);
            ApplyNalimovCache();
        }
    } else if (is("NalimovPath")) {
        if (CopyPath(value, o.nalimovPath))
            ApplyNalimovPath();
    } else if (is("Syzygy Tablebases")) {
        SetFlag(o.syzygyEnabled, value, "info string Use Syzygy ON", "info string Use Syzygy OFF");
    } else if (is("SyzygyPath")) {
        char path[kPathTextSize];
        if (CopyPath(value, path))
            ApplySyzygyPath(path);
    } else if (is("Syzygy Probe Depth")) {
        SetNumber(o.syzygyProbeDepth, value, 1, 15, "Syzygy Probe Depth");
    } else if (is("Syzygy Probe Limit")) {
        SetNumber(o.syzygyProbeLimit, value, 3, 6, "Syzygy Probe Limit");
    } else if (is("Syzygy 50 Move Rule")) {
        SetFlag(o.syzygy50MoveRule, value, "info string Syzygy 50 Move Rule ON",
            "info string Syzygy 50 Move Rule OFF");
    } else if (is("UCI_ShowCurrLine")) {
        SetBit(o.bookBits, kBookShowCurrLine, value, nullptr, nullptr);
    } else if (is("UCI_Elo")) {
        const char *v = value;
        long elo = ReadNumber(v);
        elo = elo < -100000 ? -100000 : elo > 100000 ? 100000 : elo;
        SayLine("info string UCI_Elo=%d", SetUciElo(int(elo)));
    } else if (is("UCI_LimitStrength")) {
        const int v = CheckValue(value);
        if (v == 1) {
            EnableStrengthLimit();
            o.threadsInUse = 1;
            SayLine("info string Limit Strength ON");
        } else if (v == 0) {
            DisableStrengthLimit();
            o.threadsInUse = DefaultThreadsInUse();
            SayLine("info string Limit Strength OFF");
        }
    } else if (is("CPU Usage")) {
        if (ReadRange(value, 1, 100, n)) {
            o.cpuIdlePercent = uint32_t(100 - n);
            SayLine("info string CPU Usage=%d%%", int(n));
        }
    } else if (is("UCI_Chess960")) {
        // From the next position on, castling is written and read as king takes rook.
        SetFlag(o.chess960, value, "info string Zerez960 ON", "info string Zerez960 OFF");
    } else if (Uci.withThreadOptions && (is("Threads") || is("Core Threads"))) {
        if (ReadRange(value, 1, o.threadsMax, n)) {
            int t = int(n);
            if (t > o.threadsCreated)
                t = o.threadsCreated;
            if (t > kMaxThreads)
                t = kMaxThreads;
            o.threadsInUse = uint8_t(t);
            SayLine("info string Threads=%d", int(n));
        }
    } else if (is("AutoSave PGN")) {
        SetBit(
            o.bookBits, kBookAutoSave, value, "info string AutoSave PGN ON", "info string AutoSave PGN OFF");
    }
    // Any other name (Book Positions, Book Status, UCI_SearchMoves, UCI_PauseEngine, unknown names)
    // is accepted without effect.
}

// Option names in the order they are tried; a name matches only as a whole.
const char *const kSettableOptions[] = {"Clear Hash", "Playing Style", "Book Mode", "Use Null Move Pruning",
    "Torvex Draw Value", "White Draw Value", "Retain Hash", "Swindle Opponent", "Detect Fortress", "Ponder",
    "Hash", "Nalimov Tablebases", "Book Learning", "Position Learning", "Combinations", "Avoid Draw",
    "UCI_AnalyseMode", "Nalimov Probe Depth", "Nalimov Probe Limit", "OwnBook", "Limit Book Knowledge",
    "MultiPV", "NalimovCache", "NalimovPath", "Syzygy Tablebases", "SyzygyPath", "Syzygy Probe Depth",
    "Syzygy Probe Limit", "Syzygy 50 Move Rule", "UCI_ShowCurrLine", "UCI_Elo", "UCI_LimitStrength",
    "CPU Usage", "UCI_Chess960", "Threads", "Core Threads", "AutoSave PGN"};

// "setoption name <name> [value <value>]": option names contain the word "Value" too, so the known
// names are matched first and the value keyword is looked for after the name.
void HandleSetOption(const char *p)
{
    if (!MatchKeyword(p, "name"))
        return;
    for (const char *name : kSettableOptions) {
        const char *q = p;
        if (!MatchKeyword(q, name))
            continue;
        const bool hasValue = MatchKeyword(q, "value");
        ApplyOption(name, hasValue ? q : "", hasValue);
        return;
    }
}

// --- position ------------------------------------------------------------------------------

size_t CommonPrefix(const char *a, const char *b)
{
    size_t n = 0;
    while (a[n] && a[n] == b[n])
        ++n;
    return n;
}

void DetectNewGame(const char *text)
{
    if (Uci.newGameSeen || timeman::Time.recordedPlies <= 2)
        return;
    const size_t previous = std::strlen(Uci.lastPositionLine);
    const size_t common = CommonPrefix(text, Uci.lastPositionLine);
    if (3 * common / 2 >= previous)
        return;
    RunGameEndUpdate();
    tt::Hash.ageCounter = 6144;
    ResetHistories();
}

void ApplyMoves(const char *p)
{
    bool held = true; // the moves so far are those the game record already holds
    while (*p) {
        SkipBlanks(p);
        if (!*p)
            break;
        char word[16];
        int n = 0;
        while (*p && !IsBlank(*p)) {
            if (n < 15)
                word[n++] = *p;
            ++p;
        }
        word[n] = '\0';
        MoveCode m = ParseMoveText(word);
        SearchPosition &root = RootPosition();
        // The GUI's game went a way this position cannot: playing on from here would search a
        // position the GUI never had, so the moves stop and the position reached is kept.
        bool played = m != 0 && m != kNullMove && IsPseudoLegalMove(root, m);
        if (played) {
            NoteReplayedMove(m, held);
            played = ApplyGameMove(root.sideToMove, m) != 0;
        }
        if (!played) {
            SayLine("info string illegal move <%s>: the position stops before it", word);
            break;
        }
        NoteMovePlayed();
        timeman::Time.recordedPlies = int32_t(g_game.plyCount);
        timeman::Time.currentPly = int32_t(g_game.plyCount);
    }
}

void HandlePosition(const char *text)
{
    DetectNewGame(text);
    Uci.newGameSeen = false;
    std::strncpy(Uci.lastPositionLine, text, kLastPositionLineSize);
    Uci.lastPositionLine[kLastPositionLineSize] = '\0';

    const char *p = text;
    if (MatchKeyword(p, "startpos")) {
        StartNewGame();
        NotePositionSetUp(false);
    } else if (MatchKeyword(p, "fen")) {
        // The FEN reader changes its text: give it a copy up to the word "moves".
        static char fen[4096];
        const char *moves = p;
        const char *found = nullptr;
        for (const char *q = p; *q; ++q) {
            const char *w = q;
            if ((q == p || IsBlank(q[-1])) && MatchKeyword(w, "moves")) {
                found = q;
                break;
            }
        }
        size_t len = found ? size_t(found - p) : std::strlen(p);
        if (len >= sizeof fen)
            len = sizeof fen - 1;
        while (len > 0 && IsBlank(p[len - 1]))
            --len;
        std::memcpy(fen, p, len);
        fen[len] = '\0';
        if (!ParseFen(fen, Options.chess960 != 0)) {
            // Searching on from the old position would answer a question the GUI never asked: say
            // so, and play none of the moves after the refused text on it.
            SayLine("info string illegal position <%s>: the previous position stays", fen);
            return;
        }
        NotePositionSetUp(true);
        timeman::Time.recordedPlies = int32_t(g_game.plyCount);
        timeman::Time.currentPly = int32_t(g_game.plyCount);
        if (!found)
            return;
        moves = found;
        p = moves;
    }
    if (MatchKeyword(p, "moves"))
        ApplyMoves(p);
}

// --- go ------------------------------------------------------------------------------------

void ApplySearchOptions()
{
    // The search's copy of the option word (bit 23 is the search's own); the autosave reports the
    // settings of the last search from it.
    Options.searchBits = Options.optionBits & ~(1u << 23);
    timeman::Time.strengthRate = Options.strengthRate;
    timeman::Time.cpuIdlePercent = Options.cpuIdlePercent;
    timeman::Time.showCurrLine = (Options.bookBits & kBookShowCurrLine) != 0;
    SetThreadsInUse(Options.threadsInUse);
    SearchSettings &settings = MainThread->settings;
    settings.multiPv = Options.multiPV;
    settings.strengthLimit = (Options.searchBits & kOptLimitStrength) != 0;
    settings.elo = uint16_t(Options.uciElo);
}

void HandleGo(const char *p)
{
    GoLimits g {};
    g.mode = ModeTimed;
    g.time[0] = g.time[1] = -1;
    g.movesToGo = -1;
    g.ponderOption = (Options.optionBits & kOptPonder) != 0;
    Uci.searchMoveCount = 0;
    while (*p) {
        if (MatchKeyword(p, "searchmoves")) {
            while (*p) {
                char word[16];
                int n = 0;
                while (*p && !IsBlank(*p)) {
                    if (n < 15)
                        word[n++] = *p;
                    ++p;
                }
                word[n] = '\0';
                SkipBlanks(p);
                MoveCode m = ParseMoveText(word);
                if (m && m != kNullMove && IsPseudoLegalMove(RootPosition(), m)
                    && Uci.searchMoveCount < kMaxSearchMoves)
                    Uci.searchMoves[Uci.searchMoveCount++] = m;
            }
        } else if (MatchKeyword(p, "ponder")) {
            g.mode = ModePonder;
        } else if (MatchKeyword(p, "wtime")) {
            const long v = ReadNumber(p);
            g.time[0] = int32_t(v < 2 ? 1 : v);
        } else if (MatchKeyword(p, "btime")) {
            const long v = ReadNumber(p);
            g.time[1] = int32_t(v < 2 ? 1 : v);
        } else if (MatchKeyword(p, "winc")) {
            g.inc[0] = int32_t(ReadNumber(p));
        } else if (MatchKeyword(p, "binc")) {
            g.inc[1] = int32_t(ReadNumber(p));
        } else if (MatchKeyword(p, "movestogo")) {
            g.movesToGo = int(ReadNumber(p));
        } else if (MatchKeyword(p, "depth")) {
            const long d = ReadNumber(p);
            g.depth = d < 1 ? 1 : int(d);
        } else if (MatchKeyword(p, "dep")) {
            const long d = ReadNumber(p);
            g.depth = d < 1 ? 1 : int(d);
            Options.bookBits &= ~kBookUse;
            Options.threadsInUse = 1;
        } else if (MatchKeyword(p, "nodes")) {
            const long n = ReadNumber(p);
            g.nodes = n > 0 ? uint64_t(n) : 0;
        } else if (MatchKeyword(p, "mate")) {
            const long n = ReadNumber(p);
            g.mate = n > 0 ? int(n) : 0;
        } else if (MatchKeyword(p, "movetime")) {
            g.movetime = int32_t(ReadNumber(p));
        } else if (MatchKeyword(p, "infinite")) {
            g.mode = ModeInfinite;
        } else {
            SayLine("info string unknown UCI go <%s> command", p);
            while (*p && !IsBlank(*p))
                ++p;
            SkipBlanks(p);
        }
    }
    if (g.movesToGo < 0)
        g.movesToGo = 0;
    g.searchMoves = Uci.searchMoves;
    g.searchMoveCount = Uci.searchMoveCount;
    g.detectFortress = (Options.optionBits & kOptDetectFortress) != 0;
    g.analyseMode = (Options.optionBits & kOptAnalyseMode) != 0;
    g.drawValue = Options.torvexDrawValue;
    g.whiteDrawValue = Options.whiteDrawValue;
    g.noNullMove = !(Options.optionBits & kOptNullMove);
    g.playingStyle = int(Options.playingStyle);
    g.swindle = (Options.optionBits & kOptSwindle) != 0;
    g.avoidDraw = (Options.optionBits & kOptAvoidDraw) != 0;
    g.combinations = (Options.optionBits & kOptCombinations) != 0;
    g.retainHash = (Options.optionBits & kOptRetainHash) != 0;
    // A later "ponderhit" records the opponent's move for the other side.
    const int side = RootPosition().sideToMove;
    timeman::Time.engineSide = uint8_t(side);
    timeman::Time.opponentSide = uint8_t(side ^ 1);
    PrepareTablebasesForSearch();
    ApplySearchOptions();
    BeginHelperSearch();
    StartThinking(g);
    EndHelperSearch();
}

// Commands that change the position or the settings are held back (2) while a search runs.
int WhenIdle(void (*handle)(const char *), const char *arguments)
{
    if (SearchRunning())
        return 2;
    handle(arguments);
    return 1;
}

} // namespace

bool SearchRunning()
{
    const int mode = Search.mode;
    return mode == ModeTimed || mode == ModeInfinite || mode == ModePonder;
}

bool MatchKeyword(const char *&cursor, const char *word)
{
    const char *p = cursor;
    while (*word) {
        if (std::tolower(static_cast<unsigned char>(*p)) != std::tolower(static_cast<unsigned char>(*word)))
            return false;
        ++p;
        ++word;
    }
    if (*p && !IsBlank(*p))
        return false;
    while (*p == ' ' || *p == '\t' || *p == '\r')
        ++p;
    cursor = p;
    return true;
}

void StartNewGame()
{
    SetupPosition(2, Options.chess960 ? kSetupZerez960 : 0);
    timeman::Time.startMoveOffset = 0;
    timeman::Time.engineSide = 1;
    timeman::Time.opponentSide = 0;
    timeman::Time.sideToMove = 0;
    timeman::Time.currentPly = 1;
    timeman::Time.recordedPlies = 1;
    timeman::Time.nodeTotal[0] = timeman::Time.nodeTotal[1] = 0;
    timeman::NewGameClock();
}

namespace {

// The command at p: its result, or -1 when the word at p is no command.
int Dispatch(const char *p)
{
    if (!Uci.uciReceived) {
        if (MatchKeyword(p, "uci")) {
            HandleUci();
            return 1;
        }
        if (MatchKeyword(p, "quit")) {
            Uci.quitRequested = true;
            return 1;
        }
        return -1;
    }
    if (MatchKeyword(p, "position"))
        return WhenIdle(HandlePosition, p);
    if (MatchKeyword(p, "go"))
        return WhenIdle(HandleGo, p);
    if (MatchKeyword(p, "ponderhit")) {
        // The search goes on on its clock; outside a ponder search nothing changes.
        PonderHit();
        return 1;
    }
    if (MatchKeyword(p, "isready")) {
        if (SearchRunning() && Search.stopReason != 0)
            return 2;
        WaitForTablebaseLoads();
        SayLine("readyok");
        return 1;
    }
    if (MatchKeyword(p, "setoption"))
        return WhenIdle(HandleSetOption, p);
    if (MatchKeyword(p, "ucinewgame")) {
        if (SearchRunning())
            return 2;
        RunGameEndUpdate();
        Uci.newGameSeen = true;
        tt::ClearHash(false, RootPosition().key);
        return 1;
    }
    if (MatchKeyword(p, "debug")) {
        // Taken so that GUIs that send it hear no complaint; the engine has no debug output.
        if (MatchKeyword(p, "on"))
            Uci.debug = true;
        else if (MatchKeyword(p, "off"))
            Uci.debug = false;
        return 1;
    }
    const bool timed = MatchKeyword(p, "bencht");
    if (timed || MatchKeyword(p, "benchd")) {
        if (SearchRunning())
            return 2;
        const long value = ReadNumber(p);
        char file[256];
        std::strncpy(file, p, sizeof file - 1);
        file[sizeof file - 1] = '\0';
        size_t n = std::strlen(file);
        while (n > 0 && IsBlank(file[n - 1]))
            file[--n] = '\0';
        RunBenchmark(file, timed ? int(value) * 1000 : int(value), !timed);
        return 1;
    }
    if (MatchKeyword(p, "quit")) {
        if (SearchRunning())
            return 2;
        if (!Uci.gameEndDone) {
            Uci.gameEndDone = true;
            RunGameEndUpdate();
        }
        Uci.quitRequested = true;
        // "quit" ends silently, also when the client closes its pipe right after it.
        Input.exitAtEnd = false;
        return 1;
    }
    return -1;
}

} // namespace

const char *CommandStart(const char *line)
{
    static const char *const kBeforeUci[] = {"uci", "quit"};
    static const char *const kCommands[] = {"position", "go", "ponderhit", "isready", "setoption",
        "ucinewgame", "debug", "bencht", "benchd", "quit"};
    const char *p = line;
    while (*p == ' ' || *p == '\t')
        ++p;
    for (const char *word = p; *word;) {
        if (Uci.uciReceived) {
            for (const char *command : kCommands)
                if (const char *q = word; MatchKeyword(q, command))
                    return word;
        } else {
            for (const char *command : kBeforeUci)
                if (const char *q = word; MatchKeyword(q, command))
                    return word;
        }
        while (*word && !IsBlank(*word))
            ++word;
        SkipBlanks(word);
    }
    return p;
}

int HandleCommand(const char *line)
{
    const char *text = line;
    while (*text == ' ' || *text == '\t')
        ++text;
    const int result = Dispatch(CommandStart(line));
    if (result >= 0)
        return result;
    UnknownCommand(text);
    return 0;
}

} // namespace engine

// engine-search-test: a small test tool that runs real searches of the engine core through the input
// loop. It understands "uci", "isready", "ucinewgame", "position", "go", "stop" and "quit"; the full
// command set belongs to the engine programs.
#include "eval.h"
#include "exchange.h"
#include "fen.h"
#include "inputloop.h"
#include "makemove.h"
#include "materialtable.h"
#include "movegen.h"
#include "rootsearch.h"
#include "nodesearch.h"
#include "searchcore.h"
#include "searchstate.h"
#include "setup.h"
#include "state.h"
#include "timemanager.h"
#include "tt.h"
#include "ucioutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

using namespace engine;

namespace {

// Runs a small command loop over the search core. main prepares the core and registers
// HandleCommand, then calls ReadInput until quit sets g_quit. HandlePosition sets up the root
// position that a later go searches. StartThinking blocks inside HandleGo, so a command that
// arrives during a search reaches HandleCommand while the earlier call is still active.
std::atomic<int> g_loading {0};
bool g_quit = false;

void Say(const char *text)
{
    std::fputs(text, UciOut);
    std::fflush(UciOut);
}

bool SearchRunning()
{
    const int mode = Search.mode;
    return mode == ModeTimed || mode == ModeInfinite || mode == ModePonder;
}

// "position [startpos | fen <fen>] [moves <m1> <m2> ...]"
void HandlePosition(const char *line)
{
    static char text[1 << 16];
    const char *rest = line + std::strlen("position");
    const char *moves = std::strstr(rest, " moves");
    if (std::strstr(rest, "startpos")) {
        char start[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
        ParseFen(start);
    } else if (const char *fen = std::strstr(rest, "fen ")) {
        fen += 4;
        size_t len = moves ? size_t(moves - fen) : std::strlen(fen);
        if (len >= sizeof text)
            len = sizeof text - 1;
        std::memcpy(text, fen, len);
        text[len] = '\0';
        ParseFen(text);
    }
    if (!moves)
        return;
    const char *p = moves + 6;
    while (*p) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        // Only 15 characters are kept, and the loop below skips the rest of the word, so an
        // overlong word is one rejected move, not several.
        char word[16];
        int n = 0;
        while (*p && *p != ' ' && *p != '\t' && n < 15)
            word[n++] = *p++;
        word[n] = '\0';
        while (*p && *p != ' ' && *p != '\t')
            ++p;
        MoveCode m = ParseMoveText(word);
        SearchPosition &root = RootPosition();
        // ApplyGameMove plays the move, so it must come last, after the text and the move have
        // been checked. The first bad move ends the list, and the moves before it stay played.
        if (m == 0 || !IsPseudoLegalMove(root, m) || !ApplyGameMove(root.sideToMove, m)) {
            std::fprintf(UciOut, "info string illegal move %s\n", word);
            std::fflush(UciOut);
            break;
        }
    }
}

// Callers pass the word with a blank on both sides, so " wtime " matches only as a whole word: "go
// wtime 60000" gives 60000. A missing word gives the fallback.
int NumberAfter(const char *line, const char *word, int fallback)
{
    const char *p = std::strstr(line, word);
    if (!p)
        return fallback;
    return std::atoi(p + std::strlen(word));
}

void HandleGo(const char *line)
{
    GoLimits g {};
    g.mode = ModeTimed;
    // -1 marks a clock that was not given, as 0 is a possible reading; the other limits use 0 for
    // that.
    g.time[0] = NumberAfter(line, " wtime ", -1);
    g.time[1] = NumberAfter(line, " btime ", -1);
    g.inc[0] = NumberAfter(line, " winc ", 0);
    g.inc[1] = NumberAfter(line, " binc ", 0);
    g.movesToGo = NumberAfter(line, " movestogo ", 0);
    g.depth = NumberAfter(line, " depth ", 0);
    g.movetime = NumberAfter(line, " movetime ", 0);
    if (std::strstr(line, " infinite"))
        g.mode = ModeInfinite;
    // The search runs inside the command; it reads further input itself while it runs.
    StartThinking(g);
}

int HandleCommand(const char *line)
{
    while (*line == ' ' || *line == '\t')
        ++line;
    // Compares whole words, so "uci" does not match "ucinewgame". The lambda copies the pointer,
    // so it must be made after the blanks are skipped.
    auto is = [line](const char *word) {
        const size_t n = std::strlen(word);
        return std::strncmp(line, word, n) == 0 && (line[n] == '\0' || line[n] == ' ' || line[n] == '\r');
    };
    if (is("isready")) {
        WaitWhileLoading(&g_loading);
        Say("readyok\n");
        return 0;
    }
    if (is("uci")) {
        Say("id name engine-search-test\nuciok\n");
        return 0;
    }
    // These would change the position, the tables or the run state under a running search, so they
    // return 2 and do nothing; isready and uci are answered above even then.
    if (is("position") || is("go") || is("ucinewgame") || is("quit")) {
        if (SearchRunning())
            return 2;
    }
    if (is("position"))
        HandlePosition(line);
    else if (is("go"))
        HandleGo(line);
    else if (is("ucinewgame"))
        tt::ClearHash(true, RootPosition().key);
    else if (is("quit"))
        g_quit = true;
    else if (*line)
        std::fprintf(UciOut, "info string unknown command %s\n", line), std::fflush(UciOut);
    return 0;
}

} // namespace

int main()
{
    if (!InitSearchCore(16))
        return 1;
    InstallProtocol();
    InitInput(0, HandleCommand);
    Input.exitAtEnd = true;
    // Not one of the three modes SearchRunning tests for, so the first position or go is accepted.
    Search.mode = ModeIdleAfterTimed;
    while (!g_quit) {
        // A stop reason left by the last search must not end the loop before it reads.
        Search.stopReason = 0;
        ReadInput();
    }
    tt::ReleaseTables(true);
    return 0;
}

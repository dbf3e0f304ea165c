// UCI output lines; see ucioutput.h.
#include "ucioutput.h"

#include "platform.h"
#include "searchstate.h"
#include "timemanager.h"

#include <cstring>

namespace engine {

FILE *UciOut = stdout;
uint32_t LastSearchTime = 0;
bool UpperCasePromotions = false;

namespace {

constexpr char PieceLetters[] = ".PNBRQKpnbrqk";

// Appends formatted text to a growing fixed buffer; lines are bounded by the line length limit.
struct LineBuffer
{
    char text[4096];
    int used;
    void Add(const char *s)
    {
        int n = int(std::strlen(s));
        if (used + n >= int(sizeof(text)))
            n = int(sizeof(text)) - 1 - used;
        std::memcpy(text + used, s, size_t(n));
        used += n;
        text[used] = '\0';
    }
};

void Emit(const char *text)
{
    std::fputs(text, UciOut);
    std::fflush(UciOut);
}

uint32_t TbHits()
{
    return Search.nalimovHits + Search.syzygyHits;
}

} // namespace

int MoveText(uint16_t m, char *text)
{
    const int from = (m >> 6) & 63, to = m & 63;
    int n = 0;
    if (from == 0 && to == 0) {
        // No move (none found, or the null move): UCI's null move.
        std::memcpy(text, "0000", 4);
        n = 4;
    } else {
        text[n++] = char('a' + (from & 7));
        text[n++] = char('1' + (from >> 3));
        text[n++] = char('a' + (to & 7));
        text[n++] = char('1' + (to >> 3));
        if (m & 0x2000) {
            // UCI clients read the promotion piece in lower case (e7e8q); a capital is refused.
            static const int LetterOfKind[8] = {0, 0, 11, 8, 0, 0, 10, 9};
            const int letter = LetterOfKind[(m >> 12) & 7];
            text[n++] = PieceLetters[UpperCasePromotions ? letter - 6 : letter];
        }
    }
    text[n] = '\0';
    return n;
}

namespace {

// Ends an output line with the moves of a line, one blank before each, and sends it.
void EmitWithMoves(LineBuffer &b, const uint16_t *line)
{
    for (const uint16_t *m = line; m && *m; ++m) {
        char t[8];
        MoveText(*m, t);
        b.Add(" ");
        b.Add(t);
    }
    b.Add("\n");
    Emit(b.text);
}

// Milliseconds since the search began: the clocks are stamped again at a ponderhit, and the time
// pondered before it (the offset) still counts.
uint32_t SearchTime()
{
    const int32_t elapsed = timeman::ElapsedMs();
    if (elapsed >= 999999999)
        return 999999999u;
    return uint32_t(elapsed + timeman::Time.offset);
}

} // namespace

int ScoreText(int score, int boundCode, char *text, int size)
{
    if (score > 7799)
        return std::snprintf(text, size_t(size), "mate %d", (8193 - score) >> 1);
    if (score < -7799)
        return std::snprintf(text, size_t(size), "mate %d", -((score + 8193) >> 1));
    const char *suffix = boundCode == 2 ? " upperbound" : boundCode == 6 ? " lowerbound" : "";
    return std::snprintf(text, size_t(size), "cp %d%s", score * 100 / 128, suffix);
}

void PrintInfoLine(const uint16_t *line, int multipv, int boundCode, int score, int depth, int selDepth)
{
    if (Search.silent)
        return;
    const uint32_t time = SearchTime();
    LineBuffer b {};
    char part[256];
    char prefix[32] = "";
    if (multipv != 0)
        std::snprintf(prefix, sizeof prefix, "multipv %d ", multipv);
    std::snprintf(part, sizeof part, "info %sdepth %d seldepth %d time %u nodes %lld nps %u", prefix, depth,
        selDepth, time, (long long)timeman::Time.displayedNodes, timeman::Time.displayedNps);
    b.Add(part);
    if (score != 9999) {
        char s[64];
        ScoreText(score, boundCode, s, sizeof s);
        b.Add(" score ");
        b.Add(s);
    }
    if (TbHits() != 0) {
        std::snprintf(part, sizeof part, " tbhits %u", TbHits());
        b.Add(part);
    }
    // A line without moves (no legal move) has no "pv" at all.
    if (line && line[0])
        b.Add(" pv");
    EmitWithMoves(b, line);
}

void PrintBestMove(const uint16_t *line)
{
    const uint32_t searchTime = SearchTime();
    const uint32_t time = searchTime >= 999999999u ? 1000000000u : searchTime + 1;
    const int32_t sinceStamp = timeman::ElapsedMs();
    const uint32_t wall = sinceStamp >= 999999999 ? 1000000000u : uint32_t(sinceStamp + 1);
    // Permille of the processors this process may run on (UCI), whatever the number of threads.
    static const uint64_t processors = uint64_t(LogicalProcessorCount());
    uint64_t cpuload = wall == 0 ? 1000 : uint64_t(timeman::CpuElapsedMs()) * 1000 / (wall * processors);
    if (cpuload > 1000)
        cpuload = 1000;
    char text[256];
    std::snprintf(text, sizeof text, "info time %u nps %u nodes %llu cpuload %u\n", time,
        timeman::Time.displayedNps, (unsigned long long)timeman::Time.displayedNodes, unsigned(cpuload));
    Emit(text);
    char first[8], second[8];
    MoveText(line ? line[0] : 0, first);
    if (line && line[0] && line[1]) {
        MoveText(line[1], second);
        std::snprintf(text, sizeof text, "bestmove %s ponder %s\n", first, second);
    } else {
        std::snprintf(text, sizeof text, "bestmove %s\n", first);
    }
    Emit(text);
    LastSearchTime = time;
}

void PrintCurrMove(int number, uint16_t move)
{
    char t[8], text[64];
    MoveText(move, t);
    std::snprintf(text, sizeof text, "info currmovenumber %d currmove %s\n", number, t);
    Emit(text);
}

void PrintCurrLine(uint64_t nodes, uint32_t nps, const uint16_t *line)
{
    LineBuffer b {};
    char part[128];
    std::snprintf(part, sizeof part, "info nodes %lld nps %u currline", (long long)nodes, nps);
    b.Add(part);
    EmitWithMoves(b, line);
}

void PrintDepthLine(int depth, int selDepth)
{
    char text[64];
    std::snprintf(text, sizeof text, "info depth %d seldepth %d\n", depth, selDepth);
    Emit(text);
}

void PrintProgress(bool withCurrentLine)
{
    if (Search.currMoveFlagged && Search.currMoveIndex < Search.rootMoveCount) {
        PrintCurrMove(Search.currMoveIndex + 1, Search.currMove);
        Search.currMoveFlagged = false;
    }
    uint16_t line[128];
    int n = 0;
    if (withCurrentLine)
        n = CurrentSearchLine(line, 127);
    line[n] = 0;
    if (n > 0) {
        PrintCurrLine(timeman::Time.displayedNodes, timeman::Time.displayedNps, line);
    } else {
        char text[96];
        std::snprintf(text, sizeof text, "info nodes %lld nps %u\n", (long long)timeman::Time.displayedNodes,
            timeman::Time.displayedNps);
        Emit(text);
    }
}

} // namespace engine

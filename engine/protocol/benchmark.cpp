// Benchmark; see benchmark.h.
#include "benchmark.h"

#include "enginemain.h"
#include "engineoptions.h"
#include "say.h"
#include "searchstate.h"
#include "threads.h"
#include "ucicommands.h"
#include "ucioutput.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace engine {

// Runs a file of positions through the engine's own command handler, one search per line, and
// prints figures for each search and their averages. A line becomes a position command and a go
// command; time, nodes and depth are then read from globals that the search leaves behind.
// HandleCommand therefore has to return after the search has ended, not when it has just started.
// The book option is off during the run and set at its end.
void RunBenchmark(const char *fileName, int value, bool byDepth)
{
    Options.bookBits &= ~kBookUse;
    // Milliseconds are shown as whole seconds, so 1500 prints as 1s.
    if (byDepth)
        SayLine("benchmarking %s at depth %d", fileName, value);
    else
        SayLine("benchmarking %s at %ds", fileName, value / 1000);
    // A relative name is the user's, given where the engine was started: the engine has moved
    // on to its data folder since.
    char path[1024];
    const bool relative = fileName[0] != '/' && Folders.startFolder[0];
    if (relative)
        std::snprintf(path, sizeof path, "%s/%s", Folders.startFolder, fileName);
    else
        std::snprintf(path, sizeof path, "%s", fileName);
    FILE *file = std::fopen(path, "r");
    if (!file) {
        char folder[512];
        if (relative)
            std::snprintf(folder, sizeof folder, "%s", Folders.startFolder);
        else if (!getcwd(folder, sizeof folder))
            folder[0] = '\0';
        SayLine("cant find file %s/%s", folder, fileName);
    } else {
        int positions = 0;
        long long totalMs = 0, totalNodes = 0, totalDepth = 0;
        char line[512];
        static char command[600];
        while (std::fgets(line, sizeof line, file)) {
            size_t n = std::strlen(line);
            if (n > 0 && line[n - 1] == '\n')
                line[--n] = '\0';
            // Removing the carriage return as well lets files with CRLF line ends work; a blank
            // line then counts as empty and means the start position.
            if (n > 0 && line[n - 1] == '\r')
                line[--n] = '\0';
            if (n == 0)
                std::snprintf(command, sizeof command, "position startpos moves");
            else
                std::snprintf(command, sizeof command, "position fen %s moves", line);
            HandleCommand(command);
            std::snprintf(
                command, sizeof command, byDepth ? "go depth %u" : "go movetime %u", unsigned(value));
            HandleCommand(command);
            // A search that reports 0 ms counts as 1 ms, which keeps the nps division defined.
            const long long ms = LastSearchTime > 0 ? LastSearchTime : 1;
            const long long nodes = static_cast<long long>(MainThread->nodes + HelperNodes());
            const int threads = Threads.inUse.load();
            SayLine("%d t=%d time=%lld iterTime=%d iterDepth=%d nodes=%lld nps=%lld", positions, threads, ms,
                0, 0, nodes, nodes * 1000 / ms);
            totalMs += ms;
            totalNodes += nodes;
            totalDepth += Search.iterations;
            ++positions;
        }
        std::fclose(file);
        if (positions > 0) {
            // The average depth is kept in hundredths: 50 over 3 positions gives 5000 / 3 = 1666,
            // printed as 16.66.
            const long long depth100 = totalDepth * 100 / positions;
            SayLine("average depth=%lld.%02lld nodes=%lld nps=%lld, %lld.%03llds iDepth=0.00 iTime=0.000s",
                depth100 / 100, depth100 % 100, totalNodes, totalNodes * 1000 / (totalMs > 0 ? totalMs : 1),
                totalMs / 1000, totalMs % 1000);
        }
    }
    Options.bookBits |= kBookUse;
    SayLine("complete.");
}

} // namespace engine

// The search's links to the outside: input polling and protocol output are installed by the
// protocol layer; the search bookkeeping installs the counters and the stop routine. All entries
// have safe defaults, so the core runs silently on its own (tests, calibration).
#pragma once

#include <cstdint>

namespace engine {

struct SearchIo
{
    bool (*inputAvailable)();
    void (*readInput)();
    // line: zero-terminated moves; multipv 0 for a single line; bound code 2/3/4/6; 9999 = no score.
    void (*printInfoLine)(
        const uint16_t *line, int multipv, int boundCode, int score, int depth, int selDepth);
    void (*printBestMove)(const uint16_t *line);
    void (*printDepthLine)(int depth, int selDepth);
    // Once-a-second progress report; withCurrentLine asks for the currline form.
    void (*reportProgress)(bool withCurrentLine);
    // "info currmovenumber": the root move being searched (number counts from 1).
    void (*printCurrMove)(int number, uint16_t move);

    // Provided by the search bookkeeping.
    int (*stopReason)();
    void (*stopAll)(int reason);
    int (*iterationsDone)();
    uint64_t (*mainNodes)();
    uint64_t (*totalNodes)();

    // A quiet search (no interim output) reads input only when this says so: the helper stops
    // its merit and game-walk searches on "abort" and "quit". May be null.
    bool (*readsInputWhenQuiet)();
};

extern SearchIo Io;

} // namespace engine

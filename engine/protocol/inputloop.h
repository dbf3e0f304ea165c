// The engine's input loop: reads waiting lines, acts at once on "stop", "pause" and "continue", and
// hands every other line to the command handler, which may ask for the search to stop and the line
// to be given again once the search has returned.
#pragma once

#include "linereader.h"

#include <atomic>

namespace engine {

struct InputState
{
    LineReader reader;
    const char *line; // the line last read (valid until the next read)
    bool rereadPending;
    // Command handler: returns 2 when the line needs the running search stopped first.
    int (*handleCommand)(const char *line);
    // Called at the end of input, before the process ends with status 0.
    void (*shutdown)();
    // Pause hooks for helper threads (the single-threaded build has none).
    void (*pauseHelpers)(bool paused);
    bool exitAtEnd; // false in tests: ReadInput then returns with endOfInputSeen set
    bool endOfInputSeen;
};

extern InputState Input;

void InitInput(int fd, int (*handleCommand)(const char *));
bool InputAvailable();
void ReadInput();

// Links the search's input polling and output to this layer.
void InstallProtocol();

// "isready" while tablebases load: wait, looking every few milliseconds rather than spinning.
// Returns the number of looks (for diagnostics).
int WaitWhileLoading(const std::atomic<int> *loading);

} // namespace engine

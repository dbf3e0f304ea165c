// Input loop; see inputloop.h.
#include "inputloop.h"

#include "searchio.h"
#include "searchstate.h"
#include "timemanager.h"
#include "ucioutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <time.h>

namespace engine {

// Reads command lines while the engine runs and decides which act at once and which go to the
// command handler. The search reaches it through the Io hooks that InstallProtocol sets. The
// shared Input record carries the reader, the current line and the reread flag from one ReadInput
// call to the next, so InitInput must come before any reading.
InputState Input;

namespace {

void SleepMs(int ms)
{
    timespec ts {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

void Pause()
{
    const int32_t before = timeman::ElapsedMs();
    if (Input.pauseHelpers)
        Input.pauseHelpers(true);
    // The line that ends the pause stays unread here; ReadInput takes it next, whatever it says.
    while (!InputAvailable())
        SleepMs(50);
    // The pause does not count as thinking time.
    const int32_t paused = timeman::ElapsedMs() - before;
    // Moves the start of the clock forward with a carry: a pause of 2700 ms on 600000 usec gives
    // 1300000, so wallSec grows by 3 and wallUsec becomes 300000.
    int64_t usec = timeman::Time.wallUsec + int64_t(paused % 1000) * 1000;
    timeman::Time.wallSec += paused / 1000 + usec / 1000000;
    timeman::Time.wallUsec = usec % 1000000;
    if (Input.pauseHelpers)
        Input.pauseHelpers(false);
}

// The line to be given again: a copy, since testing for waiting input reads into the reader's buffer.
void KeepForReread(const char *line)
{
    static char *kept = nullptr;
    static size_t room = 0;
    const size_t n = std::strlen(line) + 1;
    if (n > room) {
        char *grown = static_cast<char *>(std::realloc(kept, n));
        if (!grown)
            return;
        kept = grown;
        room = n;
    }
    std::memcpy(kept, line, n);
    Input.line = kept;
}

} // namespace

void InitInput(int fd, int (*handleCommand)(const char *))
{
    if (Input.reader.buffer)
        FreeLineReader(Input.reader);
    InitLineReader(Input.reader, fd);
    Input.line = nullptr;
    Input.rereadPending = false;
    Input.handleCommand = handleCommand;
    Input.endOfInputSeen = false;
}

bool InputAvailable()
{
    return Input.reader.buffer && LineAvailable(Input.reader);
}

void ReadInput()
{
    for (;;) {
        if (Input.rereadPending) {
            // Input.line still holds the copy made by KeepForReread, so nothing is read.
            Input.rereadPending = false;
        } else {
            Input.line = ReadLine(Input.reader, nullptr);
            if (!Input.line) {
                Input.endOfInputSeen = true;
                if (Input.exitAtEnd) {
                    if (Input.shutdown)
                        Input.shutdown();
                    std::printf("exiting with code=%d\n", 0);
                    std::fflush(stdout);
                    std::exit(0);
                }
                StopAllThreads(StopCommand);
                return;
            }
        }
        const char *line = Input.line;
        if (std::strcmp(line, "stop") == 0) {
            HandleStopCommand();
        } else if (std::strcmp(line, "continue") == 0) {
            // A pause has already ended when this line could be read.
        } else if (std::strcmp(line, "pause") == 0) {
            Pause();
        } else if (Input.handleCommand && Input.handleCommand(line) == 2) {
            // The line is copied before InputAvailable below can overwrite the reader's buffer.
            HandleStopCommand();
            KeepForReread(line);
            Input.rereadPending = true;
        }
        // Returns as soon as a stop reason is set, even with more lines waiting. A line kept for
        // rereading then stays in Input and is the first one the next call handles.
        if (Search.stopReason != 0 || !InputAvailable())
            return;
    }
}

int WaitWhileLoading(const std::atomic<int> *loading)
{
    int looks = 0;
    // Returns 0 looks when nothing is loading; 20 looks mean at least 100 ms of waiting.
    while (loading->load()) {
        ++looks;
        SleepMs(5);
    }
    return looks;
}

void InstallProtocol()
{
    Io.inputAvailable = InputAvailable;
    Io.readInput = ReadInput;
    Io.printInfoLine = PrintInfoLine;
    Io.printBestMove = PrintBestMove;
    Io.printDepthLine = PrintDepthLine;
    Io.reportProgress = PrintProgress;
    Io.printCurrMove = PrintCurrMove;
}

} // namespace engine

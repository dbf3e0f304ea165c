// The helper process; see helpermain.h.
#include "helpermain.h"

#include "commandloop.h"
#include "helpercache.h"
#include "helperstate.h"
#include "startup.h"

#include "platform.h"
#include "say.h"
#include "searchstate.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace helper {

int HelperMain(int argc, char **argv)
{
    // Every reply line must leave at once when the application reads the helper through a pipe.
    if (!isatty(0)) {
        std::setvbuf(stdin, nullptr, _IONBF, 0);
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    }
    // The cache is still saved when the application has closed the pipes.
    engine::IgnoreBrokenPipes();
    ResetHelperState();
    engine::SayLine("%s by %s", kHelperName, kHelperAuthor);
    engine::SayLine("%s", kHelperNotice);

    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (a[0] == 'q' && a[1] == 'n') {
            Helper.helperMode = true;
            if (a[2] >= '0' && a[2] <= '9')
                Helper.startNumber = std::strtol(a + 2, nullptr, 10);
        }
    }

    const bool started = InitializeHelper(argc > 0 ? argv[0] : nullptr) == 1;
    if (started) {
        InitCommandInput(0);
        while (!Helper.quitRequested) {
            Helper.searchMode = 0;
            engine::Search.stopReason = 0;
            HelperCommandLoop();
        }
    }
    SaveHelperCache();
    // A start-up without its memory is a failure, not a normal end.
    return started ? 0 : 1;
}

} // namespace helper

int main(int argc, char **argv)
{
    return helper::HelperMain(argc, argv);
}

// Fuzz target: a local-book file, opened, looked up and listed for the start position and the
// positions its first records name.
#include "booklistings.h"
#include "helperstate.h"
#include "localbook.h"
#include "requestgame.h"

#include "searchcore.h"
#include "state.h"
#include "ucicommands.h"
#include "ucioutput.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static char path[64];
    static bool ready = [] {
        engine::UciOut = std::fopen("/dev/null", "w");
        helper::ResetHelperState();
        std::snprintf(path, sizeof path, "/tmp/localbook-fuzz-%d.qlb", int(getpid()));
        return engine::InitSearchCore(1) && helper::AllocateBookWindow();
    }();
    if (!ready)
        return 0;
    FILE *f = std::fopen(path, "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    helper::Helper.optionFlags = helper::kRequestsEnabled;
    helper::OpenLocalBook(path);
    char bad[16];
    int ply = 0;
    helper::SetUpRequestGame(true, "", 0, "e2e4 e7e5 g1f3", bad, &ply);
    helper::PrintBookTries();
    helper::GoToPosition(0);
    helper::PrintBookMoves(engine::kWhite, helper::Helper.optionFlags);
    // Keys named by the file itself reach records past the first bisection step.
    for (size_t at = 32; at + 8 <= size && at < 32 + 32 * 4; at += 32) {
        uint32_t a, b;
        std::memcpy(&a, data + at, 4);
        std::memcpy(&b, data + at + 4, 4);
        const helper::BookHit hit = helper::LocalBookLookup(a, b, 0);
        if (hit.found)
            for (const helper::LocalBookRecord *r = hit.record; helper::SamePosition(r, *hit.record); ++r)
                helper::RestoreStatistics(*r);
        helper::LocalBookLookup(a, b, 0x31c);
    }
    helper::CloseLocalBook();
    return 0;
}

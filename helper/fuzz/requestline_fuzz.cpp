// Fuzz target: a request line after its keyword, read and, when it names a position, set up with
// its moves on the engine's game record (no search).
#include "helperstate.h"
#include "requestgame.h"
#include "requestline.h"

#include "searchcore.h"
#include "ucicommands.h"
#include "ucioutput.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = [] {
        engine::UciOut = std::fopen("/dev/null", "w");
        helper::ResetHelperState();
        return engine::InitSearchCore(1);
    }();
    if (!ready)
        return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    helper::RequestIdOf(text.c_str());
    helper::RequestLine r;
    if (!helper::ParseRequestLine(text.c_str(), r) || !r.hasPosition || (!r.startpos && !r.fen))
        return 0;
    char bad[16];
    int ply = 0;
    helper::SetUpRequestGame(r.startpos, r.fenText, r.fenLength, r.moves, bad, &ply);
    helper::GoToPosition(0);
    helper::GoToPosition(helper::Game.count);
    return 0;
}

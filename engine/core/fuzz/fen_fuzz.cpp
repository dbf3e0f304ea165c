// libFuzzer target: FEN and move text from arbitrary bytes. A text is either read into a
// consistent position or refused; nothing may crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fen.h"
#include "movegen.h"
#include "state.h"
#include "verify.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        engine::InitEngineCore();
        ready = true;
    }
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.substr(0, strlen(text.c_str()));
    std::string copy = text;
    if (engine::ParseFen(copy.data())) {
        char message[256];
        if (!engine::VerifyPosition(engine::RootPosition(), nullptr, message, sizeof message)) {
            abort();
        }
    }
    engine::MoveCode move = engine::ParseMoveText(text.c_str());
    engine::IsPseudoLegalMove(engine::RootPosition(), move);
    return 0;
}

// See say.h.
#include "say.h"

#include "ucioutput.h"

#include <cstdarg>
#include <cstdio>

namespace engine {

void SayLine(const char *format, ...)
{
    // One write per line: a background loader's line must never land inside another line.
    char line[4096];
    std::va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (n < 0)
        return;
    if (n > int(sizeof line) - 2)
        n = int(sizeof line) - 2;
    line[n] = '\n';
    std::fwrite(line, 1, size_t(n) + 1, UciOut);
    std::fflush(UciOut);
}

} // namespace engine

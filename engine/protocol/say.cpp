// See say.h.
#include "say.h"

#include "ucioutput.h"

#include <cstdarg>
#include <cstdio>

namespace engine {

// Formats straight into UciOut, so a line has no length limit; the newline is added here.
void SayLine(const char *format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::vfprintf(UciOut, format, args);
    va_end(args);
    std::fputc('\n', UciOut);
    std::fflush(UciOut);
}

} // namespace engine

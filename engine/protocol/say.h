// One protocol line to the UCI output, formatted like printf and flushed at once, so that each line
// reaches the client as soon as it is complete.
#pragma once

namespace engine {

void SayLine(const char *format, ...) __attribute__((format(printf, 1, 2)));

} // namespace engine

// "bencht" and "benchd": the engine runs over a file of positions, each for a fixed time or to a
// fixed depth, through its own command handler, and prints per-position and average figures.
#pragma once

namespace engine {

// value: the depth (byDepth) or the milliseconds per position.
void RunBenchmark(const char *fileName, int value, bool byDepth);

} // namespace engine

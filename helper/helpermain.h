// The helper process: its entry, the start argument, the main loop and the orderly end.
#pragma once

namespace helper {

// Returns the exit status: 0, or 1 when the start-up could not get its memory.
int HelperMain(int argc, char **argv);

} // namespace helper

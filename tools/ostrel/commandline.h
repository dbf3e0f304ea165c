// The tool's command line: its usage text drives the parser and is also the help.
#pragma once

#include <string>

namespace ostrel {

extern const char *const kUsageText;
extern const char *const kVersionText;

// Runs one command line (argv[0] is the program) and gives the exit status.
int main(int argc, const char *const *argv);

} // namespace ostrel

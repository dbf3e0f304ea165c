// The helper's command loop: reads lines (waiting request lines first whenever no request runs),
// recognises commands and request keywords, and runs one request at a time. The search's periodic
// check re-enters it whenever a line is waiting; it then returns as soon as a line stopped the
// search.
#pragma once

namespace helper {

// Reads the commands from fd (standard input in the program).
void InitCommandInput(int fd);
void FreeCommandInput();
bool HelperInputAvailable();

// Handles the next line, then every further line already waiting; returns when no input waits.
void HelperCommandLoop();

// One line, as the loop hands it over (tests call it directly).
void HandleHelperLine(const char *line);

// What end of input does in the program: saves the cache and ends the process. Tests replace it.
extern void (*EndOfInput)();

} // namespace helper

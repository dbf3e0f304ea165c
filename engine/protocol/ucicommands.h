// The engine's side of the UCI dialogue: every input line except "stop", "pause" and "continue"
// reaches HandleCommand, which answers, changes options, sets up positions and runs searches.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

constexpr int kLastPositionLineSize = 4096;
constexpr int kMaxSearchMoves = 128;

struct UciState
{
    bool uciReceived;
    bool quitRequested;
    bool newGameSeen;
    bool gameEndDone; // the game-end update of the first "quit" ran
    bool debug; // "debug on"
    bool withThreadOptions; // the build announces Threads and CPU Usage
    const char *engineName;
    const char *engineAuthor;
    char lastPositionLine[kLastPositionLineSize + 1];
    uint16_t searchMoves[kMaxSearchMoves];
    int searchMoveCount;
};

extern UciState Uci;

// 0: nothing done (no command on the line, empty text); 1: handled; 2: a search runs and must be
// stopped before the line is given again. Unknown words before the command are skipped.
int HandleCommand(const char *line);

// Where the command of a line begins: UCI skips unknown words before it ("joho debug on"). The line's
// first non-blank character when the line holds no command.
const char *CommandStart(const char *line);

// True when the text at cursor begins with word (any case) followed by the end or white space; the
// cursor then moves past the word and the blanks after it.
bool MatchKeyword(const char *&cursor, const char *word);

// The start position as a new game (for "position startpos" and start-up).
void StartNewGame();

// Runs at the end of a game (book learning and autosave hook in here); may be null.
extern void (*GameEndUpdate)();

// True while a search runs (the handler is then called from inside it).
bool SearchRunning();

} // namespace engine

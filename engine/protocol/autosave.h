// The PGN autosave: every finished game of the engine appended to a PGN file in its data folder,
// with the engine's settings in a comment and the time and score of every move. Also the game-end
// update that runs the book learning first and then the autosave.
#pragma once

#include <cstdint>
#include <cstdio>

#include "book.h"

namespace engine {

// What the settings comment and the tags read of the options.
struct AutosaveSettings
{
    uint32_t searchBits; // option bits of the last search
    int physicalCores, threadsMax, cpuIdlePercent;
    uint64_t hashKB;
    int nalimovMaxPieces, nalimovCacheMB, nalimovProbeDepth;
    int whiteDrawValue, torvexDrawValue;
    int multiPV;
    const char *nalimovPath;
    int bookCount;
    int uciElo, uciEloMax;
    uint32_t strengthRate;
    const char *styleName;
    int selectivity; // versions with the older settings line
    int searchConfig;
};

// Differences of the earlier versions in the settings comment.
constexpr int kAutosaveDrawByTorvexValue = 1; // "draw=%d" with the Torvex draw value
constexpr int kAutosaveSelectivityLine = 2; // "Sel=%d fp=%d ..." in place of "Null=%s ..."

struct AutosaveState
{
    int32_t gameCounter;
    bool setUpTag;
    char startFen[128];
    char path[600]; // data folder + file name; empty: nowhere to write
    bool createFolder; // the folder of path is made when missing (the fallback data folder)
    char header[2600]; // the comment that opens a new file
    char engineName[64];
    int versionStyle; // kAutosave... flags
    uint64_t lastWritten; // the game last written (record top and final position), to write it once
    int32_t lastWrittenPlies;
};
extern AutosaveState Autosave;

void ConfigureAutosave(const char *folder, const char *fileName, const char *engineName, int versionStyle);
// The comment that opens the file when the first game is written to it; createFolder: the folder is
// made when missing.
void SetAutosaveHeader(const char *header, bool createFolder);
// Keeps the set-up position for the FEN tag; call after every position set-up. setUpTag: the
// game did not start from the standard position (or is a Zerez960 game).
void NoteGameStart(bool setUpTag);
// The end of a game (the UCI layer's game-end update): book learning, then the autosave when bookBits bit 28
// is set; the game record's flags are spent afterwards. Returns true when a game was written.
bool FinishGame(const BookSettings &book, const AutosaveSettings &settings);
// The autosave part alone (the counter is not advanced), written to `out`.
void WriteGame(
    FILE *out, const GameOutcome &outcome, const BookSettings &book, const AutosaveSettings &settings);

// Writes text with PGN string escapes (backslash and quote) into out.
void PgnEscape(const char *text, char *out, int size);

} // namespace engine

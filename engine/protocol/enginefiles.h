// Links the engine's files into the engine process: the opening book, the position-learning files
// and the PGN autosave, with the file names of the build's version.
#pragma once

#include <cstdint>

#include "types.h"

namespace engine {

struct EngineBuild;

// What differs between engine versions in the files they keep.
struct EngineFileSet
{
    const char *playLearnFile; // null: the version keeps no learning file
    const char *analysisLearnFile;
    int autosaveStyle; // kAutosave... flags of autosave.h
    bool scanBookFolder; // the book's name comes from a scan of the book folder
};
extern const EngineFileSet kEngineFiles154;

// The file set of the version being started (15.4 unless a version's main selects another).
void SelectEngineFiles(const EngineFileSet &files);
// Before the transposition tables are allocated (their allocation loads the learning file).
void InstallEngineFiles(const EngineBuild &build);
// Opens the book in the book folder and sets the book bits and the Book Positions and Book Status texts.
void OpenEngineBook();
// The book move the root search plays without searching, or none.
MoveCode ProbeBookForSearch(int side);
// At shut-down: waits for a running tablebase load (it must not run into the process's end) and
// closes the book.
void CloseEngineFiles();
// After every position set-up: a new game for the book and the autosave's FEN tag.
void NotePositionSetUp(bool fromFen);
// While "position ... moves" replays a game: each move text against the move the game record
// holds next (held stays true while they agree; a held book move marks the book's last ply, and
// the first different move clears the held entry's time record), and each move played.
void NoteReplayedMove(MoveCode move, bool &held);
void NoteMovePlayed();

// "Position Learning" and "UCI_AnalyseMode" changed (before: the option bits before the change):
// the learned entries go to the old file and leave the tables, the new file is loaded.
void ApplyPositionLearning(uint32_t before);
void ApplyAnalyseMode(uint32_t before);

// Tablebases in the UCI dialogue: the set-up at "uci", the path and cache options, and the wait of
// "isready" and "go" for a running load (a search never starts while tables are replaced).
void TablebasesAtUci();
void ApplyNalimovPath();
void ApplyNalimovCache();
// A new "SyzygyPath": refused while a load runs (the option keeps the path being loaded), else
// stored, confirmed and loaded.
void ApplySyzygyPath(const char *path);
void WaitForTablebaseLoads();
// Before a search: waits for a running load, then derives the search's tablebase limits.
void PrepareTablebasesForSearch();

struct SearchSettings;
// The tablebase fields of the search settings from the options, the loaded tables and the number
// of search threads (the Nalimov probe depth grows with it).
void DeriveTablebaseLimits(SearchSettings &settings, int threads);
// Lets the search call the Syzygy and Nalimov probes (done before every search).
void InstallTablebaseProbes();

// The greatest ".vbk" name of a book-folder scan (the versions that scan), or the default name.
void ScanBookFolder(const char *folder, char *name, int size);

} // namespace engine

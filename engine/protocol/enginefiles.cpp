// The engine's files in the engine process; see enginefiles.h.
#include "enginefiles.h"

#include "autosave.h"
#include "book.h"
#include "enginemain.h"
#include "engineoptions.h"
#include "learnfile.h"
#include "nalimov.h"
#include "platform.h"
#include "rootsearch.h"
#include "say.h"
#include "searchstate.h"
#include "state.h"
#include "syzygy.h"
#include "tablebaseprobes.h"
#include "timemanager.h"
#include "tt.h"
#include "ucicommands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>

namespace engine {

// Carries values between the engine's options and its book, learning, autosave and tablebase
// modules, in both directions. SelectEngineFiles has to run before InstallEngineFiles, which
// configures learning and autosave from the chosen set and fills the hooks through which the book
// probe, the learning test and the game end are reached. Book.lastBookPly ties the book to
// position learning: set-up resets it, while replayed moves and the first probe set it again.
// Tablebase loaders run beside the main thread, so the search limits are derived only after
// waiting for them.
const EngineFileSet kEngineFiles154 = {"Torvex15-4-Play.lrn", "Torvex15-4-Analysis.lrn", 0, false};

namespace {

constexpr char kDefaultBookName[] = "Torvex15aBook.vbk";
const EngineFileSet *g_files = &kEngineFiles154;
// Key of the root where the book was first asked in a game without a known book ply; 0 means none
// so far. It outlives a position set-up, so that NoteMovePlayed can find the same spot in the next
// replay.
uint64_t g_learningStartKey = 0;

// Built afresh for every probe and game end, so an option change counts from the next use. The
// hash size is that of the tables themselves, not the option's value.
BookSettings CurrentBookSettings()
{
    BookSettings s {};
    s.bookBits = Options.bookBits;
    s.bookMode = int(Options.bookMode);
    s.bookLearning = (Options.optionBits & kOptBookLearning) != 0;
    s.multiPV = Options.multiPV;
    s.strengthLimit = (Options.searchBits & kOptLimitStrength) != 0;
    s.strengthRate = Options.strengthRate;
    s.uciElo = int(Options.uciElo);
    s.hashMb = tt::Hash.sizeMb;
    return s;
}

AutosaveSettings CurrentAutosaveSettings()
{
    AutosaveSettings s {};
    s.searchBits = Options.searchBits;
    s.physicalCores = Options.physicalCores;
    s.threadsMax = Options.threadsMax;
    s.cpuIdlePercent = int(Options.cpuIdlePercent);
    s.hashKB = Options.hashKB;
    s.nalimovMaxPieces = Options.nalimovMaxPieces;
    s.nalimovCacheMB = int(Options.nalimovCacheMB);
    s.nalimovProbeDepth = Options.nalimovProbeDepth;
    s.whiteDrawValue = Options.whiteDrawValue;
    s.torvexDrawValue = Options.torvexDrawValue;
    s.multiPV = Options.multiPV;
    s.nalimovPath = Options.nalimovPath;
    s.bookCount = int(Book.count);
    s.uciElo = int(Options.uciElo);
    s.uciEloMax = int(Options.uciEloMax);
    s.strengthRate = Options.strengthRate;
    // The remainder keeps the index between 0 and 2 whatever the option holds.
    s.styleName = kStyleNames[Options.playingStyle % 3];
    s.selectivity = int((Options.optionBits >> 12) & 7);
    return s;
}

} // namespace

MoveCode ProbeBookForSearch(int side)
{
    // Out of book from the start of this game: the learning start is two plies back, so the book is
    // asked for a few more plies only.
    const SearchPosition &root = RootPosition();
    // A first probe at ply 10 sets 8, and PositionLearningAllowed then accepts roots up to ply 28.
    if (Book.lastBookPly == -1) {
        Book.lastBookPly = int32_t(root.ply) - 2;
        g_learningStartKey = root.key;
    }
    // A weak player leaves the book sooner: the later in the game and the lower the rating, the
    // likelier the book is passed over.
    if ((Options.searchBits & kOptLimitStrength) && (Options.bookBits & kBookLimitKnowledge)
        && int64_t(root.ply) * (NextBookRandom() & 127) >= int64_t(Options.uciElo) - 600)
        return kNoMove;
    return BookProbe(side, CurrentBookSettings());
}

namespace {

bool PositionLearningAllowed(int rootPly)
{
    const uint32_t bits = Options.optionBits;
    // All three are needed: learning active in the tables, the option itself, and a hash that is
    // kept.
    if (!tt::Hash.positionLearning || !(bits & kOptPositionLearning) || !(bits & kOptRetainHash))
        return false;
    // Analysis has no ply limit, nor has a game with a negative book ply. Otherwise learning ends
    // 20 plies after the last book ply.
    return (bits & kOptAnalyseMode) || Book.lastBookPly < 0 || rootPly <= Book.lastBookPly + 20;
}

void RunGameEnd()
{
    FinishGame(CurrentBookSettings(), CurrentAutosaveSettings());
}

// The autosave file goes to the data folder, or without one to the user's data folder of the
// system (XDG data home), never to the working folder: that is the program's folder, which may be a
// system folder or a build tree. Nothing is written before a game is saved.
void ConfigureAutosaveFile(const EngineBuild &build, const EngineFileSet &files)
{
    char folder[600] = "";
    bool fallback = false;
    if (Folders.dataFolder[0]) {
        std::snprintf(folder, sizeof folder, "%s", Folders.dataFolder);
    } else {
        char home[512];
        // Only an absolute home path is accepted, because a relative one would resolve against the
        // working folder.
        if (HomeFolder(home, sizeof home) && home[0] == '/') {
            std::snprintf(folder, sizeof folder, "%s/.local/share/TORVEX Zerez/", home);
            fallback = true;
        }
    }
    // If neither folder is known, the folder stays empty and the file name is passed as null.
    ConfigureAutosave(
        folder, folder[0] ? build.autosaveFile : nullptr, build.engineName, files.autosaveStyle);
    char header[2600];
    std::snprintf(header, sizeof header,
        "{%s Auto Save PGN File\ndata path=<%s>\nbook path=<%s>\nDB path=<%s>\neng path=<%s> name=<%s>}\n\n",
        build.engineName, Folders.dataFolder, Folders.bookFolder, Folders.databaseFolder,
        Folders.executableFolder, Folders.executableName);
    SetAutosaveHeader(header, fallback);
}

} // namespace

// Keeps a pointer, not a copy: the set must live as long as the engine uses its files.
void SelectEngineFiles(const EngineFileSet &files)
{
    g_files = &files;
}

void InstallEngineFiles(const EngineBuild &build)
{
    const EngineFileSet &files = *g_files;
    ConfigureLearning(Folders.dataFolder, files.playLearnFile, files.analysisLearnFile);
    ConfigureAutosaveFile(build, files);
    // Position Learning is on at start-up; the option switches it later.
    tt::Hash.positionLearning = files.playLearnFile != nullptr;
    Book.bookRandom = uint32_t(std::time(nullptr));
    BookMoveHook = ProbeBookForSearch;
    PositionLearningHook = PositionLearningAllowed;
    GameEndUpdate = RunGameEnd;
}

void ApplyPositionLearning(uint32_t before)
{
    // Only a real change of the bit acts, so setting the option to its present value neither saves
    // nor reloads.
    const bool was = before & kOptPositionLearning, now = Options.optionBits & kOptPositionLearning;
    if (!g_files->playLearnFile || was == now)
        return;
    if (now) {
        tt::Hash.positionLearning = true;
        LoadLearning();
    } else {
        // The flag is still up during the save, just as it is raised before the load above. Once
        // it is down, PositionLearningAllowed refuses every position.
        SaveLearning(true);
        tt::Hash.positionLearning = false;
    }
}

void ApplyAnalyseMode(uint32_t before)
{
    const bool was = before & kOptAnalyseMode, now = Options.optionBits & kOptAnalyseMode;
    if (!g_files->playLearnFile)
        return;
    // The save must precede the change of analysisMode, so that the entries go out under the mode
    // they were learned in. The load below runs even when the mode stays the same.
    if (was != now)
        SaveLearning(true);
    Learning.analysisMode = now;
    LoadLearning();
}

void TablebasesAtUci()
{
    std::snprintf(Nalimov.path, sizeof Nalimov.path, "%s", Options.nalimovPath);
    Nalimov.cacheMB = Options.nalimovCacheMB;
    InitNalimov(true);
    // The values are copied back so that the options show what the tablebase code holds after its
    // set-up, not what was asked for.
    Options.nalimovMaxPieces = uint8_t(Nalimov.maxPieces);
    Options.nalimovCacheMB = Nalimov.cacheMB;
    Options.syzygyMaxPieces = uint8_t(InitSyzygy(""));
}

void ApplyNalimovPath()
{
    // Set before the path, so that the new size is already in place when SetNalimovPath is called.
    Nalimov.cacheMB = Options.nalimovCacheMB;
    // A refused path (a load runs) leaves the option at the path being loaded.
    if (!SetNalimovPath(Options.nalimovPath))
        std::snprintf(Options.nalimovPath, sizeof Options.nalimovPath, "%s", Nalimov.path);
}

void ApplyNalimovCache()
{
    Nalimov.cacheMB = Options.nalimovCacheMB;
    // In any other loader state only the wanted size is noted here. WaitForTablebaseLoads later
    // copies the size in force back to the option.
    if (Nalimov.loaderState == 0) {
        InitNalimov(false);
        Options.nalimovCacheMB = Nalimov.cacheMB;
    }
}

void ApplySyzygyPath(const char *path)
{
    // Only the main thread starts loads: no load can begin between the test and the launch.
    if (SyzygyLoadRefused())
        return;
    std::snprintf(Options.syzygyPath, sizeof Options.syzygyPath, "%s", path);
    SayLine("info string SyzygyPath=<%s>", Options.syzygyPath);
    // The loader gets the stored text, not the caller's, so a path cut to the option's buffer is
    // the same one that was just reported.
    LaunchSyzygyLoader(Options.syzygyPath);
}

void WaitForTablebaseLoads()
{
    WaitForSyzygyLoader();
    WaitForNalimovLoader();
    // Read only after both waits, since a running load may still change these numbers.
    Options.syzygyMaxPieces = uint8_t(Syzygy.pieceCount);
    Options.nalimovMaxPieces = uint8_t(Nalimov.maxPieces);
    Options.nalimovCacheMB = Nalimov.cacheMB;
}

void DeriveTablebaseLimits(SearchSettings &s, int threads)
{
    int log2 = 0;
    // Finds the whole part of the base-2 logarithm: 1 thread gives 0, 6 give 2 and 8 give 3. That
    // many plies are added to the Nalimov probe depth.
    while ((2 << log2) <= threads)
        ++log2;
    s.nalimovProbeDepth = uint8_t(Options.nalimovProbeDepth + log2);
    const int nalimov
        = Nalimov.maxPieces < Options.nalimovProbeLimit ? Nalimov.maxPieces : Options.nalimovProbeLimit;
    // The smaller of the loaded and the permitted piece count is stored less two: 5 loaded with a
    // limit of 6 gives 3. Zero stands for a disabled option or no tables.
    s.nalimovPieceLimit = uint8_t((Options.optionBits & kOptNalimov) && Nalimov.maxPieces ? nalimov - 2 : 0);
    s.syzygyEnabled = Options.syzygyEnabled;
    s.syzygy50MoveRule = Options.syzygy50MoveRule;
    s.syzygyProbeDepth = Options.syzygyProbeDepth;
    const int count = Syzygy.pieceCount;
    const int syzygy = count < Options.syzygyProbeLimit ? count : Options.syzygyProbeLimit;
    s.syzygyPieceLimit = uint8_t(Options.syzygyEnabled && count ? syzygy - 2 : 0);
}

void InstallTablebaseProbes()
{
    Tablebases.syzygyInSearch = ProbeSyzygyInSearch;
    Tablebases.nalimovInSearch = ProbeNalimovInSearch;
    Tablebases.syzygyWdl = ProbeSyzygyWdl;
    Tablebases.syzygyDtz = ProbeSyzygyDtz;
    Tablebases.nalimovMoves = ProbeNalimovMoves;
}

void PrepareTablebasesForSearch()
{
    InstallTablebaseProbes();
    // The wait comes before the derivation, which reads the piece counts that a load sets.
    WaitForTablebaseLoads();
    if (MainThread)
        DeriveTablebaseLimits(MainThread->settings, Options.threadsInUse ? Options.threadsInUse : 1);
}

void ScanBookFolder(const char *folder, char *name, int size)
{
    // Written first, so that name holds a usable default even if the folder cannot be opened or
    // has no match.
    std::snprintf(name, size_t(size), "%s", kDefaultBookName);
    DIR *dir = opendir(folder[0] ? folder : ".");
    if (!dir) {
        std::fprintf(stderr, "Couldn't open the directory: %s\n", std::strerror(errno));
        return;
    }
    char best[64] = {};
    int counted = 0;
    while (const dirent *entry = readdir(dir)) {
        const char *n = entry->d_name;
        const size_t length = std::strlen(n);
        const char *first = std::strstr(n, ".vbk");
        // The first ".vbk" must also be the end of the name, so "a.vbk.vbk" is refused. Longer
        // names would not fit the 64-byte buffer with their terminator.
        if (length >= 64 || !first || first != n + length - 4)
            continue;
        // At most 16 matching names are compared, in the order in which readdir returns them.
        if (++counted > 16)
            break;
        // The comparison is by bytes, not by number: "Book9.vbk" beats "Book10.vbk".
        if (std::strcmp(n, best) > 0)
            std::snprintf(best, sizeof best, "%s", n);
    }
    closedir(dir);
    if (best[0])
        std::snprintf(name, size_t(size), "%s", best);
}

void OpenEngineBook()
{
    char name[64];
    if (g_files->scanBookFolder)
        ScanBookFolder(Folders.bookFolder, name, sizeof name);
    else
        std::snprintf(name, sizeof name, "%s", kDefaultBookName);
    // Cleared first, so that a failed open does not leave the count of an earlier book on display.
    Options.bookPositionsText[0] = '\0';
    if (OpenBook(Folders.bookFolder, name) != kBookOpenNone) {
        Options.bookBits |= kBookOpen | kBookUse;
        std::snprintf(Options.bookPositionsText, sizeof Options.bookPositionsText, "%u", Book.count);
    } else {
        Options.bookBits &= ~(kBookOpen | kBookUse);
    }
    BookStatusText(Options.bookStatusText, int(sizeof Options.bookStatusText));
}

void CloseEngineFiles()
{
    WaitForSyzygyLoader();
    WaitForNalimovLoader();
    CloseBook();
    // Only the open bit is cleared; kBookUse stays as it was.
    Options.bookBits &= ~kBookOpen;
}

void NoteReplayedMove(MoveCode move, bool &held)
{
    // Must be called before the move is played, because the held entry is the one just above top.
    // The bound keeps that index inside the game record.
    if (!held || move == kNoMove || g_game.top + 1 >= kGameRecordSize)
        return;
    const GameHistoryEntry &next = g_game.entries[g_game.top + 1];
    // The time record of a move lies one index higher than its history entry, hence top + 2 beside
    // top + 1.
    MoveTimeRecord &record = timeman::RecordAt(g_game.top + 2);
    // The engine's own moves reach the record only with the next position line, and a set-up clears
    // the first entries: an empty entry is taken to agree.
    if (next.move == kNoMove || (next.move & kMoveSquaresMask) == (move & kMoveSquaresMask)) {
        // The move is not yet on the board, so plyCount + 1 is the ply reached after it.
        if (record.gameFlags & kGameFlagBookMove)
            Book.lastBookPly = int32_t(g_game.plyCount) + 1;
        return;
    }
    record.score = 0;
    record.time = 0;
    record.gameFlags = 0;
    // Ends the comparison for the rest of this replay, so later calls return at once and clear
    // nothing more.
    held = false;
}

void NoteMovePlayed()
{
    // Called after the move, so the root key is that of the new position. Reaching the noted
    // position again restores the mark two plies back that ProbeBookForSearch had set and the
    // set-up had wiped.
    if (g_learningStartKey && RootPosition().key == g_learningStartKey)
        Book.lastBookPly = int32_t(g_game.plyCount) - 2;
}

void NotePositionSetUp(bool fromFen)
{
    // Returns to "no book move yet" before any replay. The moves that follow may set it again
    // through NoteReplayedMove or NoteMovePlayed.
    Book.lastBookPly = -1;
    NoteGameStart(fromFen || Zerez960Mode());
}

} // namespace engine

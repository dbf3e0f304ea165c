// Engine start-up and shut-down; see enginemain.h.
#include "enginemain.h"

#include "enginefiles.h"
#include "engineoptions.h"
#include "inputloop.h"
#include "memory.h"
#include "platform.h"
#include "rootsearch.h"
#include "say.h"
#include "searchcore.h"
#include "searchpause.h"
#include "searchstate.h"
#include "state.h"
#include "strength.h"
#include "threads.h"
#include "timemanager.h"
#include "tt.h"
#include "ucicommands.h"
#include "ucioutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

EngineFolders Folders;
int (*EngineCommandHandler)(const char *line) = HandleCommand;

namespace {

constexpr uint64_t kStartHashKb = 262144;
constexpr uint32_t kCalibrationHashMb = 16;
constexpr uint32_t kHashMaxMb = 32768;
constexpr size_t kLearnBufferBytes = 65536;

void *g_learnBuffer = nullptr;
bool g_initialised = false;
bool g_shutDown = false;

bool IsFolder(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

void SubFolder(const char *root, const char *name, char *out, size_t size)
{
    char path[512];
    // A path cut short could name another folder.
    const int length = std::snprintf(path, sizeof path, "%s/%s", root, name);
    if (length > 0 && size_t(length) < sizeof path && IsFolder(path))
        std::snprintf(out, size, "%.*s/", int(size) - 2, path);
    else
        std::snprintf(out, size, "%.*s/", int(size) - 2, root);
}

void SplitProgramPath(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    if (!slash) {
        Folders.executableFolder[0] = '\0';
        std::snprintf(Folders.executableName, sizeof Folders.executableName, "%s", path);
        return;
    }
    size_t n = size_t(slash - path);
    if (n >= sizeof Folders.executableFolder)
        n = sizeof Folders.executableFolder - 1;
    std::memcpy(Folders.executableFolder, path, n);
    Folders.executableFolder[n] = '\0';
    std::snprintf(Folders.executableName, sizeof Folders.executableName, "%s", slash + 1);
}

// Hash at most half the physical memory: a larger allocation may be granted and the process then
// killed when its pages are touched.
uint32_t HashCapMb()
{
    const uint64_t half = PhysicalMemoryBytes() / 2 / (1024 * 1024);
    if (half == 0 || half > kHashMaxMb)
        return kHashMaxMb;
    return half < 16 ? 16 : uint32_t(half);
}

void Calibrate()
{
    StartNewGame();
    timeman::StampClocks();
    const bool wasSilent = Search.silent;
    Search.silent = true;
    GoLimits g {};
    g.mode = ModeTimed;
    g.time[0] = g.time[1] = -1;
    g.movetime = 500;
    StartThinking(g);
    Search.silent = wasSilent;
    const uint64_t speed = 2 * (MainThread->nodes + HelperNodes());
    timeman::Time.speedEstimate = uint32_t(speed > 0xffffffffULL ? 0xffffffffULL : speed);
    Options.uciEloMax = uint32_t(RatingOfSpeed(speed));
}

} // namespace

void FindDataFolders(const char *home)
{
    Folders.dataFolder[0] = Folders.bookFolder[0] = Folders.databaseFolder[0] = '\0';
    if (!home || !*home)
        return;
    char root[512];
    std::snprintf(root, sizeof root, "%s/Documents/TORVEX Zerez", home);
    if (!IsFolder(root))
        return;
    SubFolder(root, "EngineData", Folders.dataFolder, sizeof Folders.dataFolder);
    SubFolder(root, "Books", Folders.bookFolder, sizeof Folders.bookFolder);
    SubFolder(root, "Databases", Folders.databaseFolder, sizeof Folders.databaseFolder);
}

int InitializeEngine(const EngineBuild &build, const char *programPath)
{
    if (!getcwd(Folders.startFolder, sizeof Folders.startFolder))
        Folders.startFolder[0] = '\0';
    SplitProgramPath(programPath ? programPath : "");
    if (Folders.executableFolder[0] && chdir(Folders.executableFolder) != 0)
        SayLine("info string cannot enter the folder %s", Folders.executableFolder);

    SetProcessorCounts(LogicalProcessorCount(), PhysicalCoreCount(), build.multiThreaded);
    tt::ClearWorkers = LogicalProcessorCount();

    char home[512];
    FindDataFolders(HomeFolder(home, sizeof home) ? home : nullptr);
    InstallEngineFiles(build);

    Options.hashMaxMB = HashCapMb();
    uint64_t startKb = kStartHashKb;
    if (startKb > uint64_t(Options.hashMaxMB) * 1024)
        startKb = uint64_t(Options.hashMaxMB) * 1024;
    // The calibration search runs in small tables: the start-up size is allocated after it, so that
    // its pages come only as the first real search touches them and nothing needs clearing.
    if (!InitSearchCore(kCalibrationHashMb))
        return -1;
    g_initialised = true;

    const int failed = StartHelperThreads(Options.threadsCreated);
    if (failed) {
        SayLine("info string not enough memory for search thread %d", failed);
        return -1;
    }

    g_learnBuffer = AllocateTracked("", 1, kLearnBufferBytes);
    if (!g_learnBuffer)
        return -1;

    Options.uciElo = 2100;
    Options.uciEloMin = 600;
    Options.multiPV = 1;
    Options.nalimovCacheMB = 64;
    Options.optionBits = kOptionBitsStart;
    Options.searchBits = kOptionBitsStart;
    SetOptionDefaults();

    Calibrate();

    Options.uciElo = 2100;
    Options.uciEloMin = 600;
    // The tables of the start-up size, with back-off (the learning file is loaded with them).
    tt::ResizeHash(startKb, RootPosition().key);
    Options.hashKB = tt::Hash.allocated ? uint64_t(tt::Hash.sizeMb) * 1024 : 0;
    SetOptionDefaults();
    StartNewGame();

    OpenEngineBook();

    if (Folders.dataFolder[0] && chdir(Folders.dataFolder) != 0)
        SayLine("info string cannot enter the folder %s", Folders.dataFolder);
    Options.bookBits |= kBookStartupDone;
    return 0;
}

void ShutdownEngine()
{
    if (g_shutDown)
        return;
    g_shutDown = true;
    if (!g_initialised) {
        StopHelperThreads();
        return;
    }
    // Helpers may still be inside a search that was cut short: they end before the tables go.
    StopHelperThreads();
    tt::ReleaseTables(true);
    CloseEngineFiles();
    if (g_learnBuffer)
        FreeTracked(g_learnBuffer);
    g_learnBuffer = nullptr;
}

void FatalExit()
{
    std::printf("exiting with code=%d\n", 1);
    std::fflush(stdout);
    std::exit(1);
}

int EngineMain(const EngineBuild &build, int argc, char **argv)
{
    // Every protocol line must leave at once when a program reads the engine through a pipe.
    if (!isatty(0)) {
        std::setvbuf(stdin, nullptr, _IONBF, 0);
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    }
    IgnoreBrokenPipes();
    SayLine("%s", build.banner[0]);
    SayLine("%s", build.banner[1]);

    Uci = UciState {};
    Uci.engineName = build.engineName;
    Uci.engineAuthor = build.author;
    Uci.withThreadOptions = build.multiThreaded;

    // A start-up that could not get its memory ends with a failure status, not as a success.
    int status = 1;
    if (InitializeEngine(build, argc > 0 ? argv[0] : nullptr) == 0) {
        status = 0;
        InstallProtocol();
        InitInput(0, EngineCommandHandler);
        Input.exitAtEnd = true;
        Input.shutdown = ShutdownEngine;
        Input.pauseHelpers = PauseSearchThreads;
        while (!Uci.quitRequested) {
            Search.mode = ModeIdleAfterTimed;
            Search.stopReason = 0;
            ReadInput();
        }
    }
    ShutdownEngine();
    return status;
}

} // namespace engine

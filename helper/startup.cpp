// Start-up; see startup.h.
#include "startup.h"

#include "analysisdriver.h"
#include "expertbook.h"
#include "helpercache.h"
#include "helperstate.h"
#include "localbook.h"
#include "strengthscale.h"

#include "enginefiles.h"
#include "enginemain.h"
#include "engineoptions.h"
#include "platform.h"
#include "say.h"
#include "searchcore.h"
#include "searchstate.h"
#include "state.h"
#include "timemanager.h"
#include "tt.h"
#include "ucicommands.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace helper {

namespace {

// Brings the helper from process start to ready in a fixed order: folders, engine options, memory,
// a short speed measurement, the opening book and the expert tables. The measured speed sets the
// highest Elo on offer, and it comes from a real search, so the search core, hash and cache are
// prepared first. The order of folder changes matters as well: the book is looked for while the
// program's own folder is current, before the move to the data folder.
constexpr const char *kUserBook = "TQPPro-UserLocalBook.qlb";
constexpr const char *kShippedBook = "TQPPro-LocalBook.qlb";

void FindExecutableFolder(const char *programPath)
{
    char path[512];
    // readlink adds no closing zero, so one byte is held back for it. The given program path
    // serves when the link cannot be read.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) {
        path[n] = '\0';
    } else {
        std::snprintf(path, sizeof path, "%s", programPath ? programPath : "");
    }
    char *slash = std::strrchr(path, '/');
    if (slash)
        *slash = '\0';
    else
        path[0] = '\0';
    std::snprintf(Helper.executableFolder, sizeof Helper.executableFolder, "%s", path);
}

// Nodes per second of this machine: a quiet search of the start position for half a second.
void MeasureSpeed()
{
    engine::StartNewGame();
    engine::timeman::StampClocks();
    AnalysePosition(engine::kWhite, kModeCalibration, Helper.searchOptions, 0, 1, kCalibrationMs, 0);
    // Half a second of nodes, doubled, gives a figure per second: 600000 nodes become 1200000. The
    // clamp below keeps it at 1 or more and within 32 bits.
    const uint64_t speed = 2 * engine::MainThread->nodes;
    Helper.speedFigure = uint32_t(speed < 1 ? 1 : speed > 0xffffffffULL ? 0xffffffffULL : speed);
    engine::timeman::Time.speedEstimate = Helper.speedFigure;
    Helper.eloMax = StrengthToElo(Helper.speedFigure);
    // On a slow machine the computed maximum could fall below the minimum; raising it keeps the
    // range valid.
    if (Helper.eloMax < Helper.eloMin)
        Helper.eloMax = Helper.eloMin;
}

} // namespace

void ShippedBookFolder(char *out, int size)
{
    // The data root beside the program's folder, as the application finds it.
    std::snprintf(out, size_t(size), "%s/../share/quillonpro/helper/", Helper.executableFolder);
}

void OpenFirstLocalBook()
{
    char path[1024];
    std::snprintf(path, sizeof path, "%s%s", engine::Folders.bookFolder, kUserBook);
    // The user's book is tried first, and the first book that opens ends the search.
    if (OpenLocalBook(path) || OpenLocalBook(kShippedBook))
        return;
    char folder[600];
    ShippedBookFolder(folder, sizeof folder);
    std::snprintf(path, sizeof path, "%s%s", folder, kShippedBook);
    if (OpenLocalBook(path))
        return;
    OpenLocalBook(kShippedBook);
}

int InitializeHelper(const char *programPath)
{
    // Recorded before the first chdir, which replaces the folder the process was started in.
    if (!getcwd(Helper.workingFolder, sizeof Helper.workingFolder))
        Helper.workingFolder[0] = '\0';
    FindExecutableFolder(programPath);
    if (Helper.executableFolder[0] && chdir(Helper.executableFolder) != 0)
        engine::SayLine("info string cannot enter the folder %s", Helper.executableFolder);

    char home[512];
    engine::FindDataFolders(engine::HomeFolder(home, sizeof home) ? home : nullptr);
    engine::SetProcessorCounts(1, 1, false);
    engine::Options.optionBits = engine::kOptionBitsStart;
    engine::Options.searchBits = engine::kOptionBitsStart;
    engine::SetOptionDefaults();

    if (!engine::InitSearchCore(kHashKb / 1024))
        return -1;
    if (!AllocateBookWindow() || !engine::tt::Hash.allocated || !AllocateHelperCache())
        return -1;
    Helper.searchOptions = kSearchOptionsStart;
    InstallAnalysisLinks();

    engine::timeman::StampClocks();
    MeasureSpeed();
    // The measurement leaves its own entries in the hash; they are cleared so that they cannot
    // influence the first real search.
    engine::tt::ClearHash(true, engine::RootPosition().key);

    OpenFirstLocalBook();

    if (engine::Folders.dataFolder[0] && chdir(engine::Folders.dataFolder) != 0)
        engine::SayLine("info string cannot enter the folder %s", engine::Folders.dataFolder);

    engine::StartNewGame();
    BuildExpertTables(kExpertTree, kExpertTreeSize);
    // Puts the start position back, whatever the table building did to the game.
    engine::StartNewGame();
    // The failure returns come earlier, so the bit is set only once the steps above have run.
    Helper.optionFlags |= kStartupDone;
    return 1;
}

} // namespace helper

// The engine process around its core: start-up, the main loop and the orderly end. One library
// serves every build; a build is described by its EngineBuild record.
#pragma once

namespace engine {

struct EngineBuild
{
    const char *engineName; // "id name" and the autosave header
    const char *author;
    const char *banner[2];
    const char *autosaveFile; // in the data folder
    bool multiThreaded; // helper threads, the Threads and CPU Usage options
};

int EngineMain(const EngineBuild &build, int argc, char **argv);
// The handler the main loop gives every input line (HandleCommand unless a version wraps it).
extern int (*EngineCommandHandler)(const char *line);
// 0, or -1 when the start-up memory could not be had.
int InitializeEngine(const EngineBuild &build, const char *programPath);
void ShutdownEngine();
[[noreturn]] void FatalExit();

struct EngineFolders
{
    char startFolder[512]; // the working folder the engine was started in
    char executableFolder[512];
    char executableName[256];
    char dataFolder[512];
    char bookFolder[512];
    char databaseFolder[512];
};
extern EngineFolders Folders;

// Finds the data folders below the home folder (nothing is created).
void FindDataFolders(const char *home);

} // namespace engine

// The earlier engine versions 15.0 to 15.3.1: each is the 15.4 engine with its own names, files,
// options and messages. A version wraps the 15.4 command handler: it answers the options and
// words of its own, rewrites the option list of "uci", and hands everything else on.
#pragma once

#include "enginefiles.h"
#include "enginemain.h"

namespace engine {

enum VersionGeneration { Version150 = 0, Version151 = 1, Version152 = 2, Version153 = 3, Version1531 = 4 };

struct EngineVersion
{
    int generation;
    EngineBuild deep; // the multi-threaded build
    EngineBuild single;
    EngineFileSet files;
};
extern const EngineVersion kEngineVersions[5];

// The work-splitting parameters of 15.0 and 15.1 (accepted, not listed).
struct SplitParameters
{
    int depth = 4, factor = 4, nodes = 2048;
    bool idle = true;
};
extern SplitParameters VersionSplit;

// Runs the engine as the version (an index into kEngineVersions), multi- or single-threaded.
int RunEngineVersion(int index, bool multiThreaded, int argc, char **argv);
// The version's command handler; the version in force is set by RunEngineVersion (or tests).
int VersionCommand(const char *line);
void SelectVersion(int index);

} // namespace engine

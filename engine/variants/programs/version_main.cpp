// One earlier engine version's program: the version and the build come from the build system.
#include "versions.h"

int main(int argc, char **argv)
{
    return engine::RunEngineVersion(TORVEX_VERSION_INDEX, TORVEX_MULTI_THREADED != 0, argc, argv);
}

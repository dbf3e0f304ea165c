// Where a test finds the source tree and the built programs. CTest passes both;
// a test program started by hand falls back to the folders CMake configured.
#pragma once

#include <cstdlib>
#include <string>

namespace testpaths {

inline std::string sourceDir()
{
    const char *dir = std::getenv("TQP_SOURCE_DIR");
    return dir ? dir : TQP_SOURCE_DIR_DEFAULT;
}

inline std::string binDir()
{
    const char *dir = std::getenv("TQP_BIN_DIR");
    return dir ? dir : TQP_BIN_DIR_DEFAULT;
}

} // namespace testpaths

// Where a test finds the source tree and the built programs. CTest passes both;
// a test program started by hand falls back to the folders CMake configured.
#pragma once

#include <array>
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

// The real game collections of the test data (tests/data/pgn, their origins in SOURCES.md there).
// A test that reads one of them fails when it is missing: no test skips real games.
inline constexpr std::array<const char *, 3> pgnCollections
    = {"world-championship-1886-1985.pgn", "annotated-studies-1.pgn", "annotated-studies-2.pgn"};

inline std::string pgnCollection(const std::string &file)
{
    return sourceDir() + "/tests/data/pgn/" + file;
}

} // namespace testpaths

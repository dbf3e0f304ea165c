/*
 * Makes a throwaway home folder, publishes its path in the environment for engine programs started
 * later, and undoes both when the object goes. The free functions plant files before an engine
 * starts and inspect what it left behind, treating files as raw bytes.
 */
#include "enginehome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

EngineHome::EngineHome()
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/enginehome-XXXXXX";
    // mkdtemp fills in the X's in place, so pattern then holds the real path; a failure is
    // recorded but construction goes on.
    if (!mkdtemp(pattern.data()))
        ADD_FAILURE() << "no temporary folder";
    m_home = pattern;
    for (const char *sub : {"EngineData", "Books", "Databases"})
        std::filesystem::create_directories(m_home + "/Documents/TORVEX Zerez/" + sub);
    // Engine programs started now take this home through the test home library (see uciprocess.h).
    if (const char *home = std::getenv("TORVEX_TEST_HOME")) {
        m_hadHome = true;
        m_savedHome = home;
    }
    setenv("TORVEX_TEST_HOME", m_home.c_str(), 1);
}

EngineHome::~EngineHome()
{
    if (m_hadHome)
        setenv("TORVEX_TEST_HOME", m_savedHome.c_str(), 1);
    else
        unsetenv("TORVEX_TEST_HOME");
    // With an error code, remove_all reports trouble without a filesystem exception leaving the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_home, ignored);
}

std::string EngineHome::Folder(const char *sub) const
{
    return m_home + "/Documents/TORVEX Zerez/" + sub + "/";
}

std::string ReadFile(const std::string &path)
{
    // A missing file reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

bool AnyAutosaveFileBelow(const std::string &folder)
{
    // A folder that cannot be opened yields no entries, hence false.
    std::error_code ignored;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder, ignored))
        if (entry.path().filename().string().find("-auto.pgn") != std::string::npos)
            return true;
    return false;
}

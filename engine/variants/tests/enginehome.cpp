#include "enginehome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

EngineHome::EngineHome()
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/enginehome-XXXXXX";
    if (!mkdtemp(pattern.data()))
        ADD_FAILURE() << "no temporary folder";
    m_home = pattern;
    for (const char *sub : {"EngineData", "Books", "Databases"})
        std::filesystem::create_directories(m_home + "/Documents/TORVEX Zerez/" + sub);
    if (const char *home = std::getenv("HOME")) {
        m_hadHome = true;
        m_savedHome = home;
    }
    setenv("HOME", m_home.c_str(), 1);
}

EngineHome::~EngineHome()
{
    if (m_hadHome)
        setenv("HOME", m_savedHome.c_str(), 1);
    else
        unsetenv("HOME");
    std::error_code ignored;
    std::filesystem::remove_all(m_home, ignored);
}

std::string EngineHome::Folder(const char *sub) const
{
    return m_home + "/Documents/TORVEX Zerez/" + sub + "/";
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

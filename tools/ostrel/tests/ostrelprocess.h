// Runs the built ostrel program as a child process, and scratch folders for its files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::testing {

struct RunResult
{
    int status = -1; // exit status; -1 when the child did not exit normally
    int signal = 0; // terminating signal, if any
    std::string out; // standard output
    std::string err; // standard error
};

// Starts ostrel with `arguments` in `workingFolder`, writes `input` to its standard
// input, closes it, and waits.
RunResult runOstrel(const std::vector<std::string> &arguments, const std::string &input = {},
    const std::filesystem::path &workingFolder = {});

std::string ostrelPath();

class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    const std::filesystem::path &path() const { return m_path; }
    std::filesystem::path operator/(const std::string &name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

void writeFile(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes);
std::vector<std::uint8_t> readFile(const std::filesystem::path &path);

} // namespace ostrel::testing

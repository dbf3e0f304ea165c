// Test helpers: the helper program as a child process in a private home, the words it shares with the
// application's client, and local books made by the writer tool.
#pragma once

#include "uciprocess.h"

#include <functional>
#include <string>
#include <vector>

// The word of a keyword of the shared list ("merits", "enable", ...).
std::string HelperWord(const std::string &kind);

// A private home folder; with a data folder ("Documents/TORVEX Zerez" and its "Books" and
// "EngineData") when asked. Removed with the object.
struct TestHome
{
    explicit TestHome(bool withDataFolder = true);
    ~TestHome();
    std::string path;
    std::string dataFolder() const { return path + "/Documents/TORVEX Zerez"; }
    std::string booksFolder() const { return dataFolder() + "/Books"; }
    std::string engineDataFolder() const { return dataFolder() + "/EngineData"; }
    // Writes the user's local book from a qlb-write table.
    void WriteUserBook(const std::string &table) const;
};

// Runs a program of the build with arguments; its exit status.
int RunProgram(const std::string &name, const std::vector<std::string> &arguments);
// Writes a book from a qlb-write table text; true when the tool succeeded.
bool WriteBook(const std::string &table, const std::string &path);

// torvex-qn2 started with "qn1" (or the given arguments) in the home; environment, when given,
// changes the child's environment just before the program starts.
class HelperChild
{
public:
    explicit HelperChild(const TestHome &home, const std::vector<std::string> &arguments = {"qn1"},
        const std::function<void()> &environment = {});
    void Send(const std::string &line) { process.sendLine(line); }
    bool ReadUntil(const std::string &prefix, std::vector<std::string> &lines, int seconds = 60)
    {
        return process.readUntil(prefix, lines, std::chrono::seconds(seconds));
    }
    // "uci" up to "uciok", then the keyword that enables requests.
    void Enable();
    // Sends "<keyword> id <id> <rest>" and returns the lines up to its end ("end of", "abort of", or
    // an error line of the id); the last line read is the end.
    std::vector<std::string> Ask(const std::string &kind, int id, const std::string &rest);
    std::vector<std::string> startLines;

private:
    struct HomeScope
    {
        explicit HomeScope(const std::string &home);
    };
    HomeScope homeScope;

public:
    UciProcess process;
};

// Lines of a reply between its "start of" and its end line.
std::vector<std::string> Body(const std::vector<std::string> &reply);
bool StartsWith(const std::string &text, const std::string &prefix);

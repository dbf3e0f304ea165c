// A test helper: one built engine program as a child process, driven over pipes line by line.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class UciProcess
{
public:
    // childSetup, when given, runs in the child just before the program starts, after the test
    // home is prepared: a test changes the child's environment there.
    explicit UciProcess(const std::string &program, const std::vector<std::string> &arguments = {},
        const std::function<void()> &childSetup = {});
    ~UciProcess();
    bool started() const { return pid_ > 0; }
    int pid() const { return pid_; }
    void send(const std::string &text); // written as it is: the caller adds the line end
    void sendLine(const std::string &line) { send(line + "\n"); }
    void closeInput();
    // Reads lines until one starts with prefix (that line included); false on timeout or end.
    bool readUntil(const std::string &prefix, std::vector<std::string> &lines,
        std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Exit status once the child ended, or -1 on timeout.
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    bool running();
    const std::string &workFolder() const { return work_; }

private:
    bool readLine(std::string &line, std::chrono::steady_clock::time_point deadline);
    int pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buffer_;
    std::string work_; // private working folder, removed with the process
};

// The test-only library that gives engine children a private home (see testhome/testhome.cpp).
std::string TestHomeLibraryPath();
// In a forked child before exec: the test home library, its home, and the private work folder.
void PrepareEngineChildEnvironment(const std::string &workFolder);
// A new private temporary folder, or "" when none can be made.
std::string MakeWorkFolder();

// The environments a test of the home folder starts a child in, for the home given: HOME alone
// (without the test home library, the real password entry beside it), then HOME empty and HOME
// unset (the test home library's password entry, set to that home, answers).
struct HomeEnvironment
{
    const char *name;
    std::function<void()> apply; // a childSetup for UciProcess
};
std::vector<HomeEnvironment> HomeEnvironments(const std::string &home);

// The first move of the pv of an info line, or "" for a line without one.
std::string FirstPvMove(const std::string &line);

// Paths of the two engine builds.
std::string DeepEnginePath();
std::string SingleEnginePath();

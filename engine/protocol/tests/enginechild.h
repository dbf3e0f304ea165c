// A test helper: runs the search test tool as a child process over pipes.
#pragma once

#include <chrono>
#include <string>
#include <vector>

class EngineChild
{
public:
    EngineChild();
    ~EngineChild();
    bool started() const { return pid_ > 0; }
    void send(const std::string &line);
    void closeInput();
    // Reads lines until one starts with prefix; false on timeout or end of output.
    bool readUntil(const std::string &prefix, std::vector<std::string> &lines,
        std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Waits for the child to end; returns its exit status or -1.
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    bool readLine(std::string &line, std::chrono::steady_clock::time_point deadline);
    int pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buffer_;
    std::string work_; // private working folder, removed with the process
};

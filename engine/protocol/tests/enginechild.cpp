/*
 * Starts a tool from the test binary folder with its standard input and output tied to two pipes,
 * so that a test can talk to it line by line. The constructor forks, send() writes commands, and
 * readUntil() collects output through readLine(), which keeps bytes beyond the current line in
 * buffer_ for the next call. The destructor kills and reaps a child that still runs.
 */
#include "enginechild.h"

#include "test_paths.h"
#include "uciprocess.h"

#include <filesystem>

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

EngineChild::EngineChild()
{
    const std::string path = testpaths::binDir() + "/engine-search-test";
    work_ = MakeWorkFolder();
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        // If the child kept this copy of the write end, closeInput() in the parent would never
        // give it end of file.
        close(toChild[1]);
        close(fromChild[0]);
        PrepareEngineChildEnvironment(work_);
        execl(path.c_str(), path.c_str(), static_cast<char *>(nullptr));
        // Reached only when execl fails; _exit keeps the forked copy from running the test
        // program's exit handlers.
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
    // A write to a child that has ended now fails, which ends send(), instead of killing the test
    // program. The setting holds for the whole process.
    signal(SIGPIPE, SIG_IGN);
}

EngineChild::~EngineChild()
{
    if (in_ >= 0)
        close(in_);
    if (pid_ > 0) {
        int status;
        // Zero means the child still runs; the blocking waitpid after the kill leaves no zombie.
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
    if (out_ >= 0)
        close(out_);
    if (!work_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(work_, ignored);
    }
}

void EngineChild::send(const std::string &line)
{
    std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(in_, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

void EngineChild::closeInput()
{
    if (in_ >= 0)
        close(in_);
    in_ = -1;
}

bool EngineChild::readLine(std::string &line, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        // Buffered lines are served before the deadline is looked at: "a\nb\nc" gives "a", then
        // "b", while "c" stays until its newline comes.
        size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p {out_, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0)
            return false;
        char chunk[4096];
        ssize_t n = read(out_, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        buffer_.append(chunk, size_t(n));
    }
}

bool EngineChild::readUntil(
    const std::string &prefix, std::vector<std::string> &lines, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string line;
    while (readLine(line, deadline)) {
        lines.push_back(line);
        if (line.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

int EngineChild::wait(std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // Once reaped, the number may be reused by the system, so the destructor must not
            // signal it.
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        usleep(10 * 1000);
    }
    return -1;
}

// See uciprocess.h.
#include "uciprocess.h"

#include "test_paths.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

std::string TestHomeLibraryPath()
{
    return testpaths::binDir() + "/libtorvex-testhome.so";
}

// Changes the environment and folder of the calling process itself, hence its place between fork
// and exec.
void PrepareEngineChildEnvironment(const std::string &workFolder)
{
    // The preloaded test library gives the engine TORVEX_TEST_HOME as its home. Without a test home
    // the work folder serves, so no test reads or writes the real user's data folders.
    if (!std::getenv("TORVEX_TEST_HOME"))
        setenv("TORVEX_TEST_HOME", workFolder.c_str(), 1);
    setenv("LD_PRELOAD", TestHomeLibraryPath().c_str(), 1);
    // An AddressSanitizer build wants its runtime first; the preloaded library comes before it.
    std::string asan = "verify_asan_link_order=0";
    // Options already set are kept, with the new one joined after a colon.
    if (const char *old = std::getenv("ASAN_OPTIONS"); old && *old)
        asan = std::string(old) + ":" + asan;
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be written a second time.
    if (chdir(workFolder.c_str()) != 0)
        _exit(126);
}

// Each apply runs after PrepareEngineChildEnvironment, so the first one can take back the preload
// and test home set there. It holds its own copy of home, as it is called after this function has
// returned.
std::vector<HomeEnvironment> HomeEnvironments(const std::string &home)
{
    return {
        {"HOME, the real password entry beside it",
            [home] {
                unsetenv("LD_PRELOAD");
                unsetenv("TORVEX_TEST_HOME");
                setenv("HOME", home.c_str(), 1);
            }},
        {"HOME empty", [] { setenv("HOME", "", 1); }},
        {"HOME unset", [] { unsetenv("HOME"); }},
    };
}

std::string MakeWorkFolder()
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/engine-work-XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern itself becomes the name of the new
    // folder.
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

// When a pipe or the fork fails, pid_ stays -1 and started() is false. A failed exec shows only
// later, as the end of output and exit status 127. The child changes folder before the exec, so a
// relative program path would be looked up from the work folder.
UciProcess::UciProcess(
    const std::string &program, const std::vector<std::string> &arguments, const std::function<void()> &childSetup)
{
    work_ = MakeWorkFolder();
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0)
        return;
    if (pipe(fromChild) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        // The child must not keep the write end of its own input, or it would never see the end of
        // input after closeInput().
        close(toChild[0]);
        close(toChild[1]);
        close(fromChild[0]);
        close(fromChild[1]);
        // Only a ThreadSanitizer build reads this.
        const std::string tsan = "suppressions=" + testpaths::sourceDir()
            + "/engine/protocol/tests/tsan-suppressions.txt halt_on_error=1 exitcode=66"
            // A longer history, so that the earlier access of a suppressed race still has its stack.
            " history_size=7";
        setenv("TSAN_OPTIONS", tsan.c_str(), 1);
        PrepareEngineChildEnvironment(work_);
        if (childSetup)
            childSetup();
        // Started by its bare name, as from a search path: the engine then stays in the private work
        // folder instead of entering the build's program folder, and leaves its files there.
        const size_t slash = program.rfind('/');
        const std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
        std::vector<char *> argv {const_cast<char *>(name.c_str())};
        for (const std::string &a : arguments)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // With the parent's copy of the child's output end still open, read() would not report the end
    // once the child exits.
    close(toChild[0]);
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
    // Writing to a child that has ended then fails in send() instead of killing the whole test
    // program.
    signal(SIGPIPE, SIG_IGN);
}

UciProcess::~UciProcess()
{
    // End of input comes first, giving the engine a chance to leave by itself. After ten seconds
    // it is killed, and the blocking waitpid reaps it. The work folder goes last, once the child
    // can no longer write there.
    closeInput();
    if (pid_ > 0 && wait(std::chrono::seconds(10)) < 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0)
        close(out_);
    if (!work_.empty()) {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(work_, ignored);
    }
}

// A pipe may take only part of the text, so the loop goes on from the bytes already written. A
// closed input or a failed write ends it silently.
void UciProcess::send(const std::string &text)
{
    size_t done = 0;
    while (in_ >= 0 && done < text.size()) {
        const ssize_t n = write(in_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

void UciProcess::closeInput()
{
    if (in_ >= 0)
        close(in_);
    // Makes a second call harmless and turns later send() calls into no-ops.
    in_ = -1;
}

// Bytes after the first newline stay in buffer_ for the next call. The buffer is searched before
// the clock is checked, so a line already received is returned even past the deadline. An
// unfinished last line is not returned when the output ends.
bool UciProcess::readLine(std::string &line, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p {out_, POLLIN, 0};
        const int r = poll(&p, 1, int(left.count()));
        // An interrupted poll starts over with the time left worked out again, so signals do not
        // extend the deadline.
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        char chunk[4096];
        const ssize_t n = read(out_, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        buffer_.append(chunk, size_t(n));
    }
}

// One deadline covers all the lines together. They are appended to what the caller's vector
// already holds, and remain there on failure too.
bool UciProcess::readUntil(
    const std::string &prefix, std::vector<std::string> &lines, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string line;
    while (readLine(line, deadline)) {
        lines.push_back(line);
        if (line.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

// Polls every 10 ms, at least once even with a zero timeout. A child ended by a signal gives 128
// plus its number, so SIGKILL (9) gives 137.
int UciProcess::wait(std::chrono::milliseconds timeout)
{
    if (pid_ <= 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // The child is reaped and its number may be reused: forgetting it keeps the destructor
            // from signalling another process.
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() > deadline)
            return -1;
        usleep(10000);
    }
}

// Finding the child ended also reaps it and drops its status, so a later wait() returns -1. Call
// wait() when the status matters.
bool UciProcess::running()
{
    if (pid_ <= 0)
        return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == 0)
        return true;
    pid_ = -1;
    return false;
}

std::string DeepEnginePath()
{
    return testpaths::binDir() + "/DeepTorvex15.4-engine";
}

std::string SingleEnginePath()
{
    return testpaths::binDir() + "/Torvex15.4-engine";
}

// The first move of the pv of an info line, or "" for a line without one.
std::string FirstPvMove(const std::string &line)
{
    // The leading space keeps "multipv 2" from matching. "info depth 3 pv e2e4 e7e5" gives "e2e4".
    const size_t pv = line.find(" pv ");
    if (line.rfind("info ", 0) != 0 || pv == std::string::npos)
        return "";
    std::istringstream words(line.substr(pv + 4));
    std::string move;
    words >> move;
    return move;
}

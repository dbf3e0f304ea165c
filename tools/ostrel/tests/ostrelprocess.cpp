/*
 * Runs the built program as a child over three pipes and collects what it prints, and gives tests
 * scratch folders and whole-file byte access. The runner spawns the child, then a single poll loop
 * feeds its input and drains both outputs until each reports end of file. Only after that does it
 * reap the child and decode how it ended.
 */
#include "ostrelprocess.h"

#include "test_paths.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace ostrel::testing {

std::string ostrelPath()
{
    return testpaths::binDir() + "/ostrel";
}

RunResult runOstrel(const std::vector<std::string> &arguments, const std::string &input,
    const std::filesystem::path &workingFolder)
{
    int in[2], out[2], err[2];
    // Close-on-exec keeps the raw pipe ends out of the child; the dup2 copies on 0, 1 and 2 lose
    // the flag and survive. If the child inherited in[1], it would hold its own input open and
    // never see end of file.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    ::signal(SIGPIPE, SIG_IGN);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());

    const std::string program = ostrelPath();
    // These pointers borrow from `program` and `arguments`, which must stay unchanged until the
    // spawn returns.
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + program);

    RunResult result;
    std::size_t written = 0;
    int inFd = in[1];
    // With nothing to send, closing at once gives the child an immediate end of file; -1 then
    // marks input as finished.
    if (input.empty()) {
        ::close(inFd);
        inFd = -1;
    }
    bool outOpen = true;
    bool errOpen = true;
    while (outOpen || errOpen) {
        pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
        const nfds_t count = inFd >= 0 ? 3 : 2;
        // poll skips a negative descriptor and zeroes its revents, so a finished stream cannot
        // wake the loop again.
        if (!outOpen)
            fds[0].fd = -1;
        if (!errOpen)
            fds[1].fd = -1;
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        char buffer[65536];
        auto drain = [&](pollfd &p, std::string &into, bool &open) {
            // A hangup can arrive with bytes still buffered, so it leads to a read too; the stream
            // ends only when read returns 0 or fails.
            if (p.fd >= 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
                if (n <= 0)
                    open = false;
                else
                    into.append(buffer, static_cast<std::size_t>(n));
            }
        };
        drain(fds[0], result.out, outOpen);
        drain(fds[1], result.err, errOpen);
        if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = ::write(inFd, input.data() + written, input.size() - written);
            if (n > 0)
                written += static_cast<std::size_t>(n);
            // As SIGPIPE is ignored, a child that stops reading shows up here as a failed write,
            // which drops the remaining input.
            if (n <= 0 || written == input.size()) {
                ::close(inFd);
                inFd = -1;
            }
        }
    }
    if (inFd >= 0)
        ::close(inFd);
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

TempFolder::TempFolder()
{
    // mkdtemp replaces the X characters in place, so the buffer must be writable and is copied to
    // m_path only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void writeFile(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace ostrel::testing

// A helper that cannot get its memory at start-up ends with a failure status and reads no command.
#include "helperchild.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Outcome
{
    int status = -1;
    std::string output;
};

// Runs torvex-qn2 with its address space capped, "uci" waiting on its input.
Outcome RunWithAddressSpace(rlim_t bytes)
{
    int input[2], output[2];
    if (pipe(input) != 0 || pipe(output) != 0)
        return {};
    const std::string program = testpaths::binDir() + "/torvex-qn2";
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit limit {bytes, bytes};
        setrlimit(RLIMIT_AS, &limit);
        dup2(input[0], 0);
        dup2(output[1], 1);
        close(input[1]);
        close(output[0]);
        execl(program.c_str(), program.c_str(), "qn1", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(input[0]);
    close(output[1]);
    const std::string command = "uci\n";
    (void)!write(input[1], command.data(), command.size());
    close(input[1]);
    Outcome outcome;
    char buffer[4096];
    for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) > 0;)
        outcome.output.append(buffer, size_t(n));
    close(output[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid)
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

} // namespace

TEST(HelperStartup, MissingMemoryEndsWithAFailureStatusBeforeAnyCommand)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizer runtimes reserve more address space than the cap allows";
#else
    TestHome home;
    setenv("TORVEX_TEST_HOME", home.path.c_str(), 1);
    // Enough for the program and its libraries, too little for the search tables.
    const Outcome capped = RunWithAddressSpace(24u << 20);
    EXPECT_EQ(capped.status, 1) << capped.output;
    EXPECT_NE(capped.output.find("Helper process of"), std::string::npos) << capped.output;
    EXPECT_EQ(capped.output.find("uciok"), std::string::npos) << capped.output;

    const Outcome ample = RunWithAddressSpace(rlim_t(1) << 30);
    EXPECT_EQ(ample.status, 0) << ample.output;
    EXPECT_NE(ample.output.find("uciok"), std::string::npos) << ample.output;
#endif
}

// The password prompt on a terminal: what the user types is not echoed back.
#include "cbvencoder.h"
#include "ostrelprocess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace ostrel::testing;

namespace {

// Reads what the terminal shows until `until` appears or the child closes its side.
bool readUntil(int master, std::string &seen, const std::string &until)
{
    for (;;) {
        // Searching all the text gathered so far finds a match even when it is split between two
        // reads.
        if (!until.empty() && seen.find(until) != std::string::npos)
            return true;
        pollfd p = {master, POLLIN, 0};
        // The 20 second limit applies to each wait, not to the whole call.
        if (::poll(&p, 1, 20000) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            return until.empty(); // EIO once the child has exited
        seen.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace

TEST(OstrelPasswordPrompt, TypedPasswordIsNotEchoed)
{
    TempFolder temp;
    const std::string password = "very-secret-word";
    // buildArchive pads to a multiple of 8 by default, which encipher requires of its input.
    writeFile(temp / "t.cbz",
        ostrel::testenc::encipher(
            ostrel::testenc::buildArchive(std::vector<ostrel::testenc::PlainFile> {{"club.cbh", {1, 2, 3}}},
                {ostrel::testenc::Method::Lz}),
            password));

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens the terminal itself and shares it across all three streams. The test never
    // opens this side, so reads on the master end once the child's descriptors are gone.
    posix_spawn_file_actions_addopen(&actions, 0, slave.c_str(), O_RDWR | O_NOCTTY, 0);
    posix_spawn_file_actions_adddup2(&actions, 0, 1);
    posix_spawn_file_actions_adddup2(&actions, 0, 2);
    const std::string program = ostrelPath();
    const std::string archive = (temp / "t.cbz").string();
    const char *argv[] = {program.c_str(), "l", archive.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char **>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    std::string seen;
    // Typing must wait for the prompt, since the terminal could echo anything sent before the
    // program has turned echo off.
    EXPECT_TRUE(readUntil(master, seen, "Password:"));
    const std::string line = password + "\n";
    EXPECT_EQ(::write(master, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    // An empty `until` never matches, so this collects the remaining output and succeeds only when
    // the child closes its side.
    EXPECT_TRUE(readUntil(master, seen, ""));
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
    // The stored name in the listing shows that the typed password was received and deciphered the
    // archive, so the echo check below is not passing merely because no input arrived.
    EXPECT_NE(seen.find("club.cbh"), std::string::npos) << seen;
    EXPECT_EQ(seen.find(password), std::string::npos) << seen;
}

// See helperchild.h.
#include "helperchild.h"

#include "test_paths.h"
#include "wordlist.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

// Runs programs of the build as child processes in a private home and collects their replies. A
// test makes a TestHome, starts a HelperChild in it, calls Enable once and then Ask for each
// request; Body cuts a reply down to its result lines. Keywords come from the shared word list,
// which is read on first use and kept for the later calls.
std::string HelperWord(const std::string &kind)
{
    static std::vector<helper::WordEntry> entries;
    if (entries.empty()) {
        std::string error;
        EXPECT_TRUE(helper::ReadWordList(testpaths::sourceDir() + "/resources/helper/helperwords.txt", entries, error))
            << error;
    }
    return helper::WordOf(entries, "keyword." + kind);
}

bool StartsWith(const std::string &text, const std::string &prefix)
{
    return text.rfind(prefix, 0) == 0;
}

TestHome::TestHome(bool withDataFolder)
    : path(MakeWorkFolder())
{
    if (withDataFolder) {
        std::filesystem::create_directories(booksFolder());
        std::filesystem::create_directories(engineDataFolder());
    }
}

TestHome::~TestHome()
{
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

int RunProgram(const std::string &name, const std::vector<std::string> &arguments)
{
    const std::string program = testpaths::binDir() + "/" + name;
    const pid_t pid = fork();
    if (pid == 0) {
        // The pointers refer to the strings of program and arguments, which live until execv has
        // replaced the process image; execv needs the closing null.
        std::vector<char *> argv {const_cast<char *>(program.c_str())};
        for (const std::string &a : arguments)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream flushing copied
        // from the test process.
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    // A child ended by a signal gives 128 plus its number, so SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool WriteBook(const std::string &table, const std::string &path)
{
    const std::string tablePath = path + ".txt";
    std::ofstream(tablePath) << table;
    const bool ok = RunProgram("qlb-write", {"table", tablePath, path}) == 0;
    std::filesystem::remove(tablePath);
    return ok;
}

void TestHome::WriteUserBook(const std::string &table) const
{
    ASSERT_TRUE(WriteBook(table, booksFolder() + "/TQPPro-UserLocalBook.qlb"));
}

HelperChild::HomeScope::HomeScope(const std::string &home)
{
    // The child takes its home from the environment of the test process when it starts.
    setenv("TORVEX_TEST_HOME", home.c_str(), 1);
}

// homeScope is declared before process and so is initialised first, whatever the order written
// here; the variable must be set by the time the child starts. It is unset afterwards so that
// programs started later do not inherit this home.
HelperChild::HelperChild(
    const TestHome &home, const std::vector<std::string> &arguments, const std::function<void()> &environment)
    : homeScope(home.path)
    , process(testpaths::binDir() + "/torvex-qn2", arguments, environment)
{
    unsetenv("TORVEX_TEST_HOME");
}

void HelperChild::Enable()
{
    Send("uci");
    ASSERT_TRUE(ReadUntil("uciok", startLines));
    Send(HelperWord("enable"));
}

std::vector<std::string> HelperChild::Ask(const std::string &kind, int id, const std::string &rest)
{
    Send(HelperWord(kind) + " id " + std::to_string(id) + " " + rest);
    const std::string ending[3] = {"end of " + std::to_string(id), "abort of " + std::to_string(id),
        "info string Error " + std::to_string(id) + ":"};
    std::vector<std::string> lines;
    std::string line;
    for (;;) {
        std::vector<std::string> one;
        // An empty prefix matches whichever line comes next, so the 60 seconds apply to one line,
        // not to the whole reply.
        if (!process.readUntil("", one, std::chrono::seconds(60)) || one.empty()) {
            ADD_FAILURE() << "no end of request " << id;
            return lines;
        }
        lines.push_back(one.back());
        // An illegal move is reported and the request goes on for the position before it.
        const bool illegal = one.back().find(": Illegal move ") != std::string::npos;
        // Only the error ending closes with a colon and is matched as a prefix, as its message
        // follows. The other two must equal the line: "end of 12" does not end request 1.
        for (const std::string &e : ending)
            if (StartsWith(one.back(), e) && (e.back() == ':' ? !illegal : one.back() == e))
                return lines;
    }
}

std::vector<std::string> Body(const std::vector<std::string> &reply)
{
    std::vector<std::string> body;
    bool inside = false;
    for (const std::string &line : reply) {
        if (StartsWith(line, "start of "))
            inside = true;
        else if (StartsWith(line, "end of ") || StartsWith(line, "abort of "))
            inside = false;
        else if (inside)
            body.push_back(line);
    }
    return body;
}

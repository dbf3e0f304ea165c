// The command line of the built program: help, version and rejected arguments.
#include "commandline.h"
#include "ostrelprocess.h"

#include <gtest/gtest.h>

using namespace ostrel::testing;

namespace {

// Spelled out apart from kUsageText, so a change to the program's usage lines fails the rejection
// tests until this copy follows.
const std::string kUsageSection = "Usage:\n"
                                  "    ostrel (l | list) <filename>\n"
                                  "    ostrel (x | extract) <filename> [(--output=<output> | --create-dir)] "
                                  "[--no-confirm]\n"
                                  "    ostrel (d | decrypt) <filename> [--output=<output>] [--no-confirm]\n"
                                  "    ostrel (-h | --help)\n"
                                  "    ostrel (-V | --version)\n";

} // namespace

TEST(OstrelCommandLine, HelpAndVersion)
{
    // kUsageText starts with a character that the program does not print, so it is cut off before
    // comparing.
    const std::string help = std::string(ostrel::kUsageText).substr(1);
    for (const char *option : {"-h", "--help"}) {
        const RunResult run = runOstrel({option});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, help);
        EXPECT_TRUE(run.err.empty());
    }
    // Comparing with kUsageText proves just that it was printed; these two checks pin its first
    // and last lines.
    EXPECT_TRUE(help.starts_with("CBV unarchiver.\n\nUsage:\n"));
    EXPECT_TRUE(help.ends_with("    -V --version            Show the version of ostrel.\n"));
    for (const char *option : {"-V", "--version"}) {
        const RunResult run = runOstrel({option});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "ostrel, version: 0.2.4\n");
    }
}

TEST(OstrelCommandLine, RejectedArgumentsExitWithStatusOne)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Arguments that fit no usage line get the general message, such as --output together with
    // --create-dir, or -c with d. Faults in a single option, such as a missing or unwanted value
    // or an unknown name, get a message naming that option.
    const Case cases[] = {
        {{}, "Invalid arguments."},
        {{"l"}, "Invalid arguments."},
        {{"z", "a.cbv"}, "Invalid arguments."},
        {{"l", "a.cbv", "b.cbv"}, "Invalid arguments."},
        {{"l", "a.cbv", "--no-confirm"}, "Invalid arguments."},
        {{"l", "a.cbv", "--output=x"}, "Invalid arguments."},
        {{"x", "a.cbv", "--output=.", "--create-dir"}, "Invalid arguments."},
        {{"d", "a.cbv", "-c"}, "Invalid arguments."},
        {{"x", "a.cbv", "--output"}, "--output requires an argument"},
        {{"x", "a.cbv", "-o"}, "-o requires an argument"},
        {{"x", "a.cbv", "--no-confirm=yes"}, "--no-confirm must not have an argument"},
        {{"x", "a.cbv", "--verbose"}, "Unknown option: --verbose"},
        {{"x", "a.cbv", "-q"}, "Unknown option: -q"},
    };
    for (const Case &c : cases) {
        const RunResult run = runOstrel(c.arguments);
        std::string joined;
        for (const std::string &a : c.arguments)
            joined += a + " ";
        EXPECT_EQ(run.status, 1) << joined;
        EXPECT_TRUE(run.out.empty()) << joined;
        // The message, a blank line and the usage section make up the entire error output.
        EXPECT_EQ(run.err, c.message + "\n\n" + kUsageSection) << joined;
    }
}

TEST(OstrelCommandLine, AcceptedFormsReachTheCommand)
{
    // Each form parses; the missing archive then fails inside the command.
    const std::vector<std::vector<std::string>> forms = {
        {"l", "missing.cbv"},
        {"list", "missing.cbv"},
        {"x", "missing.cbv", "--no-confirm"},
        {"extract", "--no-confirm", "missing.cbv", "-o", "."},
        {"x", "missing.cbv", "--output", "."},
        {"x", "-o", "-weird-folder", "missing.cbv"},
        {"x", "-c", "missing.cbv"},
        {"x", "missing.cbv", "--create-dir", "--no-confirm"},
        {"d", "missing.cbv", "--no-confirm", "--output=/nonexistent/plain.cbv"},
        {"decrypt", "missing.cbv", "-o", "/nonexistent/plain.cbv", "--no-confirm"},
    };
    TempFolder work;
    // -o takes the next argument as its value even when that starts with a dash. The folder has to
    // exist, because extract checks the output folder before it reports a missing archive.
    std::filesystem::create_directory(work / "-weird-folder");
    for (const auto &arguments : forms) {
        // The input line is there for a command that asks for a password; ends_with leaves room
        // for a prompt before the error.
        const RunResult run = runOstrel(arguments, "secret\n", work.path());
        EXPECT_EQ(run.status, 1) << arguments[0];
        // A parse failure also exits with 1 but prints the usage on standard error, so an empty
        // error stream shows that the command was reached.
        EXPECT_TRUE(run.err.empty()) << arguments[0] << ": " << run.err;
        EXPECT_TRUE(run.out.ends_with("missing.cbv: No such file or directory (os error 2)\n"))
            << arguments[0] << ": " << run.out;
    }
}

TEST(OstrelCommandLine, ExtractIntoAMissingFolderStopsBeforeTheArchive)
{
    TempFolder temp;
    // The archive is missing as well, so the message tells which check comes first.
    const RunResult run = runOstrel({"x", "nowhere.cbv", "--output=" + (temp / "missing").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.empty());
    // Two more line feeds follow here than after a rejected argument.
    EXPECT_EQ(run.err, "The output argument should be a directory.\n\n" + kUsageSection + "\n\n");
    EXPECT_FALSE(std::filesystem::exists(temp / "missing"));
}

/*
 * Turns the command line into options and runs the matching archive command. Arguments first pass
 * a check for unknown options, then docopt matches them against the usage text, and its exceptions
 * become help, version or error output. Usage errors go to standard error with the usage section
 * and give status 1, while help and version go to standard output and give 0.
 */
#include "commandline.h"

#include "archivecommands.h"

#include <docopt.h>

#include <cstdio>
#include <sys/stat.h>
#include <vector>

namespace ostrel {

// Both the help shown and the grammar docopt parses, so a change of wording or layout can change
// what is accepted. A new option must also be added to kKnownOptions, or it is rejected before
// docopt sees it.
const char *const kUsageText = R"(
CBV unarchiver.

Usage:
    ostrel (l | list) <filename>
    ostrel (x | extract) <filename> [(--output=<output> | --create-dir)] [--no-confirm]
    ostrel (d | decrypt) <filename> [--output=<output>] [--no-confirm]
    ostrel (-h | --help)
    ostrel (-V | --version)

Options:
    -c --create-dir         Extract in a new directory (ostrel extract <filename>.cbv -c is equivalent to ostrel extract <filename>.cbv -o <filename>).
    -h --help               Show this help.
    --no-confirm            Do not ask for any confirmation before overriding.
    -o --output <output>    Set output directory.
    -V --version            Show the version of ostrel.
)";

const char *const kVersionText = "ostrel, version: 0.2.4\n";

namespace {

const char *const kInvalidArguments = "Invalid arguments.";

// The lines from "Usage:" through the last usage line.
std::string usageSection()
{
    const std::string text = kUsageText;
    const std::size_t start = text.find("Usage:");
    // The section ends at the first blank line after "Usage:", so the usage patterns must not
    // contain one.
    const std::size_t end = text.find("\n\n", start);
    return text.substr(start, end - start);
}

void printUsageError(const std::string &message)
{
    std::fprintf(stderr, "%s\n\n%s\n", message.c_str(), usageSection().c_str());
}

struct KnownOption
{
    // 0 marks an option without a short form.
    char shortName;
    const char *longName;
    bool takesValue;
};

constexpr KnownOption kKnownOptions[] = {
    {'c', "--create-dir", false},
    {'h', "--help", false},
    {0, "--no-confirm", false},
    {'o', "--output", true},
    {'V', "--version", false},
};

// The generic parser quietly takes unknown options as new ones and then reports only a
// failed match; name the offending option instead. Returns an empty text when all are known.
std::string unknownOption(const std::vector<std::string> &arguments)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (argument == "--")
            return {};
        // Plain words and a lone "-" are not options.
        if (argument.size() < 2 || argument[0] != '-')
            continue;
        if (argument[1] == '-') {
            const std::size_t equals = argument.find('=');
            const std::string name = argument.substr(0, equals);
            const KnownOption *found = nullptr;
            for (const KnownOption &option : kKnownOptions)
                found = std::string(option.longName).starts_with(name) ? &option : found;
            if (!found)
                return "Unknown option: " + name;
            if (found->takesValue && equals == std::string::npos)
                ++i; // the value is the next argument, whatever it looks like
            continue;
        }
        // Short options may be joined. In "-co dir" the o is last, so its value is the next
        // argument and is skipped; in "-odir" the rest of the word is the value, so the scan of
        // that word stops.
        for (std::size_t j = 1; j < argument.size(); ++j) {
            const KnownOption *found = nullptr;
            for (const KnownOption &option : kKnownOptions)
                found = option.shortName == argument[j] ? &option : found;
            if (!found)
                return std::string("Unknown option: -") + argument[j];
            if (found->takesValue) {
                if (j + 1 == argument.size())
                    ++i;
                break;
            }
        }
    }
    return {};
}

// A missing key, an empty value and a value of another kind all count as not set; asBool would
// throw on the last two.
bool flag(const std::map<std::string, docopt::value> &args, const char *key)
{
    const auto it = args.find(key);
    return it != args.end() && it->second && it->second.isBool() && it->second.asBool();
}

bool isFolder(const std::string &path)
{
    // stat follows symbolic links, so a link to a folder counts as one; a missing path does not.
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

int main(int argc, const char *const *argv)
{
    // Skips the program name, so argc must be at least 1.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (std::string unknown = unknownOption(arguments); !unknown.empty()) {
        printUsageError(unknown);
        return 1;
    }

    std::map<std::string, docopt::value> args;
    try {
        // With both switches on, docopt reports a help or version request by throwing, so these
        // ordinary exits are handled as exceptions.
        args = docopt::docopt_parse(kUsageText, arguments, true, true);
    } catch (const docopt::DocoptExitHelp &) {
        const std::string text = kUsageText;
        // The raw string opens with a line break, which is dropped here.
        std::fputs(text.substr(1).c_str(), stdout);
        return 0;
    } catch (const docopt::DocoptExitVersion &) {
        std::fputs(kVersionText, stdout);
        return 0;
    } catch (const docopt::DocoptArgumentError &error) {
        const std::string what = error.what();
        // Failed matches get one general message; other argument errors, such as a missing option
        // value, keep docopt's own text.
        const bool noMatch
            = what.starts_with("Arguments did not match") || what.starts_with("Unexpected argument");
        printUsageError(noMatch ? kInvalidArguments : what);
        return 1;
    } catch (const std::exception &error) {
        printUsageError(kInvalidArguments);
        return 1;
    }

    archive::CommandOptions options;
    // Help and version have already left by exception, and every other usage pattern requires a
    // file name, so the value is a string here.
    options.filename = args["<filename>"].asString();
    if (const docopt::value &output = args["--output"]; output && output.isString())
        options.output = output.asString();
    options.createDir = flag(args, "--create-dir");
    options.noConfirm = flag(args, "--no-confirm");

    if (flag(args, "l") || flag(args, "list"))
        return archive::list(options);
    if (flag(args, "x") || flag(args, "extract")) {
        // Extraction with --output wants a folder that already exists. The decrypt command has no
        // such check, because there the option names a file.
        if (options.output && !isFolder(*options.output)) {
            std::fprintf(
                stderr, "The output argument should be a directory.\n\n%s\n\n\n", usageSection().c_str());
            return 1;
        }
        return archive::extract(options);
    }
    if (flag(args, "d") || flag(args, "decrypt"))
        return archive::decrypt(options);
    printUsageError(kInvalidArguments);
    return 1;
}

} // namespace ostrel

// The earlier engine versions; see versions.h.
#include "versions.h"

#include "autosave.h"
#include "book.h"
#include "engineoptions.h"
#include "say.h"
#include "ucicommands.h"
#include "ucioutput.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace engine {

namespace {

constexpr const char *kAuthor = "the TORVEX team";
constexpr const char *kFamily = "TORVEX chess engines";
constexpr const char *kMaker = "by the TORVEX team";

constexpr EngineBuild Build(const char *name, const char *autosave, bool deep)
{
    return EngineBuild {name, kAuthor, {kFamily, kMaker}, autosave, deep};
}

// Points to the 15.0 entry until SelectVersion is called, so it is never null.
const EngineVersion *g_version = &kEngineVersions[0];

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Both loops stop when the ends meet, so a text of blanks gives an empty string and nothing
// outside the range is read.
std::string Trimmed(const char *begin, const char *end)
{
    while (begin < end && IsBlank(*begin))
        ++begin;
    while (end > begin && IsBlank(end[-1]))
        --end;
    return std::string(begin, end);
}

bool SameName(const std::string &a, const char *b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// The names a version treats itself. Matched as the 15.4 handler matches names: as whole words at
// the start of the name, so that the "Value" of "White Draw Value" is never taken for the keyword.
const char *const kVersionNames[] = {"White Draw Value", "Torvex Draw Value", "Detect Fortress",
    "Use Null Move Pruning", "Limit Book Knowledge", "Search Selectivity", "SplitDepth", "SplitFactor",
    "SplitNodes", "SplitIdle", "Nalimov Tablebases"};

// "setoption name N [value V]": the version's name N (empty when none of its names) and V.
void SplitSetOption(const char *p, std::string &name, std::string &value)
{
    // Cleared first, so each early return leaves both empty, which VersionCommand takes to mean
    // that the option is not one of the version's own.
    name.clear();
    value.clear();
    while (IsBlank(*p))
        ++p;
    if (!MatchKeyword(p, "name"))
        return;
    for (const char *known : kVersionNames) {
        // MatchKeyword moves the pointer past a match, so each name is tried on a copy. For "name
        // White Draw Value value 5" the copy then stands at the keyword "value" and "5" is left
        // for the result.
        const char *q = p;
        if (!MatchKeyword(q, known))
            continue;
        name = known;
        if (MatchKeyword(q, "value"))
            value = Trimmed(q, q + std::strlen(q));
        return;
    }
}

// Both limits are included. Text without a leading number, such as an empty value, is refused, and
// out is written only on success.
bool ReadNumber(const std::string &text, long low, long high, long &out)
{
    char *end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || v < low || v > high)
        return false;
    out = v;
    return true;
}

// The result is 1 for true, 0 for false and -1 for anything else, so a caller can ignore a bad
// word instead of reading it as false.
int CheckWord(const std::string &v)
{
    if (SameName(v, "true"))
        return 1;
    if (SameName(v, "false"))
        return 0;
    return -1;
}

// The options of 15.0 and 15.1 that later versions dropped or changed. True when handled.
bool OlderOption(const std::string &name, const std::string &value)
{
    // A known name with a bad value still returns true: nothing changes and nothing is said, but
    // the line must not go on to the 15.4 handler. Only a name missing from this chain returns
    // false.
    long n = 0;
    if (SameName(name, "Search Selectivity")) {
        if (ReadNumber(value, 0, 7, n)) {
            // The selectivity sits in bits 12 to 14. The mask clears the old value first, and the
            // 0 to 7 range keeps the new one inside the three bits: 3 becomes 0x3000.
            Options.optionBits = (Options.optionBits & ~(7u << 12)) | (uint32_t(n) << 12);
            SayLine("info string Selectivity=%d", int(n));
        }
    } else if (SameName(name, "SplitDepth")) {
        if (ReadNumber(value, 0, 16, n)) {
            VersionSplit.depth = int(n);
            SayLine("info string SplitDepth=%d", int(n));
        }
    } else if (SameName(name, "SplitFactor")) {
        if (ReadNumber(value, 1, 32, n)) {
            VersionSplit.factor = int(n);
            SayLine("info string SplitFactor=%d", int(n));
        }
    } else if (SameName(name, "SplitNodes")) {
        if (ReadNumber(value, 25, 1048576, n)) {
            VersionSplit.nodes = int(n);
            SayLine("info string SplitNodes=%d", int(n));
        }
    } else if (SameName(name, "SplitIdle")) {
        const int c = CheckWord(value);
        if (c >= 0) {
            VersionSplit.idle = c == 1;
            SayLine("info string SplitIdle=%s", c ? "ON" : "OFF");
        }
    } else if (SameName(name, "Nalimov Tablebases")) {
        static const char *const kWords[3] = {"Often", "Normally", "Rarely"};
        for (int i = 0; i < 3; ++i) {
            if (SameName(value, kWords[i])) {
                Options.optionBits |= kOptNalimov;
                // The place in the word list sets the probe depth: Often gives 2, Normally 4 and
                // Rarely 6.
                Options.nalimovProbeDepth = uint8_t(2 + 2 * i);
                SayLine("info string Use Tablebases %s", kWords[i]);
            }
        }
        if (SameName(value, "Never")) {
            // Only the switch bit is cleared; the probe depth stays as it was last set.
            Options.optionBits &= ~kOptNalimov;
            SayLine("info string Use Tablebases OFF");
        }
    } else {
        return false;
    }
    return true;
}

// Options a version does not know: accepted without effect, like any unknown name.
bool UnknownToVersion(const std::string &name)
{
    // The comparisons rely on VersionGeneration rising with the version. Both the option list and
    // the "setoption" handling ask this function, so an option hidden from the list is also one
    // that has no effect.
    const int g = g_version->generation;
    if (g == Version150 && SameName(name, "White Draw Value"))
        return true;
    if (g == Version151 && SameName(name, "Torvex Draw Value"))
        return true;
    if (g <= Version151 && (SameName(name, "Detect Fortress") || SameName(name, "Use Null Move Pruning")))
        return true;
    return g <= Version152 && SameName(name, "Limit Book Knowledge");
}

// Gives an empty name for lines that are not options, such as "id name" or "uciok";
// VersionOptionLines passes those through unchanged.
std::string OptionNameOf(const std::string &line)
{
    static const std::string head = "option name ";
    if (line.compare(0, head.size(), head) != 0)
        return {};
    const size_t type = line.find(" type ");
    return type == std::string::npos ? std::string() : line.substr(head.size(), type - head.size());
}

// The option list of "uci" in the version's form.
std::vector<std::string> VersionOptionLines(const std::vector<std::string> &lines)
{
    const int g = g_version->generation;
    std::vector<std::string> out;
    for (const std::string &line : lines) {
        const std::string name = OptionNameOf(line);
        if (!name.empty() && UnknownToVersion(name))
            continue;
        if (g <= Version151 && name == "Book Positions") {
            char text[128];
            // The current count is both the default and the only choice, so without a book the
            // line ends in "default 0 var 0".
            std::snprintf(text, sizeof text, "option name Book Positions type combo default %u var %u",
                Book.count, Book.count);
            out.push_back(text);
            continue;
        }
        if (g <= Version151 && name == "Book Status") {
            std::string status;
            if (Book.openMode == kBookOpenReadOnly)
                status = "READ ONLY BOOK - NO LEARNING";
            else if (Book.openMode == kBookOpenNone)
                status = "NO BOOK FOUND";
            else
                status = std::string(Book.fileName) + " OK";
            out.push_back("option name Book Status type combo default " + status + " var " + status);
            continue;
        }
        out.push_back(line);
        // Each of the two versions lists just one draw value option, the other having been skipped
        // above. Search Selectivity is added right after the one that remains, so it appears once.
        const bool lastDrawValue = (g == Version150 && name == "Torvex Draw Value")
            || (g == Version151 && name == "White Draw Value");
        if (lastDrawValue) {
            char text[96];
            std::snprintf(text, sizeof text,
                "option name Search Selectivity type spin min 0 max 7 default %u",
                (Options.optionBits >> 12) & 7);
            out.push_back(text);
        }
    }
    return out;
}

// Runs the 15.4 answer to "uci" into a temporary file, then prints it again after
// VersionOptionLines has changed it. If no temporary file can be made, the answer goes out in its
// 15.4 form.
int VersionUci(const char *line)
{
    FILE *saved = UciOut;
    FILE *capture = std::tmpfile();
    if (!capture)
        return HandleCommand(line);
    UciOut = capture;
    const int result = HandleCommand(line);
    // Must be put back before the lines are printed again and before the capture is closed, or
    // UciOut would be left pointing to a closed file.
    UciOut = saved;
    std::fflush(capture);
    std::rewind(capture);
    std::vector<std::string> lines;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, capture)) {
        size_t n = std::strlen(buffer);
        // The newline is cut because SayLine is given its text without one, and the names and
        // values are compared and rebuilt without it.
        if (n && buffer[n - 1] == '\n')
            buffer[--n] = 0;
        lines.push_back(buffer);
    }
    std::fclose(capture);
    // Printed through "%s", so a percent sign in a line, for example in a book's file name, is not
    // read as a format.
    for (const std::string &l : VersionOptionLines(lines))
        SayLine("%s", l.c_str());
    return result;
}

} // namespace

SplitParameters VersionSplit;

const EngineVersion kEngineVersions[5] = {
    {Version150, Build("Deep TORVEX 15.0", "DeepTorvex15-auto.pgn", true),
        Build("TORVEX 15.0", "Torvex15-auto.pgn", false),
        {nullptr, nullptr, kAutosaveDrawByTorvexValue | kAutosaveSelectivityLine, true}},
    {Version151, Build("Deep TORVEX 15.1", "DeepTorvex15-auto.pgn", true),
        Build("TORVEX 15.1", "Torvex15-auto.pgn", false),
        {"Torvex15Play.lrn", "Torvex15Analysis.lrn", kAutosaveSelectivityLine, true}},
    {Version152, Build("Deep TORVEX 15.2", "DeepTorvex15-2-auto.pgn", true),
        Build("TORVEX 15.2", "Torvex15-2-auto.pgn", false),
        {"Torvex15-2-Play.lrn", "Torvex15-2-Analysis.lrn", 0, true}},
    {Version153, Build("Deep TORVEX 15.3", "DeepTorvex15-3-auto.pgn", true),
        Build("TORVEX 15.3", "Torvex15-3-auto.pgn", false),
        {"Torvex15-3-Play.lrn", "Torvex15-3-Analysis.lrn", 0, false}},
    {Version1531, Build("Deep TORVEX 15.3.1", "DeepTorvex15-3-1-auto.pgn", true),
        Build("TORVEX 15.3.1", "Torvex15-3-1-auto.pgn", false),
        {"Torvex15-3-1-Play.lrn", "Torvex15-3-1-Analysis.lrn", 0, false}},
};

// The index is not checked and must be 0 to 4. The pointer and the file set change together, so
// the options and the files belong to the same version.
void SelectVersion(int index)
{
    g_version = &kEngineVersions[index];
    SelectEngineFiles(g_version->files);
}

// Decides what the version answers itself and what goes on to HandleCommand. Returning 1 without
// that call is how an option is swallowed.
int VersionCommand(const char *line)
{
    const int g = g_version->generation;
    const char *p = CommandStart(line);
    // Tested before the line is handled, so the command that turns autosave off still shows the
    // notice and the one that turns it on does not.
    if (g <= Version151 && (Options.bookBits & kBookAutoSave))
        SayLine("Auto save is ON!");
    const char *q = p;
    // Until "uci" has been received only that word gets special treatment; an option set earlier
    // goes straight to the 15.4 handler.
    if (!Uci.uciReceived)
        return MatchKeyword(q, "uci") ? VersionUci(line) : HandleCommand(line);
    if (MatchKeyword(q, "setoption") && !SearchRunning()) {
        std::string name, value;
        SplitSetOption(q, name, value);
        // The refusal comes first, so a name the version lacks never reaches OlderOption or the
        // 15.4 handler, which would act on it.
        if (!name.empty() && UnknownToVersion(name))
            return 1;
        if (g <= Version151 && !name.empty() && OlderOption(name, value))
            return 1;
        return HandleCommand(line);
    }
    // Set back to the start, because the "setoption" test may have moved it when a search is
    // running.
    q = p;
    if (g <= Version151 && MatchKeyword(q, "position") && MatchKeyword(q, "fen") && !SearchRunning()) {
        const char *end = q;
        // Looks for "moves" as a word after a blank; without it, end reaches the end of the line.
        // Reading r[-1] on the first turn is in bounds, since "fen" stands before q.
        for (const char *r = q; *r; ++r) {
            const char *w = r;
            if (IsBlank(r[-1]) && MatchKeyword(w, "moves")) {
                end = r;
                break;
            }
            end = r + 1;
        }
        // Only an echo: the full line, moves included, still goes to HandleCommand below.
        SayLine("line=%s", Trimmed(q, end).c_str());
    }
    return HandleCommand(line);
}

int RunEngineVersion(int index, bool multiThreaded, int argc, char **argv)
{
    // Comes first because the next line reads the generation, and the files have to be chosen
    // before EngineMain runs.
    SelectVersion(index);
    if (g_version->generation <= Version151 && !isatty(0)) {
        std::fputs("info string is a pipe\n", stdout);
        // Flushed at once, as output to a pipe is buffered and this line has to come ahead of the
        // engine's own.
        std::fflush(stdout);
    }
    EngineCommandHandler = VersionCommand;
    return EngineMain(multiThreaded ? g_version->deep : g_version->single, argc, argv);
}

} // namespace engine

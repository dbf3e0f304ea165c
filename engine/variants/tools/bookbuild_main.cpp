// torvex-book-build: makes a ".vbk" opening book from PGN files.
//   torvex-book-build [--max-ply N] [--min-games N] OUTPUT.vbk INPUT.pgn...
#include "bookbuild.h"
#include "state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Returns 2 so that main can write "return Usage()"; a file that cannot be read or written gives 1
// instead.
int Usage()
{
    std::fprintf(stderr, "usage: torvex-book-build [--max-ply N] [--min-games N] OUTPUT.vbk INPUT.pgn...\n");
    return 2;
}

// Appends to out without clearing it, so the caller passes an empty string. A read error shows
// only in ferror, as fread also returns 0 at the end of the file; out may then hold part of the
// data.
bool ReadFile(const char *path, std::string &out)
{
    FILE *f = std::fopen(path, "rb");
    if (!f)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool ParseCount(const char *text, int &out)
{
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // The whole text must be a number: "12x" fails on the leftover x, and an empty text gives 0,
    // which is under the minimum. On failure out keeps its default.
    if (!end || *end || v < 1 || v > 1000)
        return false;
    out = int(v);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    engine::BookBuildOptions options;
    int i = 1;
    // Options come in pairs of name and value and must stand before the file names; the first
    // argument without "--" ends the loop.
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; i += 2) {
        if (i + 1 >= argc)
            return Usage();
        if (!std::strcmp(argv[i], "--max-ply")) {
            if (!ParseCount(argv[i + 1], options.maxPly))
                return Usage();
        } else if (!std::strcmp(argv[i], "--min-games")) {
            if (!ParseCount(argv[i + 1], options.minGames))
                return Usage();
        } else {
            return Usage();
        }
    }
    if (argc - i < 2)
        return Usage();
    const char *output = argv[i++];
    engine::InitEngineCore();
    engine::BookBuilder builder(options);
    for (; i < argc; ++i) {
        std::string text;
        // One unreadable input ends the run before the output is opened, so an existing book is
        // not replaced by one built from some of the games.
        if (!ReadFile(argv[i], text)) {
            std::fprintf(stderr, "%s: cannot read\n", argv[i]);
            return 1;
        }
        builder.AddPgn(text.data(), text.size());
    }
    const auto records = builder.Records();
    if (!engine::WriteBookFile(output, records)) {
        std::fprintf(stderr, "%s: cannot write\n", output);
        return 1;
    }
    const auto &r = builder.Report();
    std::printf(
        "%d games (%d cut short), %d moves, %zu records\n", r.games, r.skippedGames, r.moves, records.size());
    return 0;
}

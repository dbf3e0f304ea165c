// Build step: writes the helper's request and control keywords in scrambled form, from the shared
// word list, as a C++ header. Usage: helper-wordgen <helperwords.txt> <output header>
#include "keywords.h"
#include "wordlist.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

// Turns the word list into a header with one table row per keyword. The list is read whole, then
// each keyword is looked up by name, checked, scrambled and appended to a text in memory; the file
// is written last. The exit code is 2 for wrong usage and 1 for a failed read, check or write.
int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: helper-wordgen <helperwords.txt> <output header>\n");
        return 2;
    }
    std::vector<helper::WordEntry> entries;
    std::string error;
    if (!helper::ReadWordList(argv[1], entries, error)) {
        std::fprintf(stderr, "helper-wordgen: %s\n", error.c_str());
        return 1;
    }
    std::ostringstream out;
    out << "// Written by helper-wordgen from resources/helper/helperwords.txt; not to be edited.\n"
        << "#pragma once\n\n#include <cstdint>\n\nnamespace helper {\n\n"
        << "constexpr uint8_t kScrambledKeywords[" << helper::kKeywordCount << "]["
        << helper::kScrambledKeywordSize << "] = {\n";
    for (int k = 0; k < helper::kKeywordCount; ++k) {
        const std::string name = std::string("keyword.") + helper::kKeywordNames[k];
        const std::string word = helper::WordOf(entries, name);
        // A missing entry and an empty text both arrive as "" and fail here; the strict comparison
        // leaves room for one byte after the word.
        bool usable = !word.empty() && int(word.size()) < helper::kScrambledKeywordSize;
        for (char c : word)
            usable = usable && std::isalnum(static_cast<unsigned char>(c));
        if (!usable) {
            std::fprintf(stderr, "helper-wordgen: %s: %s must be 1 to %d letters or digits\n", argv[1],
                name.c_str(), helper::kScrambledKeywordSize - 1);
            return 1;
        }
        uint8_t stored[helper::kScrambledKeywordSize];
        helper::ScrambleKeyword(word.c_str(), stored);
        out << "    {";
        // Runs one past the last character, so a four-letter word gives five numbers; the rest of
        // the row is zero-initialized. Without the cast the bytes would print as characters.
        for (size_t i = 0; i <= word.size(); ++i)
            out << (i ? ", " : "") << int(stored[i]);
        out << "}, // " << name << "\n";
    }
    out << "};\n\n} // namespace helper\n";
    // Opened only now, so a rejected keyword leaves an earlier header untouched.
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file) {
        std::fprintf(stderr, "helper-wordgen: %s cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}

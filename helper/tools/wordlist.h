// Reader of the shared list of helper words (resources/helper/helperwords.txt; its format is
// described at its top). Used by the build step that scrambles the helper's keywords and by tests.
#pragma once

#include <string>
#include <vector>

namespace helper {

struct WordEntry
{
    std::string name;
    std::string text;
    int line;
};

// Reads the entries in file order; false with a message (file and line) on a malformed line.
bool ReadWordList(const std::string &path, std::vector<WordEntry> &entries, std::string &error);

// The text of the entry with that name, or "" when there is none.
std::string WordOf(const std::vector<WordEntry> &entries, const std::string &name);

// The text with every "{kind}" replaced by the word of "keyword.<kind>"; false with a message when
// a brace is not closed or names no keyword.
bool ExpandKeywords(const std::vector<WordEntry> &entries, const std::string &text, std::string &expanded,
    std::string &error);

} // namespace helper

// Shared word list; see wordlist.h.
#include "wordlist.h"

#include <fstream>

namespace helper {

// Parses lines of a name and a text into entries and serves lookups on them; ExpandKeywords uses
// WordOf, a linear search for the exact name, to fill in braces. The functions that return bool
// stop at the first problem and put a message in the error string, while output gathered before it
// stays in place.
bool ReadWordList(const std::string &path, std::vector<WordEntry> &entries, std::string &error)
{
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        // On a list with CRLF line ends, the '\r' could otherwise end up in the text.
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        size_t p = text.find_first_not_of(" \t");
        // Only a leading '#' marks a comment; further on it belongs to the entry.
        if (p == std::string::npos || text[p] == '#')
            continue;
        const size_t nameEnd = text.find_first_of(" \t", p);
        const size_t valueStart = nameEnd == std::string::npos ? nameEnd : text.find_first_not_of(" \t", nameEnd);
        if (valueStart == std::string::npos) {
            error = path + ":" + std::to_string(number) + ": an entry needs a name and a text";
            return false;
        }
        WordEntry entry {text.substr(p, nameEnd - p), "", number};
        if (text[valueStart] == '"') {
            const size_t close = text.find('"', valueStart + 1);
            if (close == std::string::npos) {
                error = path + ":" + std::to_string(number) + ": quoted text without its closing quote";
                return false;
            }
            // Quotes keep outer blanks and allow an empty text; anything after the closing quote
            // is dropped.
            entry.text = text.substr(valueStart + 1, close - valueStart - 1);
        } else {
            const size_t end = text.find_last_not_of(" \t");
            entry.text = text.substr(valueStart, end + 1 - valueStart);
        }
        // Entries already in the caller's vector count too, as it is not cleared first.
        for (const WordEntry &e : entries)
            if (e.name == entry.name) {
                error = path + ":" + std::to_string(number) + ": " + entry.name + " given twice";
                return false;
            }
        entries.push_back(entry);
    }
    return true;
}

std::string WordOf(const std::vector<WordEntry> &entries, const std::string &name)
{
    for (const WordEntry &e : entries)
        if (e.name == name)
            return e.text;
    return "";
}

bool ExpandKeywords(const std::vector<WordEntry> &entries, const std::string &text, std::string &expanded,
    std::string &error)
{
    expanded.clear();
    size_t p = 0;
    // For "go {x} now", open is 3 and close 5: "go " and the word are appended, p becomes 6, and
    // the final append adds " now". Inserted words are not scanned again.
    for (size_t open; (open = text.find('{', p)) != std::string::npos;) {
        const size_t close = text.find('}', open);
        if (close == std::string::npos) {
            error = "\"" + text + "\": \"{\" without \"}\"";
            return false;
        }
        const std::string kind = text.substr(open + 1, close - open - 1);
        const std::string word = WordOf(entries, "keyword." + kind);
        if (word.empty()) {
            error = "\"" + text + "\": no keyword." + kind;
            return false;
        }
        expanded += text.substr(p, open - p) + word;
        p = close + 1;
    }
    expanded += text.substr(p);
    return true;
}

} // namespace helper

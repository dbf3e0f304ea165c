// Build step: writes the helper client's command table (entries client.00 to client.17 of the
// shared word list, with the {kind} words filled in) as a C++ source, and checks what the client
// relies on: the reply-begin prefix of 9 characters, the error prefix of 18, and the placeholders
// of each entry. Usage: helper-clientwords <helperwords.txt> <output source>
#include "wordlist.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

constexpr int kEntries = 18;

// The placeholders an entry must carry: none, %1, or %1 and %2.
int PlaceholdersOf(int entry)
{
    if (entry == 5 || (entry >= 10 && entry <= 16))
        return 2;
    return entry == 6 ? 1 : 0;
}

bool Expand(const std::vector<helper::WordEntry> &words, std::string text, std::string &out, std::string &error)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '{') {
            out += text[i];
            continue;
        }
        const size_t close = text.find('}', i);
        if (close == std::string::npos) {
            error = "an open brace without its close";
            return false;
        }
        const std::string kind = text.substr(i + 1, close - i - 1);
        const std::string word = helper::WordOf(words, "keyword." + kind);
        if (word.empty()) {
            error = "no keyword." + kind;
            return false;
        }
        out += word;
        i = close;
    }
    return true;
}

std::string Literal(const std::string &text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: helper-clientwords <helperwords.txt> <output source>\n");
        return 2;
    }
    std::vector<helper::WordEntry> words;
    std::string error;
    if (!helper::ReadWordList(argv[1], words, error)) {
        std::fprintf(stderr, "helper-clientwords: %s\n", error.c_str());
        return 1;
    }
    std::ostringstream out;
    out << "// Written by helper-clientwords from resources/helper/helperwords.txt; not to be edited.\n"
        << "extern const char *const helperClientWords[" << kEntries << "];\n"
        << "const char *const helperClientWords[" << kEntries << "] = {\n";
    for (int i = 0; i < kEntries; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "client.%02d", i);
        std::string text;
        if (!Expand(words, helper::WordOf(words, name), text, error) || text.empty()) {
            std::fprintf(stderr, "helper-clientwords: %s: %s %s\n", argv[1], name,
                text.empty() && error.empty() ? "is missing" : error.c_str());
            return 1;
        }
        const int needed = PlaceholdersOf(i);
        const bool hasFirst = text.find("%1") != std::string::npos;
        const bool hasSecond = text.find("%2") != std::string::npos;
        const bool lengthOk = (i != 0 || text.size() == 9) && (i != 4 || text.size() == 18);
        if (hasFirst != (needed >= 1) || hasSecond != (needed >= 2) || !lengthOk) {
            std::fprintf(stderr, "helper-clientwords: %s: %s has the wrong length or placeholders\n", argv[1], name);
            return 1;
        }
        out << "    " << Literal(text) << ", // " << name << "\n";
    }
    out << "};\n";
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file) {
        std::fprintf(stderr, "helper-clientwords: %s cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}

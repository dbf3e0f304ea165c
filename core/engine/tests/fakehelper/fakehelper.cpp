// Test program: a scripted stand-in for the helper process, for what the real one will not do on
// demand (canned replies, error lines, replies for ids nobody asked, a crash, silence). It speaks
// the helper's framing; the words of the requests themselves are whatever the client sends.
//
// Everything is in the folder named by FAKE_HELPER_DIR:
// - every line received is appended to "received.log";
// - a request line "<word> id <n> ..." is answered from "<word>.reply" when it exists, else with
//   an empty reply; in a reply file "{id}" stands for the request's id, and a first line
//   - "@raw" prints the rest as it stands (no framing),
//   - "@hold" prints "start of <n>" and waits: "abort <n>" then ends it with "abort of <n>",
//   - "@crash" ends the process abnormally, "@silent" answers nothing;
//   otherwise the lines are printed between "start of <n>" and "end of <n>".
// "uci" is answered with "id name Fake Helper 1.0" and "uciok"; "quit" ends the program. An
// "abort <n>" for a request not yet seen is ignored, so that the client's own dropping shows.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string g_folder;

void say(const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::vector<std::string> readLines(const std::string &path, bool &found)
{
    std::ifstream in(path);
    found = bool(in);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string withId(std::string text, const std::string &id)
{
    for (size_t at; (at = text.find("{id}")) != std::string::npos;)
        text.replace(at, 4, id);
    return text;
}

} // namespace

int main()
{
    const char *folder = std::getenv("FAKE_HELPER_DIR");
    g_folder = folder ? folder : ".";
    std::ofstream log(g_folder + "/received.log", std::ios::app);
    std::string held;
    for (std::string line; std::getline(std::cin, line);) {
        log << line << std::endl;
        std::istringstream words(line);
        std::string word, idWord, id;
        words >> word >> idWord >> id;
        if (word == "uci") {
            say("id name Fake Helper 1.0");
            say("uciok");
        } else if (word == "quit") {
            return 0;
        } else if (word == "abort") {
            if (idWord == held) {
                say("abort of " + held);
                held.clear();
            }
        } else if (idWord == "id" && !id.empty()) {
            bool found = false;
            std::vector<std::string> reply = readLines(g_folder + "/" + word + ".reply", found);
            const std::string mode = reply.empty() ? "" : reply.front();
            if (mode == "@crash") {
                std::abort();
            } else if (mode == "@silent") {
                continue;
            } else if (mode == "@hold") {
                say("start of " + id);
                held = id;
            } else if (mode == "@raw") {
                for (size_t i = 1; i < reply.size(); ++i)
                    say(withId(reply[i], id));
            } else {
                say("start of " + id);
                for (const std::string &text : reply)
                    say(withId(text, id));
                say("end of " + id);
            }
        }
    }
    return 0;
}

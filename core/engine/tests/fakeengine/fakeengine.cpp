// Test program: a scripted UCI engine for what a real engine will not do on demand (crash in
// mid-search, hang before a reply, print malformed or oversized lines). The mode is the first
// argument, else the variable FAKE_UCI_MODE; FAKE_UCI_BESTMOVE sets the text after "bestmove"
// (default "e2e4"; an empty value prints "bestmove" alone); FAKE_UCI_MOVES, when set, is the game
// the engine plays, its moves in coordinates separated by blanks: a search answers the move that
// follows the moves of the position it was given ("0000" after the last);
// FAKE_UCI_PIDFILE names a file that gets the process id. FAKE_UCI_NAME replaces the name after
// "id name", FAKE_UCI_OPTIONS the option lines and FAKE_UCI_INFO the info line of a search (lines
// separated by "|").
//
// Modes: normal, crash-on-go, silent (never answers), chatter (prints without end, never
// "uciok"), no-readyok, no-bestmove (no answer to "stop"), ignore-quit (stays after "quit" and
// the end of input), garbage (malformed, oversized and unterminated lines, CRLF, non-ASCII
// bytes), banner (its name only inside a banner line), echo (answers every line with
// "got <hex of its bytes>"; "emit <hex>" prints those bytes, "flood <n>" prints n bytes without
// a line end, then a line end and "after", "crash" aborts), mute (answers "uci" and "isready",
// never a search nor "stop": its moves come from the test), until-stop (every search waits for
// "stop", as an infinite one does).
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string g_mode;

void say(const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void line(const std::string &text)
{
    say(text + "\n");
}

// The words of a line, separated by blanks.
std::vector<std::string> words(const std::string &line)
{
    std::vector<std::string> found;
    std::istringstream stream(line);
    for (std::string word; stream >> word;)
        found.push_back(word);
    return found;
}

// The moves of the position last given ("position ... moves ...").
size_t g_positionMoves = 0;

void position(const std::string &command)
{
    const std::vector<std::string> parts = words(command);
    const auto at = std::find(parts.begin(), parts.end(), "moves");
    g_positionMoves = at == parts.end() ? 0 : size_t(parts.end() - at - 1);
}

std::string bestMoveLine()
{
    // A scripted game: the move that follows the position given.
    if (const char *script = std::getenv("FAKE_UCI_MOVES"); script && *script) {
        const std::vector<std::string> game = words(script);
        return g_positionMoves < game.size() ? "bestmove " + game[g_positionMoves] : std::string("bestmove 0000");
    }
    const char *move = std::getenv("FAKE_UCI_BESTMOVE");
    if (!move)
        return "bestmove e2e4";
    return *move ? std::string("bestmove ") + move : std::string("bestmove");
}

std::string hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string unhex(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out += char(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

// Prints the lines of a variable separated by "|"; false when the variable is not set.
bool linesOf(const char *variable)
{
    const char *value = std::getenv(variable);
    if (!value || !*value)
        return false;
    std::string text = value;
    for (size_t start = 0;;) {
        const size_t end = text.find('|', start);
        line(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

void identify()
{
    if (g_mode == "banner") {
        line("Banner Engine by nobody id name Banner Engine 2.0");
    } else {
        const char *name = std::getenv("FAKE_UCI_NAME");
        line(std::string("id name ") + (name && *name ? name : "Fake Engine 1.0"));
        line("id author Test Author");
    }
    if (linesOf("FAKE_UCI_OPTIONS"))
        return;
    line("option name Hash type spin default 16 min 1 max 1024");
    line("option name Threads type spin default 1 min 1 max 8");
    line("option name MultiPV type spin default 1 min 1 max 16");
    line("option name Ponder type check default false");
    line("option name UCI_Chess960 type check default false");
    line("option name Clear Hash type button");
}

void garbageAtStart()
{
    say("\r\n");
    say("    \n");
    say("\xE9t\xE9 caf\xE9\n");
    say("caf\xC3\xA9 \xE2\x82\xAC\n");
    say("option name\n");
    say("option type spin name Broken default 5\n");
    say("option name Broken Combo type combo default x\n");
    say("id name\r\n");
    say(std::string(2 * 1024 * 1024 + 17, 'x') + "\n");
    say("\x01\x02\x7F\x80\xFF\n");
}

void garbageSearch()
{
    say("info depth 3 score cp abc pv e2e4 zz\r\n");
    say("info score mate\n");
    say("info pv\n");
    say("info depth 5 multipv 99999999999 pv e2e4\n");
    say("info wdl 1 2\n");
    say("info depth 2 nodes 18446744073709551615 nps 0 time 1 pv e2e4\n");
    say("info depth 4 pv e2e4 e7e5 \xE9\n");
    say("info depth 99999999999999999999 seldepth -5 time -7 tbhits -1 currmove a9a9 pv -- 0000\n");
    say("info currmovenumber 1 currmove e2e4\n");
}

void search(const std::string &command)
{
    if (g_mode == "crash-on-go") {
        line("info depth 1 score cp 10 nodes 20 pv e2e4");
        std::abort();
    }
    if (g_mode == "garbage")
        garbageSearch();
    else if (!linesOf("FAKE_UCI_INFO"))
        line("info depth 1 seldepth 1 score cp 13 nodes 100 nps 1000 time 100 pv e2e4");
    const bool waits = g_mode == "until-stop" || command.find("infinite") != std::string::npos
        || command.find("ponder") != std::string::npos;
    if (!waits) {
        say(bestMoveLine() + (g_mode == "garbage" ? "\r\n" : "\n"));
        if (g_mode == "garbage")
            say("info depth 9");
    }
}

void echo(const std::string &command)
{
    if (command.rfind("emit ", 0) == 0) {
        say(unhex(command.substr(5)));
    } else if (command.rfind("flood ", 0) == 0) {
        say(std::string(std::stoul(command.substr(6)), 'x'));
        say("\nafter\n");
    } else if (command == "crash") {
        std::abort();
    } else {
        line("got " + hex(command));
    }
}

} // namespace

int main(int argc, char **argv)
{
    const char *mode = argc > 1 ? argv[1] : std::getenv("FAKE_UCI_MODE");
    g_mode = mode && *mode ? mode : "normal";
    std::signal(SIGPIPE, SIG_IGN);
    if (const char *pidFile = std::getenv("FAKE_UCI_PIDFILE"); pidFile && *pidFile) {
        if (FILE *f = std::fopen(pidFile, "w")) {
            std::fprintf(f, "%d\n", int(getpid()));
            std::fclose(f);
        }
    }

    std::string command;
    while (std::getline(std::cin, command)) {
        if (!command.empty() && command.back() == '\r')
            command.pop_back();
        if (g_mode == "echo") {
            if (command == "quit")
                return 0;
            echo(command);
            continue;
        }
        if (command == "quit") {
            if (g_mode == "ignore-quit")
                continue;
            return 0;
        }
        if (g_mode == "silent")
            continue;
        if (g_mode == "mute" && (command.rfind("go", 0) == 0 || command == "stop"))
            continue;
        if (command == "uci") {
            if (g_mode == "chatter") {
                for (;;) {
                    line("info string warming up");
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
            if (g_mode == "garbage")
                garbageAtStart();
            identify();
            say(g_mode == "garbage" ? "uciok\r\n" : "uciok\n");
        } else if (command == "isready") {
            if (g_mode != "no-readyok")
                say(g_mode == "garbage" ? "readyok\r\n" : "readyok\n");
        } else if (command.rfind("position", 0) == 0) {
            position(command);
        } else if (command.rfind("go", 0) == 0) {
            search(command);
        } else if (command == "stop") {
            if (g_mode != "no-bestmove")
                line(bestMoveLine());
        }
    }
    if (g_mode == "ignore-quit") {
        for (;;)
            pause();
    }
    return 0;
}

// helper-bench: speed figures of the helper process, each beside the engine's on the same input where
// the engine does the same work. Usage: helper-bench <build bin folder> <source folder>
//   spawn to "uciok"; merit requests at 100, 300 and 1000 ms on 20 positions (time past the limit,
//   requests per second, nodes per second beside Torvex15.4-engine's "go movetime" with MultiPV over
//   all moves); a 40-move annotation with a cold and a warm cache; book listings on 10^6 records.
#include "wordlist.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Sorts its own copy, so the caller's samples keep their order. An even count yields the upper of
// the two middle values: 1, 2, 3, 4 gives 3.
double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A program over pipes, line by line.
class Child
{
public:
    // Starts the program with its input and output on two pipes. With an empty home the child's
    // environment is left alone; otherwise home and preload are both set.
    Child(const std::string &program, const std::vector<std::string> &args, const std::string &home = "",
        const std::string &preload = "")
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            if (!home.empty()) {
                // Set after the fork, so the variables exist in the child only and the bench keeps
                // its own environment.
                setenv("TORVEX_TEST_HOME", home.c_str(), 1);
                setenv("LD_PRELOAD", preload.c_str(), 1);
            }
            std::vector<char *> argv {const_cast<char *>(program.c_str())};
            for (const std::string &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            // The argument array must end with a null pointer. The pointers before it lead into
            // program and args, which stay alive until execv replaces the process.
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            // Reached only when execv fails. _exit leaves without flushing the stdio buffers
            // copied from the parent, which would otherwise print pending text twice.
            _exit(127);
        }
        // The parent drops the child's ends. If it kept out[1] open, read would never report the
        // end of output after the child has gone.
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    ~Child()
    {
        // Asks first, then closes the input and allows up to 500 waits of 10 ms, about five
        // seconds, for the child to leave on its own.
        Send("quit");
        close(in_);
        int status;
        for (int i = 0; i < 500 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            usleep(10000);
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        close(out_);
    }
    void Send(const std::string &line)
    {
        const std::string text = line + "\n";
        // A failed write is not reported here; the caller notices when the following Until meets
        // the end of the output and returns false.
        if (write(in_, text.data(), text.size()) < 0)
            return;
    }
    // Reads lines until one starts with prefix; false on end or after 10 minutes.
    bool Until(const std::string &prefix, std::vector<std::string> *lines = nullptr)
    {
        for (;;) {
            // Complete lines already in the buffer are used up before more is read. Text after the
            // matching line stays there for the next call, so a reply that arrives early is not
            // lost.
            const size_t nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                const std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                // The matching line is collected too, as the last element; FortyMoveGame reads the
                // best move from there.
                if (lines)
                    lines->push_back(line);
                if (line.rfind(prefix, 0) == 0)
                    return true;
                continue;
            }
            pollfd p {out_, POLLIN, 0};
            // The ten minutes start again with each wait, so they limit the silence between two
            // pieces of output and not the length of the whole reply.
            if (poll(&p, 1, 600000) <= 0)
                return false;
            char chunk[65536];
            const ssize_t n = read(out_, chunk, sizeof chunk);
            if (n <= 0)
                return false;
            buffer_.append(chunk, size_t(n));
        }
    }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buffer_;
};

std::string g_bin, g_source;
std::vector<helper::WordEntry> g_words;

std::string Word(const std::string &kind)
{
    return helper::WordOf(g_words, "keyword." + kind);
}

std::string Helper()
{
    return g_bin + "/torvex-qn2";
}

std::string Engine()
{
    return g_bin + "/Torvex15.4-engine";
}

// A private home for the children, so that the user's data folder is neither read nor written.
struct Home
{
    Home()
    {
        char pattern[] = "/tmp/helper-bench-XXXXXX";
        path = mkdtemp(pattern) ? pattern : "/tmp";
        // BookListing has its book written into this folder, so it must exist before that step
        // runs.
        std::filesystem::create_directories(path + "/Documents/TORVEX Zerez/Books");
        std::filesystem::create_directories(path + "/Documents/TORVEX Zerez/EngineData");
    }
    ~Home() { std::filesystem::remove_all(path); }
    std::string path;
};

std::string Preload()
{
    return g_bin + "/libtorvex-testhome.so";
}

void SpawnToUciok(const Home &home)
{
    std::vector<double> helper, engine;
    for (int i = 0; i < 3; ++i) {
        // The clock starts before the fork, so the figure covers process creation and loading as
        // well as the reply to "uci".
        auto start = Clock::now();
        {
            // The inner block ends the helper, with its wait for the exit, before the engine's
            // clock starts. The sample is taken before that, so shutting down is not measured.
            Child c(Helper(), {"qn1"}, home.path, Preload());
            c.Send("uci");
            c.Until("uciok");
            helper.push_back(Ms(start, Clock::now()));
        }
        start = Clock::now();
        Child e(Engine(), {}, home.path, Preload());
        e.Send("uci");
        e.Until("uciok");
        engine.push_back(Ms(start, Clock::now()));
    }
    std::printf("spawn to uciok: helper %.0f ms, Torvex15.4-engine %.0f ms (median of 3; target <= 1000 ms, "
                "both calibrate for 500 ms)\n",
        Median(helper), Median(engine));
}

std::vector<std::string> Positions()
{
    std::vector<std::string> out;
    std::ifstream in(g_source + "/bench/engine-positions.epd");
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            out.push_back(line);
    return out;
}

uint64_t NumberAfter(const std::string &line, const std::string &word)
{
    // The spaces on both sides keep the word from matching inside a longer one, and they are the 2
    // added to its length. In "info nodes 512" the match is at 4, and 4 + 5 + 2 = 11 is where the
    // number begins.
    const size_t at = line.find(" " + word + " ");
    return at == std::string::npos ? 0 : std::strtoull(line.c_str() + at + word.size() + 2, nullptr, 10);
}

void MeritRequests(const Home &home)
{
    const std::vector<std::string> positions = Positions();
    Child h(Helper(), {"qn1"}, home.path, Preload());
    h.Send("uci");
    h.Until("uciok");
    h.Send(Word("enable"));
    // Goes on counting through all three limits, so no two requests to this process share an id.
    int id = 0;
    uint64_t helperNodes = 0;
    double helperMs = 0;
    for (int limit : {100, 300, 1000}) {
        std::vector<double> over;
        const auto start = Clock::now();
        for (const std::string &fen : positions) {
            const auto sent = Clock::now();
            h.Send(Word("merits") + " id " + std::to_string(++id) + " time " + std::to_string(limit) + " position fen "
                + fen);
            std::vector<std::string> lines;
            h.Until("end of ", &lines);
            // The round trip less the limit: a reply after 112 ms to a 100 ms request counts as
            // 12, and one that comes early counts as negative.
            over.push_back(Ms(sent, Clock::now()) - limit);
            if (limit == 1000)
                for (const std::string &line : lines)
                    if (line.rfind("info multipv ", 0) == 0) {
                        helperNodes += NumberAfter(line, "nodes");
                        if (line.rfind("info multipv 1 ", 0) == 0)
                            helperMs += double(NumberAfter(line, "time"));
                    }
        }
        const double total = Ms(start, Clock::now());
        std::printf("merit requests of %d ms on %zu positions: median %.1f ms past the limit (target <= 20)", limit,
            positions.size(), Median(over));
        // The rate is given for the shortest limit only, where the cost around each search weighs
        // most.
        if (limit == 100)
            std::printf(", %.2f requests per second", 1000.0 * double(positions.size()) / total);
        std::printf("\n");
    }
    // The engine on the same positions: every move a line of its own for the same second.
    Child e(Engine(), {}, home.path, Preload());
    e.Send("uci");
    e.Send("setoption name MultiPV value 127");
    e.Send("isready");
    // Waiting for "readyok" makes sure the MultiPV option has been handled before the first
    // position is sent. The reply to "uci" is read and dropped on the way.
    e.Until("readyok");
    uint64_t engineNodes = 0;
    double engineMs = 0;
    for (const std::string &fen : positions) {
        e.Send("position fen " + fen);
        e.Send("go movetime 1000");
        std::vector<std::string> lines;
        e.Until("bestmove", &lines);
        for (const std::string &line : lines)
            if (line.rfind("info time ", 0) == 0) {
                engineNodes += NumberAfter(line, "nodes");
                // The number starts right after the ten characters of "info time ". Nodes and time
                // come from the same lines, so their quotient stays a rate however many such lines
                // a search prints.
                engineMs += double(std::strtoul(line.c_str() + 10, nullptr, 10));
            }
    }
    // Without any reported time the rate is 0, and the ratio printed below is guarded in the same
    // way, so a silent child does not lead to a division by zero.
    const double helperNps = helperMs > 0 ? double(helperNodes) * 1000 / helperMs : 0;
    const double engineNps = engineMs > 0 ? double(engineNodes) * 1000 / engineMs : 0;
    std::printf("nodes per second, 1000 ms merit analysis over all moves: helper %.0f, Torvex15.4-engine %.0f "
                "(go movetime, MultiPV 127): %.2f of it (target >= 0.9)\n",
        helperNps, engineNps, engineNps > 0 ? helperNps / engineNps : 0);
}

// 80 plies of the engine against itself at a small fixed depth.
std::string FortyMoveGame(const Home &home)
{
    Child e(Engine(), {}, home.path, Preload());
    e.Send("uci");
    e.Until("uciok");
    std::string moves;
    for (int ply = 0; ply < 80; ++ply) {
        // The whole game is sent again for each ply. The list begins with a space, which is why "
        // moves" has none after it here and Annotation can append the list directly to its
        // request.
        e.Send("position startpos" + (moves.empty() ? std::string() : " moves" + moves));
        e.Send("go depth 5");
        std::vector<std::string> lines;
        if (!e.Until("bestmove ", &lines))
            break;
        char move[16] = "";
        std::sscanf(lines.back().c_str(), "bestmove %15s", move);
        // Either text means there is no move to play, so a game that ends early gives a list of
        // fewer than 80 plies.
        if (std::strcmp(move, "----") == 0 || std::strcmp(move, "0000") == 0)
            break;
        moves += std::string(" ") + move;
    }
    return moves;
}

void Annotation(const Home &home)
{
    const std::string moves = FortyMoveGame(home);
    Child h(Helper(), {"qn1"}, home.path, Preload());
    h.Send("uci");
    h.Until("uciok");
    h.Send(Word("enable"));
    double ms[2];
    // Both passes go to the same process with the same game and time, so the second can be
    // answered from what the first one cached. Only the id differs.
    for (int pass = 0; pass < 2; ++pass) {
        const auto start = Clock::now();
        h.Send(Word("annotation") + " id " + std::to_string(pass + 1) + " time 300 position startpos moves" + moves);
        h.Until("end of ");
        ms[pass] = Ms(start, Clock::now());
    }
    std::printf("annotation of a 40-move game at 300 ms a position: cold cache %.0f ms, warm cache %.0f ms: %.1f "
                "times faster (target >= 10)\n",
        ms[0], ms[1], ms[1] > 0 ? ms[0] / ms[1] : 0);
}

void BookListing(const Home &home)
{
    const std::string table = home.path + "/book.txt";
    // The stream is a temporary that closes at the end of this statement, so the table is complete
    // on disk before the writer starts.
    std::ofstream(table) << "date 2024-01-01\nstartpos | e2e4 7 30 40 20 2019 2400 2350\n"
                            "startpos | d2d4 6 20 30 20 2019 2400 2350\nstartpos | g1f3 4 10 10 10 2019 2400 2350\n";
    const std::string book = home.path + "/Documents/TORVEX Zerez/Books/TQPPro-UserLocalBook.qlb";
    const std::string writer = g_bin + "/qlb-write";
    const pid_t pid = fork();
    if (pid == 0) {
        // Three records from the table and 1000000 of filler make the 1000003 that the printed
        // line names. The cast matters because a variadic call needs a real char pointer as its
        // end mark.
        execl(writer.c_str(), writer.c_str(), "table", table.c_str(), book.c_str(), "--filler", "1000000",
            static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    // The writer has to be finished before the helper starts, so that the helper meets the
    // complete book.
    waitpid(pid, &status, 0);
    Child h(Helper(), {"qn1"}, home.path, Preload());
    h.Send("uci");
    h.Until("uciok");
    h.Send(Word("enable"));
    std::vector<double> times;
    size_t listed = 0;
    for (int i = 0; i < 50; ++i) {
        const auto start = Clock::now();
        h.Send(Word("bookmoves") + " id " + std::to_string(i + 1) + " position startpos");
        std::vector<std::string> lines;
        h.Until("end of ", &lines);
        times.push_back(Ms(start, Clock::now()));
        // The collected lines include the closing one; two are taken off as not being moves, so
        // five lines count as three. The last round's count is the one printed.
        listed = lines.size() - 2;
    }
    std::printf("book listing on %.0f MB of 1000003 records: median %.2f ms for %zu moves, request and reply "
                "included (target < 5 ms)\n",
        double(std::filesystem::file_size(book)) / 1048576, Median(times), listed);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: helper-bench <build bin folder> <source folder>\n");
        return 2;
    }
    // Lets a write to a child that has died return an error and not end the bench. The children
    // inherit the ignored signal through execv.
    signal(SIGPIPE, SIG_IGN);
    g_bin = argv[1];
    g_source = argv[2];
    std::string error;
    if (!helper::ReadWordList(g_source + "/resources/helper/helperwords.txt", g_words, error)) {
        std::fprintf(stderr, "helper-bench: %s\n", error.c_str());
        return 1;
    }
    // Made only after the arguments and the word list have been accepted, so the error returns
    // above leave no folder behind. It outlives the children, which each step ends before it
    // returns.
    Home home;
    SpawnToUciok(home);
    MeritRequests(home);
    Annotation(home);
    BookListing(home);
    return 0;
}

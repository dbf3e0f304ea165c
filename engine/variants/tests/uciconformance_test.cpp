// What every UCI GUI expects of an engine, row by row, for both 15.4 programs and an earlier version:
// node and mate limits, Chess960 castling as king takes rook, the strength limit's answer to "stop",
// cpuload, the null move, "<empty>", unknown words, illegal moves, no file written unasked, lines
// ended by a carriage return alone, single blanks, and the search time across a ponderhit.
#include "enginehome.h"
#include "ucisession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "test_paths.h"

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

struct EngineCase
{
    const char *label;
    const char *program;
    bool threads; // has the Threads option
};

// GoogleTest finds this by its name and argument type and prints the label in failure messages.
void PrintTo(const EngineCase &c, std::ostream *os)
{
    *os << c.label;
}

// The number after word in the last line that has it, or -1.
long long LastNumberAfter(const Lines &lines, const std::string &word)
{
    long long value = -1;
    // The blank or line edge on both sides makes word match whole: "info depth 12 time 480 nodes
    // 10234" gives 10234 for "nodes". The word goes into the pattern unescaped, so it must hold no
    // regex characters. Later lines overwrite the value.
    const std::regex pattern("(^| )" + word + " (-?\\d+)( |$)");
    for (const std::string &line : lines) {
        std::smatch m;
        if (std::regex_search(line, m, pattern))
            value = std::stoll(m[2]);
    }
    return value;
}

// rfind from position 0 can match only at the start of the line, so this is a prefix test.
bool HasLineStarting(const Lines &lines, const std::string &head)
{
    for (const std::string &line : lines)
        if (line.rfind(head, 0) == 0)
            return true;
    return false;
}

// One engine process for every row: the rows leave the options as they found them.
struct Dialogue
{
    explicit Dialogue(const EngineCase &c)
        : session(testpaths::binDir() + "/" + c.program)
    {
        // Starting with the handshake puts its lines under the form checks at the end of EveryRow
        // as well.
        all = session.handshake;
    }
    void send(const std::string &line) { session.engine.sendLine(line); }
    void sendRaw(const std::string &text) { session.engine.send(text); }
    // A timeout records a failure without ending the row. Whatever was read is returned and also
    // kept in all, so output read past this function would escape the final checks.
    Lines until(const std::string &prefix, std::chrono::milliseconds timeout = 30s)
    {
        Lines out;
        EXPECT_TRUE(session.engine.readUntil(prefix, out, timeout)) << "no " << prefix;
        all.insert(all.end(), out.begin(), out.end());
        return out;
    }
    // Sends the lines and a search command; returns the lines up to "bestmove".
    Lines search(const Lines &lines, const std::string &go, std::chrono::milliseconds timeout = 30s)
    {
        // With no lines to send, the search runs on the position and options already set, as the
        // second search of a row often does.
        for (const std::string &line : lines)
            send(line);
        send(go);
        return until("bestmove", timeout);
    }
    // Waiting for "readyok" means the engine has worked through the lines before the caller goes
    // on, and the returned lines include its "info string" answers to them.
    Lines settle(const Lines &lines)
    {
        for (const std::string &line : lines)
            send(line);
        send("isready");
        return until("readyok");
    }
    Session session;
    Lines all; // everything the engine said
};

using Row = void (*)(Dialogue &d, const EngineCase &c);

// The rows are lambdas without captures, which is what lets them convert to a plain function
// pointer; everything they share goes through the Dialogue.
struct NamedRow
{
    const char *behaviour;
    Row run;
};

// White has 48 legal moves here, so a MultiPV of 3 has enough moves to fill its lines.
const char *const kKiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Run from top to bottom in one process. A failed ASSERT returns from its own lambda only, so the
// later rows still run, but any option reset after it in that row is skipped.
const NamedRow kRows[] = {
    {"go nodes ends the search after that many nodes, alone and with a clock",
        [](Dialogue &d, const EngineCase &) {
            Lines out = d.search({"position startpos"}, "go nodes 10000");
            const long long nodes = LastNumberAfter(out, "nodes");
            EXPECT_GE(nodes, 10000);
            EXPECT_LT(nodes, 20000) << out.back();
            // Ten minutes on the clock would allow far more than 10000 nodes, so a count below
            // that shows that the node limit holds beside a clock.
            out = d.search({}, "go wtime 600000 btime 600000 nodes 5000");
            EXPECT_LT(LastNumberAfter(out, "nodes"), 10000) << out.back();
        }},
    {"go mate ends the search once the mate is proven",
        [](Dialogue &d, const EngineCase &) {
            // Mate in two: 1. Qd7+ Kb8 2. Qb7# (or 1. Qd2 first); no "stop" is sent.
            const Lines out = d.search({"position fen 2k5/8/1K6/8/8/8/8/3Q4 w - - 0 1"}, "go mate 2", 20s);
            EXPECT_TRUE(HasLineStarting(out, "info depth")) << out.back();
            bool mate = false;
            // The blank after the 2 keeps "mate 20" from passing.
            for (const std::string &line : out)
                mate = mate || line.find(" score mate 2 ") != std::string::npos;
            EXPECT_TRUE(mate);
        }},
    {"Chess960 castling is king takes rook from startpos, KQkq and any rook file",
        [](Dialogue &d, const EngineCase &) {
            EXPECT_TRUE(
                Contains(d.settle({"setoption name UCI_Chess960 value true"}), "info string Zerez960 ON"));
            // These moves clear f1, g1, f8 and g8, so both sides can castle short. With
            // searchmoves the root has a single move, and bestmove e1h1 then shows that the form
            // is both understood and written back.
            const std::string opening = "e2e4 e7e5 g1f3 g8f6 f1c4 f8c5";
            Lines out = d.search({"position startpos moves " + opening}, "go depth 3 searchmoves e1h1");
            EXPECT_EQ(BestMoveOf(out), "e1h1");
            out = d.search(
                {"position fen r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"},
                "go depth 3 searchmoves e1h1");
            EXPECT_EQ(BestMoveOf(out), "e1h1");
            // The king on b1 takes its own rook on a1: castling to the queen's side, which ends
            // with the king on c1 and the rook on d1.
            out = d.search({"position fen 1k6/pp6/8/8/8/8/8/RK5R w KQ - 0 1"}, "go depth 3 searchmoves b1a1");
            EXPECT_EQ(BestMoveOf(out), "b1a1");
            // Castling in the moves list keeps the position in step: the rook stands on f1.
            out = d.search(
                {"position startpos moves " + opening + " e1h1 e8h8"}, "go depth 2 searchmoves f1e1");
            EXPECT_EQ(BestMoveOf(out), "f1e1");
            EXPECT_FALSE(HasLineStarting(out, "info string illegal move"));
            // Standard mode stays as it was.
            d.settle({"setoption name UCI_Chess960 value false"});
            out = d.search({"position startpos moves " + opening}, "go depth 3 searchmoves e1g1");
            EXPECT_EQ(BestMoveOf(out), "e1g1");
        }},
    {"the strength limit answers stop at once and keeps movetime; UCI_Elo is clamped",
        [](Dialogue &d, const EngineCase &) {
            Lines out = d.settle(
                {"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value -5"});
            EXPECT_TRUE(Contains(out, "info string UCI_Elo=600")) << "the lowest rating offered";
            d.settle({"setoption name UCI_Elo value 1200", "setoption name MultiPV value 3",
                std::string("position fen ") + kKiwipete});
            d.send("go infinite");
            usleep(1500 * 1000);
            // The clock is read before "stop" is sent, so the measured time covers the whole round
            // trip. The wait below is far longer than the 3 seconds allowed, so a slow answer is
            // measured and not mistaken for a missing one.
            const auto stop = std::chrono::steady_clock::now();
            d.send("stop");
            out = d.until("bestmove", 30s);
            // Generous for a loaded machine; the fault answered after 5 to 10 seconds.
            EXPECT_LT(std::chrono::steady_clock::now() - stop, 3s);
            out = d.search({}, "go movetime 500");
            // Half as much again as the 500 ms asked for is tolerated.
            EXPECT_LE(LastNumberAfter(out, "time"), 750) << out.back();
            d.settle({"setoption name UCI_LimitStrength value false", "setoption name MultiPV value 1"});
        }},
    {"cpuload is permille of the processors",
        [](Dialogue &d, const EngineCase &c) {
            // Two threads give the upper bound its meaning: adding up two busy threads without
            // dividing by the processors would come to about 2000.
            if (c.threads)
                d.settle({"setoption name Threads value 2"});
            const Lines out = d.search({"position startpos"}, "go movetime 300");
            const long long load = LastNumberAfter(out, "cpuload");
            // This also fails when no line has cpuload, since LastNumberAfter then returns -1.
            EXPECT_GE(load, 0);
            EXPECT_LE(load, 1000);
            if (c.threads)
                d.settle({"setoption name Threads value 1"});
        }},
    {"no legal move: bestmove 0000 and no empty pv",
        [](Dialogue &d, const EngineCase &) {
            // Black is checkmated: the rook on a8 covers the back rank and Black's own pawns block
            // f7, g7 and h7.
            const Lines out = d.search({"position fen R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1"}, "go depth 3");
            EXPECT_EQ(out.back(), "bestmove 0000");
            for (const std::string &line : out)
                EXPECT_EQ(line.find(" pv"), std::string::npos) << line;
        }},
    {"<empty> is the empty string",
        [](Dialogue &d, const EngineCase &) {
            const Lines out = d.settle({"setoption name SyzygyPath value <empty>"});
            EXPECT_TRUE(Contains(out, "info string SyzygyPath=<>"));
        }},
    {"unknown words before a command are skipped",
        [](Dialogue &d, const EngineCase &) {
            Lines out = d.settle({"joho debug on", "joho debug off"});
            EXPECT_FALSE(HasLineStarting(out, "info string unknown")) << out.front();
            d.send("joho isready");
            EXPECT_FALSE(d.until("readyok").empty());
            out = d.search({"xyzzy position startpos moves e2e4"}, "go depth 2");
            const std::string move = BestMoveOf(out);
            ASSERT_EQ(move.size(), 4u);
            // The second character is the rank the move starts from. After 1. e4 all Black's men
            // still stand on ranks 7 and 8, so e7e5 or g8f6 passes, while a White move or "0000"
            // fails. The size check above makes the index valid.
            EXPECT_TRUE(move[1] == '7' || move[1] == '8') << "Black is to move: " << move;
        }},
    {"the moves of a position stop at the first illegal one",
        [](Dialogue &d, const EngineCase &) {
            // The king cannot go from e1 to e3. The legal g1f3 behind it tells stopping from
            // skipping: if only the bad move were dropped, g1f3 would be played and Black would be
            // to move.
            const Lines out = d.search({"position startpos moves e2e4 e7e5 e1e3 g1f3"}, "go depth 2");
            EXPECT_TRUE(Contains(out, "info string illegal move <e1e3>: the position stops before it"));
            const std::string move = BestMoveOf(out);
            ASSERT_EQ(move.size(), 4u);
            // White's one advanced man, the pawn on e4, is blocked by e5 and has nothing to take,
            // so every legal move starts on rank 1 or 2.
            EXPECT_TRUE(move[1] == '1' || move[1] == '2') << "White is to move after 1. e4 e5: " << move;
        }},
    {"a carriage return alone ends a line",
        [](Dialogue &d, const EngineCase &) {
            // No line feed follows, so an engine that waited for one would never answer.
            d.sendRaw("isready\r");
            EXPECT_FALSE(d.until("readyok", 10s).empty());
            // Two commands in one piece of text: the carriage return between them has to split
            // them.
            d.sendRaw("position startpos moves e2e4\rgo infinite\r");
            usleep(200 * 1000);
            d.sendRaw("stop\r");
            const Lines out = d.until("bestmove", 10s);
            const std::string move = BestMoveOf(out);
            ASSERT_EQ(move.size(), 4u);
            EXPECT_TRUE(move[1] == '7' || move[1] == '8') << "Black is to move after 1. e4: " << move;
        }},
    {"time counts from the search's start across a ponderhit",
        [](Dialogue &d, const EngineCase &) {
            d.send("position startpos moves e2e4 e7e5");
            d.send("go ponder wtime 20000 btime 20000");
            usleep(800 * 1000);
            d.send("ponderhit");
            const Lines out = d.until("bestmove", 30s);
            // The 800 ms pause lies wholly before the ponderhit. A clock restarted at the
            // ponderhit could report less than that, while one running from "go ponder" includes
            // it.
            EXPECT_GE(LastNumberAfter(out, "time"), 800) << out.back();
        }},
};

class UciConformance : public ::testing::TestWithParam<EngineCase>
{
};

TEST_P(UciConformance, EveryRow)
{
    Dialogue d(GetParam());
    ASSERT_TRUE(d.session.ok);
    for (const NamedRow &row : kRows) {
        // Adds the row's description to every failure reported while it runs.
        SCOPED_TRACE(row.behaviour);
        row.run(d, GetParam());
    }
    // Both a new game and quitting can end a game and so trigger an autosave. Going through both,
    // and waiting for the process to exit, puts the file check below after the last moment of
    // writing.
    d.send("ucinewgame");
    d.settle({});
    d.send("quit");
    EXPECT_EQ(d.session.engine.wait(), 0);

    // Single blanks and no blank at the end of any line, the bestmove lines in their UCI form.
    const std::regex bestmove(
        "bestmove [a-h][1-8][a-h][1-8][qrbn]?( ponder [a-h][1-8][a-h][1-8][qrbn]?)?|bestmove 0000");
    for (const std::string &line : d.all) {
        EXPECT_EQ(line.find("  "), std::string::npos) << line;
        // The test for an empty line comes first because back() needs at least one character.
        EXPECT_TRUE(line.empty() || line.back() != ' ') << line;
        if (line.rfind("bestmove", 0) == 0) {
            EXPECT_TRUE(std::regex_match(line, bestmove)) << line;
        }
    }
    // AutoSave PGN is off: no file anywhere, the engine's working folder and home included.
    EXPECT_FALSE(AnyAutosaveFileBelow(d.session.engine.workFolder()));
}

INSTANTIATE_TEST_SUITE_P(Engines, UciConformance,
    ::testing::Values(EngineCase {"Deep154", "DeepTorvex15.4-engine", true},
        EngineCase {"Single154", "Torvex15.4-engine", false},
        EngineCase {"Deep150", "DeepTorvex15.0-engine", true}),
    [](const ::testing::TestParamInfo<EngineCase> &test) { return std::string(test.param.label); });

} // namespace

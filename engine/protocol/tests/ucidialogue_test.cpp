// The engine programs as a UCI client sees them: each test starts a built engine as a child process
// and talks to it over pipes.
#include "ucisession.h"

#include <test_paths.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Holds whole conversations with the built engine programs: a test sends command lines, reads
// output up to a marker such as "bestmove", and checks the text in between. A Session is an engine
// that has already answered "uci"; tests of the handshake itself use a bare UciProcess. The
// exchange method sends lines and returns what was printed up to "readyok", so a reply of one line
// means that the commands printed nothing. Commands sent without it run alongside the test, which
// then has to wait for the marker. Each test starts its own process, so options set in one don't
// reach another.
const std::vector<std::string> kOptionNames = {"Threads", "CPU Usage", "OwnBook", "Book Learning",
    "Book Mode", "Book Positions", "Book Status", "Limit Book Knowledge", "Swindle Opponent",
    "Detect Fortress", "Nalimov Tablebases", "NalimovCache", "NalimovPath", "Nalimov Probe Depth",
    "Nalimov Probe Limit", "Syzygy Tablebases", "SyzygyPath", "Syzygy Probe Depth", "Syzygy Probe Limit",
    "Syzygy 50 Move Rule", "Hash", "Clear Hash", "Retain Hash", "Position Learning", "Combinations",
    "Torvex Draw Value", "White Draw Value", "Use Null Move Pruning", "Playing Style", "Avoid Draw",
    "AutoSave PGN", "UCI_Elo", "UCI_LimitStrength", "UCI_AnalyseMode", "UCI_SearchMoves", "UCI_ShowCurrLine",
    "UCI_PauseEngine", "UCI_Chess960", "MultiPV", "Ponder"};

// Legal replies of Black after 1. e4.
const std::set<std::string> kRepliesToE4 = {"a7a6", "a7a5", "b7b6", "b7b5", "c7c6", "c7c5", "d7d6", "d7d5",
    "e7e6", "e7e5", "f7f6", "f7f5", "g7g6", "g7g5", "h7h6", "h7h5", "b8a6", "b8c6", "g8f6", "g8h6"};

// Searches the position set up after 1.e4, expects one of Black's replies and ends the engine.
void ExpectReplyToE4ThenQuit(Session &s, const std::string &go)
{
    s.engine.sendLine(go);
    std::vector<std::string> out;
    // A failed assertion here leaves just this helper, not the test that called it, and "quit" is
    // then not sent.
    ASSERT_TRUE(s.engine.readUntil("bestmove", out));
    EXPECT_EQ(kRepliesToE4.count(BestMoveOf(out)), 1u) << out.back();
    s.engine.sendLine("quit");
    EXPECT_EQ(s.engine.wait(), 0);
}

// Takes the text between the head and " type ", since names can contain spaces. In "option name
// Clear Hash type button" the type starts at 22 and the head is 12 long, which leaves the 10
// characters of "Clear Hash". The caller must have checked that the line begins with the head.
std::string OptionName(const std::string &line)
{
    const std::string head = "option name ";
    const size_t type = line.find(" type ");
    return line.substr(head.size(), type - head.size());
}

// One engine program under test. The path is a function, called when a test runs, and
// threadOptions tells whether the program lists Threads and CPU Usage.
struct DialogueBuildCase
{
    const char *label;
    std::string (*path)();
    const char *name;
    bool threadOptions;
};

// GoogleTest finds this by its argument type and prints the label in messages instead of the bytes
// of the struct.
void PrintTo(const DialogueBuildCase &c, std::ostream *os)
{
    *os << c.label;
}

// Has no state of its own; it carries the parameter, so that its tests run once for each build
// listed in the instantiation below.
class UciBuilds : public ::testing::TestWithParam<DialogueBuildCase>
{
};

TEST_P(UciBuilds, AnswersUciWithIdLinesOptionsInOrderAndUciok)
{
    Session s(GetParam().path());
    ASSERT_TRUE(s.ok);
    std::vector<std::string> ids, names;
    for (const std::string &line : s.handshake) {
        if (line.rfind("id ", 0) == 0)
            ids.push_back(line);
        if (line.rfind("option name ", 0) == 0)
            names.push_back(OptionName(line));
    }
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], std::string("id name ") + GetParam().name);
    EXPECT_EQ(ids[1].rfind("id author ", 0), 0u);
    std::vector<std::string> expected = kOptionNames;
    // Threads and CPU Usage are the first two entries of kOptionNames, and this line depends on
    // their staying there.
    if (!GetParam().threadOptions)
        expected.erase(expected.begin(), expected.begin() + 2);
    // Comparing the vectors checks the order too, and catches an added option as well as a lost
    // one.
    EXPECT_EQ(names, expected);

    // A second "uci" is not answered again.
    const auto again = s.exchange({"uci"});
    EXPECT_TRUE(Contains(again, "info string unknown UCI <uci> command"));
    EXPECT_FALSE(Contains(again, "uciok"));
}

TEST_P(UciBuilds, PlaysALegalReplyAtDepthTen)
{
    Session s(GetParam().path());
    ASSERT_TRUE(s.ok);
    EXPECT_TRUE(Contains(s.exchange({}), "readyok"));
    s.engine.sendLine("position startpos moves e2e4");
    ExpectReplyToE4ThenQuit(s, "go depth 10");
}

TEST_P(UciBuilds, InfiniteSearchAnswersStopWithABestMove)
{
    Session s(GetParam().path());
    ASSERT_TRUE(s.ok);
    s.engine.sendLine("position startpos moves e2e4");
    s.engine.sendLine("go infinite");
    // Gives the search time to get going, so that "stop" meets a running search.
    usleep(300 * 1000);
    s.engine.sendLine("stop");
    std::vector<std::string> out;
    ASSERT_TRUE(s.engine.readUntil("bestmove", out, 5s));
    EXPECT_EQ(kRepliesToE4.count(BestMoveOf(out)), 1u) << out.back();
}

// The label becomes the last part of the test's name, so it may contain just letters, digits and
// underscores, and no two builds can share one.
INSTANTIATE_TEST_SUITE_P(Engines, UciBuilds,
    ::testing::Values(DialogueBuildCase {"Deep", DeepEnginePath, "Deep TORVEX 15.4", true},
        DialogueBuildCase {"Single", SingleEnginePath, "TORVEX 15.4", false}),
    [](const ::testing::TestParamInfo<DialogueBuildCase> &test) { return std::string(test.param.label); });

// Four threads share the node search through split points; under ThreadSanitizer a race ends the
// engine with status 66.
TEST(UciDialogue, FourThreadsSearchAndEndCleanly)
{
    Session s(DeepEnginePath());
    ASSERT_TRUE(s.ok);
    // The exchange returns after the engine has handled both options, so the four threads are set
    // before the first search.
    s.exchange({"setoption name Hash value 16", "setoption name Threads value 4"});
    // Both searches run in one process, so the second starts with the threads as the first left
    // them.
    for (const char *position :
        {"position startpos moves e2e4", "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5"}) {
        s.engine.sendLine(position);
        s.engine.sendLine("go depth 9");
        std::vector<std::string> out;
        ASSERT_TRUE(s.engine.readUntil("bestmove", out, 120s));
        EXPECT_NE(BestMoveOf(out), "");
    }
    s.engine.sendLine("position startpos moves e2e4");
    // Here the threads have to end on a "stop" in mid-search and not at a depth they reach by
    // themselves.
    s.engine.sendLine("go infinite");
    usleep(300 * 1000);
    s.engine.sendLine("stop");
    std::vector<std::string> out;
    ASSERT_TRUE(s.engine.readUntil("bestmove", out, 20s));
    EXPECT_EQ(kRepliesToE4.count(BestMoveOf(out)), 1u) << out.back();
    s.engine.sendLine("quit");
    // Expecting status 0 is what turns ThreadSanitizer's status 66 into a failure.
    EXPECT_EQ(s.engine.wait(std::chrono::seconds(60)), 0);
}

// A paused search holds (the time it was given passes without its best move) and goes on after
// "continue"; the pause is not thinking time.
TEST(UciDialogue, PausedSearchGoesOnAfterContinue)
{
    Session s(DeepEnginePath());
    ASSERT_TRUE(s.ok);
    s.engine.sendLine("position startpos");
    s.engine.sendLine("go movetime 1500");
    std::vector<std::string> out;
    // Waits for the first report, so that the pause falls into a running search and not before it.
    ASSERT_TRUE(s.engine.readUntil("info depth", out, 20s));
    s.engine.sendLine("pause");
    // Running out of time is the success here: 3000 ms is twice the time the search was given, so
    // without the pause its move would have come.
    EXPECT_FALSE(s.engine.readUntil("bestmove", out, 3000ms)) << "the search went on in its pause";
    s.engine.sendLine("continue");
    ASSERT_TRUE(s.engine.readUntil("bestmove", out, 20s));
    EXPECT_NE(BestMoveOf(out), "");
    // The search's own time of its last report: the second and a half it was given, not the pause.
    int searched = -1;
    // Later lines overwrite earlier ones, so the last report counts. The 6 skips " time " with
    // both its spaces.
    for (const std::string &line : out)
        if (const size_t at = line.find(" time "); line.rfind("info ", 0) == 0 && at != std::string::npos)
            searched = std::stoi(line.substr(at + 6));
    EXPECT_GE(searched, 0);
    // A clock that went on during the pause would show at least the 3000 ms spent waiting above.
    EXPECT_LT(searched, 3000);
    EXPECT_TRUE(Contains(s.exchange({}), "readyok"));
}

TEST(UciDialogue, AcceptsOnlyUciAndQuitBeforeTheFirstUci)
{
    // A bare process, because a Session would already have sent "uci".
    UciProcess engine(DeepEnginePath());
    engine.sendLine("isready");
    // Capitals are accepted for this command, while "Stop" is refused in the test of malformed
    // lines.
    engine.sendLine("UCI");
    std::vector<std::string> out;
    ASSERT_TRUE(engine.readUntil("uciok", out));
    EXPECT_TRUE(Contains(out, "info string unknown UCI <isready> command"));
    engine.sendLine("quit");
    EXPECT_EQ(engine.wait(), 0);
}

TEST(UciDialogue, ReadsAFourThousandMovePositionLineWhole)
{
    Session s(DeepEnginePath());
    ASSERT_TRUE(s.ok);
    std::string line = "position startpos moves";
    // The knights go out and back, so each round ends in the starting position and the moves stay
    // legal for 4000 of them. At 20 characters a round, the line is over 20000 characters long.
    for (int i = 0; i < 1000; ++i)
        line += " g1f3 g8f6 f3g1 f6g8";
    // Only the last move decides who is to move: a line cut anywhere leaves White to move.
    line += " e2e4";
    s.engine.sendLine(line);
    s.engine.sendLine("go depth 3");
    std::vector<std::string> out;
    ASSERT_TRUE(s.engine.readUntil("bestmove", out));
    // The set holds Black's moves alone, so an engine that lost the end of the line and moved for
    // White fails here.
    EXPECT_EQ(kRepliesToE4.count(BestMoveOf(out)), 1u) << out.back();
}

TEST(UciDialogue, UnderstandsCrLfLineEnds)
{
    UciProcess engine(DeepEnginePath());
    // The commands arrive in one piece, so the engine has to split them itself. A carriage return
    // left on a line would turn "uci" into an unknown command.
    engine.send("uci\r\nisready\r\nposition startpos moves e2e4\r\ngo depth 4\r\n");
    std::vector<std::string> out;
    ASSERT_TRUE(engine.readUntil("readyok", out));
    ASSERT_TRUE(engine.readUntil("bestmove", out));
    EXPECT_EQ(kRepliesToE4.count(BestMoveOf(out)), 1u) << out.back();
    engine.send("quit\r\n");
    EXPECT_EQ(engine.wait(), 0);
}

TEST(UciDialogue, MalformedLinesGetAnInfoStringAndNeverEndTheEngine)
{
    Session s(DeepEnginePath());
    ASSERT_TRUE(s.ok);
    // A mix of empty and cut-off commands, wrong case, a trailing space, numbers out of range (the
    // twenty nines don't fit into 64 bits), impossible positions and moves, control bytes and very
    // long lines.
    const std::vector<std::string> lines = {"", "foo bar", "Stop", "stop ", "setoption", "setoption name",
        "setoption name Hash value abc", "setoption name Hash value -5", "setoption name Threads value 0",
        "setoption name Threads value 99999999999999999999", "setoption name UCI_Chess960 value maybe",
        "setoption name NalimovPath value " + std::string(400, 'x'), "setoption name Nonsense value 1",
        "position", "position fen", "position fen garbage moves e2e4",
        "position fen 8/8/8/8/8/8/8/8 w - - 0 1",
        "position startpos moves e2e4 e9e9 zz d7d5 e7e5 " + std::string(300, 'q'), "go wtime",
        "go nonsense 12", "benchd", "bencht x", std::string("\x01\x02\x7f\xff", 4), std::string(10000, '#')};
    // That this returns with replies already shows the engine getting through the whole list to
    // "readyok".
    const auto out = s.exchange(lines);
    EXPECT_TRUE(Contains(out, "info string unknown UCI <foo bar> command"));
    EXPECT_TRUE(Contains(out, "info string unknown UCI <> command"));
    EXPECT_TRUE(Contains(out, "info string unknown UCI <Stop> command"));
    // The line is quoted as it came, with its trailing space: commands are matched exactly, and so
    // "stop " is not "stop".
    EXPECT_TRUE(Contains(out, "info string unknown UCI <stop > command"));
    EXPECT_TRUE(Contains(out, "info string unknown UCI go <nonsense 12> command"));
    EXPECT_TRUE(s.engine.running());

    // The engine still plays from a sound position.
    s.engine.sendLine("position startpos moves e2e4 e9e9 d7d5");
    s.engine.sendLine("go depth 2");
    std::vector<std::string> search;
    ASSERT_TRUE(s.engine.readUntil("bestmove", search));
    // Any move will do, so the test leaves open whether d7d5 is still played after the impossible
    // e9e9.
    EXPECT_NE(BestMoveOf(search), "");
    s.engine.sendLine("quit");
    EXPECT_EQ(s.engine.wait(), 0);
}

TEST(UciDialogue, RefusedPositionIsReportedAndTheMovesAfterItAreNotPlayed)
{
    Session s(SingleEnginePath());
    ASSERT_TRUE(s.ok);
    // After 1.e4: a text with the side not to move in check, then one without kings.
    const auto out = s.exchange({"position startpos moves e2e4",
        "position fen 4k3/8/8/8/8/8/8/4R1K1 w - - 0 1 moves e1e2", "position fen 8/8/8/8/8/8/8/8 w - - 0 1"});
    // White is to move while the rook on e1 already attacks the king on e8 along the open file,
    // which can't arise in play. The message quotes the position without the moves that followed
    // it.
    EXPECT_TRUE(
        Contains(out, "info string illegal position <4k3/8/8/8/8/8/8/4R1K1 w - - 0 1>: the previous position stays"));
    EXPECT_TRUE(Contains(out, "info string illegal position <8/8/8/8/8/8/8/8 w - - 0 1>: the previous position stays"));
    // The search answers for the position that stayed, Black's reply to 1.e4.
    ExpectReplyToE4ThenQuit(s, "go depth 4");
}

TEST(UciDialogue, StrengthLimitReportsItsOwnFiguresAndEachLineOnce)
{
    Session s(SingleEnginePath());
    ASSERT_TRUE(s.ok);
    s.exchange({"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1000",
        "position startpos moves e2e4"});
    s.engine.sendLine("go wtime 60000 btime 60000");
    std::vector<std::string> out;
    ASSERT_TRUE(s.engine.readUntil("bestmove", out, 30s));
    // Reads the number after a word: from "info time 812 nodes 5400 nps 6650" the word "nodes"
    // gives 5400. The 2 stands for the spaces around the word, and a missing word gives -1.
    const auto figure = [](const std::string &line, const std::string &word) {
        const size_t at = line.find(" " + word + " ");
        return at == std::string::npos ? -1LL : std::stoll(line.substr(at + word.size() + 2));
    };
    long long searched = -1;
    // The line that starts with "info time" carries the node total of the whole search, the upper
    // limit for the reports checked below.
    for (const std::string &line : out)
        if (line.rfind("info time ", 0) == 0)
            searched = figure(line, "nodes");
    ASSERT_GT(searched, 0);
    std::set<std::string> reported;
    for (const std::string &line : out) {
        if (line.rfind("info depth ", 0) != 0)
            continue;
        // Nothing from an earlier search (the start-up calibration) shows in this one's lines.
        EXPECT_LE(figure(line, "nodes"), searched) << line;
        const size_t score = line.find(" score ");
        ASSERT_NE(score, std::string::npos) << line;
        // The key leaves out the part from " time " up to " score ", whose figures change between
        // reports. Two lines with the same depth, score and moves are therefore equal, and the
        // second insert fails.
        EXPECT_TRUE(reported.insert(line.substr(0, line.find(" time ")) + line.substr(score)).second)
            << "reported twice: " << line;
    }
    // Makes sure that the loop above had reports to check.
    EXPECT_FALSE(reported.empty());
    s.engine.sendLine("quit");
    EXPECT_EQ(s.engine.wait(), 0);
}

TEST(UciDialogue, ConfirmsOptionChangesAndIgnoresOutOfRangeValues)
{
    struct Case
    {
        const char *line;
        const char *confirmation; // null: nothing is printed
    };
    // The rows run in order on one engine. An out-of-range draw value, thread count or hash size
    // is ignored, while UCI_Elo is clamped. Names and values match in any case, "Core Threads" is
    // confirmed as Threads, and "yes" is not taken as a boolean.
    const Case cases[] = {
        {"setoption name Torvex Draw Value value 201", nullptr},
        {"setoption name Torvex Draw Value value -200", "info string Torvex Draw Value=-200"},
        {"setoption name UCI_Elo value 1500", "info string UCI_Elo=1500"},
        {"setoption name UCI_Elo value -5", "info string UCI_Elo=600"}, // clamped to the range
        {"setoption name UCI_Chess960 value true", "info string Zerez960 ON"},
        {"setoption name Threads value 2", "info string Threads=2"},
        {"setoption name Core Threads value 1", "info string Threads=1"},
        {"setoption name Threads value 0", nullptr},
        {"setoption name CPU Usage value 50", "info string CPU Usage=50%"},
        {"setoption name Hash value 3", nullptr},
        {"setoption name Hash value -5", nullptr},
        {"setoption name Hash value 10", "info string Hash request=10Mb allocated=10Mb"},
        {"setoption name playing style value solid", "info string Playing Style=Solid"},
        {"setoption name Book Mode value Wild", "info string Using Wild Book"},
        {"setoption name Use Null Move Pruning value FALSE", "info string Use Null Move Pruning OFF"},
        {"setoption name Swindle Opponent value yes", nullptr},
        {"setoption name UCI_LimitStrength value true", "info string Limit Strength ON"},
        {"setoption name Clear Hash", "info string Clear Hash"},
    };
    Session s(DeepEnginePath());
    ASSERT_TRUE(s.ok);
    for (const Case &c : cases) {
        const auto out = s.exchange({c.line});
        ASSERT_FALSE(out.empty());
        if (c.confirmation) {
            // The confirmation and the closing "readyok" make two lines, so a further message
            // would fail here.
            ASSERT_EQ(out.size(), 2u) << c.line;
            EXPECT_EQ(out[0], c.confirmation) << c.line;
        } else {
            // Only "readyok" may come back for an ignored value.
            EXPECT_EQ(out.size(), 1u) << c.line << ": " << out[0];
        }
    }
}

// The MultiPV option reaches the search: the last iteration reports as many lines as asked for.
TEST(UciDialogue, MultiPvOptionGivesThatManyLines)
{
    for (int lines : {1, 3}) {
        // A new engine for each count, so that the second search can't profit from the hash table
        // of the first.
        Session s(DeepEnginePath());
        ASSERT_TRUE(s.ok);
        s.exchange({"setoption name MultiPV value " + std::to_string(lines), "position startpos"});
        s.engine.sendLine("go depth 6");
        std::vector<std::string> out;
        ASSERT_TRUE(s.engine.readUntil("bestmove", out));
        std::set<int> reported;
        // The offset 13 is the length of "info multipv ", so "info multipv 2 depth 6" gives 2. The
        // set folds repeated reports of one line together.
        for (const std::string &line : out) {
            // "info multipv <k> depth <d> ..."
            if (line.rfind("info multipv ", 0) == 0 && line.find(" depth 6 ") != std::string::npos)
                reported.insert(std::atoi(line.c_str() + 13));
        }
        std::set<int> expected;
        for (int k = 1; k <= lines; ++k)
            expected.insert(k);
        // With one line the engine may leave the multipv field out, so an empty set passes too.
        // With three lines the numbers must be exactly 1, 2 and 3.
        if (lines == 1)
            EXPECT_LE(reported.size(), 1u) << "one line only";
        else
            EXPECT_EQ(reported, expected);
        s.engine.sendLine("quit");
        EXPECT_EQ(s.engine.wait(), 0);
    }
}

// A stalemated root scores the draw value of the side to move: in play the engine's option for
// whoever is to move, in analysis White's option (its opposite for Black). A "stop" right after
// "go infinite" is answered at once, also when the root has no move.
TEST(UciDialogue, DrawValueOptionsScoreTheDrawsOfPlayAndAnalysis)
{
    // The queen on b6 covers a7, b7 and b8, the king's three squares, without giving check. The
    // second position is the same with the colours changed.
    const char *blackStalemated = "position fen k7/8/1Q6/8/8/8/8/K7 b - - 0 1";
    const char *whiteStalemated = "position fen K7/8/1q6/8/8/8/8/k7 w - - 0 1";
    // An option value of 64 is reported as cp 50. The rows that expect 0 set the option that
    // should not apply, which shows that the engine used the other one. UCI_AnalyseMode makes a
    // depth search score like "go infinite".
    struct Case
    {
        const char *option;
        const char *position;
        const char *go;
        bool analyseMode;
        const char *score;
    } cases[] = {
        {"Torvex Draw Value", blackStalemated, "go depth 3", false, " score cp 50"},
        {"Torvex Draw Value", whiteStalemated, "go depth 3", false, " score cp 50"},
        {"Torvex Draw Value", blackStalemated, "go infinite", false, " score cp 0"},
        {"White Draw Value", blackStalemated, "go infinite", false, " score cp -50"},
        {"White Draw Value", whiteStalemated, "go infinite", false, " score cp 50"},
        {"White Draw Value", blackStalemated, "go depth 3", true, " score cp -50"},
        {"White Draw Value", blackStalemated, "go depth 3", false, " score cp 0"},
    };
    Session s(DeepEnginePath());
    ASSERT_TRUE(s.ok);
    for (const Case &c : cases) {
        // The rows share one engine, so both draw values go back to 0 first. The option under test
        // has to come after that, or the reset would wipe it out.
        s.exchange({"setoption name Torvex Draw Value value 0", "setoption name White Draw Value value 0",
            std::string("setoption name ") + c.option + " value 64",
            std::string("setoption name UCI_AnalyseMode value ") + (c.analyseMode ? "true" : "false"),
            c.position});
        s.engine.sendLine(c.go);
        // Sent without waiting for output, so the "stop" can arrive before the search has properly
        // begun.
        if (std::string(c.go) == "go infinite")
            s.engine.sendLine("stop");
        std::vector<std::string> out;
        ASSERT_TRUE(s.engine.readUntil("bestmove", out, 5s));
        bool scored = false;
        for (const std::string &line : out)
            scored = scored || (line.rfind("info depth", 0) == 0 && line.find(c.score) != std::string::npos);
        EXPECT_TRUE(scored) << c.option << " " << c.position << " " << c.go << ": " << out.front();
    }
    s.engine.sendLine("quit");
    EXPECT_EQ(s.engine.wait(), 0);
}

// The nodes of a depth-9 search of a fresh single-threaded engine after the given option line.
std::string NodesAtDepthNine(const std::string &option, const std::string &fen)
{
    // A fresh process starts with an empty hash table, so that the option is the one difference
    // between two counts.
    Session s(DeepEnginePath());
    // A function that returns a value can't use the ASSERT macros, so a failure is recorded here
    // and the function goes on.
    EXPECT_TRUE(s.ok);
    // One thread is needed for comparable counts: with several, the nodes vary with the timing of
    // the threads.
    s.exchange({"setoption name Threads value 1", "setoption name Hash value 16", option, "position fen " + fen});
    s.engine.sendLine("go depth 9");
    std::vector<std::string> out;
    EXPECT_TRUE(s.engine.readUntil("bestmove", out));
    std::string nodes;
    // Keeps the text from " nodes " up to " nps " of the last report at depth 9, for example "
    // nodes 51200". It is compared as text, and stays empty when no such line came.
    for (const std::string &line : out)
        if (line.rfind("info depth 9 ", 0) == 0)
            nodes = line.substr(line.find(" nodes "), line.find(" nps ") - line.find(" nodes "));
    s.engine.sendLine("quit");
    EXPECT_EQ(s.engine.wait(), 0);
    return nodes;
}

// The search options reach the search: each changes what a fixed-depth search does.
TEST(UciDialogue, SearchOptionsChangeTheSearch)
{
    const std::string middleGame = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    const std::string fewPawnFiles = "r3k2r/ppp2ppp/2n5/8/8/2N5/PP3PPP/R3K2R w KQkq - 0 1";
    // Opposite castling with pieces bearing on both kings: threats answered by threats.
    const std::string sharpMiddleGame = "2rq1rk1/pp1bppbp/3p1np1/4n3/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 12";
    struct Case
    {
        const char *option;
        const std::string &fen;
    } cases[] = {
        {"setoption name Use Null Move Pruning value false", middleGame},
        {"setoption name Playing Style value Aggressive", middleGame},
        {"setoption name Playing Style value Solid", middleGame},
        {"setoption name Avoid Draw value true", fewPawnFiles},
        {"setoption name Combinations value false", sharpMiddleGame},
    };
    std::map<std::string, std::string> baseline;
    for (const Case &c : cases) {
        // The search without a changed option runs once per position and is then reused. "isready"
        // fills the option's place because it changes no setting.
        if (!baseline.count(c.fen))
            baseline[c.fen] = NodesAtDepthNine("isready", c.fen);
        // An empty baseline would differ from a real count and let the comparison below pass
        // without meaning.
        ASSERT_FALSE(baseline[c.fen].empty());
        EXPECT_NE(NodesAtDepthNine(c.option, c.fen), baseline[c.fen]) << c.option;
    }
}

// With UCI_AnalyseMode on only settled lines are shown: no fail-high or fail-low line.
TEST(UciDialogue, AnalyseModeReportsNoBoundLines)
{
    Session s(DeepEnginePath());
    ASSERT_TRUE(s.ok);
    s.exchange({"setoption name UCI_AnalyseMode value true", "setoption name Hash value 16",
        "position startpos"});
    s.engine.sendLine("go infinite");
    // Long enough for several iterations, so that their bounds would have had a chance to appear.
    usleep(2500 * 1000);
    s.engine.sendLine("stop");
    std::vector<std::string> out;
    ASSERT_TRUE(s.engine.readUntil("bestmove", out, 5s));
    int exact = 0;
    for (const std::string &line : out) {
        // This one word catches both "lowerbound" and "upperbound".
        EXPECT_EQ(line.find("bound"), std::string::npos) << line;
        exact += line.find(" score cp ") != std::string::npos;
    }
    // Without scores in the output, the check for bounds would prove nothing.
    EXPECT_GT(exact, 0);
    s.engine.sendLine("quit");
    EXPECT_EQ(s.engine.wait(), 0);
}

// Once progress output has started, every line of an iteration carries the depth of the line that
// opened it: a client showing the depth never sees it fall back while one iteration runs.
TEST(UciDialogue, LinesOfAnIterationCarryItsDepth)
{
    Session s(SingleEnginePath());
    ASSERT_TRUE(s.ok);
    s.exchange({"setoption name Hash value 16", "position startpos"});
    s.engine.sendLine("go depth 21");
    std::vector<std::string> out;
    ASSERT_TRUE(s.engine.readUntil("bestmove", out, 120s));
    int opened = 0, checked = 0;
    for (const std::string &line : out) {
        int depth = 0, selDepth = 0;
        char rest = 0;
        // The %c tells the opening line from a full report: "info depth 12 seldepth 20" ends there
        // and gives 2 conversions, while a line that goes on gives 3.
        if (std::sscanf(line.c_str(), "info depth %d seldepth %d%c", &depth, &selDepth, &rest) == 2) {
            // Stays 0 until the first opening line, so that reports before it are not checked.
            opened = depth;
        } else if (opened && line.find(" score ") != std::string::npos
            && std::sscanf(line.c_str(), "info depth %d", &depth) == 1) {
            EXPECT_EQ(depth, opened) << line;
            ++checked;
        }
    }
    // Fails if too few reports followed an opening line for the comparison to mean something.
    EXPECT_GE(checked, 2);
    s.engine.sendLine("quit");
    EXPECT_EQ(s.engine.wait(), 0);
}

TEST(UciDialogue, SingleThreadedBuildHasNoThreadsSettingButAcceptsCpuUsage)
{
    Session s(SingleEnginePath());
    ASSERT_TRUE(s.ok);
    // The one line is "readyok": the setting is neither confirmed nor reported as an error.
    EXPECT_EQ(s.exchange({"setoption name Threads value 2"}).size(), 1u);
    // This build leaves CPU Usage out of its option list, yet still takes it and confirms it.
    EXPECT_TRUE(Contains(s.exchange({"setoption name CPU Usage value 100"}), "info string CPU Usage=100%"));
}

TEST(UciDialogue, OptionChangeDuringASearchStopsItFirst)
{
    Session s(DeepEnginePath());
    ASSERT_TRUE(s.ok);
    s.engine.sendLine("position startpos");
    s.engine.sendLine("go infinite");
    usleep(200 * 1000);
    s.engine.sendLine("setoption name Torvex Draw Value value 10");
    std::vector<std::string> out;
    ASSERT_TRUE(s.engine.readUntil("info string Torvex Draw Value=10", out, 10s));
    // The output was read just up to the option's confirmation, so a best move found in it was
    // printed before the change was made.
    EXPECT_NE(BestMoveOf(out), "");
}

TEST(UciDialogue, BenchmarkByDepthRunsEveryLineOfItsFile)
{
    char path[] = "/tmp/engine-bench-XXXXXX";
    // Replaces the X's in path with a unique name and creates the file. The descriptor is closed
    // because the stream below opens the file by name.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        std::ofstream file(path);
        // One position and one blank line. The blank line counts as a line of the file too and
        // gets its own result.
        file << "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3\n\n";
    }
    Session s(SingleEnginePath());
    ASSERT_TRUE(s.ok);
    s.engine.sendLine(std::string("benchd 3 ") + path);
    std::vector<std::string> out;
    ASSERT_TRUE(s.engine.readUntil("complete.", out));
    // Removed after "complete.", when the engine no longer needs to read it.
    unlink(path);
    EXPECT_EQ(out.front(), std::string("benchmarking ") + path + " at depth 3");
    int perPosition = 0, average = 0;
    for (const std::string &line : out) {
        // Results begin with the line's index from 0, so the position gives "0 t=1 " and the blank
        // line "1 t=1 ".
        perPosition += line.rfind("0 t=1 ", 0) == 0 || line.rfind("1 t=1 ", 0) == 0;
        average += line.rfind("average depth=3.00 nodes=", 0) == 0;
    }
    EXPECT_EQ(perPosition, 2);
    EXPECT_EQ(average, 1);

    std::vector<std::string> missing;
    s.engine.sendLine("benchd 3 /nonexistent/positions.txt");
    ASSERT_TRUE(s.engine.readUntil("complete.", missing));
    // The heading, the complaint and "complete." are the least that must come; this also guards
    // the index 1 used below.
    ASSERT_GE(missing.size(), 3u);
    EXPECT_EQ(missing[1].rfind("cant find file ", 0), 0u);
}

// The engine's signature: the nodes of single-thread searches to depth 10 over the bench positions
// with a 16 MB hash. Any change of the search or the evaluation changes this number; a change that
// must not alter what the engine plays (a rename, a named constant) leaves it as it is.
TEST(UciDialogue, BenchmarkSignatureOfTheSingleThreadEngine)
{
    constexpr long long kSignature = 462485;
    const std::string positions = testpaths::sourceDir() + "/bench/engine-positions.epd";
    Session s(SingleEnginePath());
    ASSERT_TRUE(s.ok);
    // The hash size is part of the signature, because what the table can keep changes the number
    // of nodes searched.
    s.exchange({"setoption name Hash value 16"});
    s.engine.sendLine("benchd 10 " + positions);
    std::vector<std::string> out;
    ASSERT_TRUE(s.engine.readUntil("complete.", out, 600s));
    long long nodes = 0;
    int searched = 0;
    for (const std::string &line : out) {
        const size_t field = line.find(" nodes=");
        // The closing average has a nodes field as well but no " t=1 ", and would otherwise be
        // added to the sum.
        if (line.find(" t=1 ") == std::string::npos || field == std::string::npos)
            continue;
        // The 7 is the length of " nodes=".
        nodes += std::stoll(line.substr(field + 7));
        ++searched;
    }
    // Checked apart from the sum, so that a changed positions file is told from a changed search.
    EXPECT_EQ(searched, 20);
    EXPECT_EQ(nodes, kSignature);
}

TEST(UciDialogue, EndOfInputEndsTheEngineWithStatusZero)
{
    Session s(DeepEnginePath());
    ASSERT_TRUE(s.ok);
    // No "stop" or "quit" follows, so the closed input alone has to end both the search and the
    // program.
    s.engine.sendLine("go infinite");
    usleep(100 * 1000);
    s.engine.closeInput();
    std::vector<std::string> out;
    // The engine must announce its exit within ten seconds, and the status it really returns is
    // checked after that.
    EXPECT_TRUE(s.engine.readUntil("exiting with code=0", out, 10s));
    EXPECT_EQ(s.engine.wait(), 0);
}

} // namespace

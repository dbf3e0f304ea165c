// The engine programs with their files: the book found at start-up and played from, its status in
// the option list, and a learning file left by another process loaded at start-up.
#include "enginehome.h"
#include "uciprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "test_paths.h"

namespace {

using namespace std::chrono_literals;

bool HasLine(const std::vector<std::string> &lines, const std::string &text)
{
    for (const std::string &l : lines)
        if (l == text)
            return true;
    return false;
}

void BuildBook(const EngineHome &home, const char *pgn)
{
    const std::string pgnPath = home.Root() + "/games.pgn";
    WriteFile(pgnPath, pgn);
    const std::string command = "'" + testpaths::binDir() + "/torvex-book-build' '" + home.Folder("Books")
        + "Torvex15aBook.vbk' '" + pgnPath + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

TEST(EngineFilesProcess, EnginePlaysItsBookMoveWithoutSearching)
{
    EngineHome home;
    BuildBook(home, "1. d4 Nf6 2. c4 e6 1-0\n\n1. d4 Nf6 2. c4 g6 1-0\n");
    UciProcess engine(testpaths::binDir() + "/DeepTorvex15.4-engine");
    ASSERT_TRUE(engine.started());
    std::vector<std::string> lines;
    engine.sendLine("uci");
    ASSERT_TRUE(engine.readUntil("uciok", lines));
    EXPECT_TRUE(HasLine(lines, "info string Book Torvex15aBook.vbk loaded: 5 positions"));
    EXPECT_TRUE(HasLine(
        lines, "option name Book Status type combo default Torvex15aBook.vbk OK var Torvex15aBook.vbk OK"));
    EXPECT_TRUE(HasLine(lines, "option name Book Positions type combo default 5 var 5"));
    EXPECT_TRUE(HasLine(lines, "option name OwnBook type check default true"));
    for (const char *position : {"position startpos", "position startpos moves d2d4 g8f6"}) {
        engine.sendLine(position);
        engine.sendLine("go wtime 60000 btime 60000");
        lines.clear();
        ASSERT_TRUE(engine.readUntil("bestmove", lines));
        EXPECT_EQ(lines.back().rfind(std::strlen(position) > 20 ? "bestmove c2c4" : "bestmove d2d4", 0), 0u)
            << position << ": " << lines.back();
    }
    engine.sendLine("position startpos moves d2d4 g8f6 c2c4 e7e6");
    engine.sendLine("go depth 3");
    lines.clear();
    ASSERT_TRUE(engine.readUntil("bestmove", lines));
    EXPECT_GT(lines.size(), 1u) << "out of book the engine searches";
    const std::string third = lines.back().substr(9, 4);

    // The game goes to the autosave file when it ends, with the engine's moves and scores.
    engine.sendLine("setoption name AutoSave PGN value true");
    engine.sendLine("ucinewgame");
    engine.sendLine("isready");
    ASSERT_TRUE(engine.readUntil("readyok", lines));
    engine.sendLine("quit");
    EXPECT_EQ(engine.wait(), 0);
    const std::string pgn = ReadFile(home.Folder("EngineData") + "DeepTorvex15-4-auto.pgn");
    EXPECT_NE(pgn.find("[White \"Deep TORVEX 15.4\"]\n[Black \"Player\"]\n"), std::string::npos) << pgn;
    const size_t moves = pgn.find("\n1.d4 {0 ");
    ASSERT_NE(moves, std::string::npos) << pgn;
    const size_t second = pgn.find("/0} Nf6 {0} 2.c4 {0 ", moves);
    EXPECT_NE(second, std::string::npos) << pgn;
    EXPECT_NE(pgn.find("/0} e6 {0}  1/2-1/2\n", second), std::string::npos) << pgn;
    EXPECT_EQ(pgn.find("[Round \"2\"]"), std::string::npos) << "quit after ucinewgame writes the game once";
}

TEST(EngineFilesProcess, WithoutABookTheStatusSaysSo)
{
    EngineHome home;
    UciProcess engine(testpaths::binDir() + "/Torvex15.4-engine");
    std::vector<std::string> lines;
    engine.sendLine("uci");
    ASSERT_TRUE(engine.readUntil("uciok", lines));
    EXPECT_TRUE(HasLine(lines, "option name Book Status type combo default NO BOOK FOUND var NO BOOK FOUND"));
    EXPECT_TRUE(HasLine(lines, "option name OwnBook type check default false"));
    engine.sendLine("quit");
    EXPECT_EQ(engine.wait(), 0);
}

TEST(EngineFilesProcess, LearningFileOfAnotherProcessIsLoadedAtStartUp)
{
    EngineHome home;
    std::string bytes("\x57\xf3\x88\x4c", 4);
    for (uint32_t i = 0; i < 3; ++i) {
        const uint64_t position = (uint64_t(0x1234 + i) << 32) | (i << 12);
        const uint16_t fields[4] = {0x1c4, 50, 16, 12};
        bytes.append(reinterpret_cast<const char *>(&position), 8);
        bytes.append(reinterpret_cast<const char *>(fields), 8);
    }
    WriteFile(home.Folder("EngineData") + "Torvex15-4-Play.lrn", bytes);
    WriteFile(home.Folder("EngineData") + "Torvex15-4-Analysis.lrn", bytes.substr(0, 4 + 16));
    UciProcess engine(testpaths::binDir() + "/DeepTorvex15.4-engine");
    std::vector<std::string> lines;
    engine.sendLine("uci");
    ASSERT_TRUE(engine.readUntil("uciok", lines));
    EXPECT_TRUE(HasLine(lines, "info string Loaded 3 learn entries"));
    // The analysis mode has its own file.
    engine.sendLine("setoption name UCI_AnalyseMode value true");
    engine.sendLine("isready");
    lines.clear();
    ASSERT_TRUE(engine.readUntil("readyok", lines));
    EXPECT_TRUE(HasLine(lines, "info string Loaded 1 learn entries"));
    engine.sendLine("quit");
    EXPECT_EQ(engine.wait(), 0);
}

// A long search whose final score leaves the range of its late iterations (rook and king against
// king: the mate is seen only deep) is learned and saved, unless Position Learning is off.
TEST(EngineFilesProcess, SurprisingSearchResultIsLearnedAndSaved)
{
    for (const bool learning : {true, false}) {
        EngineHome home;
        const std::string file = home.Folder("EngineData") + "Torvex15-4-Play.lrn";
        UciProcess engine(testpaths::binDir() + "/DeepTorvex15.4-engine");
        std::vector<std::string> lines;
        engine.sendLine("uci");
        ASSERT_TRUE(engine.readUntil("uciok", lines));
        engine.sendLine("setoption name Hash value 128");
        engine.sendLine(std::string("setoption name Position Learning value ") + (learning ? "true" : "false"));
        engine.sendLine("position fen 8/8/8/4k3/8/8/8/R3K3 w - - 0 1");
        engine.sendLine("go depth 27");
        lines.clear();
        ASSERT_TRUE(engine.readUntil("bestmove", lines, 60s));
        const std::string best = lines.back().substr(9, 4);
        engine.sendLine("quit");
        EXPECT_EQ(engine.wait(), 0);
        if (!learning) {
            EXPECT_FALSE(std::filesystem::exists(file));
            continue;
        }
        const std::string bytes = ReadFile(file);
        ASSERT_EQ(bytes.size(), 4u + 16u);
        EXPECT_EQ(bytes.substr(0, 4), std::string("\x57\xf3\x88\x4c", 4));
        uint16_t fields[4];
        std::memcpy(fields, bytes.data() + 12, 8);
        const int from = (fields[0] >> 6) & 63, to = fields[0] & 63;
        const std::string move {char('a' + from % 8), char('1' + from / 8), char('a' + to % 8), char('1' + to / 8)};
        EXPECT_EQ(move, best) << "the learned move is the one played";
        EXPECT_GT(int16_t(fields[1]), 7799) << "the mate found at the end";
        EXPECT_EQ(fields[3] & 0x7f, 27) << "stored at the depth of the best move's last iteration";
    }
}

// A search started while the tables are being replaced waits for the load; the loader's lines are
// whole lines among the search's output.
TEST(EngineFilesProcess, GoDuringASyzygyReloadIsSafe)
{
    EngineHome home;
    const std::string a = home.Root() + "/tb-a", b = home.Root() + "/tb-b";
    for (const std::string &folder : {a, b}) {
        std::filesystem::create_directories(folder);
        std::string bytes(80, '\0');
        const unsigned char magic[4] = {0x71, 0xe8, 0x23, 0x5d};
        std::memcpy(bytes.data(), magic, 4);
        WriteFile(folder + "/KBNvK.rtbw", bytes);
    }
    WriteFile(b + "/KRvK.rtbw", "");
    UciProcess engine(testpaths::binDir() + "/DeepTorvex15.4-engine");
    std::vector<std::string> lines;
    engine.sendLine("uci");
    ASSERT_TRUE(engine.readUntil("uciok", lines));
    EXPECT_TRUE(HasLine(lines, "info string No Syzygy Tablebases found: requires valid path or install"));
    for (int i = 0; i < 6; ++i) {
        engine.sendLine("setoption name SyzygyPath value " + (i % 2 ? b : a));
        engine.sendLine("position fen 8/8/8/8/8/8/8/KBN4k w - - 0 1");
        engine.sendLine("go depth 4");
        lines.clear();
        ASSERT_TRUE(engine.readUntil("bestmove", lines)) << i;
        EXPECT_TRUE(HasLine(lines, "info string Found 1 Syzygy tablebases with up to 4 pieces")) << i;
        for (const std::string &l : lines)
            EXPECT_TRUE(l.rfind("info", 0) == 0 || l.rfind("bestmove", 0) == 0) << "a glued line: " << l;
    }
    engine.sendLine("isready");
    lines.clear();
    ASSERT_TRUE(engine.readUntil("readyok", lines));
    // Quitting while a load runs ends in order.
    engine.sendLine("setoption name SyzygyPath value " + a);
    engine.sendLine("quit");
    EXPECT_EQ(engine.wait(), 0);
}

} // namespace

namespace {

// The autosave file is written only with AutoSave PGN on and a game to save: into the data folder,
// or without one into the user's data folder of the system, never the working folder or the
// program's folder.
void PlayAGameAndQuit(const std::string &program, bool autosave)
{
    UciProcess engine(program);
    ASSERT_TRUE(engine.started());
    std::vector<std::string> lines;
    engine.sendLine("uci");
    ASSERT_TRUE(engine.readUntil("uciok", lines));
    if (autosave)
        engine.sendLine("setoption name AutoSave PGN value true");
    engine.sendLine("position startpos moves e2e4 e7e5 g1f3");
    engine.sendLine("go depth 2");
    ASSERT_TRUE(engine.readUntil("bestmove", lines));
    engine.sendLine("quit");
    EXPECT_EQ(engine.wait(), 0);
    EXPECT_FALSE(AnyAutosaveFileBelow(engine.workFolder())) << "nothing in the working folder";
}

TEST(EngineFilesProcess, AutosaveOnlyWhenAskedAndNeverBesideTheProgram)
{
    EngineHome home;
    const std::string program = testpaths::binDir() + "/Torvex15.4-engine";
    const std::string besideProgram = testpaths::binDir() + "/Torvex15-4-auto.pgn";
    // A file left next to the program by a run by hand is not this engine's doing.
    const bool leftBefore = std::filesystem::exists(besideProgram);
    PlayAGameAndQuit(program, false);
    EXPECT_FALSE(AnyAutosaveFileBelow(home.Root())) << "AutoSave PGN is off";
    PlayAGameAndQuit(program, true);
    const std::string pgn = ReadFile(home.Folder("EngineData") + "Torvex15-4-auto.pgn");
    EXPECT_EQ(pgn.rfind("{TORVEX 15.4 Auto Save PGN File\n", 0), 0u) << pgn;
    EXPECT_NE(pgn.find("[Event \"T15 Auto Save\"]"), std::string::npos) << pgn;

    // No data folders at all: the user's data folder of the system.
    std::filesystem::remove_all(home.Root() + "/Documents");
    PlayAGameAndQuit(program, true);
    EXPECT_TRUE(std::filesystem::exists(home.Root() + "/.local/share/TORVEX Zerez/Torvex15-4-auto.pgn"));
    EXPECT_EQ(std::filesystem::exists(besideProgram), leftBefore);
}

// Without its sub-folders the data root holds the book, the autosave file and the databases; the
// header of the autosave file names the folders taken and the program (started by its bare name
// here, so with no folder of its own).
TEST(EngineFilesProcess, WithoutItsSubfoldersTheDataRootHoldsEveryFile)
{
    EngineHome home;
    BuildBook(home, "1. d4 Nf6 2. c4 e6 1-0\n");
    const std::string root = home.Root() + "/Documents/TORVEX Zerez/";
    std::filesystem::rename(home.Folder("Books") + "Torvex15aBook.vbk", root + "Torvex15aBook.vbk");
    for (const char *sub : {"EngineData", "Books", "Databases"})
        std::filesystem::remove_all(home.Folder(sub));
    UciProcess engine(testpaths::binDir() + "/Torvex15.4-engine");
    ASSERT_TRUE(engine.started());
    std::vector<std::string> lines;
    engine.sendLine("uci");
    ASSERT_TRUE(engine.readUntil("uciok", lines));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
        [](const std::string &l) { return l.rfind("info string Book Torvex15aBook.vbk loaded: ", 0) == 0; }));
    engine.sendLine("setoption name AutoSave PGN value true");
    engine.sendLine("position startpos moves e2e4 e7e5 g1f3");
    engine.sendLine("go depth 2");
    ASSERT_TRUE(engine.readUntil("bestmove", lines));
    engine.sendLine("quit");
    ASSERT_EQ(engine.wait(), 0);
    const std::string pgn = ReadFile(root + "Torvex15-4-auto.pgn");
    EXPECT_EQ(pgn.rfind("{TORVEX 15.4 Auto Save PGN File\ndata path=<" + root + ">\nbook path=<" + root
                  + ">\nDB path=<" + root + ">\neng path=<> name=<Torvex15.4-engine>}\n\n[Event ",
                  0),
        0u)
        << pgn;
}

// The settings comment of a saved game shows the options of its last search, not those of the
// start and not a change made after it.
TEST(EngineFilesProcess, SettingsCommentShowsTheOptionsOfTheLastSearch)
{
    EngineHome home;
    UciProcess engine(testpaths::binDir() + "/Torvex15.4-engine");
    ASSERT_TRUE(engine.started());
    std::vector<std::string> lines;
    engine.sendLine("uci");
    ASSERT_TRUE(engine.readUntil("uciok", lines));
    for (const char *option : {"AutoSave PGN value true", "Retain Hash value false", "Position Learning value false",
             "Book Learning value false", "Use Null Move Pruning value false", "Combinations value false",
             "Avoid Draw value true", "Swindle Opponent value false", "Playing Style value Solid"})
        engine.sendLine(std::string("setoption name ") + option);
    engine.sendLine("position startpos moves e2e4 e7e5 g1f3");
    engine.sendLine("go depth 2");
    ASSERT_TRUE(engine.readUntil("bestmove", lines));
    engine.sendLine("setoption name Avoid Draw value false");
    engine.sendLine("quit");
    ASSERT_EQ(engine.wait(), 0);
    const std::string pgn = ReadFile(home.Folder("EngineData") + "Torvex15-4-auto.pgn");
    EXPECT_NE(pgn.find(", Retain=off, PosLrn=off Tbs="), std::string::npos) << pgn;
    EXPECT_NE(pgn.find(" BkLrn=off 128 Elo=off/"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("\nNull=off comb=off Solid HM=on swdl=off}\n"), std::string::npos) << pgn;
}

// A game ends with "ucinewgame", with "quit", and with a position line that is no longer the same
// game; a line that only adds moves to the last one goes on with that game.
TEST(EngineFilesProcess, GamesEndAtANewGameLineAtUcinewgameAndAtQuit)
{
    EngineHome home;
    UciProcess engine(testpaths::binDir() + "/Torvex15.4-engine");
    ASSERT_TRUE(engine.started());
    std::vector<std::string> lines;
    engine.sendLine("uci");
    ASSERT_TRUE(engine.readUntil("uciok", lines));
    engine.sendLine("setoption name AutoSave PGN value true");
    for (const char *position : {"position startpos moves e2e4 e7e5 g1f3",
             "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5", "position startpos moves d2d4", "ucinewgame",
             "position startpos moves c2c4 e7e5"}) {
        engine.sendLine(position);
        if (std::strcmp(position, "ucinewgame") == 0)
            continue;
        engine.sendLine("go depth 2");
        ASSERT_TRUE(engine.readUntil("bestmove", lines)) << position;
    }
    engine.sendLine("quit");
    ASSERT_EQ(engine.wait(), 0);

    const std::string pgn = ReadFile(home.Folder("EngineData") + "Torvex15-4-auto.pgn");
    std::vector<std::string> games;
    for (size_t at = pgn.find("[Event "); at != std::string::npos;) {
        const size_t next = pgn.find("[Event ", at + 1);
        games.push_back(pgn.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    ASSERT_EQ(games.size(), 3u) << pgn;
    const struct
    {
        const char *round, *moves;
    } expected[] = {
        {"[Round \"1\"]", "\n1.e4 {0} e5 {0} 2.Nf3 {0} Nc6 {"}, // the longer line went on with the game
        {"[Round \"2\"]", "\n1.d4 {0} "},
        {"[Round \"3\"]", "\n1.c4 {0} e5 {0} "},
    };
    for (size_t i = 0; i < games.size(); ++i) {
        EXPECT_NE(games[i].find(expected[i].round), std::string::npos) << games[i];
        EXPECT_NE(games[i].find(expected[i].moves), std::string::npos) << games[i];
    }
    EXPECT_NE(games[0].find(" 3.Bb5 {0} "), std::string::npos) << games[0];
}

// The home folder is HOME, as for every program of the session; the password entry serves when
// HOME is unset or empty. The book in the home's data folder shows which home was taken.
TEST(EngineFilesProcess, HomeIsHomeOrElseThePasswordEntry)
{
    EngineHome home; // the test home library's password entry
    BuildBook(home, "1. d4 Nf6 2. c4 e6 1-0\n");
    for (const HomeEnvironment &c : HomeEnvironments(home.Root())) {
        for (const char *program : {"/DeepTorvex15.4-engine", "/Torvex15.4-engine"}) {
            UciProcess engine(testpaths::binDir() + program, {}, c.apply);
            std::vector<std::string> lines;
            engine.sendLine("uci");
            ASSERT_TRUE(engine.readUntil("uciok", lines)) << c.name;
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                [](const std::string &l) { return l.rfind("info string Book Torvex15aBook.vbk loaded: ", 0) == 0; }))
                << c.name << ": " << program;
            engine.sendLine("quit");
            EXPECT_EQ(engine.wait(), 0);
        }
    }
}

// The engine works in its data folder, but a relative file name given to a benchmark is the
// user's, read from the folder the engine was started in.
TEST(EngineFilesProcess, BenchmarkFilesAreReadFromTheStartFolder)
{
    EngineHome home;
    UciProcess engine(testpaths::binDir() + "/Torvex15.4-engine");
    std::vector<std::string> lines;
    engine.sendLine("uci");
    ASSERT_TRUE(engine.readUntil("uciok", lines));
    WriteFile(engine.workFolder() + "/positions.txt", "\n");
    WriteFile(home.Folder("EngineData") + "elsewhere.txt", "\n");
    const struct
    {
        const char *file;
        bool found;
    } cases[] = {
        {"positions.txt", true},
        {"elsewhere.txt", false}, // in the data folder, the engine's working folder
    };
    for (const auto &c : cases) {
        engine.sendLine(std::string("benchd 1 ") + c.file);
        lines.clear();
        ASSERT_TRUE(engine.readUntil("complete.", lines)) << c.file;
        EXPECT_EQ(HasLine(lines, std::string("cant find file ") + engine.workFolder() + "/" + c.file), !c.found)
            << c.file;
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string &l) { return l.rfind("0 t=", 0) == 0; }),
            c.found ? 1 : 0)
            << c.file;
    }
    engine.sendLine("quit");
    EXPECT_EQ(engine.wait(), 0);
}

} // namespace

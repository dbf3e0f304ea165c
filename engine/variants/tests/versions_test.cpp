// The earlier engine versions as a UCI client sees them: names and option lists of every build,
// the options and messages of each version, its learning, autosave and book files.
#include "enginehome.h"
#include "uciprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>

#include "test_paths.h"

namespace {

using VersionLines = std::vector<std::string>;

bool VersionHasLine(const VersionLines &lines, const std::string &text)
{
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

int CountLines(const VersionLines &lines, const std::string &text)
{
    return int(std::count(lines.begin(), lines.end(), text));
}

// Cuts the text between "option name " and the first " type ", so names with several words stay
// whole: "option name Book Status type combo ..." gives "Book Status". Being a set, the result
// checks which options exist but not their order or a repeated one.
std::set<std::string> OptionNames(const VersionLines &lines)
{
    std::set<std::string> names;
    const std::string head = "option name ";
    for (const std::string &l : lines)
        if (l.compare(0, head.size(), head) == 0)
            names.insert(l.substr(head.size(), l.find(" type ") - head.size()));
    return names;
}

// A session with one engine program: started, "uci" answered, lines collected.
struct VersionSession
{
    // The member start is already built when the body runs, so readUntil can fill it with
    // everything up to "uciok", including what the program prints before "uci" is answered.
    explicit VersionSession(const std::string &program)
        : engine(testpaths::binDir() + "/" + program)
    {
        engine.sendLine("uci");
        EXPECT_TRUE(engine.readUntil("uciok", start)) << program;
    }
    // Sends the lines, then "isready", and returns what came back up to "readyok".
    VersionLines Ask(const VersionLines &commands)
    {
        for (const std::string &c : commands)
            engine.sendLine(c);
        // The "isready" works as a fence: when its answer arrives, the replies to the commands
        // before it are in. "readyok" itself is collected too, which is why the expected lists in
        // the tests end with it.
        engine.sendLine("isready");
        VersionLines lines;
        EXPECT_TRUE(engine.readUntil("readyok", lines));
        return lines;
    }
    ~VersionSession()
    {
        // Quits and waits for the process to end, so a test that closes the session's scope can
        // then read the files the engine wrote.
        engine.sendLine("quit");
        engine.wait();
    }
    UciProcess engine;
    VersionLines start;
};

// The list from which the expected sets of the versions are derived. "Search Selectivity",
// "Threads" and "CPU Usage" are left out, since the test adds them to the builds that have them.
const std::set<std::string> kOptions154
    = {"OwnBook", "Book Learning", "Book Mode", "Book Positions", "Book Status", "Limit Book Knowledge",
        "Swindle Opponent", "Detect Fortress", "Nalimov Tablebases", "NalimovCache", "NalimovPath",
        "Nalimov Probe Depth", "Nalimov Probe Limit", "Syzygy Tablebases", "SyzygyPath", "Syzygy Probe Depth",
        "Syzygy Probe Limit", "Syzygy 50 Move Rule", "Hash", "Clear Hash", "Retain Hash", "Position Learning",
        "Combinations", "Torvex Draw Value", "White Draw Value", "Use Null Move Pruning", "Playing Style",
        "Avoid Draw", "AutoSave PGN", "UCI_Elo", "UCI_LimitStrength", "UCI_AnalyseMode", "UCI_SearchMoves",
        "UCI_ShowCurrLine", "UCI_PauseEngine", "UCI_Chess960", "MultiPV", "Ponder"};

// Takes the set by value, so the caller's set stays as it was and calls can be nested. Dropping a
// name that is not there does nothing.
std::set<std::string> Without(std::set<std::string> s, std::initializer_list<const char *> drop)
{
    for (const char *d : drop)
        s.erase(d);
    return s;
}
std::set<std::string> With(std::set<std::string> s, std::initializer_list<const char *> add)
{
    for (const char *a : add)
        s.insert(a);
    return s;
}

TEST(EngineVersions, EveryBuildAnswersWithItsNameAndOptions)
{
    // Declared before the sessions, so it is destroyed after them and outlives every engine
    // process the test starts.
    EngineHome home;
    // The three names 15.0 and 15.1 both lack. They match the options UnknownToVersion refuses for
    // those generations, so a change there needs one here.
    const auto older
        = Without(kOptions154, {"Detect Fortress", "Use Null Move Pruning", "Limit Book Knowledge"});
    struct Case
    {
        const char *version;
        std::set<std::string> options;
    } cases[] = {
        {"15.0", With(Without(older, {"White Draw Value"}), {"Search Selectivity"})},
        {"15.1", With(Without(older, {"Torvex Draw Value"}), {"Search Selectivity"})},
        {"15.2", Without(kOptions154, {"Limit Book Knowledge"})},
        {"15.3", kOptions154},
        {"15.3.1", kOptions154},
    };
    for (const Case &c : cases) {
        for (bool deep : {true, false}) {
            // Gives names such as "DeepTorvex15.0-engine" and "Torvex15.3.1-engine"; the "id name"
            // line checked below spells the same version with a space and capitals.
            const std::string program = std::string(deep ? "DeepTorvex" : "Torvex") + c.version + "-engine";
            VersionSession s(program);
            EXPECT_TRUE(
                VersionHasLine(s.start, std::string("id name ") + (deep ? "Deep TORVEX " : "TORVEX ") + c.version))
                << program;
            // The multi-threaded build lists the same options as the single one plus these two.
            const auto expected = deep ? With(c.options, {"Threads", "CPU Usage"}) : c.options;
            EXPECT_EQ(OptionNames(s.start), expected) << program;
            const bool earliest = std::string(c.version) == "15.0" || std::string(c.version) == "15.1";
            // The comparison works both ways: 15.0 and 15.1 must open with the pipe line, because
            // their standard input is no terminal here, and the later versions must not.
            EXPECT_EQ(s.start.front() == "info string is a pipe", earliest) << program;
        }
    }
}

TEST(EngineVersions, Version150KeepsItsOlderOptionsAndMessages)
{
    EngineHome home;
    VersionSession s("DeepTorvex15.0-engine");
    EXPECT_TRUE(VersionHasLine(s.start, "option name Search Selectivity type spin min 0 max 7 default 1"));
    // No book is put into this home, so the position count is 0 and the status is "NO BOOK FOUND".
    // Each list has a single choice, equal to its default.
    EXPECT_TRUE(VersionHasLine(s.start, "option name Book Positions type combo default 0 var 0"));
    EXPECT_TRUE(
        VersionHasLine(s.start, "option name Book Status type combo default NO BOOK FOUND var NO BOOK FOUND"));
    // Eight commands give four messages. "White Draw Value" and "Use Null Move Pruning" are
    // unknown to 15.0, 9 is above the selectivity limit of 7, and "true" is not one of the
    // tablebase words, so these four pass in silence.
    VersionLines lines = s.Ask({"setoption name White Draw Value value 5",
        "setoption name Torvex Draw Value value 6", "setoption name Search Selectivity value 3",
        "setoption name Search Selectivity value 9", "setoption name Nalimov Tablebases value Rarely",
        "setoption name Nalimov Tablebases value true", "setoption name Nalimov Tablebases value Never",
        "setoption name Use Null Move Pruning value false"});
    EXPECT_EQ(lines,
        (VersionLines {"info string Torvex Draw Value=6", "info string Selectivity=3",
            "info string Use Tablebases Rarely", "info string Use Tablebases OFF", "readyok"}));
}

TEST(EngineVersions, Version151EchoesEveryLineWhileAutosaving)
{
    EngineHome home;
    VersionSession s("Torvex15.1-engine");
    // Silent here are the draw value, which 15.1 does not know, the factor 33, above its limit of
    // 32, and the node count 24, just under its minimum of 25.
    VersionLines lines = s.Ask({"setoption name Torvex Draw Value value 6", "setoption name SplitFactor value 33",
        "setoption name SplitFactor value 8", "setoption name SplitIdle value false",
        "setoption name SplitNodes value 24"});
    EXPECT_EQ(lines, (VersionLines {"info string SplitFactor=8", "info string SplitIdle=OFF", "readyok"}));
    lines = s.Ask(
        {"setoption name AutoSave PGN value true", "position fen 8/8/8/8/8/8/8/K1k5 w - - 0 1 moves a1a2",
            "position startpos moves e2e4 e7e5 g1f3", "ucinewgame"});
    // The notice is printed before a line is handled, so the command that turns autosave on does
    // not show it. The two "position" lines, "ucinewgame" and the "isready" sent by Ask make four.
    EXPECT_EQ(CountLines(lines, "Auto save is ON!"), 4) << "three lines and isready";
    // The echo stops before "moves a1a2". The "startpos" line gives no echo, as only a "fen"
    // position is repeated.
    EXPECT_TRUE(VersionHasLine(lines, "line=8/8/8/8/8/8/8/K1k5 w - - 0 1"));
    // The file is read while the session is still in scope, so the engine is stopped by hand here
    // instead of by the destructor.
    s.engine.sendLine("quit");
    EXPECT_EQ(s.engine.wait(), 0);
    const std::string pgn = ReadFile(home.Folder("EngineData") + "Torvex15-auto.pgn");
    EXPECT_NE(pgn.find("{TORVEX 15.1 Auto Save PGN File\n"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("[Black \"TORVEX 15.1\"]"), std::string::npos) << pgn;
    // 15.1 shows the draw value as "wdraw"; 15.0, whose table entry has the
    // kAutosaveDrawByTorvexValue flag, is expected to write "draw" in the last test.
    EXPECT_NE(pgn.find(" wdraw=0 mpv=1\n"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("\nSel=1 fp=0 comb=on Active HM=off swdl=on}\n1.e4 {"), std::string::npos) << pgn;
}

// The zero bytes are built with a count, since a string made from a literal of zeros would end at
// the first one and leave the file empty.
void PutBook(const EngineHome &home, const std::string &name)
{
    // An empty but valid book: a record count of zero.
    WriteFile(home.Folder("Books") + name, std::string(4, '\0'));
}

TEST(EngineVersions, Version152ScansTheBookFolder)
{
    EngineHome home;
    // Of the four files only Zeta.vbk is expected to load: it is taken over Alpha.vbk, and neither
    // the name with the doubled ending nor the text file is chosen.
    for (const char *name : {"Alpha.vbk", "Zeta.vbk", "Zz.vbk.vbk", "notes.txt"})
        PutBook(home, name);
    VersionSession s("DeepTorvex15.2-engine");
    EXPECT_TRUE(VersionHasLine(s.start, "info string Book Zeta.vbk loaded: 0 positions"));
    EXPECT_TRUE(VersionHasLine(s.start, "option name Book Status type combo default Zeta.vbk OK var Zeta.vbk OK"));
    // "Limit Book Knowledge" came after 15.2 and is swallowed without a reply; the other two are
    // known to it and are answered.
    const VersionLines lines = s.Ask({"setoption name Limit Book Knowledge value true",
        "setoption name Detect Fortress value true", "setoption name Use Null Move Pruning value false"});
    EXPECT_EQ(lines,
        (VersionLines {"info string Detect Fortress=ON", "info string Use Null Move Pruning OFF", "readyok"}));
}

TEST(EngineVersions, Version153UsesTheDefaultBookAndItsOwnLearningFile)
{
    EngineHome home;
    PutBook(home, "Zeta.vbk");
    // The length is given so that exactly four bytes are taken. With the 8 bytes of the position
    // and the four 16-bit fields the file is 20 bytes long: a 4-byte head and one 16-byte entry,
    // hence "Loaded 1 learn entries".
    std::string learn("\x57\xf3\x88\x4c", 4);
    const uint64_t position = uint64_t(0x1234) << 32;
    const uint16_t fields[4] = {0x1c4, 50, 16, 12};
    learn.append(reinterpret_cast<const char *>(&position), 8)
        .append(reinterpret_cast<const char *>(fields), 8);
    // The same entry goes under three names, so whether a version loads it depends only on the
    // file name it looks for.
    for (const char *file : {"Torvex15-3-Play.lrn", "Torvex15-3-1-Play.lrn", "Torvex15Play.lrn"})
        WriteFile(home.Folder("EngineData") + file, learn);
    {
        // Zeta.vbk lies in the book folder, yet 15.3 must report no book, where 15.2 would have
        // taken it. The braces end this process before the next one starts.
        VersionSession s("DeepTorvex15.3-engine");
        EXPECT_TRUE(
            VersionHasLine(s.start, "option name Book Status type combo default NO BOOK FOUND var NO BOOK FOUND"));
        EXPECT_TRUE(VersionHasLine(s.start, "info string Loaded 1 learn entries"));
        EXPECT_EQ(s.Ask({"setoption name Limit Book Knowledge value true"}),
            (VersionLines {"info string LimitBook ON", "readyok"}));
    }
    {
        VersionSession s("Torvex15.3.1-engine");
        EXPECT_TRUE(VersionHasLine(s.start, "info string Loaded 1 learn entries"));
    }
    // With the files of 15.3 and 15.3.1 gone, an entry loaded by 15.1 can only come from
    // Torvex15Play.lrn.
    std::remove((home.Folder("EngineData") + "Torvex15-3-Play.lrn").c_str());
    std::remove((home.Folder("EngineData") + "Torvex15-3-1-Play.lrn").c_str());
    {
        VersionSession s("DeepTorvex15.1-engine");
        EXPECT_TRUE(VersionHasLine(s.start, "info string Loaded 1 learn entries")) << "Torvex15Play.lrn";
    }
    {
        // The table gives 15.0 null pointers for both learning files, so it must not pick up the
        // name that 15.1 uses.
        VersionSession s("DeepTorvex15.0-engine");
        EXPECT_FALSE(VersionHasLine(s.start, "info string Loaded 1 learn entries")) << "15.0 keeps no learning file";
    }
}

TEST(EngineVersions, Version150WritesItsAutosaveFileWithTheOlderSettingsLines)
{
    EngineHome home;
    {
        // The inner scope ends the engine before its file is read. Autosave is switched on before
        // the position is sent.
        VersionSession s("DeepTorvex15.0-engine");
        s.Ask({"setoption name Torvex Draw Value value -9", "setoption name AutoSave PGN value true",
            "position startpos moves d2d4 d7d5 c2c4", "ucinewgame"});
    }
    const std::string pgn = ReadFile(home.Folder("EngineData") + "DeepTorvex15-auto.pgn");
    EXPECT_NE(pgn.find("[Event \"T15 Auto Save\"]"), std::string::npos) << pgn;
    // The leading space matters: without it the text would also match the "wdraw=" form of 15.1.
    EXPECT_NE(pgn.find(" draw=-9 mpv=1\n"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("\nSel=1 fp=0 comb=on"), std::string::npos) << pgn;
}

} // namespace

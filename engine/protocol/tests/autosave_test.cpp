// The PGN autosave: tags, settings comment, move, time and score texts, the round counter, games
// too short to keep, set-up positions, and a check of the written file with a real PGN reader.
#include "enginefiles_fixture.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "autosave.h"
#include "state.h"
#include "timemanager.h"

using namespace engine;

namespace {

// Plays scripted games, finishes them with FinishGame and compares the text of the PGN file that
// results. A test sets up a position, notes the game start where needed, plays moves with Timed
// and then reads the file back. Moves flagged kSearched stand for the engine's own, and from them
// come the player names and the game result. The fixture gives each test its own settings and a
// round counter starting from 0.
constexpr char kStart[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr uint16_t kSearched = kGameFlagSearched;

// A file that cannot be opened gives an empty string, so the text searches fail and the test
// reports it.
std::string Slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class AutosaveTest : public EngineFilesTest
{
protected:
    void SetUp() override
    {
        EngineFilesTest::SetUp();
        Autosave.gameCounter = 0;
        ConfigureAutosave(Folder().c_str(), "DeepTorvex15-4-auto.pgn", "Deep TORVEX 15.4", 0);
        m_book = TournamentSettings();
        m_book.bookBits |= kBookBitAutoSave;
        m_book.hashMb = 64;
        m_settings = AutosaveSettings {};
        m_settings.searchBits = (1u << 10) | (1u << 29) | (1u << 12) | (1u << 30) | (1u << 28);
        m_settings.physicalCores = 4;
        m_settings.threadsMax = 8;
        // In KB: 262144 / 1024 is the Hash=256 expected in the settings comment.
        m_settings.hashKB = 262144;
        m_settings.nalimovCacheMB = 64;
        m_settings.nalimovProbeDepth = 6;
        m_settings.multiPV = 1;
        // A closing brace would end the PGN comment early; the test expects it written as an
        // underscore.
        m_settings.nalimovPath = "/tb}s";
        m_settings.bookCount = 12;
        m_settings.uciElo = 2100;
        m_settings.uciEloMax = 2850;
        m_settings.styleName = "Active";
    }
    std::string Path() const { return Folder() + "DeepTorvex15-4-auto.pgn"; }

    // A move with the time (ms) it took on its side's clock.
    void Timed(const char *move, int32_t ms, uint16_t flags = 0, int score = 0)
    {
        // The first move of a game lands in record 2. Clocks add up per side, so the time is added
        // to the record two plies back: White's 2000 and then 3725000 ms make 3727000.
        Play(move, flags, score);
        const int p = int(g_game.plyCount);
        timeman::RecordAt(p).time = timeman::RecordAt(p - 2).time + ms;
    }

    BookSettings m_book;
    AutosaveSettings m_settings;
};

TEST_F(AutosaveTest, PlayedGameCarriesTagsSettingsClocksAndScores)
{
    SetupFen(kStart);
    NoteGameStart(false);
    Timed("e4", 2000);
    // Scores are in 1/128 pawn from the mover's side, so Black's -160 becomes 160 / 128 = 1.25 for
    // White. The 75000 ms are shown as 1:15.
    Timed("e5", 75000, kSearched, -160); // Black's view: +1.25 for White
    Timed("Nf3", 3725000);
    Timed("Nc6", 500, kSearched, 64); // -0.50 for White
    Timed("Bb5", 1000);
    // Near 8192 a score is shown as a mate: (8192 - 7900) / 2 = 146, negative because Black is the
    // side winning.
    Timed("a6", 1000, kSearched, 7900);
    ASSERT_TRUE(FinishGame(m_book, m_settings));
    const std::string text = Slurp(Path());
    EXPECT_NE(text.find("[Event \"T15 Auto Save\"]\n[Site \"\"]\n[Date \""), std::string::npos) << text;
    const size_t date = text.find("[Date \"");
    ASSERT_NE(date, std::string::npos);
    // The tag opening is 7 characters long and the date 10, so the text after the date starts at
    // offset 17, where the Round tag is compared below.
    const std::string shape = text.substr(date + 7, 10);
    for (size_t i = 0; i < shape.size(); ++i)
        EXPECT_TRUE(i == 4 || i == 7 ? shape[i] == '.' : std::isdigit(static_cast<unsigned char>(shape[i])))
            << shape;
    const std::string round = "\"]\n[Round \"1\"]\n";
    EXPECT_EQ(text.compare(date + 17, round.size(), round), 0) << text;
    EXPECT_NE(text.find("[White \"Player\"]\n[Black \"Deep TORVEX 15.4\"]\n[Result \"0-1\"]\n{CT="),
        std::string::npos)
        << "the engine played Black and its last score wins";
    // A game from the normal start position carries no set-up tags.
    EXPECT_EQ(text.find("[SetUp"), std::string::npos);
    EXPECT_NE(
        text.find("{CT=4/8/0% Hash=256, Retain=on, PosLrn=on Tbs=0/64Mb/d=6 wdraw=0 mpv=1\n"
                  "tbs path=</tb_s>\n"
                  "Torvex15aBook.vbk Book=on/Tournament Pos=12 BkLrn=on 128 Elo=off/2100/2850\n"
                  "Null=on comb=on Active HM=off swdl=off}\n1.e4 {2} e5 {1:15 1.25/0} 2.Nf3 {1:02:05} "),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("Nc6 {0 -0.50/0} "), std::string::npos) << text;
    EXPECT_NE(text.find("a6 {1 -M146/0} "), std::string::npos) << text;
    EXPECT_NE(text.find(" 0-1\n\n"), std::string::npos);
    // Records 2 to 7 are the six moves played above.
    for (int p = 2; p <= 7; ++p)
        EXPECT_EQ(timeman::RecordAt(p).gameFlags, 0) << "flags are spent by the game end";

    // The file parses as PGN with every move.
    const char *reader = "/usr/games/pgn-extract";
    // By this point the direct text checks have run, so a machine without the reader skips just
    // the parse.
    if (access(reader, X_OK) != 0)
        GTEST_SKIP() << "no PGN reader installed";
    const std::string out = Folder() + "parsed.pgn", err = Folder() + "errors.txt";
    const std::string command
        = std::string(reader) + " -s -o '" + out + "' '" + Path() + "' 2> '" + err + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The -s option silences the progress report, so whatever remains here is a complaint about
    // the file.
    EXPECT_EQ(Slurp(err), "");
    const std::string parsed = Slurp(out);
    EXPECT_NE(parsed.find("3. Bb5"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("a6"), std::string::npos);
}

TEST_F(AutosaveTest, MateAndScoreForms)
{
    SetupFen(kStart);
    NoteGameStart(false);
    Timed("f3", 10);
    Timed("e5", 10, kSearched, 100);
    Timed("g4", 10);
    // A score of 8192 is mate on the board: 8192 - 8192 leaves M0, with a minus sign because Black
    // gives it.
    Timed("Qh4", 10, kSearched | 0x0500, 8192);
    ASSERT_TRUE(FinishGame(m_book, m_settings));
    const std::string text = Slurp(Path());
    EXPECT_NE(text.find("2.g4 {0} Qh4# {0 -M0/0}"), std::string::npos) << text;
}

// Three games end here, one too short and one with saving off. Neither writes a file, yet the
// third is Round 3, so the counter must advance before those refusals.
TEST_F(AutosaveTest, ShortGamesAndSwitchedOffSaveStillCountRounds)
{
    SetupFen(kStart);
    NoteGameStart(false);
    Timed("e4", 10, kSearched, 0);
    EXPECT_FALSE(FinishGame(m_book, m_settings)) << "the set-up and one move are not a game";
    EXPECT_NE(access(Path().c_str(), F_OK), 0);

    m_book.bookBits &= ~kBookBitAutoSave;
    SetupFen(kStart);
    for (const char *m : {"d4", "d5", "c4"})
        Timed(m, 10, kSearched, 0);
    EXPECT_FALSE(FinishGame(m_book, m_settings));
    EXPECT_NE(access(Path().c_str(), F_OK), 0) << "no file is touched while off";

    m_book.bookBits |= kBookBitAutoSave;
    SetupFen(kStart);
    for (const char *m : {"c4", "c5", "Nc3"})
        Timed(m, 10, kSearched, 0);
    EXPECT_TRUE(FinishGame(m_book, m_settings));
    EXPECT_NE(Slurp(Path()).find("[Round \"3\"]"), std::string::npos);
    EXPECT_NE(Slurp(Path()).find("[White \"Deep TORVEX 15.4\"]"), std::string::npos)
        << "the engine moved last";
}

// With Black to move at move 40 the text must open with 40...Kd7. White's e4 is the engine's move,
// and its 300 shows as 300 / 128 = 2.34 and decides the 1-0, although Black moved last.
TEST_F(AutosaveTest, SetUpPositionGivesEscapedFenTagsAndBlackMoveNumbers)
{
    SetupFen("4k3/8/8/8/8/8/4P3/4K3 b - - 0 40");
    NoteGameStart(true);
    Timed("Kd7", 10);
    Timed("e4", 10, kSearched, 300);
    Timed("Ke6", 10);
    ASSERT_TRUE(FinishGame(m_book, m_settings));
    const std::string text = Slurp(Path());
    EXPECT_NE(text.find("[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 40\"]\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("40...Kd7 {0} 41.e4 {0 2.34/0} Ke6 {0}  1-0"), std::string::npos) << text;

    char escaped[64];
    // Quotes and backslashes gain a backslash, and the line break becomes a space so that a tag
    // stays on one line.
    PgnEscape("a\"b\\c\nd", escaped, sizeof escaped);
    EXPECT_STREQ(escaped, "a\\\"b\\\\c d");
}

TEST_F(AutosaveTest, OlderVersionsWriteTheirSettingsLines)
{
    // The two flags change the settings text: draw= takes the place of wdraw=, and the Sel= line
    // that of the Null= entry. The file name differs as well, so the result is not read through
    // Path().
    ConfigureAutosave(Folder().c_str(), "DeepTorvex15-auto.pgn", "Deep TORVEX 15.0",
        kAutosaveDrawByTorvexValue | kAutosaveSelectivityLine);
    m_settings.torvexDrawValue = -12;
    m_settings.selectivity = 3;
    m_settings.searchConfig = 80;
    SetupFen(kStart);
    NoteGameStart(false);
    for (const char *m : {"e4", "e5", "Nf3"})
        Timed(m, 10, kSearched, 0);
    ASSERT_TRUE(FinishGame(m_book, m_settings));
    const std::string text = Slurp(Folder() + "DeepTorvex15-auto.pgn");
    // The value -12 set above must appear with its sign.
    EXPECT_NE(text.find(" draw=-12 mpv=1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nSel=3 fp=5 comb=on Active HM=off swdl=off}\n"), std::string::npos) << text;
}

} // namespace

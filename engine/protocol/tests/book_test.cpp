// The opening book: lookup, the book modes, repetition and MultiPV refusals, damaged files, the
// letter rule of the file name, the builder, and book learning after scripted games.
#include "enginefiles_fixture.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <set>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "enginefiles.h"
#include "fen.h"
#include "movegen.h"
#include "setup.h"
#include "state.h"
#include "test_paths.h"
#include "timemanager.h"

using namespace engine;

namespace {

// Checks the opening book from building and opening files to choosing moves and learning from
// finished games. Most tests write a small book into the fixture's folder, open it with OpenBook,
// set up a position and probe it. Book, Options, BookSeedClock and the game records are global, so
// the tests reset what they depend on. Learning tests first play a scripted game whose flags and
// scores sit in the records, then let LearnFromGame change the file and read it back.
constexpr char kBookStart[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr char kAfterE4[] = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
constexpr char kAfterE4E5[] = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2";

// Five games, each with something for the parser to get past: a comment, a variation, a missing
// Result tag, a move number without a space, and a last game without tags. 1.e4 occurs four times
// and 1.d4 once; 1...e5 follows 1.e4 three times and 1...c5 once.
constexpr char kSmallPgn[] = R"([Event "a"]
[Result "1-0"]

1. e4 e5 2. Nf3 Nc6 3. Bb5 1-0

[Event "b"]
[Result "1/2-1/2"]

1. e4 {a comment} e5 2. Nf3 (2. f4 exf4) Nc6 3. Bc4 1/2-1/2

[Event "c"]

1. e4 c5 0-1

[Event "d"]

1.d4 d5 1-0

1. e4 e5 2. Nf3 Nc6 3. Bb5 1-0
)";

uint32_t g_seed = 0;
// Gives each probe a new but repeatable seed, so random choices vary within a test and are the
// same in every run.
uint32_t CountingClock()
{
    return ++g_seed;
}

// The weight sits in bits 12 to 14 of the move, above the squares. A missing record gives -1, so a
// comparison fails instead of reading a null pointer.
int WeightOf(const BookRecord *r)
{
    return r ? (r->move >> 12) & 7 : -1;
}

class BookTest : public EngineFilesTest
{
protected:
    void SetUp() override
    {
        EngineFilesTest::SetUp();
        BookSeedClock = CountingClock;
        g_seed = 0;
    }
    void TearDown() override
    {
        // The clock is a global pointer, so the saved one goes back for tests outside this class.
        BookSeedClock = m_savedClock;
        EngineFilesTest::TearDown();
    }

    // A hand-made record for a move of the position of `fen`.
    static BookRecord Record(const char *fen, const char *move, int weight, uint8_t learn = 0)
    {
        // ParseFen gets writable text, hence the copy.
        std::string text = fen;
        EXPECT_EQ(ParseFen(text.data()), 1);
        SearchPosition &pos = RootPosition();
        MoveCode m = ParseMoveText(move);
        EXPECT_EQ(IsPseudoLegalMove(pos, m), 1) << move;
        // Bit 0 of the key gives the side to move, 1 for White, and replaces the position key's
        // own lowest bit. The check byte is bits 40 to 47 of the position key.
        return BookRecord {(uint32_t(pos.key) & ~1u) | uint32_t(1 - pos.sideToMove),
            uint16_t((m & kMoveSquaresMask) | (weight << 12)), learn, uint8_t(pos.key >> 40)};
    }

    void WriteBook(std::vector<BookRecord> records, const char *name = "Torvex15aBook.vbk")
    {
        // Sorted by key and then by check byte, the same order the builder test demands of built
        // books.
        std::sort(records.begin(), records.end(), [](const BookRecord &a, const BookRecord &b) {
            return ((uint64_t(a.key) << 8) | a.check) < ((uint64_t(b.key) << 8) | b.check);
        });
        ASSERT_TRUE(WriteBookFile((Folder() + name).c_str(), records));
    }

    // The moves chosen over many probes of the position of `fen`, in coordinate text.
    std::set<std::string> Choices(const char *fen, const BookSettings &s, int probes = 200)
    {
        std::set<std::string> chosen;
        for (int i = 0; i < probes; ++i) {
            // Setting up the position and clearing the last book ply makes each probe independent
            // of the one before.
            SetupFen(fen);
            Book.lastBookPly = -1;
            char text[8];
            MoveCode m = BookProbe(RootPosition().sideToMove, s);
            chosen.insert(m ? MoveToText(m, text) : "none");
        }
        return chosen;
    }

    // Initialised when the fixture is constructed, before SetUp installs the counting clock, so it
    // holds the original pointer.
    uint32_t (*m_savedClock)() = BookSeedClock;
};

TEST_F(BookTest, BuilderWeighsMovesByFrequencyAndSuccess)
{
    auto records = BuildBook(kSmallPgn);
    EXPECT_EQ(WeightOf(FindRecord(records, kBookStart, "e2e4")), 7);
    EXPECT_EQ(WeightOf(FindRecord(records, kBookStart, "d2d4")), 2);
    EXPECT_EQ(WeightOf(FindRecord(records, kAfterE4, "e7e5")), 5) << "three games, half a point for Black";
    EXPECT_EQ(WeightOf(FindRecord(records, kAfterE4, "c7c5")), 2);
    EXPECT_EQ(FindRecord(records, kAfterE4E5, "f2f4"), nullptr) << "variations are not book moves";
    for (size_t i = 1; i < records.size(); ++i)
        EXPECT_LE((uint64_t(records[i - 1].key) << 8) | records[i - 1].check,
            (uint64_t(records[i].key) << 8) | records[i].check);
    // So the weight 7 of 1.e4 starts as 28 and the weight 2 of 1.d4 as 8, which is why tournament
    // mode plays just 1.e4 below.
    for (const BookRecord &r : records)
        EXPECT_EQ(r.learn, 4 * WeightOf(&r)) << "a fresh book learns from its weights";
    // Tournament mode with book learning, the engine's defaults, plays from a freshly built book.
    ASSERT_EQ(OpenBook(Folder().c_str(), "Torvex15aBook.vbk"), kBookOpenReadWrite);
    EXPECT_EQ(Choices(kBookStart, TournamentSettings()), (std::set<std::string> {"e2e4"}));
}

// The command-line tool and the in-process builder must agree byte for byte on the same games.
TEST_F(BookTest, ToolBuildsTheSameBookFromAFile)
{
    const std::string pgn = Folder() + "games.pgn";
    WriteRaw(pgn, kSmallPgn);
    const std::string tool = testpaths::binDir() + "/torvex-book-build";
    const std::string command = "'" + tool + "' '" + Folder() + "tool.vbk' '" + pgn + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto fromTool = ReadBook(Folder() + "tool.vbk");
    auto inProcess = BuildBook(kSmallPgn);
    ASSERT_EQ(fromTool.size(), inProcess.size());
    // A record is 8 bytes. The sizes are asserted equal first, so the comparison stays inside both
    // buffers.
    EXPECT_EQ(std::memcmp(fromTool.data(), inProcess.data(), fromTool.size() * 8), 0);
}

TEST_F(BookTest, LookupFindsFirstRecordOfThePosition)
{
    WriteBook({Record(kBookStart, "e2e4", 7)});
    ASSERT_EQ(OpenBook(Folder().c_str(), "Torvex15aBook.vbk"), kBookOpenReadWrite);
    SetupFen(kBookStart);
    const uint64_t key = RootPosition().key;
    // Starts at 99 so that the 0 expected below must come from the lookup.
    uint32_t index = 99;
    BookRecord *r = nullptr;
    // The second argument is the upper half of the position key, whose bits 8 to 15 are the check
    // byte.
    ASSERT_TRUE(BookLookup((uint32_t(key) & ~1u) | 1u, uint32_t(key >> 32), &index, &r));
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(Book.windowEnd - Book.windowStart, 1u);
    // Differs from the successful key in the side bit alone, so it must miss.
    EXPECT_FALSE(BookLookup(uint32_t(key) & ~1u, uint32_t(key >> 32), &index, &r)) << "Black to move";
}

TEST_F(BookTest, WalkBackStopsAtTheWindowStart)
{
    // 2000 equal records make the walk back to the first match longer than the window.
    std::vector<BookRecord> records(2000, Record(kBookStart, "e2e4", 7));
    WriteBook(records);
    ASSERT_EQ(OpenBook(Folder().c_str(), "Torvex15aBook.vbk"), kBookOpenReadWrite);
    const BookRecord &r0 = records[0];
    uint32_t index = 0;
    BookRecord *r = nullptr;
    // Rebuilds the upper key half from the record: the check byte belongs in bits 8 to 15.
    ASSERT_TRUE(BookLookup(r0.key, uint32_t(r0.check) << 8, &index, &r));
    // Halving 0 to 1999 gives 999, and the window opens 512 records before it, at 487. Equal
    // records continue down to 0, but the walk must end at 487, inside the 1024 records of the
    // window.
    EXPECT_EQ(index, 999u - 512u);
    EXPECT_EQ(index, Book.windowStart);
    EXPECT_EQ(Book.windowEnd - Book.windowStart, 1024u);
}

// Weights 0, 2 and 7 separate the modes: wild takes all three, surprise and dynamic drop the 0,
// and tournament keeps just the 7. The records have no learned value, so tournament with learning
// finds nothing.
TEST_F(BookTest, ModesChooseAmongTheirMoves)
{
    WriteBook({Record(kBookStart, "e2e4", 0), Record(kBookStart, "d2d4", 2), Record(kBookStart, "c2c4", 7)});
    ASSERT_EQ(OpenBook(Folder().c_str(), "Torvex15aBook.vbk"), kBookOpenReadWrite);
    BookSettings s = TournamentSettings();
    struct Case
    {
        int mode;
        bool learning;
        std::set<std::string> expected;
    } cases[] = {
        {BookWild, false, {"e2e4", "d2d4", "c2c4"}}, {BookSurprise, false, {"d2d4", "c2c4"}},
        {BookDynamic, false, {"d2d4", "c2c4"}}, {BookTournament, false, {"c2c4"}},
        {BookTournament, true, {"none"}}, // no learned value reaches class 3
    };
    for (const Case &c : cases) {
        s.bookMode = c.mode;
        s.bookLearning = c.learning;
        EXPECT_EQ(Choices(kBookStart, s), c.expected) << kBookModeNames[c.mode] << " learning " << c.learning;
    }
}

TEST_F(BookTest, LearnedValuesSteerTournamentMode)
{
    WriteBook(
        {Record(kBookStart, "e2e4", 7, 12), Record(kBookStart, "d2d4", 7, 31), Record(kBookStart, "c2c4", 7, 31 | 0x60)});
    ASSERT_EQ(OpenBook(Folder().c_str(), "Torvex15aBook.vbk"), kBookOpenReadWrite);
    const auto chosen = Choices(kBookStart, TournamentSettings());
    EXPECT_TRUE(chosen.count("d2d4"));
    EXPECT_FALSE(chosen.count("c2c4")) << "three losses shift its score right by six bits";
}

TEST_F(BookTest, StrengthLimitReplacesTheScores)
{
    WriteBook({Record(kBookStart, "e2e4", 0), Record(kBookStart, "c2c4", 7)});
    ASSERT_EQ(OpenBook(Folder().c_str(), "Torvex15aBook.vbk"), kBookOpenReadWrite);
    BookSettings s = TournamentSettings();
    s.bookBits |= kBookBitLimitKnowledge;
    s.strengthLimit = true;
    s.uciElo = 1200;
    s.bookMode = BookWild;
    // Wild mode still offers the move of weight 0 under the limit; dynamic mode below does not.
    EXPECT_EQ(Choices(kBookStart, s), (std::set<std::string> {"e2e4", "c2c4"}));
    // A random factor of 0 gives a score of 0, which is no book move.
    s.bookMode = BookDynamic;
    auto chosen = Choices(kBookStart, s);
    EXPECT_TRUE(chosen.count("c2c4"));
    EXPECT_FALSE(chosen.count("e2e4"));
}

// Two separate reasons to refuse, each tried alone: more than one line wanted, and the own-book
// option off. The book does hold moves for this position.
TEST_F(BookTest, NoBookMoveWhenRefused)
{
    WriteBook({Record(kBookStart, "e2e4", 7), Record(kBookStart, "g1f3", 7)});
    ASSERT_EQ(OpenBook(Folder().c_str(), "Torvex15aBook.vbk"), kBookOpenReadWrite);
    BookSettings s = TournamentSettings();
    s.bookLearning = false;
    s.multiPV = 2;
    EXPECT_EQ(Choices(kBookStart, s, 5), (std::set<std::string> {"none"}));
    s.multiPV = 1;
    s.bookBits &= ~kBookBitOwnBook;
    EXPECT_EQ(Choices(kBookStart, s, 5), (std::set<std::string> {"none"}));
    s.bookBits |= kBookBitOwnBook;

    // Far beyond the last book ply the book is not asked.
    SetupFen(kBookStart);
    Book.lastBookPly = 1;
    for (const char *m : {"Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1", "Ng8", "Nc3", "Nc6"})
        Play(m);
    EXPECT_EQ(BookProbe(kWhite, s), kNoMove);
}

// With the strength limit and "Limit Book Knowledge" on, the root search passes the book over when
// the root ply times a random number below 128 reaches "UCI_Elo" - 600: at 600 always, at 2100 never
// at the first ply.
TEST_F(BookTest, WeakPlayersLeaveTheBookSooner)
{
    WriteBook({Record(kBookStart, "e2e4", 7), Record(kBookStart, "d2d4", 7)});
    ASSERT_EQ(OpenBook(Folder().c_str(), "Torvex15aBook.vbk"), kBookOpenReadWrite);
    // ProbeBookForSearch takes its settings from the global Options, so they are saved here and
    // put back at the end.
    const EngineOptions saved = Options;
    const BookSettings s = TournamentSettings();
    Options.bookMode = uint32_t(s.bookMode);
    Options.multiPV = 1;
    // These records have no learned values, and with learning on tournament mode would refuse them
    // whatever the rating.
    Options.optionBits &= ~kOptBookLearning;
    Options.searchBits |= kOptLimitStrength;
    // Counts how many of 100 probes from the start position find a book move at the given rating.
    auto bookMoves = [&](bool limitKnowledge, int elo) {
        Options.bookBits = s.bookBits | (limitKnowledge ? kBookLimitKnowledge : 0);
        Options.uciElo = uint32_t(elo);
        int found = 0;
        for (int i = 0; i < 100; ++i) {
            SetupFen(kBookStart);
            Book.lastBookPly = -1;
            found += ProbeBookForSearch(kWhite) != kNoMove;
        }
        return found;
    };
    EXPECT_EQ(bookMoves(true, 600), 0);
    EXPECT_GE(bookMoves(true, 2100), 90);
    // The same low rating without the knowledge limit: the rating alone must not keep the engine
    // out of the book.
    EXPECT_EQ(bookMoves(false, 600), 100);
    Options = saved;
}

// The knights go out and back, so the start position stands again. 1.Nf3 would now repeat the
// position after the first move, so the lighter 1.e4 must be chosen, though tournament mode would
// otherwise prefer weight 7.
TEST_F(BookTest, BookMoveNeverRepeatsAPosition)
{
    WriteBook({Record(kBookStart, "g1f3", 7), Record(kBookStart, "e2e4", 3)});
    ASSERT_EQ(OpenBook(Folder().c_str(), "Torvex15aBook.vbk"), kBookOpenReadWrite);
    BookSettings s = TournamentSettings();
    s.bookLearning = false;
    SetupFen(kBookStart);
    Book.lastBookPly = -1;
    for (const char *m : {"Nf3", "Nf6", "Ng1", "Ng8"})
        Play(m);
    char text[8];
    for (int i = 0; i < 20; ++i)
        EXPECT_STREQ(MoveToText(BookProbe(kWhite, s), text), "e2e4");
}

// A record stores just the squares and the weight, so the check given along the eighth rank must
// be worked out when the book is probed.
TEST_F(BookTest, CheckingBookMoveCarriesTheCheckFlag)
{
    const char *fen = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";
    WriteBook({Record(fen, "a1a8", 7)});
    ASSERT_EQ(OpenBook(Folder().c_str(), "Torvex15aBook.vbk"), kBookOpenReadWrite);
    BookSettings s = TournamentSettings();
    s.bookLearning = false;
    SetupFen(fen);
    const MoveCode m = BookProbe(kWhite, s);
    EXPECT_EQ(m & kMoveSquaresMask, MakeMoveCode(A1, A8));
    EXPECT_TRUE(m & kMoveCheckFlag);
}

TEST_F(BookTest, DamagedOrMissingFilesGiveNoBook)
{
    char status[80];
    EXPECT_EQ(OpenBook(Folder().c_str(), "Torvex15aBook.vbk"), kBookOpenNone);
    BookStatusText(status, sizeof status);
    EXPECT_STREQ(status, "NO BOOK FOUND");

    // A little-endian count of 3 and then 3 records of 8 bytes. The cases below break this rule: a
    // count of 5 would need 40 bytes where 24 follow, and three extra bytes match no count.
    auto valid = std::string("\x03\0\0\0", 4) + std::string(24, '\0');
    struct Case
    {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"short count", std::string("\x01\0", 2)},
        {"count beyond the size", std::string("\x05\0\0\0", 4) + std::string(24, '\0')},
        {"trailing bytes", valid + "xyz"},
    };
    for (const Case &c : cases) {
        WriteRaw(Folder() + "Torvex15aBook.vbk", c.bytes);
        EXPECT_EQ(OpenBook(Folder().c_str(), "Torvex15aBook.vbk"), kBookOpenNone) << c.what;
    }
    // The same bytes without the trailing ones open, which shows that the refusals come from the
    // size check.
    WriteRaw(Folder() + "Torvex15aBook.vbk", valid);
    EXPECT_EQ(OpenBook(Folder().c_str(), "Torvex15aBook.vbk"), kBookOpenReadWrite);
    BookStatusText(status, sizeof status);
    EXPECT_STREQ(status, "Torvex15aBook.vbk OK");
}

// Files that this process cannot write: without write permission, and for root, which writes past
// the permission bits, with the immutable attribute, taken off again at the end.
class UnwritableBookFiles
{
public:
    // The attribute must come off again, since even root cannot delete an immutable file and the
    // test folder would stay behind.
    ~UnwritableBookFiles()
    {
        for (const std::string &path : m_immutable)
            SetImmutable(path, false);
    }
    // False when the file system keeps root from being refused.
    bool Add(const std::string &path)
    {
        if (chmod(path.c_str(), 0444) != 0)
            return false;
        // For an ordinary user the permission bits are enough.
        if (geteuid() != 0)
            return true;
        if (!SetImmutable(path, true))
            return false;
        // Noted after the attribute was set, so the destructor changes just the files this object
        // made immutable.
        m_immutable.push_back(path);
        return true;
    }

private:
    static bool SetImmutable(const std::string &path, bool on)
    {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        // The flags are read first so that the file's other attributes survive the change.
        bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        close(fd);
        return ok;
    }
    std::vector<std::string> m_immutable;
};

// The letter in the name ranks the files. With f locked the choice falls to c, and with all three
// locked the requested a file is opened read-only.
TEST_F(BookTest, LatestWritableLetterIsOpened)
{
    for (const char *name : {"Torvex15aBook.vbk", "Torvex15cBook.vbk", "Torvex15fBook.vbk"})
        WriteBook({Record(kBookStart, "e2e4", 7)}, name);
    ASSERT_EQ(OpenBook(Folder().c_str(), "Torvex15aBook.vbk"), kBookOpenReadWrite);
    EXPECT_STREQ(Book.fileName, "Torvex15fBook.vbk");
    UnwritableBookFiles unwritable;
    if (!unwritable.Add(Folder() + "Torvex15fBook.vbk"))
        GTEST_SKIP() << "this file system lets root write every file";
    ASSERT_EQ(OpenBook(Folder().c_str(), "Torvex15aBook.vbk"), kBookOpenReadWrite);
    EXPECT_STREQ(Book.fileName, "Torvex15cBook.vbk");
    // The first Add proved that this file system can refuse the writer, so a failure from here on
    // is a real one.
    ASSERT_TRUE(unwritable.Add(Folder() + "Torvex15aBook.vbk"));
    ASSERT_TRUE(unwritable.Add(Folder() + "Torvex15cBook.vbk"));
    ASSERT_EQ(OpenBook(Folder().c_str(), "Torvex15aBook.vbk"), kBookOpenReadOnly);
    char status[80];
    BookStatusText(status, sizeof status);
    EXPECT_STREQ(status, "Torvex15aBook.vbk READ ONLY");
    CloseBook();
}

// Book learning after a scripted game of the engine as White: 1.e4 and 2.Nf3 from the book, then
// three searched moves whose scores each beat the step-6 thresholds.
class BookLearningTest : public BookTest
{
protected:
    // The moves fill records 2 to 11: book moves in 2 and 4, searched ones in 6, 8 and 10. White's
    // moves carry the flags, so the engine is judged to be White, and a sign of -1 turns the same
    // game into a loss.
    void PlayGame(int sign)
    {
        SetupFen(kBookStart);
        const uint16_t book = kGameFlagSearched | kGameFlagBookMove;
        Play("e4", book, 0);
        Play("e5");
        Play("Nf3", book, 0);
        Play("Nc6");
        Play("Bb5", kGameFlagSearched, sign * 100);
        Play("a6");
        Play("Ba4", kGameFlagSearched, sign * 200);
        Play("Nf6");
        Play("e1g1", kGameFlagSearched, sign * 600);
        Play("Be7");
    }
    std::string Path() const { return Folder() + "Torvex15aBook.vbk"; }
};

TEST_F(BookLearningTest, WonGameRaisesTheBookMoves)
{
    // 1.d4 is an alternative that was not played; its byte shows whether learning touches more
    // than the moves of the game.
    WriteBook(
        {Record(kBookStart, "e2e4", 7, 16), Record(kBookStart, "d2d4", 7, 10), Record(kAfterE4E5, "g1f3", 7, 16)});
    ASSERT_EQ(OpenBook(Folder().c_str(), "Torvex15aBook.vbk"), kBookOpenReadWrite);
    PlayGame(+1);
    const GameOutcome outcome = JudgeGame();
    EXPECT_EQ(outcome.resultClass, ResultWhiteWon);
    EXPECT_EQ(outcome.engineSide, kWhite);
    // The result counts the book moves changed, here 1.e4 and 2.Nf3.
    EXPECT_EQ(LearnFromGame(TournamentSettings()), 2);
    auto records = ReadBook(Path());
    // n = 2 + 3 (every later move beat its threshold): 16 + 5, the won bit.
    EXPECT_EQ(FindRecord(records, kAfterE4E5, "g1f3")->learn, 0x80 | 21);
    EXPECT_EQ(FindRecord(records, kBookStart, "e2e4")->learn, 0x80 | 21);
    EXPECT_EQ(FindRecord(records, kBookStart, "d2d4")->learn, 10) << "alternatives keep their bytes";
}

TEST_F(BookLearningTest, LostGameLowersAndCountsTheLoss)
{
    WriteBook(
        {Record(kBookStart, "e2e4", 7, 20), Record(kBookStart, "d2d4", 7, 14), Record(kAfterE4E5, "g1f3", 7, 16)});
    ASSERT_EQ(OpenBook(Folder().c_str(), "Torvex15aBook.vbk"), kBookOpenReadWrite);
    PlayGame(-1);
    EXPECT_EQ(JudgeGame().resultClass, ResultBlackWon);
    EXPECT_EQ(LearnFromGame(TournamentSettings()), 2);
    auto records = ReadBook(Path());
    // n = -4 - 3: Nf3 falls to the floor of 12 and counts a loss. No alternative there, so the
    // lost flag stays; at 1.e4 the good alternative 1.d4 (14, no loss) moves m one step back
    // toward 64 (-7 to -6) after the value is set: 20 - 7 = 13, one loss, then the flag drops.
    EXPECT_EQ(FindRecord(records, kAfterE4E5, "g1f3")->learn, 0x20 | 12);
    EXPECT_EQ(FindRecord(records, kBookStart, "e2e4")->learn, 0x20 | 13);
    EXPECT_EQ(FindRecord(records, kBookStart, "d2d4")->learn, 14);
}

// Starts from a won game that would teach the book, then removes one condition at a time, so a
// result of 0 can be laid to that condition.
TEST_F(BookLearningTest, LearningNeedsItsConditions)
{
    WriteBook({Record(kBookStart, "e2e4", 7, 16), Record(kAfterE4E5, "g1f3", 7, 16)});
    ASSERT_EQ(OpenBook(Folder().c_str(), "Torvex15aBook.vbk"), kBookOpenReadWrite);
    PlayGame(+1);
    BookSettings s = TournamentSettings();
    struct Case
    {
        const char *what;
        void (*change)(BookSettings &);
    } cases[] = {
        {"small hash", [](BookSettings &b) { b.hashMb = 64; }},
        {"strength limit", [](BookSettings &b) { b.strengthRate = 5; }},
        {"not tournament", [](BookSettings &b) { b.bookMode = BookWild; }},
        {"learning off", [](BookSettings &b) { b.bookLearning = false; }},
    };
    for (const Case &c : cases) {
        // Each case changes a fresh copy, so the changes do not pile up.
        BookSettings changed = s;
        c.change(changed);
        EXPECT_EQ(LearnFromGame(changed), 0) << c.what;
    }
    // The engine played both sides: nothing is learned.
    timeman::RecordAt(3).gameFlags = kGameFlagSearched;
    EXPECT_EQ(LearnFromGame(s), 0);
    // Cleared again so that the drawn game below is tested with a single engine side.
    timeman::RecordAt(3).gameFlags = 0;
    // A drawn game changes no value.
    for (int p : {6, 8})
        timeman::RecordAt(p).score = 0;
    // The last searched score is near zero and the two before it are zero, so the game is judged a
    // draw.
    timeman::RecordAt(10).score = 10;
    EXPECT_EQ(JudgeGame().resultClass, ResultDraw);
    EXPECT_EQ(LearnFromGame(s), 0);
}

// A position line that replays the game: held book moves mark the book's last ply, and the first
// move that leaves the recorded game clears what the record held for it.
TEST_F(BookLearningTest, ReplayedGameKeepsItsBookPlies)
{
    SetupFen(kBookStart);
    Play("e4", kGameFlagSearched | kGameFlagBookMove, 10);
    Play("e5", 0, 0);
    Play("Nf3", kGameFlagSearched, 30);
    timeman::RecordAt(3).gameFlags = kGameFlagSearched; // a stale flag of the move about to change

    SetupFen(kBookStart);
    NotePositionSetUp(false);
    EXPECT_EQ(Book.lastBookPly, -1);
    // Changed by NoteReplayedMove: it stays true while the replayed moves match the record and is
    // false after the first difference.
    bool held = true;
    // 1.e4 matches record 2, and 1...d5 differs from the recorded 1...e5. 2.exd5 differs from
    // 2.Nf3 too, but by then nothing is compared any more.
    for (const char *text : {"e4", "d5", "exd5"}) {
        MoveCode m = ParseMoveText(text);
        ASSERT_EQ(IsPseudoLegalMove(RootPosition(), m), 1) << text;
        // Called before the move is applied, while the record of the coming ply still describes
        // the earlier game.
        NoteReplayedMove(m, held);
        ASSERT_EQ(ApplyGameMove(g_game.sideToMove, m), 1);
        NoteMovePlayed();
    }
    EXPECT_EQ(Book.lastBookPly, 2) << "1.e4 came from the book";
    EXPECT_FALSE(held);
    EXPECT_EQ(timeman::RecordAt(2).gameFlags, kGameFlagSearched | kGameFlagBookMove);
    EXPECT_EQ(timeman::RecordAt(3).gameFlags, 0) << "1...d5 left the recorded game";
    EXPECT_EQ(timeman::RecordAt(4).gameFlags, kGameFlagSearched) << "comparison stops at the first change";
}

} // namespace

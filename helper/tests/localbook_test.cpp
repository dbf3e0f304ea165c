// The local book: lookups by bisection, the book-move listing and the tries listing on fixture books.
#include "helperfixture.h"

#include "analysisdriver.h"
#include "booklistings.h"
#include "helperstate.h"
#include "localbook.h"
#include "requestgame.h"

#include "fen.h"
#include "rootsearch.h"
#include "searchstate.h"
#include "state.h"

using namespace helper;

namespace {

BookContents Dated(int year, int month, int day)
{
    return BookContents {year, month, day, 1, 0, 0, {}};
}

void EnableListings()
{
    Helper.optionFlags |= kRequestsEnabled;
}

} // namespace

TEST_F(HelperTest, BookMovesWithTheirStatistics)
{
    BookContents book = Dated(2022, 11, 17);
    book.entries = {Entry("startpos", "e2e4", 7, 30, 40, 20, 2019, 2400, 2350),
        Entry("startpos", "d2d4", 5, 10, 10, 5, 2018, 2300, 2300), Entry("startpos", "g1f3", 2),
        Entry("startpos", "c2c4", 3, 0, 0, 0)};
    OpenBook(book);
    EnableListings();
    Position("startpos");
    PrintBookMoves(engine::kWhite, Helper.optionFlags);
    // White scores (40 + 2 x 30) / 90 = 55.5%: FIDE's table gives 56% 43 points over the opponents'
    // 2350. Play shares 128 : 32 : 0 : 8 of the class weights.
    EXPECT_EQ(Output(),
        (std::vector<std::string> {
            "e2e4! 55.5% games=90 +30=40-20 year=2019 elo=2400 v 2350 perf=2393 play=76.1%",
            "d2d4 60.0% games=25 +10=10-5 year=2018 elo=2300 v 2300 perf=2372 play=19.0%",
            "g1f3!? novelty play=0.0%",
            "c2c4 novelty play=4.7%",
        }));
}

TEST_F(HelperTest, BookMovesForBlackScoreForBlackAndCountForWhite)
{
    BookContents book = Dated(2022, 11, 17);
    // White scores (10 + 2 x 20) / 40 = 62.5%.
    book.entries = {Entry("startpos moves e2e4", "c7c5", 6, 20, 10, 10, 2021, 2500, 2450)};
    OpenBook(book);
    EnableListings();
    Position("startpos moves e2e4");
    PrintBookMoves(engine::kBlack, Helper.optionFlags);
    // Black's score 37.5%; results, ratings and performance from White's side: White's 63% is worth
    // 95 points over Black's 2450.
    EXPECT_EQ(Output(),
        (std::vector<std::string> {"c7c5 37.5% games=40 +20=10-10 year=2021 elo=2500 v 2450 perf=2545 play=100.0%"}));
}

TEST_F(HelperTest, EloBaseChangesWithTheBookDate)
{
    // Ratings are stored as offsets from a base: 2199 from 2022-11-17 on, 1599 before and without a
    // date. Ratings of 1800 and 1700 are below the later base and read as the base itself.
    const struct
    {
        int year, month, day;
        const char *elo;
    } cases[] = {{2022, 11, 17, "elo=2199 v 2199"}, {2022, 11, 16, "elo=1800 v 1700"}, {0, 0, 0, "elo=1800 v 1700"}};
    for (const auto &c : cases) {
        BookContents book = Dated(c.year, c.month, c.day);
        book.entries = {Entry("startpos", "e2e4", 7, 1, 0, 0, 2020, 1800, 1700)};
        OpenBook(book);
        EnableListings();
        Position("startpos");
        PrintBookMoves(engine::kWhite, Helper.optionFlags);
        const std::vector<std::string> out = Output();
        ASSERT_EQ(out.size(), 1u);
        EXPECT_NE(out[0].find(c.elo), std::string::npos) << out[0];
    }
}

TEST_F(HelperTest, LookupsAtTheEdgesOfTheFile)
{
    // Three positions among 5000 records of others: found through a window of the file.
    BookContents book = Dated(2023, 1, 1);
    book.entries = {Entry("startpos", "e2e4", 7), Entry("startpos", "d2d4", 6),
        Entry("startpos moves e2e4", "e7e5", 6), Entry("startpos moves d2d4", "d7d5", 6)};
    for (uint32_t i = 0; i < 5000; ++i)
        book.entries.push_back(BookEntry {i * 858993u, i, uint16_t(1 + i % 4000), 3, -1, 0, 0, 0, 0, 0, 0});
    OpenBook(book);
    for (const char *position : {"startpos", "startpos moves e2e4", "startpos moves d2d4"}) {
        Position(position);
        const engine::SearchPosition &root = engine::RootPosition();
        const BookHit hit = LocalBookLookup(BookKeyA(root), BookKeyB(root), 0);
        ASSERT_TRUE(hit.found) << position;
        EXPECT_EQ(hit.record->keyB, BookKeyB(root));
    }
    Position("startpos");
    const engine::SearchPosition &root = engine::RootPosition();
    EXPECT_TRUE(LocalBookLookup(BookKeyA(root), BookKeyB(root), engine::ParseMoveText("d2d4")).found);
    EXPECT_FALSE(LocalBookLookup(BookKeyA(root), BookKeyB(root), engine::ParseMoveText("g1f3")).found);
    // The position with the lowest keys stands at index 0 (a filler with key word A 0 and B 0 here).
    const BookHit first = LocalBookLookup(0, 0, 0);
    ASSERT_TRUE(first.found);
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(first.record->move & 0xfff, 1);
    // A position not in the book: its insertion point, nothing found.
    const BookHit none = LocalBookLookup(0, 1, 0);
    EXPECT_FALSE(none.found);
    EXPECT_EQ(none.index, 1);
}

TEST_F(HelperTest, EmptyAndDamagedBooks)
{
    OpenBook(Dated(2023, 1, 1));
    EnableListings();
    Position("startpos");
    EXPECT_FALSE(LocalBookLookup(BookKeyA(engine::RootPosition()), BookKeyB(engine::RootPosition()), 0).found);
    PrintBookMoves(engine::kWhite, Helper.optionFlags);
    EXPECT_EQ(Output(), std::vector<std::string> {"No book moves"});

    // A header that counts more records than the file holds: the book is not used.
    BookContents book = Dated(2023, 1, 1);
    book.entries = {Entry("startpos", "e2e4", 7)};
    OpenBook(book);
    const std::string path = Folder() + "/book.qlb";
    FILE *f = std::fopen(path.c_str(), "r+b");
    const uint32_t count = 1000;
    std::fseek(f, 4, SEEK_SET);
    std::fwrite(&count, 4, 1, f);
    std::fclose(f);
    Helper.optionFlags = kRequestsEnabled;
    ASSERT_TRUE(OpenLocalBook(path.c_str()));
    ClearOutput();
    PrintBookMoves(engine::kWhite, Helper.optionFlags);
    EXPECT_EQ(Output(), std::vector<std::string> {"No book found"});
}

TEST_F(HelperTest, TriesAlongTheGame)
{
    BookContents book = Dated(2023, 1, 1);
    book.entries = {Entry("startpos", "e2e4", 7, 50, 30, 20), Entry("startpos moves e2e4", "e7e5", 6, 10, 10, 10),
        Entry("startpos moves e2e4", "c7c5", 5, 2, 1, 1),
        // The played move, a side line with 2999 games: tries are listed.
        Entry("startpos moves e2e4", "d7d6", 2, 999, 1000, 1000),
        Entry("startpos moves e2e4 d7d6", "d2d4", 6, 5, 5, 5), Entry("startpos moves e2e4 d7d6", "g1f3", 5, 4, 4, 4),
        // A side line with 3000 games: no tries.
        Entry("startpos moves e2e4 d7d6 d2d4", "a7a6", 1, 1000, 1000, 1000),
        Entry("startpos moves e2e4 d7d6 d2d4", "g8f6", 6, 3, 3, 3)};
    OpenBook(book);
    Position("startpos moves e2e4 d7d6 d2d4 a7a6 b1c3 b7b5 g1f3");
    PrintBookTries();
    // The last ply in the book is 4 (a7a6): lines for plies 1 to 5; the first move out of the book is
    // marked "N". Tries of the same class as the first one only (c7c5 is class 5 after e7e5's 6).
    EXPECT_EQ(Output(), (std::vector<std::string> {"e2e4! games=100", "d7d6!? games=2999 try e7e5", "d2d4 games=15",
                            "a7a6?! games=3000", "b1c3N"}));
}

TEST_F(HelperTest, BookLinesOfAMeritReportCarryNoTablebaseHits)
{
    BookContents book = Dated(2024, 1, 1);
    book.entries = {Entry("startpos", "g1f3", 7, 3, 2, 1), Entry("startpos", "a2a3", 4)};
    OpenBook(book);
    InstallAnalysisLinks();
    Helper.speedFigure = 1000000;
    Position("startpos");
    AnalysePosition(engine::kWhite, kModeMerits, kSearchOptionsStart, Helper.optionFlags, 1, 0, 0);
    engine::MainThread->syzygyHits = 3;
    ClearOutput();
    PrintMeritReport(engine::Root.lineCount);
    const std::vector<std::string> lines = Output();
    ASSERT_EQ(lines.size(), 20u);
    for (size_t i = 0; i < lines.size(); ++i) {
        // The book lines first; only the searched lines tell the tablebase hits.
        const bool fromBook = i < 2;
        EXPECT_EQ(lines[i].find(" tbhits 3 pv ") != std::string::npos, !fromBook) << lines[i];
    }
}

// The opening book (".vbk"): a sorted file of 8-byte records probed at the root, and book
// learning, which grades the book moves of a finished game and writes the grades back in place.
// Only the main thread uses it, between searches or before the helper threads get work.
#pragma once

#include <cstdint>

#include "timemanager.h"
#include "types.h"

namespace engine {

struct BookRecord
{
    uint32_t key; // low key word, bit 0: 1 White to move, 0 Black to move
    uint16_t move; // bits 0-5 to, 6-11 from, 12-14 weight class
    uint8_t learn; // bits 0-4 learned value, 5-6 lost count, 7 won
    uint8_t check; // bits 40-47 of the position key
};
static_assert(sizeof(BookRecord) == 8, "book records are 8 bytes on disk");

constexpr int kBookWindowRecords = 1024;
constexpr uint8_t kLearnValueMask = 0x1f;
constexpr uint8_t kLearnLostMask = 0x60;
constexpr uint8_t kLearnWonBit = 0x80;

enum BookMode { BookWild = 0, BookSurprise = 1, BookDynamic = 2, BookTournament = 3 };

constexpr int kBookOpenNone = 0;
constexpr int kBookOpenReadOnly = 1;
constexpr int kBookOpenReadWrite = 2;

struct BookState
{
    int fd; // -1 when no book is open
    int openMode;
    uint32_t count;
    BookRecord *window; // kBookWindowRecords records from the memory registry
    uint32_t windowStart; // file index of window[0]
    uint32_t windowEnd; // file index one past the last loaded record
    char fileName[64]; // name without folder, for the status texts
    int32_t lastBookPly; // highest ply with book moves in this game, -1 for none
    uint32_t bookRandom;
};
extern BookState Book;

// What the probe and the learning read of the options (the UCI layer fills it from its words).
struct BookSettings
{
    uint32_t bookBits; // bit 16 book open, 19 OwnBook, 21 Limit Book Knowledge
    int bookMode;
    bool bookLearning;
    int multiPV;
    bool strengthLimit; // searchBits bit 20
    uint32_t strengthRate; // 0: no strength limit
    int uciElo;
    uint32_t hashMb;
};
constexpr uint32_t kBookBitOpen = 1u << 16;
constexpr uint32_t kBookBitOwnBook = 1u << 19;
constexpr uint32_t kBookBitLimitKnowledge = 1u << 21;
constexpr uint32_t kBookBitAutoSave = 1u << 28;

// Opens `folder` + name, where the letter 'a' nine characters from the end of the name (as in
// "Torvex15aBook.vbk") is replaced by the last letter b..z for which a writable file exists.
// Read-write, else read-only. Prints "info string Book %s loaded: %d positions" on success.
// A file whose record count disagrees with its size is refused. Returns the open mode.
int OpenBook(const char *folder, const char *name);
void CloseBook();
// Status texts of the "Book Status" option: "%s OK", "%s READ ONLY" or "NO BOOK FOUND".
void BookStatusText(char *out, int size);

// Binary search for (key, check byte = bits 8-15 of checkWord); on success the file index and
// a window pointer at the position's first record.
bool BookLookup(uint32_t key, uint32_t checkWord, uint32_t *index, BookRecord **record);

// The book move for the root position (side to move `side`), with its check flag, or 0.
MoveCode BookProbe(int side, const BookSettings &settings);

// Result classes of a finished game (shared with the autosave).
enum GameResultClass { ResultUnknown = 0, ResultDraw = 1, ResultWhiteWon = 2, ResultBlackWon = 3 };
struct GameOutcome
{
    int resultClass;
    int engineSide; // 0 White, 1 Black, -1 none
};
// Steps 1 and 2 of the learning: the result class from the engine's last searched score.
GameOutcome JudgeGame();
// Grades and rewrites the book moves of the finished game; returns the number of records written.
int LearnFromGame(const BookSettings &settings);

// Seed of the random generator at every successful lookup: the time in seconds (tests replace it).
extern uint32_t (*BookSeedClock)();

// Steps the book's random generator and returns the new state.
uint32_t NextBookRandom();

} // namespace engine

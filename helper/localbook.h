// The local book: a read-only file of position-and-move records with game statistics, sorted by
// the position's two key words so that a position is found by bisection; the statistics block of
// each record is stored enciphered (see bookmath.h). Only the header and the records of the last
// hit are read; nothing else is kept in memory.
#pragma once

#include <cstdint>

#include "types.h"

namespace engine {
struct SearchPosition;
}

namespace helper {

constexpr uint32_t kLocalBookMagic = 0xa9c5b003;
constexpr int kBookWindowRecords = 1024;

struct LocalBookHeader
{
    uint32_t magic;
    uint32_t records; // reported as "positions"
    uint32_t variations;
    uint32_t unused12, unused16;
    uint32_t games;
    uint32_t unused24;
    uint32_t version; // from 0x10000 on: date code << 16 | version number
};
static_assert(sizeof(LocalBookHeader) == 32, "the book header is 32 bytes");

struct LocalBookRecord
{
    uint32_t keyA; // the position's first key word, bit 0 the side to move (1 White)
    uint32_t keyB;
    uint16_t move; // bits 0-11 from and to squares, 12-14 class
    uint8_t weight; // weight byte of the book-move choice
    uint8_t unused;
    uint32_t statistics[5]; // enciphered
};
static_assert(sizeof(LocalBookRecord) == 32, "book records are 32 bytes");

// The statistics of a record once restored.
struct BookStatistics
{
    int whiteEloOffset, blackEloOffset; // from the book's Elo base
    int year;
    uint32_t whiteWins, draws, blackWins;
    uint32_t Games() const { return whiteWins + draws + blackWins; }
};

struct LocalBookState
{
    int fd; // -1: no book file open
    bool valid; // header read and checked
    LocalBookHeader header;
    LocalBookRecord *window; // records of the last hit (kBookWindowRecords, from the memory registry)
    int64_t windowFirst; // index of window[0]
    int windowCount;
};
extern LocalBookState Book;

// Allocates the read buffer (start-up); false when memory is refused.
bool AllocateBookWindow();
// Opens a book file for reading; false when it cannot be opened (the next candidate is then tried).
// A file that opens is kept, valid or not; its header is checked and reported ("Book ..." line).
bool OpenLocalBook(const char *path);
void CloseLocalBook();

// Date code of the header, or -1 for a book without a date.
int BookDateCode(const LocalBookHeader &header);
// Elo base of the records' rating offsets: 2199 from date code 3302 (2022-11-17) on, else 1599.
int BookEloBase(const LocalBookHeader &header);

// Key word A as the book stores it for a position.
uint32_t BookKeyA(const engine::SearchPosition &pos);
uint32_t BookKeyB(const engine::SearchPosition &pos);

struct BookHit
{
    bool found;
    int64_t index; // of the record, or where it would be
    const LocalBookRecord *record; // in Book.window; null without a hit on the position
};
// With move 0 the position's first record; with a move (low 12 bits) that move's record. Not found
// with a record: the record just past the position's records (or null at the window's end).
BookHit LocalBookLookup(uint32_t keyA, uint32_t keyB, engine::MoveCode move);
// The records of the position of a hit, from its first: a record belongs to it while it lies in the
// window and has the same key words.
bool SamePosition(const LocalBookRecord *record, const LocalBookRecord &first);
const LocalBookRecord *WindowEnd();

inline int RecordClass(const LocalBookRecord &r)
{
    return (r.move >> 12) & 7;
}
// The text after a move of that class: "?", "?!", "!?", nothing, or "!" for class 7.
const char *ClassText(int bookClass);
// The weight of a class in the play shares: 2^class for classes 3 to 7, else 0.
uint32_t ClassWeight(int bookClass);

BookStatistics RestoreStatistics(const LocalBookRecord &record);
// The plain statistics block (the writer enciphers it) and back.
void PackStatistics(const BookStatistics &s, uint32_t block[5]);
BookStatistics UnpackStatistics(const uint32_t block[5]);

} // namespace helper

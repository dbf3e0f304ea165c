// Writing local books: records of positions and moves with their statistics, sorted and enciphered
// as the helper reads them (localbook.h). The writer tool and the tests use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "localbook.h"

namespace helper {

// A record before writing: the ratings are absolute, the writer turns them into offsets.
struct BookEntry
{
    uint32_t keyA; // the book's form, with the side to move in bit 0
    uint32_t keyB;
    uint16_t move; // from and to squares
    int moveClass; // 0..7
    int weight; // weight byte; -1: the one of the class
    uint32_t whiteWins, draws, blackWins;
    int year;
    int whiteElo, blackElo;
};

struct BookContents
{
    int year, month, day; // year 0: a book without a date
    int version;
    uint32_t variations, games;
    std::vector<BookEntry> entries; // the records of one position keep their order
};

// (year - 2014) * 372 + (month - 1) * 31 + (day - 1)
int DateCodeOf(int year, int month, int day);
// The weight byte that gives a class its choice weight (2^(class + 1), classes 3 to 7).
uint8_t WeightByteOfClass(int moveClass);
void EncipherStatistics(uint32_t block[5]);

// Writes the book (records sorted by position); false with a message.
bool WriteLocalBookFile(const std::string &path, const BookContents &book, std::string &error);

// The keys of the engine's root position as the book keeps them.
void RootBookKeys(uint32_t &keyA, uint32_t &keyB);

} // namespace helper

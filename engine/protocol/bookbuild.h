// Building ".vbk" books from PGN games: the games are replayed on the engine's own position so that
// the book keys are the probe's keys; every move of the first plies becomes a record whose weight
// class grows with how often, and how successfully, it was played.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "book.h"

namespace engine {

struct BookBuildOptions
{
    int maxPly = 30; // moves after this many plies of a game are not taken
    int minGames = 1; // moves played fewer times are left out
};

struct BookBuildReport
{
    int games = 0;
    int skippedGames = 0; // an unreadable move or FEN ends the game's contribution there
    int moves = 0;
};

// Collects the book moves of every game in `pgn` (mutable scratch is taken internally).
class BookBuilder
{
public:
    explicit BookBuilder(const BookBuildOptions &options);
    void AddPgn(const char *pgn, size_t length);
    // Records sorted by key and check byte, ready to be written.
    std::vector<BookRecord> Records() const;
    const BookBuildReport &Report() const { return m_report; }

private:
    struct Counted
    {
        uint64_t order; // key << 8 | check
        uint16_t squares;
        int games;
        int points2; // twice the mover's points
    };
    void AddGame(const char *tags, const std::vector<const char *> &moves, int whitePoints2);
    BookBuildOptions m_options;
    BookBuildReport m_report;
    std::vector<Counted> m_moves;
};

// Writes a book file (count, then records); false when the file cannot be written whole.
bool WriteBookFile(const char *path, const std::vector<BookRecord> &records);

} // namespace engine

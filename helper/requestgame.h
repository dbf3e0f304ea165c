// The game of the current request: its set-up, its moves, and per position the results of the last
// searches, kept for the next request as long as that one repeats the moves. The engine's game
// record keeps no moves to take back, so a walk reaches an earlier position by setting the game up
// again and replaying the moves up to it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "types.h"

namespace helper {

// Beyond this many moves the engine's game record would compact the game (at ply 542) and the
// walks could not reach its first positions; such games are refused.
constexpr int kMaxGameMoves = 540;
constexpr int kMaxFenLength = 255;

// Flag bits of a move: played from the book, and the move of an obvious search line.
constexpr uint16_t kMoveFromBook = 0x1000;
constexpr uint16_t kMoveObvious = 0x40;
constexpr uint16_t kMoveSearched = 0x10;

// Results of a position (index k: the position after k moves, 0 the set-up position).
struct PositionResult
{
    engine::MoveCode reply; // best move found in the position
    int16_t score; // White's view, engine units
    uint32_t time; // ms of the search
    uint8_t depth;
    uint8_t comp; // complexity of the search
    uint16_t moveFlags; // flags of the move that led here
};

struct RequestGame
{
    bool fromFen;
    char fen[kMaxFenLength + 1];
    engine::MoveCode moves[kMaxGameMoves + 1];
    int count; // moves of the request
    int remembered; // moves kept for the comparison with the next request (count, +1 after a best move)
    PositionResult results[kMaxGameMoves + 2];
    int current; // index of the position set up on the engine's root
};

extern RequestGame Game;

// Outcome of setting up a request's game.
enum class GameSetUp {
    Ready,
    BadFen, // the FEN was refused (nothing is set up)
    IllegalMove, // a move could not be played: the game stops before it
    TooLong, // more moves than kMaxGameMoves
};

// Sets up the start position or the FEN (text of that length) and plays the moves of movesText (the
// words after "moves", null for none). badMove receives the text of an illegal move (room for 16
// bytes) and badPly the ply it was found at.
GameSetUp SetUpRequestGame(
    bool startpos, const char *fen, size_t fenLength, const char *movesText, char *badMove, int *badPly);

// Sets up the position after k moves of the game (0 <= k <= count).
void GoToPosition(int k);

// After a search that chose a move in the game's last position: the next request that plays this
// move finds its flags (a book move marks the book's last ply).
void NoteChosenMove(engine::MoveCode move, uint16_t flags);

// Key words of the position set up.
uint32_t RootKeyA();
uint32_t RootKeyB();
// Ply of the position set up (1 for the set-up position).
int RootPly();

} // namespace helper

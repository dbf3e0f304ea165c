// The request's game; see requestgame.h.
#include "requestgame.h"

#include "helperstate.h"
#include "movetext.h"

#include "fen.h"
#include "movegen.h"
#include "setup.h"
#include "state.h"
#include "timemanager.h"
#include "ucicommands.h"

#include <cstdio>
#include <cstring>

namespace helper {

// Keeps one game and carries it from request to request. A set-up resets the engine to the start
// position or FEN and plays the move words in turn, comparing them with the moves kept from the
// previous game; results survive up to the first difference. Later walks between positions replay
// the stored moves. A move chosen by a search is stored one place past the end, so the next
// request can recognise it. The engine's root, the clock's ply counts and the current index have
// to move together.
RequestGame Game;

namespace {

bool SetUpStart()
{
    if (!Game.fromFen) {
        engine::StartNewGame();
    } else {
        // The FEN reader changes its text: it gets a copy.
        char text[kMaxFenLength + 1];
        std::memcpy(text, Game.fen, sizeof text);
        if (!engine::ParseFen(text))
            return false;
        engine::timeman::Time.startMoveOffset = engine::g_game.moveNumber;
        engine::timeman::Time.sideToMove = engine::g_game.sideToMove;
    }
    engine::timeman::Time.recordedPlies = int32_t(engine::g_game.plyCount);
    engine::timeman::Time.currentPly = int32_t(engine::g_game.plyCount);
    Game.current = 0;
    return true;
}

bool PlayMove(engine::MoveCode move)
{
    engine::SearchPosition &root = engine::RootPosition();
    // The null move skips the pseudo-legality test; other moves must pass it before ApplyGameMove,
    // which may still refuse.
    if ((move & 0x7fff) != engine::kNullMove && !engine::IsPseudoLegalMove(root, move))
        return false;
    if (!engine::ApplyGameMove(root.sideToMove, move))
        return false;
    engine::timeman::Time.recordedPlies = int32_t(engine::g_game.plyCount);
    engine::timeman::Time.currentPly = int32_t(engine::g_game.plyCount);
    return true;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

} // namespace

uint32_t RootKeyA()
{
    return uint32_t(engine::RootPosition().key);
}

uint32_t RootKeyB()
{
    return uint32_t(engine::RootPosition().key >> 32);
}

int RootPly()
{
    return int(engine::g_game.plyCount);
}

GameSetUp SetUpRequestGame(
    bool startpos, const char *fen, size_t fenLength, const char *movesText, char *badMove, int *badPly)
{
    // The results of the previous request stay while this one repeats its set-up and moves.
    bool same = startpos ? !Game.fromFen
                         : Game.fromFen && fenLength == std::strlen(Game.fen)
            && std::memcmp(fen, Game.fen, fenLength) == 0;
    if (!startpos) {
        if (fenLength > kMaxFenLength)
            return GameSetUp::BadFen;
        char text[kMaxFenLength + 1];
        std::memcpy(text, fen, fenLength);
        text[fenLength] = '\0';
        // Checked before anything changes: a refused FEN leaves the previous game whole.
        if (!engine::ParseFen(text))
            return GameSetUp::BadFen;
        std::memcpy(Game.fen, fen, fenLength);
        Game.fen[fenLength] = '\0';
    }
    Game.fromFen = !startpos;
    SetUpStart();
    Helper.lastBookPly = -1;
    if (!same) {
        Game.remembered = 0;
        std::memset(Game.results, 0, sizeof Game.results);
    }
    Game.count = 0;
    const char *p = movesText;
    while (p && *p) {
        while (IsBlank(*p))
            ++p;
        if (!*p)
            break;
        char word[16];
        int n = 0;
        // Characters past the fifteenth are dropped but still consumed, so an overlong word stays
        // one word and is not read as two moves.
        for (; *p && !IsBlank(*p); ++p)
            if (n < 15)
                word[n++] = *p;
        word[n] = '\0';
        if (Game.count >= kMaxGameMoves)
            return GameSetUp::TooLong;
        const int ply = RootPly();
        const engine::MoveCode parsed = engine::ParseMoveText(word);
        engine::MoveCode move = parsed;
        if (move == 0 || !PlayMove(move)) {
            if (parsed)
                MoveToText(parsed, kMoveTextUnpadded, badMove);
            else
                std::snprintf(badMove, 16, "%s", word);
            *badPly = ply;
            // The moves before the illegal one stay set up and keep their results; only later
            // positions are cleared.
            Game.remembered = Game.count;
            for (int k = Game.count + 1; k <= kMaxGameMoves + 1; ++k)
                Game.results[k] = PositionResult {};
            return GameSetUp::IllegalMove;
        }
        // Read back from the game record without its top bit, so that the comparison and the
        // stored list use the engine's form of the move rather than the parsed one.
        move = engine::g_game.entries[engine::g_game.top].move & 0x7fff;
        const int k = Game.count;
        if (same && k < Game.remembered && (Game.moves[k] & 0x7fff) == move) {
            // ply was read before the move was played, so the position after the book move is one
            // further.
            if (Game.results[k + 1].moveFlags & kMoveFromBook)
                Helper.lastBookPly = ply + 1;
        } else {
            // From the first new move on, the old results belong to another line of play. If
            // indices 0 to 4 match and index 5 differs, results 0 to 5 stay and 6 onwards are
            // cleared.
            if (same)
                for (int j = k + 1; j <= kMaxGameMoves + 1; ++j)
                    Game.results[j] = PositionResult {};
            same = false;
        }
        Game.moves[k] = move;
        Game.count = k + 1;
        Game.current = Game.count;
        if (RootKeyA() == Helper.lastBookKeyA && RootKeyB() == Helper.lastBookKeyB)
            Helper.lastBookPly = RootPly() - 2;
    }
    Game.remembered = Game.count;
    for (int k = Game.count + 1; k <= kMaxGameMoves + 1; ++k)
        Game.results[k] = PositionResult {};
    return GameSetUp::Ready;
}

void GoToPosition(int k)
{
    if (k < 0)
        k = 0;
    if (k > Game.count)
        k = Game.count;
    // SetUpStart puts the index back to 0. From position 10, k = 7 therefore replays seven moves,
    // while k = 12 just plays two more.
    if (k < Game.current)
        SetUpStart();
    while (Game.current < k && PlayMove(Game.moves[Game.current]))
        ++Game.current;
}

void NoteChosenMove(engine::MoveCode move, uint16_t flags)
{
    if (Game.count > kMaxGameMoves || move == 0)
        return;
    // After 4 moves the chosen one goes to index 4 and remembered becomes 5, so the next request's
    // fifth move is compared with it. With 540 moves it takes moves[540] and results[541], the
    // last place of each array.
    Game.moves[Game.count] = move & 0x7fff;
    Game.results[Game.count + 1] = PositionResult {};
    Game.results[Game.count + 1].moveFlags = flags;
    Game.remembered = Game.count + 1;
}

} // namespace helper

// Move generation straight from the attack words and slot sets, and the move tests:
// pseudo-legality of moves from outside, legality without making the move, and checks.
// Every generator appends at `end` and returns the new end. The first scores are the
// generators' own estimates; the ordering scores are given afterwards by move ordering.
#pragma once

#include "position.h"
#include "tables.h"

namespace engine {

// Appends a scored move to a generator's list and returns the new end.
inline ScoredMove *PushMove(ScoredMove *end, int from, int to, uint16_t kind, int score)
{
    end->move = MakeMoveCode(from, to, kind);
    end->score = int16_t(score);
    return end + 1;
}

// Generator flags.
constexpr int kGenUnderpromotions = 1; // also underpromotions (and quiet-move scoring)
constexpr int kGenThreatBonus = 2; // ordering adds the mover's threat value
constexpr int kGenChecks = 0x20; // detect checks; quiescence also makes quiet checks
constexpr int kGenSeventhPushes = 0x40; // with kGenChecks: quiescence pushes to the seventh rank

constexpr int kQueenPromotionScore = 1056;
constexpr int kUnderpromotionScore[8] = {0, 0, -480, -832, -608, 0, 0, 0}; // by the new kind
constexpr int kEnPassantScore = 128;
constexpr int kLastMoveBonus = 100; // capture on the to-square of the opponent's last move
constexpr int kQuiescencePromotionScore = 1120;
constexpr int kQuiescenceSeventhPushScore = 1056;
constexpr int kQuiescencePromotingVictimBonus = 256;

ScoredMove *GenerateCaptures(SearchPosition &pos, int side, int flags, ScoredMove *end);
ScoredMove *GenerateQuietMoves(SearchPosition &pos, int side, int flags, ScoredMove *end);
struct MoveScorer;
// GenerateQuietMoves with every move scored by the scorer as soon as it is made (see ordering.h).
ScoredMove *GenerateScoredQuietMoves(
    SearchPosition &pos, int side, int flags, ScoredMove *end, const MoveScorer &scorer);
// Replies to check of `side`. The out word: 0x4000 a discovered check by a slider, 0x2000
// two or more checkers, plus the number of king moves generated.
ScoredMove *GenerateEvasions(SearchPosition &pos, int side, int flags, int *out, ScoredMove *end);
// Every pseudo-legal move of the side to move with underpromotions: the evasions in check, else
// the captures then the quiet moves.
inline ScoredMove *GeneratePseudoLegalMoves(SearchPosition &pos, ScoredMove *list)
{
    if (InCheck(pos)) {
        int out = 0;
        return GenerateEvasions(pos, pos.sideToMove, kGenUnderpromotions, &out, list);
    }
    ScoredMove *end = GenerateCaptures(pos, pos.sideToMove, kGenUnderpromotions, list);
    return GenerateQuietMoves(pos, pos.sideToMove, kGenUnderpromotions, end);
}
// Captures then quiet moves of the side to move into the list of `ply`; stores the end as the
// next ply's list start and returns the number of moves. The list keeps the generators' scores;
// the search's GenerateMoves is this list rescored by move ordering (ScoreQuietMoves with
// kGenUnderpromotions, else ScoreCaptures), and GenerateQuiescenceMoves likewise below.
int GenerateMoveList(SearchPosition &pos, int ply, int flags);
// The tactical moves of the quiescence search into the list of `ply`: queen push-promotions,
// captures, en-passant captures, with kGenChecks|kGenSeventhPushes pushes to the seventh rank
// and with kGenChecks quiet checks. Stores the next ply's list start and returns the number
// of moves; the scores are the quiescence search's first estimates.
int GenerateQuiescenceList(SearchPosition &pos, int ply, int flags);
// Quiet moves of the piece on `square` that leave the line between an own slider and the
// enemy king on `kingSquare` (moves that would check by themselves are left out).
ScoredMove *GenerateDiscoveredCheckMoves(
    SearchPosition &pos, int side, int square, int kingSquare, ScoredMove *end);

// Kind of the piece that gives check after the move (direct or discovered), 0 for none.
// Checks by a castling rook are not detected.
int CheckingKind(SearchPosition &pos, MoveCode move);

// Directions from a square to the king along which a piece of each kind on it may check (bit d
// for direction d): pawns and bishops the diagonals, rooks the files and ranks, queens all lines,
// knights their jumps, the king none.
constexpr uint32_t kCheckDirections[8] = {0, 0xf0, 0xff00, 0xf0, 0x0f, 0xff, 0, 0};

// CheckingKind, with most moves answered at once: a move that is no promotion or en passant
// capture checks only when its piece may reach the king from its new square or it leaves a line
// to the king.
inline int GivesCheck(SearchPosition &pos, MoveCode move)
{
    const int king = KingSquare(pos, pos.sideToMove ^ 1);
    const int from = MoveFrom(move);
    const int toKing = g_direction[king][MoveTo(move)];
    if (!(move & kMovePromoteQueen) && MoveKind(move) != kMoveEnPassant && g_direction[king][from] >= 8
        && (toKing >= 16 || !((kCheckDirections[pos.board[from]] >> toKing) & 1)))
        return 0;
    return CheckingKind(pos, move);
}
// Validates a move from outside the generators for the side to move and completes its kind bits.
int IsPseudoLegalMove(SearchPosition &pos, MoveCode &move);
// For a pseudo-legal move of the side to move: 1 when it does not leave the own king attacked.
int IsMoveLegal(SearchPosition &pos, MoveCode move);
// The square lies on a line from an own slider of `side` to the enemy king with nothing between
// the square and the king.
int IsOnOpenKingLine(SearchPosition &pos, int side, int square);
// The piece of `side` on `square` is pinned to its king by an enemy slider.
bool IsPinned(const SearchPosition &pos, int side, int square);

// The Zerez960 castling of `right` (index 0-3) is possible for `side` (not tested: check).
bool Zerez960CastlingOk(const SearchPosition &pos, int side, int right);

// Opposite of a line direction 0-7.
constexpr int kOppositeDirection[8] = {2, 3, 0, 1, 7, 6, 5, 4};

} // namespace engine

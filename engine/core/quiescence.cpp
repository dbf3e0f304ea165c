// Move lists of the quiescence search: what can change the material balance at once, and,
// on request, the quiet moves that give check.
#include "movegen.h"
#include "state.h"
#include "tables.h"

namespace engine {

namespace {

// An own slider of the line kind covers `square` from the side away from `king`.
bool SliderBehind(const SearchPosition &pos, int side, int square, int king)
{
    // Seen from `square`, a direction of 8 or more means the king shares no line with it, so
    // nothing can be uncovered. Directions below 4 are orthogonal and the rest diagonal, which
    // selects the slot mask.
    int d = g_direction[square][king];
    if (d >= 8) {
        return false;
    }
    uint32_t lineSliders = d < 4 ? pos.orthogonalSlots[side] : pos.diagonalSlots[side];
    for (uint32_t s = pos.attacks[side][square].direct & lineSliders; s; s &= s - 1) {
        int slider = pos.pieceSquare[side][LowestSlot(s)];
        // The slider must lie exactly opposite the king; one that attacks `square` from another
        // angle would not open this line.
        if (g_direction[square][slider] == kOppositeDirection[d]) {
            return true;
        }
    }
    return false;
}

// Quiet checks: sliders onto the open lines to the enemy king, discovered checks, knight
// jumps and pawn pushes next to the king.
ScoredMove *GenerateQuietChecks(SearchPosition &pos, int side, ScoredMove *end)
{
    int enemy = side ^ 1;
    int king = KingSquare(pos, enemy);
    bool diagonal = pos.diagonalSlots[side] != 0;
    bool orthogonal = pos.orthogonalSlots[side] != 0;
    static const int order[8] = {4, 5, 6, 7, 0, 1, 2, 3};
    for (int d : order) {
        bool diagonalRay = d >= 4;
        // Without a slider of this ray's kind, neither a direct nor a discovered check is possible
        // along it, so both tests are skipped together.
        if (diagonalRay ? !diagonal : !orthogonal) {
            continue;
        }
        uint32_t lineSliders = diagonalRay ? pos.diagonalSlots[side] : pos.orthogonalSlots[side];
        for (int i = 0; i < g_rayLength[king][d]; ++i) {
            int square = g_ray[king][d][i];
            if (pos.board[square] == kEmpty) {
                // The walk starts next to the king, so everything between it and this empty square
                // is empty too, and a slider of the ray's kind landing here gives check. The mask
                // follows the ray's kind, not the way the piece arrives: a queen may come in
                // diagonally to check along a file.
                for (uint32_t s = pos.attacks[side][square].direct & lineSliders; s; s &= s - 1) {
                    int from = pos.pieceSquare[side][LowestSlot(s)];
                    end = PushMove(end, from, square, kMoveQuiet | kMoveCheckFlag, 0);
                }
                continue;
            }
            // A pawn on the king's file still blocks that file after a push, so it uncovers
            // nothing.
            bool onFile = d == 1 || d == 3;
            if (pos.colour[square] == side && pos.threatValue[square] == 0
                && !(onFile && pos.board[square] == kPawn) && SliderBehind(pos, side, square, king)) {
                end = GenerateDiscoveredCheckMoves(pos, side, square, king, end);
            }
            break;
        }
    }
    for (uint64_t targets = g_knightMask[king] & ~Occupied(pos); targets; targets &= targets - 1) {
        int to = LowestSquare(targets);
        for (uint32_t s = pos.attacks[side][to].direct & pos.knightSlots[side]; s; s &= s - 1) {
            end = PushMove(end, pos.pieceSquare[side][LowestSlot(s)], to, kMoveQuiet | kMoveCheckFlag, 0);
        }
    }
    int forward = side == kWhite ? 8 : -8;
    int secondRank = side == kWhite ? 1 : 6;
    // An enemy pawn standing on the king's square would attack just the squares from which an own
    // pawn attacks the king. For White with the king on 36 these are 27 and 29. They lie one rank
    // short of the king, so no push here can promote.
    for (uint64_t targets = g_pawnAttackMask[enemy][king] & ~Occupied(pos); targets; targets &= targets - 1) {
        int to = LowestSquare(targets);
        int from = to - forward;
        // With the king near the pawns' home edge the origin falls off the board: king on 12,
        // target 3, origin -5.
        if (from < 0 || from >= 64) {
            continue;
        }
        if (pos.board[from] == kPawn && pos.colour[from] == side) {
            end = PushMove(end, from, to, kMoveQuiet | kMoveCheckFlag, 0);
        } else if (pos.board[from] == kEmpty) {
            // A double step needs the skipped square empty, which the branch has just shown. With
            // target 27, square 19 is empty and the pawn must stand on 11.
            int two = from - forward;
            if (two >= 0 && two < 64 && RankOf(two) == secondRank && pos.board[two] == kPawn
                && pos.colour[two] == side) {
                end = PushMove(end, two, to, kMoveQuiet | kMoveCheckFlag, 0);
            }
        }
    }
    return end;
}

} // namespace

// Appends non-capturing moves of the piece that blocks a slider's line to the king. The caller has
// to establish that the line exists. Knight, bishop and rook moves that would also check directly
// are left out, because GenerateQuietChecks lists those itself. The moves carry no kMoveCheckFlag,
// and a queen gets none, since on an open line she would already be giving check.
ScoredMove *GenerateDiscoveredCheckMoves(
    SearchPosition &pos, int side, int square, int kingSquare, ScoredMove *end)
{
    int kind = pos.board[square];
    uint64_t empty = ~Occupied(pos);
    if (kind == kPawn) {
        int forward = side == kWhite ? 8 : -8;
        int rank = RankOf(square);
        int secondRank = side == kWhite ? 1 : 6;
        int seventhRank = side == kWhite ? 6 : 1;
        int ahead = square + forward;
        // Excluding the seventh rank keeps promotions out of the quiet moves and `ahead + forward`
        // on the board.
        if (rank != seventhRank && pos.board[ahead] == kEmpty) {
            end = PushMove(end, square, ahead, kMoveQuiet, 0);
            if (rank == secondRank && pos.board[ahead + forward] == kEmpty) {
                end = PushMove(end, square, ahead + forward, kMoveQuiet, 0);
            }
        }
        return end;
    }
    int slot = LowestSlot(pos.squareSlot[square]);
    uint64_t targets = 0;
    switch (kind) {
    case kKnight:
        targets = g_knightMask[square] & empty & ~g_knightMask[kingSquare];
        break;
    case kBishop:
    case kRook: {
        targets = pos.slotAttacks[side][slot] & empty;
        // The piece's own square counts as empty, because it no longer blocks anything once the
        // piece has moved.
        uint64_t occupied = Occupied(pos) & ~SquareBit(square);
        for (uint64_t t = targets; t; t &= t - 1) {
            int to = LowestSquare(t);
            int d = g_direction[kingSquare][to];
            bool alongKind = d < 8 && (kind == kRook ? d < 4 : d >= 4);
            if (alongKind && !(g_between[kingSquare][to] & occupied)) {
                targets &= ~SquareBit(to);
            }
        }
        break;
    }
    case kKing:
        for (uint64_t t = g_kingMask[square] & empty; t; t &= t - 1) {
            int to = LowestSquare(t);
            // The king may only step to squares the enemy does not attack directly.
            if (!pos.attacks[side ^ 1][to].direct) {
                targets |= SquareBit(to);
            }
        }
        break;
    default:
        break;
    }
    for (; targets; targets &= targets - 1) {
        end = PushMove(end, square, LowestSquare(targets), kMoveQuiet, 0);
    }
    return end;
}

// Writes the list for `ply` at listStart[ply] and returns its length. Pins are not examined, so a
// listed move may still expose the own king and has to be rejected when it is made.
int GenerateQuiescenceList(SearchPosition &pos, int ply, int flags)
{
    PositionBlock *block = BlockOf(&pos);
    ScoredMove *start = block->listStart[ply];
    ScoredMove *end = start;
    int side = pos.sideToMove;
    int enemy = side ^ 1;
    int forward = side == kWhite ? 8 : -8;
    int seventhRank = side == kWhite ? 6 : 1;
    int sixthRank = side == kWhite ? 5 : 2;
    // Both flags are required; kGenSeventhPushes alone changes nothing.
    bool seventhPushes = (flags & (kGenChecks | kGenSeventhPushes)) == (kGenChecks | kGenSeventhPushes);

    // Pawn pushes only from the seventh rank, and with seventhPushes from the sixth.
    const uint64_t pushRanks = (0xffULL << (8 * seventhRank)) | (seventhPushes ? 0xffULL << (8 * sixthRank) : 0);
    // The bitboard test only avoids the loop when no pawn is on a wanted rank. Otherwise every
    // pawn is visited, hence the rank checks below.
    for (uint32_t pawns = (pos.bitboards[side][kPawn] & pushRanks) ? pos.pawnSlots[side] : 0; pawns;) {
        int slot = HighestSlot(pawns);
        pawns &= ~(1u << slot);
        int from = pos.pieceSquare[side][slot];
        int ahead = from + forward;
        if (pos.board[ahead] != kEmpty) {
            continue;
        }
        if (RankOf(from) == seventhRank) {
            end = PushMove(end, from, ahead, kMovePromoteQueen, kQuiescencePromotionScore);
        } else if (seventhPushes && RankOf(from) == sixthRank) {
            MoveCode push = MakeMoveCode(from, ahead);
            // Checking pushes are left to GenerateQuietChecks, which runs later in this call;
            // adding them here would list them twice.
            if (GivesCheck(pos, push)) {
                continue;
            }
            int beyond = ahead + forward;
            bool enemyInFront = (g_pawnAttackMask[side][ahead] & pos.bitboards[enemy][0]) != 0;
            // The push must threaten something next: a free promotion square or an enemy to
            // capture. For a white pawn going from 43 to 51, that means 59 empty or an enemy on 58
            // or 60.
            if (pos.board[beyond] == kEmpty || enemyInFront) {
                end = PushMove(end, from, ahead, kMoveQuiet, kQuiescenceSeventhPushScore);
            }
        }
    }

    int enemySeventh = enemy == kWhite ? 6 : 1;
    for (uint32_t victims = pos.attackedSlots[enemy]; victims; victims &= victims - 1) {
        int to = pos.pieceSquare[enemy][LowestSlot(victims)];
        int victim = pos.board[to];
        int value = g_pieceValue[victim];
        uint32_t attackers = pos.attacks[side][to].direct & kAttackSlotMask;
        // Slot 0 is the king's, and a king cannot capture a defended piece.
        if (pos.attacks[enemy][to].direct) {
            attackers &= ~1u;
        }
        while (attackers) {
            int slot = HighestSlot(attackers);
            attackers &= ~(1u << slot);
            int from = pos.pieceSquare[side][slot];
            if (pos.board[from] == kPawn && RankOf(to) == (side == kWhite ? 7 : 0)) {
                end = PushMove(end, from, to, kMovePromoteQueen, value + kQuiescencePromotionScore);
            } else {
                // A pawn one step from promoting is worth a bonus on top of its value. The
                // capturing piece does not affect the score.
                bool promoting = victim == kPawn && RankOf(to) == enemySeventh;
                end = PushMove(
                    end, from, to, kMoveCapture, value + (promoting ? kQuiescencePromotingVictimBonus : 0));
            }
        }
    }
    // Zero means no en passant capture is available; a corner square can never be the target.
    if (pos.enPassant) {
        for (uint32_t pawns = pos.attacks[side][pos.enPassant].direct & pos.pawnSlots[side]; pawns;) {
            int slot = HighestSlot(pawns);
            pawns &= ~(1u << slot);
            end = PushMove(end, pos.pieceSquare[side][slot], pos.enPassant, kMoveEnPassant, kEnPassantScore);
        }
    }
    if (flags & kGenChecks) {
        end = GenerateQuietChecks(pos, side, end);
    }
    CheckMoveListBounds(block, start, end);
    // The next ply's list begins where this one ends, so this must be set before the search goes
    // deeper, and regenerating a ply overwrites the lists above it.
    block->listStart[ply + 1] = end;
    return int(end - start);
}

} // namespace engine

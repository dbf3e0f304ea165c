// Move tests answer questions about a move without making it: is it possible at all (for
// moves from the transposition table, killers or the "position" command), is it legal, and
// does it give check.
#include "movegen.h"
#include "state.h"
#include "tables.h"

namespace engine {

namespace {

// Directions 0-3 are files and ranks and 4-7 diagonals; values from 8 up are knight jumps or no
// relation, so even a queen is refused there.
inline bool SliderMovesAlong(int kind, int d)
{
    return (kind == kQueen && d < 8) || (kind == kRook && d < 4) || (kind == kBishop && d >= 4 && d < 8);
}

// An enemy slider reaches `king` along a line once the occupancy is `occupied`.
bool LineAttacked(const SearchPosition &pos, int side, int king, uint64_t occupied, uint64_t ignore)
{
    int enemy = side ^ 1;
    // `ignore` only removes pieces from the attackers; they still block a line as long as
    // `occupied` contains them.
    uint64_t orthogonal = (pos.bitboards[enemy][kRook] | pos.bitboards[enemy][kQueen]) & ~ignore;
    uint64_t diagonal = (pos.bitboards[enemy][kBishop] | pos.bitboards[enemy][kQueen]) & ~ignore;
    for (int d = 0; d < 8; ++d) {
        uint64_t sliders = d < 4 ? orthogonal : diagonal;
        for (int i = 0; i < g_rayLength[king][d]; ++i) {
            int s = g_ray[king][d][i];
            if (occupied & SquareBit(s)) {
                if (sliders & SquareBit(s)) {
                    return true;
                }
                // The first occupied square ends the ray whoever stands on it, so a slider behind
                // another piece does not count.
                break;
            }
        }
    }
    return false;
}

} // namespace

// Tests the piece on its new square first, then a line opened by leaving `from`, then one opened
// by an en passant capture. The first hit is returned, so a double check reports the direct
// checker's kind, and a discovered check reports the slider's kind, not the mover's.
int CheckingKind(SearchPosition &pos, MoveCode move)
{
    int side = pos.sideToMove;
    int enemyKing = KingSquare(pos, side ^ 1);
    int from = MoveFrom(move);
    int to = MoveTo(move);
    uint16_t kind = MoveKind(move);
    int piece = pos.board[from];
    if (kind == kMoveCastle) {
        return 0;
    }
    int newKind = IsPromotion(move) ? PromotionKind(move) : piece;
    // The from-square is emptied so that the mover does not block itself: a pawn promoting from e7
    // to e8 checks a king on e1 through the e7 square it has just left.
    uint64_t occupied = (Occupied(pos) & ~SquareBit(from)) | SquareBit(to);
    int c = g_direction[enemyKing][to];
    if (c != kNoDirection) {
        switch (newKind) {
        case kPawn: {
            int left = side == kWhite ? g_step[4][to] : g_step[6][to];
            int right = side == kWhite ? g_step[5][to] : g_step[7][to];
            if (enemyKing == left || enemyKing == right) {
                return kPawn;
            }
            break;
        }
        case kKnight:
            if (c >= 8) {
                return kKnight;
            }
            break;
        case kBishop:
        case kRook:
        case kQueen:
            if (SliderMovesAlong(newKind, c) && !(g_between[enemyKing][to] & occupied)) {
                return newKind;
            }
            break;
        }
    }
    int f = g_direction[enemyKing][from];
    // If both squares lie in the same direction from the king, the mover still stands on that line
    // and nothing is discovered.
    if (f < 8 && g_direction[enemyKing][to] != f) {
        if (kind == kMoveEnPassant) {
            // Both pawns may stand on the same rank between king and slider, so the captured one
            // must be gone before the squares in between are tested.
            occupied &= ~SquareBit(side == kWhite ? to - 8 : to + 8);
        }
        if (!(g_between[enemyKing][from] & occupied)) {
            uint32_t lineSliders = f < 4 ? pos.orthogonalSlots[side] : pos.diagonalSlots[side];
            // The attack words still describe the position before the move, so a slider found here
            // reaches `from` directly. Equal directions below mean that it stands on the far side
            // of `from` from the king.
            uint32_t behind = pos.attacks[side][from].direct & lineSliders;
            for (; behind; behind &= behind - 1) {
                int slider = pos.pieceSquare[side][LowestSlot(behind)];
                if (g_direction[from][slider] == f) {
                    return pos.board[slider];
                }
            }
        }
    }
    if (kind == kMoveEnPassant) {
        // Taking the pawn may open a line from behind it.
        int captured = side == kWhite ? to - 8 : to + 8;
        // Also covers the order king, capturing pawn, captured pawn, slider: there the captured
        // pawn kept the slider from reaching `from`, so the test above missed it, while `occupied`
        // already has `from` empty.
        int g = g_direction[enemyKing][captured];
        if (g < 8 && !(g_between[enemyKing][captured] & occupied)) {
            uint32_t lineSliders = g < 4 ? pos.orthogonalSlots[side] : pos.diagonalSlots[side];
            uint32_t behind = pos.attacks[side][captured].direct & lineSliders;
            for (; behind; behind &= behind - 1) {
                int slider = pos.pieceSquare[side][LowestSlot(behind)];
                if (g_direction[captured][slider] == g) {
                    return pos.board[slider];
                }
            }
        }
    }
    return 0;
}

// Rebuilds the move from its squares and the board; of the given kind bits only a promotion piece
// is kept. `move` is rewritten only when 1 is returned. Pins and checks are mostly left to
// IsMoveLegal.
int IsPseudoLegalMove(SearchPosition &pos, MoveCode &move)
{
    int side = pos.sideToMove;
    int enemy = side ^ 1;
    int from = MoveFrom(move);
    int to = MoveTo(move);
    if (from == to || pos.colour[from] != side) {
        return 0;
    }
    int piece = pos.board[from];
    uint16_t given = MoveKind(move);
    // A pawn move to the last rank that names no promotion piece becomes a queen promotion.
    uint16_t promotion = IsPromotion(move) ? given : kMovePromoteQueen;

    // In this mode castling is written as the king moving onto its own rook, so it must be handled
    // before own-occupied targets are refused. Zerez960CastlingOk does not test for check, hence
    // the attack test on `from`.
    if (piece == kKing && Zerez960Mode() && pos.colour[to] == side) {
        for (int right = 2 * side; right < 2 * side + 2; ++right) {
            if ((pos.castling & (1 << right)) && g_castling.rookSquare[right] == to
                && (g_castling.mask[from] & (1 << right)) && !pos.attacks[enemy][from].direct
                && Zerez960CastlingOk(pos, side, right)) {
                move = MakeMoveCode(from, to, kMoveCastle);
                return 1;
            }
        }
        return 0;
    }
    if (pos.colour[to] == side) {
        return 0;
    }

    if (piece == kPawn) {
        int forward = side == kWhite ? 8 : -8;
        bool lastRank = RankOf(to) == (side == kWhite ? 7 : 0);
        if (g_pawnAttackMask[side][from] & SquareBit(to)) {
            if (pos.board[to] == kEmpty) {
                // Zero means that no en passant capture is available, so it must never match a
                // target square.
                if (to != pos.enPassant || pos.enPassant == 0) {
                    return 0;
                }
                move = MakeMoveCode(from, to, kMoveEnPassant);
                return 1;
            }
            move = MakeMoveCode(from, to, lastRank ? promotion : kMoveCapture);
            return 1;
        }
        if (to == from + forward) {
            if (pos.board[to] != kEmpty) {
                return 0;
            }
            move = MakeMoveCode(from, to, lastRank ? promotion : kMoveQuiet);
            return 1;
        }
        int secondRank = side == kWhite ? 1 : 6;
        if (to == from + 2 * forward && RankOf(from) == secondRank && pos.board[from + forward] == kEmpty
            && pos.board[to] == kEmpty) {
            move = MakeMoveCode(from, to, kMoveQuiet);
            return 1;
        }
        return 0;
    }

    if (piece == kKing) {
        if (g_kingMask[from] & SquareBit(to)) {
            if (pos.attacks[enemy][to].direct) {
                return 0;
            }
            move = MakeMoveCode(from, to, pos.board[to] ? kMoveCapture : kMoveQuiet);
            return 1;
        }
        if (Zerez960Mode()) {
            return 0;
        }
        int base = side == kWhite ? 0 : 56;
        if (from != base + 4 || (to != base + 6 && to != base + 2)) {
            return 0;
        }
        bool kingSide = to == base + 6;
        // Each side owns two consecutive bits of the castling rights, king side first.
        int right = 2 * side + (kingSide ? 0 : 1);
        if (!(pos.castling & (1 << right))) {
            return 0;
        }
        const AttackEntry *attacks = pos.attacks[enemy];
        int rook = kingSide ? base + 7 : base;
        if (pos.board[rook] != kRook || pos.colour[rook] != side) {
            return 0;
        }
        int step = kingSide ? 1 : -1;
        // All squares up to the rook must be empty, but only the king's own path must be
        // unattacked. For white queen side, 3, 2 and 1 (d1, c1, b1) must be empty, while the
        // attack test below looks at 4, 3 and 2, so an attacked b1 does not matter.
        for (int s = from + step; s != rook; s += step) {
            if (pos.board[s] != kEmpty) {
                return 0;
            }
        }
        if (attacks[from].direct || attacks[from + step].direct || attacks[to].direct) {
            return 0;
        }
        move = MakeMoveCode(from, to, kMoveCastle);
        return 1;
    }

    // The attack word of the target already accounts for movement and blockers, so it is enough
    // that this piece's slot bit is in it.
    if (!(pos.attacks[side][to].direct & pos.squareSlot[from])) {
        return 0;
    }
    move = MakeMoveCode(from, to, pos.board[to] ? kMoveCapture : kMoveQuiet);
    return 1;
}

int IsMoveLegal(SearchPosition &pos, MoveCode move)
{
    int side = pos.sideToMove;
    int enemy = side ^ 1;
    int king = KingSquare(pos, side);
    int from = MoveFrom(move);
    int to = MoveTo(move);
    uint16_t kind = MoveKind(move);
    uint32_t checkers = pos.attacks[enemy][king].direct & kAttackSlotMask;

    if (from == king) {
        if (kind == kMoveCastle) {
            // The generators and IsPseudoLegalMove have checked the king's path.
            int base = side == kWhite ? 0 : 56;
            // In Zerez960 mode `to` is the rook's square, so the king's real destination is worked
            // out: a king on f1 (5) with its rook on h1 (7) lands on 6, g1.
            int destination = Zerez960Mode() ? base + (to > from ? 6 : 2) : to;
            return checkers == 0 && pos.attacks[enemy][destination].direct == 0;
        }
        if (pos.attacks[enemy][to].direct) {
            return 0;
        }
        // The attack words were made with the king still on its square, where it blocks a checking
        // slider. The square behind it can therefore look unattacked and is refused here;
        // capturing the slider itself stays allowed.
        for (uint32_t s = checkers & pos.sliderSlots[enemy]; s; s &= s - 1) {
            int slider = pos.pieceSquare[enemy][LowestSlot(s)];
            int d = g_direction[king][slider];
            if (to == g_step[d][king] || (to == g_step[kOppositeDirection[d]][king] && to != slider)) {
                return 0;
            }
        }
        return 1;
    }

    if (checkers) {
        // More than one bit left means a double check, which only a king move can answer.
        if (checkers & (checkers - 1)) {
            return 0;
        }
        int checker = pos.pieceSquare[enemy][LowestSlot(checkers)];
        // En passant removes a pawn that is not on `to`: a white pawn on d5 taking on e6 (44)
        // captures on 36, e5, and so answers a check from that pawn.
        int captured = kind == kMoveEnPassant ? (side == kWhite ? to - 8 : to + 8) : to;
        bool resolves = captured == checker;
        // Interposing helps only against a slider. Resolving the check is not enough to accept the
        // move, as the mover may still be pinned by another piece.
        if (!resolves && (pos.sliderSlots[enemy] & checkers)) {
            resolves = (g_between[checker][king] & SquareBit(to)) != 0;
        }
        if (!resolves) {
            return 0;
        }
    }

    if (kind == kMoveEnPassant) {
        int captured = side == kWhite ? to - 8 : to + 8;
        // Two pawns leave their squares at once, which a pin test on the mover alone would not
        // cover, so the king's lines are walked again with the occupancy after the capture.
        uint64_t occupied = (Occupied(pos) & ~SquareBit(from) & ~SquareBit(captured)) | SquareBit(to);
        return !LineAttacked(pos, side, king, occupied, 0);
    }

    // A pinned piece may still move along its pin line, towards the king or up to and including
    // the pinning slider, since its direction relative to the king stays the same.
    if (IsPinned(pos, side, from) && g_direction[to][king] != g_direction[from][king]) {
        return 0;
    }
    return 1;
}

// Looks from the square both ways: a clear line to the enemy king on one side and an own slider
// directly reaching the square from the opposite side. The square itself may be empty or occupied.
int IsOnOpenKingLine(SearchPosition &pos, int side, int square)
{
    int king = KingSquare(pos, side ^ 1);
    int d = g_direction[square][king];
    if (d >= 8) {
        return 0;
    }
    if (g_between[square][king] & Occupied(pos)) {
        return 0;
    }
    // Only sliders that can move along this type of line are considered, so a rook beside the
    // square on a rank never counts for a diagonal.
    uint32_t lineSliders = d < 4 ? pos.orthogonalSlots[side] : pos.diagonalSlots[side];
    uint32_t sliders = pos.attacks[side][square].direct & lineSliders;
    for (; sliders; sliders &= sliders - 1) {
        int slider = pos.pieceSquare[side][LowestSlot(sliders)];
        if (g_direction[square][slider] == kOppositeDirection[d]) {
            return 1;
        }
    }
    return 0;
}

} // namespace engine

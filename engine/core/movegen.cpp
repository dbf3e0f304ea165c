// Generators read attackers from the attack words instead of walking the board: captures
// come out in victim order (victim by slot, cheapest attacker first) and king escapes are
// read from the enemy's direct words.
#include "movegen.h"

#include "ordering.h"
#include "state.h"
#include "tables.h"

namespace engine {

namespace {

// Returns -1 when there is no last move or it was a null move, which equals no square, so the
// last-move bonus is then not given. The mask drops the top bit before the null-move comparison.
inline int LastMoveTo(const SearchPosition &pos)
{
    MoveCode last = pos.undoTop->move;
    if (last == kNoMove || (last & 0x7fff) == kNullMove) {
        return -1;
    }
    return MoveTo(last);
}

inline bool IsLastRank(int side, int square)
{
    return RankOf(square) == (side == kWhite ? 7 : 0);
}
inline int Forward(int side)
{
    return side == kWhite ? 8 : -8;
}

// Underpromotions only while the side has fewer than three pieces of the new kind.
inline bool MayUnderpromote(const SearchPosition &pos, int side, int kind)
{
    // Each count is a two-bit field of the signature: a field value of 2 allows the promotion, 3
    // refuses it. Only the kinds with a nonzero shift have such a field, so the function must not
    // be asked about others.
    static const int shift[8] = {0, 0, 20, 22, 24, 0, 0, 0};
    return ((pos.signature[side] >> shift[kind]) & 3) < 3;
}

// Serves both pushes and captures: base is 0 for a push and the victim's value for a capture, so a
// capturing promotion scores the sum of both. The move code is the same in either case. The queen
// comes first and does not depend on flags.
ScoredMove *PushPromotions(
    const SearchPosition &pos, int side, int flags, ScoredMove *end, int from, int to, int base)
{
    end = PushMove(end, from, to, kMovePromoteQueen, base + kQueenPromotionScore);
    if (flags & kGenUnderpromotions) {
        if (MayUnderpromote(pos, side, kKnight)) {
            end = PushMove(end, from, to, kMovePromoteKnight, base + kUnderpromotionScore[kKnight]);
        }
        if (MayUnderpromote(pos, side, kRook)) {
            end = PushMove(end, from, to, kMovePromoteRook, base + kUnderpromotionScore[kRook]);
        }
        if (MayUnderpromote(pos, side, kBishop)) {
            end = PushMove(end, from, to, kMovePromoteBishop, base + kUnderpromotionScore[kBishop]);
        }
    }
    return end;
}

// The king's path squares of a castling must be free of attacks and of pieces other than
// the castling rook.
inline bool PathSquareOk(const SearchPosition &pos, int side, int square, int rook)
{
    return pos.attacks[side ^ 1][square].direct == 0 && (pos.board[square] == kEmpty || square == rook);
}

ScoredMove *GenerateStandardCastling(const SearchPosition &pos, int side, ScoredMove *end)
{
    int base = side == kWhite ? 0 : 56;
    int king = base + 4;
    const AttackEntry *enemy = pos.attacks[side ^ 1];
    // Each side owns two adjacent bits, king side first: White has 1 and 2, Black 4 and 8.
    int kingRight = 1 << (2 * side);
    int queenRight = kingRight << 1;
    if ((pos.castling & kingRight) && (g_castling.mask[king] & kingRight) && pos.board[base + 5] == kEmpty
        && pos.board[base + 6] == kEmpty && pos.board[base + 7] == kRook && pos.colour[base + 7] == side
        && !enemy[king].direct && !enemy[base + 5].direct && !enemy[base + 6].direct) {
        end = PushMove(end, king, base + 6, kMoveCastle, 0);
    }
    // Three squares must be empty but only two free of attack, since the king crosses base + 3 and
    // base + 2 while base + 1 is passed by the rook alone.
    if ((pos.castling & queenRight) && (g_castling.mask[king] & queenRight) && pos.board[base + 3] == kEmpty
        && pos.board[base + 2] == kEmpty && pos.board[base + 1] == kEmpty && pos.board[base] == kRook
        && pos.colour[base] == side && !enemy[king].direct && !enemy[base + 3].direct
        && !enemy[base + 2].direct) {
        end = PushMove(end, king, base + 2, kMoveCastle, 0);
    }
    return end;
}

} // namespace

// Tests the squares the king and rook cross when both may start on various files; the king ends on
// base + 6 or base + 2 and the rook beside it. Attacks on the king's present square are not tested
// here, unlike in the standard generator.
bool Zerez960CastlingOk(const SearchPosition &pos, int side, int right)
{
    int king = KingSquare(pos, side);
    int rook = g_castling.rookSquare[right];
    int base = side == kWhite ? 0 : 56;
    if (pos.board[rook] != kRook || pos.colour[rook] != side) {
        return false;
    }
    // Even right numbers are king side, odd ones queen side.
    if ((right & 1) == 0) {
        int destination = base + 6;
        // With the king on base + 4 this tests base + 5 and base + 6. The rook's target base + 5
        // is either on that path or the square the king leaves.
        if (king < destination) {
            for (int s = king + 1; s <= destination; ++s) {
                if (!PathSquareOk(pos, side, s, rook)) {
                    return false;
                }
            }
            return true;
        }
        // The king already stands on its target, so just the rook's landing square has to be
        // empty.
        return king == destination && pos.board[destination - 1] == kEmpty;
    }
    int destination = base + 2;
    // A rook starting in the corner must cross the next file, which the king's walk to base + 2
    // does not reach.
    bool rookCornerOk = FileOf(rook) != 0 || pos.board[rook + 1] == kEmpty;
    if (king > destination) {
        for (int s = king - 1; s >= destination; --s) {
            if (!PathSquareOk(pos, side, s, rook)) {
                return false;
            }
        }
        return rookCornerOk;
    }
    // The king moves towards the centre here, so the downward walk does not apply: base + 2 must
    // be empty and unattacked, and base + 3 empty for the rook.
    if (king == base + 1) {
        return pos.attacks[side ^ 1][base + 2].direct == 0 && pos.board[base + 2] == kEmpty
            && pos.board[base + 3] == kEmpty;
    }
    return king == destination && pos.board[base + 3] == kEmpty && rookCornerOk;
}

// A piece is pinned when nothing stands between it and its king and an enemy slider attacks it
// along the same line from the far side. The answer is for the piece, not for a move: a pinned
// piece may still be able to move along that line, so callers that care must test this themselves.
bool IsPinned(const SearchPosition &pos, int side, int square)
{
    int king = KingSquare(pos, side);
    int d = g_direction[square][king];
    if (d >= 8) {
        return false;
    }
    uint64_t occupied = pos.bitboards[0][0] | pos.bitboards[1][0];
    if (g_between[square][king] & occupied) {
        return false;
    }
    int enemy = side ^ 1;
    // Only sliders that move along this kind of line can pin, orthogonal for directions 0 to 3,
    // diagonal otherwise.
    uint32_t lineSliders = d < 4 ? pos.orthogonalSlots[enemy] : pos.diagonalSlots[enemy];
    uint32_t pinners = pos.attacks[enemy][square].direct & lineSliders;
    for (; pinners; pinners &= pinners - 1) {
        int slider = pos.pieceSquare[enemy][LowestSlot(pinners)];
        // The second index is the starting square: d leads from the king to the piece, so a slider
        // beyond it looks back in the opposite direction.
        if (g_direction[square][slider] == kOppositeDirection[d]) {
            return true;
        }
    }
    return false;
}

// Moves are appended at end and the new end is returned. Pins are not tested, so a capture may
// leave the own king attacked.
ScoredMove *GenerateCaptures(SearchPosition &pos, int side, int flags, ScoredMove *end)
{
    int enemy = side ^ 1;
    int lastTo = LastMoveTo(pos);
    for (uint32_t victims = pos.attackedSlots[enemy]; victims; victims &= victims - 1) {
        int to = pos.pieceSquare[enemy][LowestSlot(victims)];
        int value = g_pieceValue[pos.board[to]] + (to == lastTo ? kLastMoveBonus : 0);
        uint32_t attackers = pos.attacks[side][to].direct & kAttackSlotMask;
        // Slot 0 is the king, which may not take a defended piece.
        if (pos.attacks[enemy][to].direct) {
            attackers &= ~1u;
        }
        while (attackers) {
            int slot = HighestSlot(attackers);
            attackers &= ~(1u << slot);
            int from = pos.pieceSquare[side][slot];
            if (pos.board[from] == kPawn && IsLastRank(side, to)) {
                end = PushPromotions(pos, side, flags, end, from, to, value);
            } else {
                end = PushMove(end, from, to, kMoveCapture, value);
            }
        }
    }
    // Square 0 can serve as "no en passant" because no pawn's double step passes over it.
    if (pos.enPassant) {
        uint32_t pawns = pos.attacks[side][pos.enPassant].direct & pos.pawnSlots[side];
        while (pawns) {
            int slot = HighestSlot(pawns);
            pawns &= ~(1u << slot);
            end = PushMove(end, pos.pieceSquare[side][slot], pos.enPassant, kMoveEnPassant, kEnPassantScore);
        }
    }
    return end;
}

namespace {

// The quiet moves; with a scorer, each piece's moves are scored as they are made (the pieces' at
// once, from their history rows, the pawns' and the castlings' right after).
template <bool Scored>
ScoredMove *QuietMoves(SearchPosition &pos, int side, int flags, ScoredMove *end, const MoveScorer *scorer)
{
    int forward = Forward(side);
    int secondRank = side == kWhite ? 1 : 6;
    int seventhRank = side == kWhite ? 6 : 1;
    // The king in slot 0 is left out and handled after the loop, where its targets are also tested
    // for attack.
    uint32_t pieces = pos.slotsInUse[side] & ~1u;
    while (pieces) {
        int slot = HighestSlot(pieces);
        pieces &= ~(1u << slot);
        int from = pos.pieceSquare[side][slot];
        if (pos.board[from] == kPawn) {
            int ahead = from + forward;
            // A blocked pawn has no push at all, so the double step below needs to test only the
            // second square.
            if (pos.board[ahead] != kEmpty) {
                continue;
            }
            ScoredMove *first = end;
            if (RankOf(from) == seventhRank) {
                end = PushPromotions(pos, side, flags, end, from, ahead, 0);
            } else {
                end = PushMove(end, from, ahead, kMoveQuiet, 0);
                if (RankOf(from) == secondRank && pos.board[ahead + forward] == kEmpty) {
                    end = PushMove(end, from, ahead + forward, kMoveQuiet, 0);
                }
            }
            if constexpr (Scored) {
                // The score already set is passed on, so a promotion's own score goes into its
                // ordering score.
                for (ScoredMove *m = first; m != end; ++m) {
                    m->score = MoveOrderingScore(*scorer, m->move, m->score);
                }
            }
            continue;
        }
        uint64_t empty = ~(pos.bitboards[0][0] | pos.bitboards[1][0]);
        uint64_t targets = pos.slotAttacks[side][slot] & empty;
        if constexpr (Scored) {
            end = PushScoredPieceMoves(*scorer, from, pos.board[from], targets, end);
        } else {
            for (; targets; targets &= targets - 1) {
                end = PushMove(end, from, LowestSquare(targets), kMoveQuiet, 0);
            }
        }
    }
    int king = KingSquare(pos, side);
    const AttackEntry *enemy = pos.attacks[side ^ 1];
    uint64_t kingTargets = 0;
    for (uint64_t targets = g_kingMask[king]; targets; targets &= targets - 1) {
        int to = LowestSquare(targets);
        // The king may not step onto a directly attacked square; the other pieces' moves are not
        // checked for pins here.
        if (pos.board[to] == kEmpty && !enemy[to].direct) {
            kingTargets |= SquareBit(to);
        }
    }
    if constexpr (Scored) {
        end = PushScoredPieceMoves(*scorer, king, kKing, kingTargets, end);
    } else {
        for (; kingTargets; kingTargets &= kingTargets - 1) {
            end = PushMove(end, king, LowestSquare(kingTargets), kMoveQuiet, 0);
        }
    }
    ScoredMove *castlings = end;
    // Brings the side's two rights down to bits 0 and 1: Black's queen-side bit 8 becomes 2. The
    // next line shifts them back to compare with the mask of the king's square.
    int rights = (pos.castling >> (2 * side)) & 3;
    if (rights && (g_castling.mask[king] & (rights << (2 * side)))) {
        if (!Zerez960Mode()) {
            end = GenerateStandardCastling(pos, side, end);
        } else {
            for (int right = 2 * side; right < 2 * side + 2; ++right) {
                if ((pos.castling & (1 << right)) && (g_castling.mask[king] & (1 << right))
                    && Zerez960CastlingOk(pos, side, right)) {
                    // Here the target is the rook's square, whereas the standard generator gives
                    // the king's target square; code that reads castling moves has to know the
                    // mode.
                    end = PushMove(end, king, g_castling.rookSquare[right], kMoveCastle, 0);
                }
            }
        }
    }
    if constexpr (Scored) {
        ScoreMoves(*scorer, castlings, end);
    }
    return end;
}

} // namespace

ScoredMove *GenerateQuietMoves(SearchPosition &pos, int side, int flags, ScoredMove *end)
{
    // The null scorer is not touched, because every use of it is compiled only in the scored
    // variant.
    return QuietMoves<false>(pos, side, flags, end, nullptr);
}

ScoredMove *GenerateScoredQuietMoves(
    SearchPosition &pos, int side, int flags, ScoredMove *end, const MoveScorer &scorer)
{
    return QuietMoves<true>(pos, side, flags, end, &scorer);
}

// King moves come first, then, for a single check, en passant and the captures and blocks made by
// unpinned pieces. *out packs the kind of check with the number of king moves only: a discovered
// double check with three king moves gives 0x6003.
ScoredMove *GenerateEvasions(SearchPosition &pos, int side, int flags, int *out, ScoredMove *end)
{
    int enemy = side ^ 1;
    int king = KingSquare(pos, side);
    int lastTo = LastMoveTo(pos);
    uint32_t checkers = pos.attacks[enemy][king].direct & kAttackSlotMask;
    uint32_t sliders = checkers & pos.sliderSlots[enemy];
    int allowed = 0xff;
    int checkSquare = -1;
    int checkDirection = kNoDirection;
    bool discovered = false;
    for (uint32_t s = sliders; s; s &= s - 1) {
        int square = pos.pieceSquare[enemy][LowestSlot(s)];
        int d = g_direction[king][square];
        // d leads from the checker to the king, so a step in that direction stays on the checking
        // line. The attack word may not show this, because the king itself stands in the way.
        allowed &= ~(1 << d);
        // The step towards a distant slider stays on its line too. An adjacent slider stands on
        // that very square, so the step is a capture and is left to the attack test below.
        if (!(g_kingMask[king] & SquareBit(square))) {
            allowed &= ~(1 << kOppositeDirection[d]);
        }
        checkSquare = square;
        checkDirection = d;
        // A slider that gives check from a square other than the last move's target was uncovered
        // by that move.
        if (square != lastTo) {
            discovered = true;
        }
    }
    // No slider gives check, so the checker can be captured but not blocked.
    if (checkSquare < 0 && checkers) {
        checkSquare = pos.pieceSquare[enemy][HighestSlot(checkers)];
        checkDirection = g_direction[king][checkSquare];
    }
    bool doubleCheck = PopCount(checkers) >= 2;

    int kingMoves = 0;
    for (int d = 0; d < 8; ++d) {
        if (!(allowed & (1 << d))) {
            continue;
        }
        int to = g_step[d][king];
        if (to == kNoSquare || pos.colour[to] == side || pos.attacks[enemy][to].direct) {
            continue;
        }
        if (pos.board[to] != kEmpty) {
            end = PushMove(end, king, to, kMoveCapture,
                g_pieceValue[pos.board[to]] + (to == lastTo ? kLastMoveBonus : 0));
        } else {
            end = PushMove(end, king, to, kMoveQuiet, 0);
        }
        ++kingMoves;
    }
    *out = (discovered ? 0x4000 : 0) + (doubleCheck ? 0x2000 : 0) + kingMoves;
    // Two checkers cannot both be answered by another piece, so only king moves remain.
    if (doubleCheck || checkSquare < 0) {
        return end;
    }

    // The squares that resolve the check: the checker's, then those up to the king.
    uint64_t line = SquareBit(checkSquare);
    if (sliders) {
        line |= g_between[checkSquare][king];
    }
    // En passant helps either by landing on the checking line or by removing the checker, which
    // stands one step behind the target: for White to move with target 44 the pawn is on 36.
    if (pos.enPassant
        && ((line & SquareBit(pos.enPassant))
            || (pos.board[checkSquare] == kPawn && checkSquare == pos.enPassant - Forward(side)))) {
        uint32_t pawns = pos.attacks[side][pos.enPassant].direct & pos.pawnSlots[side];
        while (pawns) {
            int slot = HighestSlot(pawns);
            pawns &= ~(1u << slot);
            int from = pos.pieceSquare[side][slot];
            if (!IsPinned(pos, side, from)) {
                end = PushMove(end, from, pos.enPassant, kMoveEnPassant, kEnPassantScore);
            }
        }
    }
    int forward = Forward(side);
    int secondRank = side == kWhite ? 1 : 6;
    // Walks from the checker towards the king. The first square is a capture, later ones are
    // blocks; with an adjacent slider the first step already reaches the king and ends the loop.
    for (int square = checkSquare; square != king;) {
        bool isChecker = square == checkSquare;
        uint32_t defenders = pos.attacks[side][square].direct & kAttackSlotMask & ~1u;
        // A pawn's attack bit means a diagonal move, which is possible on the checker's square but
        // not on an empty one; pawn blocks are found by looking backwards below.
        if (!isChecker) {
            defenders &= ~uint32_t(pos.pawnSlots[side]);
        }
        int value = isChecker ? g_pieceValue[pos.board[square]] + (square == lastTo ? kLastMoveBonus : 0) : 0;
        while (defenders) {
            int slot = HighestSlot(defenders);
            defenders &= ~(1u << slot);
            int from = pos.pieceSquare[side][slot];
            // A pinned piece cannot help: its pin line and the checking line meet only at the
            // king.
            if (IsPinned(pos, side, from)) {
                continue;
            }
            if (pos.board[from] == kPawn && IsLastRank(side, square)) {
                end = PushPromotions(pos, side, flags, end, from, square, value);
            } else {
                end = PushMove(end, from, square, isChecker ? kMoveCapture : kMoveQuiet, value);
            }
        }
        // Looks one step back for a pawn that can push here, then two steps back, if the square
        // between is empty and the pawn is on its second rank.
        int from = square - forward;
        if (!isChecker && from >= 0 && from < 64) {
            int pusher = -1;
            if (pos.board[from] == kPawn && pos.colour[from] == side) {
                pusher = from;
            } else if (pos.board[from] == kEmpty && RankOf(from - forward) == secondRank
                && pos.board[from - forward] == kPawn && pos.colour[from - forward] == side) {
                pusher = from - forward;
            }
            if (pusher >= 0 && !IsPinned(pos, side, pusher)) {
                if (IsLastRank(side, square)) {
                    end = PushPromotions(pos, side, flags, end, pusher, square, 0);
                } else {
                    end = PushMove(end, pusher, square, kMoveQuiet, 0);
                }
            }
        }
        if (!sliders) {
            break;
        }
        square = g_step[checkDirection][square];
    }
    return end;
}

// Lists of successive plies lie end to end: this one starts at listStart[ply] and its end becomes
// the start for ply + 1, so listStart[ply] must be set beforehand. Captures precede quiet moves,
// and nothing here handles a king in check separately.
int GenerateMoveList(SearchPosition &pos, int ply, int flags)
{
    PositionBlock *block = BlockOf(&pos);
    ScoredMove *start = block->listStart[ply];
    ScoredMove *end = GenerateCaptures(pos, pos.sideToMove, flags, start);
    end = GenerateQuietMoves(pos, pos.sideToMove, flags, end);
    CheckMoveListBounds(block, start, end);
    block->listStart[ply + 1] = end;
    return int(end - start);
}

} // namespace engine

// Deliberately independent of the incremental operations: attacks are walked square by
// square from the rules, so that a fault in the ray repairs shows as a difference.
#include "verify.h"

#include <cstdio>
#include <cstring>

#include "exchange.h"
#include "keys.h"
#include "state.h"
#include "tables.h"

namespace engine {

namespace {

// Holds the recomputed attack words and slot sets in the layout of the position's own arrays, so
// the two can be compared entry by entry.
struct Scratch
{
    AttackEntry attacks[2][64];
    uint64_t slotAttacks[2][16];
    uint64_t slotXrays[2][16];
};

// Rebuilds the attack words from the board, colour and squareSlot arrays alone. A slot bit may be
// added instead of ORed because a piece reaches a given square at most once; this needs slots that
// are unique within a side, which VerifyPosition has checked before it calls.
void ComputeAttacks(const SearchPosition &pos, Scratch &scratch)
{
    // The words below are built by addition and the caller reuses one static object, so the
    // previous results must be wiped first.
    memset(&scratch, 0, sizeof scratch);
    for (int square = 0; square < 64; ++square) {
        int kind = pos.board[square];
        if (kind == kEmpty) {
            continue;
        }
        int side = pos.colour[square];
        uint32_t slotBit = pos.squareSlot[square];
        // Bit 16 keeps __builtin_ctz defined for a zero slot word. Slot bit 0x100 gives slot 8,
        // the first pawn slot.
        int slot = __builtin_ctz(slotBit | 0x10000);
        uint32_t direct = slotBit + kAttackIncrement[kind];
        // A direct attack goes into both words, so the xray word covers the direct attackers plus
        // the pieces that reach the square only through others.
        auto hit = [&](int t) {
            scratch.attacks[side][t].direct += direct;
            scratch.attacks[side][t].xray += direct;
            scratch.slotAttacks[side][slot] |= SquareBit(t);
        };
        if (kind == kPawn || kind == kKnight || kind == kKing) {
            uint64_t mask = kind == kPawn ? g_pawnAttackMask[side][square]
                : kind == kKnight         ? g_knightMask[square]
                                          : g_kingMask[square];
            for (; mask; mask &= mask - 1) {
                hit(LowestSquare(mask));
            }
            continue;
        }
        // Directions 0-3 run along ranks and files, 4-7 along diagonals: a bishop takes 4-7, a
        // rook 0-3 and a queen all eight.
        int first = kind == kBishop ? 4 : 0;
        int last = kind == kRook ? 3 : 7;
        for (int d = first; d <= last; ++d) {
            int x = g_step[d][square];
            // The first occupied square still counts as hit whatever its colour, so a side's
            // attack words also show which of its own pieces it defends.
            while (x != kNoSquare) {
                hit(x);
                if (pos.board[x]) {
                    break;
                }
                x = g_step[d][x];
            }
            // The edge test must come first: kNoSquare is 255 and would index past the 64-square
            // board. The ray goes on only if the class of the piece it met lets it pass in
            // direction d; that piece's colour plays no part.
            if (x == kNoSquare || !LetsPass(kRayClass[pos.board[x]], d)) {
                continue;
            }
            // Squares behind a passing piece count in the xray word and slotXrays only. The ray
            // may run through several such pieces and ends on the first that blocks it, that
            // square included.
            for (x = g_step[d][x]; x != kNoSquare; x = g_step[d][x]) {
                scratch.attacks[side][x].xray += slotBit + kXrayIncrement;
                scratch.slotXrays[side][slot] |= SquareBit(x);
                if (pos.board[x] && !LetsPass(kRayClass[pos.board[x]], d)) {
                    break;
                }
            }
        }
    }
}

} // namespace

// Works in stages that lean on one another: board and slots first, then material, keys, attacks
// and threats. The first mismatch ends the call, and message is written only then.
bool VerifyPosition(const SearchPosition &pos, const int *valueDrift, char *message, size_t size)
{
#define FAIL(...)                                                                                            \
    do {                                                                                                     \
        snprintf(message, size, __VA_ARGS__);                                                                \
        return false;                                                                                        \
    } while (0)

    // Pieces, slots and bitboards describe the same board.
    uint64_t bitboards[2][7] = {};
    uint32_t slotsInUse[2] = {};
    uint16_t kindSlots[2][7] = {};
    uint64_t key = 0, pawnKey = 0;
    int valueSum[2] = {}, code[2] = {}, bishopsByColour[2][2] = {}, counts[2][7] = {};
    uint32_t signature[2] = {};
    uint8_t pawnFiles[2][8] = {};
    for (int s = 0; s < 64; ++s) {
        int kind = pos.board[s];
        if (kind == kEmpty) {
            if (pos.colour[s] != kNoColour || pos.squareSlot[s] != 0) {
                FAIL("empty square %d has colour %d slot %x", s, pos.colour[s], pos.squareSlot[s]);
            }
            continue;
        }
        int side = pos.colour[s];
        // x & (x - 1) clears the lowest set bit, so a non-zero result means two or more slots:
        // 0x60 & 0x5f leaves 0x40. Rejecting colour 2 here also keeps the two-sided arrays below
        // in range.
        if (side > 1 || !pos.squareSlot[s] || (pos.squareSlot[s] & (pos.squareSlot[s] - 1))) {
            FAIL("square %d has colour %d slot %x", s, side, pos.squareSlot[s]);
        }
        int slot = __builtin_ctz(pos.squareSlot[s]);
        // pieceSquare holds one square per slot, so two pieces of a side that share a slot cannot
        // both pass.
        if (pos.pieceSquare[side][slot] != s) {
            FAIL("slot %d of side %d points to %d, not %d", slot, side, pos.pieceSquare[side][slot], s);
        }
        if ((kind == kKing) != (slot == kKingSlot)) {
            FAIL("king slot mismatch on %d", s);
        }
        bitboards[side][0] |= SquareBit(s);
        bitboards[side][kind] |= SquareBit(s);
        slotsInUse[side] |= pos.squareSlot[s];
        kindSlots[side][kind] |= pos.squareSlot[s];
        ++counts[side][kind];
        key ^= PieceSquareKey(kind, side, s);
        if (kind == kPawn) {
            pawnKey ^= PieceSquareKey(kind, side, s);
            pawnFiles[side][FileOf(s)] |= uint8_t(1 << RankOf(s));
        }
        if (kind != kKing) {
            valueSum[side] += g_pieceValue[kind];
            code[side] += MaterialCodeIncrement(kind, s);
            signature[side] += kSignatureIncrement[kind];
        }
        if (kind == kBishop) {
            ++bishopsByColour[side][SquareColour(s)];
        }
    }
    for (int side = 0; side < 2; ++side) {
        for (int slot = 0; slot < 16; ++slot) {
            // The loop over squares cannot see stale slots, so this one goes the other way: a slot
            // without a piece must hold kNoSquare.
            int s = pos.pieceSquare[side][slot];
            bool used = slotsInUse[side] & (1u << slot);
            if (used != (s != kNoSquare)) {
                FAIL("slot %d of side %d: square %d, in use %d", slot, side, s, used);
            }
        }
        if (slotsInUse[side] != pos.slotsInUse[side]) {
            FAIL("slots in use of side %d: %x, expected %x", side, pos.slotsInUse[side], slotsInUse[side]);
        }
        for (int kind = 0; kind < 7; ++kind) {
            if (bitboards[side][kind] != pos.bitboards[side][kind]) {
                FAIL("bitboard %d of side %d differs", kind, side);
            }
        }
        uint16_t diagonal = kindSlots[side][kBishop] | kindSlots[side][kQueen];
        uint16_t orthogonal = kindSlots[side][kRook] | kindSlots[side][kQueen];
        if (pos.pawnSlots[side] != kindSlots[side][kPawn] || pos.knightSlots[side] != kindSlots[side][kKnight]
            || pos.bishopSlots[side] != kindSlots[side][kBishop]
            || pos.rookSlots[side] != kindSlots[side][kRook]
            || pos.queenSlots[side] != kindSlots[side][kQueen] || pos.diagonalSlots[side] != diagonal
            || pos.orthogonalSlots[side] != orthogonal || pos.sliderSlots[side] != (diagonal | orthogonal)) {
            FAIL("slot subsets of side %d differ", side);
        }
        // File a sits at index 1 and file h at index 8, with one bit per rank: a pawn on e4 sets
        // bit 3 of byte 5. Bytes 0 and 9 are the guards.
        for (int file = 0; file < 8; ++file) {
            if (pos.pawnFileBytes[side][file + 1] != pawnFiles[side][file]) {
                FAIL("pawn file %d of side %d differs", file, side);
            }
        }
        if (pos.pawnFileBytes[side][0] || pos.pawnFileBytes[side][9]) {
            FAIL("pawn file guard bytes of side %d are not zero", side);
        }
        int drift = valueDrift ? valueDrift[side] : 0;
        if (pos.valueSum[side] != valueSum[side] + drift) {
            FAIL("value sum of side %d: %d, expected %d", side, pos.valueSum[side], valueSum[side] + drift);
        }
        // Three or more knights, rooks or bishops add one flag each; with fewer than three
        // bishops, two on the same square colour add one instead. Three knights and two
        // light-squared bishops give 2.
        int flags = (counts[side][kKnight] >= 3) + (counts[side][kRook] >= 3);
        if (counts[side][kBishop] >= 3) {
            ++flags;
        } else {
            flags += (bishopsByColour[side][0] >= 2) + (bishopsByColour[side][1] >= 2);
        }
        int expectedCode = (code[side] + flags * kMaterialUnusual) & 0xffff;
        if (pos.materialCode[side] != expectedCode) {
            FAIL("material code of side %d: %#x, expected %#x", side, pos.materialCode[side], expectedCode);
        }
        if (pos.signature[side] != signature[side]) {
            FAIL("signature of side %d: %#x, expected %#x", side, pos.signature[side], signature[side]);
        }
    }

    for (int right = 0; right < 4; ++right) {
        // Missing rights are hashed, so a position with all four rights adds nothing to the key
        // here.
        if (!(pos.castling & (1 << right))) {
            key ^= kCastlingRightKeys[right];
        }
    }
    // Zero means none, as a1 can never be an en-passant square. The square must be empty, attacked
    // by a pawn of the side to move and directly behind the pushed pawn: after e2-e4 it is e3 (20)
    // with the pawn on 28.
    if (pos.enPassant) {
        key ^= kEnPassantKeys[pos.enPassant];
        int passer = pos.sideToMove ^ 1;
        if (!(pos.attacks[pos.sideToMove][pos.enPassant].direct & kAttackPawnMask)
            || pos.board[pos.enPassant] != kEmpty
            || pos.board[pos.enPassant + (passer == kWhite ? 8 : -8)] != kPawn) {
            FAIL("en-passant square %d is not a double step's square", pos.enPassant);
        }
    }
    if (key != pos.key) {
        FAIL("key %016llx, expected %016llx", (unsigned long long)pos.key, (unsigned long long)key);
    }
    if (pawnKey != pos.pawnKey) {
        FAIL("pawn key differs");
    }

    // This object is shared between calls, so two threads must not verify at the same time.
    static Scratch scratch;
    ComputeAttacks(pos, scratch);
    for (int side = 0; side < 2; ++side) {
        for (int s = 0; s < 64; ++s) {
            const AttackEntry &have = pos.attacks[side][s];
            const AttackEntry &want = scratch.attacks[side][s];
            if (have.direct != want.direct || have.xray != want.xray) {
                FAIL("attack entry of side %d on %d: %08x %08x, expected %08x %08x", side, s, have.direct,
                    have.xray, want.direct, want.xray);
            }
        }
        for (int slot = 0; slot < 16; ++slot) {
            if (pos.slotAttacks[side][slot] != scratch.slotAttacks[side][slot]
                || pos.slotXrays[side][slot] != scratch.slotXrays[side][slot]) {
                FAIL("slot sets of side %d slot %d differ", side, slot);
            }
        }
    }

    uint16_t threatTotal[2] = {}, threatened[2] = {}, attacked[2] = {};
    uint64_t threatenedSquares = 0, attackedSquares = 0;
    for (int s = 0; s < 64; ++s) {
        int kind = pos.board[s];
        int expected = 0;
        if (kind != kEmpty && kind != kKing) {
            int side = pos.colour[s];
            const AttackEntry &enemy = scratch.attacks[side ^ 1][s];
            // The threat is the amount by which the piece's exchange value exceeds the
            // ExchangeEntry result for both sides' recomputed xray words. Without an excess the
            // piece still counts as attacked but not as threatened; kings enter neither set.
            if (enemy.direct) {
                int entry = ExchangeEntry(enemy.xray, scratch.attacks[side][s].xray);
                if (kExchangeValue[kind] > entry) {
                    expected = kExchangeValue[kind] - entry;
                    threatTotal[side] = uint16_t(threatTotal[side] + 8 * expected);
                    threatened[side] |= pos.squareSlot[s];
                    threatenedSquares |= SquareBit(s);
                }
                attacked[side] |= pos.squareSlot[s];
                attackedSquares |= SquareBit(s);
            }
        }
        // Empty squares and kings are tested too, with 0 expected, so a value left behind by a
        // moved piece shows up.
        if (pos.threatValue[s] != expected) {
            FAIL("threat value on %d: %d, expected %d", s, pos.threatValue[s], expected);
        }
    }
    for (int side = 0; side < 2; ++side) {
        if (pos.threatTotal[side] != threatTotal[side] || pos.threatenedSlots[side] != threatened[side]
            || pos.attackedSlots[side] != attacked[side]) {
            FAIL("threat totals or sets of side %d differ", side);
        }
    }
    if (pos.threatenedSquares != threatenedSquares || pos.attackedSquares != attackedSquares) {
        FAIL("threatened or attacked squares differ");
    }
    return true;
#undef FAIL
}

} // namespace engine

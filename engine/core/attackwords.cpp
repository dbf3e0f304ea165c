// Attack words change only through these operations. Removing a piece needs no ray walk:
// its slot attack and x-ray sets list every square it contributes to.
#include "attackwords.h"

#include <cstring>

#include "exchange.h"
#include "keys.h"
#include "tables.h"

namespace engine {

namespace {

// An entry's two words as one: a direct attacker counts in both, and the direct word never carries
// into the x-ray word nor borrows from it (it holds exactly the amounts added and not yet taken).
inline uint64_t BothWords(uint32_t directAmount, uint32_t xrayAmount)
{
    // The cast comes before the shift because a 32-bit value cannot be shifted by 32. Amounts 5
    // and 7 give 0x0000000700000005: 5 for the direct word, 7 for the x-ray word.
    return directAmount | uint64_t(xrayAmount) << 32;
}

// One 64-bit addition updates both words. This needs an eight-byte entry with the direct word in
// its low half, as on a little-endian machine with `direct` first; memcpy keeps the access within
// the aliasing rules.
inline void AddWords(AttackEntry &entry, uint64_t amount)
{
    uint64_t words;
    std::memcpy(&words, &entry, sizeof words);
    words += amount;
    std::memcpy(&entry, &words, sizeof words);
}

inline void SubtractWords(AttackEntry &entry, uint64_t amount)
{
    uint64_t words;
    std::memcpy(&words, &entry, sizeof words);
    words -= amount;
    std::memcpy(&entry, &words, sizeof words);
}

// Each pass handles the lowest set bit and then clears it, so 0x90 visits squares 4 and 7, and an
// empty set changes nothing.
inline void AddToSquares(AttackEntry *entries, uint64_t squares, uint64_t amount)
{
    for (; squares; squares &= squares - 1) {
        AddWords(entries[LowestSquare(squares)], amount);
    }
}

inline void SubtractFromSquares(AttackEntry *entries, uint64_t squares, uint64_t amount)
{
    for (; squares; squares &= squares - 1) {
        SubtractWords(entries[LowestSquare(squares)], amount);
    }
}

inline int ClassAt(const SearchPosition &pos, int square)
{
    return kRayClass[pos.board[square]];
}

inline bool BlocksRay(const SearchPosition &pos, int square, int direction)
{
    return pos.board[square] != kEmpty && !LetsPass(ClassAt(pos, square), direction);
}

// Whether the ray's squares `direct` end on a piece that lets the ray pass on (x-rays are rare: one
// test of both, not a branch on each).
inline bool PassesOn(const SearchPosition &pos, uint64_t direct, uint64_t occupied, int first, int d)
{
    // `first` is a valid index even on a ray without a blocker (square 63 or 0), so the class can
    // be looked up whatever the occupancy test gives.
    return ((direct & occupied) != 0) & LetsPass(ClassAt(pos, first), d);
}

// The squares from `square` (excluded) along d up to and including the first occupied one, which
// `first` gets; the ray holds a piece when the result meets the occupied squares. Directions 0, 1, 4
// and 5 run to higher squares, the others to lower ones; where nothing blocks, the corner beyond the
// edge (h8 or a1, whose rays that way are empty) stands in for the blocker.
inline uint64_t RayToBlocker(uint64_t occupied, int square, int d, int &first)
{
    uint64_t ray = g_rayMask[square][d];
    uint64_t blockers = ray & occupied;
    // Bit 63 here and bit 0 below keep the bit scans from getting a zero argument. With blockers
    // 24 and 48, a rising ray meets `lowest` = 24 first, a falling one `highest` = 48.
    const int lowest = LowestSquare(blockers | SquareBit(63));
    const int highest = 63 - __builtin_clzll(blockers | 1);
    // Bit 1 of d is clear for 0, 1, 4 and 5, so the mask is 0 and `lowest` stays; otherwise the
    // mask is all ones and the two XORs yield `highest`.
    first = lowest ^ ((lowest ^ highest) & -((d >> 1) & 1));
    // Cutting off the ray that starts at `first` keeps `first` itself: from a1 up the file with
    // pieces on a4 and a7, the squares a2, a3 and a4 remain.
    return ray & ~g_rayMask[first][d];
}

// The x-ray part of an add operation along d beyond `first`, the ray's first piece, which lets the
// ray pass: x-ray squares up to and including the first piece that does not.
inline void WalkAddXray(SearchPosition &pos, int side, uint32_t slotBit, int first, int d, uint64_t &xraySet)
{
    AttackEntry *entries = pos.attacks[side];
    // Only the x-ray word changes here. The caller must store the collected squares in slotXrays,
    // because RemoveSlotAttacks takes the amounts back from exactly that set.
    uint32_t xrayAmount = slotBit + kXrayIncrement;
    for (int x = g_step[d][first]; x != kNoSquare; x = g_step[d][x]) {
        entries[x].xray += xrayAmount;
        xraySet |= SquareBit(x);
        if (BlocksRay(pos, x, d)) {
            break;
        }
    }
}

// Adds (or takes away) a slider's x-ray beyond `start` along d, through empty squares and
// pieces that let the ray pass, up to and including the first piece that does not.
void WalkXray(SearchPosition &pos, int side, int slot, int start, int d, bool add)
{
    AttackEntry *entries = pos.attacks[side];
    uint32_t amount = (1u << slot) + kXrayIncrement;
    uint64_t touched = 0;
    // `start` itself is not touched. A removing walk stops where the board tells it to, so the
    // pieces beyond `start` must still be those met when the x-ray was added, or the counts no
    // longer balance.
    for (int x = g_step[d][start]; x != kNoSquare; x = g_step[d][x]) {
        if (add) {
            entries[x].xray += amount;
        } else {
            entries[x].xray -= amount;
        }
        touched |= SquareBit(x);
        if (BlocksRay(pos, x, d)) {
            break;
        }
    }
    if (add) {
        pos.slotXrays[side][slot] |= touched;
        pos.gained[side] |= touched;
    } else {
        pos.slotXrays[side][slot] &= ~touched;
        pos.lost[side] |= touched;
    }
}

// The direct squares of all directions are gathered first and get their amount in one pass.
inline void AddSliderRays(SearchPosition &pos, int side, int square, int firstDirection, int lastDirection)
{
    // The piece must already stand on the board with its slot, as both are read from there. A slot
    // reaches a square at most once, so adding its bit sets it and subtracting clears it.
    uint32_t slotBit = pos.squareSlot[square];
    int slot = LowestSlot(slotBit);
    uint32_t directAmount = slotBit + kAttackIncrement[pos.board[square]];
    uint64_t occupied = Occupied(pos);
    uint64_t attackSet = 0, xraySet = 0;
    for (int d = firstDirection; d <= lastDirection; ++d) {
        int first;
        uint64_t direct = RayToBlocker(occupied, square, d, first);
        attackSet |= direct;
        if (PassesOn(pos, direct, occupied, first, d)) {
            WalkAddXray(pos, side, slotBit, first, d, xraySet);
        }
    }
    // Rays in different directions share no square, so each entry gets the amount once. It goes
    // into both words because the x-ray word also holds the direct attackers.
    AddToSquares(pos.attacks[side], attackSet, BothWords(directAmount, directAmount));
    pos.slotAttacks[side][slot] |= attackSet;
    pos.slotXrays[side][slot] |= xraySet;
    pos.gained[side] |= attackSet | xraySet;
}

void AddMaskAttacks(SearchPosition &pos, int side, int square, uint64_t mask)
{
    uint32_t slotBit = pos.squareSlot[square];
    uint32_t amount = slotBit + kAttackIncrement[pos.board[square]];
    AddToSquares(pos.attacks[side], mask, BothWords(amount, amount));
    pos.slotAttacks[side][LowestSlot(slotBit)] |= mask;
    pos.gained[side] |= mask;
}

// Must run while the piece is still on the board: its kind and slot bit give the amounts to take
// back, and they must match those that were added. The slot's sets have to mirror the entries
// exactly, which is why each ray repair updates both.
void RemoveSlotAttacks(SearchPosition &pos, int side, int square)
{
    ClearSquareThreat(pos, side, square);
    uint32_t slotBit = pos.squareSlot[square];
    int slot = LowestSlot(slotBit);
    uint32_t directAmount = slotBit + kAttackIncrement[pos.board[square]];
    uint32_t xrayAmount = slotBit + kXrayIncrement;
    AttackEntry *entries = pos.attacks[side];
    uint64_t attackSet = pos.slotAttacks[side][slot];
    uint64_t xraySet = pos.slotXrays[side][slot];
    SubtractFromSquares(entries, attackSet, BothWords(directAmount, directAmount));
    for (uint64_t m = xraySet; m; m &= m - 1) {
        entries[LowestSquare(m)].xray -= xrayAmount;
    }
    pos.lost[side] |= attackSet | xraySet;
    pos.slotAttacks[side][slot] = 0;
    pos.slotXrays[side][slot] = 0;
}

// Fills index 7 of both operation tables, so that a call through it changes nothing.
void NoAttacks(SearchPosition &, int, int) { }

} // namespace

void ClearSquareThreat(SearchPosition &pos, int side, int square)
{
    // The total holds eight times the sum of the threat values, so a value of 5 takes 40 off. This
    // has to come before the value is zeroed, and the whole function before squareSlot loses the
    // piece's bit.
    pos.threatTotal[side] = uint16_t(pos.threatTotal[side] - 8 * pos.threatValue[square]);
    pos.threatValue[square] = 0;
    uint16_t slotBit = pos.squareSlot[square];
    pos.threatenedSlots[side] &= uint16_t(~slotBit);
    pos.attackedSlots[side] &= uint16_t(~slotBit);
    pos.threatenedSquares &= ~SquareBit(square);
    pos.attackedSquares &= ~SquareBit(square);
}

void AddPawnAttacks(SearchPosition &pos, int side, int square)
{
    AddMaskAttacks(pos, side, square, g_pawnAttackMask[side][square]);
}

void AddKnightAttacks(SearchPosition &pos, int side, int square)
{
    AddMaskAttacks(pos, side, square, g_knightMask[square]);
}

// Directions 4 to 7 are the diagonals and 0 to 3 the ranks and files, so the queen covers both
// with the single range 0 to 7.
void AddBishopAttacks(SearchPosition &pos, int side, int square)
{
    AddSliderRays(pos, side, square, 4, 7);
}
void AddRookAttacks(SearchPosition &pos, int side, int square)
{
    AddSliderRays(pos, side, square, 0, 3);
}
void AddQueenAttacks(SearchPosition &pos, int side, int square)
{
    AddSliderRays(pos, side, square, 0, 7);
}

void AddKingAttacks(SearchPosition &pos, int side, int square)
{
    uint64_t mask = g_kingMask[square];
    // The 1 takes the place of the slot bit that other pieces read from squareSlot;
    // RemoveKingAttacks must subtract the same amount.
    AddToSquares(pos.attacks[side], mask, BothWords(kAttackIncrement[kKing] + 1, kAttackIncrement[kKing] + 1));
    pos.slotAttacks[side][kKingSlot] = mask;
    pos.gained[side] |= mask;
}

void RemovePawnAttacks(SearchPosition &pos, int side, int square)
{
    RemoveSlotAttacks(pos, side, square);
}
void RemoveKnightAttacks(SearchPosition &pos, int side, int square)
{
    RemoveSlotAttacks(pos, side, square);
}
void RemoveSliderAttacks(SearchPosition &pos, int side, int square)
{
    RemoveSlotAttacks(pos, side, square);
}

// The mask is looked up again from the square, so this must be the square the king's attacks were
// added from. There is no threat to clear, as RefreshThreats leaves kings out.
void RemoveKingAttacks(SearchPosition &pos, int side, int square)
{
    uint64_t mask = g_kingMask[square];
    SubtractFromSquares(pos.attacks[side], mask, BothWords(kAttackIncrement[kKing] + 1, kAttackIncrement[kKing] + 1));
    pos.slotAttacks[side][kKingSlot] = 0;
    pos.lost[side] |= mask;
}

const AttackOperation kAddAttacks[8] = {AddPawnAttacks, AddPawnAttacks, AddKnightAttacks, AddBishopAttacks,
    AddRookAttacks, AddQueenAttacks, AddKingAttacks, NoAttacks};
const AttackOperation kRemoveAttacks[8] = {RemovePawnAttacks, RemovePawnAttacks, RemoveKnightAttacks,
    RemoveSliderAttacks, RemoveSliderAttacks, RemoveSliderAttacks, RemoveKingAttacks, NoAttacks};

// Repairs the rays of one side's sliders that reach `square` after its piece has gone. Only
// squares beyond it change, so its own entry stays as it is. A slider that moves itself must have
// its attacks removed before, or its old ray would be extended too.
void ExtendRaysThroughSquare(SearchPosition &pos, int side, int square, int pieceClass)
{
    AttackEntry *entries = pos.attacks[side];
    uint32_t directSliders = entries[square].direct & pos.sliderSlots[side];
    // The direct attackers are also in the x-ray word, so the subtraction leaves the slots that
    // reach the square by x-ray only: 0b0110 - 0b0010 = 0b0100.
    uint32_t xraySliders = (entries[square].xray - entries[square].direct) & kAttackSlotMask;
    uint64_t occupied = Occupied(pos);
    for (; directSliders; directSliders &= directSliders - 1) {
        int slot = LowestSlot(directSliders);
        uint32_t slotBit = 1u << slot;
        int origin = pos.pieceSquare[side][slot];
        // With the arguments in this order the result is used as the direction in which the
        // slider's ray runs on beyond `square`, not the way back to it.
        int d = g_direction[square][origin];
        int kind = pos.board[origin];
        uint32_t directAmount = slotBit + kAttackIncrement[kind];
        if (LetsPass(pieceClass, d)) {
            // The x-ray squares beyond, up to the first occupied one, become direct.
            int first;
            uint64_t changed = RayToBlocker(occupied, square, d, first);
            // The x-ray word already holds this slot's bit and x-ray increment, so it gets only
            // the difference to a direct attack, without slotBit. Afterwards both words must hold
            // what RemoveSlotAttacks subtracts for a direct square. X-rays beyond `first` were
            // there before and stay.
            AddToSquares(entries, changed, BothWords(directAmount, kCountIncrement[kind] - 0x20000));
            pos.slotXrays[side][slot] &= ~changed;
            pos.slotAttacks[side][slot] |= changed;
            pos.gained[side] |= changed;
        } else {
            int first;
            // The departed piece had stopped the ray, so nothing of this slider is recorded beyond
            // the square yet: direct squares and any x-ray behind `first` are both new.
            uint64_t attackSet = RayToBlocker(occupied, square, d, first), xraySet = 0;
            AddToSquares(entries, attackSet, BothWords(directAmount, directAmount));
            if (PassesOn(pos, attackSet, occupied, first, d)) {
                WalkAddXray(pos, side, slotBit, first, d, xraySet);
            }
            pos.slotAttacks[side][slot] |= attackSet;
            pos.slotXrays[side][slot] |= xraySet;
            pos.gained[side] |= attackSet | xraySet;
        }
    }
    for (; xraySliders; xraySliders &= xraySliders - 1) {
        int slot = LowestSlot(xraySliders);
        int d = g_direction[square][pos.pieceSquare[side][slot]];
        // If the departed piece let the ray pass, the x-ray already runs on beyond the square, and
        // walking it again would count it twice.
        if (!LetsPass(pieceClass, d)) {
            WalkXray(pos, side, slot, square, d, true);
        }
    }
}

// The inverse of ExtendRaysThroughSquare, with the same cases and amounts. `square` is excluded
// from each ray, so it does not matter whether the arriving piece is on the board yet, but the
// squares beyond must be unchanged since the rays were added.
void BlockRaysAtSquare(SearchPosition &pos, int side, int square, int pieceClass)
{
    AttackEntry *entries = pos.attacks[side];
    uint32_t directSliders = entries[square].direct & pos.sliderSlots[side];
    uint32_t xraySliders = (entries[square].xray - entries[square].direct) & kAttackSlotMask;
    uint64_t occupied = Occupied(pos);
    for (; directSliders; directSliders &= directSliders - 1) {
        int slot = LowestSlot(directSliders);
        uint32_t slotBit = 1u << slot;
        int origin = pos.pieceSquare[side][slot];
        int d = g_direction[square][origin];
        int kind = pos.board[origin];
        uint32_t directAmount = slotBit + kAttackIncrement[kind];
        int first;
        uint64_t changed = RayToBlocker(occupied, square, d, first);
        pos.slotAttacks[side][slot] &= ~changed;
        // With a rook on a1, a piece arriving on a3 that lets it pass and the next piece on a6,
        // the squares a4 to a6 keep the rook in the x-ray word only. X-rays beyond a6 are not
        // touched.
        if (LetsPass(pieceClass, d)) {
            // The direct squares beyond become x-ray squares.
            SubtractFromSquares(entries, changed, BothWords(directAmount, kCountIncrement[kind] - 0x20000));
            pos.slotXrays[side][slot] |= changed;
            pos.lost[side] |= changed;
        } else {
            SubtractFromSquares(entries, changed, BothWords(directAmount, directAmount));
            pos.lost[side] |= changed;
            // The x-ray behind the old first piece depended on the direct ray that has just been
            // cut, so it goes as well.
            if (PassesOn(pos, changed, occupied, first, d)) {
                WalkXray(pos, side, slot, first, d, false);
            }
        }
    }
    for (; xraySliders; xraySliders &= xraySliders - 1) {
        int slot = LowestSlot(xraySliders);
        int d = g_direction[square][pos.pieceSquare[side][slot]];
        if (!LetsPass(pieceClass, d)) {
            WalkXray(pos, side, slot, square, d, false);
        }
    }
}

// For a square that stays occupied: direct rays end there as before, and only the x-rays beyond
// can change. Direct and x-ray sliders are treated alike, since both go on past an occupied square
// as x-rays.
void UpdateXrayRays(SearchPosition &pos, int side, int square, int oldClass, int newClass)
{
    uint32_t sliders = pos.attacks[side][square].xray & pos.sliderSlots[side];
    for (; sliders; sliders &= sliders - 1) {
        int slot = LowestSlot(sliders);
        int d = g_direction[square][pos.pieceSquare[side][slot]];
        bool oldPasses = LetsPass(oldClass, d);
        if (oldPasses != LetsPass(newClass, d)) {
            // The two classes differ here, so if the old one did not let the ray pass the new one
            // does, and the x-ray is added; otherwise it is removed.
            WalkXray(pos, side, slot, square, d, !oldPasses);
        }
    }
}

void ExtendRaysBothSides(SearchPosition &pos, int square, int pieceClass)
{
    for (int side = 0; side < 2; ++side) {
        // The x-ray word includes direct attackers, so this one test finds both sorts of slider.
        if (HasSliders(pos, side, square)) {
            ExtendRaysThroughSquare(pos, side, square, pieceClass);
        }
    }
}

void BlockRaysBothSides(SearchPosition &pos, int square, int pieceClass)
{
    for (int side = 0; side < 2; ++side) {
        if (HasSliders(pos, side, square)) {
            BlockRaysAtSquare(pos, side, square, pieceClass);
        }
    }
}

void UpdateXrayRaysBothSides(SearchPosition &pos, int square, int oldClass, int newClass)
{
    for (int side = 0; side < 2; ++side) {
        if (HasSliders(pos, side, square)) {
            UpdateXrayRays(pos, side, square, oldClass, newClass);
        }
    }
}

namespace {

// Moves king and rook of a castling on the board; both origins are cleared before the
// targets are written, so a target that was the other piece's origin ends up right.
void MoveCastlingPieces(SearchPosition &pos, int side, int kingFrom, int kingTo, int rookFrom, int rookTo)
{
    // Both slot bits are saved first, since the clearing below wipes them.
    uint16_t kingSlotBit = pos.squareSlot[kingFrom];
    uint16_t rookSlotBit = pos.squareSlot[rookFrom];
    pos.board[kingFrom] = kEmpty;
    pos.colour[kingFrom] = kNoColour;
    pos.squareSlot[kingFrom] = 0;
    pos.board[rookFrom] = kEmpty;
    pos.colour[rookFrom] = kNoColour;
    pos.squareSlot[rookFrom] = 0;
    pos.board[kingTo] = kKing;
    pos.colour[kingTo] = uint8_t(side);
    pos.squareSlot[kingTo] = kingSlotBit;
    pos.board[rookTo] = kRook;
    pos.colour[rookTo] = uint8_t(side);
    pos.squareSlot[rookTo] = rookSlotBit;
    pos.pieceSquare[side][LowestSlot(kingSlotBit)] = uint8_t(kingTo);
    pos.pieceSquare[side][LowestSlot(rookSlotBit)] = uint8_t(rookTo);
    uint64_t kingChange = SquareBit(kingFrom) ^ SquareBit(kingTo);
    uint64_t rookChange = SquareBit(rookFrom) ^ SquareBit(rookTo);
    pos.bitboards[side][kKing] ^= kingChange;
    pos.bitboards[side][kRook] ^= rookChange;
    // XOR also copes with swapped squares: for a king f1 to g1 and a rook g1 to f1 the two changes
    // are equal and cancel, and the side's occupied set rightly stays the same.
    pos.bitboards[side][0] ^= kingChange ^ rookChange;
}

void CastlingKeyChange(SearchPosition &pos, int side, int kingFrom, int kingTo, int rookFrom, int rookTo)
{
    pos.key ^= PieceSquareKey(kKing, side, kingFrom) ^ PieceSquareKey(kKing, side, kingTo)
        ^ PieceSquareKey(kRook, side, rookFrom) ^ PieceSquareKey(kRook, side, rookTo);
}

} // namespace

void UpdateCastlingAttacks(SearchPosition &pos, int side, int other, int kingOrigin, int to, bool make)
{
    bool kingSide = to > kingOrigin;
    // From e1 (4) to g1 (6) the rook goes from h1 (7) to f1 (5); to c1 (2) it goes from a1 (0) to
    // d1 (3).
    int rookOrigin = kingSide ? kingOrigin + 3 : kingOrigin - 4;
    int rookDestination = kingSide ? to - 1 : to + 1;
    int kingFrom = make ? kingOrigin : to;
    int kingTo = make ? to : kingOrigin;
    int rookFrom = make ? rookOrigin : rookDestination;
    int rookTo = make ? rookDestination : rookOrigin;

    RemoveKingAttacks(pos, side, kingFrom);
    RemoveSliderAttacks(pos, side, rookFrom);
    if (!make) {
        // Taking back closes the rays through the king's origin while the castled rook is still in
        // place, because the rays were opened against that board.
        BlockRaysBothSides(pos, kingOrigin, 0);
    }
    MoveCastlingPieces(pos, side, kingFrom, kingTo, rookFrom, rookTo);
    if (make) {
        CastlingKeyChange(pos, side, kingFrom, kingTo, rookFrom, rookTo);
        // Only rays along the rank through the king's origin need repair: after e1c1 a rook on h1
        // reaches d1. This follows the piece move, so the ray stops at the rook, and precedes
        // AddRookAttacks, whose own ray would otherwise be extended twice.
        ExtendRaysBothSides(pos, kingOrigin, 0);
    }
    AddKingAttacks(pos, side, kingTo);
    AddRookAttacks(pos, side, rookTo);
    // An enemy may have attacked this square before the rook arrived, with no change to its words.
    // Marking it as gained makes RefreshThreats look at the rook.
    if (pos.attacks[other][rookTo].direct) {
        pos.gained[other] |= SquareBit(rookTo);
    }
}

void UpdateZerez960CastlingAttacks(
    SearchPosition &pos, int side, int other, int kingOrigin, int to, bool make)
{
    int rank = side == kWhite ? 0 : 56;
    bool kingSide = to > kingOrigin;
    int kingDestination = rank + (kingSide ? 6 : 2);
    int rookDestination = rank + (kingSide ? 5 : 3);
    int rookOrigin = to;
    int kingFrom = make ? kingOrigin : kingDestination;
    int kingTo = make ? kingDestination : kingOrigin;
    int rookFrom = make ? rookOrigin : rookDestination;
    int rookTo = make ? rookDestination : rookOrigin;
    int ends[2];
    // The ends enclose the origins and destinations of both pieces. With the king on b1 and the
    // rook on h1, castling king side gives b1 and h1; with the king on g1, the rook's destination
    // f1 is the lower end.
    if (kingSide) {
        ends[0] = kingOrigin < rookDestination ? kingOrigin : rookDestination;
        ends[1] = rookOrigin > kingDestination ? rookOrigin : kingDestination;
    } else {
        ends[0] = kingDestination < rookOrigin ? kingDestination : rookOrigin;
        ends[1] = kingOrigin > rookDestination ? kingOrigin : rookDestination;
    }
    auto isCorner = [](int s) { return s == A1 || s == H1 || s == A8 || s == H8; };

    RemoveKingAttacks(pos, side, kingFrom);
    RemoveSliderAttacks(pos, side, rookFrom);
    // Rays along the first rank enter the span only through its ends: close them there.
    for (int end : ends) {
        // No ray runs on through a corner, and the king lets none pass, so neither needs closing.
        if (isCorner(end) || end == kingFrom) {
            continue;
        }
        if (pos.board[end] != kEmpty) {
            // An occupied end holds the castling rook here. Direct rays stop at it anyway;
            // treating it as a full blocker cuts the x-rays behind it.
            UpdateXrayRaysBothSides(pos, end, kRayClass[kRook], 0);
        } else {
            BlockRaysBothSides(pos, end, 0);
        }
    }
    MoveCastlingPieces(pos, side, kingFrom, kingTo, rookFrom, rookTo);
    if (make) {
        CastlingKeyChange(pos, side, kingFrom, kingTo, rookFrom, rookTo);
    }
    // Open them again for what stands there now.
    for (int end : ends) {
        if (isCorner(end) || end == kingTo) {
            continue;
        }
        if (pos.board[end] != kEmpty) {
            for (int s = 0; s < 2; ++s) {
                if (!HasSliders(pos, s, end)) {
                    continue;
                }
                // The rook lets rooks and queens pass along ranks and files. A queen may also
                // reach the square diagonally, hence the test of d below.
                uint32_t sliders = pos.attacks[s][end].xray & pos.orthogonalSlots[s];
                for (; sliders; sliders &= sliders - 1) {
                    int slot = LowestSlot(sliders);
                    int d = g_direction[end][pos.pieceSquare[s][slot]];
                    if (d < 4) {
                        WalkXray(pos, s, slot, end, d, true);
                    }
                }
            }
        } else {
            ExtendRaysBothSides(pos, end, 0);
        }
    }
    // The two pieces get their attacks last, on the final board, so that the repairs above do not
    // meet their rays.
    AddKingAttacks(pos, side, kingTo);
    AddRookAttacks(pos, side, rookTo);
    if (pos.attacks[other][rookTo].direct) {
        pos.gained[other] |= SquareBit(rookTo);
    }
}

void UpdatePieceThreats(SearchPosition &pos, uint64_t whiteSquares, uint64_t blackSquares)
{
    // The sets and totals of the given pieces are rebuilt in locals and merged once per side.
    uint64_t squares[2] = {whiteSquares, blackSquares};
    for (int side = 0; side < 2; ++side) {
        if (!squares[side]) {
            continue;
        }
        int other = side ^ 1;
        int change = 0;
        uint16_t slots = 0, threatenedSlots = 0, attackedSlots = 0;
        uint64_t threatenedSquares = 0, attackedSquares = 0;
        for (uint64_t m = squares[side]; m; m &= m - 1) {
            int s = LowestSquare(m);
            uint16_t slotBit = pos.squareSlot[s];
            slots |= slotBit;
            // Without branches: whether a piece is attacked, and threatened, varies from piece to piece.
            // The exchange entry of a piece not attacked directly is looked up but not used.
            const AttackEntry &enemy = pos.attacks[other][s];
            const uint64_t attacked = enemy.direct ? ~uint64_t(0) : 0;
            // A positive margin is the threat: what the piece is worth minus the looked-up
            // exchange entry for the x-ray words of attacker and defender.
            const int margin = kExchangeValue[pos.board[s]] - ExchangeEntry(enemy.xray, pos.attacks[side][s].xray);
            const uint64_t threatened = attacked & (uint64_t(0) - (margin > 0));
            const int threat = int(margin & threatened);
            threatenedSlots |= uint16_t(slotBit & threatened);
            threatenedSquares |= SquareBit(s) & threatened;
            attackedSlots |= uint16_t(slotBit & attacked);
            attackedSquares |= SquareBit(s) & attacked;
            // Only the difference counts: a threat that goes from 3 to 5 adds 2 here and 16 to the
            // total.
            change += threat - pos.threatValue[s];
            pos.threatValue[s] = uint8_t(threat);
        }
        pos.threatTotal[side] = uint16_t(pos.threatTotal[side] + 8 * change);
        pos.threatenedSlots[side] = uint16_t((pos.threatenedSlots[side] & ~slots) | threatenedSlots);
        pos.attackedSlots[side] = uint16_t((pos.attackedSlots[side] & ~slots) | attackedSlots);
        // Both sides share this set, so only the bits of the squares examined are replaced.
        pos.threatenedSquares = (pos.threatenedSquares & ~squares[side]) | threatenedSquares;
        pos.attackedSquares = (pos.attackedSquares & ~squares[side]) | attackedSquares;
    }
}

void RefreshThreats(SearchPosition &pos)
{
    uint64_t threatened = pos.threatenedSquares;
    uint64_t attacked = pos.attackedSquares;
    uint64_t changed[2];
    for (int side = 0; side < 2; ++side) {
        int other = side ^ 1;
        // Any change in enemy attacks may matter. A new defender can only help a piece already
        // threatened, and a lost one only hurt a piece that is attacked. Run this after the move's
        // attack and board updates; gained and lost are read but not cleared here.
        changed[side] = (pos.gained[other] | pos.lost[other] | (threatened & pos.gained[side])
                            | (attacked & pos.lost[side]))
            & pos.bitboards[side][0] & ~pos.bitboards[side][kKing];
    }
    if (changed[0] | changed[1]) {
        UpdatePieceThreats(pos, changed[0], changed[1]);
    }
}

} // namespace engine

// Set-up builds every incremental field from the board once; the game record keeps the
// moves of the game for repetition detection, time management, learning and the game file.
#include "setup.h"

#include <cstring>

#include "attackwords.h"
#include "keys.h"
#include "makemove.h"
#include "state.h"
#include "tables.h"

namespace engine {

namespace {

// Returns the lowest slot from first upward whose bit is clear in used, or -1 when none is left.
// With used = 0b0111 and first = 1 the answer is 3.
int LowestFreeSlot(uint32_t used, int first)
{
    for (int slot = first; slot < kSlotCount; ++slot) {
        if (!(used & (1u << slot))) {
            return slot;
        }
    }
    return -1;
}

// Slots follow piece value, so that the cheapest attacker of a square is its highest slot bit.
int AssignSlot(uint32_t used, int kind, int square)
{
    // The caller passes one side's used mask and sets the returned slot's bit itself before asking
    // again; nothing is reserved here. The result is -1 only when the side has no slot left that
    // this kind may take.
    auto isFree = [used](int slot) { return !(used & (1u << slot)); };
    int preferred[2] = {-1, -1};
    switch (kind) {
    case kKing:
        preferred[0] = kKingSlot;
        break;
    case kQueen:
        preferred[0] = kQueenSlot;
        break;
    case kRook:
        preferred[0] = kRookSlotA;
        preferred[1] = kRookSlotB;
        break;
    case kKnight:
        preferred[0] = kKnightSlotA;
        preferred[1] = kKnightSlotB;
        break;
    case kBishop:
        preferred[0] = SquareColour(square) ? kDarkBishopSlot : kLightBishopSlot;
        break;
    case kPawn:
        // Pawns fill from the top slot downward while surplus pieces below fill upward from
        // kFirstPawnSlot, so the two meet only when the range between them is full.
        for (int slot = kSlotCount - 1; slot >= 0; --slot) {
            if (isFree(slot)) {
                return slot;
            }
        }
        return -1;
    }
    for (int slot : preferred) {
        if (slot >= 0 && isFree(slot)) {
            return slot;
        }
    }
    // A third knight or a second queen, as after a promotion, finds its own slots taken and
    // borrows the lowest free pawn slot.
    int slot = LowestFreeSlot(used, kFirstPawnSlot);
    if (slot >= 0) {
        return slot;
    }
    // The slot of the opposite square colour is used only once the pawn slots have run out. A
    // second dark-squared bishop therefore goes to a pawn slot first, and a bishop slot keeps
    // telling the colour of its squares for as long as possible.
    if (kind == kBishop) {
        int other = SquareColour(square) ? kLightBishopSlot : kDarkBishopSlot;
        if (isFree(other)) {
            return other;
        }
    }
    return LowestFreeSlot(used, 0);
}

// A castling right is kept only when its king and rook stand where castling needs them.
bool CastlingRightPossible(const SearchPosition &pos, int right, bool zerez960)
{
    // Rights are numbered 0 and 1 for White's king and queen side, 2 and 3 for Black's. Right 3
    // gives side 1 and queen side, so king and rook must both stand on rank 7. The squares come
    // from g_castling, which must be filled before this is called.
    int side = right >> 1;
    bool kingSide = (right & 1) == 0;
    int rank = side == kWhite ? 0 : 7;
    int king = g_castling.kingSquare[side];
    int rook = g_castling.rookSquare[right];
    if (king == kNoSquare || RankOf(king) != rank || RankOf(rook) != rank) {
        return false;
    }
    if (pos.board[rook] != kRook || pos.colour[rook] != side) {
        return false;
    }
    // Outside Zerez960 only a king on the e-file (4) with a rook on the h-file (7) or a-file (0)
    // qualifies.
    if (!zerez960) {
        return FileOf(king) == 4 && FileOf(rook) == (kingSide ? 7 : 0);
    }
    // In Zerez960 the files are free; the rook only has to stand on the proper side of its king,
    // and on a shared rank comparing square numbers compares files.
    return kingSide ? rook > king : rook < king;
}

} // namespace

// Squares run from a1 = 0 to h8 = 63, eight to a rank, so White fills 0 to 15 and Black 48 to 63.
// Only board and colour are written; BuildPosition derives the rest.
void WriteStartPosition(SearchPosition &pos)
{
    static const uint8_t backRank[8] = {kRook, kKnight, kBishop, kQueen, kKing, kBishop, kKnight, kRook};
    for (int s = 0; s < 64; ++s) {
        pos.board[s] = kEmpty;
        pos.colour[s] = kNoColour;
    }
    for (int f = 0; f < 8; ++f) {
        pos.board[f] = backRank[f];
        pos.colour[f] = kWhite;
        pos.board[8 + f] = kPawn;
        pos.colour[8 + f] = kWhite;
        pos.board[48 + f] = kPawn;
        pos.colour[48 + f] = kBlack;
        pos.board[56 + f] = backRank[f];
        pos.colour[56 + f] = kBlack;
    }
}

// Takes board and colour as input and derives everything else, in an order that matters: castling
// squares, then slots, then attacks, then the rights, en passant and check tests that read them.
// Returns 1 only if both kings are present and the side to move does not already attack the enemy
// king. After a 0 the position may be only partly filled.
int BuildPosition(SearchPosition &pos, int side, uint32_t flags)
{
    pos.sameAsKept = nullptr;
    // A side above 1 asks for the normal starting position; the board passed in is overwritten
    // and, of the flags, only the choice of Zerez960 survives.
    if (side > 1) {
        WriteStartPosition(pos);
        side = kWhite;
        const bool zerez960Start = flags >= kSetupZerez960;
        flags = kSetupWhiteKingSide | kSetupWhiteQueenSide | kSetupBlackKingSide | kSetupBlackQueenSide;
        if (zerez960Start) {
            // Each rook field needs its valid bit, because file 0 without it could not be told
            // from a field left empty.
            flags |= ((kSetupRookFileValid | 7) << kSetupWhiteKingRookShift)
                | ((kSetupRookFileValid | 0) << kSetupWhiteQueenRookShift)
                | ((kSetupRookFileValid | 7) << kSetupBlackKingRookShift)
                | ((kSetupRookFileValid | 0) << kSetupBlackQueenRookShift);
        }
    }
    pos.sideToMove = uint8_t(side);
    pos.castling = 0;
    pos.enPassant = 0;
    pos.key = 0;
    pos.pawnKey = 0;
    // An empty slot must read as kNoSquare, since zero would mean a piece on a1. The loops below
    // rely on this to skip unused slots.
    memset(pos.pieceSquare, kNoSquare, sizeof pos.pieceSquare);
    memset(pos.squareSlot, 0, sizeof pos.squareSlot);
    memset(pos.pawnFileBytes, 0, sizeof pos.pawnFileBytes);
    memset(pos.bitboards, 0, sizeof pos.bitboards);
    for (int s = 0; s < 2; ++s) {
        pos.slotsInUse[s] = 0;
        pos.valueSum[s] = 0;
        pos.materialCode[s] = 0;
        pos.signature[s] = 0;
        pos.pawnSlots[s] = pos.knightSlots[s] = pos.bishopSlots[s] = 0;
        pos.rookSlots[s] = pos.queenSlots[s] = 0;
        pos.diagonalSlots[s] = pos.orthogonalSlots[s] = pos.sliderSlots[s] = 0;
        pos.threatTotal[s] = pos.prevThreatTotal[s] = 0;
        pos.threatenedSlots[s] = pos.attackedSlots[s] = 0;
        pos.gained[s] = pos.lost[s] = 0;
        pos.threatChange[s] = 0;
    }

    g_castling.rookSquare[0] = H1;
    g_castling.rookSquare[1] = A1;
    g_castling.rookSquare[2] = H8;
    g_castling.rookSquare[3] = A8;
    const bool zerez960 = flags >= kSetupZerez960;
    if (zerez960) {
        static const int shifts[4] = {kSetupWhiteKingRookShift, kSetupWhiteQueenRookShift,
            kSetupBlackKingRookShift, kSetupBlackQueenRookShift};
        for (int right = 0; right < 4; ++right) {
            // A field holds the file in its low three bits beside the valid bit. For right 2 with
            // file 5 the rook square becomes 56 + 5 = 61, which is f8. A field that is not valid
            // leaves the corner square set above.
            uint32_t field = (flags >> shifts[right]) & 15;
            if (field & kSetupRookFileValid) {
                g_castling.rookSquare[right] = uint8_t((right < 2 ? 0 : 56) + (field & 7));
            }
        }
        g_optionBits[0] |= kOptionZerez960;
        g_optionBits[1] |= kOptionZerez960;
    } else {
        // The option is cleared as well as set, so a normal position set up after a Zerez960 one
        // does not inherit its rules.
        g_optionBits[0] &= ~kOptionZerez960;
        g_optionBits[1] &= ~kOptionZerez960;
    }

    // A king that is never found stays kNoSquare, which makes CastlingRightPossible refuse both
    // rights of that side.
    g_castling.kingSquare[0] = g_castling.kingSquare[1] = kNoSquare;
    for (int s = 0; s < 64; ++s) {
        int kind = pos.board[s];
        if (kind == kEmpty) {
            pos.colour[s] = kNoColour;
            continue;
        }
        int colour = pos.colour[s];
        int slot = AssignSlot(pos.slotsInUse[colour], kind, s);
        // The side has more pieces than slots, so the position is rejected before any attacks are
        // built.
        if (slot < 0) {
            return 0;
        }
        uint16_t slotBit = uint16_t(1u << slot);
        pos.slotsInUse[colour] |= slotBit;
        pos.squareSlot[s] = slotBit;
        pos.pieceSquare[colour][slot] = uint8_t(s);
        // Index 0 holds all pieces of the colour; the piece kinds index the other boards.
        pos.bitboards[colour][0] |= SquareBit(s);
        pos.bitboards[colour][kind] |= SquareBit(s);
        pos.key ^= PieceSquareKey(kind, colour, s);
        if (kind == kPawn) {
            pos.pawnKey ^= PieceSquareKey(kind, colour, s);
        }
        if (kind == kKing) {
            g_castling.kingSquare[colour] = uint8_t(s);
        }
    }

    for (int colour = 0; colour < 2; ++colour) {
        // Slot 0 is left out. Its bit is the one ApplyGameMove takes for the king, so the king
        // adds nothing to the value sum, material code or signature.
        for (int slot = kSlotCount - 1; slot > 0; --slot) {
            int s = pos.pieceSquare[colour][slot];
            if (s == kNoSquare) {
                continue;
            }
            int kind = pos.board[s];
            uint16_t slotBit = uint16_t(1u << slot);
            pos.valueSum[colour] += g_pieceValue[kind];
            pos.materialCode[colour] = uint16_t(pos.materialCode[colour] + MaterialCodeIncrement(kind, s));
            pos.signature[colour] += kSignatureIncrement[kind];
            switch (kind) {
            case kPawn:
                pos.pawnSlots[colour] |= slotBit;
                // Each file has one byte with a bit per rank: a pawn on e4 sets bit 3 (value 8) in
                // the byte of file 4.
                PawnFiles(pos, colour)[FileOf(s)] |= uint8_t(1 << RankOf(s));
                break;
            case kKnight:
                pos.knightSlots[colour] |= slotBit;
                break;
            case kBishop:
                pos.bishopSlots[colour] |= slotBit;
                pos.diagonalSlots[colour] |= slotBit;
                break;
            case kRook:
                pos.rookSlots[colour] |= slotBit;
                pos.orthogonalSlots[colour] |= slotBit;
                break;
            case kQueen:
                pos.queenSlots[colour] |= slotBit;
                pos.diagonalSlots[colour] |= slotBit;
                pos.orthogonalSlots[colour] |= slotBit;
                break;
            }
            if (kind >= kBishop && kind <= kQueen) {
                pos.sliderSlots[colour] |= slotBit;
            }
        }
        // Added after the slot loop, when the masks of this side are complete.
        pos.materialCode[colour] = uint16_t(pos.materialCode[colour] + UnusualMaterialFlags(pos, colour));
    }

    memset(pos.attacks, 0, sizeof pos.attacks);
    memset(pos.slotAttacks, 0, sizeof pos.slotAttacks);
    memset(pos.slotXrays, 0, sizeof pos.slotXrays);
    memset(pos.threatValue, 0, sizeof pos.threatValue);
    pos.threatenedSquares = 0;
    pos.attackedSquares = 0;
    for (int colour = 0; colour < 2; ++colour) {
        for (int slot = 0; slot < kSlotCount; ++slot) {
            int s = pos.pieceSquare[colour][slot];
            if (s != kNoSquare) {
                AddAttacks(pos, colour, s);
            }
        }
    }
    uint64_t pieces[2];
    for (int colour = 0; colour < 2; ++colour) {
        // Kings are left out of the sets handed to the threat update.
        pieces[colour] = pos.bitboards[colour][0] & ~pos.bitboards[colour][kKing];
    }
    UpdatePieceThreats(pos, pieces[0], pieces[1]);
    // Cleared once more after the attack and threat passes, so that building the position does not
    // count as a gain or loss of a move.
    pos.gained[0] = pos.gained[1] = 0;
    pos.lost[0] = pos.lost[1] = 0;

    memset(g_castling.mask, 0, sizeof g_castling.mask);
    static const uint32_t rightFlags[4]
        = {kSetupWhiteKingSide, kSetupWhiteQueenSide, kSetupBlackKingSide, kSetupBlackQueenSide};
    for (int right = 0; right < 4; ++right) {
        // The mask ties each square to the rights that depend on it. In normal chess with all
        // rights, h1 gets 1, a1 gets 2 and e1 gets both, 3.
        if ((flags & rightFlags[right]) && CastlingRightPossible(pos, right, zerez960)) {
            pos.castling |= uint8_t(1 << right);
            g_castling.mask[g_castling.rookSquare[right]] |= uint8_t(1 << right);
            g_castling.mask[g_castling.kingSquare[right >> 1]] |= uint8_t(1 << right);
        } else {
            // The key takes a term for each missing right, not for each one held, so a position
            // with all four rights has no castling term. Any code that drops a right must XOR the
            // same key.
            pos.key ^= kCastlingRightKeys[right];
        }
    }

    if (flags & kSetupEnPassantGiven) {
        int square = flags & kSetupEnPassantMask;
        // The square is kept only if a pawn of the side to move attacks it. Otherwise the position
        // gets the same key as one without en passant, as repetition detection and the hash table
        // need.
        if (pos.attacks[side][square].direct & kAttackPawnMask) {
            pos.enPassant = uint8_t(square);
            pos.key ^= kEnPassantKeys[square];
        }
    }
    pos.reversible = 0;
    pos.ply = 1;
    pos.lastGain = 0;

    int enemy = side ^ 1;
    // Tested before KingSquare is used below, because a missing king would give kNoSquare as an
    // index into the attack table.
    if (pos.pieceSquare[enemy][kKingSlot] == kNoSquare || pos.pieceSquare[side][kKingSlot] == kNoSquare) {
        return 0;
    }
    return pos.attacks[side][KingSquare(pos, enemy)].direct == 0;
}

// Resets the root block and the game record, then builds the position from the root board. Entry 0
// of the record stands for the starting position, and moves are stored from entry 1 on.
int SetupPosition(int side, uint32_t flags)
{
    PositionBlock *block = g_rootBlock;
    SearchPosition &pos = block->pos;
    for (int ply = 0; ply < kMaxPly + 2; ++ply) {
        block->listStart[ply] = block->moves;
    }
    // The first two undo records are zeroed, so reading the current or the preceding one finds no
    // move and no flags.
    pos.undoTop = &block->undoStack[1];
    memset(&block->undoStack[0], 0, 2 * sizeof(UndoRecord));
    g_game.top = 0;
    memset(&g_game.entries[0], 0, sizeof(GameHistoryEntry));

    int accepted = BuildPosition(pos, side, flags);
    g_game.entries[0].keyLow = uint32_t(pos.key);
    g_game.entries[0].keyHigh = uint32_t(pos.key >> 32);
    g_game.entries[0].prevCastling = pos.castling;
    if (!accepted) {
        return 0;
    }
    // No move led to this position, so a check on the side to move is noted by hand in entry 0.
    if (InCheck(pos)) {
        g_game.entries[0].flags = kUndoGivesCheck;
    }
    g_game.plyCount = 1;
    g_game.enPassant = pos.enPassant;
    g_game.sideToMove = pos.sideToMove;
    return 1;
}

namespace {

void TakeBack(SearchPosition &pos, MoveCode move)
{
    // Only the low 15 bits are compared, so flags above them do not hide a null move.
    if ((move & 0x7fff) == kNullMove) {
        UnmakeNullMove(pos);
    } else {
        UnmakeMove(pos);
    }
}

} // namespace

// Plays one move of the game on the root position and records it. Passing kNoMove replays the
// entry just above the top, such as a move taken back earlier. Side must be the side to move; the
// only rule of chess tested here is that its king is not left attacked. Returns 0 when the record
// is full, there is nothing to replay or the move is refused.
int ApplyGameMove(int side, MoveCode move)
{
    PositionBlock *block = g_rootBlock;
    SearchPosition &pos = block->pos;
    // Each game move starts again at the bottom of the undo stack; the lasting history is in
    // g_game, so a long game does not use up the search's stack.
    pos.undoTop = &block->undoStack[0];
    if (g_game.top + 1 >= kGameRecordSize) {
        return 0;
    }
    GameHistoryEntry &entry = g_game.entries[g_game.top + 1];
    // The entry may still hold a move that can be replayed, so it is copied before being
    // overwritten and put back if the new move turns out to be illegal.
    const GameHistoryEntry saved = entry;
    const bool replay = move == kNoMove;
    if (replay) {
        move = entry.move;
        if (move == kNoMove) {
            return 0;
        }
    }
    const int from = MoveFrom(move);
    const int to = MoveTo(move);
    const bool isNull = (move & 0x7fff) == kNullMove;

    int movedKind = 0;
    if (!replay && !isNull) {
        int kind = pos.board[from];
        movedKind = kind;
        if (kind != kPawn) {
            // Finds other pieces of the same kind that also attack the target, which must be done
            // before the move changes the attack table. With knights on b1 and f3, b1 to d2 adds
            // 8; with knights on b1 and b3 it adds 16 for the shared file. Both can be set. A
            // king's own bit is masked out, leaving nothing.
            uint32_t others = pos.attacks[side][to].direct
                & (kind == kKing ? 1u : uint32_t(KindSlots(pos, side, kind)))
                & ~uint32_t(pos.squareSlot[from]);
            for (; others; others &= others - 1) {
                int square = pos.pieceSquare[side][LowestSlot(others)];
                if (FileOf(square) == FileOf(from)) {
                    movedKind |= 16;
                } else {
                    movedKind |= 8;
                }
            }
        }
    }

    if (isNull) {
        MakeNullMove(pos);
    } else {
        MakeMove(pos, move);
    }
    ++g_game.top;
    if (!replay) {
        const UndoRecord &undo = *pos.undoTop;
        entry.keyLow = uint32_t(undo.key);
        entry.keyHigh = uint32_t(undo.key >> 32);
        entry.move = undo.move;
        entry.capturedSlot = undo.capturedSlot;
        // The move class is removed, and the 16-bit field drops the search's flags from 0x10000
        // upward.
        entry.flags = uint16_t(undo.flags & ~kUndoMoveClassMask);
        entry.kinds = undo.kinds;
        entry.mover = undo.mover;
        entry.prevEnPassant = undo.prevEnPassant;
        entry.prevReversible = undo.prevReversible;
        entry.prevCastling = undo.prevCastling;
        entry.movedKind = uint8_t(movedKind);
        int enemy = side ^ 1;
        if (pos.attacks[side][KingSquare(pos, enemy)].direct) {
            entry.move |= kMoveCheckFlag;
        }
    }
    // Legality is judged after the move is made, from the updated attack table. A refused move is
    // undone in full: position, top and entry return to what they were.
    if (pos.attacks[side ^ 1][KingSquare(pos, side)].direct) {
        TakeBack(pos, move);
        --g_game.top;
        entry = saved;
        return 0;
    }
    if (pos.ply >= kGameCompactPly) {
        // Keeps the reversible moves and the one entry before them, since no earlier position can
        // repeat. With ply 300 and 20 reversible moves, count is 21 and first is 279, so entries
        // 279 to 299 move to 1 to 21, top becomes 21 and ply 22. The ranges may overlap, hence
        // memmove.
        int count = pos.reversible + 1;
        int first = int(pos.ply) - pos.reversible - 1;
        if (first > 1) {
            memmove(&g_game.entries[1], &g_game.entries[first], count * sizeof(GameHistoryEntry));
        }
        g_game.top = count;
        pos.ply = uint32_t(count + 1);
    }
    g_game.plyCount = pos.ply;
    g_game.enPassant = pos.enPassant;
    g_game.sideToMove = uint8_t(side ^ 1);
    return 1;
}

} // namespace engine

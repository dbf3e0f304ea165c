// Make and unmake. Make updates the attack words incrementally (ray repairs, threat bookkeeping);
// it first keeps the board state in its block beside the new undo record, and unmake copies that
// back, which costs less than running the operations of make in reverse.
#include "makemove.h"

#include <cassert>
#include <cstring>

#include "attackwords.h"
#include "evalpawns.h"
#include "keys.h"
#include "state.h"
#include "tables.h"
#include "tt.h"

namespace engine {

namespace {

// Slot subsets of a kind: its own set and the line sets of sliders.
void JoinKindSlots(SearchPosition &pos, int side, int kind, uint16_t slotBit)
{
    // Kings have no kind set here, so a king's slot bit never enters these sets.
    if (kind == kKing) {
        return;
    }
    KindSlots(pos, side, kind) |= slotBit;
    if (kind == kBishop || kind == kQueen) {
        pos.diagonalSlots[side] |= slotBit;
    }
    if (kind == kRook || kind == kQueen) {
        pos.orthogonalSlots[side] |= slotBit;
    }
    if (kind >= kBishop && kind <= kQueen) {
        pos.sliderSlots[side] |= slotBit;
    }
}

void LeaveKindSlots(SearchPosition &pos, int side, int kind, uint16_t slotBit)
{
    if (kind == kKing) {
        return;
    }
    // The bit is cleared from the line sets without asking the kind, as clearing an absent bit
    // changes nothing.
    uint16_t keep = uint16_t(~slotBit);
    KindSlots(pos, side, kind) &= keep;
    pos.diagonalSlots[side] &= keep;
    pos.orthogonalSlots[side] &= keep;
    pos.sliderSlots[side] &= keep;
}

inline void SetSquare(SearchPosition &pos, int square, int kind, int side, uint16_t slotBit)
{
    pos.board[square] = uint8_t(kind);
    pos.colour[square] = uint8_t(side);
    pos.squareSlot[square] = slotBit;
}

inline void ClearSquare(SearchPosition &pos, int square)
{
    pos.board[square] = kEmpty;
    pos.colour[square] = kNoColour;
    pos.squareSlot[square] = 0;
}

inline void TogglePawnFile(SearchPosition &pos, int side, int square)
{
    // One byte per file and one bit per rank: a pawn on e4 is bit 3 of byte 4. Being an
    // exclusive-or, the same call adds or removes a pawn, so it must run exactly once for each
    // change.
    PawnFiles(pos, side)[FileOf(square)] ^= uint8_t(1 << RankOf(square));
}

// Keeps the board state for the move's undo record; after a move taken back from the same record
// (the next move of the same node) the kept state is still the board's, and is not copied again.
inline void SaveBoardState(SearchPosition &pos, const UndoRecord *undo)
{
    PositionBlock *block = BlockOf(&pos);
    BoardState &kept = block->boardBefore[undo - block->undoStack];
    // The copy is skipped only if the last unmake restored from this very record and no state has
    // been copied in the block since. keptCount catches the second case, where the address alone
    // would still match.
    if (pos.sameAsKept != &kept || pos.keptCountThen != block->keptCount) {
        std::memcpy(
            kept.bytes, reinterpret_cast<const unsigned char *>(&pos) + kBoardStateBegin, kBoardStateBytes);
        ++block->keptCount;
    }
    // The move about to be played makes the board differ from the kept state, so the mark is
    // dropped until UnmakeMove sets it again.
    pos.sameAsKept = nullptr;
}

inline void SetUnusualFlags(SearchPosition &pos, int side)
{
    // The low 14 bits hold the code itself and the two above them the flags. The flags are
    // recounted from the bitboards, so those must already show the change.
    pos.materialCode[side] = uint16_t((pos.materialCode[side] & 0x3fff) + UnusualMaterialFlags(pos, side));
}

// Takes the piece on `square` off the enemy's books (its attacks are already removed).
void CapturePiece(SearchPosition &pos, UndoRecord *undo, int enemy, int square, int victim)
{
    // The slot is read while the square still belongs to the victim; the caller overwrites it with
    // SetSquare afterwards.
    uint16_t slotBit = pos.squareSlot[square];
    undo->capturedSlot = slotBit;
    pos.slotsInUse[enemy] &= ~uint32_t(slotBit);
    LeaveKindSlots(pos, enemy, victim, slotBit);
    pos.pieceSquare[enemy][LowestSlot(slotBit)] = kNoSquare;
    pos.bitboards[enemy][victim] ^= SquareBit(square);
    pos.bitboards[enemy][0] ^= SquareBit(square);
    uint64_t key = PieceSquareKey(victim, enemy, square);
    if (victim == kPawn) {
        TogglePawnFile(pos, enemy, square);
        pos.pawnKey ^= key;
    }
    pos.lastGain = int16_t(g_pieceValue[victim]);
    pos.valueSum[enemy] -= g_pieceValue[victim];
    pos.signature[enemy] -= kSignatureIncrement[victim];
    // The increment depends on the square because light and dark bishops have separate places in
    // the code.
    pos.materialCode[enemy] = uint16_t(pos.materialCode[enemy] - MaterialCodeIncrement(victim, square));
    pos.key ^= key;
    // Only knights, bishops and rooks are counted by the flags, so losing a pawn or a queen cannot
    // change them.
    if (victim >= kKnight && victim <= kRook) {
        SetUnusualFlags(pos, enemy);
    }
}

inline int EnPassantVictimSquare(int mover, int to)
{
    // The captured pawn stands one rank behind the target square: White capturing on e6 (44) takes
    // the pawn on e5 (36).
    return mover == kWhite ? to - 8 : to + 8;
}

void MarkAttackedSquare(SearchPosition &pos, int side, int square)
{
    if (pos.attacks[side][square].direct) {
        pos.gained[side] |= SquareBit(square);
    }
}

} // namespace

uint16_t UnusualMaterialFlags(const SearchPosition &pos, int side)
{
    int flags = 0;
    if (PopCount(pos.bitboards[side][kKnight]) >= 3) {
        ++flags;
    }
    if (PopCount(pos.bitboards[side][kRook]) >= 3) {
        ++flags;
    }
    uint64_t bishops = pos.bitboards[side][kBishop];
    if (PopCount(bishops) >= 3) {
        ++flags;
    } else {
        // With at most two bishops only one of these two tests can hold, so the sum never passes 3
        // and 3 * 0x4000 = 0xC000 still fits in 16 bits.
        flags += PopCount(bishops & kLightSquares) >= 2;
        flags += PopCount(bishops & kDarkSquares) >= 2;
    }
    return uint16_t(flags * kMaterialUnusual);
}

namespace {

// The move itself; `fetchEntry` starts the load of the new position's table entry too.
inline __attribute__((always_inline)) int PlayMove(SearchPosition &pos, MoveCode move, bool fetchEntry)
{
    // Counted before legality is known, so moves that leave the king attacked are counted too.
    ++*pos.nodeCounter;
    const int mover = pos.sideToMove;
    const int enemy = mover ^ 1;
    const int from = MoveFrom(move);
    const int to = MoveTo(move);
    const uint16_t kind = MoveKind(move);
    const int piece = pos.board[from];
    // In castling the mover's own rook may stand on `to` in Zerez960 mode; it must not be taken
    // for a victim.
    const int victim = kind == kMoveCastle ? kEmpty : pos.board[to];
    // Both squares matter: a right can go because its king or rook leaves, or because its rook is
    // captured. The mask with pos.castling keeps only rights still held, so no key is toggled for
    // a right already gone.
    const int lostCastling = (g_castling.mask[to] | g_castling.mask[from]) & pos.castling;

    // The table entry and the evaluation cache slot of the position after the move are fetched
    // first, so that their loads overlap the whole of the move: by its key for a plain move or
    // capture, with the en passant square and castling rights the move drops. Castling, promotions
    // and a new en passant square change the key further: fetched again at the end.
    uint64_t expectedKey = pos.key ^ PieceSquareKey(piece, mover, from) ^ PieceSquareKey(piece, mover, to);
    if (victim) {
        expectedKey ^= PieceSquareKey(victim, enemy, to);
    }
    if (pos.enPassant) {
        expectedKey ^= kEnPassantKeys[pos.enPassant];
    }
    if (lostCastling) {
        expectedKey ^= kCastlingSetKeys[lostCastling];
    }
    // The enemy is the side to move after this move; it is passed apart because the key does not
    // contain it.
    tt::PrefetchEvalSlot(enemy, expectedKey);
    if (fetchEntry) {
        tt::PrefetchBucket(enemy, expectedKey);
    }
    // The pawn structure cache slot too, when the move changes the pawns (en passant: at the end).
    uint64_t expectedPawnKey = pos.pawnKey;
    if (piece == kPawn) {
        expectedPawnKey ^= PieceSquareKey(kPawn, mover, from);
        // A promoted pawn leaves the pawn structure, so only its `from` key is toggled.
        if (!IsPromotion(move)) {
            expectedPawnKey ^= PieceSquareKey(kPawn, mover, to);
        }
    }
    if (victim == kPawn) {
        expectedPawnKey ^= PieceSquareKey(kPawn, enemy, to);
    }
    if (expectedPawnKey != pos.pawnKey) {
        __builtin_prefetch(&PawnCacheSlot(expectedPawnKey));
    }

    UndoRecord *undo = ++pos.undoTop;
    assert(undo < BlockOf(&pos)->undoStack + kUndoStackSize);
    undo->key = pos.key;
    undo->flags = kUndoPushed;
    undo->move = move & 0x7fff;
    undo->capturedSlot = 0;
    undo->mover = uint8_t(mover);
    undo->prevEnPassant = pos.enPassant;
    undo->prevReversible = pos.reversible;
    undo->prevCastling = pos.castling;
    undo->storedMove = 0;
    ++pos.ply;
    // The copy must be taken before the board, attack and material changes below, because
    // UnmakeMove restores from it.
    SaveBoardState(pos, undo);

    // Zero stands for no en passant square, which works because a1 can never be one. The old
    // square is dropped on every move; only a double step sets a new one.
    if (pos.enPassant) {
        pos.key ^= kEnPassantKeys[pos.enPassant];
        pos.enPassant = 0;
    }
    // Counted up for every move first; the pawn and capture paths below set it back to 0. Castling
    // leaves it counting.
    ++pos.reversible;
    pos.gained[0] = pos.gained[1] = 0;
    pos.lost[0] = pos.lost[1] = 0;
    pos.prevThreatTotal[0] = pos.threatTotal[0];
    pos.prevThreatTotal[1] = pos.threatTotal[1];

    // The moving kind is in the high four bits and the victim in the low four. For en passant the
    // low part stays empty, because nothing stands on `to`.
    undo->kinds = uint8_t(piece * 16 + victim);
    // Six kinds of 64 squares make 384 entries a side, so the index runs from 0 to 63 + 64 * 5 +
    // 384 = 767. A promotion is filed under the pawn.
    undo->historyIndex = uint16_t(to + 64 * (piece - 1) + 384 * mover);

    if (lostCastling) {
        pos.key ^= kCastlingSetKeys[lostCastling];
        pos.castling = uint8_t(pos.castling & ~lostCastling);
    }

    // Read before ClearSquare wipes it; the piece keeps its slot when it moves, and even when it
    // promotes.
    const uint16_t slotBit = pos.squareSlot[from];
    const int slot = LowestSlot(slotBit);

    // This branch touches neither board nor bitboards itself and leaves that to the castling
    // functions, which get both sides and both squares.
    if (kind == kMoveCastle) {
        if (Zerez960Mode()) {
            UpdateZerez960CastlingAttacks(pos, mover, enemy, from, to, true);
        } else {
            UpdateCastlingAttacks(pos, mover, enemy, from, to, true);
        }
        pos.lastGain = 64;
    } else if (piece == kPawn && IsPromotion(move)) {
        const int newKind = PromotionKind(move);
        const int newClass = kRayClass[newKind];
        RemovePawnAttacks(pos, mover, from);
        pos.reversible = 0;
        if (victim) {
            RemoveAttacks(pos, enemy, to);
            // `to` is occupied before and after a capture, so rays stop there either way. Only
            // what passes through it depends on the occupant's ray class, and equal classes need
            // no repair.
            if (kRayClass[victim] != newClass) {
                UpdateXrayRaysBothSides(pos, to, kRayClass[victim], newClass);
            }
            CapturePiece(pos, undo, enemy, to, victim);
        } else {
            pos.lastGain = 0;
            // A quiet move fills an empty square, so rays that ran across `to` are cut there, with
            // regard to the new piece's class.
            BlockRaysBothSides(pos, to, newClass);
        }
        SetSquare(pos, to, newKind, mover, slotBit);
        ClearSquare(pos, from);
        pos.pieceSquare[mover][slot] = uint8_t(to);
        pos.bitboards[mover][kPawn] ^= SquareBit(from);
        pos.bitboards[mover][newKind] ^= SquareBit(to);
        pos.bitboards[mover][0] ^= SquareBit(from) | SquareBit(to);
        TogglePawnFile(pos, mover, from);
        pos.valueSum[mover] += kPromotionValue[newKind];
        // The final 1 is the pawn leaving the code as the new piece joins it.
        pos.materialCode[mover] = uint16_t(pos.materialCode[mover] + MaterialCodeIncrement(newKind, to) - 1);
        pos.signature[mover] += kSignatureIncrement[newKind] - kSignatureIncrement[kPawn];
        LeaveKindSlots(pos, mover, kPawn, slotBit);
        JoinKindSlots(pos, mover, newKind, slotBit);
        // The flags do not count queens, so only an underpromotion can change them.
        if (newKind != kQueen) {
            SetUnusualFlags(pos, mover);
        } else {
            // Added to what a capture on `to` already gained; an underpromotion adds nothing here.
            pos.lastGain = int16_t(pos.lastGain + 1120);
        }
        uint64_t pawnKey = PieceSquareKey(kPawn, mover, from);
        pos.key ^= pawnKey ^ PieceSquareKey(newKind, mover, to);
        pos.pawnKey ^= pawnKey;
        // `from` is already empty on the board and in the bitboards, so rays can run on through
        // it. The new piece's own attacks come last and see the vacated square too.
        ExtendRaysBothSides(pos, from, 0);
        AddAttacks(pos, mover, to);
    } else if (piece == kPawn) {
        RemovePawnAttacks(pos, mover, from);
        pos.reversible = 0;
        if (victim) {
            RemoveAttacks(pos, enemy, to);
            if (kRayClass[victim]) {
                UpdateXrayRaysBothSides(pos, to, kRayClass[victim], 0);
            }
            CapturePiece(pos, undo, enemy, to, victim);
        } else {
            pos.lastGain = 0;
            BlockRaysBothSides(pos, to, 0);
        }
        // The board and the bitboards agree at every ray repair.
        SetSquare(pos, to, kPawn, mover, slotBit);
        // Only `to` is entered here. The pawn stays on `from` in both the board and the bitboards
        // until the en passant repair is over, so the two never disagree in between.
        pos.bitboards[mover][kPawn] ^= SquareBit(to);
        pos.bitboards[mover][0] ^= SquareBit(to);
        // `to` was empty, so CapturePiece has not run; the same bookkeeping is done here for the
        // pawn beside the mover, and its square is really vacated, hence the rays extended through
        // it.
        if (kind == kMoveEnPassant) {
            const int square = EnPassantVictimSquare(mover, to);
            const uint16_t victimBit = pos.squareSlot[square];
            RemovePawnAttacks(pos, enemy, square);
            undo->capturedSlot = victimBit;
            pos.slotsInUse[enemy] &= ~uint32_t(victimBit);
            LeaveKindSlots(pos, enemy, kPawn, victimBit);
            pos.pieceSquare[enemy][LowestSlot(victimBit)] = kNoSquare;
            ClearSquare(pos, square);
            pos.bitboards[enemy][kPawn] ^= SquareBit(square);
            pos.bitboards[enemy][0] ^= SquareBit(square);
            ExtendRaysBothSides(pos, square, 0);
            TogglePawnFile(pos, enemy, square);
            pos.valueSum[enemy] -= 128;
            pos.signature[enemy] -= kSignatureIncrement[kPawn];
            pos.materialCode[enemy] = uint16_t(pos.materialCode[enemy] - 1);
            uint64_t key = PieceSquareKey(kPawn, enemy, square);
            pos.key ^= key;
            pos.pawnKey ^= key;
            pos.lastGain = 128;
        }
        pos.pieceSquare[mover][slot] = uint8_t(to);
        ClearSquare(pos, from);
        pos.bitboards[mover][kPawn] ^= SquareBit(from);
        pos.bitboards[mover][0] ^= SquareBit(from);
        TogglePawnFile(pos, mover, from);
        TogglePawnFile(pos, mover, to);
        // A difference of 16 is a double step: e2 (12) to e4 (28) passes e3, (12 + 28) / 2 = 20.
        if (to - from == 16 || from - to == 16) {
            int passed = (from + to) / 2;
            // The square is recorded only if an enemy pawn attacks it, so a double step nobody can
            // answer gives the same key as the position without it. A pin on the capturing pawn is
            // not considered.
            if (pos.attacks[enemy][passed].direct & kAttackPawnMask) {
                pos.enPassant = uint8_t(passed);
                pos.key ^= kEnPassantKeys[passed];
            }
        }
        uint64_t key = PieceSquareKey(kPawn, mover, from) ^ PieceSquareKey(kPawn, mover, to);
        pos.key ^= key;
        pos.pawnKey ^= key;
        ExtendRaysBothSides(pos, from, 0);
        AddPawnAttacks(pos, mover, to);
    } else {
        const int pieceClass = kRayClass[piece];
        // The attacks are removed while the piece still stands on `from` and before any ray
        // changes, so they are taken off as they were put on.
        RemoveAttacks(pos, mover, from);
        if (victim) {
            RemoveAttacks(pos, enemy, to);
            if (kRayClass[victim] != pieceClass) {
                UpdateXrayRaysBothSides(pos, to, kRayClass[victim], pieceClass);
            }
            CapturePiece(pos, undo, enemy, to, victim);
            // Among piece moves only a capture is irreversible for this counter; losing castling
            // rights does not reset it.
            pos.reversible = 0;
        } else {
            pos.lastGain = 0;
            BlockRaysBothSides(pos, to, pieceClass);
        }
        SetSquare(pos, to, piece, mover, slotBit);
        ClearSquare(pos, from);
        pos.pieceSquare[mover][slot] = uint8_t(to);
        pos.bitboards[mover][piece] ^= SquareBit(from) | SquareBit(to);
        pos.bitboards[mover][0] ^= SquareBit(from) | SquareBit(to);
        pos.key ^= PieceSquareKey(piece, mover, from) ^ PieceSquareKey(piece, mover, to);
        ExtendRaysBothSides(pos, from, pieceClass);
        AddAttacks(pos, mover, to);
    }

    if (kind != kMoveCastle) {
        // The occupant of `to` is new, so an enemy attack on it counts as gained even where the
        // attack itself did not change. This waits until all ray repairs are done.
        MarkAttackedSquare(pos, enemy, to);
    }
    // Asked of the finished attack words, so discovered checks are found as well as direct ones.
    if (pos.attacks[mover][KingSquare(pos, enemy)].direct) {
        undo->flags |= kUndoGivesCheck;
    }
    RefreshThreats(pos);
    // Index 0 is the side about to move and index 1 the side that just moved, not White and Black.
    // Both are measured against the totals saved before the move.
    pos.threatChange[0] = int16_t(pos.threatTotal[enemy] - pos.prevThreatTotal[enemy]);
    pos.threatChange[1] = int16_t(pos.threatTotal[mover] - pos.prevThreatTotal[mover]);
    pos.sideToMove = uint8_t(enemy);
    if (pos.pawnKey != expectedPawnKey) {
        __builtin_prefetch(&PawnCacheSlot(pos.pawnKey));
    }
    // Differs after castling, promotion, en passant or a new en passant square; the early fetch
    // was then for another slot.
    if (pos.key != expectedKey) {
        tt::PrefetchEvalSlot(enemy, pos.key);
        if (fetchEntry) {
            tt::PrefetchBucket(enemy, pos.key);
        }
    }
    // sideToMove has already changed, but `mover` still names the side that played. A 0 leaves the
    // move on the board for the caller to take back.
    return pos.attacks[enemy][KingSquare(pos, mover)].direct == 0;
}

} // namespace

int MakeMove(SearchPosition &pos, MoveCode move)
{
    return PlayMove(pos, move, true);
}

int MakeMoveWithoutProbe(SearchPosition &pos, MoveCode move)
{
    return PlayMove(pos, move, false);
}

void UnmakeMove(SearchPosition &pos)
{
    // Every incremental field of the board state is back where it was before the move; the
    // fields that describe the last move made are left as they are.
    UndoRecord *undo = pos.undoTop;
    PositionBlock *block = BlockOf(&pos);
    const BoardState &kept = block->boardBefore[undo - block->undoStack];
    std::memcpy(reinterpret_cast<unsigned char *>(&pos) + kBoardStateBegin, kept.bytes, kBoardStateBytes);
    // Board and kept copy are equal again, so the next move made from this node can skip its copy
    // in SaveBoardState.
    pos.sameAsKept = &kept;
    pos.keptCountThen = block->keptCount;
    // These fields come from the undo record, which PlayMove filled before changing them.
    pos.sideToMove = undo->mover;
    pos.key = undo->key;
    pos.enPassant = undo->prevEnPassant;
    pos.reversible = undo->prevReversible;
    pos.castling = undo->prevCastling;
    --pos.ply;
    --pos.undoTop;
}

// No board state is kept for a null move, so it must be taken back with UnmakeNullMove; UnmakeMove
// would copy back whatever that record last held.
void MakeNullMove(SearchPosition &pos)
{
    ++*pos.nodeCounter;
    UndoRecord *undo = ++pos.undoTop;
    assert(undo < BlockOf(&pos)->undoStack + kUndoStackSize);
    undo->key = pos.key;
    undo->flags = kUndoPushed;
    undo->move = kNullMove;
    undo->capturedSlot = 0;
    undo->kinds = 0;
    undo->mover = pos.sideToMove;
    undo->prevEnPassant = pos.enPassant;
    undo->historyIndex = 0;
    undo->prevReversible = pos.reversible;
    undo->prevCastling = pos.castling;
    undo->storedMove = 0;
    ++pos.ply;
    // The count restarts after a pass; the old value waits in the undo record.
    pos.reversible = 0;
    if (pos.enPassant) {
        pos.key ^= kEnPassantKeys[pos.enPassant];
        pos.enPassant = 0;
    }
    pos.threatChange[0] = pos.threatChange[1] = 0;
    // No piece has moved and the side is not in the key, so the key changes only when an en
    // passant square is dropped.
    pos.sideToMove ^= 1;
    tt::PrefetchBucket(pos.sideToMove, pos.key);
    tt::PrefetchEvalSlot(pos.sideToMove, pos.key);
}

void UnmakeNullMove(SearchPosition &pos)
{
    // Castling rights need no restoring, because passing never changes them.
    UndoRecord *undo = pos.undoTop;
    pos.sideToMove ^= 1;
    pos.enPassant = undo->prevEnPassant;
    pos.reversible = undo->prevReversible;
    pos.key = undo->key;
    --pos.undoTop;
    --pos.ply;
}

} // namespace engine

// Attack tests, castling paths, move completion, make and unmake.
#include "board.h"

#include "attacks.h"
#include "boardstored.h"
#include "positionkeys.h"

using namespace SliderAttacks;

// Returns the attackers of both colours; callers mask with one side. Pawns are looked up in
// reverse: the squares a white pawn on this square would attack are those from which a black pawn
// attacks it. The occupancy affects the sliders' rays alone, so a caller can test an imagined
// position, but a piece taken out of it is still reported if it stands in the piece bitboards.
quint64 Board::attackersTo(int square, quint64 occupancy) const
{
    return (g_bbPawnAttacks[White][square] & bbBlack & bbPawns)
        | (g_bbPawnAttacks[Black][square] & bbWhite & bbPawns) | (g_bbKnightAttacks[square] & bbKnights)
        | (g_bbKingAttacks[square] & bbKings) | (bishop(square, occupancy) & (bbBishops | bbQueens))
        | (rook(square, occupancy) & (bbRooks | bbQueens));
}

// An off-board square counts as not attacked. The tests return at the first hit, with the plain
// table lookups first.
bool Board::isUnderAttack(Color attacker, int square) const
{
    if (square < 0 || square > 63 || attacker > Black)
        return false;
    const quint64 them = bb[attacker];
    if (g_bbPawnAttacks[attacker ^ 1][square] & them & bbPawns)
        return true;
    if (g_bbKnightAttacks[square] & them & bbKnights)
        return true;
    if (g_bbKingAttacks[square] & them & bbKings)
        return true;
    const quint64 occ = bbWhite | bbBlack;
    const quint64 diagonal = them & (bbBishops | bbQueens);
    // The empty-board rays come first, so the lookup with blockers is made only when a suitable
    // slider stands on a matching line.
    if ((g_bbBishopAttacks[square] & diagonal) && (bishop(square, occ) & diagonal))
        return true;
    const quint64 straight = them & (bbRooks | bbQueens);
    return (g_bbRookAttacks[square] & straight) && (rook(square, occ) & straight);
}

// A slider standing behind another piece on the same line is not counted, because the rays stop at
// the first blocker.
int Board::countAttacksOn(Color attacker, int square) const
{
    if (square < 0 || square > 63 || attacker > Black)
        return 0;
    return popCount(attackersTo(square, occupied()) & bb[attacker]);
}

// Tests the squares between and the king's way only. The castling right, the king's presence and a
// check on its starting square are left to the caller.
bool Board::castlingPathClear(Color c, bool kingSide) const
{
    const int k = kingOrigin[c];
    const int back = c == White ? 0 : 56;
    const Color them = oppositeColor(c);
    const int file = k & 7;
    if (kingSide) {
        const int rookSq = kingRookOrigin[c];
        // A king already on the g-file does not move, so just the rook's landing square on the
        // f-file has to be free.
        if (file >= 6)
            return squares[back + 5] == Empty;
        // From e1 this visits f1 and g1. The castling rook itself may stand on the way, as it
        // moves too, but the square it stands on must still be unattacked if the king crosses it.
        for (int s = k + 1; s <= back + 6; ++s)
            if ((squares[s] != Empty && s != rookSq) || isUnderAttack(them, s))
                return false;
        return true;
    }
    const int rookSq = queenRookOrigin[c];
    // From b1 the king goes to c1 and the rook to d1, so both must be empty, and c1 must be
    // unattacked as well.
    if (file == 1)
        return squares[back + 2] == Empty && squares[back + 3] == Empty && !isUnderAttack(them, back + 2);
    if (file == 2 || file == 0) {
        if (squares[back + 3] != Empty)
            return false;
    } else {
        // From e1 this visits d1 and c1, the squares the king crosses or lands on.
        for (int s = k - 1; s >= back + 2; --s)
            if ((squares[s] != Empty && s != rookSq) || isUnderAttack(them, s))
                return false;
    }
    // A rook starting in the corner also passes the b-file. That square has to be empty but may be
    // attacked, because the king does not cross it.
    return rookSq != back || squares[back + 1] == Empty;
}

// Asks about a king on kingSq by changing the origin in a copy. The pieces on the board stay where
// they are, and neither the castling right nor a check on kingSq is looked at. The three methods
// below work the same way.
bool Board::canWhiteCastleKingside(int kingSq) const
{
    Board b(*this);
    b.kingOrigin[White] = (unsigned char)kingSq;
    return b.castlingPathClear(White, true);
}

bool Board::canWhiteCastleQueenside(int kingSq) const
{
    Board b(*this);
    b.kingOrigin[White] = (unsigned char)kingSq;
    return b.castlingPathClear(White, false);
}

bool Board::canBlackCastleKingside(int kingSq) const
{
    Board b(*this);
    b.kingOrigin[Black] = (unsigned char)kingSq;
    return b.castlingPathClear(Black, true);
}

bool Board::canBlackCastleQueenside(int kingSq) const
{
    Board b(*this);
    b.kingOrigin[Black] = (unsigned char)kingSq;
    return b.castlingPathClear(Black, false);
}

// Right held, king on its origin and not in check, path clear. The king may still land in check
// when the rook leaves a square that shielded the king's target (Zerez960); callers test that.
bool Board::castlingAllowed(Color c, bool kingSide) const
{
    const unsigned char right = kingSide ? (c == White ? WhiteKingSide : BlackKingSide)
                                         : (c == White ? WhiteQueenSide : BlackQueenSide);
    if (!(castling & right))
        return false;
    const int k = kingOrigin[c];
    // The path test reads kingOrigin and not the piece there, so the king's presence has to be
    // settled first.
    if (squares[k] != Pieces::pieceOfColor(King, c))
        return false;
    if (isUnderAttack(oppositeColor(c), k))
        return false;
    return castlingPathClear(c, kingSide);
}

namespace {

// The target fills the low six bits and the origin the next six, so e2 to e4 is 12 << 6 | 28 =
// 796. The kind must leave those twelve bits clear.
inline Move makeMove(int from, int to, unsigned kind)
{
    return Move(unsigned(from << 6 | to) | kind);
}

} // namespace

// Lists pseudo-legal moves: a move may leave the own king attacked. generateLegalMoves() falls
// back on this list, filtered, when the side to move does not have exactly one king on its
// recorded square.
MoveList Board::moveList() const
{
    Move moves[256];
    int n = 0;
    // Set-ups can hold more pieces than a game, so moves beyond the array's 256 entries are
    // dropped instead of written past its end.
    auto add = [&](int from, int to, unsigned kind) {
        if (n < 256)
            moves[n++] = makeMove(from, to, kind);
    };
    const Color us = Color(toMove), them = oppositeColor(us);
    const quint64 own = bb[us], enemy = bb[them];
    static const unsigned promotions[4]
        = {Move::PromoteQueen, Move::PromoteKnight, Move::PromoteBishop, Move::PromoteRook};
    auto addPawnMove = [&](int from, int to) {
        const int rank = to >> 3;
        if (rank == 7 || rank == 0)
            for (unsigned kind : promotions)
                add(from, to, kind);
        else
            add(from, to, 0);
    };

    // Pawns.
    for (quint64 b = own & bbPawns; b;) {
        const int s = popLsb(b);
        const int file = s & 7, rank = s >> 3;
        if (us == White) {
            if (rank < 7 && squares[s + 8] == Empty) {
                addPawnMove(s, s + 8);
                if (rank <= 1 && squares[s + 16] == Empty)
                    add(s, s + 16, 0);
            }
            // The file test stops a capture from wrapping round the board edge: a2 is 8, and 8 + 7
            // = 15 would be h2.
            if (rank < 7 && file > 0 && (enemy & g_bbSqMask[s + 7]))
                addPawnMove(s, s + 7);
            if (rank < 7 && file < 7 && (enemy & g_bbSqMask[s + 9]))
                addPawnMove(s, s + 9);
        } else {
            if (rank > 0 && squares[s - 8] == Empty) {
                addPawnMove(s, s - 8);
                if (rank >= 6 && squares[s - 16] == Empty)
                    add(s, s - 16, 0);
            }
            if (rank > 0 && file > 0 && (enemy & g_bbSqMask[s - 9]))
                addPawnMove(s, s - 9);
            if (rank > 0 && file < 7 && (enemy & g_bbSqMask[s - 7]))
                addPawnMove(s, s - 7);
        }
    }
    // En passant.
    if (epSquare) {
        // Zero means no en-passant square, which works because a1 cannot be one. For White with d6
        // = 43, the capturing pawns are looked for on 34 (c5) and 36 (e5).
        const int e = epSquare;
        const int left = us == White ? e - 9 : e + 7;
        const int right = us == White ? e - 7 : e + 9;
        const unsigned char pawn = us == White ? WhitePawn : BlackPawn;
        if ((e & 7) > 0 && left >= 0 && left < 64 && squares[left] == pawn)
            add(left, e, Move::EnPassantKind | Move::CaptureFlag);
        if ((e & 7) < 7 && right >= 0 && right < 64 && squares[right] == pawn)
            add(right, e, Move::EnPassantKind | Move::CaptureFlag);
    }
    // Knights.
    static const int knightSteps[8][2]
        = {{-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}, {1, 2}, {2, 1}, {2, -1}, {1, -2}};
    for (quint64 b = own & bbKnights; b;) {
        const int s = popLsb(b);
        for (const auto &step : knightSteps) {
            const int f = (s & 7) + step[0], r = (s >> 3) + step[1];
            if (f >= 0 && f < 8 && r >= 0 && r < 8 && !(own & g_bbSqMask[r * 8 + f]))
                add(s, r * 8 + f, 0);
        }
    }
    // Sliders, by ascending square.
    static const int directions[8][2]
        = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    for (quint64 b = own & (bbQueens | bbRooks | bbBishops); b;) {
        const int s = popLsb(b);
        const int type = Pieces::pieceType(Piece(squares[s]));
        // The first four directions are straight and the last four diagonal, so a rook takes 0 to
        // 3, a bishop 4 to 7 and a queen all eight. The order of the table matters here.
        const int first = type == Bishop ? 4 : 0;
        const int last = type == Rook ? 4 : 8;
        for (int d = first; d < last; ++d) {
            int f = (s & 7) + directions[d][0], r = (s >> 3) + directions[d][1];
            while (f >= 0 && f < 8 && r >= 0 && r < 8) {
                const int t = r * 8 + f;
                if (own & g_bbSqMask[t])
                    break;
                add(s, t, 0);
                if (enemy & g_bbSqMask[t])
                    break;
                f += directions[d][0];
                r += directions[d][1];
            }
        }
    }
    // The king.
    const quint64 kings = own & bbKings;
    if (kings) {
        // The recorded king square is used only if one of our kings stands there; otherwise the
        // king on the lowest square is taken. With several kings, just one gets ordinary steps.
        const int k
            = kingSquare[us] < 64 && (kings & g_bbSqMask[kingSquare[us]]) ? kingSquare[us] : lsb(kings);
        for (const auto &dir : directions) {
            const int f = (k & 7) + dir[0], r = (k >> 3) + dir[1];
            if (f >= 0 && f < 8 && r >= 0 && r < 8 && !(own & g_bbSqMask[r * 8 + f]))
                add(k, r * 8 + f, 0);
        }
    }
    // Castling.
    const unsigned char kingSide = us == White ? WhiteKingSide : BlackKingSide;
    const unsigned char queenSide = us == White ? WhiteQueenSide : BlackQueenSide;
    // castlingPathClear() does not look at the king's own square, so a check is excluded here,
    // once for both sides.
    if ((castling & (kingSide | queenSide)) && !isUnderAttack(them, kingOrigin[us])) {
        const int k = kingOrigin[us];
        // Ordinary castling names the king's landing square, such as g1, while Zerez960 names the
        // rook's square. doMove() needs only to know whether the target lies above or below the
        // origin, so it can read both.
        if ((castling & kingSide) && castlingPathClear(us, true))
            add(k, zerez960 ? kingRookOrigin[us] : (k & 56) + 6, Move::Castling);
        if ((castling & queenSide) && castlingPathClear(us, false))
            add(k, zerez960 ? queenRookOrigin[us] : (k & 56) + 2, Move::Castling);
    }

    MoveList list;
    list.reserve(n);
    // The list leaves without capture flags, even for en passant; generateLegalMoves() sets the
    // flag again where the target square is occupied.
    for (int i = 0; i < n; ++i)
        list.append(Move(moves[i].getMove() & ~unsigned(Move::CaptureFlag)));
    return list;
}

int Board::legalMoveCount() const
{
    MoveBuffer buffer;
    return generateLegalMoves(buffer);
}

// Writes the legal moves straight to out and returns their number. kingSquare[Us] must hold the
// side's one king, which generateLegalMoves() makes sure of, and out must have room, as nothing
// here checks it. Checks and pins become masks on the target squares, so most moves need no trial;
// en passant and Zerez960 castling get a test of their own.
template<Color Us>
int Board::generateLegal(Move *out) const
{
    constexpr Color Them = Us == White ? Black : White;
    constexpr int Up = Us == White ? 8 : -8;
    constexpr quint64 Rank3 = Us == White ? 0xFF0000ULL : 0xFF0000000000ULL;
    constexpr quint64 LastRank = Us == White ? 0xFF00000000000000ULL : 0xFFULL;
    constexpr quint64 NotFileA = ~0x0101010101010101ULL, NotFileH = ~0x8080808080808080ULL;

    const quint64 us = bb[Us], them = bb[Them], occ = us | them;
    const int ksq = kingSquare[Us];
    Move *p = out;

    // Drives everything below: no checker leaves the targets open, one limits them, and two or
    // more leave just the king steps.
    const quint64 checkers = attackersTo(ksq, occ) & them;

    // King steps, tested with the king lifted off the board so it cannot hide behind itself.
    const quint64 occNoKing = occ ^ g_bbSqMask[ksq];
    for (quint64 b = g_bbKingAttacks[ksq] & ~us; b;) {
        const int to = popLsb(b);
        if (!(attackersTo(to, occNoKing) & them))
            *p++ = makeMove(ksq, to, (them & g_bbSqMask[to]) ? unsigned(Move::CaptureFlag) : 0u);
    }
    // Clearing the lowest bit leaves something only if at least two pieces give check. No single
    // block or capture answers both, so the king steps already written are all there is.
    if (checkers & (checkers - 1))
        return int(p - out);

    // Against one checker, a move must land between it and the king or capture it. With a king on
    // e1 and a rook on e8, the targets are e2 to e7 and e8. Without a check, any square free of
    // own pieces will do.
    const quint64 target = checkers ? (g_bbInBetween[ksq][lsb(checkers)] | checkers) : ~us;
    const quint64 captureTarget = target & them;
    const quint64 quietTarget = target & ~occ;

    quint64 pinned = 0;
    // Enemy sliders that would hit the king on an empty board; what stands between decides whether
    // they pin something.
    const quint64 snipers
        = ((g_bbRookAttacks[ksq] & (bbRooks | bbQueens)) | (g_bbBishopAttacks[ksq] & (bbBishops | bbQueens)))
        & them;
    for (quint64 b = snipers; b;) {
        const int s = popLsb(b);
        const quint64 between = g_bbInBetween[ksq][s] & occ;
        // Exactly one piece stands between and it is ours, so moving it off the line would expose
        // the king. Two pieces shield each other, and an enemy piece is no pin.
        if (between && !(between & (between - 1)) && (between & us))
            pinned |= between;
    }

    auto emitTargets = [&](int from, quint64 targets) {
        // A pinned piece may still move along the line through its king, up to and including the
        // capture of the pinning piece.
        if (pinned & g_bbSqMask[from])
            targets &= g_line[ksq][from];
        for (quint64 c = targets & them; c;)
            *p++ = makeMove(from, popLsb(c), Move::CaptureFlag);
        for (quint64 q = targets & ~them; q;)
            *p++ = makeMove(from, popLsb(q), 0);
    };

    // Pinned knights are left out altogether, since a knight's step cannot stay on the line to its
    // king.
    for (quint64 b = us & bbKnights & ~pinned; b;) {
        const int s = popLsb(b);
        emitTargets(s, g_bbKnightAttacks[s] & target);
    }
    // Queens pass through this loop for their diagonals and through the next for their ranks and
    // files, so no target comes twice.
    for (quint64 b = us & (bbBishops | bbQueens); b;) {
        const int s = popLsb(b);
        emitTargets(s, bishop(s, occ) & target);
    }
    for (quint64 b = us & (bbRooks | bbQueens); b;) {
        const int s = popLsb(b);
        emitTargets(s, rook(s, occ) & target);
    }

    // Pawns, set-wise for the unpinned ones.
    const quint64 pawns = us & bbPawns;
    const quint64 freePawns = pawns & ~pinned;
    // Black's steps are negative, and shifting by a negative count is undefined in C++, hence the
    // two directions.
    auto shift = [](quint64 b, int by) { return by > 0 ? b << by : b >> -by; };
    auto emitPawn = [&](int from, int to, unsigned capture) {
        if (g_bbSqMask[to] & LastRank) {
            *p++ = makeMove(from, to, Move::PromoteQueen | capture);
            *p++ = makeMove(from, to, Move::PromoteKnight | capture);
            *p++ = makeMove(from, to, Move::PromoteRook | capture);
            *p++ = makeMove(from, to, Move::PromoteBishop | capture);
        } else {
            *p++ = makeMove(from, to, capture);
        }
    };
    // Not limited to quietTarget yet, because a double step can block a check where the single one
    // cannot: with the king on e4 and a rook on a4, d2 to d4 helps but d2 to d3 does not.
    const quint64 single = shift(freePawns, Up) & ~occ;
    const quint64 dbl = shift(single & Rank3, Up) & ~occ & quietTarget;
    for (quint64 b = single & quietTarget; b;) {
        const int to = popLsb(b);
        emitPawn(to - Up, to, 0);
    }
    for (quint64 b = dbl; b;) {
        const int to = popLsb(b);
        *p++ = makeMove(to - 2 * Up, to, 0);
    }
    // The file masks are applied before the shift to prevent wrapping: for White, h2 is 15, and 15
    // + 9 = 24 would be a4. The origin is recovered by subtracting the same step.
    const quint64 leftCaptures = shift(freePawns & NotFileA, Up - 1) & captureTarget;
    const quint64 rightCaptures = shift(freePawns & NotFileH, Up + 1) & captureTarget;
    for (quint64 b = leftCaptures; b;) {
        const int to = popLsb(b);
        emitPawn(to - (Up - 1), to, Move::CaptureFlag);
    }
    for (quint64 b = rightCaptures; b;) {
        const int to = popLsb(b);
        emitPawn(to - (Up + 1), to, Move::CaptureFlag);
    }
    // Pinned pawns move only along the pin line, which never happens while in check.
    if (!checkers) {
        for (quint64 b = pawns & pinned; b;) {
            const int s = popLsb(b);
            const quint64 line = g_line[ksq][s];
            const int one = s + Up;
            if (squares[one] == Empty && (line & g_bbSqMask[one])) {
                emitPawn(s, one, 0);
                // If one step forward stays on the pin line, the line is the pawn's file, so the
                // second square needs no line test of its own.
                if ((g_bbSqMask[one] & Rank3) && squares[one + Up] == Empty)
                    *p++ = makeMove(s, one + Up, 0);
            }
            for (quint64 c = g_bbPawnAttacks[Us][s] & them & line; c;)
                emitPawn(s, popLsb(c), Move::CaptureFlag);
        }
    }
    // En passant: the capture empties two squares of one rank, so test the king directly.
    if (epSquare) {
        const int ep = epSquare;
        // With White capturing on d6 = 43, the pawn that disappears stands on 43 - 8 = 35, which
        // is d5.
        const int captured = ep - Up;
        // This loop uses neither the check targets nor the pin mask. The position after the
        // capture is tested as a whole, which covers existing checks and pins too.
        for (quint64 b = g_bbPawnAttacks[Them][ep] & pawns; b;) {
            const int from = popLsb(b);
            // Occupancy after the capture: the moving pawn and the captured one are gone, and the
            // en-passant square is filled. The captured pawn also has to be masked out of the
            // attackers below, since bbPawns still contains it.
            const quint64 after = (occ ^ g_bbSqMask[from] ^ g_bbSqMask[captured]) | g_bbSqMask[ep];
            const quint64 attackers
                = ((bishop(ksq, after) & (bbBishops | bbQueens)) | (rook(ksq, after) & (bbRooks | bbQueens))
                      | (g_bbKnightAttacks[ksq] & bbKnights)
                      | (g_bbPawnAttacks[Us][ksq] & bbPawns & ~g_bbSqMask[captured]))
                & them;
            if (!attackers)
                *p++ = makeMove(from, ep, Move::EnPassantKind | Move::CaptureFlag);
        }
    }
    // Castling.
    if (!checkers
        && (castling & (Us == White ? (WhiteKingSide | WhiteQueenSide) : (BlackKingSide | BlackQueenSide)))
        && ksq == kingOrigin[Us]) {
        for (int side = 0; side < 2; ++side) {
            const bool kingSide = side == 0;
            if (!castlingAllowed(Us, kingSide))
                continue;
            const int rookSq = kingSide ? kingRookOrigin[Us] : queenRookOrigin[Us];
            const Move m = makeMove(ksq, zerez960 ? rookSq : (ksq & 56) + (kingSide ? 6 : 2), Move::Castling);
            // With the rook in its corner nothing can be uncovered; elsewhere the rook may have
            // shielded the king's target square.
            if (zerez960) {
                Board copy(*this);
                copy.doMove(m);
                if (copy.isUnderAttack(Them, copy.kingSquare[Us]))
                    continue;
            }
            *p++ = m;
        }
    }
    return int(p - out);
}

// Fills the buffer and returns its count. The direct generator depends on a single king standing
// where kingSquare says, so that is checked against both the board array and the piece count
// first.
int Board::generateLegalMoves(MoveBuffer &buffer) const
{
    const Color us = Color(toMove);
    const int k = kingSquare[us];
    if (k < 64 && squares[k] == Pieces::pieceOfColor(King, us) && popCount(pieces(us, King)) == 1) {
        buffer.count = us == White ? generateLegal<White>(buffer.moves) : generateLegal<Black>(buffer.moves);
        return buffer.count;
    }
    // Set-ups without exactly one king of the side to move: filter the pseudo-legal list.
    buffer.count = 0;
    for (const Move &m : moveList()) {
        if (isIllegalMove(m))
            continue;
        Move full = m;
        // A Zerez960 castling targets the own rook's square, so an occupied target is not a
        // capture there.
        if (squares[m.to()] && !(zerez960 && m.isCastle()))
            full.setCapture();
        buffer.moves[buffer.count++] = full;
    }
    return buffer.count;
}

bool Board::hasLegalMove() const
{
    MoveBuffer buffer;
    return generateLegalMoves(buffer) > 0;
}

// Gives pushes, captures and en passant for the side to move, without checking that a pawn stands
// on the square or that the king stays safe. From e2 = 12 the pushes are 20 and, if that is empty
// too, 28.
quint64 Board::pawnMoves(int square) const
{
    if (square < 0 || square > 63)
        return 0;
    const Color us = Color(toMove);
    const int up = us == White ? 8 : -8;
    const int rank = square >> 3;
    quint64 targets = 0;
    const int one = square + up;
    if (one >= 0 && one < 64 && squares[one] == Empty) {
        targets |= g_bbSqMask[one];
        const bool secondRank = us == White ? rank == 1 : rank == 6;
        if (secondRank && squares[one + up] == Empty)
            targets |= g_bbSqMask[one + up];
    }
    targets |= g_bbPawnAttacks[us][square] & bb[us ^ 1];
    if (epSquare)
        targets |= g_bbPawnAttacks[us][square] & g_bbSqMask[epSquare];
    return targets;
}

namespace {

// The test of Board::leavesKingAttacked(), inlined where moves are completed.
[[gnu::always_inline]] inline bool kingAttackedAfter(const Board &b, int from, int to, bool enPassant)
{
    const Color us = Color(b.toMove), them = oppositeColor(us);
    // When the king itself moves, its destination is the square to test, as kingSquare still holds
    // the old one.
    const int king = Pieces::pieceType(Piece(b.squares[from])) == King ? to : b.kingSquare[us];
    // Without a king on the board nothing can be attacked, so set-ups lacking one pass.
    if (king < 0 || king > 63)
        return false;
    // Outside en passant the victim's square is the target itself. Removing it from the attackers
    // is what makes capturing a checking piece count as an answer.
    const int victim = enPassant ? (us == White ? to - 8 : to + 8) : to;
    const quint64 attackers = b.bb[them] & ~Board::g_bbSqMask[victim];
    // The target bit is set last. In an ordinary capture the victim stands on that same square,
    // and clearing it afterwards would open a line through the piece that has just arrived.
    const quint64 occ
        = ((b.occupied() & ~Board::g_bbSqMask[from]) & ~Board::g_bbSqMask[victim]) | Board::g_bbSqMask[to];
    if (Board::g_bbPawnAttacks[us][king] & attackers & b.bbPawns)
        return true;
    if (Board::g_bbKnightAttacks[king] & attackers & b.bbKnights)
        return true;
    if (Board::g_bbKingAttacks[king] & attackers & b.bbKings)
        return true;
    // A slider on one of the king's rays attacks it when nothing stands between: the small
    // in-between table spares the cache misses of the attack tables.
    const quint64 diagonal = attackers & (b.bbBishops | b.bbQueens) & Board::g_bbBishopAttacks[king];
    const quint64 straight = attackers & (b.bbRooks | b.bbQueens) & Board::g_bbRookAttacks[king];
    for (quint64 sliders = diagonal | straight; sliders;) {
        if (!(Board::g_bbInBetween[king][popLsb(sliders)] & occ))
            return true;
    }
    return false;
}

} // namespace

// Completes a bare pair of squares into a full move with its kind, capture flag and undo data, or
// returns an empty move if it is not legal for the side to move. Cheap refusals come first, then
// the piece's way of moving, and the king's safety last.
Move Board::createMove(int from, int to) const
{
    if (from < 0 || from > 63 || to < 0 || to > 63 || from == to)
        return Move();
    const Color us = Color(toMove), them = oppositeColor(us);
    const int piece = squares[from];
    if (piece == Empty || Pieces::color(Piece(piece)) != us)
        return Move();
    const int target = squares[to];
    const PieceType type = Pieces::pieceType(Piece(piece));
    const bool ownTarget = target != Empty && Pieces::color(Piece(target)) == us;
    // An own piece on the target is acceptable in one case: a Zerez960 king moving onto its rook,
    // which is how castling is written there.
    if (ownTarget && !(zerez960 && type == King && Pieces::pieceType(Piece(target)) == Rook))
        return Move();

    const quint64 occ = occupied();
    const quint64 toBit = g_bbSqMask[to];
    unsigned kind = Move::Ordinary;
    switch (type) {
    case Queen:
    case Rook:
    case Bishop: {
        const quint64 rays = type == Queen ? g_bbQueenAttacks[from]
            : type == Rook                 ? g_bbRookAttacks[from]
                                           : g_bbBishopAttacks[from];
        // The target must lie on a ray of the empty board, and nothing may stand between. The
        // target itself may be occupied, since own pieces have been refused above.
        if (!(rays & toBit) || (g_bbInBetween[from][to] & occ))
            return Move();
        break;
    }
    case Knight:
        if (!(g_bbKnightAttacks[from] & toBit))
            return Move();
        break;
    case Pawn:
        if (!(pawnMoves(from) & toBit))
            return Move();
        // pawnMoves() offers a diagonal step only onto an enemy piece or the en-passant square, so
        // a diagonal step to an empty square must be en passant.
        if ((from & 7) != (to & 7) && target == Empty)
            kind = Move::EnPassantKind;
        else if ((to >> 3) == 7 || (to >> 3) == 0)
            kind = Move::PromoteQueen;
        break;
    case King: {
        // A king "moving" onto the enemy king is the notation for a null move, as createNullMove()
        // builds it, so this must come before the test of ordinary king steps.
        if (target == Pieces::pieceOfColor(King, them)) {
            kind = Move::NullMoveKind;
            break;
        }
        const bool kingSide = to > from;
        const unsigned char right = kingSide ? (us == White ? WhiteKingSide : BlackKingSide)
                                             : (us == White ? WhiteQueenSide : BlackQueenSide);
        bool castles = false;
        if (from == kingOrigin[us] && (castling & right)) {
            // Zerez960 expects the origin of the rook on the chosen side; otherwise the king moves
            // two squares, as from 4 to 6 for e1 to g1.
            if (zerez960)
                castles = ownTarget && to == (kingSide ? kingRookOrigin[us] : queenRookOrigin[us]);
            else
                castles = to == from + (kingSide ? 2 : -2);
        }
        if (castles) {
            if (!castlingAllowed(us, kingSide))
                return Move();
            kind = Move::Castling;
        } else if (ownTarget || !(g_bbKingAttacks[from] & toBit)) {
            return Move();
        }
        break;
    }
    default:
        return Move();
    }

    Move move = makeMove(from, to, kind);
    // leavesKingAttacked() imagines one piece going from one square to another. Castling moves two
    // pieces and a null move none, so these are played on a copy. A null move while in check is
    // refused by this test.
    if (kind == Move::Castling || kind == Move::NullMoveKind) {
        Board copy(*this);
        copy.doMove(move);
        if (copy.isUnderAttack(them, copy.kingSquare[us]))
            return Move();
    } else if (leavesKingAttacked(from, to, kind == Move::EnPassantKind)) {
        return Move();
    }
    if (kind == Move::EnPassantKind || (target != Empty && !(zerez960 && kind == Move::Castling)))
        move.setCapture();
    // Filled in while the board still stands before the move, since undoMove() takes the captured
    // piece, the rights and the en-passant square or clock from these bits.
    fillUndo(move);
    return move;
}

// Whether our king stands attacked once the piece on `from` went to `to` (capturing what
// stands there, or the pawn passed by en passant), judged on the bitboards alone: the
// readers ask this for every move they read, so no copy of the position is played.
bool Board::leavesKingAttacked(int from, int to, bool enPassant) const
{
    return kingAttackedAfter(*this, from, to, enPassant);
}

// Takes the two squares and the promotion piece from the stored move and works out the rest
// afresh. createMove() promotes to a queen by default, so another choice has to be copied over.
Move Board::checkedMove(Move stored) const
{
    Move move = createMove(stored.from(), stored.to());
    if (move.isPromotion() && stored.isPromotion())
        move.setPromotionPiece(stored.promotedPiece());
    return move;
}

Move Board::playStored(Move stored)
{
    return toMove == White ? playStoredBy<White, true>(stored) : playStoredBy<Black, true>(stored);
}

// Out of line: the rare moves that need it should not weigh on the fast path's registers.
[[gnu::noinline]] Move Board::playStoredInFull(Move stored)
{
    const Move move = checkedMove(stored);
    // An empty move, returned to the caller, means the stored move was refused and the board is
    // unchanged.
    if (!move.moveIsZero())
        doMove(move);
    return move;
}

// Looks at the two squares only; the kind and promotion piece carried by the move do not influence
// the answer.
bool Board::isMoveValid(const Move &move) const
{
    return createMove(move.from(), move.to()).isLegal();
}

// Tests just whether the own king is attacked after the move, not whether the piece can move that
// way. doMove() ignores a move from an empty square or with the wrong colour, and the answer then
// describes the unchanged position.
bool Board::isIllegalMove(const Move &move) const
{
    const Color us = Color(toMove);
    Board copy(*this);
    copy.doMove(move);
    return copy.isUnderAttack(oppositeColor(us), copy.kingSquare[us]);
}

// Walks a copy of the set, so removing squares from the original does not disturb the loop. Each
// square in turn becomes the origin of the same move.
void Board::removeIllegalFromSqs(quint64 &squareSet, Move move) const
{
    for (quint64 b = squareSet; b;) {
        const int s = popLsb(b);
        move.setMoveFrom((unsigned char)s);
        if (isIllegalMove(move))
            squareSet &= ~g_bbSqMask[s];
    }
}

bool Board::isMovable(int square) const
{
    if (square < 0 || square > 63)
        return false;
    const int piece = squares[square];
    const Color us = Color(toMove);
    if (piece == Empty || Pieces::color(Piece(piece)) != us)
        return false;
    const quint64 occ = occupied();
    quint64 candidates = 0;
    switch (Pieces::pieceType(Piece(piece))) {
    case Queen:
        candidates = queen(square, occ);
        break;
    case Rook:
        candidates = rook(square, occ);
        break;
    case Bishop:
        candidates = bishop(square, occ);
        break;
    case Knight:
        candidates = g_bbKnightAttacks[square];
        break;
    case King:
        candidates = g_bbKingAttacks[square];
        break;
    case Pawn:
        candidates = pawnMoves(square);
        break;
    default:
        break;
    }
    // These are candidates that may still expose the king; createMove() settles each one, and the
    // first legal move ends the search.
    candidates &= ~bb[us];
    for (quint64 b = candidates; b;)
        if (createMove(square, popLsb(b)).isLegal())
            return true;
    // Ordinary castling needs no test of its own: the first square the king crosses is empty and
    // unattacked, so a single step there is already legal.
    if (!zerez960)
        return false;
    // A Zerez960 castling moves king and rook at once, so either may be picked up to castle.
    const unsigned char rights
        = us == White ? (WhiteKingSide | WhiteQueenSide) : (BlackKingSide | BlackQueenSide);
    if (!(castling & rights) || isUnderAttack(oppositeColor(us), square))
        return false;
    const unsigned char kingSide = us == White ? WhiteKingSide : BlackKingSide;
    const unsigned char queenSide = us == White ? WhiteQueenSide : BlackQueenSide;
    return ((castling & kingSide) && castlingPathClear(us, true))
        || ((castling & queenSide) && castlingPathClear(us, false));
}

// Keeps the squares with a free way to the target. Pieces on the squares themselves or on the
// target do not block, and whether a piece can move along that way is not asked.
quint64 Board::validateReach(quint64 squareSet, int target) const
{
    quint64 result = 0;
    const quint64 occ = occupied();
    for (quint64 b = squareSet; b;) {
        const int s = popLsb(b);
        if (!(g_bbInBetween[s][target] & occ))
            result |= g_bbSqMask[s];
    }
    return result;
}

// Names the two kings' squares, which createMove() recognises as a null move and refuses if the
// side to move is in check.
Move Board::createNullMove() const
{
    const Color us = Color(toMove);
    return createMove(kingSquare[us], kingSquare[us ^ 1]);
}

void Board::setEpAfterDoubleStep(int to)
{
    // Only a square an opposing pawn can actually capture on becomes the en-passant square.
    const int them = toMove ^ 1;
    if (g_bbDuo[to] & bb[them] & bbPawns) {
        // toMove must still be the side that moved: White's step to e4 = 28 gives 28 - 8 = 20,
        // which is e3. doMove() therefore calls this before it changes sides.
        epSquare = (unsigned char)((to + (toMove == White ? -8 : 8)));
        key ^= g_positionKeys[0][epSquare];
    }
}

// Plays the move without testing its legality, keeping piece placement, rights, key, clocks and
// king squares in step. An empty move, an empty origin or a piece of the wrong colour leaves the
// board untouched.
void Board::doMove(const Move &move)
{
    if (move.moveIsZero())
        return;
    const int from = move.from(), to = move.to();
    const Color us = Color(toMove);
    const int piece = squares[from];
    const bool isNull = move.isNullMove();
    if (!isNull && (piece == Empty || (piece > WhitePawn) != (us == Black)))
        return;

    // The en-passant chance lasts one move, so its key is taken out before the square is
    // forgotten.
    if (epSquare) {
        key ^= g_positionKeys[0][epSquare];
        epSquare = 0;
    }
    // Counted up first; captures and pawn moves set it back to zero further down.
    ++halfMoveClock;
    if (isNull) {
        if (us == Black)
            ++moveNumber;
        toMove ^= 1;
        return;
    }
    if (castling) {
        // The target counts as well as the origin, so that capturing a rook on its starting square
        // also removes the opponent's right. Masking with castling picks out rights still held, so
        // a right already lost does not change the key again.
        const unsigned char lost = castling & (castlingMask[from] | castlingMask[to]);
        if (lost) {
            castling ^= lost;
            key ^= g_castlingKeys[lost];
        }
    }
    if (move.isCastle()) {
        const bool kingSide = to > from;
        const int back = from & 56;
        const int rookFrom = kingSide ? kingRookOrigin[us] : queenRookOrigin[us];
        const int kingTo = back + (kingSide ? 6 : 2), rookTo = back + (kingSide ? 5 : 3);
        const int rookPiece = squares[rookFrom];
        // Both pieces are lifted before either is put down, because in Zerez960 the king may land
        // on the rook's square or the rook on the king's.
        takePiece(rookFrom);
        takePiece(from);
        putPiece(kingTo, piece);
        if (rookPiece)
            putPiece(rookTo, rookPiece);
        kingSquare[us] = (unsigned char)kingTo;
    } else {
        // The captured piece has to leave the bitboards before another takes its square.
        if (squares[to] != Empty) {
            takePiece(to);
            halfMoveClock = 0;
        }
        movePiece(from, to);
        const int type = piece - 6 * us;
        if (type == King) {
            kingSquare[us] = (unsigned char)to;
        } else if (type == Pawn) {
            halfMoveClock = 0;
            if (move.isEnPassant()) {
                takePiece(us == White ? to - 8 : to + 8);
            } else if (move.isPromotion()) {
                // The pawn has already been moved to the last rank, so it is exchanged for the new
                // piece there.
                takePiece(to);
                putPiece(to, Move::PromPieceType[move.mtype() >> 12] + 6 * us);
            } else if (to - from == 16 || from - to == 16) {
                setEpAfterDoubleStep(to);
            }
        }
    }
    if (us == Black)
        ++moveNumber;
    toMove ^= 1;
}

// Takes back the last move played. The move must carry the undo data of the position before it, as
// createMove() supplies, because the board keeps no history of its own.
void Board::undoMove(const Move &move)
{
    if (move.moveIsZero())
        return;
    // Changing sides first makes us the side that made the move.
    toMove ^= 1;
    const Color us = Color(toMove), them = oppositeColor(us);
    const unsigned undo = move.getUndo();
    const int from = move.from(), to = move.to();

    // Takes out the en-passant square that the move created; the earlier one is restored from the
    // undo data below.
    if (epSquare) {
        key ^= g_positionKeys[0][epSquare];
        epSquare = 0;
    }
    if (!move.isNullMove()) {
        if (move.isCastle()) {
            const bool kingSide = to > from;
            const int back = from & 56;
            const int rookFrom = kingSide ? kingRookOrigin[us] : queenRookOrigin[us];
            const int kingTo = back + (kingSide ? 6 : 2), rookTo = back + (kingSide ? 5 : 3);
            // Both pieces are read and lifted before being put back, as their old and new squares
            // may overlap in Zerez960.
            const int kingPiece = squares[kingTo], rookPiece = squares[rookTo];
            takePiece(kingTo);
            if (rookPiece)
                takePiece(rookTo);
            if (rookPiece)
                putPiece(rookFrom, rookPiece);
            putPiece(from, kingPiece);
            kingSquare[us] = (unsigned char)from;
        } else {
            if (move.isPromotion()) {
                takePiece(to);
                putPiece(from, Pieces::pieceOfColor(Pawn, us));
            } else {
                // The moved piece has to leave the target before a captured piece can return
                // there.
                movePiece(to, from);
                if (squares[from] == Pieces::pieceOfColor(King, us))
                    kingSquare[us] = (unsigned char)from;
            }
            // The low three bits hold the type of the piece captured on the target, zero for none.
            // An en-passant victim stood elsewhere and is put back separately.
            const unsigned captured = undo & 7;
            if (captured)
                putPiece(to, Pieces::pieceOfColor(PieceType(captured), them));
            if (move.isEnPassant())
                putPiece(us == White ? to - 8 : to + 8, Pieces::pieceOfColor(Pawn, them));
        }
        const unsigned char oldRights = (undo >> 3) & 15;
        // The key changes by the difference between the two sets of rights, the same entry that
        // doMove() applied when they were lost.
        key ^= g_castlingKeys[(castling ^ oldRights) & 15];
        castling = oldRights;
    }
    // Bit 14 tells what the bits from 7 up mean: an en-passant square or the clock. They can share
    // the space because an en-passant square follows a double pawn step, which sets the clock to
    // zero. With e3 = 20 the field is 20 << 7 plus 1 << 14, or 18944.
    if (undo & (1u << 14)) {
        epSquare = (undo >> 7) & 63;
        key ^= g_positionKeys[0][epSquare];
        halfMoveClock = 0;
    } else {
        halfMoveClock = (undo >> 7) & 127;
    }
    if (us == Black)
        --moveNumber;
}

Board Board::after(const Move &move) const
{
    Board b(*this);
    b.doMove(move);
    return b;
}

// The move must be the one that led here, with its undo data, just as for undoMove().
Board Board::before(const Move &move) const
{
    Board b(*this);
    b.undoMove(move);
    return b;
}

// Merges the table entries of all pawns of the colour; squares shared by several pawns appear
// once.
quint64 Board::genPawnPath(Color c) const
{
    quint64 path = 0;
    for (quint64 b = pieces(c, Pawn); b;)
        path |= g_bbPawnPath[c][popLsb(b)];
    return path;
}

// A quick exclusion, with this board as the later position. False means it cannot follow from the
// earlier one; true means merely that these tests found no obstacle. Each square in the two sets
// must hold a pawn of that colour in the earlier position.
bool Board::isPositionReachableFrom(quint64 white, quint64 black, const Board &earlier) const
{
    if ((white & ~earlier.pieces(White, Pawn)) || (black & ~earlier.pieces(Black, Pawn)))
        return false;
    for (int c = White; c <= Black; ++c) {
        // Compares two four-bit fields of the packed material value, neither of which may have
        // grown since the earlier position. A value of 0x530 would give 5 here and 3 in the next
        // test.
        if (((material[c] >> 8) & 15) > ((earlier.material[c] >> 8) & 15))
            return false;
        if (((material[c] >> 4) & 15) > ((earlier.material[c] >> 4) & 15))
            return false;
    }
    return true;
}

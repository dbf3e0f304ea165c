// The board record: static tables, placing and removing pieces, and simple queries.
#include "board.h"

#include <cstring>

#include "attacks.h"
#include "positionkeys.h"

quint64 Board::g_bbSqMask[64];
quint64 Board::g_bbFileMask[8];
quint64 Board::g_bbRankMask[8];
// Squares whose file and rank add up to an even number: a1 and the other dark squares.
quint64 Board::g_bbSqCol;
// Squares strictly between two aligned squares. It is 0 for neighbours and for squares that share
// no line.
quint64 Board::g_bbInBetween[64][64];
quint64 Board::g_bbPawnAttacks[2][64];
quint64 Board::g_bbKnightAttacks[64];
quint64 Board::g_bbKingAttacks[64];
quint64 Board::g_bbBishopAttacks[64];
quint64 Board::g_bbRookAttacks[64];
quint64 Board::g_bbQueenAttacks[64];
// Despite the name, these are the squares ahead of s on its own file, seen from the given colour.
quint64 Board::g_bbRankForward[2][64];
// The squares ahead of s on the two neighbouring files, without those beside it.
quint64 Board::g_bbAdjForward[2][64];
// Where a pawn of the given colour must stand to protect s, which equals the pawn attacks of the
// other colour from s.
quint64 Board::g_bbProtected[2][64];
// The squares directly left and right of s on the same rank.
quint64 Board::g_bbDuo[64];
quint64 Board::g_bbAdjacentFiles[64];
quint64 Board::g_bbPawnPath[2][64];
quint64 Board::g_materialTable[72][72];
// Must stay defined above s_tablesBuilt: statics in one source file are constructed in order, so
// this object exists before initialize() fills it.
Board Board::p_standardBoard;

// Indexed by piece code: 0 is an empty square, 1 to 6 are White's men and 7 to 12 Black's.
const char Board::PieceLetters[14] = ".KQRBNPkqrbnp";
// Each hex digit is a counter. From the top they are king, queens, rooks, bishops, knights, men
// other than the king, pawns, and pieces other than king and pawns. One side's starting men add up
// to 0x11222F87. The digit positions must match the shifts in setAt.
const quint32 Board::MaterialIncrement[13] = {0, 0x10000000, 0x01000101, 0x00100101, 0x00010101, 0x00001101,
    0x00000110, 0x10000000, 0x01000101, 0x00100101, 0x00010101, 0x00001101, 0x00000110};

namespace {

// Returns an empty set off the board, so callers can add steps without testing for edges.
quint64 squareAt(int file, int rank)
{
    if (file < 0 || file > 7 || rank < 0 || rank > 7)
        return 0;
    return 1ULL << (rank * 8 + file);
}

// Steps are applied to file and rank separately, so a knight on the h-file cannot reappear on the
// a-file.
quint64 leaperAttacks(int square, const int (*steps)[2], int count)
{
    quint64 attacks = 0;
    for (int i = 0; i < count; ++i)
        attacks |= squareAt((square & 7) + steps[i][0], (square >> 3) + steps[i][1]);
    return attacks;
}

} // namespace

// The order matters: the file masks come before the square loop that reads them, and g_line and
// the bishop attacks before the loop that fills g_bbInBetween.
void Board::initialize()
{
    // The function runs once before main() and again when a program calls it, so later calls must
    // return without rebuilding.
    static bool done = false;
    if (done)
        return;
    done = true;

    initMaterialTable();
    SliderAttacks::initialize();

    static const int knightSteps[8][2]
        = {{-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}, {1, 2}, {2, 1}, {2, -1}, {1, -2}};
    static const int kingSteps[8][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};

    for (int i = 0; i < 8; ++i) {
        g_bbFileMask[i] = 0x0101010101010101ULL << i;
        g_bbRankMask[i] = 0xFFULL << (8 * i);
    }
    g_bbSqCol = 0;
    for (int s = 0; s < 64; ++s) {
        const int file = s & 7, rank = s >> 3;
        g_bbSqMask[s] = 1ULL << s;
        if (((file + rank) & 1) == 0)
            g_bbSqCol |= 1ULL << s;
        g_bbKnightAttacks[s] = leaperAttacks(s, knightSteps, 8);
        g_bbKingAttacks[s] = leaperAttacks(s, kingSteps, 8);
        g_bbPawnAttacks[White][s] = squareAt(file - 1, rank + 1) | squareAt(file + 1, rank + 1);
        g_bbPawnAttacks[Black][s] = squareAt(file - 1, rank - 1) | squareAt(file + 1, rank - 1);
        g_bbProtected[White][s] = squareAt(file - 1, rank - 1) | squareAt(file + 1, rank - 1);
        g_bbProtected[Black][s] = squareAt(file - 1, rank + 1) | squareAt(file + 1, rank + 1);
        g_bbBishopAttacks[s] = SliderAttacks::slowAttacks(s, 0, true);
        g_bbRookAttacks[s] = SliderAttacks::slowAttacks(s, 0, false);
        g_bbQueenAttacks[s] = g_bbBishopAttacks[s] | g_bbRookAttacks[s];
        g_bbDuo[s] = squareAt(file - 1, rank) | squareAt(file + 1, rank);
        g_bbAdjacentFiles[s]
            = (file > 0 ? g_bbFileMask[file - 1] : 0) | (file < 7 ? g_bbFileMask[file + 1] : 0);
        g_bbRankForward[White][s] = g_bbRankForward[Black][s] = 0;
        g_bbAdjForward[White][s] = g_bbAdjForward[Black][s] = 0;
        for (int r = rank + 1; r < 8; ++r) {
            g_bbRankForward[White][s] |= squareAt(file, r);
            g_bbAdjForward[White][s] |= squareAt(file - 1, r) | squareAt(file + 1, r);
        }
        for (int r = rank - 1; r >= 0; --r) {
            g_bbRankForward[Black][s] |= squareAt(file, r);
            g_bbAdjForward[Black][s] |= squareAt(file - 1, r) | squareAt(file + 1, r);
        }
        // The backward cone a pawn may have come from, down to its own second rank.
        g_bbPawnPath[White][s] = g_bbPawnPath[Black][s] = 1ULL << s;
        // The cone widens by one file per rank. For e4 it adds d3-f3 and then c2-g2, and squareAt
        // drops whatever falls off the sides.
        for (int r = rank - 1, width = 1; r >= 1; --r, ++width)
            for (int f = file - width; f <= file + width; ++f)
                g_bbPawnPath[White][s] |= squareAt(f, r);
        for (int r = rank + 1, width = 1; r <= 6; ++r, ++width)
            for (int f = file - width; f <= file + width; ++f)
                g_bbPawnPath[Black][s] |= squareAt(f, r);
        // A square on the pawns' own second rank keeps the squares just behind it as well.
        if (rank == 1)
            g_bbPawnPath[White][s] |= squareAt(file - 1, 0) | squareAt(file, 0) | squareAt(file + 1, 0);
        if (rank == 6)
            g_bbPawnPath[Black][s] |= squareAt(file - 1, 7) | squareAt(file, 7) | squareAt(file + 1, 7);
    }
    for (int a = 0; a < 64; ++a) {
        for (int b = 0; b < 64; ++b) {
            quint64 between = 0;
            if (SliderAttacks::g_line[a][b]) {
                const bool diagonal = g_bbBishopAttacks[a] & (1ULL << b);
                // Each ray stops on the other square, so only the squares between lie on both.
                // From a1 and d1 the common part is b1 and c1.
                between = SliderAttacks::slowAttacks(a, 1ULL << b, diagonal)
                    & SliderAttacks::slowAttacks(b, 1ULL << a, diagonal);
            }
            g_bbInBetween[a][b] = between;
        }
    }

    p_standardBoard.fromFen(QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));

    // Registering the types lets Qt carry them in queued signal connections.
    qRegisterMetaType<Board>("Board");
    qRegisterMetaType<Move>("Move");
}

namespace {
// The tables are also built before main(), so a program that forgets the explicit call at
// start-up still gets correct positions instead of silently wrong attacks.
const bool s_tablesBuilt = (Board::initialize(), true);
} // namespace

// The result of fromFen is dropped here. Code that has to reject bad text calls fromFen itself, as
// perft does.
Board::Board(const QString &fen)
{
    fromFen(fen);
}

// The record is wiped as raw bytes, so Board must not gain virtual functions or members that own
// memory. The origins are then set to the standard squares, e1 = 4 and e8 = 60 for the kings.
void Board::clear()
{
    std::memset(static_cast<void *>(this), 0, sizeof(Board));
    kingOrigin[White] = 4;
    kingOrigin[Black] = 60;
    queenRookOrigin[White] = 0;
    queenRookOrigin[Black] = 56;
    kingRookOrigin[White] = 7;
    kingRookOrigin[Black] = 63;
}

// Expects a single right, since colour and wing are read from that one flag. It is noted on both
// squares it depends on, so the king's origin collects the rights of both wings.
void Board::markCastlingRight(unsigned char right)
{
    const Color c = (right & (WhiteKingSide | WhiteQueenSide)) ? White : Black;
    const bool kingSide = right & (WhiteKingSide | BlackKingSide);
    castlingMask[kingOrigin[c]] |= right;
    castlingMask[kingSide ? kingRookOrigin[c] : queenRookOrigin[c]] |= right;
}

// The key is changed by XOR, so granting a right twice would take it out again. Hence the test
// before it.
void Board::grantCastlingRight(unsigned char right)
{
    if (!(castling & right)) {
        castling |= right;
        key ^= g_castlingKeys[right];
    }
    markCastlingRight(right);
}

// Places a piece while keeping one king per side, the material limits and the castling rights in
// step. The old occupant goes first, so Empty, an unknown code or a refused piece leaves the
// square empty.
void Board::setAt(int square, Piece piece)
{
    if (square < 0 || square > 63)
        return;
    removeFrom(square);
    if (piece == Empty || piece > BlackPawn)
        return;
    const Color c = Pieces::color(piece);
    const PieceType type = Pieces::pieceType(piece);
    // Read after removeFrom, so the piece being replaced no longer counts towards the limits.
    const quint32 word = material[c];
    if (type == King) {
        // A second king replaces the first. The stored square is used if that king really stands
        // there, otherwise the lowest king on the bitboard.
        if (pieces(c, King))
            removeFrom(
                kingSquare[c] < 64 && squares[kingSquare[c]] == piece ? kingSquare[c] : lsb(pieces(c, King)));
    } else {
        // Limits by piece type: the starting number plus eight promotions, so 9 queens and 10
        // rooks, bishops or knights, and 8 pawns. The total of 15 is also the most one hex digit
        // of the material word can hold.
        static const int limits[7] = {0, 0, 9, 10, 10, 10, 8};
        static const int shifts[7] = {0, 28, 24, 20, 16, 12, 4};
        if (((word >> 8) & 15) >= 15 || int((word >> shifts[type]) & 15) >= limits[type])
            return;
    }
    putPiece(square, piece);
    const unsigned char kingSideRight = c == White ? WhiteKingSide : BlackKingSide;
    const unsigned char queenSideRight = c == White ? WhiteQueenSide : BlackQueenSide;
    const Piece rook = Pieces::pieceOfColor(Rook, c);
    if (type == King) {
        kingSquare[c] = (unsigned char)square;
        // Rights follow from placement alone. The test is made for the king here and for the rook
        // below, so the two may be placed in either order.
        if (square == kingOrigin[c]) {
            if (squares[kingRookOrigin[c]] == rook)
                grantCastlingRight(kingSideRight);
            if (squares[queenRookOrigin[c]] == rook)
                grantCastlingRight(queenSideRight);
        }
    } else if (type == Rook && squares[kingOrigin[c]] == Pieces::pieceOfColor(King, c)) {
        if (square == kingRookOrigin[c])
            grantCastlingRight(kingSideRight);
        else if (square == queenRookOrigin[c])
            grantCastlingRight(queenSideRight);
    }
}

// Takes the piece off and withdraws the castling rights that depended on it. An empty square or
// one off the board is ignored.
void Board::removeFrom(int square)
{
    if (square < 0 || square > 63 || squares[square] == Empty)
        return;
    const Piece piece = Piece(squares[square]);
    const Color c = Pieces::color(piece);
    const PieceType type = Pieces::pieceType(piece);
    takePiece(square);
    unsigned char lost = 0;
    if (type == King) {
        if (square == kingOrigin[c])
            lost = c == White ? (WhiteKingSide | WhiteQueenSide) : (BlackKingSide | BlackQueenSide);
        const quint64 kings = pieces(c, King);
        // 255 stands for no king, which inCheck recognises by its test for squares below 64.
        kingSquare[c] = kings ? (unsigned char)lsb(kings) : 255;
    } else if (type == Rook) {
        if (square == kingRookOrigin[c])
            lost = c == White ? WhiteKingSide : BlackKingSide;
        else if (square == queenRookOrigin[c])
            lost = c == White ? WhiteQueenSide : BlackQueenSide;
    }
    // Keeps just the rights still held, since XORing the key of one already gone would corrupt the
    // position key.
    lost &= castling;
    if (lost) {
        castling &= ~lost;
        // This may drop two rights at once, while grantCastlingRight adds them singly. The table
        // entry for a pair must therefore equal the XOR of its two single entries.
        key ^= g_castlingKeys[lost];
    }
}

// Starts from no rights and grants those whose king and rook stand on their origin squares,
// silently dropping the others. Pieces and origins must therefore be set before this call.
void Board::setCastlingRights(unsigned char rights)
{
    key ^= g_castlingKeys[castling & 15];
    castling = 0;
    std::memset(castlingMask, 0, sizeof(castlingMask));
    static const unsigned char order[4] = {WhiteKingSide, WhiteQueenSide, BlackKingSide, BlackQueenSide};
    for (unsigned char right : order) {
        if (!(rights & right))
            continue;
        const Color c = (right & (WhiteKingSide | WhiteQueenSide)) ? White : Black;
        const int rookSquare
            = (right & (WhiteKingSide | BlackKingSide)) ? kingRookOrigin[c] : queenRookOrigin[c];
        if (squares[kingOrigin[c]] == Pieces::pieceOfColor(King, c)
            && squares[rookSquare] == Pieces::pieceOfColor(Rook, c))
            grantCastlingRight(right);
    }
}

// With Black to move, e3 qualifies if e2 and e3 are empty, a white pawn is on e4 and a black pawn
// on d4 or f4. Whether the capture would expose the king is not tested.
bool Board::canBeEnPassantSquare(int square) const
{
    if (square < 0 || square > 63 || squares[square] != Empty)
        return false;
    const int rank = square >> 3;
    if (toMove == Black) {
        // White has just played a double step over the square.
        return rank == 2 && squares[square - 8] == Empty && squares[square + 8] == WhitePawn
            && (g_bbDuo[square + 8] & pieces(Black, Pawn));
    }
    // The rank is tested first, which keeps square + 8 and square - 8 within the board.
    return rank == 5 && squares[square + 8] == Empty && squares[square - 8] == BlackPawn
        && (g_bbDuo[square - 8] & pieces(White, Pawn));
}

// Depends on toMove, so the side to move must be set first. Zero can mean no square because a1 can
// never qualify. A square that no pawn could capture on is not stored, so it leaves no trace in
// the key.
void Board::setEnPassantSquare(int square)
{
    if (epSquare) {
        key ^= g_positionKeys[0][epSquare];
        epSquare = 0;
    }
    if (canBeEnPassantSquare(square)) {
        epSquare = (unsigned char)square;
        key ^= g_positionKeys[0][epSquare];
    }
}

// For Empty this counts the free squares, and an unknown code gives 0.
int Board::pieceCount(Piece piece) const
{
    if (piece == Empty)
        return 64 - popCount(occupied());
    if (piece > BlackPawn)
        return 0;
    return popCount(pieces(Pieces::color(piece), Pieces::pieceType(piece)));
}

// Castling rights and the en passant square are not compared, even in the stricter mode that
// includes the side to move.
bool Board::isPositionSame(const Board &other, ComparePositions mode) const
{
    for (int i = 0; i < 8; ++i)
        if (bb[i] != other.bb[i])
            return false;
    return mode == ComparePlacement || toMove == other.toMove;
}

bool Board::inCheck() const
{
    const int k = kingSquare[toMove];
    return k < 64 && isUnderAttack(oppositeColor(Color(toMove)), k);
}

QDebug operator<<(QDebug debug, const Board &board)
{
    // Restores the caller's spacing and quoting settings when the function returns.
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << board.toFen().toLatin1() << ' ';
    return debug;
}

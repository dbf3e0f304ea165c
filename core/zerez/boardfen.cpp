// FEN reading and writing, Zerez960 start positions and the validation of set-up positions.
#include "board.h"

#include <cstring>

#include "attacks.h"
#include "positionkeys.h"

namespace {

// The terminating zero is not a separator, so loops that skip separators stop at the end of the
// text.
bool isSeparator(char c)
{
    return c == ' ' || c == '\t';
}

// Finds the castling rook for a K/Q/k/q letter on a king's first rank. Searching from the corner
// inward takes the outermost rook, as X-FEN defines the letters.
int outermostRook(const unsigned char *squares, int kingSq, bool kingSide, unsigned char rook)
{
    // Clearing the file bits gives the a-file square of the king's rank. Only squares between that
    // corner and the king are searched, and -1 means no rook there.
    const int rankStart = kingSq & 56;
    if (kingSide) {
        for (int s = rankStart + 7; s > kingSq; --s)
            if (squares[s] == rook)
                return s;
    } else {
        for (int s = rankStart; s < kingSq; ++s)
            if (squares[s] == rook)
                return s;
    }
    return -1;
}

} // namespace

// Every field after the placement may be missing: the text may end after any complete field, and
// the rest keeps the values set at the start. On false the board holds whatever was read up to the
// error, so callers must not go on using it. Chess rules beyond the form of the text are left to
// validate().
bool Board::fromFen(const QString &fen, FenLetters castlingLetters)
{
    clear();
    moveNumber = 1;
    // `p` walks through these bytes, so `text` must live until the end of the function; its
    // terminating zero ends every loop.
    const QByteArray text = fen.toLatin1();
    const char *p = text.constData();
    while (isSeparator(*p))
        ++p;

    // Placement, from a8 rank by rank; every rank must hold exactly eight squares.
    static const char letters[] = "KQRBNPkqrbnp";
    // Indexed by piece type, king to pawn. Each limit is one above what validate() accepts, so a
    // text with two kings or nine pawns can still be loaded and get its own validation code.
    static const int kindLimits[7] = {0, 2, 10, 11, 11, 11, 9};
    int counts[2][7] = {};
    int rank = 7, file = 0;
    for (; *p && !isSeparator(*p); ++p) {
        const char c = *p;
        if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8)
                return false;
        } else if (c == '/') {
            // A slash is accepted only after a full rank, and not after the first rank, so the
            // square index stays within the board.
            if (file != 8 || rank == 0)
                return false;
            --rank;
            file = 0;
        } else if (const char *letter = std::strchr(letters, c); letter && c) {
            if (file > 7)
                return false;
            // The position in `letters` gives the piece code: 'q' is at index 7, so piece 8,
            // colour 1 (black) and type 8 - 6 = 2, the queen.
            const int piece = int(letter - letters) + 1;
            const int color = piece > WhitePawn;
            const int type = piece - 6 * color;
            const int square = rank * 8 + file;
            if (type == Pawn && (rank == 0 || rank == 7))
                return false;
            if (++counts[color][type] > kindLimits[type])
                return false;
            // The men count of the material word has four bits.
            if (type != King && ((material[color] >> 8) & 15) == 15)
                return false;
            // putPiece() updates bitboards, material and key but not kingSquare, which is
            // therefore set here. With two kings of a colour the last one read stays recorded.
            putPiece(square, piece);
            if (type == King)
                kingSquare[color] = (unsigned char)square;
            ++file;
        } else {
            return false;
        }
    }
    if (rank != 0 || file != 8)
        return false;

    // A decimal field, kept modulo 65536 (the callers take 8 or 16 bits of it); false without a digit.
    auto readNumber = [&p](unsigned int &value) {
        if (*p < '0' || *p > '9')
            return false;
        value = 0;
        // Masking at every digit keeps the product small, so a number of any length cannot
        // overflow: 65537 becomes 1.
        for (; *p >= '0' && *p <= '9'; ++p)
            value = (value * 10 + unsigned(*p - '0')) & 0xFFFF;
        return true;
    };
    auto skipSeparators = [&p] {
        while (isSeparator(*p))
            ++p;
    };
    skipSeparators();
    if (!*p)
        return true;

    // Side to move.
    if (*p != 'w' && *p != 'b')
        return false;
    // Must be known before the en-passant field, whose rank and capturing side depend on it.
    toMove = *p == 'b' ? Black : White;
    ++p;
    skipSeparators();
    if (!*p)
        return true;

    // Castling rights.
    if (*p == '-') {
        ++p;
    } else {
        unsigned char rights = 0;
        for (; *p && !isSeparator(*p); ++p) {
            const char c = *p;
            const Color color = (c >= 'a' && c <= 'z') ? Black : White;
            const int backRank = color == White ? 0 : 56;
            const int kingSq = kingSquare[color];
            const unsigned char rook = color == White ? WhiteRook : BlackRook;
            // The range test comes first because it guards the index into `squares`; a missing
            // king is marked with a value off the board, as validate() does with 255.
            const bool kingOnBackRank = kingSq < 64
                && squares[kingSq] == (color == White ? WhiteKing : BlackKing) && (kingSq & 56) == backRank;
            // A letter whose king is off its first rank is passed over, not treated as an error.
            if (!kingOnBackRank)
                continue;
            const char upper = color == Black ? char(c - 'a' + 'A') : c;
            int rookSq = -1;
            bool kingSide = false;
            if (upper == 'K' || upper == 'Q') {
                kingSide = upper == 'K';
                const int originRook = kingSide ? kingRookOrigin[color] : queenRookOrigin[color];
                // King and rook on the recorded origin squares make an ordinary right, and the
                // position is not turned into Zerez960.
                if (kingSq == kingOrigin[color] && squares[originRook] == rook) {
                    rookSq = originRook;
                } else if (castlingLetters == AnyLetters) {
                    // Zerez960 texts use the letters too, also with the king on the e-file.
                    rookSq = outermostRook(squares, kingSq, kingSide, rook);
                    if (rookSq >= 0)
                        zerez960 = true;
                }
            } else if (upper >= 'A' && upper <= 'H') {
                // A rook file names its rook directly, and the side follows from the king: with
                // the king on f1, 'B' is b1 and so the queen side.
                const int square = backRank + (upper - 'A');
                if (squares[square] == rook && square != kingSq) {
                    rookSq = square;
                    kingSide = square > kingSq;
                    zerez960 = true;
                }
            }
            if (rookSq < 0)
                continue;
            // The origins are what later code relies on to find the rook of a right: toFen()
            // writes its file and validate() checks its square.
            kingOrigin[color] = (unsigned char)kingSq;
            if (kingSide) {
                kingRookOrigin[color] = (unsigned char)rookSq;
                rights |= color == White ? WhiteKingSide : BlackKingSide;
            } else {
                queenRookOrigin[color] = (unsigned char)rookSq;
                rights |= color == White ? WhiteQueenSide : BlackQueenSide;
            }
        }
        castling = rights;
        // The key takes the whole set of rights as one index after the loop, so a repeated letter
        // cannot be folded in twice.
        key ^= g_castlingKeys[rights];
        static const unsigned char order[4] = {WhiteKingSide, WhiteQueenSide, BlackKingSide, BlackQueenSide};
        // Runs only now because the loop above may still have changed the origin squares of a
        // colour.
        for (unsigned char right : order)
            if (rights & right)
                markCastlingRight(right);
    }
    skipSeparators();
    if (!*p)
        return true;

    // En-passant square.
    if (*p == '-') {
        ++p;
    } else {
        // Setting bit 0x20 folds upper case to lower case, so 'E' and 'e' are read alike.
        const char fileChar = char(*p | 0x20);
        if (fileChar < 'a' || fileChar > 'h')
            return false;
        ++p;
        if (!*p)
            return true;
        // The square lies behind the pawn that has just moved two steps, so it is on the sixth
        // rank with White to move and on the third with Black.
        if (*p != (toMove == White ? '6' : '3'))
            return false;
        ++p;
        const int epFile = fileChar - 'a';
        // The square the opposing pawn arrived on, beside which a capturing pawn must stand.
        const int arrival = toMove == White ? 32 + epFile : 24 + epFile;
        // The square is kept only if a pawn of the side to move stands beside the arrival square;
        // otherwise the position gets the same key as one without it. For "e6" with White to move,
        // arrival is 36 (e5) and epSquare 44. Whether the opposing pawn really stands there is
        // checked by validate().
        if (g_bbDuo[arrival] & pieces(Color(toMove), Pawn)) {
            epSquare = (unsigned char)(toMove == White ? 40 + epFile : 16 + epFile);
            // Piece codes start at 1, so row 0 of the piece keys is free to serve the en-passant
            // squares.
            key ^= g_positionKeys[0][epSquare];
        }
    }
    skipSeparators();
    if (!*p)
        return true;

    // Half-move clock.
    unsigned int clock = 0;
    if (!readNumber(clock))
        return false;
    halfMoveClock = (unsigned char)(clock & 0xFF);
    if (*p)
        ++p;
    skipSeparators();
    if (!*p)
        return true;

    // Full-move number.
    unsigned int number = 0;
    if (!readNumber(number))
        return false;
    moveNumber = (quint16)(number & 0xFFFF);
    if (moveNumber == 0)
        moveNumber = 1;
    // Anything after the move number is ignored.
    return true;
}

// Writes all six fields, and in a form fromFen() reads back.
QString Board::toFen() const
{
    QByteArray fen;
    fen.reserve(90);
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const int piece = squares[rank * 8 + file];
            if (piece == Empty) {
                ++empty;
                continue;
            }
            // A run of empty squares is written when a piece ends it, and once more at the end of
            // the rank, because a run must not continue across a slash.
            if (empty)
                fen += char('0' + empty);
            empty = 0;
            fen += PieceLetters[piece];
        }
        if (empty)
            fen += char('0' + empty);
        if (rank)
            fen += '/';
    }
    fen += toMove == Black ? " b " : " w ";
    if (castling & 15) {
        // Rook files are written here because K and Q would name the outermost rook, which need
        // not be the one that holds the right.
        if (zerez960) {
            if (castling & WhiteKingSide)
                fen += char('A' + (kingRookOrigin[White] & 7));
            if (castling & WhiteQueenSide)
                fen += char('A' + (queenRookOrigin[White] & 7));
            if (castling & BlackKingSide)
                fen += char('a' + (kingRookOrigin[Black] & 7));
            if (castling & BlackQueenSide)
                fen += char('a' + (queenRookOrigin[Black] & 7));
        } else {
            if (castling & WhiteKingSide)
                fen += 'K';
            if (castling & WhiteQueenSide)
                fen += 'Q';
            if (castling & BlackKingSide)
                fen += 'k';
            if (castling & BlackQueenSide)
                fen += 'q';
        }
        fen += ' ';
    } else {
        fen += "- ";
    }
    // Zero stands for no square, which is unambiguous because a1 can never be an en-passant
    // square. 44 is written as e6: file 4, rank index 5.
    if (epSquare) {
        fen += char('a' + (epSquare & 7));
        fen += char('1' + (epSquare >> 3));
        fen += ' ';
    } else {
        fen += "- ";
    }
    fen += QByteArray::number(halfMoveClock);
    fen += ' ';
    fen += QByteArray::number(moveNumber ? moveNumber : 1);
    return QString::fromLatin1(fen);
}

// Sets this board to start position n. The number splits into 16 bishop placements, 6 queen slots
// and 10 knight pairs, 960 in all. For 518: 518 % 16 = 6 puts bishops on c and f; 518 / 16 = 32
// gives queen slot 2, the d-file, and knight pair 5, the b- and g-files; the rest becomes
// RNBQKBNR.
Board &Board::zerez960toFen(int n)
{
    // A number out of range is not reported; the caller gets a cleared board.
    if (n < 0 || n > 959) {
        clear();
        return *this;
    }
    // Bit f stands for file f. Each mask pairs an even file with an odd one, so the bishops stand
    // on different square colours.
    static const unsigned char bishopFiles[16]
        = {3, 9, 33, 129, 6, 12, 36, 132, 18, 24, 48, 144, 66, 72, 96, 192};
    // Slots count only the five files still free after bishops and queen, not files of the board.
    static const unsigned char knightSlots[10][2]
        = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    // Zero marks a file as free and, in the ninth place, ends the string.
    char rank[9] = {};
    for (int f = 0; f < 8; ++f)
        if (bishopFiles[n % 16] & (1 << f))
            rank[f] = 'B';
    const int arrangement = n / 16;
    const int queenSlot = arrangement % 6;
    const int knights = arrangement / 6;
    // Returns the file of the free slot with that number, counted from the a-file. The slot counts
    // down only on free files. Six, then five, then three files are free when it is called, so the
    // slots used here always exist.
    auto freeFile = [&rank](int slot) {
        for (int f = 0; f < 8; ++f)
            if (!rank[f] && slot-- == 0)
                return f;
        return -1;
    };
    rank[freeFile(queenSlot)] = 'Q';
    // Both files are looked up before either knight is placed; placing the first would shift the
    // second slot.
    const int knight1 = freeFile(knightSlots[knights][0]);
    const int knight2 = freeFile(knightSlots[knights][1]);
    rank[knight1] = rank[knight2] = 'N';
    const char rookKingRook[] = "RKR";
    char castlingField[5] = {};
    for (int i = 0; i < 3; ++i) {
        // Taking the first free file three times puts the king between the rooks. The first rook
        // is the queen-side one, and its letter goes second in the field, after the king-side
        // rook's.
        const int f = freeFile(0);
        rank[f] = rookKingRook[i];
        if (i == 0)
            castlingField[1] = char('A' + f);
        else if (i == 2)
            castlingField[0] = char('A' + f);
    }
    castlingField[2] = char(castlingField[0] + 32);
    castlingField[3] = char(castlingField[1] + 32);
    const QString white = QString::fromLatin1(rank);
    const QString fen = QStringLiteral("%1/pppppppp/8/8/8/8/PPPPPPPP/%2 w %3 - 0 1")
                            .arg(white.toLower(), white, QString::fromLatin1(castlingField));
    // The field holds rook files, so fromFen() marks every one of these positions as Zerez960, the
    // standard array included.
    fromFen(fen);
    return *this;
}

// Returns the first rule broken, so the order of the tests decides which code is reported. It is
// not const because it also refreshes kingSquare from the bitboards.
int Board::validate()
{
    for (int c = White; c <= Black; ++c) {
        const quint64 kings = pieces(Color(c), King);
        kingSquare[c] = kings ? (unsigned char)lsb(kings) : 255;
    }
    // Missing kings must be caught before the attack tests below, which take kingSquare as a board
    // square.
    if (!pieces(White, King))
        return NoWhiteKing;
    if (!pieces(Black, King))
        return NoBlackKing;
    if (popCount(pieces(White, King)) > 1 || popCount(pieces(Black, King)) > 1)
        return TooManyKings;
    const int whitePawns = popCount(pieces(White, Pawn));
    const int blackPawns = popCount(pieces(Black, Pawn));
    if (whitePawns > 8)
        return TooManyWhitePawns;
    if (blackPawns > 8)
        return TooManyBlackPawns;
    if (bbPawns & (g_bbRankMask[0] | g_bbRankMask[7]))
        return PawnsOnBackRank;
    // Every piece beyond the starting set must be a promoted pawn: with six pawns left a side can
    // have at most 10 - 6 = 4 knights, and with all eight just one queen.
    for (int c = White; c <= Black; ++c) {
        const int pawns = c == White ? whitePawns : blackPawns;
        if (popCount(pieces(Color(c), Knight)) > 10 - pawns)
            return c == White ? TooManyWhiteKnights : TooManyBlackKnights;
        if (popCount(pieces(Color(c), Bishop)) > 10 - pawns)
            return c == White ? TooManyWhiteBishops : TooManyBlackBishops;
        if (popCount(pieces(Color(c), Rook)) > 10 - pawns)
            return c == White ? TooManyWhiteRooks : TooManyBlackRooks;
        if (popCount(pieces(Color(c), Queen)) > 9 - pawns)
            return c == White ? TooManyWhiteQueens : TooManyBlackQueens;
    }
    static const unsigned char order[4] = {WhiteKingSide, WhiteQueenSide, BlackKingSide, BlackQueenSide};
    for (unsigned char right : order) {
        if (!(castling & right))
            continue;
        const Color c = (right & (WhiteKingSide | WhiteQueenSide)) ? White : Black;
        // The rook is looked for on its recorded origin, which in Zerez960 can be on any file, not
        // only in the corner.
        const int rookSq = (right & (WhiteKingSide | BlackKingSide)) ? kingRookOrigin[c] : queenRookOrigin[c];
        if (squares[rookSq] != Pieces::pieceOfColor(Rook, c))
            return BadCastlingRights;
    }
    const Color us = Color(toMove), them = oppositeColor(us);
    const bool usAttacked = isUnderAttack(them, kingSquare[us]);
    const bool themAttacked = isUnderAttack(us, kingSquare[them]);
    // Tested before the single case, so that OppositeCheck means only the side that has just moved
    // left its king attacked.
    if (usAttacked && themAttacked)
        return DoubleCheck;
    if (themAttacked)
        return OppositeCheck;
    // One move can give check from at most two pieces, the moved one and one it uncovers.
    if (countAttacksOn(them, kingSquare[us]) > 2)
        return MultiCheck;
    if (epSquare) {
        // The pawn that moved two steps must stand just beyond the square: with Black to move and
        // epSquare 20 (e3), a white pawn on 28 (e4).
        const bool ok = toMove == Black ? ((epSquare >> 3) == 2 && squares[epSquare + 8] == WhitePawn)
                                        : ((epSquare >> 3) == 5 && squares[epSquare - 8] == BlackPawn);
        if (!ok)
            return BadEnPassant;
    }
    return Valid;
}

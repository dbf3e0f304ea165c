// Standard Algebraic Notation and coordinate notation, both ways.
#include "board.h"

#include <cstdlib>
#include <cstring>

#include <QVarLengthArray>

#include "attacks.h"

namespace {

// Converts between moves and their text, in both directions against the current position. Writing
// runs from appendSan through pieceMoveText, which adds only as much of the origin as the position
// calls for, and then looks at the board after the move to choose the check or mate mark. Reading
// strips trailing marks and scans backwards, because the destination sits near the end while
// whatever precedes it is optional. The origin is then searched for on the board and handed to
// createMove. Text that cannot be read or matched gives a default Move.
bool isRankDigit(char c)
{
    return c >= '1' && c <= '8';
}

bool isFileLetter(char c)
{
    return c >= 'a' && c <= 'h';
}

// Check, mate and evaluation marks after a move, a stray ";" glued to it, and zero bytes.
bool isSuffixMark(char c)
{
    return c == '!' || c == '?' || c == '+' || c == '#' || c == ';' || c == '\0';
}

// "O-O" (length 3) or "O-O-O" (length 5), in capitals or small letters alike.
bool startsWithCastling(const char *s, qsizetype length, qsizetype castlingLength)
{
    if (length < castlingLength || (s[0] != 'O' && s[0] != 'o'))
        return false;
    for (qsizetype i = 1; i < castlingLength; ++i) {
        // Odd places must hold a dash and even ones must repeat the first letter, so mixed case
        // such as "O-o" does not match.
        if (s[i] != ((i & 1) ? '-' : s[0]))
            return false;
    }
    return true;
}

} // namespace

QString Board::moveToSan(const Move &move) const
{
    QString san;
    appendSan(move, san);
    return san;
}

void Board::appendSan(const Move &move, QString &text) const
{
    if (move.moveIsZero()) {
        text += QLatin1Char('?');
        return;
    }
    // Piece, two disambiguation characters, capture, square, promotion and check mark.
    char san[12];
    int length;
    if (move.isNullMove()) {
        std::memcpy(san, "--", 2);
        length = 2;
    } else if (move.isCastle()) {
        // Comparing the squares gives the side: a king heading for a lower square castles long.
        // The short form is the first three characters of the same literal.
        length = move.to() < move.from() ? 5 : 3;
        std::memcpy(san, "O-O-O", length);
    } else {
        length = pieceMoveText(move, san);
    }
    const Board next = after(move);
    const Color opponent = Color(next.toMove);
    // The bound skips a side whose king square is off the board, which would otherwise be passed
    // on as a square. A legal move is looked for only when the king is attacked, so stalemate gets
    // no mark.
    if (next.kingSquare[opponent] < 64
        && next.isUnderAttack(oppositeColor(opponent), next.kingSquare[opponent]))
        san[length++] = next.hasLegalMove() ? '+' : '#';
    text += QLatin1StringView(san, length);
}

int Board::pieceMoveText(const Move &move, char *san) const
{
    const int from = move.from(), to = move.to();
    const int piece = squares[from];
    const PieceType type = Pieces::pieceType(Piece(piece));
    const Color us = Pieces::color(Piece(piece));
    int length = 0;
    // A pawn that changes file counts as capturing even if the target is empty and the move lacks
    // the en-passant flag.
    const bool isCapture
        = squares[to] != Empty || move.isEnPassant() || (type == Pawn && (from & 7) != (to & 7));
    if (type == Pawn) {
        if (isCapture)
            san[length++] = char('a' + (from & 7));
    } else {
        san[length++] = PieceLetters[type];
        // Other pieces of the kind that could go there too, unless their move is illegal.
        // Most moves are of a piece that has no twin: those need no attack tables.
        const quint64 twins = pieces(us, type) & ~g_bbSqMask[from];
        const quint64 occ = occupied();
        quint64 rivals = 0;
        // Without a twin the switch takes the default branch and rivals stays empty. Otherwise
        // attacks are taken from the destination backwards, which works because these pieces
        // attack symmetrically.
        switch (twins ? type : NoPieceType) {
        case King:
            rivals = g_bbKingAttacks[to];
            break;
        case Knight:
            rivals = g_bbKnightAttacks[to];
            break;
        case Queen:
            rivals = SliderAttacks::queen(to, occ);
            break;
        case Rook:
            rivals = SliderAttacks::rook(to, occ);
            break;
        case Bishop:
            rivals = SliderAttacks::bishop(to, occ);
            break;
        default:
            break;
        }
        rivals &= twins;
        // A pinned twin is no real rival, but legality can be judged here only for the side to
        // move.
        if (rivals && us == Color(toMove))
            removeIllegalFromSqs(rivals, Move(move.getMove() & 0x7FFF));
        if (rivals) {
            // A rival on the same rank calls for the file letter, one on the same file for the
            // rank digit, and both together for the full square. Rooks on a1 and h1 give "Rad1";
            // rooks on a1 and a5 give "R1a3". A rival sharing neither gets the file letter.
            const bool onRank = rivals & g_bbRankMask[from >> 3];
            const bool onFile = rivals & g_bbFileMask[from & 7];
            if (onRank) {
                san[length++] = char('a' + (from & 7));
                if (onFile)
                    san[length++] = char('1' + (from >> 3));
            } else if (onFile) {
                san[length++] = char('1' + (from >> 3));
            } else {
                san[length++] = char('a' + (from & 7));
            }
        }
    }
    if (isCapture)
        san[length++] = 'x';
    san[length++] = char('a' + (to & 7));
    san[length++] = char('1' + (to >> 3));
    if (move.isPromotion()) {
        san[length++] = '=';
        san[length++] = PieceLetters[move.promotedPiece()];
    }
    return length;
}

QString Board::moveToFullSan(const Move &move) const
{
    // Rebuilt from the two squares alone, so the flags come from this position rather than from
    // the caller's move.
    Move full = createMove(move.from(), move.to());
    if (full.isLegal() && move.isPromotion() && move.promotedPiece() != Queen)
        full.setPromoted(move.promotedPiece());
    const QString dots = toMove == White ? QStringLiteral(".") : QStringLiteral("...");
    const QString san = full.isLegal() ? moveToSan(full) : QStringLiteral("?");
    return QStringLiteral("%1%2%3").arg(moveNumber ? moveNumber : 1).arg(dots, san);
}

Move Board::parseMove(const QString &text) const
{
    // Move texts are Latin-1; other characters become "?", which no move text holds.
    QVarLengthArray<char, 32> bytes(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        bytes[i] = c < 0x100 ? char(c) : '?';
    }
    return parseMove(bytes.constData(), bytes.size());
}

Move Board::parseMove(const char *s, qsizetype length) const
{
    if (length <= 0)
        return Move();
    // Must come before the mark stripping and the backward scan, which would reject both
    // spellings.
    if (length == 2 && ((s[0] == '-' && s[1] == '-') || (s[0] == 'Z' && s[1] == '0')))
        return createNullMove();
    while (length > 0 && isSuffixMark(s[length - 1]))
        --length;
    if (length == 0)
        return Move();

    const Color us = Color(toMove);
    // The short pattern also matches the start of the long one, so the longer test decides the
    // side.
    if (startsWithCastling(s, length, 3)) {
        const bool queenSide = startsWithCastling(s, length, 5);
        const int k = kingOrigin[us];
        int target;
        // In this mode the castling target is the rook's origin square. Otherwise it is the king's
        // destination on its own rank: from 60, 56 + 2 = 58 for the queen side.
        if (zerez960)
            target = queenSide ? queenRookOrigin[us] : kingRookOrigin[us];
        else
            target = (k & 56) + (queenSide ? 2 : 6);
        return createMove(k, target);
    }

    // Read from the end: promotion, destination, then the optional from-square parts.
    qsizetype i = length - 1;
    // Allows "e8(Q)": the closing bracket goes here, the opening one after the promotion letter.
    if (s[i] == ')')
        --i;
    if (i < 0)
        return Move();
    PieceType promotion = NoPieceType;
    if (!isRankDigit(s[i])) {
        switch (s[i] | 0x20) {
        case 'q':
            promotion = Queen;
            break;
        case 'r':
            promotion = Rook;
            break;
        case 'b':
            promotion = Bishop;
            break;
        case 'n':
            promotion = Knight;
            break;
        default:
            return Move();
        }
        --i;
        if (i >= 0 && (s[i] == '=' || s[i] == '('))
            --i;
    }
    // Checking i first keeps the read of s[i - 1] inside the text.
    if (i < 1 || !isRankDigit(s[i]) || !isFileLetter(s[i - 1]))
        return Move();
    // For "e4" this is 4 + 8 * 3 = 28.
    const int to = (s[i - 1] - 'a') + 8 * (s[i] - '1');
    i -= 2;
    if (i >= 0 && (s[i] == 'x' || s[i] == '-'))
        --i;
    int fromRank = -1, fromFile = -1;
    // Rank before file, since the scan runs backwards. Only small letters are files, so "bxc3" is
    // a pawn capture and "Bxc3" a bishop's.
    if (i >= 0 && isRankDigit(s[i]))
        fromRank = s[i--] - '1';
    if (i >= 0 && isFileLetter(s[i]))
        fromFile = s[i--] - 'a';
    // At most one character, the piece letter, may remain.
    if (i > 0)
        return Move();
    PieceType type = Pawn;
    if (i == 0) {
        // No Latin-1 letter outside ASCII has an ASCII capital, so ASCII folding suffices.
        const char letter = s[0] >= 'a' && s[0] <= 'z' ? char(s[0] - 'a' + 'A') : s[0];
        switch (letter) {
        case 'K':
            type = King;
            break;
        case 'Q':
            type = Queen;
            break;
        case 'R':
            type = Rook;
            break;
        case 'B':
            type = Bishop;
            break;
        case 'N':
            type = Knight;
            break;
        case 'P':
            type = Pawn;
            break;
        default:
            return Move();
        }
    }

    auto ownPieceOn = [this, us](int square) {
        return squares[square] != Empty && Pieces::color(Piece(squares[square])) == us;
    };

    if (type != Pawn) {
        if (fromFile >= 0 && fromRank >= 0) {
            const int from = fromRank * 8 + fromFile;
            return ownPieceOn(from) ? createMove(from, to) : Move();
        }
        // Sliders by their empty-board rays: createMove refuses a blocked one, and the small
        // ray tables spare the reader the cache misses of the attack tables.
        quint64 candidates = 0;
        switch (type) {
        case King:
            candidates = g_bbKingAttacks[to];
            break;
        case Queen:
            candidates = g_bbQueenAttacks[to];
            break;
        case Rook:
            candidates = g_bbRookAttacks[to];
            break;
        case Bishop:
            candidates = g_bbBishopAttacks[to];
            break;
        case Knight:
            candidates = g_bbKnightAttacks[to];
            break;
        default:
            break;
        }
        candidates &= pieces(us, type);
        if (fromFile >= 0)
            candidates &= g_bbFileMask[fromFile];
        if (fromRank >= 0)
            candidates &= g_bbRankMask[fromRank];
        // Illegal candidates are passed over, so a pinned twin does not hide the piece meant. The
        // first legal one wins, from the lowest square up.
        while (candidates) {
            const Move move = createMove(popLsb(candidates), to);
            if (move.isLegal())
                return move;
        }
        return Move();
    }

    const int lastRank = us == White ? 7 : 0;
    if (promotion != NoPieceType && (to >> 3) != lastRank)
        return Move();
    int from = -1;
    const int back = us == White ? -8 : 8;
    const unsigned char pawn = Pieces::pieceOfColor(Pawn, us);
    // Coordinate text such as "g1f3" has no piece letter and arrives here as a pawn move, so any
    // own piece is accepted on the origin.
    if (fromFile >= 0 && fromRank >= 0) {
        from = fromRank * 8 + fromFile;
        if (!ownPieceOn(from))
            return Move();
    } else if (epSquare && to == epSquare) {
        if (fromFile < 0 || std::abs(fromFile - (to & 7)) != 1)
            return Move();
        // For "exd6" by White: 43 - 8 + (4 - 3) = 36, which is e5.
        from = to + back + (fromFile - (to & 7));
        if (squares[from] != pawn)
            return Move();
    } else if (squares[to] == Empty) {
        // The nearer square is tried first, since a pawn there would block one behind it. For
        // White's e4 (28) that means 20, then 12; the double step is tried only for its one target
        // rank.
        const int behind = to + back;
        if (behind >= 0 && behind < 64 && squares[behind] == pawn)
            from = behind;
        else if ((to >> 3) == (us == White ? 3 : 4) && squares[behind + back] == pawn)
            from = behind + back;
        else
            return Move();
    } else {
        if (fromFile < 0 || std::abs(fromFile - (to & 7)) != 1)
            return Move();
        from = to + back + (fromFile - (to & 7));
        // A target on the mover's own first rank would put the origin off the board, so the range
        // is tested before the array is read.
        if (from < 0 || from > 63 || squares[from] != pawn)
            return Move();
    }
    Move move = createMove(from, to);
    // A promotion letter replaces the piece only on a legal promotion; without a letter,
    // createMove's choice stands.
    if (move.isLegal() && promotion != NoPieceType && move.isPromotion())
        move.setPromoted(promotion);
    return move;
}

// Positions and moves arrive as text from the UCI "position" command, EPD lines and the
// benchmark file. A refused text never leaves a half-built position behind.
#include "fen.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "movegen.h"
#include "setup.h"
#include "state.h"
#include "tables.h"

namespace engine {

namespace {

// Turns FEN and EPD text into the root position and move text into a move code, and writes both
// back as text. ParseFen drops brace comments, splits the text into tokens, then builds and checks
// a board in local arrays while the running game stays untouched. Only a board that passes is
// copied into the root position, where SetupPosition builds the rest; if that refuses, RestoreGame
// rebuilds the old game from a snapshot. ParseMoveText relies on the board, attack words and pins
// of the root position, so a position must be set up before it is called.
constexpr int kMaxFenTokens = 13;
// Longer tokens are not refused by Tokenize: the characters beyond this length are dropped, and
// the extra array element holds the terminator.
constexpr int kMaxTokenLength = 95;

// Whether `side` attacks `square` on a raw board (before any set-up).
bool BoardAttacks(const uint8_t *board, const uint8_t *colour, int side, int square)
{
    for (int from = 0; from < 64; ++from) {
        if (board[from] == kEmpty || colour[from] != side) {
            continue;
        }
        int kind = board[from];
        // Matters for sliding pieces only. As the tests below use it, a value under 8 means the
        // two squares share a line: 0-3 a rank or file, 4-7 a diagonal.
        int d = g_direction[square][from];
        switch (kind) {
        case kPawn:
            if (g_pawnAttackMask[side][from] & SquareBit(square)) {
                return true;
            }
            break;
        case kKnight:
            if (g_knightMask[from] & SquareBit(square)) {
                return true;
            }
            break;
        case kKing:
            if (g_kingMask[from] & SquareBit(square)) {
                return true;
            }
            break;
        default:
            if (d < 8 && ((kind == kQueen) || (kind == kRook && d < 4) || (kind == kBishop && d >= 4))) {
                bool clear = true;
                // Walks the squares strictly between the two, clearing the lowest set bit each
                // round; one occupied square blocks this slider, but the outer loop goes on to
                // other pieces. Adjacent squares have nothing between them, so the line counts as
                // clear.
                for (uint64_t between = g_between[square][from]; between; between &= between - 1) {
                    if (board[LowestSquare(between)] != kEmpty) {
                        clear = false;
                        break;
                    }
                }
                if (clear) {
                    return true;
                }
            }
        }
    }
    return false;
}

// The hyphen belongs to a token so that an empty field written "-" still takes its place in the
// count. The cast keeps negative char values away from isalnum, for which they are undefined.
bool IsTokenChar(char c)
{
    return isalnum(static_cast<unsigned char>(c)) || c == '-';
}

// Works in place on the caller's buffer: the write pointer never passes the read pointer, so
// nothing unread is overwritten. A brace that is never closed cuts off the rest of the text.
void CutComments(char *text)
{
    char *write = text;
    for (char *read = text; *read;) {
        if (*read == '{') {
            char *close = strchr(read, '}');
            if (!close) {
                break;
            }
            read = close + 1;
            continue;
        }
        *write++ = *read++;
    }
    *write = '\0';
}

// Splits into at most 13 tokens; "/" separates only the first eight.
int Tokenize(const char *text, char tokens[kMaxFenTokens][kMaxTokenLength + 1])
{
    // Index in the token array gives the meaning: 0-7 are the ranks from the eighth down, 8 the
    // side to move, 9 castling, 10 the en passant square, 11 and 12 the counters. A result below 8
    // makes ParseFen refuse the text.
    int count = 0;
    const char *p = text;
    while (*p && count < kMaxFenTokens) {
        while (*p && !IsTokenChar(*p)) {
            // The count is the number of finished tokens, so a slash after the eighth rank no
            // longer separates but ends the position part.
            bool separator = isspace(static_cast<unsigned char>(*p)) || (*p == '/' && count < 8);
            if (!separator) {
                // Anything else ends the position part (EPD operations follow).
                return count < 8 ? -1 : count;
            }
            ++p;
        }
        // Trailing separators lead here; without the check an empty token would be counted.
        if (!*p) {
            break;
        }
        int length = 0;
        while (*p && IsTokenChar(*p)) {
            if (length < kMaxTokenLength) {
                tokens[count][length++] = *p;
            }
            ++p;
        }
        tokens[count][length] = '\0';
        ++count;
    }
    return count;
}

int KindOfLetter(char c)
{
    const char *found = strchr("PNBRQK", toupper(static_cast<unsigned char>(c)));
    // The test of c is needed because strchr also finds the terminating zero, so a zero character
    // would otherwise pass as a piece letter.
    return found && c ? int(found - "PNBRQK") + 1 : 0;
}

// The set-up flags of one castling right, with the rook's file (0-7) or none (-1: the standard one).
uint32_t CastlingRightFlags(int owner, bool kingSide, int file)
{
    // Two separate facts go into the flags: the right itself, and, if a file is known, the rook's
    // file with a valid bit. The valid bit is what tells file 0 (the a-file) from no file given.
    uint32_t flags = owner == kWhite ? (kingSide ? kSetupWhiteKingSide : kSetupWhiteQueenSide)
                                     : (kingSide ? kSetupBlackKingSide : kSetupBlackQueenSide);
    if (file >= 0) {
        const int shift = owner == kWhite ? (kingSide ? kSetupWhiteKingRookShift : kSetupWhiteQueenRookShift)
                                          : (kingSide ? kSetupBlackKingRookShift : kSetupBlackQueenRookShift);
        flags |= (kSetupRookFileValid | uint32_t(file)) << shift;
    }
    return flags;
}

// The file of the side's rook on its back rank farthest from the king towards one wing; -1 when none.
int OutermostRookFile(const uint8_t *board, const uint8_t *colour, int side, int king, bool kingSide)
{
    // No king, or a king off its back rank, gives -1, and the caller then sets the right without a
    // rook file.
    const int rank = side == kWhite ? 0 : 7;
    if (king < 0 || RankOf(king) != rank) {
        return -1;
    }
    // The scan starts at the board edge and moves towards the king, so the first own rook met is
    // the outermost. With the king on f1 and rooks on g1 and h1, the king side yields file 7. The
    // king's own file ends the loop, so a king on the edge gives -1.
    const int step = kingSide ? -1 : 1;
    for (int file = kingSide ? 7 : 0; file != FileOf(king); file += step) {
        const int square = MakeSquare(file, rank);
        if (board[square] == kRook && colour[square] == side) {
            return file;
        }
    }
    return -1;
}

// Holds what ParseFen is about to overwrite and what SetupPosition needs as input to build the old
// position again. Derived data such as attack words is not kept, since the set-up recomputes it.
// An en passant square of 0 means none, and rookSquare is indexed by castling right, in the order
// of the castling bits.
struct SavedGame
{
    uint8_t board[64];
    uint8_t colour[64];
    uint8_t side;
    int moveNumber;
    uint8_t castling;
    uint8_t enPassant;
    uint32_t optionBits[2];
    uint8_t rookSquare[4];
};

// Translates stored castling rights back into set-up flags, the reverse direction of reading them
// from text. Bit 0 is White's king side, bit 1 White's queen side, bits 2 and 3 the same for
// Black: a value of 5 gives both king sides. Both tables must keep this order.
uint32_t CastlingFlagsOf(uint8_t castling, const uint8_t rookSquare[4], bool zerez960)
{
    uint32_t flags = 0;
    static const uint32_t rightFlags[4]
        = {kSetupWhiteKingSide, kSetupWhiteQueenSide, kSetupBlackKingSide, kSetupBlackQueenSide};
    static const int shifts[4] = {kSetupWhiteKingRookShift, kSetupWhiteQueenRookShift,
        kSetupBlackKingRookShift, kSetupBlackQueenRookShift};
    for (int right = 0; right < 4; ++right) {
        if (castling & (1 << right)) {
            flags |= rightFlags[right];
            if (zerez960) {
                flags |= (kSetupRookFileValid | FileOf(rookSquare[right])) << shifts[right];
            }
        }
    }
    return flags;
}

void RestoreGame(const SavedGame &saved)
{
    // Board, colours and move number must be in place before SetupPosition runs, because it gets
    // only the side and the flags as arguments.
    SearchPosition &pos = RootPosition();
    memcpy(pos.board, saved.board, sizeof pos.board);
    memcpy(pos.colour, saved.colour, sizeof pos.colour);
    g_game.moveNumber = saved.moveNumber;
    // The mode comes from the saved option word, not the current one, so that the refused position
    // cannot influence how the old one is rebuilt.
    bool zerez960 = (saved.optionBits[0] & kOptionZerez960) != 0;
    uint32_t flags = CastlingFlagsOf(saved.castling, saved.rookSquare, zerez960);
    if (zerez960) {
        // Keeps the Zerez960 mode even without rights.
        flags |= kSetupZerez960;
    }
    if (saved.enPassant) {
        flags |= kSetupEnPassantGiven | saved.enPassant;
    }
    SetupPosition(saved.side, flags);
}

} // namespace

// Returns 1 when the position is installed and 0 when it is refused. The text buffer is modified
// because comments are cut out in place. The eight ranks alone are enough: missing fields mean
// White to move, no castling rights, no en passant and move 1.
int ParseFen(char *text, bool chess960)
{
    CutComments(text);
    char tokens[kMaxFenTokens][kMaxTokenLength + 1];
    int count = Tokenize(text, tokens);
    if (count < 8) {
        return 0;
    }

    uint8_t board[64] = {};
    uint8_t colour[64];
    memset(colour, kNoColour, sizeof colour);
    int kingSquare[2] = {-1, -1};
    for (int r = 0; r < 8; ++r) {
        int rank = 7 - r;
        int file = 0;
        for (const char *c = tokens[r]; *c; ++c) {
            // Every rank describes exactly its eight squares: a short or long one is no board.
            if (*c >= '1' && *c <= '8') {
                // Checked at once, so that "45" is refused at 9. Without the bound a later piece
                // letter could land on a wrong square.
                file += *c - '0';
                if (file > 8) {
                    return 0;
                }
                continue;
            }
            int kind = KindOfLetter(*c);
            if (!kind || file >= 8) {
                return 0;
            }
            int square = MakeSquare(file, rank);
            int side = isupper(static_cast<unsigned char>(*c)) ? kWhite : kBlack;
            board[square] = uint8_t(kind);
            colour[square] = uint8_t(side);
            if (kind == kKing) {
                // A second king of the same side simply overwrites the first here; the material
                // check further down refuses any count other than one.
                kingSquare[side] = square;
            }
            ++file;
        }
        if (file != 8) {
            return 0;
        }
    }

    int side = kWhite;
    int moveNumber = 1;
    uint32_t flags = 0;
    if (count > 8) {
        if (strcmp(tokens[8], "w") != 0 && strcmp(tokens[8], "b") != 0) {
            return 0;
        }
        side = strcmp(tokens[8], "w") == 0 ? kWhite : kBlack;
    }
    if (count > 9 && strcmp(tokens[9], "-") != 0) {
        for (const char *c = tokens[9]; *c; ++c) {
            // None of these four letters lies between a and h, so they cannot be confused with the
            // rook-file letters handled below. Characters that fit neither form are skipped
            // without refusing the text.
            if (strchr("KQkq", *c)) {
                const int owner = isupper(static_cast<unsigned char>(*c)) ? kWhite : kBlack;
                const bool kingSide = toupper(static_cast<unsigned char>(*c)) == 'K';
                // In Zerez960 the letter means the outermost rook of that side (X-FEN).
                const int file
                    = chess960 ? OutermostRookFile(board, colour, owner, kingSquare[owner], kingSide) : -1;
                flags |= CastlingRightFlags(owner, kingSide, file);
                continue;
            }
            bool white = *c >= 'A' && *c <= 'H';
            bool black = *c >= 'a' && *c <= 'h';
            if (!white && !black) {
                continue;
            }
            int owner = white ? kWhite : kBlack;
            int file = white ? *c - 'A' : *c - 'a';
            int king = kingSquare[owner];
            // A rook file at or beyond the king's file means the king side: with the king on e1,
            // "H" (7 against 4) is king side and "A" (0) is queen side. A missing king gets an
            // arbitrary wing, which does no harm because the text is refused later.
            bool kingSide = king < 0 || file >= FileOf(king);
            flags |= CastlingRightFlags(owner, kingSide, file);
        }
    }
    if (chess960 && flags < kSetupZerez960) {
        // Zerez960 castling (king takes rook) also when no right names a rook file.
        flags |= kSetupZerez960;
    }
    // A malformed en passant field makes the fields after it doubtful, so the counters are then
    // ignored and the move number stays 1. A well-formed square without a matching pawn only loses
    // the en passant flag.
    bool countersValid = true;
    if (count > 10 && strcmp(tokens[10], "-") != 0) {
        const char *t = tokens[10];
        // Ranks count from 0, so with White to move the square must be on the sixth rank: '6' -
        // '1' is 5.
        int epRank = side == kWhite ? 5 : 2;
        if (strlen(t) == 2 && t[0] >= 'a' && t[0] <= 'h' && t[1] - '1' == epRank) {
            // Only behind a pawn that has just made its double step: a capture of a pawn that is
            // not there would take a piece off an empty square.
            const int file = t[0] - 'a';
            const int mover = side ^ 1;
            // For "e6" with White to move, a black pawn must stand on e5 while e7, where it
            // started, and e6, which it crossed, are both empty.
            const int pawn = MakeSquare(file, side == kWhite ? 4 : 3);
            const int origin = MakeSquare(file, side == kWhite ? 6 : 1);
            if (board[pawn] == kPawn && colour[pawn] == mover && board[MakeSquare(file, epRank)] == kEmpty
                && board[origin] == kEmpty) {
                flags |= kSetupEnPassantGiven | uint32_t(MakeSquare(file, epRank));
            }
        } else {
            countersValid = false;
        }
    }
    if (countersValid && count > 11 && !isdigit(static_cast<unsigned char>(tokens[11][0]))) {
        countersValid = false;
    }
    if (countersValid && count > 12 && isdigit(static_cast<unsigned char>(tokens[12][0]))) {
        // The remainder keeps the number within 0-255: 300 becomes 44, while 256 becomes 0 and is
        // then raised to 1.
        long number = strtol(tokens[12], nullptr, 10) % 256;
        moveNumber = number < 2 ? 1 : int(number);
    }
    if (kingSquare[0] < 0 || kingSquare[1] < 0) {
        return 0;
    }

    // Material the generators and the material code can hold.
    for (int s = 0; s < 2; ++s) {
        int counts[8] = {};
        int bishopColours[2] = {};
        for (int square = 0; square < 64; ++square) {
            if (board[square] && colour[square] == s) {
                ++counts[board[square]];
                if (board[square] == kBishop) {
                    ++bishopColours[SquareColour(square)];
                }
                if (board[square] == kPawn && (RankOf(square) == 0 || RankOf(square) == 7)) {
                    return 0;
                }
            }
        }
        // Two bishops on squares of one colour mean that at least one was promoted, which costs a
        // pawn. Eight pawns with two dark-squared bishops give 8 + 1 and are refused.
        int extraBishops = (bishopColours[0] >= 2) + (bishopColours[1] >= 2);
        // Returns the larger value, so a missing original piece does not make room for an extra
        // one. The starting position sums to 8 + 2 + 2 + 2 + 1 = 15 and passes; a third knight
        // beside eight pawns makes 16 and is refused, but with seven pawns it passes.
        auto atLeast = [](int n, int m) { return n > m ? n : m; };
        if (counts[kKing] != 1 || counts[kPawn] > 8 || counts[kPawn] + extraBishops > 8 || counts[kKnight] > 3
            || counts[kBishop] > 3 || counts[kRook] > 3 || counts[kQueen] > 7
            || counts[kPawn] + atLeast(counts[kKnight], 2) + atLeast(counts[kBishop], 2)
                    + atLeast(counts[kRook], 2) + atLeast(counts[kQueen], 1)
                >= 16) {
            return 0;
        }
    }

    // The side to move must not be able to take the enemy king; decided before anything changes.
    if (BoardAttacks(board, colour, side, kingSquare[side ^ 1])) {
        return 0;
    }

    SearchPosition &pos = RootPosition();
    // The snapshot must be taken before the copies below, since they overwrite the very board it
    // reads.
    SavedGame saved;
    memcpy(saved.board, pos.board, sizeof saved.board);
    memcpy(saved.colour, pos.colour, sizeof saved.colour);
    saved.side = pos.sideToMove;
    saved.moveNumber = g_game.moveNumber;
    saved.castling = pos.castling;
    saved.enPassant = pos.enPassant;
    saved.optionBits[0] = g_optionBits[0];
    saved.optionBits[1] = g_optionBits[1];
    memcpy(saved.rookSquare, g_castling.rookSquare, sizeof saved.rookSquare);

    memcpy(pos.board, board, sizeof board);
    memcpy(pos.colour, colour, sizeof colour);
    // Stored in half moves from 0: move 5 with Black to move becomes 2 * 4 + 1 = 9, and
    // PositionToFen turns it back with 9 / 2 + 1 = 5.
    g_game.moveNumber = 2 * (moveNumber - 1) + (side == kBlack ? 1 : 0);
    g_game.sideToMove = uint8_t(side);
    if (!SetupPosition(side, flags)) {
        RestoreGame(saved);
        return 0;
    }
    return 1;
}

// Reads coordinate text such as "e2e4" or "e7e8q" as well as short forms such as "Nbd2", "exd5" or
// "e8=Q". It works from the end, since the target square always comes last, and peels off suffix,
// promotion, target and origin hints until at most a piece letter is left. Text that cannot be
// resolved to one move gives kNoMove.
MoveCode ParseMoveText(const char *text)
{
    char buffer[16];
    size_t length = strlen(text);
    if (length >= sizeof buffer) {
        return kNoMove;
    }
    memcpy(buffer, text, length + 1);
    while (length > 0 && strchr("!?+#;", buffer[length - 1])) {
        buffer[--length] = '\0';
    }
    if (strcmp(buffer, "--") == 0) {
        return kNullMove;
    }
    uint16_t promotion = 0;
    if (length > 0) {
        // Without a promotion the last character is a rank digit, so a letter here can only name
        // the promoted piece, in either case. "e8=Q" shrinks to "e8" after the letter and the
        // equals sign are removed.
        switch (toupper(static_cast<unsigned char>(buffer[length - 1]))) {
        case 'N':
            promotion = kMovePromoteKnight;
            break;
        case 'B':
            promotion = kMovePromoteBishop;
            break;
        case 'R':
            promotion = kMovePromoteRook;
            break;
        case 'Q':
            promotion = kMovePromoteQueen;
            break;
        }
        if (promotion) {
            buffer[--length] = '\0';
            if (length > 0 && buffer[length - 1] == '=') {
                buffer[--length] = '\0';
            }
        }
    }
    if (length < 2) {
        return kNoMove;
    }
    char toFile = buffer[length - 2];
    char toRank = buffer[length - 1];
    if (toFile < 'a' || toFile > 'h' || toRank < '1' || toRank > '8') {
        return kNoMove;
    }
    int to = MakeSquare(toFile - 'a', toRank - '1');
    length -= 2;
    if (length > 0 && (buffer[length - 1] == 'x' || buffer[length - 1] == '-')) {
        --length;
    }
    // The hints are read backwards, rank before file: "b1c3" leaves "b1" and fills both, "R1a3"
    // only the rank, "Nbd2" only the file. Only lowercase letters count as files, so "Bc4" keeps
    // its B as a piece letter while "bc4" names the b-file.
    int hintFile = -1, hintRank = -1;
    if (length > 0 && buffer[length - 1] >= '1' && buffer[length - 1] <= '8') {
        hintRank = buffer[length - 1] - '1';
        --length;
        if (length > 0 && buffer[length - 1] >= 'a' && buffer[length - 1] <= 'h') {
            hintFile = buffer[length - 1] - 'a';
            --length;
        }
    } else if (length > 0 && buffer[length - 1] >= 'a' && buffer[length - 1] <= 'h') {
        hintFile = buffer[length - 1] - 'a';
        --length;
    }
    // At most the piece letter may remain; anything longer is text that was not understood.
    if (length > 1) {
        return kNoMove;
    }
    int kind = kPawn;
    if (length == 1 && toupper(static_cast<unsigned char>(buffer[0])) != 'P') {
        const char *found = strchr("NBRQK", toupper(static_cast<unsigned char>(buffer[0])));
        if (!found) {
            return kNoMove;
        }
        kind = int(found - "NBRQK") + kKnight;
    }
    bool fullFrom = hintFile >= 0 && hintRank >= 0;

    SearchPosition &pos = RootPosition();
    int side = g_game.sideToMove;
    if (fullFrom) {
        int from = MakeSquare(hintFile, hintRank);
        // With a piece letter the origin square must really hold that piece of the side to move.
        // Plain coordinates are turned into a code without looking at the board, so whether the
        // move is possible is left to the caller.
        if (length == 1 && kind != kPawn) {
            return pos.board[from] == kind && pos.colour[from] == side ? MakeMoveCode(from, to, promotion)
                                                                       : kNoMove;
        }
        return MakeMoveCode(from, to, promotion);
    }
    int forward = side == kWhite ? 8 : -8;
    // A pawn push needs its own path because pushes are not attacks and so do not appear in the
    // attack words used below. A target on the en passant square is left to that search, as only a
    // capture can reach it.
    if (kind == kPawn && hintFile < 0 && pos.board[to] == kEmpty && (to != pos.enPassant || !pos.enPassant)) {
        int from = to - forward;
        if (from < 0 || from >= 64) {
            return kNoMove;
        }
        if (!(pos.board[from] == kPawn && pos.colour[from] == side)) {
            // For White's "e4" (28) the square e3 (20) is tried first; if it is empty, the pawn is
            // looked for on e2 (12).
            int two = from - forward;
            if (pos.board[from] != kEmpty || two < 0 || two >= 64 || pos.board[two] != kPawn
                || pos.colour[two] != side) {
                return kNoMove;
            }
            from = two;
        }
        return MakeMoveCode(from, to, promotion);
    }
    // Each bit names a slot of a piece of this side that directly attacks the target square;
    // pieceSquare maps the slot to its square. This finds piece moves and pawn captures without
    // generating moves.
    uint32_t candidates = pos.attacks[side][to].direct & kAttackSlotMask;
    int found = -1;
    for (; candidates; candidates &= candidates - 1) {
        int from = pos.pieceSquare[side][LowestSlot(candidates)];
        if (pos.board[from] != kind) {
            continue;
        }
        if ((hintFile >= 0 && FileOf(from) != hintFile) || (hintRank >= 0 && RankOf(from) != hintRank)) {
            continue;
        }
        // A pinned piece may only move along its line to the king, so the direction entry must be
        // the same from both squares. With the king on e1 and a bishop on d2 pinned from b4, c3
        // passes and e3 is skipped. This lets short text name the other piece without a hint.
        if (kind != kKing && IsPinned(pos, side, from)
            && g_direction[to][KingSquare(pos, side)] != g_direction[from][KingSquare(pos, side)]) {
            continue;
        }
        // A second match means the text is ambiguous, and it is refused rather than guessed.
        if (found >= 0) {
            return kNoMove;
        }
        found = from;
    }
    return found >= 0 ? MakeMoveCode(found, to, promotion) : kNoMove;
}

// The caller's buffer needs at least 6 bytes: four for the squares, one for a promotion letter and
// the terminator. Returns that same buffer.
char *MoveToText(MoveCode move, char *out)
{
    // The top bit is masked out, so a code that differs from kNoMove in that bit alone also prints
    // as "0000".
    if ((move & 0x7fff) == kNoMove) {
        strcpy(out, "0000");
        return out;
    }
    int from = MoveFrom(move), to = MoveTo(move);
    out[0] = char('a' + FileOf(from));
    out[1] = char('1' + RankOf(from));
    out[2] = char('a' + FileOf(to));
    out[3] = char('1' + RankOf(to));
    int n = 4;
    if (IsPromotion(move)) {
        // The two dots pad the string so that the piece kind indexes it directly, with the knight,
        // kind 2, at "n".
        out[n++] = "..nbrq"[PromotionKind(move)];
    }
    out[n] = '\0';
    return out;
}

void PositionToFen(const SearchPosition &pos, char *out, size_t size)
{
    // Large enough for any board: at most 64 squares, 8 separators, and 10 more characters for
    // side, castling, en passant, spaces and the terminator.
    char text[128];
    int n = 0;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            int s = MakeSquare(file, rank);
            if (pos.board[s] == kEmpty) {
                ++empty;
                continue;
            }
            // A run of empty squares is written as one digit, either before the next piece or at
            // the end of the rank. An empty rank thus gives a single "8".
            if (empty) {
                text[n++] = char('0' + empty);
                empty = 0;
            }
            text[n++] = kPieceLetters[pos.board[s] + (pos.colour[s] == kBlack ? 6 : 0)];
        }
        if (empty) {
            text[n++] = char('0' + empty);
        }
        text[n++] = rank ? '/' : ' ';
    }
    text[n++] = pos.sideToMove == kWhite ? 'w' : 'b';
    text[n++] = ' ';
    if (!pos.castling) {
        text[n++] = '-';
    }
    for (int right = 0; right < 4; ++right) {
        if (pos.castling & (1 << right)) {
            if (Zerez960Mode()) {
                // In this mode the right is written as the rook's file, uppercase for White's
                // rights 0 and 1, a form ParseFen reads back. It stays unambiguous when a second
                // rook stands on the same wing.
                char file = char('a' + FileOf(g_castling.rookSquare[right]));
                text[n++] = right < 2 ? char(toupper(file)) : file;
            } else {
                text[n++] = "KQkq"[right];
            }
        }
    }
    text[n++] = ' ';
    if (pos.enPassant) {
        text[n++] = char('a' + FileOf(pos.enPassant));
        text[n++] = char('1' + RankOf(pos.enPassant));
    } else {
        text[n++] = '-';
    }
    text[n] = '\0';
    // Output longer than size is cut off, but still terminated as long as size is not 0.
    snprintf(out, size, "%s %d %d", text, pos.reversible, g_game.moveNumber / 2 + 1);
}

} // namespace engine

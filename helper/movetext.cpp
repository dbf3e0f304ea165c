// Move texts; see movetext.h.
#include "movetext.h"

#include "ucioutput.h"

#include <cstring>

namespace helper {

namespace {

// Turns engine move codes into text in the caller's buffer. One form is taken from the engine's
// own move writer, one holds bare squares, and one is assembled piece by piece with separators,
// castling words, check marks and symbols. The last two share the square writer. The promotion
// letter serves the assembled form alone, where a kind that is not knight, rook or bishop falls
// back to queen.
char PromotionLetter(engine::MoveCode move)
{
    switch (engine::MoveKind(move)) {
    case engine::kMovePromoteKnight:
        return 'N';
    case engine::kMovePromoteRook:
        return 'R';
    case engine::kMovePromoteBishop:
        return 'B';
    default:
        return 'Q';
    }
}

int WriteSquare(int square, char *out)
{
    out[0] = char('a' + engine::FileOf(square));
    out[1] = char('1' + engine::RankOf(square));
    return 2;
}

} // namespace

char *PlainMoveText(engine::MoveCode move, char *out)
{
    // No move at all: the helper's own mark (UCI's null move is "0000").
    if (move != engine::kNullMove && (move & engine::kMoveSquaresMask) == 0) {
        std::strcpy(out, "----");
        return out;
    }
    char text[8];
    // MoveText takes its letter case from a shared engine setting, so the setting is raised for
    // this one call and put back; other output would otherwise change case.
    const bool wasUpper = engine::UpperCasePromotions;
    engine::UpperCasePromotions = true;
    int n = engine::MoveText(move, text);
    engine::UpperCasePromotions = wasUpper;
    if (n > 0 && text[n - 1] == ' ')
        --n;
    std::memcpy(out, text, size_t(n));
    out[n] = '\0';
    return out;
}

char *SquaresText(engine::MoveCode move, char *out)
{
    if ((move & engine::kMoveSquaresMask) == 0) {
        std::strcpy(out, "----");
        return out;
    }
    WriteSquare(engine::MoveFrom(move), out);
    WriteSquare(engine::MoveTo(move), out + 2);
    out[4] = '\0';
    return out;
}

char *MoveToText(engine::MoveCode move, int options, char *out)
{
    int n = 0;
    const bool bare = (options & kMoveTextBare) != 0;
    if (move == 0) {
        std::strcpy(out, "-- ");
        return out;
    }
    const int from = engine::MoveFrom(move), to = engine::MoveTo(move);
    if (engine::MoveKind(move) == engine::kMoveCastle && !bare) {
        // The test for missing squares comes first: with equal from and to squares the code would
        // otherwise read as O-O-O.
        const char *word = (move & engine::kMoveSquaresMask) == 0 ? "NULLMV" : to > from ? "O-O" : "O-O-O";
        n = int(std::strlen(word));
        std::memcpy(out, word, size_t(n));
    } else {
        n += WriteSquare(from, out + n);
        if (!bare) {
            const uint16_t kind = engine::MoveKind(move);
            // A promotion's kind names the new piece, not a capture, so a change of file has to
            // show it: e7 to d8 captures, e7 to e8 does not.
            const bool capture = kind == engine::kMoveCapture || kind == engine::kMoveEnPassant
                || (engine::IsPromotion(move) && engine::FileOf(from) != engine::FileOf(to));
            out[n++] = capture ? 'x' : '-';
        }
        n += WriteSquare(to, out + n);
        if (engine::IsPromotion(move))
            out[n++] = PromotionLetter(move);
    }
    if ((move & engine::kMoveCheckFlag) && !bare)
        out[n++] = (options & kMoveTextMate) ? '#' : '+';
    const int symbol = (options >> kMoveTextSymbolShift) & 15;
    if (symbol >= 1 && symbol <= 6) {
        static const unsigned char kSymbols[7] = {0, '!', '?', 0xe7, 0xe8, 0xe9, 0xe6};
        out[n++] = char(kSymbols[symbol]);
    }
    // The longest text, such as e7xd8Q+ and a symbol, has 8 characters and with the closing zero
    // just fills 9 bytes.
    if (!(options & kMoveTextUnpadded))
        while (n < 8)
            out[n++] = ' ';
    out[n] = '\0';
    return out;
}

} // namespace helper

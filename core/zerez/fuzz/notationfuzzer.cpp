// libFuzzer target for the texts the chess model reads from outside: FEN and move notation.
// The first byte picks the reader; the rest is the text.
#include <cstddef>
#include <cstdint>

#include "board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool initialized = (Board::initialize(), true);
    (void)initialized;
    if (size < 1)
        return 0;
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    Board board;
    if (data[0] & 1) {
        if (board.fromFen(text)) {
            board.toFen();
            if (board.validate() == Board::Valid) {
                MoveBuffer moves;
                board.generateLegalMoves(moves);
                for (const Move &m : moves)
                    board.moveToSan(m);
            }
        }
    } else {
        board = Board::p_standardBoard;
        const Move m = board.parseMove(text);
        if (m.isLegal())
            board.doMove(m);
        Move::fromAlgebraic(text);
    }
    return 0;
}

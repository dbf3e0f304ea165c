// Reading what the player did on the board from the expected position and the board's.
#include "movedetection.h"

#include <gtest/gtest.h>

namespace {

// One row of the table. The strings and the result left at their defaults are not compared, so a
// row states only what its outcome makes meaningful.
struct Case
{
    const char *what;
    const char *position; // FEN of the expected position, or of the one before the last move
    const char *lastMove; // the move that led to the expected position, or ""
    const char *board; // the placement the board shows
    // As the rows use them: 0 no change, 1 a move, 2 another move in place of the last one, 3 the
    // last move taken back, 4 a placement that is no finished action, 5 a result shown with the
    // kings, 6 two moves at once.
    int outcome;
    const char *move = "";
    const char *nextMove = "";
    Result result = ResultUnknown;
};

const char *const Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// After f7f5 the white pawn on e5 can take en passant on f6.
const char *const BeforeF5 = "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2";
const char *const Castles = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1";
// Neither king is on the board here, so the kings in the centre are the only difference detection
// sees.
const char *const CentreKings = "rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w - - 0 1";

// Some rows mark where a move becomes complete. Castling counts as soon as the king stands on g1
// with the rook still on h1, but en passant only once the captured pawn is gone. In the recaptures
// the first capturing piece is never seen on its target: after b2f6 and g7f6 the board shows just
// a black pawn on f6.
const Case cases[] = {
    {"nothing changed", Start, "", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 0},
    {"a piece lifted", Start, "", "rnbqkbnr/pppppppp/8/8/8/8/PPPP1PPP/RNBQKBNR", 4},
    {"quiet move", Start, "", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR", 1, "e2e4"},
    {"capture", "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "",
        "rnbqkbnr/ppp1pppp/8/3P4/8/8/PPPP1PPP/RNBQKBNR", 1, "e4d5"},
    {"promotion to a knight", "8/1P4k1/8/8/8/8/6K1/8 w - - 0 1", "", "1N6/6k1/8/8/8/8/6K1/8", 1, "b7b8n"},
    {"a piece turned into another on its way", Start, "", "rnbqkbnr/pppppppp/8/8/4N3/8/PPPP1PPP/RNBQKBNR", 4},
    {"en passant, captured pawn still there", BeforeF5, "f7f5",
        "rnbqkbnr/ppp1p1pp/5P2/3p1p2/8/8/PPPP1PPP/RNBQKBNR", 4},
    {"en passant, captured pawn lifted", BeforeF5, "f7f5", "rnbqkbnr/ppp1p1pp/5P2/3p4/8/8/PPPP1PPP/RNBQKBNR",
        1, "e5f6"},
    {"castling, king first", Castles, "", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R5KR", 1, "e1g1"},
    {"castling, king and rook", Castles, "", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/2KR3R", 1, "e1c1"},
    {"takeback", Start, "e2e4", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 3},
    {"correction of the last move", Start, "e2e4", "rnbqkbnr/pppppppp/8/8/8/4P3/PPPP1PPP/RNBQKBNR", 2,
        "e2e3"},
    {"recapture by another kind", "rnbqkb1r/pppppppp/5n2/8/8/1P6/PBPPPPPP/RN1QKBNR w KQkq - 0 1", "",
        "rnbqkb1r/pppppp1p/5p2/8/8/1P6/P1PPPPPP/RN1QKBNR", 6, "b2f6", "g7f6"},
    {"recapture by the same kind", "r1bqkb1r/pppppppp/5n2/3n4/8/2N5/PPPPPPPP/R1BQKBNR w KQkq - 0 1", "",
        "r1bqkb1r/pppppppp/8/3n4/8/8/PPPPPPPP/R1BQKBNR", 6, "c3d5", "f6d5"},
    {"a piece lifted with the enemy it can take",
        "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "",
        "rnbqkbnr/ppp1pppp/8/8/8/8/PPPP1PPP/RNBQKBNR", 4},
    {"kings on the light centre squares", CentreKings, "", "rnbq1bnr/pppppppp/8/3k4/4K3/8/PPPPPPPP/RNBQ1BNR",
        5, "", "", WhiteWins},
    {"kings on the dark centre squares", CentreKings, "", "rnbq1bnr/pppppppp/8/4k3/3K4/8/PPPPPPPP/RNBQ1BNR",
        5, "", "", BlackWins},
    {"kings on one light and one dark square", CentreKings, "",
        "rnbq1bnr/pppppppp/8/4k3/4K3/8/PPPPPPPP/RNBQ1BNR", 5, "", "", Draw},
};

} // namespace

TEST(MoveDetectionTest, ReadsWhatThePlayerDid)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Board expected(QString::fromLatin1(c.position));
        Move lastMove;
        // With a last move given, the position is the one before it, so the move is played first
        // and detection gets the position after it. Takebacks and corrections depend on that move.
        if (*c.lastMove) {
            lastMove = expected.parseMove(QString::fromLatin1(c.lastMove));
            ASSERT_TRUE(lastMove.isLegal());
            expected.doMove(lastMove);
        }
        MoveDetection detection(expected, lastMove);
        // detect() has to run before move(), nextMove() and result() are read. The fields added to
        // the placement are the same for every row, so they cannot hint at the answer.
        EXPECT_EQ(
            detection.detect(Board(QString::fromLatin1(c.board) + QStringLiteral(" w - - 0 1"))), c.outcome);
        if (*c.move) {
            EXPECT_EQ(detection.move().toAlgebraic(), QString::fromLatin1(c.move));
        }
        if (*c.nextMove) {
            EXPECT_EQ(detection.nextMove().toAlgebraic(), QString::fromLatin1(c.nextMove));
        }
        if (c.outcome == 5) {
            EXPECT_EQ(detection.result(), c.result);
        }
    }
}

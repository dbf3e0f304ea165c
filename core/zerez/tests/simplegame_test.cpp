// Compact games: stored plies, finding positions, comparing and signatures.
#include "openingindex.h"
#include "simplegame.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

namespace {

// Board::initialize runs once before the first test of the suite, since every test parses moves or
// builds boards.
class SimpleGameTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Board::initialize(); }
};

// Turns a list of SAN moves into the byte form SimpleGame reads: two bytes per ply, high byte
// first. Each move is parsed on the board reached so far, so the list must be playable from the
// start position. A move that fails to parse is reported with its SAN, but the loop goes on. If
// final is given, it receives the position after the last move.
QByteArray stored(const Board &start, const QString &sans, Board *final = nullptr)
{
    QByteArray bytes;
    Board board = start;
    for (const QString &san : sans.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const Move m = board.parseMove(san);
        EXPECT_FALSE(m.moveIsZero()) << qPrintable(san);
        bytes.append(char(m.getSmallMove() >> 8));
        bytes.append(char(m.getSmallMove() & 0xFF));
        board.doMove(m);
    }
    if (final)
        *final = board;
    return bytes;
}

QByteArray stored(const QString &sans, Board *final = nullptr)
{
    return stored(Board::p_standardBoard, sans, final);
}

// Replays the moves only for the position they lead to; the bytes are dropped.
Board after(const QString &sans)
{
    Board board;
    stored(sans, &board);
    return board;
}

TEST_F(SimpleGameTest, PliesAndIteration)
{
    QByteArray bytes = stored(QStringLiteral("e4 e5 Nf3"));
    bytes.append('\x7F'); // a trailing odd byte is never read
    const SimpleGame game(bytes);
    EXPECT_EQ(game.plyCount(), 3);
    EXPECT_FALSE(game.hasNonstandardPosition());
    int n = 0;
    Board board = Board::p_standardBoard;
    // The iterator yields from and to squares, and createMove turns them into a full move on the
    // current board. The board must therefore advance in step with the iterator, or the next
    // createMove would work on the wrong position.
    for (SimpleGame::iterator it = game.begin(); it != game.end(); ++it, ++n) {
        EXPECT_NE(board.createMove((*it).from(), (*it).to()).getMove(), 0u);
        board.doMove(board.createMove((*it).from(), (*it).to()));
    }
    EXPECT_EQ(n, 3);
    EXPECT_EQ(game.begin() + 3, game.end());
    EXPECT_EQ(*(game.begin() + 2), after(QStringLiteral("e4 e5")).parseMove(QStringLiteral("Nf3")));
    EXPECT_EQ(SimpleGame(QByteArray()).plyCount(), 0);
    EXPECT_EQ(SimpleGame(QByteArray()).begin(), SimpleGame(QByteArray()).end());
}

TEST_F(SimpleGameTest, Find)
{
    // The knights go out and back, so the start position stands at ply 0 and again at ply 4, and
    // the one after Nf3 at plies 1 and 5. The search has to report the earlier ply.
    const QString line = QStringLiteral("Nf3 Nf6 Ng1 Ng8 Nf3 d5 d4");
    const SimpleGame game(stored(line));
    Move move;
    EXPECT_EQ(game.find(Board::p_standardBoard, &move), 0);
    EXPECT_EQ(move, Board::p_standardBoard.parseMove(QStringLiteral("Nf3")));
    EXPECT_EQ(game.find(after(QStringLiteral("Nf3")), &move), 1); // first of two occurrences
    EXPECT_EQ(move, after(QStringLiteral("Nf3")).parseMove(QStringLiteral("Nf6")));
    // The final position is found at the ply count, 7. No move follows it, so the move comes back
    // as zero.
    EXPECT_EQ(game.find(after(line), &move), 7);
    EXPECT_TRUE(move.moveIsZero());
    // Same placement but the other side to move.
    EXPECT_EQ(game.find(after(QStringLiteral("Nf3 Nf6 Ng1")), &move), 3);
    EXPECT_EQ(game.find(after(QStringLiteral("e4"))), SimpleGame::NotFound);
    // The game reaches this position by Nf3 d5 d4 and the probe by d4 d5 Nf3. The last moves
    // differ, yet the positions match.
    EXPECT_EQ(game.find(after(QStringLiteral("d4 d5 Nf3"))), 7); // a transposition
    EXPECT_EQ(game.find(after(QStringLiteral("d4 d5 Nc3"))), SimpleGame::NotFound);
    EXPECT_TRUE(game.contains(after(QStringLiteral("Nf3 Nf6 Ng1 Ng8 Nf3 d5"))));
    EXPECT_FALSE(game.contains(after(QStringLiteral("Nc3"))));
}

// Expected results: 2 for the same moves, 1 when a is the beginning of b, 0 when b is the
// beginning of a, and 3 when they part at some ply.
struct CompareCase
{
    const char *a;
    const char *b;
    int expected;
};

TEST_F(SimpleGameTest, Compare)
{
    const CompareCase cases[] = {
        {"e4 e5", "e4 e5", 2},
        {"e4 e5", "e4 e5 Nf3", 1},
        {"e4 e5 Nf3", "e4 e5", 0},
        {"e4", "d4", 3},
        {"e4 e5 Nf3", "e4 c5 Nf3", 3},
        {"", "", 2},
        {"", "e4", 1},
    };
    for (const CompareCase &c : cases) {
        const SimpleGame a(stored(QString::fromLatin1(c.a)));
        const SimpleGame b(stored(QString::fromLatin1(c.b)));
        EXPECT_EQ(a.compare(b), c.expected) << c.a << " / " << c.b;
    }
    // An equal copy in other bytes.
    const QByteArray bytes = stored(QStringLiteral("e4 e5 Nf3"));
    const SimpleGame a(bytes);
    // Building from pointer and size makes a deep copy, so equality has to come from the contents
    // and cannot rest on shared data.
    const SimpleGame b(QByteArray(bytes.constData(), bytes.size()));
    EXPECT_EQ(a.compare(b), 2);
    EXPECT_EQ(a.compare(a), 2);
    EXPECT_TRUE(a == b);

    const Board setUp(QStringLiteral("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"));
    const Board otherSetUp(QStringLiteral("4k3/8/8/8/8/8/4P3/3K4 w - - 0 1"));
    const SimpleGame fromSetUp(stored(setUp, QStringLiteral("e4")), setUp);
    // The same ply bytes are paired with a different start position. compare looks at the plies
    // and still says 2, while operator== takes the start position into account and says they
    // differ.
    const SimpleGame fromOther(stored(setUp, QStringLiteral("e4")), otherSetUp);
    EXPECT_EQ(fromSetUp.compare(fromOther), 2); // set-up positions are not compared
    EXPECT_FALSE(fromSetUp == fromOther);
    // A game from a set-up position against one from the standard start gives 3, although both
    // play e4.
    EXPECT_EQ(fromSetUp.compare(SimpleGame(stored(QStringLiteral("e4")))), 3);
}

TEST_F(SimpleGameTest, CopiesOwnTheirStartPosition)
{
    const Board setUp(QStringLiteral("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"));
    auto original = std::make_unique<SimpleGame>(stored(setUp, QStringLiteral("e4 Kd7")), setUp);
    SimpleGame copy(*original);
    SimpleGame assigned(QByteArray {});
    assigned = *original;
    // The original is destroyed before the copies are read. If they only pointed at its start
    // position, the checks below would read freed memory.
    original.reset();
    EXPECT_TRUE(copy.hasNonstandardPosition());
    EXPECT_EQ(copy.startingPosition().toFen(), setUp.toFen());
    EXPECT_EQ(assigned.startingPosition().toFen(), setUp.toFen());
    EXPECT_EQ(copy.find(setUp), 0);
    // Self-assignment must not release the data it is about to copy.
    assigned = assigned;
    EXPECT_EQ(assigned.plyCount(), 2);
}

TEST_F(SimpleGameTest, Signature)
{
    Board final;
    const SimpleGame game(stored(QStringLiteral("e4 d5 exd5 Qxd5 Nc3 Qa5 d4 Nf6"), &final));
    const GameSignature sig = game.signature(Result(1), 2500, 2400, 1999);
    EXPECT_EQ(int(sig.result()), 1);
    EXPECT_EQ(sig.whiteElo(), 2500);
    EXPECT_EQ(sig.year(), 1999);
    EXPECT_EQ(sig.opening(), 0u);
    // canContain may rule a position out but must not do so for one that occurred, so both the
    // last and the first position have to pass. After e4 e5 Black's pawn stands on e5, while in
    // this game it stays on e7, so that position is excluded.
    EXPECT_TRUE(sig.canContain(final.buildSignatures()));
    EXPECT_TRUE(sig.canContain(Board::p_standardBoard.buildSignatures()));
    EXPECT_FALSE(sig.canContain(after(QStringLiteral("e4 e5")).buildSignatures()));
    EXPECT_FALSE(sig.containsAttribute(GameSignature::Comments));
}

// A stored move the position does not allow ends the game there: the replay never plays
// a piece of the wrong side, an empty square or an unreachable destination.
TEST_F(SimpleGameTest, AMoveThePositionRefusesEndsTheReplay)
{
    const QByteArray sound = stored(QStringLiteral("e4 e5"));
    const Board afterTwo = after(QStringLiteral("e4 e5"));
    // Builds e4 e5, then the refused ply, then Nc3. White is to move after e4 e5, so a replay that
    // merely skipped the bad ply could still play Nc3; the last check in the loop below catches
    // that.
    const auto withPly = [&sound](quint16 ply) {
        QByteArray bytes = sound;
        bytes.append(char(ply >> 8)).append(char(ply & 0xFF));
        bytes.append(stored(QStringLiteral("Nc3"))); // never reached
        return bytes;
    };
    // Squares count from a1 = 0 along the ranks, so a square is 8 * rank + file with both from 0:
    // e7 is 8 * 6 + 4 = 52.
    const quint16 refused[] = {
        quint16(Move(52, 44).getSmallMove()), // e7-e6: a Black pawn with White to move
        quint16(Move(20, 28).getSmallMove()), // e3-e4: an empty square
        quint16(Move(3, 19).getSmallMove()), // Qd1-d3 through the d2 pawn
        quint16(Move(28, 36).getSmallMove()), // e4-e5 onto a pawn
    };
    for (const quint16 ply : refused) {
        const SimpleGame game(withPly(ply));
        const GameSignature sig = game.signature(Result(0), 0, 0, 0);
        // The signature must equal that of the two sound plies alone, so nothing of the bad ply or
        // its successor may leak into it.
        EXPECT_EQ(sig, SimpleGame(sound).signature(Result(0), 0, 0, 0)) << ply;
        EXPECT_TRUE(game.contains(afterTwo)) << ply;
        EXPECT_FALSE(game.contains(after(QStringLiteral("e4 e5 Nc3")))) << ply;
    }
}

quint32 countingLookup(quint32 parent, quint64 key, quint16 move)
{
    Q_UNUSED(key);
    Q_UNUSED(move);
    return parent < 3 ? parent + 1 : 0;
}

TEST_F(SimpleGameTest, OpeningNumberComesFromTheOpeningIndex)
{
    const SimpleGame game(stored(QStringLiteral("e4 e5 Nf3 Nc6 Bb5")));
    EXPECT_EQ(OpeningIndex::signature(game), 0u); // no index installed
    OpeningIndex::setChildLookup(&countingLookup);
    // The game has five plies but the tree ends at 3. The last number found is kept when the
    // lookup returns 0.
    EXPECT_EQ(OpeningIndex::signature(game), 3u);
    EXPECT_EQ(game.signature(Result(0), 0, 0, 0).opening(), 3u);
    const Board setUp(QStringLiteral("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"));
    // A game from a set-up position gets 0 even while a lookup is installed.
    EXPECT_EQ(OpeningIndex::signature(SimpleGame(stored(setUp, QStringLiteral("e4")), setUp)), 0u);
    // The lookup is shared by the whole process. Left in place, it would break the Signature test,
    // which expects opening 0, whenever that test ran later.
    OpeningIndex::setChildLookup(nullptr);
}

} // namespace

#include <gamecolumns.h>

#include <randomgames.h>

#include <gtest/gtest.h>

#include <QList>

#include <random>

namespace {

// The departure codes in the order the pawns first leave home, counted move by move.
QList<int> departureOrder(const std::vector<Move> &moves)
{
    QList<int> order;
    Board board = Board::p_standardBoard;
    quint16 home = 0xFFFF;
    for (const Move &move : moves) {
        board.doMove(move);
        const quint16 left = quint16(home & GameColumns::leftHome(board.pieces(White, Pawn), board.pieces(Black, Pawn)));
        for (int code = 0; code < 16; ++code) {
            if (left & (1u << code))
                order.append(code);
        }
        home &= quint16(~left);
    }
    return order;
}

int bitCount(quint16 bits)
{
    int count = 0;
    for (; bits; bits &= quint16(bits - 1))
        ++count;
    return count;
}

// What the test must answer: with at most eight pawns gone, a line fits when its first
// departures are exactly those; with more, when its first eight departures are among them.
bool fits(const QList<int> &order, quint16 left)
{
    const int gone = bitCount(left);
    const int kept = qMin(gone, int(GameColumns::KeptDepartures));
    quint16 first = 0;
    for (int i = 0; i < qMin(kept, int(order.size())); ++i)
        first |= quint16(1u << order.at(i));
    if (gone <= GameColumns::KeptDepartures)
        return order.size() >= gone && first == left;
    quint16 firstEight = 0;
    for (int i = 0; i < qMin(int(GameColumns::KeptDepartures), int(order.size())); ++i)
        firstEight |= quint16(1u << order.at(i));
    return (firstEight & ~left) == 0;
}

} // namespace

// Over random games, pawn-heavy ones among them: every position a main line reaches passes,
// and any set of gone pawns, one or two at a time, is answered as the departures counted move
// by move say.
TEST(GameColumns, DepartureTestAnswersAsTheLinesFirstDepartures)
{
    std::mt19937 rng(20261219);
    std::uniform_int_distribution<int> mask(0, 0xFFFF);
    for (int game = 0; game < 400; ++game) {
        const auto style = game % 2 ? randomgames::Style::Pawns : randomgames::Style::Random;
        const std::vector<Move> moves = randomgames::styledGame(Board::p_standardBoard, 120, style, rng);
        const quint64 departures = GameColumns::pawnDepartures(QVariant(), randomgames::storedLine(moves));
        const QList<int> order = departureOrder(moves);
        Board board = Board::p_standardBoard;
        for (const Move &move : moves) {
            board.doMove(move);
            const quint16 left = GameColumns::leftHome(board.pieces(White, Pawn), board.pieces(Black, Pawn));
            ASSERT_TRUE(DepartureTest(left).passes(departures)) << game;
        }
        for (int i = 0; i < 50; ++i) {
            // Masks of every size: a run of the line's own departures, then random bits.
            quint16 left = 0;
            const int own = int(rng() % (order.size() + 1));
            for (int j = 0; j < own; ++j)
                left |= quint16(1u << order.at(j));
            if (i % 3 == 1)
                left ^= quint16(1u << (rng() % 16));
            else if (i % 3 == 2)
                left = quint16(mask(rng));
            const quint16 other = quint16(mask(rng));
            ASSERT_EQ(DepartureTest(left).passes(departures), fits(order, left)) << game << " " << left;
            ASSERT_EQ(DepartureTest(other, left).passes(departures), fits(order, other) || fits(order, left));
        }
    }
}

// A game from a set-up position keeps no departures and passes every test; so does any game
// the default test is asked about. A line without a pawn move fits only a position with every
// pawn home, or one with more than eight gone (only the first eight departures are kept).
TEST(GameColumns, SetUpGamesAndTheDefaultTestPassEverything)
{
    const quint64 setUp = GameColumns::pawnDepartures(QStringLiteral("8/8/8/8/8/8/8/K1k5 w - - 0 1"), QByteArray());
    EXPECT_EQ(setUp, 0u);
    const quint64 untouched = GameColumns::pawnDepartures(QVariant(), QByteArray());
    for (const quint16 left : {quint16(0), quint16(0x0018), quint16(0x00FF), quint16(0x0FFF), quint16(0xFFFF)}) {
        EXPECT_TRUE(DepartureTest(left).passes(setUp)) << left;
        EXPECT_TRUE(DepartureTest().passes(untouched));
        EXPECT_EQ(DepartureTest(left).passes(untouched), left == 0 || bitCount(left) > GameColumns::KeptDepartures) << left;
    }
}

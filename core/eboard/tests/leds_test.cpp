// The board's lights: guidance towards the expected position, their geometry, and messages.
#include "eboard.h"
#include "eboardtestsupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace eboardtest;

namespace {

// Gives the reply bytes of an 's' frame for a placement, ready to be fed to the link. With turned
// set, the simulator sends its letters as a board standing the other way round would.
QByteArray frameOf(const char *fen, bool turned = false)
{
    BoardSimulator board;
    board.setPlacement(QString::fromLatin1(fen));
    board.setTurned(turned);
    return reply('s', board.frameLetters());
}

// A grid with the given lights on.
QByteArray gridWith(std::initializer_list<std::pair<int, unsigned char>> lights)
{
    // The 9 by 9 lights are stored row by row, so an index is row * 9 + column: 60 is row 6,
    // column 6. On an unturned board the files run from h at row 0 to a at row 7, the ranks from 1
    // at column 0, and a square owns the four lights at its corners. Neighbouring squares
    // therefore share lights.
    QByteArray grid(81, '\0');
    for (const auto &[index, pattern] : lights)
        grid[index] = char(pattern);
    return grid;
}

const QByteArray AllOff = QByteArray(81, '\0');

class LedsTest : public testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test talks to a link that
    // is not ready.
    void SetUp() override { ASSERT_TRUE(link.isReady()); }

    Eboard &driver() { return link.driver(); }
    QByteArray lastGrid() const
    {
        // With nothing sent this is an empty array, which differs from any 81-byte grid, so a
        // comparison fails instead of reading the last entry of an empty list.
        return link.sent().isEmpty() ? QByteArray() : ledGrid(link.sent().constLast());
    }

    // Declared before the link so that it is constructed first and destroyed last.
    TestEnvironment environment;
    SilentLink link;
};

} // namespace

TEST_F(LedsTest, AShownPromotionLightsItsSquaresAndNamesThePiece)
{
    // No expected position has been set and no frame has arrived, so the move is refused.
    EXPECT_FALSE(driver().showMove(Move(49, 57)));

    const Board position(QStringLiteral("8/1P4k1/8/8/8/8/6K1/8 w - - 0 1"));
    driver().setSyncBoard(position, Move(), false);
    link.feed(frameOf("8/1P4k1/8/8/8/8/6K1/8"));
    ASSERT_TRUE(driver().isInSync());
    link.clearSent();

    // Patterns of shared lights are combined bit by bit: b7 gives 0x33 and b8 gives 0xCC, and at
    // 61 and 70, which belong to both squares, they meet as 0xFF.
    EXPECT_TRUE(driver().showMove(position.parseMove(QStringLiteral("b7b8n"))));
    // b7 lights rows 6 and 7 at columns 6 and 7; the target b8 the columns 7 and 8, with the
    // target's pattern; the knight's marks sit on the outer rows.
    EXPECT_EQ(lastGrid(),
        gridWith({{60, 0x33}, {61, 0xFF}, {62, 0xCC}, {69, 0x33}, {70, 0xFF}, {71, 0xCC}, {3, 0xAA},
            {4, 0xAA}, {5, 0xAA}, {75, 0xAA}, {76, 0xAA}, {77, 0xAA}}));
    EXPECT_FALSE(driver().isInSync());
}

TEST_F(LedsTest, ATurnedBoardLightsASquareFromItsOtherEdge)
{
    driver().setSyncBoard(Board::p_standardBoard, Move(), false);
    link.feed(frameOf("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", true));
    ASSERT_TRUE(driver().m2000BoardIsRotated());
    // Noticing the turn starts a light message. It is ended by hand here, before the lights under
    // test are asked for.
    driver().m2000LedEndMessage();
    // Only the a1 rook is missing from the expected position, so a1 is the one square to light.
    link.feed(frameOf("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/1NBQKBNR", true));
    link.clearSent();
    driver().setSyncing(true);
    // a1 is at rows 0 and 1, columns 0 and 1, which a turned board reads as columns 8 and 7.
    EXPECT_EQ(lastGrid(), gridWith({{7, 0x33}, {8, 0x33}, {16, 0x33}, {17, 0x33}}));
}

TEST_F(LedsTest, SyncingABoardInStepSwitchesTheLightsOffAndReportsIt)
{
    driver().setSyncBoard(Board::p_standardBoard, Move(), false);
    link.feed(frameOf("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR"));
    link.clearSent();
    // The spy starts counting here, after the first frame, so it sees only what setSyncing()
    // brings about.
    QSignalSpy inSync(&driver(), &Eboard::inSync);
    driver().setSyncing(true);
    ASSERT_EQ(link.sent().size(), 2);
    EXPECT_EQ(ledGrid(link.sent().at(0)), AllOff);
    EXPECT_EQ(ledGrid(link.sent().at(1)), AllOff);
    EXPECT_EQ(inSync.count(), 1);
    // With nothing left to correct, the syncing just asked for ends by itself.
    EXPECT_FALSE(driver().isSyncing());
}

TEST_F(LedsTest, ANewAssociationOverBluetoothGreetsWithTheOccupiedSquares)
{
    driver().setNewAssociation();
    driver().setSyncBoard(Board(QStringLiteral("8/8/8/8/8/8/8/K6k w - - 0 1")), Move(), true);
    link.clearSent();
    link.feed(frameOf("8/8/8/8/8/8/8/K6k"));
    // a1 and h1: rows 7 and 8 at columns 0 and 1, and rows 0 and 1 at columns 0 and 1.
    EXPECT_EQ(lastGrid(),
        gridWith(
            {{63, 0x55}, {64, 0x55}, {72, 0x55}, {73, 0x55}, {0, 0x55}, {1, 0x55}, {9, 0x55}, {10, 0x55}}));
    // The greeting runs out on a timer. Its end sends a dark grid and then "S53", the request for
    // the squares with its checksum, so the dark grid is the last message but one.
    ASSERT_TRUE(waitFor([&] { return link.sent().constLast() == "S53"; }, 3000));
    EXPECT_EQ(ledGrid(link.sent().at(link.sent().size() - 2)), AllOff);
}

TEST_F(LedsTest, AMessageSentOverAnotherIsNotShownAndBothEndWithTheLightsOff)
{
    driver().sendLedMessage(Eboard::NotificationMessage, 40);
    driver().sendLedMessage(Eboard::WhiteWinsMessage, 80);
    // The second message comes while the first still runs, so only the first one's four corners go
    // out.
    ASSERT_EQ(link.sent().size(), 1);
    EXPECT_EQ(ledGrid(link.sent().at(0)), gridWith({{0, 0x33}, {8, 0x33}, {72, 0x33}, {80, 0x33}}));
    // Each message's end sends a dark grid and a request for the squares, even for the one never
    // shown: 1 + 2 + 2 = 5.
    ASSERT_TRUE(waitFor([&] { return link.sent().size() == 5; }, 3000));
    const QList<QByteArray> sent = link.sent();
    EXPECT_EQ(ledGrid(sent.at(1)), AllOff);
    EXPECT_EQ(sent.at(2), "S53");
    EXPECT_EQ(ledGrid(sent.at(3)), AllOff);
    EXPECT_EQ(sent.at(4), "S53");
}

TEST_F(LedsTest, TheLightTestStepsThroughItsMessages)
{
    auto column = [](std::initializer_list<int> columns) {
        QByteArray grid(81, '\0');
        for (int row = 0; row < 9; ++row)
            for (int c : columns)
                grid[row * 9 + c] = 0x33;
        return grid;
    };
    QByteArray diagonals(81, '\0');
    for (int r = 0; r < 9; ++r)
        diagonals[r * 9 + r] = diagonals[r * 9 + 8 - r] = 0x33;
    // The seventh grid equals the first: after six steps the test starts over.
    const QByteArray expected[] = {column({0}), column({0, 8}), column({8}),
        gridWith({{0, 0x33}, {8, 0x33}, {72, 0x33}, {80, 0x33}}), diagonals, AllOff, column({0})};
    for (const QByteArray &grid : expected) {
        link.clearSent();
        driver().testLeds();
        ASSERT_EQ(link.sent().size(), 1);
        EXPECT_EQ(ledGrid(link.sent().at(0)), grid);
        // Ending the message lets the next step be shown at once. Whatever the end sends is
        // dropped by clearSent() in the next round.
        driver().m2000LedEndMessage();
    }
}

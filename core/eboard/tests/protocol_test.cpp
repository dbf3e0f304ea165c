// The board protocol: message framing, the replies the receiver reads, and the board image.
#include "eboard.h"
#include "eboardtestsupport.h"
#include "m2000framing.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace eboardtest;

namespace {

QByteArray hex(const QByteArray &bytes)
{
    return bytes.toHex(' ').toUpper();
}

// The text of a message with its checksum appended, as the board must read it.
QByteArray withChecksum(const QByteArray &text)
{
    unsigned char checksum = 0;
    for (char c : text)
        checksum ^= (unsigned char)c;
    return text + QByteArray::number(checksum, 16).toUpper().rightJustified(2, '0');
}

// clang-format off
// The start position as an unrotated board sends it: h1, g1, .. a1, h2, .. a8.
const QByteArray StartFrame = "RNBKQBNR" "PPPPPPPP" "........" "........" "........" "........" "pppppppp" "rnbkqbnr";
// clang-format on

const char *const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

QString placement(const Board &board)
{
    return board.toFen().section(QLatin1Char(' '), 0, 0);
}

} // namespace

TEST(FramingTest, CommandsGoOutWithOddParityAndTheirChecksums)
{
    const struct
    {
        char letter;
        const char *data;
        QByteArray bytes;
    } cases[] = {
        {'V', "", "D6 B5 B6"},
        {'S', "", "D3 B5 B3"},
        {'G', "", "C7 34 37"},
        {'W', "0203", "57 B0 32 B0 B3 B5 B6"},
        {'I', "00", "49 B0 B0 34 B9"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hex(M2000::message(c.letter, c.data)), c.bytes) << c.letter;
    EXPECT_EQ(byteHex('C'), 12);
    EXPECT_EQ(byteHex('c'), 255);
}

TEST(FramingTest, SetPositionTellsPlacementSideCastlingEnPassantAndClocks)
{
    const struct
    {
        const char *fen;
        QByteArray text; // without the checksum; empty: nothing is sent
    } cases[] = {
        // clang-format off
        {StartFen, "G" "rnbqkbnr" "pppppppp" "................................" "PPPPPPPP" "RNBQKBNR" "33" "00" "0000" "0001"},
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3",
            "G" "rnbqkbnr" "ppp.pppp" "........" "........" "...pP..." "........" "PPPP.PPP" "RNBQKBNR" "3B" "24" "0000" "0003"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 42",
            "G" "....k..." "........" "........" "...pP..." "........" "........" "........" "....K..." "00" "53" "0000" "002A"},
        // Zerez960 castling letters cannot be told to the board.
        {"bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1", ""},
        // clang-format on
    };
    for (const auto &c : cases) {
        const QByteArray message = M2000::setPositionMessage(Board(QString::fromLatin1(c.fen)));
        if (c.text.isEmpty()) {
            EXPECT_TRUE(message.isEmpty()) << c.fen;
            continue;
        }
        EXPECT_EQ(QString::fromLatin1(plain(message)), QString::fromLatin1(withChecksum(c.text))) << c.fen;
        EXPECT_EQ(message.size(), 79) << c.fen;
        for (char byte : message)
            EXPECT_EQ(qPopulationCount(quint8(byte)) % 2, 1) << c.fen;
    }
}

class ReceiverTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(link.isReady()); }

    Eboard &driver() { return link.driver(); }

    TestEnvironment environment;
    SilentLink link;
};

TEST_F(ReceiverTest, OpeningRepliesLeadFromSendAnyChangeToTheSquareFrames)
{
    QSignalSpy ready(&driver(), &Eboard::ready);
    link.feed(reply('w', "0203"));
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(link.sent(), (QList<QByteArray> {"V56", "S53"}));

    link.clearSent();
    link.feed(reply('v', "0210"));
    EXPECT_EQ(driver().version(), 210);
    EXPECT_EQ(link.sent(), QList<QByteArray> {"I0049"});

    link.clearSent();
    link.feed(reply('i', "00e-one\n"));
    EXPECT_FALSE(driver().m2000PieceRecognition());
    EXPECT_EQ(link.sent(), QList<QByteArray> {"S53"});

    // An older board is not asked who it is.
    link.clearSent();
    link.feed(reply('v', "0199"));
    EXPECT_TRUE(link.sent().isEmpty());
}

TEST_F(ReceiverTest, ChecksumDigitsAreUpperCaseAndParityBitsAreIgnored)
{
    link.feed(QByteArray("l6C"));
    EXPECT_FALSE(environment.logged(QStringLiteral("LED respone failed")));
    link.feed(QByteArray("l6c"));
    EXPECT_TRUE(environment.logged(QStringLiteral("LED respone failed")));

    // Every byte with bit 7 flipped reads the same.
    QByteArray flipped = reply('w', "0203");
    for (char &byte : flipped)
        byte = char(byte ^ 0x80);
    QSignalSpy ready(&driver(), &Eboard::ready);
    link.feed(flipped);
    EXPECT_EQ(ready.count(), 1);
    EXPECT_TRUE(environment.logged(QStringLiteral("w0203 received OK")));
}

TEST_F(ReceiverTest, SquareFramesBuildTheBoardImageAndReportOnlyChanges)
{
    QSignalSpy changed(&driver(), &Eboard::positionChanged);
    link.feed(reply('s', StartFrame));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(placement(changed.at(0).at(0).value<Board>()), placement(Board::p_standardBoard));
    EXPECT_FALSE(driver().m2000BoardIsRotated());

    link.feed(reply('s', StartFrame));
    EXPECT_EQ(changed.count(), 1);

    // e2 is frame letter 11 on an unrotated board, e4 letter 27.
    QByteArray moved = StartFrame;
    moved[11] = '.';
    moved[27] = 'P';
    link.feed(reply('s', moved));
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(placement(changed.at(1).at(0).value<Board>()),
        QStringLiteral("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR"));
}

TEST_F(ReceiverTest, BrokenInputIsDroppedWithTheRestOfItsChunk)
{
    QSignalSpy changed(&driver(), &Eboard::positionChanged);
    QSignalSpy ready(&driver(), &Eboard::ready);

    // A frame with a wrong checksum, and the good reply behind it in the same chunk.
    QByteArray bad = reply('s', StartFrame);
    bad[bad.size() - 1] = char(bad.at(bad.size() - 1) ^ 1);
    link.feed(bad + reply('w', "0203"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(ready.count(), 0);

    // A stray byte, likewise.
    link.feed(QByteArray("x") + reply('w', "0203"));
    EXPECT_EQ(driver().strayCount(), 1);
    EXPECT_EQ(ready.count(), 0);

    // The next chunk starts clean.
    link.feed(reply('s', StartFrame));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ReceiverTest, AnOverlongIdentityReplyCountsAsStrayBytes)
{
    link.feed(reply('i', "00" + QByteArray(100, 'x') + "\n"));
    EXPECT_EQ(driver().strayCount(), 1);
    EXPECT_EQ(driver().boardType(), Eboard::StandardBoard);
    // A longest identity that fits is read.
    link.feed(reply('i', "00" + QByteArray(76, 'x') + "\n"));
    EXPECT_EQ(driver().strayCount(), 1);
    EXPECT_TRUE(environment.logged(QStringLiteral("M2000 Board type 0")));
    link.feed(reply('i', "0055mm\n"));
    EXPECT_EQ(driver().boardType(), Eboard::Board55mm);
}

TEST_F(ReceiverTest, AnUnrecognisedObjectKeepsTheSquaresPieceAndTheImageWhole)
{
    QSignalSpy changed(&driver(), &Eboard::positionChanged);
    link.feed(reply('s', StartFrame));
    QByteArray unclear = StartFrame;
    unclear[11] = '?'; // e2
    unclear[12] = 'O'; // d2
    unclear[1] = '.'; // g1
    unclear[18] = 'N'; // f3
    link.feed(reply('s', unclear));
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(placement(changed.at(1).at(0).value<Board>()),
        QStringLiteral("rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R"));
    EXPECT_TRUE(driver().getZerezBoardFEN().endsWith(QLatin1String(" w - - 0 1")));
    EXPECT_TRUE(environment.logged(QStringLiteral("unrecognised object on 11")));
}

TEST_F(ReceiverTest, APositionReplyIsAnsweredWithTheExpectedPositionOnlyWhereItDiffers)
{
    const Board expected
        = Board(QStringLiteral("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"));
    driver().setSyncBoard(expected, Move(), false);
    // clang-format off
    const QByteArray squares = "rnbqkbnr" "pppppppp" "........" "........" "....P..." "........" "PPPP.PPP" "RNBQKBNR";
    // clang-format on

    link.clearSent();
    // Side, castling and placement agree; the board's own en-passant digits and clocks are not read.
    // Flags, en passant, half-move clock, move number.
    link.feed(reply('g', squares + "3B" + "00" + "0007" + "0009"));
    EXPECT_TRUE(link.sent().isEmpty());

    // White to move is not what is expected: the expected position is sent.
    link.feed(reply('g', squares + "33" + "24" + "0000" + "0001"));
    ASSERT_EQ(link.sent().size(), 1);
    EXPECT_EQ(link.sent().at(0), plain(M2000::setPositionMessage(expected)));

    // The short answer to a set position asks for the squares again.
    link.clearSent();
    link.feed(reply('g', "0"));
    EXPECT_EQ(link.sent(), QList<QByteArray> {"S53"});
}

TEST_F(ReceiverTest, ATurnedBoardIsReadFromItsOtherSide)
{
    driver().setSyncBoard(Board::p_standardBoard, Move(), false);
    QSignalSpy changed(&driver(), &Eboard::positionChanged);
    QByteArray turned = StartFrame;
    std::reverse(turned.begin(), turned.end());
    link.clearSent();
    link.feed(reply('s', turned));
    EXPECT_TRUE(driver().m2000BoardIsRotated());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(placement(changed.at(0).at(0).value<Board>()), placement(Board::p_standardBoard));
    // The turn is shown with the running pattern of message 7, whose rows a turned board reads
    // from its other edge.
    ASSERT_FALSE(link.sent().isEmpty());
    EXPECT_EQ(ledGrid(link.sent().at(0)).left(9), QByteArray("\x01\x02\x04\x08\x10\x20\x40\x80\x80"));

    // Bare kings at the edge of the middle rows tell the orientation at once.
    QByteArray kings(64, '.');
    kings[24] = 'K';
    kings[32] = 'k';
    link.feed(reply('s', kings));
    EXPECT_FALSE(driver().m2000BoardIsRotated());
}

// The simulator's hands against the rules: after each line of play its squares hold what the
// position after the same moves holds (captures, en passant, castling, promotion).
TEST(BoardSimulatorTest, PlayedMovesLeaveThePlacementTheRulesGive)
{
    const struct
    {
        const char *fen;
        QStringList moves;
    } cases[] = {
        {StartFen, {"e2e4", "d7d5", "e4d5", "d8d5"}},
        {"rnbqkbnr/pp1ppppp/8/1Pp5/8/8/P1PPPPPP/RNBQKBNR w KQkq c6 0 3", {"b5c6", "d7c6"}},
        {"rnbqkbnr/ppp1pppp/8/8/2Pp4/8/PP1PPPPP/RNBQKBNR b KQkq c3 0 3", {"d4c3", "b2c3"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"e1g1", "e8c8"}},
        {"r3k3/1P6/8/8/8/8/8/4K3 w q - 0 1", {"b7a8q", "e8d7"}},
    };
    for (const auto &c : cases) {
        BoardSimulator simulator;
        Board rules;
        ASSERT_TRUE(rules.fromFen(QString::fromLatin1(c.fen)));
        simulator.setPlacement(QString::fromLatin1(c.fen));
        for (const QString &move : c.moves) {
            simulator.playMove(move);
            const Move played = rules.parseMove(move);
            ASSERT_TRUE(played.isLegal()) << c.fen << " " << move.toStdString();
            rules = rules.after(played);
            EXPECT_EQ(simulator.placement(), placement(rules)) << c.fen << " " << move.toStdString();
        }
    }
}

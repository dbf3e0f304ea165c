// The USB serial link, over a pseudo-terminal pair with the simulated board on the far end.
#include "configuration.h"
#include "eboard.h"
#include "eboarddiscovery.h"
#include "eboardtestsupport.h"
#include "services.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace eboardtest;

namespace {

// Members are built in declaration order, so the line exists before the board opens its second
// end, and the board is destroyed before the line. Tests that need other ports change the list
// afterwards.
class UsbTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(line.isReady()) << "socat gave no pseudo-terminal pair";
        ASSERT_TRUE(board.isOpen());
        // The lambda captures the fixture and reads the port list at each call, so a test may
        // replace that list after SetUp and still have its own ports scanned.
        EboardPlatform::setPortLister([this] { return boardPorts(ports); });
    }

    QByteArray commands()
    {
        return board.read<QByteArray>([](BoardSimulator &b) { return b.commands(); });
    }

    TestEnvironment environment;
    PtyPair line;
    ThreadedBoard board {line.second()};
    QStringList ports {line.first()};
};

} // namespace

// A single match on name, maker or vendor id is enough. The "ftdi" row shows that the maker's text
// is compared with its case, and the last row has a maker and a vendor id that are both known but
// belong to no listed bridge.
TEST(UsbCandidateTest, PortsAreProbedByNameMakerOrVendor)
{
    const struct
    {
        const char *name;
        const char *maker;
        int vendor; // -1: none reported
        bool candidate;
    } cases[] = {
        {"cu.usbmodemMILLENNIUMCHESS1", "", -1, true},
        {"ttyUSB0", "FTDI", -1, true},
        {"ttyUSB0", "ftdi", -1, false},
        {"ttyUSB0", "Silicon Labs", -1, true},
        {"ttyUSB0", "wch.cn", -1, true},
        {"ttyUSB0", "", 0x1A86, true},
        {"ttyUSB0", "", 0x10C4, true},
        {"ttyUSB0", "", 0x0403, true},
        {"ttyACM0", "Arduino", 0x2341, false},
    };
    for (const auto &c : cases) {
        UsbBoardInfo port;
        port.portName = QString::fromLatin1(c.name);
        port.manufacturer = QString::fromLatin1(c.maker);
        port.hasVendorIdentifier = c.vendor >= 0;
        // Without qMax, the -1 of an unreported vendor would wrap to 65535 in the unsigned 16-bit
        // field.
        port.vendorIdentifier = quint16(qMax(c.vendor, 0));
        EXPECT_EQ(port.isBoardCandidate(), c.candidate) << c.name << " " << c.maker << " " << c.vendor;
    }
}

TEST_F(UsbTest, DiscoveryFindsTheBoardAndTheOpeningSequenceCompletes)
{
    Eboard driver;
    // Both spies must exist before the scan, because the checks after discoverUSBZerezBoards()
    // read the results at once, without waiting for events.
    QSignalSpy updates(&driver, &Eboard::zerezBoardUSBUpdates);
    QSignalSpy ready(&driver, &Eboard::ready);
    driver.discoverUSBZerezBoards();
    EXPECT_EQ(driver.usbStatus(), Eboard::UsbScanFinished);
    ASSERT_EQ(driver.getUSBZerezBoards().size(), 1);
    EXPECT_EQ(driver.getUSBZerezBoards().at(0).name, QStringLiteral("Millennium USB Serial"));
    EXPECT_GE(updates.count(), 1);

    // Created after the scan, so it counts only positions reported over the opened link.
    QSignalSpy changed(&driver, &Eboard::positionChanged);
    driver.connectToUSBZerezBoard(line.first());
    EXPECT_EQ(driver.usbStatus(), Eboard::UsbConnected);
    // The probe's V, then send any change, version, reread, identity (version 210), reread.
    ASSERT_TRUE(waitFor([&] { return commands() == "VWVSIS" && changed.count() == 1; }));
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(driver.version(), 210);
    EXPECT_EQ(driver.boardType(), Eboard::Board55mm);
    EXPECT_EQ(board.read<int>([](BoardSimulator &b) { return b.parityErrors(); }), 0);

    // Connecting again opens the link afresh.
    driver.connectToUSBZerezBoard(line.first());
    // The spies still hold the counts of the first connection, so the second opening shows as
    // ready going from 1 to 2 while the position count stays at 1.
    ASSERT_TRUE(waitFor([&] { return ready.count() == 2 && changed.count() == 1; }));
    // Gives a surplus ready signal or stray bytes time to arrive; the two checks below could
    // otherwise pass too early.
    spin(100);
    EXPECT_EQ(ready.count(), 2);
    EXPECT_EQ(driver.strayCount(), 0);
}

TEST_F(UsbTest, ASilentPortIsNotListedAndTheFirstAnsweringBoardEndsTheScan)
{
    board.run([](BoardSimulator &b) { b.setSilent(true); });
    PtyPair secondLine;
    ThreadedBoard secondBoard(secondLine.second());
    ASSERT_TRUE(secondBoard.isOpen());
    PtyPair thirdLine;
    ThreadedBoard thirdBoard(thirdLine.second());
    ASSERT_TRUE(thirdBoard.isOpen());
    // The order carries the test: a silent port first, then the one that must be found, then one
    // the scan must never reach.
    ports = QStringList {line.first(), secondLine.first(), thirdLine.first()};

    Eboard driver;
    driver.discoverUSBZerezBoards();
    ASSERT_EQ(driver.getUSBZerezBoards().size(), 1);
    EXPECT_EQ(driver.getUSBZerezBoards().at(0).portName, secondLine.first());
    // The silent port got exactly one probe and nothing after it.
    EXPECT_EQ(commands(), QByteArray("V"));
    EXPECT_TRUE(thirdBoard.read<QByteArray>([](BoardSimulator &b) { return b.commands(); }).isEmpty());
}

TEST_F(UsbTest, AMoveOnTheBoardReachesTheReceiverAndAShownMoveLightsItsSquares)
{
    EboardDiscovery manager;
    manager.discover();
    ASSERT_TRUE(manager.isDetected());
    EXPECT_EQ(manager.name(), QStringLiteral("Millennium USB Serial (USB)"));
    EXPECT_TRUE(Services::configuration()->value(Configuration::eboardLastSeen).toDateTime().isValid());

    QObject tab;
    QList<Move> moves;
    QObject::connect(&manager, &EboardDiscovery::moveMade, &tab, [&](Move move) { moves << move; });
    manager.setReceiver(&tab);
    // Hands the manager the position that the simulated board has to match before a move can be
    // played on it.
    manager.setPosition(Board::p_standardBoard, Move());
    ASSERT_TRUE(waitFor([&] { return manager.eBoardInSync(); }));

    // Once the board was found in step, the lights stay dark while the player moves.
    QSignalSpy inSync(&manager, &EboardDiscovery::inSync);
    // The frame that darkened the lights on coming in step may still be on the line: count once
    // the line has been quiet for a while.
    auto ledFrames = [this] { return board.read<int>([](BoardSimulator &b) { return b.ledFrames(); }); };
    int frames = ledFrames();
    // Starting from -1 forces at least one quiet period. With counts 3, 4, 4 the first round sees
    // 3 become 4, the second sees 4 stay 4, and the loop ends.
    for (int settled = -1; settled != frames;) {
        settled = frames;
        spin(100);
        frames = ledFrames();
    }
    board.run([](BoardSimulator &b) { b.playMove(QStringLiteral("e2e4")); });
    ASSERT_TRUE(waitFor([&] { return moves.size() == 1; }));
    EXPECT_EQ(moves.at(0).toAlgebraic(), QStringLiteral("e2e4"));
    // Leaves time for a late light frame, which would raise the count compared below.
    spin(50);
    EXPECT_EQ(ledFrames(), frames);
    EXPECT_EQ(inSync.count(), 0);

    // The test does the receiver's part: it plays the reported move and hands the new position
    // back. Only then is Black to move, so that e7e5 can be parsed.
    Board afterE4 = Board::p_standardBoard;
    afterE4.doMove(moves.at(0));
    manager.setPosition(afterE4, moves.at(0));
    ASSERT_TRUE(waitFor([&] { return manager.eBoardInSync(); }));
    manager.showMove(afterE4.parseMove(QStringLiteral("e7e5")));
    auto lit = [this](int square) {
        return board.read<bool>([square](BoardSimulator &b) { return b.squareLit(square); });
    };
    // Squares count from a1 as 0, eight to a rank: e7 is 6 * 8 + 4 = 52 and e5 is 4 * 8 + 4 = 36.
    // The dark ones checked below are d7 (51), a neighbour, and e2 (12), where the previous move
    // began.
    ASSERT_TRUE(waitFor([&] { return lit(52) && lit(36); }));
    EXPECT_FALSE(lit(51));
    EXPECT_FALSE(lit(12));
}

TEST_F(UsbTest, HangingUpReportsTheLostLink)
{
    EboardDiscovery manager;
    int beeps = 0;
    // Replaces the audible beep with a counter, so the test can require exactly one for the lost
    // link.
    EboardPlatform::setBeep([&] { ++beeps; });
    manager.discover();
    ASSERT_TRUE(manager.isDetected());
    QObject tab;
    manager.setReceiver(&tab);
    manager.setPosition(Board::p_standardBoard, Move());
    // Created only after discovery, which may itself report a disconnection when it closes the
    // port.
    QSignalSpy disconnected(&manager, &EboardDiscovery::disconnected);

    line.hangUp();
    ASSERT_TRUE(waitFor([&] { return disconnected.count() >= 1; }));
    EXPECT_EQ(manager.receiver(), nullptr);
    EXPECT_EQ(manager.driver()->usbStatus(), Eboard::UsbDisconnected);
    EXPECT_EQ(beeps, 1);
}

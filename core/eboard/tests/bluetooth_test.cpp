// The Bluetooth LE link through a transport that plays the board's service, and once through
// Qt's own transport on a machine without an adapter.
#include "bluetoothdevice.h"
#include "configuration.h"
#include "eboard.h"
#include "eboarddiscovery.h"
#include "eboardtestsupport.h"
#include "os.h"
#include "services.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace eboardtest;

namespace {

const QString BoardAddress = QStringLiteral("00:11:22:33:44:55");
// A second board for the start-up test: there it carries the same name as the first, so only the
// address tells them apart.
const QString NeighbourAddress = QStringLiteral("66:77:88:99:AA:BB");

// Fixture with a fake Bluetooth system in place of Qt's. The hook copies the device list and the
// descriptor flag into a transport when that transport is made, so a test must change them before
// its driver creates one; a later change reaches only transports made afterwards.
class BluetoothTest : public testing::Test
{
protected:
    void SetUp() override
    {
        bluetooth.setUp = [this](FakeTransport &transport) {
            transport.devices = devices;
            transport.withoutNotificationDescriptor = withoutNotificationDescriptor;
        };
    }

    // Scans and connects to the first board found.
    void connect(Eboard &driver)
    {
        // The fake answers through the event loop, hence the wait. One board is expected from two
        // devices, as "Headphones" is no board name. A failing ASSERT leaves only this helper; the
        // calling test goes on to its own checks.
        driver.discoverBLEZerezBoards();
        ASSERT_TRUE(waitFor([&] { return driver.bluetoothStatus() == Eboard::BleScanFinished; }));
        ASSERT_EQ(driver.getBLEZerezBoards().size(), 1);
        driver.connectToBLEZerezBoard(driver.getBLEZerezBoards().at(0)->getAddress());
    }

    // Must stand before the fake: its constructor resets the platform hooks, which would undo a
    // transport factory installed earlier. Being destroyed last, it also keeps settings and log in
    // place while the fake goes.
    TestEnvironment environment;
    FakeBluetooth bluetooth;
    QList<FakeTransport::Device> devices {
        {QStringLiteral("Headphones"), NeighbourAddress}, {QStringLiteral("MILLENNIUM CHESS"), BoardAddress}};
    bool withoutNotificationDescriptor = false;
};

} // namespace

// MILLENNIUM is needed together with CHESS or ZEREZ, in capitals. The third case shows that order,
// a hyphen and surrounding words do not matter, the last two that one of the words alone is not
// enough.
TEST(BluetoothNameTest, BoardsAreKnownByTwoCapitalisedWords)
{
    const struct
    {
        const char *name;
        bool board;
    } cases[] = {
        {"MILLENNIUM CHESS", true},
        {"MILLENNIUM ZEREZ", true},
        {"my ZEREZ-MILLENNIUM board", true},
        {"Millennium Chess", false},
        {"MILLENNIUM", false},
        {"CHESS CLOCK", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Eboard::isBoardName(QString::fromLatin1(c.name)), c.board) << c.name;
}

TEST_F(BluetoothTest, AScanFindsTheBoardAndTheLinkComesUpStepByStep)
{
    Eboard driver;
    QSignalSpy ready(&driver, &Eboard::ready);
    connect(driver);
    ASSERT_TRUE(waitFor([&] { return driver.isPaired(); }));
    FakeTransport *transport = bluetooth.transport();
    // The transport samples the driver's status at its calls and after its answers and folds
    // repeats, so this list checks the order of the steps and not only the final state.
    EXPECT_EQ(transport->statuses, (QList<int> {1, 2, 3, 6, 7, 12, 14}));
    EXPECT_FALSE(transport->scanRunning());
    EXPECT_EQ(driver.bluetoothBoardId(), BoardAddress);
    EXPECT_TRUE(environment.logged(QStringLiteral("BLE: Discovered BLE device Headphones")));

    // Notifications go on, and the opening sequence starts at once.
    ASSERT_EQ(transport->descriptorWrites.size(), 1);
    // The length is given because the text holds a zero byte. This is the standard client
    // configuration value 0x0001, low byte first, which turns notifications on.
    EXPECT_EQ(transport->descriptorWrites.at(0), QByteArray("\x01\x00", 2));
    ASSERT_FALSE(transport->characteristicWrites.isEmpty());
    // The last two digits are the checksum, the XOR of the characters before them: 57^30^32^30^33
    // = 56 in hexadecimal.
    EXPECT_EQ(plain(transport->characteristicWrites.at(0)), QByteArray("W020356"));
    // The simulator notes the letter of each command it handles, so the whole opening can be
    // compared as one string. The wait is needed because each write and each reply takes a turn of
    // the event loop.
    ASSERT_TRUE(waitFor([&] { return transport->simulator.commands() == "WVSIS"; }));
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(transport->simulator.parityErrors(), 0);
}

TEST_F(BluetoothTest, DisconnectingTurnsLightsAndNotificationsOffAndHoldsSleepOnlyWhileReady)
{
    // Someone else keeps the machine awake too; the link must release only its own hold.
    OS::preventSleep(true);
    // Taken after the foreign request, so that the checks below count only what the link adds and
    // gives back.
    const int before = OS::sleepRequests();
    {
        Eboard driver;
        connect(driver);
        ASSERT_TRUE(waitFor([&] { return driver.isPaired(); }));
        EXPECT_EQ(OS::sleepRequests(), before + 1);
        FakeTransport *transport = bluetooth.transport();
        // The opening must be over before the list is cleared, or its last messages would be
        // counted among those of the disconnect.
        ASSERT_TRUE(waitFor([&] { return transport->simulator.commands().endsWith("IS"); }));
        transport->characteristicWrites.clear();

        QSignalSpy disconnected(&driver, &Eboard::disconnectedFromEBoardBLE);
        driver.disconnectBLEZerezBoard();
        // There is no wait here: the signal, the status and both final writes must be there when
        // the call returns.
        EXPECT_EQ(disconnected.count(), 1);
        EXPECT_EQ(driver.bluetoothStatus(), Eboard::BleDisconnected);
        ASSERT_EQ(transport->characteristicWrites.size(), 1);
        // The one message written sets the 81 lights to zero; the descriptor value 0x0000 then
        // turns notifications off.
        EXPECT_EQ(ledGrid(transport->characteristicWrites.at(0)), QByteArray(81, '\0'));
        EXPECT_EQ(transport->descriptorWrites.constLast(), QByteArray("\x00\x00", 2));
        EXPECT_EQ(OS::sleepRequests(), before);

        // A second disconnect must not give back a hold again, which would take away the foreign
        // one.
        driver.disconnectBLEZerezBoard();
        EXPECT_EQ(OS::sleepRequests(), before);
    }
    // The driver has been destroyed by now, and its destructor must not release a hold already
    // given back.
    EXPECT_EQ(OS::sleepRequests(), before);
    OS::preventSleep(false);
}

TEST_F(BluetoothTest, AServiceWithoutNotificationsDropsTheLink)
{
    // Set before the driver exists, since the hook hands the flag over when the transport is made.
    withoutNotificationDescriptor = true;
    Eboard driver;
    QSignalSpy errors(&driver, &Eboard::errorFromEBoardBLE);
    connect(driver);
    ASSERT_TRUE(waitFor([&] { return driver.bluetoothStatus() == Eboard::BleDisconnected; }));
    FakeTransport *transport = bluetooth.transport();
    // The path is the same as in the successful link up to 12 and parts from it there.
    EXPECT_EQ(transport->statuses, (QList<int> {1, 2, 3, 6, 7, 12, 13, 4}));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).value<Eboard::EBoardError>(), Eboard::ServiceIncomplete);
    EXPECT_EQ(errors.at(0).at(1).toString(), QStringLiteral("Service TX incomplete"));
    // The link is given up before anything is written, neither a command nor the descriptor.
    EXPECT_TRUE(transport->characteristicWrites.isEmpty());
    EXPECT_TRUE(transport->descriptorWrites.isEmpty());
    EXPECT_EQ(OS::sleepRequests(), 0);
}

TEST_F(BluetoothTest, AScanDuringAScanIsRefusedAndLeavesItRunning)
{
    Eboard driver;
    QSignalSpy errors(&driver, &Eboard::errorFromEBoardBLE);
    driver.discoverBLEZerezBoards();
    // No events are processed between the two calls, so the first scan is certainly still running
    // when the second is asked for.
    driver.discoverBLEZerezBoards();
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).value<Eboard::EBoardError>(), Eboard::ScanInProgressBLE);
    ASSERT_TRUE(waitFor([&] { return driver.bluetoothStatus() == Eboard::BleScanFinished; }));
    // One entry, not two: the refused call neither cleared the results nor added the board twice.
    EXPECT_EQ(driver.getBLEZerezBoards().size(), 1);
}

TEST_F(BluetoothTest, ARefusedPermissionEndsTheScanLikeAFailedOne)
{
    SettablePermission permission;
    EboardPlatform::setBluetoothPermission(&permission);
    Eboard driver;
    QSignalSpy updates(&driver, &Eboard::zerezBoardBLEUpdates);
    QSignalSpy errors(&driver, &Eboard::errorFromEBoardBLE);

    // Already denied: the scan fails inside the call, without a request and without the event
    // loop.
    permission.current = BluetoothPermission::Denied;
    driver.discoverBLEZerezBoards();
    EXPECT_EQ(driver.bluetoothStatus(), Eboard::BleScanFailed);
    EXPECT_FALSE(driver.inDiscovery());
    EXPECT_EQ(updates.count(), 1);

    // Asked for, and refused later.
    permission.current = BluetoothPermission::Undetermined;
    // The reply comes from a zero timer, so the status is first BleScanning and turns to failed
    // only once events are processed.
    permission.answer = BluetoothPermission::Denied;
    driver.discoverBLEZerezBoards();
    EXPECT_EQ(driver.bluetoothStatus(), Eboard::BleScanning);
    ASSERT_TRUE(waitFor([&] { return driver.bluetoothStatus() == Eboard::BleScanFailed; }));
    // One request in total, which shows that the denied case above did not ask.
    EXPECT_EQ(permission.requests, 1);

    // Granted in answer: the scan runs.
    permission.answer = BluetoothPermission::Granted;
    driver.discoverBLEZerezBoards();
    ASSERT_TRUE(waitFor([&] { return driver.bluetoothStatus() == Eboard::BleScanFinished; }));
    EXPECT_EQ(driver.getBLEZerezBoards().size(), 1);
    // A refusal shows in the status alone; the error signal stays silent through all three
    // attempts.
    EXPECT_EQ(errors.count(), 0);
}

TEST_F(BluetoothTest, AtStartUpOnlyTheBoardConnectedLastIsConnected)
{
    Configuration *settings = Services::configuration();
    EboardDiscovery manager;

    // Nothing remembered: a discovery at start-up does not scan.
    manager.discover(EboardDiscovery::RememberedBoard);
    EXPECT_FALSE(manager.inDiscovery());
    EXPECT_TRUE(manager.boards().isEmpty());

    // A board the user looks for is connected and remembered.
    manager.discover();
    ASSERT_TRUE(waitFor([&] { return manager.isPaired(); }));
    EXPECT_EQ(manager.name(), QStringLiteral("MILLENNIUM CHESS (Bluetooth)"));
    // The address is what is remembered, not the name, which the neighbour below shares.
    EXPECT_EQ(settings->textValue(Configuration::eboardBluetoothBoard), BoardAddress);

    // Another board nearby is passed over at start-up, and the scan goes on.
    devices = {{QStringLiteral("MILLENNIUM CHESS"), NeighbourAddress}};
    // The new device list takes effect only through a transport made after the change, as the hook
    // copies it at creation.
    manager.disconnectEboard();
    manager.discover(EboardDiscovery::RememberedBoard);
    ASSERT_TRUE(waitFor([&] { return !manager.inDiscovery(); }));
    EXPECT_TRUE(manager.boards().isEmpty());
    EXPECT_FALSE(manager.isPaired());
    EXPECT_TRUE(environment.logged(QStringLiteral("not the board last connected")));

    // The remembered board is found among others.
    devices = {{QStringLiteral("MILLENNIUM CHESS"), NeighbourAddress},
        {QStringLiteral("MILLENNIUM CHESS"), BoardAddress}};
    manager.disconnectEboard();
    manager.discover(EboardDiscovery::RememberedBoard);
    ASSERT_TRUE(waitFor([&] { return manager.isPaired(); }));
    EXPECT_EQ(manager.boards().at(0).id, BoardAddress);
}

TEST_F(BluetoothTest, ALinkDroppedByTheBoardDetachesTheReceiver)
{
    EboardDiscovery manager;
    manager.discover();
    // Either state will do, as the drop has to be handled whether or not the opening is complete.
    ASSERT_TRUE(waitFor([&] { return manager.isConnected() || manager.isPaired(); }));
    QObject tab;
    manager.setReceiver(&tab);
    QSignalSpy disconnected(&manager, &EboardDiscovery::disconnected);
    bluetooth.transport()->dropLink();
    ASSERT_TRUE(waitFor([&] { return disconnected.count() == 1; }));
    // The receiver must be let go together with the link, though the tab itself still lives.
    EXPECT_EQ(manager.receiver(), nullptr);
    EXPECT_FALSE(manager.isDetected());
    EXPECT_EQ(OS::sleepRequests(), 0);
}

// No FakeBluetooth is installed here and the environment resets the hooks, so Qt's own transport
// is used. The test needs a machine without a Bluetooth adapter.
TEST(QtBluetoothTest, WithoutAnAdapterTheScanFailsWithAnErrorAndALogLine)
{
    TestEnvironment environment;
    Eboard driver;
    QSignalSpy errors(&driver, &Eboard::errorFromEBoardBLE);
    QSignalSpy updates(&driver, &Eboard::zerezBoardBLEUpdates);
    driver.discoverBLEZerezBoards();
    ASSERT_TRUE(waitFor([&] { return driver.bluetoothStatus() == Eboard::BleScanFailed; }));
    EXPECT_EQ(errors.count(), 1);
    EXPECT_GE(updates.count(), 1);
    // Only the prefix is compared, which leaves the wording of the error open.
    EXPECT_TRUE(environment.logged(QStringLiteral("BLE: ")));
    EXPECT_FALSE(driver.inDiscovery());
}

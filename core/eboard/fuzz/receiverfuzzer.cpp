// Arbitrary byte streams for the board driver's receiver, with an expected position set; every
// board change goes through move detection, as the manager does it, and every move it reports
// must be legal where it is reported. The expected position follows the moves found, so that
// the stream can walk into a game.
#include "bluetoothtransport.h"
#include "eboard.h"
#include "eboardplatform.h"
#include "movedetection.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

namespace {

bool legalIn(const Board &position, const Move &move)
{
    const Move again = position.createMove(move.from(), move.to());
    if (!again.isLegal())
        return false;
    return move.isPromotion() == again.isPromotion();
}

// No radio is involved: the bytes go straight to the receiver.
class NoTransport : public BluetoothTransport
{
public:
    using BluetoothTransport::BluetoothTransport;
    void startScan(int) override { }
    void stopScan() override { }
    void connectToDevice(const QBluetoothDeviceInfo &) override { }
    bool hasController() const override { return false; }
    bool isUnconnected() const override { return true; }
    void disconnectFromDevice() override { }
    void discoverServices() override { }
    QString controllerErrorString() const override { return {}; }
    bool createService(const QBluetoothUuid &) override { return false; }
    bool hasService() const override { return false; }
    void discoverDetails() override { }
    bool hasCharacteristic(const QBluetoothUuid &) const override { return false; }
    QLowEnergyCharacteristic::PropertyTypes characteristicProperties(const QBluetoothUuid &) const override
    {
        return {};
    }
    bool hasNotificationDescriptor(const QBluetoothUuid &) const override { return false; }
    void writeCharacteristic(const QBluetoothUuid &, const QByteArray &) override { }
    void writeNotificationDescriptor(const QBluetoothUuid &, const QByteArray &) override { }
    void releaseService() override { }
    void releaseController() override { }
};

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void feedStream(const uint8_t *data, size_t size)
{
    static const char *const starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/pppq1ppp/2npbn2/4p3/2B1P1b1/2NP1N2/PPPBQPPP/R3K2R w KQkq - 4 8",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "8/1P4k1/8/8/8/8/6Kp/8 b - - 0 50",
        "4k3/8/8/3n4/8/2N2B2/8/4K3 w - - 0 1",
    };
    if (size == 0)
        return;
    Board expected(QString::fromLatin1(starts[data[0] % 5]));
    Move lastMove;
    Eboard eboard;
    eboard.setSyncBoard(expected, lastMove, true);

    QObject::connect(&eboard, &Eboard::positionChanged, [&](const Board &board) {
        MoveDetection detection(expected, lastMove);
        switch (detection.detect(board)) {
        case MoveDetection::MoveMade:
            require(legalIn(expected, detection.move()));
            lastMove = detection.move();
            expected.doMove(lastMove);
            break;
        case MoveDetection::TakebackAndMove: {
            require(lastMove.isLegal());
            Board before = expected;
            before.undoMove(lastMove);
            require(legalIn(before, detection.move()));
            lastMove = detection.move();
            expected = before.after(lastMove);
            break;
        }
        case MoveDetection::Takeback:
            require(lastMove.isLegal());
            expected.undoMove(lastMove);
            lastMove = Move();
            break;
        case MoveDetection::TwoMoves: {
            require(legalIn(expected, detection.move()));
            const Board between = expected.after(detection.move());
            require(legalIn(between, detection.nextMove()));
            expected = between.after(detection.nextMove());
            lastMove = detection.nextMove();
            break;
        }
        default:
            break;
        }
        eboard.setSyncBoard(expected, lastMove, false);
    });

    eboard.m2000Ready();
    // Chunks as the links deliver them: a byte below 4 ends a chunk, as a new notification.
    bool dropping = false;
    for (size_t i = 1; i < size; ++i) {
        if (data[i] < 4) {
            dropping = false;
            continue;
        }
        if (!dropping && !eboard.m2000ReceiveByte(data[i]))
            dropping = true;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "eboard_receiver_fuzzer";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    static const bool hooked = [] {
        EboardPlatform::setBluetoothTransportFactory([](QObject *parent) { return new NoTransport(parent); });
        return true;
    }();
    (void)hooked;

    feedStream(data, size);
    // Timers of a driver that is gone leave their objects for deletion; no event loop runs here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

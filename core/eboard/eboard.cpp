/*
 * Ties the two links of a board to one driver object: the constructor routes the Bluetooth
 * transport's signals to the driver's slots, and the destructor takes both links down while the
 * objects they need still exist. Outgoing messages pass through one switch that picks the link by
 * the two status fields. The board image, indexed by rank * 8 + file, is turned into a FEN on
 * request.
 */
#include "eboard.h"

#include "bluetoothdevice.h"
#include "bluetoothtransport.h"
#include "eboardplatform.h"
#include "log.h"
#include "services.h"

namespace {

AbstractLog *log()
{
    return Services::log();
}

} // namespace

const QBluetoothUuid Eboard::ServiceUuid(QStringLiteral("49535343-fe7d-4ae5-8fa9-9fafd205e455"));
const QBluetoothUuid Eboard::WriteCharacteristicUuid(QStringLiteral("49535343-8841-43f4-a8d4-ecbe34729bb3"));
const QBluetoothUuid Eboard::NotifyCharacteristicUuid(QStringLiteral("49535343-1e4d-4bd9-ba61-23c647249616"));

Eboard::Eboard(QObject *parent)
    : QObject(parent)
    , m_port(new QSerialPort(this))
    , m_transport(EboardPlatform::createBluetoothTransport(this))
    , m_bleDevice(new BluetoothDevice)
{
    m_bleDevice->setParent(this);
    BluetoothTransport *t = m_transport;
    connect(t, &BluetoothTransport::deviceDiscovered, this, &Eboard::addDeviceBLE);
    connect(t, &BluetoothTransport::scanErrorOccurred, this, &Eboard::deviceScanErrorBLE);
    connect(t, &BluetoothTransport::scanFinished, this, &Eboard::deviceScanFinishedBLE);
    connect(t, &BluetoothTransport::connected, this, &Eboard::deviceConnectedBLE);
    connect(t, &BluetoothTransport::controllerErrorOccurred, this, &Eboard::deviceErrorReceivedBLE);
    connect(t, &BluetoothTransport::disconnected, this, &Eboard::deviceDisconnectedBLE);
    connect(t, &BluetoothTransport::serviceDiscovered, this, &Eboard::serviceDiscoveredBLE);
    connect(t, &BluetoothTransport::serviceDiscoveryFinished, this, &Eboard::serviceScanDoneBLE);
    connect(t, &BluetoothTransport::serviceStateChanged, this, &Eboard::serviceStateChangedBLE);
    connect(t, &BluetoothTransport::characteristicChanged, this, &Eboard::receiveM2000ZerezBoardValue);
    connect(t, &BluetoothTransport::characteristicWritten, this, &Eboard::characteristicWrittenBLE);
    connect(t, &BluetoothTransport::serviceErrorOccurred, this, &Eboard::serviceErrorBLE);
    connect(t, &BluetoothTransport::descriptorWritten, this, &Eboard::confirmedDescriptorWriteBLE);
}

Eboard::~Eboard()
{
    // This must come first: on a ready link it still sends the lights-off message and switches
    // notifications off, which needs the transport.
    disconnectBLEZerezBoard();
    m_bleStatus = BleDestroyed;
    // With the signals cut, deleting the transport cannot call back into a half-destroyed driver.
    m_transport->disconnect(this);
    delete m_transport;
    m_transport = nullptr;
    releaseBleBoards();

    // The lights go off while the link still counts as connected; from then on closing the
    // port reports nothing more.
    if (m_usbStatus == UsbConnected && m_port->isOpen())
        forceLedsOff();
    m_usbStatus = UsbDestroyed;
    closeSerialUSBPort();
    m_usbBoards.clear();
    delete m_port;
    m_port = nullptr;
}

void Eboard::writeM2000Value(const QByteArray &message)
{
    // Bluetooth takes precedence when both links are up; a message goes to one link only.
    if (m_bleStatus == BleReady)
        writeM2000CharacteristicValue(message);
    else if (m_usbStatus == UsbConnected)
        writeSerialUSBData(message);
    else
        log()->error(LogArea::Eboard,
            QStringLiteral("Error: write with no eBoard connected status=%1 %2")
                .arg(m_bleStatus)
                .arg(m_usbStatus));
}

QString Eboard::getZerezBoardFEN() const
{
    QString fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const unsigned char code = m_codes[rank * 8 + file];
            // Codes beyond the last piece count as empty, which also keeps the index into
            // PieceLetters in range.
            if (code == Empty || code > BlackPawn) {
                ++empty;
                continue;
            }
            // The run of empty squares is written before the piece that ends it: a lone white king
            // on the e-file gives "4K3".
            if (empty)
                fen += QChar('0' + empty);
            empty = 0;
            fen += QLatin1Char(Board::PieceLetters[code]);
        }
        if (empty)
            fen += QChar('0' + empty);
        if (rank)
            fen += QLatin1Char('/');
    }
    // The image knows only where pieces stand, so the remaining FEN fields are fixed.
    return fen + QStringLiteral(" w - - 0 1");
}

// The driver of one electronic board of the Millennium family. It speaks the board's protocol
// (M2000 in the log) over whichever link is open, a USB serial port or a Bluetooth LE serial
// service; keeps the board's image from its square frames; and leads the player to the
// expected position with the board's lights. The manager (EboardDiscovery) owns it.
//
// The members are implemented by concern: eboard.cpp (life and the link switch),
// eboardreceiver.cpp (commands and the reply receiver), eboardleds.cpp (synchronisation and
// lights), eboardusb.cpp and eboardbluetooth.cpp (the two links).
#pragma once

#include "board.h"
#include "move.h"
#include "usbboardinfo.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothUuid>
#include <QList>
#include <QLowEnergyCharacteristic>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QObject>
#include <QSerialPort>

class BluetoothDevice;
class BluetoothTransport;
class QEventLoop;

class Eboard : public QObject
{
    Q_OBJECT

public:
    enum EBoardError {
        ScanInProgressBLE = 1,
        AdaptorPoweredOff = 2,
        DeviceInputOutputError = 3,
        UnknownBLEError = 4,
        InvalidDevice = 6,
        ScanInProgressUSB = 7,
        ServiceNotFound = 8,
        ServiceIncomplete = 9,
        SerialPortError = 10
    };
    Q_ENUM(EBoardError)

    // Patterns shown on the lights for a while.
    enum LedMessage {
        LedsOffMessage = 0,
        WhiteWinsMessage = 1,
        DrawMessage = 2,
        BlackWinsMessage = 3,
        NotificationMessage = 4,
        DiagonalsMessage = 5,
        AllLedsMessage = 6,
        RotatedMessage = 7,
        OccupiedMessage = 8
    };

    enum UsbStatus {
        UsbIdle = 0,
        UsbScanning = 1,
        UsbScanFinished = 2,
        UsbConnecting = 3,
        UsbConnected = 4,
        UsbDisconnected = 6,
        UsbDestroyed = 7
    };

    enum BluetoothStatus {
        BleIdle = 0,
        BleScanning = 1,
        BleScanFinished = 2,
        BleConnecting = 3,
        BleDisconnected = 4,
        BleScanFailed = 5,
        BleDiscoveringServices = 6,
        BleServiceFound = 7,
        BleServiceNotFound = 8,
        BleDiscoveringDetails = 12,
        BleServiceIncomplete = 13,
        BleReady = 14,
        BleDestroyed = 15
    };

    // Board types from the identity reply.
    enum BoardType { StandardBoard = 0, EOneBoard = 2, Board55mm = 3 };

    // The board's serial service and its two characteristics.
    static const QBluetoothUuid ServiceUuid;
    static const QBluetoothUuid WriteCharacteristicUuid;
    static const QBluetoothUuid NotifyCharacteristicUuid;

    explicit Eboard(QObject *parent = nullptr);
    ~Eboard() override;

    // --- protocol (eboardreceiver.cpp)
    void writeM2000Value(const QByteArray &message);
    void m2000Ready();
    void m2000WriteSendAnyChange();
    void m2000WriteGetVersion();
    void m2000GetMachineName();
    void m2000Reread();
    void m2000GetPosition();
    void m2000SetPosition();
    void m2000OutputLeds(const unsigned char (*grid)[9]);
    // Feeds one received byte; false when the rest of the received chunk must be dropped.
    bool m2000ReceiveByte(unsigned char byte);
    QString getZerezBoardFEN() const;
    bool m2000PieceRecognition() const { return m_boardType != EOneBoard; }
    bool m2000BoardIsRotated() const { return m_rotated; }
    int version() const { return m_version; }
    int boardType() const { return m_boardType; }
    int strayCount() const { return m_strayCount; }

    // --- synchronisation and lights (eboardleds.cpp)
    void setSyncBoard(const Board &position, Move lastMove, bool noPositionBefore);
    void setSyncing(bool on);
    bool isSyncing() const;
    bool isInSync() const;
    bool showMove(const Move &move);
    void setNewAssociation() { m_newAssociation = true; }
    void m2000BoardDifferences();
    void sendLedMessage(LedMessage message, int milliseconds);
    void m2000AllLeds(unsigned char pattern);
    void forceLedsOff();

    // --- USB link (eboardusb.cpp)
    void discoverUSBZerezBoards();
    QList<UsbBoardInfo> getUSBZerezBoards() const { return m_usbBoards; }
    bool openSerialUSBPort(const QString &portName);
    void connectToUSBZerezBoard(const QString &portName);
    void disconnectUSBZerezBoard();
    void closeSerialUSBPort();
    void writeSerialUSBData(const QByteArray &bytes);
    int usbStatus() const { return m_usbStatus; }

    // --- Bluetooth LE link (eboardbluetooth.cpp)
    void discoverBLEZerezBoards();
    QList<BluetoothDevice *> getBLEZerezBoards() const { return m_bleBoards; }
    void connectToBLEZerezBoard(const QString &identifier);
    void disconnectBLEZerezBoard();
    bool isPaired() const { return m_bleStatus == BleReady; }
    bool inDiscovery() const { return m_bleStatus == BleScanning || m_usbStatus == UsbScanning; }
    void writeM2000CharacteristicValue(const QByteArray &message);
    static QString getCharacteristicProperties(QLowEnergyCharacteristic::PropertyTypes properties);
    static QString getUUID(const QBluetoothUuid &uuid);
    void setDisableSleep(bool disable);
    int bluetoothStatus() const { return m_bleStatus; }
    // The identifier of the board chosen for the Bluetooth link.
    QString bluetoothBoardId() const { return m_bleDeviceId; }
    // When set, a scan accepts only the board with this identifier and goes on past others.
    void setBluetoothBoardFilter(const QString &identifier) { m_bleFilter = identifier; }
    // The name rule of a board's advertisement (case-sensitive).
    static bool isBoardName(const QString &name);

public slots:
    void m2000LedEndMessage();
    void testLeds();
    void m2000LedsOff();

signals:
    void zerezBoardBLEUpdates();
    void zerezBoardUSBUpdates();
    void ready();
    void positionChanged(Board currentPosition);
    void inSync();
    void disconnectedFromEBoardBLE();
    void disconnectedFromEBoardUSB();
    void errorFromEBoardBLE(Eboard::EBoardError eboardError, QString error);
    void errorFromEBoardUSB(Eboard::EBoardError eboardError, QString error);

private slots:
    void readSerialUSBData();
    void serialUSBError(QSerialPort::SerialPortError error);
    void closingUSBSerialPort();

    void addDeviceBLE(const QBluetoothDeviceInfo &device);
    void deviceScanErrorBLE(QBluetoothDeviceDiscoveryAgent::Error error);
    void deviceScanFinishedBLE();
    void deviceConnectedBLE();
    void deviceErrorReceivedBLE(QLowEnergyController::Error error);
    void deviceDisconnectedBLE();
    void serviceDiscoveredBLE(const QBluetoothUuid &gatt);
    void serviceScanDoneBLE();
    void serviceStateChangedBLE(QLowEnergyService::ServiceState state);
    void receiveM2000ZerezBoardValue(const QBluetoothUuid &characteristic, const QByteArray &value);
    void characteristicWrittenBLE() { }
    void serviceErrorBLE(QLowEnergyService::ServiceError error);
    void confirmedDescriptorWriteBLE(
        const QBluetoothUuid &characteristic, bool notificationDescriptor, const QByteArray &value);

private:
    // Reply states of the receiver.
    enum ReplyState {
        NoReplyYet = 0,
        Idle = 1,
        WriteReply = 2,
        LedReply = 3,
        VersionReply = 4,
        PositionReply = 5,
        IdentityReply = 6,
        ResetReply = 8
    };
    // Frame positions besides 0..63 (the next square letter).
    enum : unsigned char { FirstChecksumDigit = 64, SecondChecksumDigit = 65, NoFrame = 66 };
    // The longest reply kept, its letter counted; a longer identity reply is stray bytes.
    static constexpr int MaxReplyLength = 80;

    bool receiveFrameByte(unsigned char byte);
    bool receiveReplyByte(unsigned char byte);
    bool strayByte();
    bool processSquareFrame();
    int updateBoardImage();
    void finishWriteReply(bool checksumRight);
    void finishVersionReply(bool checksumRight, int received);
    void finishIdentityReply(bool checksumRight, int received);
    void appendPositionSquare(char letter);
    void appendPositionFlags();
    void appendPositionEnPassant();
    void finishPositionReply(bool checksumRight, int received);
    void startReply(ReplyState state, unsigned char letter);
    bool appendReplyChar(unsigned char c);

    void fillMessage(unsigned char (*grid)[9], LedMessage message) const;
    void lightSquare(unsigned char (*grid)[9], int square, unsigned char pattern) const;
    void waitForLedAcknowledgement();
    void scheduleLedEnd(int milliseconds);

    void releaseBleBoards();

    // Reply receiver.
    unsigned char m_framePosition = NoFrame;
    unsigned char m_rxXor = 0;
    int m_rxChecksum = 0;
    int m_replyState = NoReplyYet;
    int m_replyLength = 0;
    char m_replyText[MaxReplyLength + 1] = {};
    int m_identityPhase = 0;
    int m_strayCount = 0;
    char m_frameLetters[64] = {};
    QByteArray m_positionText;
    int m_positionEmptyRun = 0;
    int m_positionFileCount = 0;
    int m_positionRankCount = 0;

    // Board image.
    char m_letters[64] = {};
    unsigned char m_codes[64] = {};
    bool m_rotated = false;
    int m_boardType = StandardBoard;
    int m_version = 0;

    // Synchronisation and lights.
    Board m_syncBoard;
    Move m_lastMove;
    bool m_haveSyncBoard = false;
    bool m_inSync = false;
    bool m_syncing = false;
    bool m_newAssociation = false;
    bool m_ledAckPending = false;
    bool m_ledMessageShowing = false;
    QEventLoop *m_ackWait = nullptr;

    // USB link.
    QSerialPort *m_port;
    QList<UsbBoardInfo> m_usbBoards;
    int m_usbStatus = UsbIdle;

    // Bluetooth LE link.
    BluetoothTransport *m_transport;
    QList<BluetoothDevice *> m_bleBoards;
    BluetoothDevice *m_bleDevice;
    QBluetoothUuid m_serviceUuid;
    QString m_bleDeviceId;
    QString m_bleFilter;
    int m_bleStatus = BleIdle;
};

// The USB serial link: boards sit behind a USB-serial bridge chip. Discovery asks each likely
// port for the board's version and keeps the first that answers; the link then runs the
// protocol over that port at 38400 baud, 7 data bits, odd parity.
#include "eboard.h"

#include "boardlog.h"
#include "eboardplatform.h"
#include "log.h"
#include "m2000framing.h"
#include "services.h"

namespace {

// The probe blocks the GUI thread for at most these two waits per candidate port.
constexpr int ProbeWriteWaitMs = 50;
constexpr int ProbeReadWaitMs = 250;

const char *const BoardName = "Millennium USB Serial";

} // namespace

void Eboard::discoverUSBZerezBoards()
{
    if (m_usbStatus == UsbScanning) {
        boardLog()->warning(LogArea::Eboard, QStringLiteral("USB Scan in progress, scan request ignored"));
        emit errorFromEBoardUSB(
            ScanInProgressUSB, QStringLiteral("!!! Scan in progress, scan request ignored"));
        return;
    }
    boardLog()->debug(LogArea::Eboard, QStringLiteral("USB: discover USB eBoards"));
    closeSerialUSBPort();
    const QList<UsbBoardInfo> ports = EboardPlatform::availablePorts();
    m_usbStatus = UsbScanning;

    for (const UsbBoardInfo &port : ports) {
        if (port.isNull() || !port.isBoardCandidate())
            continue;
        if (!openSerialUSBPort(port.portName)) {
            boardLog()->warning(LogArea::Eboard, QStringLiteral("USB: cannot open serial port"));
            continue;
        }
        m_port->write(M2000::message('V'));
        if (!m_port->waitForBytesWritten(ProbeWriteWaitMs)) {
            boardLog()->warning(LogArea::Eboard, QStringLiteral("USB: write failed"));
            m_port->close();
            continue;
        }
        if (!m_port->waitForReadyRead(ProbeReadWaitMs) && m_port->bytesAvailable() == 0) {
            boardLog()->debug(LogArea::Eboard, QStringLiteral("USB: no eBoard response"));
            m_port->close();
            continue;
        }
        const QByteArray answer = m_port->readAll();
        if (!answer.isEmpty() && (answer.at(0) & 0x7F) == 'v') {
            UsbBoardInfo board = port;
            board.name = QLatin1String(BoardName);
            m_usbBoards.append(board);
            boardLog()->information(LogArea::Eboard, QStringLiteral("USB: found eBoard on %1").arg(port.portName));
            break;
        }
        m_port->close();
    }

    m_usbStatus = UsbScanFinished;
    emit zerezBoardUSBUpdates();
}

bool Eboard::openSerialUSBPort(const QString &portName)
{
    if (m_port->isOpen())
        m_port->close();
    m_port->setPortName(portName);
    if (!m_port->open(QIODevice::ReadWrite)) {
        boardLog()->warning(LogArea::Eboard,
            QStringLiteral("USB: Cannot open serial port %1 due to error %2")
                .arg(portName)
                .arg(m_port->error()));
        return false;
    }
    if (!m_port->setBaudRate(QSerialPort::Baud38400, QSerialPort::AllDirections)) {
        boardLog()->warning(LogArea::Eboard, QStringLiteral("USB: Unable to set Baud Rate"));
        return false;
    }
    // Every character already carries its odd parity in bit 7, so a line that keeps eight data
    // bits without parity (a pseudo-terminal does) puts the same frame on the wire.
    if (!m_port->setDataBits(QSerialPort::Data7)) {
        boardLog()->warning(LogArea::Eboard, QStringLiteral("USB: Unable to set Data Bits"));
        m_port->clearError();
    }
    if (!m_port->setParity(QSerialPort::OddParity)) {
        boardLog()->warning(LogArea::Eboard, QStringLiteral("USB: Unable to set parity"));
        m_port->clearError();
    }
    if (!m_port->setStopBits(QSerialPort::OneStop)) {
        boardLog()->warning(LogArea::Eboard, QStringLiteral("USB: Unable to set Stop Bits"));
        return false;
    }
    if (!m_port->setFlowControl(QSerialPort::NoFlowControl)) {
        boardLog()->warning(LogArea::Eboard, QStringLiteral("USB: Unable to set Flow Control"));
        return false;
    }
    if (!m_port->setDataTerminalReady(false)) {
        // Ports without modem lines (a pseudo-terminal) refuse it; the link works without.
        boardLog()->warning(LogArea::Eboard,
            QStringLiteral("USB: Cannot setDTR in port %1 due to error %2")
                .arg(portName)
                .arg(m_port->error()));
        m_port->clearError();
    }
    return true;
}

void Eboard::connectToUSBZerezBoard(const QString &portName)
{
    boardLog()->debug(LogArea::Eboard, QStringLiteral("USB: connect to eBoard"));
    m_usbStatus = UsbConnecting;
    // A link opened before is reopened quietly: its signals are connected once, below.
    m_port->disconnect(this);
    if (!openSerialUSBPort(portName))
        return;
    // Whatever the probe left unread is no reply to what follows.
    m_port->clear(QSerialPort::Input);
    m_usbStatus = UsbConnected;
    connect(m_port, &QSerialPort::errorOccurred, this, &Eboard::serialUSBError);
    connect(m_port, &QSerialPort::readyRead, this, &Eboard::readSerialUSBData);
    connect(m_port, &QSerialPort::aboutToClose, this, &Eboard::closingUSBSerialPort);
    m2000Ready();
}

void Eboard::disconnectUSBZerezBoard()
{
    boardLog()->debug(LogArea::Eboard, QStringLiteral("USB: Disconnect - status %1").arg(m_usbStatus));
    closeSerialUSBPort();
}

void Eboard::closeSerialUSBPort()
{
    if (m_port && m_port->isOpen()) {
        // The board's last "l" may still come in while the lights go off; nothing else of the
        // port reaches the driver any more.
        disconnect(m_port, &QSerialPort::errorOccurred, this, &Eboard::serialUSBError);
        disconnect(m_port, &QSerialPort::aboutToClose, this, &Eboard::closingUSBSerialPort);
        m_port->flush();
        if (m_usbStatus == UsbConnected)
            forceLedsOff();
        m_port->disconnect(this);
        m_port->close();
    }
    emit disconnectedFromEBoardUSB();
    m_usbBoards.clear();
    if (m_usbStatus != UsbDestroyed) {
        m_usbStatus = UsbDisconnected;
        emit zerezBoardUSBUpdates();
    }
}

void Eboard::writeSerialUSBData(const QByteArray &bytes)
{
    m_port->write(bytes);
}

void Eboard::readSerialUSBData()
{
    const QByteArray bytes = m_port->readAll();
    for (char byte : bytes)
        if (!m2000ReceiveByte((unsigned char)byte))
            break;
}

void Eboard::serialUSBError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError)
        return;
    const QString text = m_port->errorString();
    boardLog()->error(LogArea::Eboard, QStringLiteral("USB: SerialPort error %1 %2").arg(error).arg(text));
    emit errorFromEBoardUSB(SerialPortError, text);
    closeSerialUSBPort();
}

void Eboard::closingUSBSerialPort()
{
    boardLog()->error(LogArea::Eboard, QStringLiteral("USB: ClosingSerialPort"));
    if (m_usbStatus == UsbDestroyed)
        return;
    emit disconnectedFromEBoardUSB();
    m_usbStatus = UsbDisconnected;
}

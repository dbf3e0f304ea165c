/*
 * Joins a serial port to the simulator in both directions: bytes that arrive are fed to the board,
 * and bytes it sends are written while the port is open.
 */
#include "serialboard.h"

SerialBoard::SerialBoard(QObject *parent)
    : QObject(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, [this] { m_board.receive(m_port.readAll()); });
    connect(&m_board, &BoardSimulator::sent, this, [this](const QByteArray &bytes) {
        if (m_port.isOpen())
            m_port.write(bytes);
    });
}

bool SerialBoard::open(const QString &path)
{
    m_port.setPortName(path);
    // The line settings follow a successful open; after a failure errorString() gives the port's
    // reason.
    if (!m_port.open(QIODevice::ReadWrite))
        return false;
    // Eight bits through: the simulator checks the parity bits itself.
    m_port.setBaudRate(QSerialPort::Baud38400);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    return true;
}

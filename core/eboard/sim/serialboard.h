// The simulated board on a serial line: one end of a pseudo-terminal pair, opened raw.
#pragma once

#include "boardsimulator.h"

#include <QSerialPort>

class SerialBoard : public QObject
{
    Q_OBJECT

public:
    explicit SerialBoard(QObject *parent = nullptr);

    bool open(const QString &path);
    void close() { m_port.close(); }
    BoardSimulator &board() { return m_board; }
    QString errorString() const { return m_port.errorString(); }

private:
    QSerialPort m_port;
    BoardSimulator m_board;
};

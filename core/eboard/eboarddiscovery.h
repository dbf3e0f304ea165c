// The one object through which the application uses an electronic board: it finds a board (USB
// serial first, Bluetooth LE only when no USB board answers), connects to it, keeps the position
// the board should show, and turns every change on the board into signals for exactly one
// receiving object, normally the active game or play tab.
//
// A receiver calls setReceiver(this) and then setPosition with its position and last move; it
// answers moveMade and takeback by changing its game and calling setPosition again, and
// positionChanged either by going to that position or by calling sync(), which leads the user
// back with the board's lights. setReceiver(nullptr) detaches it.
#pragma once

#include "board.h"
#include "move.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class Eboard;

struct EboardEntry
{
    enum Kind { Usb = 1, Bluetooth = 2 };

    int kind = Usb;
    QString name;
    // USB: the serial port's name; Bluetooth: the device's identifier.
    QString id;
};

class EboardDiscovery : public QObject
{
    Q_OBJECT

public:
    // A discovery at start-up connects over Bluetooth only to the board connected last, so
    // that a board nearby that is not the user's never sends moves; one the user starts may
    // connect to any board.
    enum Scope { AnyBoard, RememberedBoard };

    // The process's instance, made on first use.
    static EboardDiscovery *instance();

    // The process uses instance(); tests make their own.
    EboardDiscovery();
    ~EboardDiscovery() override;

    void discover(Scope scope = AnyBoard);
    void setReceiver(QObject *receiver);
    QObject *receiver() const { return m_receiver; }
    QObject *previousReceiver() const { return m_previousReceiver; }
    void setPosition(const Board &position, const Move &lastMove);
    void showMove(const Move &move);
    void showResult(Result result);
    void notify();
    void sync();
    bool eBoardInSync() const;
    bool isDetected() const;
    bool isPaired() const;
    bool isConnected() const;
    bool inDiscovery() const;
    QString name() const;
    Board position() const;
    void disconnectEboard();
    QList<EboardEntry> boards() const { return m_boards; }

    // The current driver, for tools that show what the board reports.
    Eboard *driver() const { return m_eboard; }

signals:
    void listUpdated();
    void positionChanged(Board board);
    void moveMade(Move move);
    void takeback();
    void resultSet(Result result);
    void inSync();
    void disconnected();

private slots:
    void updateList();
    void connectEboard();
    void eboardChanged();
    void eboardDisconnected();

private:
    void initialize();
    bool expectsPosition() const;
    void rememberBluetoothBoard();

    static EboardDiscovery *m_instance;

    Eboard *m_eboard = nullptr;
    Board m_expected;
    Move m_lastMove;
    QList<EboardEntry> m_boards;
    QPointer<QObject> m_receiver;
    QPointer<QObject> m_previousReceiver;
    bool m_receiverEverSet = false;
    QTimer m_syncTimer;
    bool m_notifying = false;
    bool m_discovering = false;
};

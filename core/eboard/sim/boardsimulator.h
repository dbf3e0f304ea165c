// A Millennium-family board at the byte level, for tests and for watching the driver work: it
// reads the application's messages (checking their parity bits and checksums) and answers as a
// board does, with "w", "v", "i", "s", "g" and "l" replies. Pieces can be lifted and placed, the
// board turned, and faults sent: bad checksums, stray bytes, flipped parity, overlong replies.
// It knows nothing of its link: bytes come in through receive() and go out through sent().
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class BoardSimulator : public QObject
{
    Q_OBJECT

public:
    explicit BoardSimulator(QObject *parent = nullptr);

    // Bytes from the application, in any chunks.
    void receive(const QByteArray &bytes);

    // --- the board
    // The pieces standing on it, as a FEN placement (the rest of a FEN is ignored).
    void setPlacement(const QString &fen);
    QString placement() const;
    // Changes squares and, once the application asked for changes, reports the new image.
    void setLetter(int square, char letter);
    void lift(int square) { setLetter(square, '.'); }
    // A move in coordinate notation played as a player does: lift, (take), place.
    void playMove(const QString &move);
    // Turned by 180 degrees: the squares are scanned and lit from the other side.
    void setTurned(bool turned) { m_turned = turned; }
    void setVersion(const QByteArray &fourCharacters) { m_version = fourCharacters; }
    void setIdentity(const QByteArray &identity) { m_identity = identity; }
    // A silent board answers nothing.
    void setSilent(bool silent) { m_silent = silent; }

    void sendSquareFrame();
    // The 64 square letters of a frame, in the order the board scans its squares.
    QByteArray frameLetters() const;
    // A reply built from its letter and text, with a right (or faulty) checksum.
    void sendReply(char letter, const QByteArray &text);

    // --- what the application did
    // The letters of every well-formed message received, in order.
    QByteArray commands() const { return m_commands; }
    int parityErrors() const { return m_parityErrors; }
    bool reportsChanges() const { return m_reportsChanges; }
    // The last light grid, as the board received it (row × 9 + column).
    QByteArray leds() const { return m_leds; }
    int ledFrames() const { return m_ledFrames; }
    // Whether the four lights around a square are on, read as the board's own geometry.
    bool squareLit(int square) const;

signals:
    void sent(const QByteArray &bytes);
    // After every message handled: its letter.
    void commandHandled(char letter);

private:
    void handle(const QByteArray &message);
    QByteArray positionReply() const;

    char m_letters[64];
    bool m_turned = false;
    bool m_silent = false;
    bool m_reportsChanges = false;
    bool m_checksumFault = false;
    bool m_parityFlipped = false;
    QByteArray m_version = "0210";
    QByteArray m_identity = "55mm";
    QByteArray m_buffer;
    QByteArray m_commands;
    QByteArray m_leds;
    QByteArray m_lastSetPosition;
    QByteArray m_positionFields = "000000000001";
    int m_ledFrames = 0;
    int m_parityErrors = 0;
    int m_checksumErrors = 0;
};

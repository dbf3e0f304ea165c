// The receiving end of the single-instance channel: a local socket that only this user's
// processes may use, one UTF-8 message per connection, read without blocking the event loop.
#pragma once

#include <QByteArray>
#include <QObject>

#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

class HandOverServer : public QObject
{
    Q_OBJECT

public:
    // A message beyond this size is not one of ours and is dropped.
    static constexpr qint64 maxMessage = 64 * 1024;
    // A messenger that neither finishes nor closes within this time is dropped.
    static constexpr int readTimeoutMs = 5000;

    explicit HandOverServer(QObject *parent = nullptr);

    // Listens on the name (a full path). A socket left by an instance that ended without
    // closing it is removed, but only when a connect probe finds nobody serving there.
    bool listen(const QString &name);
    bool isListening() const;
    // True when an instance answers on the name within the time.
    static bool isServing(const QString &name, int timeoutMs);
    // The user of the process at the other end of a connected local socket; -1 when unknown.
    static long long peerUid(qintptr descriptor);
    // The user whose connections are accepted: this process's own unless set.
    void setOwner(uid_t uid) { m_owner = uid; }

signals:
    // A whole message from an accepted peer (possibly empty).
    void received(const QString &message);
    // A connection was dropped: another user's, too long or too slow.
    void dropped(const QString &reason);

private:
    void acceptConnections();
    void accept(QLocalSocket *socket);
    void drop(QLocalSocket *socket, const QString &reason);

    QLocalServer *m_server;
    uid_t m_owner;
};

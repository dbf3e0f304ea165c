/*
 * Takes messages over a local socket, one per connection. Each new connection has its peer's user
 * checked, then collects bytes in its own buffer until the other end closes, which emits received;
 * a wrong user, too many bytes or a timeout goes through drop instead. The timer of a connection
 * doubles as its state: while it is active, the message is still open.
 */
#include "handoverserver.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

long long HandOverServer::peerUid(qintptr descriptor)
{
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return -1;
    // The signed type is wider than uid_t, so -1 cannot collide with a real user id.
    return credentials.uid;
}

HandOverServer::HandOverServer(QObject *parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
    , m_owner(::getuid())
{
    // The access option has to be set before listen, as it applies when the socket is created.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &HandOverServer::acceptConnections);
}

bool HandOverServer::isListening() const
{
    return m_server->isListening();
}

bool HandOverServer::isServing(const QString &name, int timeoutMs)
{
    QLocalSocket probe;
    probe.connectToServer(name);
    const bool serving = probe.waitForConnected(timeoutMs);
    probe.abort();
    return serving;
}

bool HandOverServer::listen(const QString &name)
{
    // The toolkit would put its socket over a live one; a file there is taken over only when
    // nobody answers on it.
    if (QFileInfo::exists(name)) {
        if (isServing(name, 500))
            return false;
        QLocalServer::removeServer(name);
    }
    return m_server->listen(name);
}

void HandOverServer::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection())
        accept(socket);
}

void HandOverServer::accept(QLocalSocket *socket)
{
    const long long uid = peerUid(socket->socketDescriptor());
    if (uid < 0 || uid_t(uid) != m_owner) {
        drop(socket, QStringLiteral("peer of another user (%1)").arg(uid));
        return;
    }
    // The message is complete when the messenger closes its end.
    auto *buffer = new QByteArray;
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(socket, &QObject::destroyed, this, [buffer] { delete buffer; });
    auto read = [this, socket, buffer] {
        // Asking for one byte more than the limit makes an overlong message visible without
        // reading it all: with 65000 bytes held, at most 537 are read, and a total of 65537 is
        // over 65536.
        buffer->append(socket->read(maxMessage + 1 - buffer->size()));
        if (buffer->size() > maxMessage) {
            drop(socket, QStringLiteral("message over %1 bytes").arg(maxMessage));
            return false;
        }
        return true;
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer, timer, read] {
        // A stopped timer means this connection was already dealt with, so a second disconnected
        // signal cannot deliver the message twice.
        if (!timer->isActive())
            return;
        timer->stop();
        // Takes the bytes still waiting at the close; on false, read has already dropped the
        // socket.
        if (!read())
            return;
        socket->deleteLater();
        emit received(QString::fromUtf8(*buffer));
    });
    connect(timer, &QTimer::timeout, this, [this, socket] { drop(socket, QStringLiteral("message not finished in time")); });
    timer->start(readTimeoutMs);
    // Bytes (or the close) may have arrived before the connections above were made.
    if (socket->bytesAvailable() > 0 && !read())
        return;
    // A close before the connect calls went unheard, so the signal is repeated by hand. The timer
    // must be running by now, or the handler would ignore it.
    if (socket->state() != QLocalSocket::ConnectedState)
        emit socket->disconnected();
}

void HandOverServer::drop(QLocalSocket *socket, const QString &reason)
{
    // No further reaction from this socket: it is closed and deleted.
    socket->disconnect(this);
    // The disconnect above cuts only the socket's own signals; a timer left running could still
    // call drop again before the deferred deletion.
    for (QTimer *timer : socket->findChildren<QTimer *>())
        timer->stop();
    socket->abort();
    socket->deleteLater();
    emit dropped(reason);
}

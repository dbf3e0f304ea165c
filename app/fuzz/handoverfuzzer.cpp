// Arbitrary bytes through the single-instance channel: a real local socket to the receiver,
// written in pieces whose size the first byte chooses. Every input must end in exactly one
// message (the bytes as sent) or one dropped connection, and the accepted parts must be a
// subset of the message's parts.
#include "handoverserver.h"
#include "singleapplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

struct Channel
{
    QTemporaryDir dir;
    HandOverServer server;
    QString name = dir.filePath(QStringLiteral("handover"));
    int received = 0;
    int dropped = 0;
    QString last;

    Channel()
    {
        if (!server.listen(name))
            std::abort();
        QObject::connect(&server, &HandOverServer::received, [this](const QString &message) {
            ++received;
            last = message;
        });
        QObject::connect(&server, &HandOverServer::dropped, [this](const QString &) { ++dropped; });
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "handoverfuzzer";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    static Channel channel;
    if (size == 0 || size > size_t(HandOverServer::maxMessage) + 64)
        return 0;
    const size_t piece = 1 + data[0];
    const QByteArray message(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const int receivedBefore = channel.received;
    const int before = channel.received + channel.dropped;
    QLocalSocket socket;
    socket.connectToServer(channel.name);
    if (!socket.waitForConnected(5000))
        std::abort();
    for (qsizetype at = 0; at < message.size(); at += qsizetype(piece)) {
        socket.write(message.mid(at, qsizetype(piece)));
        socket.flush();
        QCoreApplication::processEvents();
    }
    socket.disconnectFromServer();
    QElapsedTimer timer;
    timer.start();
    while (channel.received + channel.dropped == before) {
        if (timer.elapsed() > 20000)
            std::abort();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (channel.received + channel.dropped != before + 1)
        std::abort();
    if (channel.received > receivedBefore && channel.last != QString::fromUtf8(message))
        std::abort();
    const QStringList parts = QString::fromUtf8(message).split(QLatin1Char(';'));
    for (const QString &part : SingleApplication::acceptedArguments(QString::fromUtf8(message)))
        if (!parts.contains(part))
            std::abort();
    return 0;
}

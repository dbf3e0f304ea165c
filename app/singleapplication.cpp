#include "singleapplication.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QStandardPaths>

#include <unistd.h>

namespace {

constexpr int kTimeout = 1000;

} // namespace

SingleApplication::SingleApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (socket.waitForConnected(kTimeout)) {
        QStringList arguments = QCoreApplication::arguments().mid(1);
        // Relative paths mean this process's folder, which the first instance does not share.
        for (QString &argument : arguments)
            if (QFileInfo::exists(argument))
                argument = QFileInfo(argument).absoluteFilePath();
        socket.write(arguments.join(QLatin1Char(';')).toUtf8());
        socket.waitForBytesWritten(kTimeout);
        socket.disconnectFromServer();
        m_another = true;
        return;
    }
    listen();
}

QString SingleApplication::serverName()
{
    const QString name = QStringLiteral("%1-%2").arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName()).arg(getuid());
    // Inside the private runtime folder (mode 0700) when there is one, so no other user reaches it.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? name : QDir(runtime).filePath(name);
}

void SingleApplication::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a crashed run would refuse the listen.
    QLocalServer::removeServer(serverName());
    if (!m_server->listen(serverName()))
        return;
    connect(m_server, &QLocalServer::newConnection, this, &SingleApplication::receive);
}

QStringList SingleApplication::acceptedArguments(const QString &message)
{
    QStringList accepted;
    for (const QString &part : message.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (part.startsWith(QLatin1String("http://")) || part.startsWith(QLatin1String("https://"))
            || QFileInfo(part).isFile())
            accepted.append(part);
    }
    return accepted;
}

void SingleApplication::receive()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readChannelFinished, this, [this, socket] {
            const QStringList arguments = acceptedArguments(QString::fromUtf8(socket->readAll()));
            activate();
            if (!arguments.isEmpty())
                emit open(arguments);
        });
    }
}

bool SingleApplication::activate()
{
    QMainWindow *window = nullptr;
    for (QWidget *widget : topLevelWidgets())
        if ((window = qobject_cast<QMainWindow *>(widget)))
            break;
    if (!window)
        return false;
    if (QWidget *dialog = activeModalWidget(); dialog && dialog->isVisible()) {
        dialog->raise();
        dialog->activateWindow();
        return true;
    }
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
    return true;
}

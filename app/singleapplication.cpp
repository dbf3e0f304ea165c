#include "singleapplication.h"

#include "handoverserver.h"

#include <os.h>

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QMainWindow>
#include <QStandardPaths>

#include <cstdio>

#include <unistd.h>

namespace {

constexpr int connectTimeoutMs = 500;
constexpr int writeTimeoutMs = 30000;
// How long a start waits for another start that is deciding its role at the same moment.
constexpr int lockTimeoutMs = 10000;

} // namespace

SingleApplication::SingleApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    OS::initialize();
    // Two starts at the same moment take turns, so they never both serve.
    QLockFile lock(serverName() + QStringLiteral(".lock"));
    lock.tryLock(lockTimeoutMs);
    if (connectToServer()) {
        m_another = true;
        return;
    }
    startServer();
}

SingleApplication::~SingleApplication() = default;

QString SingleApplication::serverName()
{
    const QString name = QStringLiteral("%1-%2").arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName()).arg(::getuid());
    // The runtime folder is private to the user ($XDG_RUNTIME_DIR, else a 0700 folder named
    // after the user), so no other user reaches the socket.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(name);
    const QString own = QDir::temp().filePath(QStringLiteral("quillonpro-%1").arg(::getuid()));
    QDir().mkpath(own);
    QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return QDir(own).filePath(name);
}

bool SingleApplication::connectToServer()
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(connectTimeoutMs))
        return false;
    QStringList arguments = QCoreApplication::arguments().mid(1);
    // Relative paths mean this process's folder, which the first instance does not share.
    for (QString &argument : arguments)
        if (QFileInfo::exists(argument))
            argument = QFileInfo(argument).absoluteFilePath();
    const QByteArray message = arguments.join(QLatin1Char(';')).toUtf8();
    qint64 written = socket.write(message);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(writeTimeoutMs)) { }
    if (written != message.size() || socket.bytesToWrite() > 0) {
        m_handedOver = false;
        std::fprintf(stderr, "QuillonPro: the running instance did not take the arguments: %s\n",
            qPrintable(socket.errorString()));
    }
    // Closing our end tells the receiver that the message is complete.
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(connectTimeoutMs);
    return true;
}

void SingleApplication::startServer()
{
    m_server = new HandOverServer(this);
    connect(m_server, &HandOverServer::received, this, &SingleApplication::acceptConnection);
    // Without the channel this instance still runs; a later start then runs on its own too.
    m_server->listen(serverName());
}

void SingleApplication::acceptConnection(const QString &message)
{
    const QStringList arguments = acceptedArguments(message);
    activate();
    if (!arguments.isEmpty())
        emit open(arguments);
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

QWidget *SingleApplication::topLevelWindow() const
{
    for (QWidget *widget : topLevelWidgets())
        if (qobject_cast<QMainWindow *>(widget))
            return widget;
    return nullptr;
}

bool SingleApplication::activate()
{
    QWidget *window = topLevelWindow();
    if (!window)
        return false;
    // A dialog open over the window stays in front of it.
    for (QWidget *widget : topLevelWidgets()) {
        if (qobject_cast<QDialog *>(widget) && widget->isVisibleTo(window) && widget->isVisible()) {
            widget->show();
            widget->raise();
            widget->activateWindow();
            return true;
        }
    }
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
    return true;
}

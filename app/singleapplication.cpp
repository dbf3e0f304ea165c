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

#include <sys/stat.h>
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
    QString problem;
    const QString name = serverName(&problem);
    // Without a folder only this user can reach, the channel is not used: this instance runs
    // on its own rather than hand file names to, or wait for, another user's socket.
    if (name.isEmpty()) {
        std::fprintf(stderr, "QuillonPro: no single-instance channel: %s\n", qPrintable(problem));
        return;
    }
    // Two starts at the same moment take turns, so they never both serve.
    QLockFile lock(name + QStringLiteral(".lock"));
    lock.tryLock(lockTimeoutMs);
    if (connectToServer(name)) {
        m_another = true;
        return;
    }
    startServer(name);
}

SingleApplication::~SingleApplication() = default;

QString SingleApplication::privateFolderProblem(const QString &folder, uid_t owner)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(folder).constData(), &status) != 0)
        return QStringLiteral("%1 cannot be read").arg(folder);
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("%1 is a symbolic link").arg(folder);
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("%1 is not a folder").arg(folder);
    if (status.st_uid != owner)
        return QStringLiteral("%1 belongs to another user (%2)").arg(folder).arg(status.st_uid);
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return QStringLiteral("%1 is open to other users (mode %2)").arg(folder).arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return QString();
}

QString SingleApplication::serverName(QString *problem)
{
    const QString name = QStringLiteral("%1-%2").arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName()).arg(::getuid());
    // The runtime folder is private to the user ($XDG_RUNTIME_DIR, else a 0700 folder named
    // after the user), so no other user reaches the socket.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString folder = !runtime.isEmpty() ? runtime : QDir::temp().filePath(QStringLiteral("quillonpro-%1").arg(::getuid()));
    // Made private from the start; one that exists already is trusted only after the check.
    if (runtime.isEmpty())
        ::mkdir(QFile::encodeName(folder).constData(), S_IRWXU);
    const QString refused = privateFolderProblem(folder, ::getuid());
    if (!refused.isEmpty()) {
        if (problem)
            *problem = refused;
        return QString();
    }
    return QDir(folder).filePath(name);
}

bool SingleApplication::connectToServer(const QString &name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(connectTimeoutMs))
        return false;
    // The file names go only to an instance of this user.
    const long long listener = HandOverServer::peerUid(socket.socketDescriptor());
    if (listener != ::getuid()) {
        socket.abort();
        std::fprintf(stderr, "QuillonPro: the single-instance channel %s is served by another user (%lld); "
                             "running on its own\n", qPrintable(name), listener);
        m_refusedListener = true;
        return false;
    }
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

void SingleApplication::startServer(const QString &name)
{
    // Another user's socket stays where it is: this instance runs without a channel.
    if (m_refusedListener)
        return;
    m_server = new HandOverServer(this);
    connect(m_server, &HandOverServer::received, this, &SingleApplication::acceptConnection);
    // Without the channel this instance still runs; a later start then runs on its own too.
    m_server->listen(name);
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

QWidget *SingleApplication::topLevelWindow()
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

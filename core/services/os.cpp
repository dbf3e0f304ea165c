#include "os.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

namespace {

int g_sleepRequests = 0;
std::unique_ptr<AppNap> g_appNap;

QString g_playerProgram;
QStringList g_playerArguments;

// Known players with the arguments they want before the file; looked up in the system
// folders only, so that no search path from the environment is consulted.
struct KnownPlayer
{
    const char *name;
    QStringList arguments;
};

const QStringList &systemFolders()
{
    static const QStringList folders {"/usr/bin", "/bin", "/usr/local/bin"};
    return folders;
}

QString findSystemProgram(const QString &name)
{
    for (const QString &folder : systemFolders()) {
        const QFileInfo info(folder + '/' + name);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return {};
}

} // namespace

namespace {

std::function<qint64()> &physicalMemoryLookup()
{
    static std::function<qint64()> lookup;
    return lookup;
}

std::function<int()> &availableThreadsLookup()
{
    static std::function<int()> lookup;
    return lookup;
}

std::function<bool(OS::Feature)> &supportLookup()
{
    static std::function<bool(OS::Feature)> lookup;
    return lookup;
}

} // namespace

void OS::setPhysicalMemoryLookup(std::function<qint64()> lookup)
{
    physicalMemoryLookup() = std::move(lookup);
}

void OS::setSupportLookup(std::function<bool(Feature)> lookup)
{
    supportLookup() = std::move(lookup);
}

qint64 OS::physicalMemory()
{
    if (physicalMemoryLookup())
        return physicalMemoryLookup()();
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 4096;
    return qint64(pages) * qint64(pageSize) / 1048576;
}

qint64 OS::freeMemoryFromMeminfo(const QByteArray &meminfo)
{
    // "MemAvailable" counts what can be had without swapping; older kernels only
    // report "MemFree".
    qint64 available = -1;
    qint64 free = -1;
    for (const QByteArray &line : meminfo.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        QByteArray rest = line.mid(colon + 1).trimmed();
        const int blank = rest.indexOf(' ');
        if (blank >= 0)
            rest = rest.left(blank);
        bool ok = false;
        const qint64 kilobytes = rest.toLongLong(&ok);
        if (!ok)
            continue;
        if (name == "MemAvailable")
            available = kilobytes;
        else if (name == "MemFree")
            free = kilobytes;
    }
    const qint64 kilobytes = available >= 0 ? available : free;
    return kilobytes > 0 ? kilobytes / 1024 : 0;
}

qint64 OS::freeMemory()
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return freeMemoryFromMeminfo(file.readAll());
}

QString OS::userAgent()
{
    return QStringLiteral("Mozilla/5.0 (compatible; Linux %1)").arg(QSysInfo::kernelVersion());
}

QString OS::osUrlPart()
{
    return QStringLiteral("linux");
}

bool OS::preventSleep(bool on)
{
    if (on) {
        if (g_sleepRequests++ == 0)
            g_appNap = std::make_unique<AppNap>();
    } else if (g_sleepRequests > 0) {
        if (--g_sleepRequests == 0)
            g_appNap.reset();
    }
    return true;
}

int OS::sleepRequests()
{
    return g_sleepRequests;
}

void OS::lowerPriority(QProcess *process)
{
    const int lowered = qMin(getpriority(PRIO_PROCESS, 0) + loweredPriorityIncrement, 19);
    const qint64 pid = process->processId();
    if (pid <= 0) {
        // Applied in the child between fork and exec, so the engine and every thread it
        // starts run at the lowered priority from their first instruction.
        process->setChildProcessModifier([lowered] { setpriority(PRIO_PROCESS, 0, lowered); });
        return;
    }
    // A child that runs already: each of its threads has a niceness of its own. A thread started
    // while the list is read may have missed its creator's change, so the list is read again until
    // it holds no thread left to lower.
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (int pass = 0; pass < 4; ++pass) {
        bool changed = false;
        for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const id_t thread = id_t(task.toInt());
            if (thread > 0 && getpriority(PRIO_PROCESS, thread) != lowered) {
                setpriority(PRIO_PROCESS, thread, lowered);
                changed = true;
            }
        }
        if (!changed)
            break;
    }
}

void OS::initialize() { }

QString OS::zip()
{
    static const QString path
        = QFileInfo::exists(QStringLiteral("/usr/bin/zip")) ? QStringLiteral("/usr/bin/zip") : QString();
    return path;
}

QString OS::executableSuffix()
{
    return {};
}

int OS::availableThreads()
{
    if (availableThreadsLookup())
        return availableThreadsLookup()();
    return QThread::idealThreadCount();
}

QChar OS::pathSeparator()
{
    return QLatin1Char(':');
}

QString OS::printFont()
{
    return QStringLiteral("DejaVu Sans");
}

bool OS::isSupported(Feature feature)
{
    if (supportLookup())
        return supportLookup()(feature);
    switch (feature) {
    case EpubBooks:
        // The book is packed by the program's own zip writer: no system tool is needed.
    case AlwaysAvailable:
        return true;
    }
    return false;
}

AppNap::AppNap()
{
    // logind lives on the system bus; without a bus or without logind the machine
    // simply may sleep, which is no reason to bother the user.
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
        QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
        QStringLiteral("Inhibit"));
    const QString who = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("QuillonPro")
                                                                      : QCoreApplication::applicationName();
    call << QStringLiteral("sleep:idle") << who << QStringLiteral("Playing") << QStringLiteral("block");
    const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return;
    const auto descriptor = reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
    if (descriptor.isValid())
        m_fd = ::dup(descriptor.fileDescriptor());
}

AppNap::~AppNap()
{
    // Closing the descriptor is what releases the inhibitor lock.
    if (m_fd >= 0)
        ::close(m_fd);
}

void PlaySound::setPlayer(const QString &program, const QStringList &arguments)
{
    g_playerProgram = program;
    g_playerArguments = arguments;
}

QString PlaySound::player()
{
    if (!g_playerProgram.isEmpty())
        return g_playerProgram;
    static const QString found = [] {
        for (const char *name : {"paplay", "pw-play", "aplay"}) {
            const QString path = findSystemProgram(QLatin1String(name));
            if (!path.isEmpty())
                return path;
        }
        return QString();
    }();
    return found;
}

QStringList PlaySound::playerArguments()
{
    if (!g_playerProgram.isEmpty())
        return g_playerArguments;
    // aplay talks about every file it plays unless told to be quiet.
    if (QFileInfo(player()).fileName() == QLatin1String("aplay"))
        return {QStringLiteral("-q")};
    return {};
}

bool PlaySound::play(const QString &path, QObject *parent, const std::function<void(const QString &reason)> &failed)
{
    const QString program = player();
    if (program.isEmpty() || !QFileInfo::exists(path))
        return false;
    QStringList arguments = playerArguments();
    arguments << path;
    auto *process = new QProcess(parent);
    process->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        if (failed)
            failed(QStringLiteral("%1 cannot start: %2").arg(process->program(), process->errorString()));
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process, [process, failed](int code, QProcess::ExitStatus status) {
        if (failed && (status != QProcess::NormalExit || code != 0)) {
            // The player's own words, the first line of them, say why.
            const QString said = QString::fromLocal8Bit(process->readAllStandardError()).section(QLatin1Char('\n'), 0, 0);
            const QString end = status == QProcess::NormalExit ? QStringLiteral("exit status %1").arg(code)
                                                              : QStringLiteral("crashed");
            failed(said.isEmpty() ? QStringLiteral("%1: %2").arg(process->program(), end)
                                  : QStringLiteral("%1: %2: %3").arg(process->program(), end, said.trimmed()));
        }
        process->deleteLater();
    });
    process->start(program, arguments);
    return true;
}

#include "externalprocess.h"

#include "log.h"
#include "os.h"
#include "processkiller.h"
#include "services.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTextStream>
#include <QThread>

ExternalProcess::ExternalProcess(QObject *parent)
    : QObject(parent)
{ }

ExternalProcess::~ExternalProcess()
{
    if (isRunning()) {
        m_closing = true;
        release();
    } else {
        delete m_process;
        m_process = nullptr;
    }
}

void ExternalProcess::setLogFile(const QString &path)
{
    m_logFile = path;
    if (!path.isEmpty())
        QFile::remove(path);
}

bool ExternalProcess::run()
{
    if (m_executable.isEmpty() || !QFileInfo(m_executable).isFile())
        return false;
    if (m_process)
        return true;

    m_process = new QProcess;
    m_process->setReadChannel(QProcess::StandardOutput);
    // Nothing reads what the child writes to its standard error; it must not pile up here.
    m_process->setStandardErrorFile(QProcess::nullDevice());
    m_process->setWorkingDirectory(QFileInfo(m_executable).canonicalPath());
    connect(m_process, &QProcess::started, this, &ExternalProcess::onStart);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &ExternalProcess::onOutputAvailable,
        Qt::QueuedConnection);
    connect(m_process, &QProcess::errorOccurred, this, &ExternalProcess::onError);
    connect(m_process, &QProcess::finished, this, &ExternalProcess::reportExit);

    m_closing = false;
    m_exitReported = false;
    m_wasStarted = true;
    m_output = OutputLineSplitter();
    if (m_lowerPriority)
        OS::lowerPriority(m_process);
    // The program by its path and an argument vector: no shell reads either. The path is made
    // absolute, since a relative one would be taken from the working directory.
    m_process->start(QFileInfo(m_executable).absoluteFilePath(), m_arguments, QIODevice::ReadWrite);
    return true;
}

bool ExternalProcess::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning && m_process->error() != QProcess::Crashed;
}

void ExternalProcess::lowerPriority()
{
    m_lowerPriority = true;
    if (isRunning())
        OS::lowerPriority(m_process);
}

void ExternalProcess::send(const QString &line)
{
    if (m_closing)
        return;
    if (!isRunning()) {
        m_pendingLines.append(line);
        return;
    }
    QString text = line;
    // One line stays one line: a line break inside a value must not start a command of its own.
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (isLoggingEnabled())
        logMessage(QStringLiteral("-->") + text);
    m_process->write(text.toUtf8() + '\n');
    // Out at once rather than at the event loop's next turn, after whatever is painted first: an
    // engine waits for its "go" on nothing else. A child whose input is full keeps the rest.
    if (m_process->state() == QProcess::Running) {
        m_process->waitForBytesWritten(0);
        // The scheduler tends to queue a woken child behind its waker, and the waker goes on to
        // paint: without a yield the child reads its line only once the window is drawn.
        QThread::yieldCurrentThread();
    }
}

void ExternalProcess::processMessage(const QString &)
{ }

void ExternalProcess::initialize()
{ }

void ExternalProcess::logMessage(const QString &text)
{
    QFile file(m_logFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    QTextStream stream(&file);
    stream << text << '\n';
}

void ExternalProcess::abandon()
{
    m_closing = true;
    if (m_process) {
        if (isRunning()) {
            release();
        } else {
            m_process->disconnect(this);
            m_process->deleteLater();
            m_process = nullptr;
        }
    }
    reportExit();
}

void ExternalProcess::onStart()
{
    emit started();
    initialize();
    const QList<QString> lines = std::exchange(m_pendingLines, {});
    for (const QString &line : lines)
        send(line);
}

void ExternalProcess::onOutputAvailable()
{
    if (!isRunning())
        return;
    const QList<QString> lines = m_output.split(m_process->readAllStandardOutput());
    if (const int cut = m_output.takeCutLines()) {
        Services::log()->warning(LogArea::Engine,
            tr("%1 printed %n line(s) longer than %2 bytes; their rest was dropped", nullptr, cut)
                .arg(QFileInfo(m_executable).fileName())
                .arg(OutputLineSplitter::lineLimit));
    }
    // A handler may give the child up, or delete this object later; stop reading then.
    const QPointer<ExternalProcess> self(this);
    for (const QString &line : lines) {
        if (!self || !isRunning())
            return;
        if (isLoggingEnabled())
            logMessage(QStringLiteral("   ") + line);
        processMessage(line);
    }
}

void ExternalProcess::onError(QProcess::ProcessError error)
{
    m_closing = true;
    // A child that never started never finishes either.
    if (error == QProcess::FailedToStart)
        reportExit();
}

void ExternalProcess::reportExit()
{
    if (std::exchange(m_exitReported, true))
        return;
    emit exited();
}

void ExternalProcess::release()
{
    m_process->disconnect(this);
    m_process->closeReadChannel(QProcess::StandardOutput);
    m_process->closeWriteChannel();
    Services::killer()->shutdown(m_process);
    m_process = nullptr;
}

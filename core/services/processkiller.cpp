#include "processkiller.h"

#include <QProcess>
#include <QTimer>

ProcessKiller::ProcessKiller(QObject *parent)
    : QObject(parent)
{ }

ProcessKiller::~ProcessKiller()
{
    wait();
}

void ProcessKiller::shutdown(QProcess *process)
{
    const qsizetype index = m_processes.size();
    m_processes.append(process);
    connect(process, &QProcess::finished, this, [this, index] {
        if (QProcess *finished = m_processes.at(index)) {
            finished->deleteLater();
            m_processes[index] = nullptr;
        }
    });
    // The timer looks the process up by its entry, not by its address: once the entry
    // is null the object may be gone and its address taken by a newer process.
    // A coarse timer may fire 5 % early; the child is owed its full grace time.
    QTimer::singleShot(killDelayMs, Qt::PreciseTimer, this, [this, index] {
        if (QProcess *child = m_processes.at(index))
            kill(child);
    });
}

bool ProcessKiller::isRunning(QProcess *process) const
{
    return process && m_processes.contains(process) && process->state() != QProcess::NotRunning
        && process->error() != QProcess::Crashed;
}

void ProcessKiller::kill(QProcess *process)
{
    if (isRunning(process))
        process->kill();
}

void ProcessKiller::wait()
{
    QList<QProcess *> remaining;
    for (QProcess *process : std::as_const(m_processes))
        if (process)
            remaining << process;
    for (QProcess *process : std::as_const(remaining))
        process->waitForFinished(exitWaitMs);
    for (QProcess *process : std::as_const(remaining))
        kill(process);
    for (QProcess *process : std::as_const(remaining))
        process->waitForFinished(exitWaitMs);
    // Deleted at once rather than later: at exit no event loop runs any more to do it.
    m_processes.fill(nullptr);
    qDeleteAll(remaining);
}

// Takes over closing child processes so that nobody waits for them on the GUI thread:
// a process that does not end by itself within 2 s is killed, and its object deleted
// once it has finished.
#pragma once

#include <QList>
#include <QObject>

class QProcess;

class ProcessKiller : public QObject
{
    Q_OBJECT

public:
    static constexpr int killDelayMs = 2000;
    static constexpr int exitWaitMs = 10000;

    explicit ProcessKiller(QObject *parent = nullptr);
    ~ProcessKiller() override;

    void shutdown(QProcess *process);
    bool isRunning(QProcess *process) const;
    void kill(QProcess *process);
    void wait();

private:
    // Entries are never removed, so an index stays valid for the whole run; a finished
    // process leaves a null entry behind.
    QList<QProcess *> m_processes;
};

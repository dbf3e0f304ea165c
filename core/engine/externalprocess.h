// The application's one way of talking to a child program over text lines: it starts the
// program in the program's own folder, writes lines to its standard input and hands every line
// the program prints on its standard output to an overridable handler. Derived classes (the UCI
// engine session, the helper client) give the channel its protocol.
//
// Lines are written as UTF-8 and read as UTF-8 when valid, else as Latin-1; a read line is capped
// at OutputLineSplitter::lineLimit bytes. `exited` is emitted once per child: when it finishes,
// when it cannot be started, or when its owner gives it up as hung.
#pragma once

#include "outputlines.h"

#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>

class ExternalProcess : public QObject
{
    Q_OBJECT

public:
    explicit ExternalProcess(QObject *parent = nullptr);
    ~ExternalProcess() override;

    void setExecutable(const QString &path) { m_executable = path; }
    QString executable() const { return m_executable; }
    void setArguments(const QList<QString> &arguments) { m_arguments = arguments; }
    // A non-empty path starts a new transcript: an existing file of that name is deleted.
    void setLogFile(const QString &path);
    QString logFile() const { return m_logFile; }
    bool isLoggingEnabled() const { return !m_logFile.isEmpty(); }

    // Starts the child; false when the executable is missing. True when a child already exists.
    bool run();
    bool wasStarted() const { return m_wasStarted; }
    bool isRunning() const;
    // Lowers the child's scheduling priority: at once when it runs, else from its start on.
    void lowerPriority();

    // Writes one line to the child, or keeps it until the child runs.
    virtual void send(const QString &line);

signals:
    void exited();
    void started();

protected:
    // Every line the child prints, trimmed.
    virtual void processMessage(const QString &line);
    // Each time the child has started, before the lines kept so far are sent.
    virtual void initialize();

    void logMessage(const QString &text);
    // Gives up a child that no longer answers: it is handed to the process killer and `exited`
    // is emitted, as for a child that ended.
    void abandon();

private:
    void onStart();
    void onOutputAvailable();
    void onError(QProcess::ProcessError error);
    void reportExit();
    void release();

    QProcess *m_process = nullptr;
    QString m_executable;
    QList<QString> m_pendingLines;
    QList<QString> m_arguments;
    QString m_logFile;
    bool m_closing = false;
    bool m_wasStarted = false;
    bool m_exitReported = false;
    bool m_lowerPriority = false;
    OutputLineSplitter m_output;
};

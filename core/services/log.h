// The application log: short lines about what the system does and what went wrong,
// by area and kind, with repeated lines folded.
#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

enum class LogArea {
    Book,
    ZerezBase,
    Database,
    Eboard,
    Helper,
    Index,
    PGN,
    Progress,
    Resources,
    Server,
    Shortcut,
    Tree,
    Engine
};

class AbstractLog : public QObject
{
    Q_OBJECT

public:
    enum Type { Debug = 0, Information = 1, Warning = 2, Error = 3 };

    explicit AbstractLog(QObject *parent = nullptr);

    // Debug lines are discarded before they reach any log.
    void debug(LogArea, const QString &) { }
    void information(LogArea area, const QString &text) { add(Information, area, text); }
    void warning(LogArea area, const QString &text) { add(Warning, area, text); }
    void error(LogArea area, const QString &text) { add(Error, area, text); }

    static QString areaName(LogArea area);
    static QString typePrefix(int type);

public slots:
    virtual void clear() = 0;
    virtual QList<QString> messages() = 0;
    virtual bool isEmpty() = 0;
    virtual void add(AbstractLog::Type type, LogArea area, const QString &text) = 0;

signals:
    void messageLogged(const QString &line);
};

// Stands in until start-up installs the real log; every line is lost.
class NullLog : public AbstractLog
{
    Q_OBJECT

public:
    using AbstractLog::AbstractLog;

    void clear() override { }
    QList<QString> messages() override { return {}; }
    bool isEmpty() override { return true; }
    void add(AbstractLog::Type, LogArea, const QString &) override { }
};

class Log : public AbstractLog
{
    Q_OBJECT

public:
    explicit Log(QObject *parent = nullptr);

    void clear() override;
    QList<QString> messages() override;
    bool isEmpty() override;
    void add(AbstractLog::Type type, LogArea area, const QString &text) override;

    int limit();
    void setLimit(int n);
    void setFilename(const QString &name);

    static QString timedMessage(const QString &body);

private:
    // Formats and keeps one line; the finished line is returned for emission once the
    // mutex is released, so that a receiver that logs again cannot deadlock.
    QString write(int type, int area, const QString &text);
    void writeToFile(const QString &line);
    bool isStale(const QString &name) const;

    int m_lastType = -1;
    int m_lastArea = -1;
    QString m_lastText;
    int m_runCount = 0;
    qint64 m_runSecond = 0;
    QList<QString> m_lines;
    QString m_filename;
    QMutex m_mutex;
    int m_limit = 1000;
};

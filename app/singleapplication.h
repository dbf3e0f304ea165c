// One running instance per user: a second start hands its arguments to the first over a
// local socket in the user's private runtime folder and ends.
#pragma once

#include <QApplication>
#include <QStringList>

class QLocalServer;

class SingleApplication : public QApplication
{
    Q_OBJECT

public:
    SingleApplication(int &argc, char **argv);

    bool hasAnotherInstance() const { return m_another; }
    // Raises a visible dialog, else the main window; false without a main window.
    bool activate();
    // The channel's name: the executable's name and the user's id.
    static QString serverName();
    // The parts of a handed-over message that name an existing file or an http(s) address.
    static QStringList acceptedArguments(const QString &message);

signals:
    void open(const QList<QString> &arguments);

private:
    void listen();
    void receive();

    bool m_another = false;
    QLocalServer *m_server = nullptr;
};

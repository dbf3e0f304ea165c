// One running instance per user: a later start hands its arguments to the first over a local
// socket in the user's private runtime folder and ends.
#pragma once

#include <QApplication>
#include <QStringList>

#include <sys/types.h>

class HandOverServer;
class QWidget;

class SingleApplication : public QApplication
{
    Q_OBJECT

public:
    SingleApplication(int &argc, char **argv);
    ~SingleApplication() override;

    bool hasAnotherInstance() const { return m_another; }
    // False when this process reached a running instance but could not hand its whole message over.
    bool handedOver() const { return m_handedOver; }
    // The first top-level main window, or null.
    static QWidget *topLevelWindow();
    // Raises a visible dialog, else the main window; false without a main window.
    static bool activate();
    // The channel: the executable's name and the user's id in the user's runtime folder;
    // empty, with the reason in problem, when that folder is not private to the user.
    static QString serverName(QString *problem = nullptr);
    // Why the folder cannot hold the channel (a link, not a folder, another owner, open to
    // others); empty when it can.
    static QString privateFolderProblem(const QString &folder, uid_t owner);
    // The parts of a handed-over message that name an existing file or an http(s) address.
    static QStringList acceptedArguments(const QString &message);

signals:
    void open(const QList<QString> &arguments);

public slots:
    // One message received: its accepted parts are opened, and the window comes forward.
    void acceptConnection(const QString &message);

private:
    bool connectToServer(const QString &name);
    void startServer(const QString &name);

    bool m_another = false;
    bool m_handedOver = true;
    // The socket answered for another user: it is neither used nor replaced.
    bool m_refusedListener = false;
    HandOverServer *m_server = nullptr;
};

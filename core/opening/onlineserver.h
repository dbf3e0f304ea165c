// The one session with the service server, which answers the online books and the online
// tablebase: it logs in with a random key, keeps the list of services the server offers, sends
// the position queries of `OnlineQuery` objects below the session (holding them back while no
// session exists), recovers from ended sessions and failures, and logs out at quit.
// The session id and the key never reach the log, the settings or the user; the failure lines
// carry counts and the network error code only.
#pragma once

#include "commands.h"
#include "networkclient.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QNetworkReply>

class OnlineQuery;
class QTimer;

class OnlineServer : public NetworkClient
{
    Q_OBJECT

public:
    enum State { Idle, Connecting, AwaitingServices, LoggedIn, Resynchronising };

    explicit OnlineServer(QObject *parent = nullptr);

    // The registry's session, installed on first use.
    static OnlineServer *service();

    // The built-in base address unless `setServerAddress` replaced it.
    QString serverAddress() const { return m_serverAddress; }
    // For tests: another base address; false (nothing changes) unless it is https, or plain
    // http to a loopback host.
    bool setServerAddress(const QString &address);
    static bool isAcceptableAddress(const QString &address);

    void log();
    void query(const QString &path, OnlineQuery *query);
    void cancel(OnlineQuery *query);
    void logout();
    void resync();
    void configure();
    bool isConnected() const { return m_state == LoggedIn; }
    State state() const { return m_state; }
    QStringList services() const { return m_services; }
    void tryToConnect(const QUrl &url);
    QTimer *retryTimer();
    void loginTimeout();
    void sendPending();

    int pendingQueries() const { return int(m_pending.size()); }

public slots:
    void requestFinished(QNetworkReply *reply) override;
    void requestError(QNetworkReply *reply) override;

signals:
    void serverError(const QString &message);
    void serverMessage(const QString &message);
    void servicesUpdated();

protected:
    // The readers of the server's replies; each returns whether it found what it looks for.
    bool parseConnection(const QString &text);
    bool parseServices(const QString &text);
    void parseQuery(const QString &text, OnlineQuery *query);

private:
    struct QueryEntry
    {
        QString path;
        QPointer<OnlineQuery> query;
    };

    void setSession(const QString &sessionId);
    // Sends a request of the session itself (connect, services, resync).
    void sendSessionRequest(const QUrl &url);

    static constexpr int FirstRetryInterval = 15000;
    static constexpr int LongestRetryInterval = 120000;
    static constexpr int ErrorLimit = 3;

    QTimer *m_retryTimer = nullptr;
    int m_errorCount = 0;
    State m_state = Idle;
    QString m_sessionId;
    QStringList m_services;
    quint64 m_key = 0;
    QHash<QNetworkReply *, QueryEntry> m_running;
    // The running connect, services or resync request; other replies met while it runs are
    // answers of an earlier session.
    QPointer<QNetworkReply> m_sessionRequest;
    QList<QueryEntry> m_pending;
    QString m_serverAddress;
    Commands m_commands;
};

// The application's one HTTP service: plain GETs that bypass every cache, redirections followed
// under our own rules, and each ended request routed to the client that asked for it. Reached
// through `Services::network()`; `NetworkManager::service()` makes it on first use.
#pragma once

#include "networkclient.h"

#include <QHash>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>

class QNetworkAccessManager;

class NetworkManager : public QObject
{
    Q_OBJECT

public:
    // A redirection chain is followed for at most this many hops.
    static constexpr int MaximumRedirections = 10;

    explicit NetworkManager(QObject *parent = nullptr);
    ~NetworkManager() override;

    // The registry's manager, installed on first use.
    static NetworkManager *service();

    // A new access manager for every later request; the requests still running on the old one
    // are aborted and end with `requestError` (cancelled) for their clients.
    void configureNetwork();
    QNetworkReply *get(const QUrl &url, NetworkClient *client);
    // A GET with If-Modified-Since when `lastModified` is not empty. A null client is told nothing.
    QNetworkReply *update(const QUrl &url, const QString &lastModified, NetworkClient *client);
    // Forgets and aborts every running request of the client without calling it (with a null
    // client: the requests whose client is gone).
    void cancel(NetworkClient *client);
    // Aborts every running request; each client is called with `requestError`.
    void cancelAll();

    void setTransferTimeout(int ms);
    int runningRequests() const { return int(m_requests.size()); }

    // The error a client was told of: the reply's own, or the refusal of a redirection
    // (InsecureRedirectError for a forbidden target, TooManyRedirectsError for a loop).
    static QNetworkReply::NetworkError error(QNetworkReply *reply);
    // Why a redirection from `from` to `to` after the hops `visited` is not followed: only to
    // http(s), never from https down to http, at most MaximumRedirections hops, no loop.
    static QNetworkReply::NetworkError redirectionRefusal(const QUrl &from, const QUrl &to, const QSet<QUrl> &visited);

public slots:
    void finished(QNetworkReply *reply);

private:
    struct Request
    {
        QPointer<NetworkClient> client;
        bool told = false; // a client was given (it may be gone since)
        QSet<QUrl> visited; // the chain of redirections that led to the reply
    };

    QNetworkReply *send(const QUrl &url, const QString &lastModified, const Request &request);

    int m_timeout = 60000;
    QHash<QNetworkReply *, Request> m_requests;
    QNetworkAccessManager *m_access = nullptr;
};

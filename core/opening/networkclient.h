// The base of every object that asks the network manager for something: it is called exactly
// once per request, when the request has ended. The reply belongs to the manager: read its
// status, headers and body inside the call and keep no pointer to it.
#pragma once

#include <QObject>

class QNetworkReply;

class NetworkClient : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

public slots:
    // Ended without a network error; an HTTP error status is the client's to check.
    virtual void requestFinished(QNetworkReply *reply);
    // Ended with a network error (no connection, time-out, abort, a refused redirection); the
    // kind is `NetworkManager::error(reply)`.
    virtual void requestError(QNetworkReply *reply);
};

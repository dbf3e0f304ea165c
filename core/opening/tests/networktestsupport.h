// Shared pieces of the network tests: a client that records what it is told.
#pragma once

#include "networkmanager.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QUrl>

namespace networktest {

// Keeps the calls in the order they came, so tests can check their number as well as their
// content.
class RecordingClient : public NetworkClient
{
public:
    struct Call
    {
        bool error = false;
        int status = 0;
        QByteArray body;
        QUrl url;
        QNetworkReply::NetworkError code = QNetworkReply::NoError;
    };

    using NetworkClient::NetworkClient;
    void requestFinished(QNetworkReply *reply) override { record(reply, false); }
    void requestError(QNetworkReply *reply) override { record(reply, true); }

    QList<Call> calls;

private:
    void record(QNetworkReply *reply, bool error)
    {
        // Copies what is needed during the callback, so the record does not depend on the reply
        // living on. The status is 0 without an HTTP answer, and an error leaves the body empty.
        calls.append({error, reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            error ? QByteArray() : reply->readAll(), reply->url(), NetworkManager::error(reply)});
    }
};

} // namespace networktest

// Fetches one text resource over HTTP(S) with a progress operation in the status bar, and
// fetches it again on request with If-Modified-Since, so that an unchanged resource costs a
// 304. Live relays reload their PGN with it.
#pragma once

#include "networkclient.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QUrl>

class ProgressOperation;

class Downloader : public NetworkClient
{
    Q_OBJECT

public:
    explicit Downloader(QObject *parent = nullptr);

    // Starts downloading; a download under way is abandoned silently.
    void download(const QUrl &url);
    void reload();
    // Ends a running download as failed.
    void cancel();

    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url) { m_url = url; }
    QString content() const { return m_content; }
    bool isSuccessful() const { return !m_content.isEmpty(); }
    // When the last reply arrived; before the first, when the downloader was made.
    QDateTime lastUpdated() const { return m_lastUpdated; }
    bool isRunning() const { return m_running; }

public slots:
    void bytesDownloaded(qint64 received, qint64 total);
    void requestFinished(QNetworkReply *reply) override;
    void requestError(QNetworkReply *reply) override;

signals:
    // New content is available.
    void finished();
    // An empty message: nothing new (not modified, or cancelled by the user).
    void failed(const QString &message);

private:
    bool isCancelledByUser() const;
    void endProgress();

    QUrl m_url;
    ProgressOperation *m_progress = nullptr;
    QString m_content;
    QDateTime m_lastUpdated;
    QString m_serverDate;
    bool m_running = false;
};

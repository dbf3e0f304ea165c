/*
 * Runs one request at a time and reports its end by a signal. download starts the request and a
 * progress operation, and the reply comes back through bytesDownloaded, requestFinished or
 * requestError. The progress also carries the user's wish to stop, which is looked at whenever
 * data or the reply arrives. Errors and stops meet in cancel, which acts only while m_running is
 * set.
 */
#include "downloader.h"

#include "networkmanager.h"
#include "progressoperation.h"

#include <QFileInfo>
#include <QNetworkReply>

namespace {

constexpr int InitialSteps = 10000;
// Without a length the total is an estimate that grows with the data.
constexpr qint64 UnknownLengthFloor = 90000;
constexpr qint64 UnknownLengthMargin = 10000;
constexpr int NotModified = 304;
constexpr int FirstErrorStatus = 400;
// A relay's PGN text is held in memory whole: a larger answer is refused.
constexpr qint64 MaximumSize = qint64(256) << 20;

} // namespace

Downloader::Downloader(QObject *parent)
    : NetworkClient(parent)
    , m_lastUpdated(QDateTime::currentDateTime())
{ }

void Downloader::download(const QUrl &url)
{
    m_url = url;
    m_content.clear();
    NetworkManager *network = NetworkManager::service();
    // The old request goes before its progress, and m_running stays as it is: no signal tells of
    // the change.
    network->cancel(this);
    delete m_progress;
    m_progress = new ProgressOperation(
        this, tr("Downloading %1").arg(QFileInfo(url.path()).completeBaseName()), InitialSteps);
    m_progress->setParent(this);
    QNetworkReply *reply = network->update(url, m_serverDate, this);
    connect(reply, &QNetworkReply::downloadProgress, this, &Downloader::bytesDownloaded);
    m_running = true;
}

void Downloader::reload()
{
    if (!m_url.isEmpty())
        download(m_url);
}

bool Downloader::isCancelledByUser() const
{
    return !m_progress || m_progress->isCancelled();
}

void Downloader::endProgress()
{
    if (m_progress) {
        m_progress->finish();
        delete m_progress;
        m_progress = nullptr;
    }
}

void Downloader::bytesDownloaded(qint64 received, qint64 total)
{
    if (!m_progress)
        return;
    if (m_progress->isCancelled() || received > MaximumSize || total > MaximumSize) {
        cancel();
        return;
    }
    // With no length known, 20000 bytes received give 100000 steps and 95000 give 105000, so the
    // bar can't fill up early.
    const qint64 steps = total > 0 ? total : qMax(received, UnknownLengthFloor) + UnknownLengthMargin;
    m_progress->setSteps(received, steps);
}

void Downloader::requestFinished(QNetworkReply *reply)
{
    if (isCancelledByUser()) {
        cancel();
        return;
    }
    m_running = false;
    m_lastUpdated = QDateTime::currentDateTime();
    m_content = QString::fromUtf8(reply->readAll());
    m_serverDate = QString::fromLatin1(reply->rawHeader("Date"));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Must come before the signals: a receiver may call download at once, and the new progress
    // would be deleted here.
    endProgress();
    if (status == NotModified) {
        emit failed(QString());
    } else if (status >= FirstErrorStatus || m_content.isEmpty()) {
        // An error page is no content, whatever its body.
        m_content.clear();
        emit failed(tr("Download failed"));
    } else {
        emit finished();
    }
}

void Downloader::requestError(QNetworkReply *)
{
    cancel();
}

void Downloader::cancel()
{
    if (!m_running)
        return;
    // Cleared first, so that a nested call returns at once and failed is emitted a single time.
    m_running = false;
    m_content.clear();
    NetworkManager::service()->cancel(this);
    // Worked out before the progress is deleted, because a missing progress counts as cancelled by
    // the user.
    const QString message = isCancelledByUser() ? QString() : tr("Download failed");
    delete m_progress;
    m_progress = nullptr;
    emit failed(message);
}

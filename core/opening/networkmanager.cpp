/*
 * Sends GET requests, follows their redirections hop by hand and passes the outcome to the client
 * that asked. A request has an entry in m_requests from send() until finished() takes it out, and
 * finished() drops a reply without an entry, which is how cancel() keeps an abort from its client.
 * A followed redirection carries the entry's data over to a new request, so the client hears only
 * of the end of the chain.
 */
#include "networkmanager.h"

#include "os.h"
#include "services.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace {

// Set on a reply whose redirection was refused: the error its client is told of.
constexpr char RefusedRedirection[] = "refusedRedirection";

// The toolkit reports HTTP error statuses as errors of their own (codes from 201 on); they reach
// the client as ended requests whose status it checks. Only failures of the transfer itself, and
// a status that came with an abort, are network errors.
bool isNetworkError(QNetworkReply *reply)
{
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::NoError)
        return false;
    const bool hasStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    // A 404 has a status and error 203, not below 201, so it is no network error; an abort after
    // the headers has a status too, but error 5, so it is one.
    return !hasStatus || error < QNetworkReply::ContentAccessDenied;
}

} // namespace

NetworkManager::NetworkManager(QObject *parent)
    : QObject(parent)
{
    configureNetwork();
}

NetworkManager::~NetworkManager()
{
    // With the entries gone, a reply that still ends during the teardown finds no client to call.
    m_requests.clear();
    disconnect(m_access, nullptr, this, nullptr);
    // The access manager was created without a parent, so nothing else deletes it.
    m_access->deleteLater();
}

NetworkManager *NetworkManager::service()
{
    // The static's initialiser runs once, so the factory is registered a single time and before
    // the registry is asked.
    static const bool hooked = [] {
        Services::setFactory<NetworkManager>([] { return new NetworkManager; });
        return true;
    }();
    (void)hooked;
    return Services::network();
}

void NetworkManager::configureNetwork()
{
    // The new manager is in place before the old replies are aborted, so a client that asks again
    // from requestError() already uses it.
    QNetworkAccessManager *old = std::exchange(m_access, new QNetworkAccessManager);
    m_access->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_access->setTransferTimeout(m_timeout);
    connect(m_access, &QNetworkAccessManager::finished, this, &NetworkManager::finished);
    if (!old)
        return;
    // Requests still running there end now, as cancelled, so that no client waits for a reply
    // that the old manager would take with it.
    const QList<QNetworkReply *> replies = m_requests.keys();
    // An abort calls a client, which may cancel other requests, so a pointer from the copied list
    // is used only while it still has an entry.
    for (QNetworkReply *reply : replies)
        if (m_requests.contains(reply) && reply->manager() == old)
            reply->abort();
    // This must follow the aborts: their clients are reached through the old manager's finished
    // signal.
    disconnect(old, nullptr, this, nullptr);
    old->deleteLater();
}

void NetworkManager::setTransferTimeout(int ms)
{
    m_timeout = ms;
    m_access->setTransferTimeout(ms);
}

QNetworkReply *NetworkManager::get(const QUrl &url, NetworkClient *client)
{
    return update(url, QString(), client);
}

QNetworkReply *NetworkManager::update(const QUrl &url, const QString &lastModified, NetworkClient *client)
{
    Request request;
    request.client = client;
    // The QPointer is null both for a client that is gone and for none at all; this flag lets
    // cancel() tell them apart.
    request.told = client != nullptr;
    return send(url, lastModified, request);
}

QNetworkReply *NetworkManager::send(const QUrl &url, const QString &lastModified, const Request &request)
{
    QNetworkRequest message(url);
    message.setHeader(QNetworkRequest::UserAgentHeader, OS::userAgent().toLatin1());
    message.setRawHeader("Cache-Control", "no-cache");
    message.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    message.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // With redirections left to us, finished() sees each hop and can refuse it.
    message.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    message.setTransferTimeout(m_timeout);
    if (!lastModified.isEmpty())
        message.setRawHeader("If-Modified-Since", lastModified.toLatin1());
    QNetworkReply *reply = m_access->get(message);
    m_requests.insert(reply, request);
    // No entry outlives its reply, whoever deletes it.
    connect(reply, &QObject::destroyed, this, [this, reply] { m_requests.remove(reply); });
    return reply;
}

void NetworkManager::cancel(NetworkClient *client)
{
    // The scan starts over after each hit, so no iterator is held across abort(), which runs
    // finished().
    for (;;) {
        auto it = m_requests.begin();
        for (; it != m_requests.end(); ++it)
            if (it->told && (client ? it->client == client : it->client.isNull()))
                break;
        if (it == m_requests.end())
            return;
        QNetworkReply *reply = it.key();
        // The entry must go before the abort, because finished() calls the client of any entry it
        // finds.
        m_requests.erase(it);
        reply->abort();
    }
}

void NetworkManager::cancelAll()
{
    // Entries stay in place here, so the aborts reach their clients. Requests sent without a
    // client keep running, and so do those a client sends from within its requestError().
    const QList<QNetworkReply *> replies = m_requests.keys();
    for (QNetworkReply *reply : replies)
        if (m_requests.contains(reply) && m_requests.value(reply).told)
            reply->abort();
}

QNetworkReply::NetworkError NetworkManager::error(QNetworkReply *reply)
{
    // A refused redirection ended without an error of its own, so the property takes precedence.
    const QVariant refused = reply->property(RefusedRedirection);
    return refused.isValid() ? QNetworkReply::NetworkError(refused.toInt()) : reply->error();
}

QNetworkReply::NetworkError NetworkManager::redirectionRefusal(
    const QUrl &from, const QUrl &to, const QSet<QUrl> &visited)
{
    const QString scheme = to.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QNetworkReply::InsecureRedirectError;
    if (from.scheme().toLower() == QLatin1String("https") && scheme == QLatin1String("http"))
        return QNetworkReply::InsecureRedirectError;
    // The set holds one address for each hop already followed, without `from`, which is why that
    // is compared apart. After ten followed hops its size is 10 and the eleventh is refused.
    if (to == from || visited.contains(to) || visited.size() >= MaximumRedirections)
        return QNetworkReply::TooManyRedirectsError;
    return QNetworkReply::NoError;
}

void NetworkManager::finished(QNetworkReply *reply)
{
    // Deletion waits for the event loop, so the client can still read the reply during its call.
    reply->deleteLater();
    const auto it = m_requests.find(reply);
    if (it == m_requests.end())
        return;
    // The entry is copied and erased before any client runs, since a client may send or cancel
    // requests and so change the hash.
    Request request = *it;
    m_requests.erase(it);

    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (!isNetworkError(reply) && target.isValid() && !target.isEmpty()) {
        const QUrl from = reply->url();
        // The target may be relative, so it is resolved against the address that answered.
        const QUrl to = from.resolved(target);
        const QNetworkReply::NetworkError refusal = redirectionRefusal(from, to, request.visited);
        if (refusal == QNetworkReply::NoError) {
            request.visited.insert(from);
            send(to, QString(), request);
            return;
        }
        reply->setProperty(RefusedRedirection, int(refusal));
        if (request.client)
            request.client->requestError(reply);
        return;
    }
    if (!request.client)
        return;
    if (isNetworkError(reply))
        request.client->requestError(reply);
    else
        request.client->requestFinished(reply);
}

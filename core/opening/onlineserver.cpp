/*
 * Keeps one session with the server through a chain of states. log() sends the connect request,
 * whose reply brings a first session id; the services request then brings the lasting id and the
 * service list, and only after that is the session logged in. requestFinished() reads a reply
 * according to the state, with m_sessionRequest marking the session's own request. Queries that
 * cannot be sent yet wait in m_pending, while sent ones stand in m_running under their reply. A
 * failed login step returns to Idle and starts the retry timer, which calls log() again.
 */
#include "onlineserver.h"

#include "configuration.h"
#include "encryption.h"
#include "log.h"
#include "networkmanager.h"
#include "onlinequery.h"
#include "services.h"

#include <QHostAddress>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTimer>

namespace {

QString secondWord(const QString &line)
{
    // value() gives an empty string when the line has fewer than two words.
    return line.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(1);
}

// The text after a line's first ":", trimmed.
QString afterColon(const QString &line)
{
    // Without a colon indexOf() gives -1, so the whole line is returned.
    return line.mid(line.indexOf(QLatin1Char(':')) + 1).trimmed();
}

bool onlineInformation()
{
    return Services::configuration()->boolValue(Configuration::advancedOnlineInformation);
}

} // namespace

OnlineServer::OnlineServer(QObject *parent)
    : NetworkClient(parent)
    , m_serverAddress(QStringLiteral(TQP_SERVICE_SERVER))
{
    m_commands.serverCommands();
}

OnlineServer *OnlineServer::service()
{
    static const bool hooked = [] {
        Services::setFactory<OnlineServer>([] { return new OnlineServer; });
        return true;
    }();
    (void)hooked;
    return Services::server();
}

bool OnlineServer::isAcceptableAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    // A host that is not an IP address makes a null QHostAddress, which is not loopback, so
    // "localhost" is compared by name.
    return url.scheme() == QLatin1String("http")
        && (url.host() == QLatin1String("localhost") || QHostAddress(url.host()).isLoopback());
}

bool OnlineServer::setServerAddress(const QString &address)
{
    if (!isAcceptableAddress(address))
        return false;
    m_serverAddress = address;
    return true;
}

void OnlineServer::setSession(const QString &sessionId)
{
    m_sessionId = sessionId;
    // The id also serves as the key for later replies, so both change together. Text that is not a
    // decimal number gives 0.
    m_key = sessionId.toULongLong();
}

void OnlineServer::sendSessionRequest(const QUrl &url)
{
    m_sessionRequest = NetworkManager::service()->get(url, this);
}

void OnlineServer::log()
{
    // Starting only from Idle keeps the retry timer and configure() from opening a second login
    // over a running one.
    if (!onlineInformation() || m_state != Idle)
        return;
    // The built-in address has not passed through setServerAddress(), so it is checked here before
    // anything is sent.
    if (!isAcceptableAddress(m_serverAddress)) {
        Services::log()->warning(LogArea::Server, QStringLiteral("The service server needs an https address"));
        return;
    }
    m_state = Connecting;
    // Scales 32 random bits to the range 0 to 2147483646. The product fits in 64 bits; a draw of
    // 2147483648, the middle of the range, gives 1073741823.
    m_key = (quint64(QRandomGenerator::system()->generate()) * 2147483647ULL) >> 32;
    const QString decimal = QString::number(m_key);
    tryToConnect(QUrl(m_commands[Commands::ConnectRequest].arg(
        m_serverAddress, decimal, Encryption::encryptUrl(m_key, decimal))));
}

void OnlineServer::tryToConnect(const QUrl &url)
{
    sendSessionRequest(url);
}

void OnlineServer::query(const QString &path, OnlineQuery *query)
{
    if (!isConnected()) {
        m_pending.append({path, query});
        return;
    }
    // A query object has at most one running request, so an older answer cannot arrive after the
    // newer one.
    cancel(query);
    // One pass of arg(): a "%" in the path is never taken for a placeholder.
    const QUrl url(m_commands[Commands::QueryRequest].arg(m_serverAddress, m_sessionId, path), QUrl::TolerantMode);
    m_running.insert(NetworkManager::service()->get(url, this), {path, query});
}

void OnlineServer::cancel(OnlineQuery *query)
{
    // Only the entry is forgotten; the request itself runs on. Its reply then finds no query,
    // though parseQuery() still acts on what it says about the session.
    for (auto it = m_running.begin(); it != m_running.end();) {
        if (query ? it->query == query : it->query.isNull())
            it = m_running.erase(it);
        else
            ++it;
    }
}

void OnlineServer::logout()
{
    if (!isConnected())
        return;
    // Sent without a client, as nobody waits for the answer; this also keeps it out of reach of
    // cancel(this) and cancelAll().
    NetworkManager::service()->get(
        QUrl(QStringLiteral("%1/sid/%2/disconnect").arg(m_serverAddress, m_sessionId)), nullptr);
    m_state = Idle;
    m_sessionId.clear();
    m_services.clear();
}

void OnlineServer::resync()
{
    // Until the answer comes isConnected() is false, so new queries are held back in m_pending.
    m_state = Resynchronising;
    sendSessionRequest(QUrl(m_commands[Commands::ResyncRequest].arg(
        m_serverAddress, m_sessionId, Encryption::encryptUrl(m_key, QString::number(m_key)))));
}

void OnlineServer::configure()
{
    const bool on = onlineInformation();
    if (on && !isConnected()) {
        logout();
        log();
    } else if (!on && isConnected()) {
        logout();
        // Sent after logout() has emptied the list, so listeners read no services.
        emit servicesUpdated();
    }
}

QTimer *OnlineServer::retryTimer()
{
    if (!m_retryTimer) {
        m_retryTimer = new QTimer(this);
        m_retryTimer->setSingleShot(true);
        m_retryTimer->setInterval(FirstRetryInterval);
        connect(m_retryTimer, &QTimer::timeout, this, &OnlineServer::log);
    }
    return m_retryTimer;
}

void OnlineServer::loginTimeout()
{
    if (isConnected())
        return;
    // log() does nothing outside Idle, so the state must be reset before the timer fires.
    m_state = Idle;
    m_sessionRequest = nullptr;
    QTimer *timer = retryTimer();
    // Doubling comes before the start, so failed logins wait 30, 60, 120 and then again 120
    // seconds. The undoubled 15 seconds serve the restart in requestError().
    if (timer->interval() < LongestRetryInterval)
        timer->setInterval(timer->interval() * 2);
    timer->start();
}

void OnlineServer::sendPending()
{
    // The list is taken out first, because query() may append to m_pending while this loop walks
    // it.
    const QList<QueryEntry> pending = std::exchange(m_pending, {});
    for (const QueryEntry &entry : pending)
        if (entry.query)
            query(entry.path, entry.query);
}

void OnlineServer::requestFinished(QNetworkReply *reply)
{
    // Any request that ends without a network error resets the count, so the limit applies to
    // errors in a row.
    m_errorCount = 0;
    const QString text = QString::fromUtf8(reply->readAll());
    const bool ownRequest = reply == m_sessionRequest;
    if (ownRequest)
        m_sessionRequest = nullptr;
    switch (m_state) {
    case Idle:
        m_running.remove(reply);
        return;
    case Connecting:
    case AwaitingServices:
    case Resynchronising:
        if (!ownRequest) {
            m_running.remove(reply);
            return;
        }
        break;
    case LoggedIn: {
        const auto it = m_running.constFind(reply);
        // The pointer is copied before parseQuery() runs, because that can clear m_running, or add
        // to it through the query, and leave the iterator invalid.
        const QPointer<OnlineQuery> query = it == m_running.cend() ? nullptr : it->query;
        parseQuery(text, query);
        m_running.remove(reply);
        return;
    }
    }
    // A reply without the line it must hold counts as a failed request: the session never
    // sticks half-way.
    if (m_state == Connecting) {
        if (!parseConnection(text))
            return loginTimeout();
        m_state = AwaitingServices;
        sendSessionRequest(QUrl(m_commands[Commands::ServicesRequest].arg(m_serverAddress, m_sessionId)));
    } else if (m_state == AwaitingServices) {
        if (!parseServices(text))
            return loginTimeout();
        // The state changes before sendPending(), whose calls to query() would otherwise put the
        // entries straight back.
        m_state = LoggedIn;
        // A full login ends the backoff, so the next outage starts from the short interval.
        retryTimer()->setInterval(FirstRetryInterval);
        emit servicesUpdated();
        sendPending();
    } else {
        // A resync is answered with the same line as a connect; the service list stays as it was.
        if (!parseConnection(text))
            return loginTimeout();
        m_state = LoggedIn;
        sendPending();
    }
}

void OnlineServer::requestError(QNetworkReply *reply)
{
    const bool ownRequest = reply == m_sessionRequest;
    if (ownRequest)
        m_sessionRequest = nullptr;
    m_running.remove(reply);
    // Without a session, only the failure of its own request matters; other replies are leftovers
    // and must not start a retry.
    if (!isConnected()) {
        if (ownRequest)
            loginTimeout();
        return;
    }
    const int code = int(NetworkManager::error(reply));
    ++m_errorCount;
    Services::log()->warning(LogArea::Server,
        m_commands[Commands::ErrorWarning].arg(QString::number(m_errorCount), QString::number(ErrorLimit),
            QString::number(code)));
    // The first two errors in a row only leave a warning; the third gives up the session and its
    // running queries.
    if (m_errorCount < ErrorLimit)
        return;
    m_errorCount = 0;
    Services::log()->error(
        LogArea::Server, m_commands[Commands::ErrorGiveUp].arg(QString::number(ErrorLimit), QString::number(code)));
    m_state = Idle;
    m_sessionId.clear();
    m_running.clear();
    NetworkManager *network = NetworkManager::service();
    // Our own requests are forgotten first, so the aborts in configureNetwork() do not come back
    // here as new errors.
    network->cancel(this);
    network->configureNetwork();
    retryTimer()->start();
}

bool OnlineServer::parseConnection(const QString &text)
{
    // Cleared first, so a reply without the session line leaves the id empty and is reported as a
    // failure.
    m_sessionId.clear();
    const QString prefix = m_commands[Commands::SessionLine];
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // This one reply is scrambled under the key's lowest 8 bits only.
        if (trimmed.startsWith(prefix))
            setSession(Encryption::decryptUrl(m_key & 0xff, secondWord(trimmed)));
    }
    return !m_sessionId.isEmpty();
}

bool OnlineServer::parseServices(const QString &text)
{
    m_sessionId.clear();
    m_services.clear();
    const QString login = m_commands[Commands::LoginLine];
    const QString error = m_commands[Commands::ErrorLine];
    const QString failure = m_commands[Commands::FailureLine];
    const QString message = m_commands[Commands::MessageLine];
    const QString listStart = m_commands[Commands::ListStart];
    const QString listEnd = m_commands[Commands::ListEnd];
    bool inList = false;
    bool loggedIn = false;
    // The order of the tests matters: login, error and message lines are recognised even inside
    // the list, so they never become service names.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(login)) {
            const QString payload = Encryption::decryptUrl(m_key, secondWord(trimmed));
            // A payload "x y=42" has the second word "y=42" and gives the id 42. Without "=" the
            // id is empty and the login fails.
            const QString field = secondWord(payload);
            const qsizetype equals = field.indexOf(QLatin1Char('='));
            setSession(equals < 0 ? QString() : field.mid(equals + 1));
            loggedIn = true;
        } else if (trimmed.startsWith(error) || trimmed.startsWith(failure)) {
            emit serverError(afterColon(trimmed));
        } else if (trimmed.startsWith(message)) {
            emit serverMessage(afterColon(trimmed));
        } else if (inList) {
            if (trimmed.startsWith(listEnd))
                inList = false;
            else if (!trimmed.isEmpty() && !m_services.contains(trimmed))
                m_services.append(trimmed);
        } else if (trimmed.startsWith(listStart)) {
            inList = true;
        }
    }
    return loggedIn && !m_sessionId.isEmpty();
}

void OnlineServer::parseQuery(const QString &text, OnlineQuery *query)
{
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(m_commands[Commands::ResyncAnswer])) {
        resync();
        return;
    }
    if (trimmed.startsWith(m_commands[Commands::SessionEndedAnswer])) {
        // log() below starts only from Idle, so the state is reset here.
        m_state = Idle;
        m_sessionId.clear();
        // The entry of this very reply is still present, as requestFinished() removes it after
        // this call, so its query is asked again too.
        for (const QueryEntry &entry : std::as_const(m_running))
            m_pending.append(entry);
        m_running.clear();
        // The other answers of the ended session are of no use; they must not end the next one.
        NetworkManager::service()->cancel(this);
        log();
        return;
    }
    QString answer = trimmed;
    if (trimmed.startsWith(m_commands[Commands::NewSessionAnswer])) {
        const qsizetype lineBreak = trimmed.indexOf(QLatin1Char('\n'));
        // The line is decrypted under the current key before setSession() replaces it. Without a
        // line break left(-1) returns the whole text, so a reply of one line still renews the
        // session and the answer is empty.
        setSession(Encryption::decryptUrl(m_key, secondWord(trimmed.left(lineBreak))));
        answer = lineBreak < 0 ? QString() : trimmed.mid(lineBreak + 1);
    }
    // The query is null if it was cancelled or deleted; the session changes above hold all the
    // same.
    if (query)
        query->parseResponse(answer);
}

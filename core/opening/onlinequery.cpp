/*
 * Looks up one position at a time: query() drops the earlier request, tries queryLocal(), and
 * otherwise sends a path to the session, at once or after the delay timer. The answer comes back
 * through parseResponse(), which reads it against m_position.
 */
#include "onlinequery.h"

#include "onlineserver.h"
#include "services.h"

#include <QTimer>

OnlineQuery::OnlineQuery(QObject *parent)
    : QObject(parent)
    , m_delay(new QTimer(this))
{
    m_delay->setSingleShot(true);
    m_delay->setInterval(0);
    connect(m_delay, &QTimer::timeout, this, &OnlineQuery::onStartSearch);
    connect(OnlineServer::service(), &OnlineServer::servicesUpdated, this, &OnlineQuery::updateServices);
}

OnlineQuery::~OnlineQuery()
{
    m_delay->stop();
    // The null test lets a query outlive the session.
    if (OnlineServer *server = Services::server())
        server->cancel(this);
}

void OnlineQuery::query(const Board &board)
{
    m_delay->stop();
    OnlineServer *server = OnlineServer::service();
    // The running request is dropped before m_position changes, as its answer would be read
    // against the new position.
    server->cancel(this);
    clear();
    m_position = board;
    if (queryLocal(m_position)) {
        emit updated();
        return;
    }
    if (!server->isConnected()) {
        emit error(tr("[Not connected]"));
        return;
    }
    // A further query() stops this timer, so positions stepped through quickly are not requested.
    if (m_delay->interval() > 0) {
        m_delay->start();
        return;
    }
    const QString path = urlForPosition(m_position);
    if (!path.isEmpty())
        server->query(path, this);
}

void OnlineQuery::onStartSearch()
{
    m_delay->stop();
    const QString path = urlForPosition(m_position);
    if (!path.isEmpty())
        OnlineServer::service()->query(path, this);
}

void OnlineQuery::cancel()
{
    m_delay->stop();
    OnlineServer::service()->cancel(this);
}

void OnlineQuery::setTimeout(int ms)
{
    m_delay->setInterval(ms);
}

QStringList OnlineQuery::services() const
{
    return OnlineServer::service()->services();
}

void OnlineQuery::parseResponse(const QString &answer)
{
    // The subclass's overload does the parsing; an answer it rejects gives no signal.
    if (parseResponse(answer, m_position))
        emit updated();
}

void OnlineQuery::updateServices() { }

bool OnlineQuery::queryLocal(const Board &)
{
    return false;
}

void OnlineQuery::clear() { }

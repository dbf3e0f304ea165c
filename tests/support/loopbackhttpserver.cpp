/*
 * Accepts loopback connections, collects each request head and writes back one response per
 * connection. Data flows from accept to read, which parses and records the request, and on to
 * answer, which asks the handler or the routes and then sends, stalls or aborts. The
 * per-connection state, the bytes so far and whether a reply was chosen, lives in dynamic
 * properties of the socket. Everything is driven by signals, so the owning thread must run its
 * event loop.
 */
#include "loopbackhttpserver.h"

#include <QHostAddress>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    // Other codes still get a valid status line: 503 goes out as "503 Status".
    default: return "Status";
    }
}

} // namespace

QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    // A header sent with an empty value looks the same here; hasHeader tells the two apart.
    return QByteArray();
}

bool HttpRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString HttpRequest::path() const
{
    // The query is cut off before decoding, so an encoded %3F stays part of the path: "/a%20b?x=1"
    // gives "/a b".
    const qsizetype query = target.indexOf('?');
    return QUrl::fromPercentEncoding(query < 0 ? target : target.left(query));
}

HttpResponse HttpResponse::text(const QByteArray &body, int status)
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    return response.withHeader("Content-Type", "text/plain; charset=utf-8");
}

HttpResponse HttpResponse::redirect(const QByteArray &location, int status)
{
    HttpResponse response;
    response.status = status;
    return response.withHeader("Location", location);
}

HttpResponse HttpResponse::stall()
{
    HttpResponse response;
    response.kind = Stall;
    return response;
}

HttpResponse HttpResponse::close()
{
    HttpResponse response;
    response.kind = Close;
    return response;
}

HttpResponse &HttpResponse::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append({name, value});
    return *this;
}

LoopbackHttpServer::LoopbackHttpServer(QObject *parent)
    : QObject(parent)
{
    // Port 0 lets the system pick a free port, which port() reports afterwards.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    releaseStalled();
}

quint16 LoopbackHttpServer::port() const
{
    return m_server.serverPort();
}

QString LoopbackHttpServer::address() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QUrl LoopbackHttpServer::url(const QString &path) const
{
    return QUrl(address() + path);
}

void LoopbackHttpServer::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

// The path is compared with the decoded request path, so give it without percent-encoding or
// query. Setting the same path again replaces its response.
void LoopbackHttpServer::route(const QString &path, const HttpResponse &response)
{
    for (auto &entry : m_routes)
        if (entry.first == path) {
            entry.second = response;
            return;
        }
    m_routes.append({path, response});
}

int LoopbackHttpServer::requestCount(const QString &path) const
{
    int count = 0;
    for (const HttpRequest &request : m_requests)
        count += request.path() == path;
    return count;
}

void LoopbackHttpServer::releaseStalled()
{
    // The list is emptied before the loop because abort() emits signals. A pointer is null when
    // its socket was already deleted after the client hung up.
    const auto stalled = std::exchange(m_stalled, {});
    for (const auto &socket : stalled)
        if (socket)
            socket->abort();
}

void LoopbackHttpServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackHttpServer::read(QTcpSocket *socket)
{
    // Requests are GETs without a body: the head ends the request.
    const QByteArray data = socket->property("buffer").toByteArray() + socket->readAll();
    // A head may arrive in pieces, so the bytes are kept until the blank line shows up; "answered"
    // stops later bytes from triggering a second reply.
    socket->setProperty("buffer", data);
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0 || socket->property("answered").toBool())
        return;
    socket->setProperty("answered", true);
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
    // value() yields an empty array where a malformed request line lacks a part.
    const QList<QByteArray> lines = data.left(end).split('\n');
    HttpRequest request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    m_requests.append(request);
    // Emitted before the answer is chosen, so a directly connected slot can still change the
    // handler or routes for this request.
    emit requestReceived(request);
    answer(socket, request);
}

void LoopbackHttpServer::answer(QTcpSocket *socket, const HttpRequest &request)
{
    HttpResponse response = HttpResponse::text("not found\n", 404);
    if (m_handler) {
        // A handler replaces the routes altogether, even for paths they contain.
        response = m_handler(request);
    } else {
        for (const auto &[path, routed] : m_routes)
            if (path == request.path())
                response = routed;
    }
    if (response.kind == HttpResponse::Stall) {
        // The socket stays open and silent until releaseStalled or until the client gives up.
        m_stalled.append(socket);
        return;
    }
    if (response.kind == HttpResponse::Close) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    if (response.sendLength)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + response.body);
    // Closes only after the pending bytes are written, so the body is not cut short.
    socket->disconnectFromHost();
}

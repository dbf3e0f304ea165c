// A small HTTP/1.1 server on 127.0.0.1 for tests of network clients: it listens on an
// ephemeral port, records every request and answers each one with what a handler returns
// (any status, headers such as "Date" or "Location", an empty body, an error page), or holds it
// without an answer (a stall) or closes the connection without one. Every answer closes its
// connection. It runs on the thread of the test's event loop.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <utility>

struct HttpRequest
{
    QByteArray method;
    QByteArray target; // as sent: path and query, percent-encoded
    QList<std::pair<QByteArray, QByteArray>> headers;

    // The value of a header by name, letter case ignored; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // The target's path with percent-encoding undone.
    QString path() const;
};

struct HttpResponse
{
    enum Kind { Answer, Stall, Close };

    Kind kind = Answer;
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // With a length the client knows the size in advance; without, the body ends with the connection.
    bool sendLength = true;

    static HttpResponse text(const QByteArray &body, int status = 200);
    static HttpResponse redirect(const QByteArray &location, int status = 302);
    static HttpResponse stall();
    static HttpResponse close();
    HttpResponse &withHeader(const QByteArray &name, const QByteArray &value);
};

class LoopbackHttpServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    explicit LoopbackHttpServer(QObject *parent = nullptr);
    ~LoopbackHttpServer() override;

    quint16 port() const;
    // "http://127.0.0.1:<port>" followed by the path.
    QUrl url(const QString &path = QStringLiteral("/")) const;
    QString address() const;

    // Answers every request; without a handler, routes set with `route`, else 404.
    void setHandler(Handler handler);
    void route(const QString &path, const HttpResponse &response);

    QList<HttpRequest> requests() const { return m_requests; }
    int requestCount(const QString &path) const;
    void clearRequests() { m_requests.clear(); }
    void releaseStalled();

signals:
    void requestReceived(const HttpRequest &request);

private:
    void accept();
    void read(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const HttpRequest &request);

    QTcpServer m_server;
    Handler m_handler;
    QList<std::pair<QString, HttpResponse>> m_routes;
    QList<HttpRequest> m_requests;
    QList<QPointer<QTcpSocket>> m_stalled;
};

// The service server as the tests see it: the session protocol (connect, services, queries,
// resync, log-out) spoken over a LoopbackHttpServer with the client's own command table and URL
// scrambler, so client and server share every word. Tests script the books it lists, the
// answers to query paths and the turns a session can take (ended, resync, new session, failed
// requests), and read back what the client asked.
#pragma once

#include "commands.h"
#include "loopbackhttpserver.h"

#include <QHash>
#include <QStringList>

#include <functional>

class LoopbackServiceServer : public QObject
{
    Q_OBJECT

public:
    // One query as it arrived: the path below the session as sent, and with percent-encoding undone.
    struct Query
    {
        QString rawPath;
        QString path;
    };

    explicit LoopbackServiceServer(QObject *parent = nullptr);

    LoopbackHttpServer &http() { return m_http; }
    QString address() const { return m_http.address(); }

    // The services reply: lines before the list (errors, notices) and the service lines.
    void setLeadingLines(const QStringList &lines) { m_leadingLines = lines; }
    void setServiceLines(const QStringList &lines) { m_serviceLines = lines; }
    // Leave the log-in line out of the services reply, or the session line out of connect and
    // resync replies.
    void setOmitLoginLine(bool omit) { m_omitLogin = omit; }
    void setOmitSessionLine(bool omit) { m_omitSession = omit; }

    // The answer to a query path (decoded); unknown paths get "No answer".
    void setAnswer(const QString &path, const QString &answer) { m_answers.insert(path, answer); }
    void setAnswerHandler(std::function<QString(const Query &)> handler) { m_answerHandler = std::move(handler); }

    // Turns of the session, each for the next query: the session ends (every id becomes
    // unknown), the client is asked to resynchronise, or a new session id comes with the answer.
    void endSession();
    void askResync() { m_resyncNext = true; }
    void sendNewSession() { m_newSessionNext = true; }
    // While on, every request ends with a closed connection and no answer.
    void setFailing(bool failing) { m_failing = failing; }

    QList<Query> queries() const { return m_queries; }
    QStringList queryPaths() const;
    int connects() const { return m_connects; }
    int servicesRequests() const { return m_servicesRequests; }
    int resyncs() const { return m_resyncs; }
    int logouts() const { return m_logouts; }
    // Every session id and key handed out so far, as decimal texts.
    QStringList secrets() const { return m_secrets; }
    QString sessionId() const { return m_sessionId; }

private:
    HttpResponse handle(const HttpRequest &request);
    HttpResponse query(const QString &rawPath);
    QString newSessionId();
    static HttpResponse reply(const QString &text);

    LoopbackHttpServer m_http;
    Commands m_words;
    QStringList m_leadingLines;
    QStringList m_serviceLines;
    bool m_omitLogin = false;
    bool m_omitSession = false;
    QHash<QString, QString> m_answers;
    std::function<QString(const Query &)> m_answerHandler;
    bool m_resyncNext = false;
    bool m_newSessionNext = false;
    bool m_stallQueries = false;
    bool m_failing = false;
    QString m_sessionId;
    quint64 m_issued = 0;
    QList<Query> m_queries;
    QStringList m_secrets;
    int m_connects = 0;
    int m_servicesRequests = 0;
    int m_resyncs = 0;
    int m_logouts = 0;
};

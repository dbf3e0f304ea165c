/*
 * Plays the service's session protocol as the handler of the HTTP server it owns. Each request
 * target is matched against patterns made from the command table, and the first match decides the
 * reply. One current session id ties the steps together: connect issues it, resync and new-session
 * answers replace it, and log-out or endSession clears it. Services and query requests under any
 * other id get the session-ended answer. Counters, queries and issued ids are recorded along the
 * way for tests to read.
 */
#include "loopbackserviceserver.h"

#include "encryption.h"

#include <QRegularExpression>

namespace {

// A request template of the table as a pattern over the target: %1 (the address) dropped, the
// session id one path segment, the last placeholder the rest of the path.
QRegularExpression pattern(const QString &requestTemplate)
{
    QString text = requestTemplate;
    text.remove(QStringLiteral("%1"));
    QString expression = QStringLiteral("^");
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The placeholder numbers are not kept: captures count from 1 after %1 is dropped.
        // "%1/sid/%2/disconnect" becomes "^/sid/([^/]+)/disconnect$", with the session id as
        // capture 1. Only a placeholder that ends the template may span slashes.
        if (text.at(i) == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1).isDigit()) {
            const bool last = i + 2 == text.size();
            expression += last ? QStringLiteral("(.+)") : QStringLiteral("([^/]+)");
            ++i;
        } else {
            expression += QRegularExpression::escape(QString(text.at(i)));
        }
    }
    return QRegularExpression(expression + QStringLiteral("$"));
}

} // namespace

LoopbackServiceServer::LoopbackServiceServer(QObject *parent)
    : QObject(parent)
{
    m_words.serverCommands();
    m_http.setHandler([this](const HttpRequest &request) { return handle(request); });
}

void LoopbackServiceServer::endSession()
{
    m_sessionId.clear();
}

QStringList LoopbackServiceServer::queryPaths() const
{
    QStringList paths;
    for (const Query &q : m_queries)
        paths.append(q.path);
    return paths;
}

QString LoopbackServiceServer::newSessionId()
{
    // The counter is raised before use, so the first id is 1000007926 and the second 1000015845;
    // ids never repeat within one server.
    m_sessionId = QString::number(1000000007ULL + 7919ULL * ++m_issued);
    m_secrets.append(m_sessionId);
    return m_sessionId;
}

HttpResponse LoopbackServiceServer::reply(const QString &text)
{
    return HttpResponse::text(text.toUtf8());
}

HttpResponse LoopbackServiceServer::handle(const HttpRequest &request)
{
    // Checked ahead of the patterns, so failed requests raise none of the counters below.
    if (m_failing)
        return HttpResponse::close();
    const QString target = QString::fromLatin1(request.target);
    const QString sessionLine = m_words[Commands::SessionLine] + QLatin1Char(' ');
    QRegularExpressionMatch match;

    if ((match = pattern(m_words[Commands::ConnectRequest]).match(target)).hasMatch()) {
        ++m_connects;
        const QString key = match.captured(1);
        m_secrets.append(key);
        // The client proves its key by sending the key's own decimal text scrambled with it. A
        // mismatch issues no session, though the attempt is counted and the key recorded.
        if (Encryption::decryptUrl(key.toULongLong(), match.captured(2)) != key)
            return HttpResponse::text("bad key\n", 400);
        const QString id = newSessionId();
        // Only the low byte of the key scrambles the new id: key 1000 gives 232. With the session
        // line omitted, the id has still been issued and is current.
        return reply(m_omitSession ? QStringLiteral("welcome\n")
                                   : sessionLine + Encryption::encryptUrl(key.toULongLong() & 0xff, id) + QLatin1Char('\n'));
    }
    if ((match = pattern(m_words[Commands::ServicesRequest]).match(target)).hasMatch()) {
        ++m_servicesRequests;
        if (match.captured(1) != m_sessionId || m_sessionId.isEmpty())
            return reply(m_words[Commands::SessionEndedAnswer]);
        QStringList lines = m_leadingLines;
        // The log-in line carries the session id, scrambled with the whole id and not just its low
        // byte.
        if (!m_omitLogin)
            lines << m_words[Commands::LoginLine] + QLatin1Char(' ')
                    + Encryption::encryptUrl(m_sessionId.toULongLong(), QStringLiteral("user sid=") + m_sessionId);
        lines << m_words[Commands::ListStart] << m_serviceLines << m_words[Commands::ListEnd];
        return reply(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }
    if ((match = pattern(m_words[Commands::ResyncRequest]).match(target)).hasMatch()) {
        ++m_resyncs;
        const QString old = match.captured(1);
        // Only the current id can be exchanged, so a resync after endSession is refused.
        if (old != m_sessionId || Encryption::decryptUrl(old.toULongLong(), match.captured(2)) != old)
            return reply(QStringLiteral("unknown session\n"));
        const QString id = newSessionId();
        // The old id takes the key's place here: 1000007926 gives 246.
        return reply(m_omitSession ? QStringLiteral("welcome back\n")
                                   : sessionLine + Encryption::encryptUrl(old.toULongLong() & 0xff, id) + QLatin1Char('\n'));
    }
    if ((match = pattern(QStringLiteral("%1/sid/%2/disconnect")).match(target)).hasMatch()) {
        ++m_logouts;
        // A log-out for another id is counted and answered but leaves the current session alone.
        if (match.captured(1) == m_sessionId)
            m_sessionId.clear();
        return reply(QStringLiteral("bye\n"));
    }
    if ((match = pattern(m_words[Commands::QueryRequest]).match(target)).hasMatch()) {
        if (match.captured(1) != m_sessionId || m_sessionId.isEmpty()) {
            // Recorded even though refused, so tests can see a query sent under an ended session.
            // The one-time turns stay pending for the next accepted query.
            m_queries.append({match.captured(2), QUrl::fromPercentEncoding(match.captured(2).toLatin1())});
            return reply(m_words[Commands::SessionEndedAnswer]);
        }
        return query(match.captured(2));
    }
    return HttpResponse::text("not found\n", 404);
}

HttpResponse LoopbackServiceServer::query(const QString &rawPath)
{
    const Query q {rawPath, QUrl::fromPercentEncoding(rawPath.toLatin1())};
    m_queries.append(q);
    if (m_stallQueries)
        return HttpResponse::stall();
    // Takes the place of the answer and is used up by it. If a new session was requested too, that
    // waits for the following query.
    if (m_resyncNext) {
        m_resyncNext = false;
        return reply(m_words[Commands::ResyncAnswer]);
    }
    QString answer = m_answers.value(q.path, QStringLiteral("No answer"));
    // The handler overrides answers set by path.
    if (m_answerHandler)
        answer = m_answerHandler(q);
    if (m_newSessionNext) {
        m_newSessionNext = false;
        // Read before newSessionId() overwrites it, since the new id must be scrambled with the
        // old one that the client holds. The ordinary answer follows on the next line.
        const quint64 key = m_sessionId.toULongLong();
        answer = m_words[Commands::NewSessionAnswer] + QLatin1Char(' ') + Encryption::encryptUrl(key, newSessionId())
            + QLatin1Char('\n') + answer;
    }
    return reply(answer);
}

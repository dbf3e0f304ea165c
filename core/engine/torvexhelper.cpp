/*
 * Speaks a line protocol with a helper process. Until the helper answers the start-up command,
 * request lines wait in a queue; then the set-up commands go out, followed by the queued lines in
 * their order. A reply is collected between its begin and end lines under m_currentId, where 0
 * means no reply is open, and parseRequest() looks the id up in m_registry to find the request.
 */
#include "torvexhelper.h"

#include "numbertext.h"

#include "log.h"
#include "paths.h"
#include "services.h"

#include "board.h"

#include <QRandomGenerator>

TorvexHelper::TorvexHelper(QObject *parent, Cache cache)
    : TorvexHelper(parent, cache, Paths::toolPath(Paths::Helper))
{ }

TorvexHelper::TorvexHelper(QObject *parent, Cache cache, const QString &program)
    : ExternalProcess(parent)
    , m_textClient(cache != PositionRequests)
{
    // The table is filled before the process starts, since the start-up command and the reply
    // prefixes are read from it.
    m_commands.helperCommands();
    start(program);
}

TorvexHelper::~TorvexHelper()
{
    if (isRunning())
        ExternalProcess::send(m_commands[Quit]);
}

void TorvexHelper::start(const QString &program)
{
    setExecutable(program);
    // Drawn for each run and passed on; the helper needs it only to know it was started by us.
    m_randomNumber = quint32((quint64(QRandomGenerator::global()->generate()) * 2147483647u) >> 32);
    setArguments({QStringLiteral("qn%1").arg(m_randomNumber)});
    run();
}

QString TorvexHelper::commandFor(HelperRequest::Type type) const
{
    if (type < HelperRequest::BookMoves || type > HelperRequest::SurpriseMoves)
        return {};
    // Type 1 (BookMoves) gives entry 10 and type 7 entry 16; the range test keeps other values
    // from reaching unrelated entries.
    return m_commands[int(FirstRequest) + int(type) - int(HelperRequest::BookMoves)];
}

int TorvexHelper::sendRequest(HelperRequest *request, const Board &board)
{
    return queueRequest(request, board.toFen());
}

int TorvexHelper::sendRequest(HelperRequest *request, const QString &text)
{
    return queueRequest(request, text);
}

int TorvexHelper::queueRequest(HelperRequest *request, const QString &argument)
{
    const QString command = request ? commandFor(request->type()) : QString();
    if (command.isEmpty())
        return 0;
    // The counter's old value plus 1 makes the first id 1, so 0 stays free for "not sent" and "no
    // reply open".
    const int id = m_requestCounter.fetchAndAddOrdered(1) + 1;
    m_registry.insert(id, request);
    // The argument goes in last, so a per cent sign in it is not taken for a place marker.
    const QString line = command.arg(QString::number(id)).arg(argument);
    if (m_ready)
        ExternalProcess::send(line);
    else
        m_pendingQueue.append(line);
    return id;
}

int TorvexHelper::abort(int id)
{
    ExternalProcess::send(m_commands[Abort].arg(id));
    return int(m_registry.remove(id));
}

void TorvexHelper::initialize()
{
    ExternalProcess::send(m_commands[StartUp]);
}

void TorvexHelper::postReadyInitialize()
{
    ExternalProcess::send(m_commands[SetUp]);
    if (m_textClient)
        ExternalProcess::send(m_commands[TextSetUp]);
}

void TorvexHelper::processReadyMessage(const QString &line)
{
    if (line.startsWith(m_commands[Ready])) {
        m_ready = true;
        postReadyInitialize();
        const QList<QString> queued = std::exchange(m_pendingQueue, {});
        for (const QString &request : queued)
            ExternalProcess::send(request);
    } else if (line.startsWith(QLatin1String("id name"))) {
        m_version = line.mid(7).trimmed();
    }
}

void TorvexHelper::processMessage(const QString &line)
{
    if (!m_ready) {
        processReadyMessage(line);
        return;
    }
    if (line.startsWith(m_commands[ReplyBegin])) {
        m_replyLines.clear();
        m_currentId = decimalOrZero(line.mid(replyBeginLength));
    } else if (line.startsWith(m_commands[ReplyEnd])) {
        // Both are emptied before the reply is handed over, so code run by the request meets a
        // closed frame.
        const int id = std::exchange(m_currentId, 0);
        const QList<QString> lines = std::exchange(m_replyLines, {});
        parseRequest(id, lines);
    } else if (line.startsWith(m_commands[ReplyCancelled])) {
        m_currentId = 0;
        m_replyLines.clear();
    } else if (line.startsWith(m_commands[ErrorPrefix])) {
        const QString rest = line.mid(errorPrefixLength);
        const int id = decimalOrZero(rest.section(QLatin1Char(':'), 0, 0));
        Services::log()->error(
            LogArea::Helper, m_commands[ErrorMessage].arg(QString::number(id), line));
        m_registry.remove(id);
    } else if (m_currentId != 0) {
        m_replyLines.append(line);
    }
}

void TorvexHelper::parseRequest(int id, const QList<QString> &lines)
{
    // The QPointer is null if the request was deleted meanwhile, and a different id means the
    // object no longer stands for this reply.
    const QPointer<HelperRequest> request = m_registry.take(id);
    if (!request || request->id() != id)
        return;
    request->setResponse(lines);
}

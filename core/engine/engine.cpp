// The session's states, its command queue, the start-up dialogue and the engine's replies.
#include "engine.h"

#include "log.h"
#include "services.h"

#include "game.h"

#include <QScopedValueRollback>

namespace {

// Shared by all sessions of the process; awaitReply uses the class constants while these are 0.
int g_replyTimeout = 0;
int g_stopTimeout = 0;

const QString goPrefix = QStringLiteral("go ");
// Marks a line for this queue only: "_setoption Hash=128" is rewritten as a UCI command when its
// turn comes and is never written as it stands.
const QString optionLinePrefix = QStringLiteral("_setoption");

} // namespace

void Engine::setReplyTimeouts(int replyMs, int stopMs)
{
    g_replyTimeout = replyMs;
    g_stopTimeout = stopMs;
}

bool Engine::isReady() const
{
    // Relies on the order of the State enum: Ready, Paused, Thinking and Pondering all come after
    // Initializing.
    return isRunning() && m_state > Initializing;
}

bool Engine::isPositionChanged() const
{
    // A search still in the queue means that what the engine reports now belongs to the one before
    // it; processMessage drops such output.
    for (const QString &line : m_queue) {
        if (line.startsWith(goPrefix))
            return true;
    }
    return false;
}

void Engine::send(const QString &line)
{
    m_queue.append(line);
    processQueue();
}

void Engine::initialize()
{
    // Lines sent before the start are set aside, so that they follow the whole dialogue.
    const QList<QString> waiting = std::exchange(m_queue, {});
    // Must be set before the first send, because processQueue writes nothing in NotStarted.
    m_state = Initializing;
    send(QStringLiteral("uci"));
    const QMap<QString, QVariant> options = m_data.configuredOptions();
    // These lines stay queued until "uciok". By then the engine has announced its options, which
    // optionToString needs to accept a name.
    for (auto it = options.cbegin(); it != options.cend(); ++it)
        setOption(it.key(), it.value());
    send(QStringLiteral("isready"));
    for (const QString &line : waiting)
        send(line);
}

void Engine::processQueue()
{
    // A handler of a signal emitted here may queue lines; they wait for this loop, keeping their order.
    if (m_state == NotStarted || m_processingQueue)
        return;
    const QScopedValueRollback<bool> processing(m_processingQueue, true);
    while (!m_queue.isEmpty() && m_awaitedReply.isEmpty()) {
        // A new search first ends the running one.
        QString command = isBusy() && m_queue.constFirst().startsWith(goPrefix) ? QStringLiteral("stop")
                                                                                : m_queue.takeFirst();
        // The command itself is still written at the end of this pass; the awaited reply only
        // keeps the loop from taking another.
        if (command == QLatin1String("isready"))
            awaitReply(QStringLiteral("readyok"));
        else if (command == QLatin1String("uci"))
            awaitReply(QStringLiteral("uciok"));

        if (command.contains(QLatin1String("MultiPV")) && isBusy()) {
            // Stop, change the line count, and start the same search again.
            m_queue.prepend(m_lastGoLine);
            // Prepending works backwards, so the queue now reads stop, this command, the last
            // search. On its second turn the engine is no longer busy and the command goes
            // through. The queued search also makes processMessage drop the "bestmove" of the
            // stopped one.
            m_queue.prepend(command);
            m_queue.prepend(QStringLiteral("stop"));
            continue;
        }
        if (command == QLatin1String("stop")) {
            // An idle engine would send no "bestmove", and waiting for one would block the queue
            // until the time-out.
            if (!isBusy())
                continue;
            // Read from the state before it becomes Ready below. Ready is set without waiting for
            // the reply, so a queued search does not cause a second stop.
            m_discardBestMove = m_state == Pondering;
            awaitReply(QStringLiteral("bestmove"));
            m_state = Ready;
        } else if (command.startsWith(QLatin1String("go ponder "))) {
            m_state = Pondering;
        } else if (command.startsWith(goPrefix) || command == QLatin1String("continue")
            || command == QLatin1String("ponderhit")) {
            m_state = Thinking;
        } else if (command.startsWith(QLatin1String("pause"))) {
            m_state = Paused;
            useCpu(false);
        } else if (command.startsWith(optionLinePrefix)) {
            const qsizetype blank = command.indexOf(QLatin1Char(' '));
            // The name ends at the first "=" and the value keeps any later ones: "_setoption
            // Hash=128" gives "Hash" and "128". A line without a blank or "=" is dropped.
            const qsizetype equals = command.indexOf(QLatin1Char('='), blank + 1);
            if (blank < 0 || equals < 0)
                continue;
            command = optionToString(command.mid(blank + 1, equals - blank - 1), command.mid(equals + 1));
            // Empty for an option the engine does not have or a value that was refused; nothing is
            // written then.
            if (command.isEmpty())
                continue;
        }
        if (command.startsWith(goPrefix)) {
            useCpu(true);
            m_lastGoLine = command;
        }
        // The base class is named on purpose: the override would only put the line back in the
        // queue.
        ExternalProcess::send(command);
    }
}

void Engine::awaitReply(const QString &reply)
{
    m_awaitedReply = reply;
    const bool afterStop = reply == QLatin1String("bestmove");
    // A stopped search gets the stop time-out, by default 5 seconds against 30 for the start-up
    // replies.
    const int ms = afterStop ? (g_stopTimeout > 0 ? g_stopTimeout : stopTimeoutMs)
                             : (g_replyTimeout > 0 ? g_replyTimeout : replyTimeoutMs);
    m_replyTimer.start(ms);
}

void Engine::replyReceived()
{
    // Cleared before processQueue runs, as its loop stops while a reply is awaited.
    m_awaitedReply.clear();
    m_replyTimer.stop();
    processQueue();
}

void Engine::onReplyTimeout()
{
    // Logged first, because the text names the awaited reply that is cleared below.
    Services::log()->error(LogArea::Engine,
        tr("%1 did not answer with \"%2\" in time and was closed").arg(label(), m_awaitedReply));
    m_queue.clear();
    m_awaitedReply.clear();
    m_state = NotStarted;
    useCpu(false);
    // Comes last, so that whatever it sets off finds an empty queue and a session that is not
    // started.
    abandon();
}

QString Engine::optionToString(const QString &name, const QString &value)
{
    if (!m_data.hasOption(name))
        return {};
    // A button has no value, so the command ends with its name.
    if (m_data.option(name).type() == EngineOption::Button)
        return QStringLiteral("setoption name %1").arg(name);
    if (!m_data.setOptionValue(name, value))
        return {};
    if (name == m_data.threadOption() || name == QLatin1String("NalimovCache") || name == QLatin1String("Hash"))
        emit resourcesChanged(resources());
    // The value is read back from m_data after being set, so the engine is told what the session
    // has stored.
    return QStringLiteral("setoption name %1 value %2").arg(name, m_data.option(name).current().toString());
}

void Engine::processMessage(const QString &line)
{
    if (line == QLatin1String("readyok")) {
        useCpu(false);
        if (m_state == Initializing) {
            m_state = Ready;
            // "readyok" is still awaited here, so lines sent by a handler queue up behind those
            // already waiting.
            emit engineReady();
        }
    } else if (line.startsWith(QLatin1String("info string "))) {
        m_data.appendInfoString(line.mid(12));
    } else if (line.startsWith(QLatin1String("info "))) {
        // Lines of a search that is being replaced are dropped.
        if (m_game && !isPositionChanged()
            && (line.contains(QLatin1String(" pv ")) || line.contains(QLatin1String(" depth "))
                || line.contains(QLatin1String(" nodes ")) || line.contains(QLatin1String(" currmove "))))
            parseAnalysis(line);
    } else if (line.startsWith(QLatin1String("bestmove"))) {
        // No search has been started before the start-up dialogue ends.
        if (m_game && m_state > Initializing && !isPositionChanged()) {
            useCpu(false);
            // Takes the flag and clears it in one step: the move of a stopped ponder search is not
            // reported, the next one is.
            if (std::exchange(m_discardBestMove, false))
                m_state = Ready;
            else
                parseBestmove(line);
        } else {
            // The search was replaced, so this reply is dropped anyway; a flag left set would
            // swallow the move of the new search.
            m_discardBestMove = false;
        }
    } else if (line.startsWith(QLatin1String("option"))) {
        m_data.addOption(EngineOption::fromUciString(line));
    } else if (line.startsWith(QLatin1String("id author"))) {
        m_data.setAuthor(line.mid(9).trimmed());
    } else if (line.startsWith(QLatin1String("id name"))) {
        m_data.setOriginalName(line.mid(7).trimmed());
    }
    // Must follow the handling above. Releasing the queue first would send the waiting search, and
    // the old "bestmove" would then pass for its answer.
    if (!m_awaitedReply.isEmpty() && line.startsWith(m_awaitedReply))
        replyReceived();
}

void Engine::parseAnalysis(const QString &line)
{
    Analysis analysis;
    // While pondering, the engine's moves start from m_ponderPosition. The expected reply is put
    // in front further down: with e7e5 expected, "g1f3" becomes "e7e5 g1f3".
    analysis.fromString(line, m_state == Pondering ? m_ponderPosition : m_lastPosition);
    analysis.setLegalMoves(m_rootMoveCount);
    // Comes before the filter below, so lines that are not shown still feed the statistics, and a
    // line without a depth can borrow the last known one.
    if (m_statistics.update(analysis))
        emit statistics(m_statistics.statistics());
    if (analysis.depth() == 0)
        analysis.setDepth(m_statistics.depth());
    if (analysis.isEmpty() || analysis.lineIndex() > m_lines)
        return;
    if (m_state == Pondering)
        analysis.prependMove(m_expectedReply);
    emit analysisUpdated(analysis);
}

void Engine::parseBestmove(const QString &line)
{
    // Set before any signal, so a handler finds the engine idle and can start the next search.
    m_state = Ready;
    const QList<QString> parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 2) {
        emit invalidBestMove(QStringLiteral("?"));
        return;
    }
    // Engines know no null move: "0000" and "--" name none.
    const Move move = m_lastPosition.parseMove(parts.at(1));
    if (!move.isLegal() || move.isNullMove()) {
        emit invalidBestMove(parts.at(1));
        return;
    }
    m_expectedReply.clear();
    if (m_ponderingEnabled && parts.size() >= 4 && parts.at(2) == QLatin1String("ponder")) {
        // The reply is read in the position after the engine's own move: in "bestmove e2e4 ponder
        // e7e5", e7e5 is Black's move.
        const Move reply = m_lastPosition.after(move).parseMove(parts.at(3));
        if (!reply.isNullMove())
            m_expectedReply = reply;
    }
    // Emitted last, so that a handler can already read expectedReply.
    emit bestMove(move);
}

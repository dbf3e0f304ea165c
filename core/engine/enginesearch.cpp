// The session's operations: creation, following a game, searches, pondering, options, resource
// accounting and the transcript file.
#include "engine.h"

#include "configuration.h"
#include "paths.h"
#include "services.h"

#include "game.h"

namespace {

// Options that particular engines need set before every search, found by the start of the name
// the engine reports.
struct EngineFix
{
    const char *namePrefix;
    const char *option;
    const char *value;
};
constexpr EngineFix engineFixes[] = {
    {"Komodo 9", "Book File", ""},
};

bool isLogNameCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' ' || u == '_'
        || u == '-';
}

} // namespace

QSet<QString> Engine::m_logFiles;

Engine::Engine(const EngineData &data, QObject *parent)
    : ExternalProcess(parent)
    , m_data(data)
{
    // Every chosen value is sent again once the engine has announced its options.
    m_data.convertToPending();
    m_data.restoreCommonOptions();
    setExecutable(m_data.executable());
    m_replyTimer.setSingleShot(true);
    connect(&m_replyTimer, &QTimer::timeout, this, &Engine::onReplyTimeout);
    connect(this, &ExternalProcess::exited, &m_replyTimer, &QTimer::stop);

    AbstractConfiguration *configuration = Services::configuration();
    logChanged(Configuration::engineLogging, configuration->boolValue(Configuration::engineLogging));
    connect(configuration, &AbstractConfiguration::changed, this, &Engine::logChanged);
}

Engine::~Engine()
{
    useCpu(false);
    if (isBusy())
        ExternalProcess::send(QStringLiteral("stop"));
    ExternalProcess::send(QStringLiteral("quit"));
    // The transcript's name stays taken: a later session of the same label must not empty it.
}

Engine *Engine::newEngine(int index, QObject *parent)
{
    EngineData data;
    data.restore(index);
    data.restoreCommonOptions();
    return new Engine(data, parent);
}

void Engine::setGame(Game *game)
{
    m_game = game;
    if (isBusy())
        send(QStringLiteral("stop"));
    send(QStringLiteral("ucinewgame"));
    send(QStringLiteral("isready"));
}

void Engine::startAnalysis(const QString &searchMoves)
{
    if (m_state > Initializing)
        send(QStringLiteral("stop"));
    applyEngineSpecificFixes();
    m_ponderingEnabled = false;
    m_searchMoves = searchMoves;
    sendPosition(QStringLiteral("infinite"));
}

void Engine::startThinking(const QString &timeArguments)
{
    m_expectedReply.clear();
    sendPosition(timeArguments);
}

void Engine::setSearchMoves(const QString &moves)
{
    if (m_state > Initializing)
        send(QStringLiteral("stop"));
    applyEngineSpecificFixes();
    m_ponderingEnabled = false;
    m_rootMoveCount = moves.isEmpty() ? m_lastPosition.legalMoveCount() : int(moves.count(QLatin1Char(' '))) + 1;
    m_searchMoves = moves;
    send(moves.isEmpty() ? QStringLiteral("go infinite") : QStringLiteral("go infinite searchmoves %1").arg(moves));
}

void Engine::restartAnalysis()
{
    if (!isBusy() && !m_lastGoLine.isEmpty())
        send(m_lastGoLine);
}

void Engine::stop()
{
    if (m_state > Initializing)
        send(QStringLiteral("stop"));
}

void Engine::setPaused(bool paused)
{
    send(paused ? QStringLiteral("pause") : QStringLiteral("continue"));
}

void Engine::setLines(int n)
{
    m_lines = n;
    setOption(QStringLiteral("MultiPV"), n);
}

void Engine::setOption(const QString &name, const QVariant &value)
{
    if (!isRunning())
        m_data.setOptionValue(name, value);
    else
        send(QStringLiteral("_setoption %1=%2").arg(name, value.toString()));
}

void Engine::setThreads(int n)
{
    const QString option = m_data.threadOption();
    if (!option.isEmpty())
        setOption(option, n);
}

int Engine::threads() const
{
    const QString option = m_data.threadOption();
    if (option.isEmpty())
        return 1;
    const int n = m_data.optionValue(option).toInt();
    return n < 2 ? 1 : n;
}

ResourceString Engine::resources() const
{
    ResourceString resources;
    resources.setHash(m_data.configuredOptionValue(QStringLiteral("Hash")).toInt());
    resources.setThreads(threads());
    return resources;
}

void Engine::useCpu(bool on)
{
    Resource resource;
    if (on && !m_data.isRemote()) {
        resource.threads = threads();
        resource.memory = m_data.currentValue(QStringLiteral("Hash")).toInt();
    }
    Services::resourceMonitor()->setResources(this, resource);
}

void Engine::setPonderingEnabled(bool on)
{
    m_ponderingEnabled = on && m_data.supportsFeature(EngineData::Pondering);
}

void Engine::ponder(const QString &timeArguments)
{
    if (!m_ponderingEnabled || !m_game || !m_expectedReply.isLegal())
        return;
    const Board position = m_game->position().after(m_expectedReply);
    const int moves = position.legalMoveCount();
    // The expected reply ends the game: there is nothing to ponder on.
    if (moves == 0)
        return;
    m_ponderPosition = position;
    m_rootMoveCount = moves;
    m_statistics.clear();
    QString line = m_game->uciGameString(Game::NoNode, Game::NullMoveAsFen);
    // A bare position (a null move on the game's path makes it one) has no move list yet.
    line += line.contains(QLatin1String(" moves ")) ? QStringLiteral(" ") : QStringLiteral(" moves ");
    send(line + m_expectedReply.toAlgebraic());
    send(QStringLiteral("go ponder %1").arg(timeArguments));
}

void Engine::stopPondering(Move played, const QString &timeArguments)
{
    if (m_state != Pondering || !m_game)
        return;
    if (played == m_expectedReply) {
        m_lastPosition = m_game->position();
        send(QStringLiteral("ponderhit"));
        m_expectedReply.clear();
        return;
    }
    send(QStringLiteral("stop"));
    if (!timeArguments.isEmpty()) {
        m_expectedReply.clear();
        sendPosition(timeArguments);
    }
}

void Engine::sendPosition(const QString &arguments)
{
    if (!m_game)
        return;
    const Board &position = m_game->position();
    const int moves = m_searchMoves.isEmpty() ? position.legalMoveCount()
                                              : int(m_searchMoves.count(QLatin1Char(' '))) + 1;
    // Mate or stalemate: there is nothing to search. The last position stays, so that the best
    // move of a search stopped on the way is still read in the position it answers.
    if (moves == 0)
        return;
    m_statistics.clear();
    m_lastPosition = position;
    m_rootMoveCount = moves;
    checkZerez960();
    send(m_game->uciGameString(Game::NoNode, Game::NullMoveAsFen));
    QString go = QStringLiteral("go ") + arguments;
    if (!m_searchMoves.isEmpty())
        go += QStringLiteral(" searchmoves ") + m_searchMoves;
    send(go);
}

void Engine::checkZerez960()
{
    const bool zerez960 = m_game->startingPosition().zerez960;
    if (zerez960 == m_zerez960)
        return;
    // Queued even before the engine has announced its options; the queue drops it when the
    // engine has no such option.
    m_zerez960 = zerez960;
    setOption(QStringLiteral("UCI_Chess960"), zerez960);
}

void Engine::applyEngineSpecificFixes()
{
    const QString name = m_data.originalName();
    for (const EngineFix &fix : engineFixes) {
        if (name.startsWith(QLatin1String(fix.namePrefix)))
            setOption(QLatin1String(fix.option), QString::fromLatin1(fix.value));
    }
}

void Engine::logChanged(int key, const QVariant &value)
{
    if (key != Configuration::engineLogging || value.toBool() == isLoggingEnabled())
        return;
    if (value.toBool()) {
        const QString name = uniqueLogFile();
        m_logFiles.insert(name);
        setLogFile(name);
    } else {
        m_logFiles.remove(logFile());
        setLogFile(QString());
    }
}

QString Engine::uniqueLogFile() const
{
    QString base;
    for (const QChar c : label()) {
        if (isLogNameCharacter(c))
            base += c;
    }
    const QString folder = Paths::logDirectory();
    QString name = QStringLiteral("%1/%2.log").arg(folder, base);
    for (int n = 1; m_logFiles.contains(name); ++n)
        name = QStringLiteral("%1/%2%3.log").arg(folder, base).arg(n);
    return name;
}

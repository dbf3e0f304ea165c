// How the analysis panel drives its engine: choosing and starting it, following what it offers
// once ready, pausing, stopping and resuming, losing it, threads, and the two engine dialogs.
#include "analysisexplorer.h"

#include "analysisbrowser.h"

#include <zereztab.h>

#include <configuration.h>
#include <engine.h>
#include <enginedialog.h>
#include <enginelist.h>
#include <game.h>
#include <os.h>
#include <selectmovesdialog.h>
#include <services.h>
#include <titlebar.h>

#include <QFileInfo>
#include <QTimer>

namespace {

// Returns 0 when neither the announced option nor the configured record holds a count.
int threadCount(const Engine *engine)
{
    const EngineData &data = engine->engineData();
    if (const QString option = data.threadOption(); !option.isEmpty())
        return data.optionValue(option, 0).toInt();
    // Before its first start the engine has announced no options: its record still holds the
    // count the user configured.
    for (const QString &name : EngineOption::threadOptions())
        if (const QVariant value = data.configuredOptionValue(name); value.isValid())
            return value.toInt();
    return 0;
}

// The start button carries the stop or the pause glyph as its "on" glyph.
void removeStartButton(TitleBar *bar)
{
    // The bar carries one glyph or the other depending on whether the engine can pause, so both
    // names are tried.
    bar->removeButton(IconStop);
    bar->removeButton(IconPause);
}

} // namespace

// A pause or a stop by the user clears m_autostart and overrules the setting. Value 0 means no, 1
// yes, and 2 depends on free threads: an engine set to 4 threads waits while 3 are free, and one
// with an unknown count needs a single free thread.
bool AnalysisExplorer::isAutostartEnabled() const
{
    if (!m_autostart)
        return false;
    switch (Services::configuration()->intValue(Configuration::analysisAutostart)) {
    case 0:
        return false;
    case 1:
        return true;
    case 2: {
        const int wanted = m_engine ? threadCount(m_engine) : 0;
        ResourceMonitor *monitor = Services::resourceMonitor();
        const int free = monitor ? monitor->freeThreads() : OS::availableThreads();
        return free >= (wanted < 2 ? 1 : wanted);
    }
    default:
        return false;
    }
}

// Reports changes alone, so callers may repeat the same state without sending the action twice.
void AnalysisExplorer::updateEngineStatus(bool running)
{
    if (running == m_started)
        return;
    m_started = running;
    emit actionRequested(Action(running ? ActionKey::EngineHasStarted : ActionKey::EngineHasStopped));
}

// Index -1 takes the engine stored in the settings; a name no longer in the list falls back to the
// first entry. The former engine is destroyed before the new one is made.
void AnalysisExplorer::selectEngine(int index)
{
    if (index == -1) {
        const QString stored = Services::configuration()->textValue(Configuration::analysisEngine);
        index = std::max(0, int(EngineList::engineNames().indexOf(stored)));
    }
    m_engineIndex = index;
    if (m_engine)
        destroyEngine();
    m_engine = Engine::newEngine(index, this);
    // Set before the engine runs. They ask for analysis behaviour and win/draw/loss figures, and
    // keep the engine from answering out of its own opening book.
    m_engine->setOption(QStringLiteral("UCI_AnalyseMode"), true);
    m_engine->setOption(QStringLiteral("UCI_ShowWDL"), true);
    m_engine->setOption(QStringLiteral("OwnBook"), false);
    connect(m_engine, &ExternalProcess::exited, this, &AnalysisExplorer::engineExited);
    connect(m_engine, &Engine::analysisUpdated, m_browser, &AnalysisBrowser::addAnalysis);
    connect(m_engine, &Engine::statistics, m_browser, &AnalysisBrowser::addStatistics);
    connect(m_engine, &Engine::resourcesChanged, this, &AnalysisExplorer::updateResources);
    connect(m_engine, &Engine::engineReady, this, &AnalysisExplorer::engineReady);

    // Without this an error left by a crashed engine would outrank the transient loading message,
    // and setMessage() would drop it.
    m_browser->clearMessage();
    m_browser->clearAnalysis();
    m_browser->setMessage(tr("Loading %1 (%2)...")
                              .arg(m_engine->label().toHtmlEscaped(), m_engine->resources().text().toHtmlEscaped()),
        AbstractAnalysisBrowser::Transient);
    updateShortcut();
    updateTitle();
    if (isAutostartEnabled()) {
        startEngine();
    } else {
        showStoppedMessage();
        // The id is set even though the engine does not run, so a line cached under its name can
        // already be shown.
        m_browser->setEngineId(m_engine->engineData().originalName());
    }
}

void AnalysisExplorer::startEngine()
{
    if (m_engine->wasStarted())
        return;
    // A missing file leaves a notice, which is not cleared by later transient messages. After a
    // successful start the work goes on in engineReady().
    if (!m_engine->run()) {
        m_browser->setMessage(tr("Missing engine file: ") + QFileInfo(m_engine->executable()).fileName().toHtmlEscaped(),
            AbstractAnalysisBrowser::Notice);
        return;
    }
    if (Services::configuration()->boolValue(Configuration::lowerEnginePriority))
        m_engine->lowerPriority();
    setLines(m_browser->lines());
}

// Rebuilds the engine's part of the title bar, since what it can do is known only now, and then
// starts the analysis. Buttons from an earlier engine are removed before new ones are added.
void AnalysisExplorer::engineReady()
{
    m_browser->setResources(m_engine->resources());
    m_engine->setGame(m_game);
    m_browser->setEngineId(m_engine->engineData().originalName());

    TitleBar *bar = titleBar();
    const bool pausing = m_engine->engineData().supportsFeature(EngineData::PauseEngine);
    // The lock and the move choice follow the start button: taken out first, so that a start
    // button put back after the engine quit does not land behind them.
    bar->removeButton(IconLock);
    bar->removeButton(IconSelectMoves);
    // The start button takes the place of the old one, or that of the mode button if there is
    // none. From position 3, the start button gets 3, the lock 4 and the move choice 5.
    int position = bar->buttonPosition(IconPlay, DockButton::Right);
    if (position < 0)
        position = bar->buttonPosition(IconMode, DockButton::Right);
    removeStartButton(bar);
    bar->addToggleButton(pausing ? IconPause : IconStop, IconPlay,
        pausing ? tr("Start/pause analysis") : tr("Start/stop analysis"), position, false);
    bar->addToggleButton(IconLock, IconUnlock, tr("Lock to current position"), position + 1, isLocked());
    bar->addButton(IconSelectMoves, tr("Select moves to analyze"), position + 2);
    bar->setButtonVisible(pausing ? IconPause : IconStop, true);

    const int afterConfigure = bar->buttonPosition(IconCog, DockButton::Right) + 1;
    bar->removeButton(IconLines);
    if (m_engine->engineData().supportsFeature(EngineData::MultipleLines)) {
        QList<QString> items;
        // If the present count is not among the choices, the first entry is marked. The last
        // choice is labelled as all lines whatever its number.
        int current = 0;
        for (int i = 0; i < m_lineChoices.size(); ++i) {
            const int count = m_lineChoices[i];
            items.append(i == m_lineChoices.size() - 1 ? tr("All lines") : tr("%n lines", nullptr, count));
            if (count == m_browser->lines())
                current = i;
        }
        bar->addMenuButton(IconLines, tr("Select lines of analysis"), items, current, afterConfigure);
        setLines(m_browser->lines());
    } else {
        setLines(1);
    }

    bar->removeButton(IconThreads);
    if (m_engine->engineData().supportsFeature(EngineData::ThreadCount)) {
        // A local engine is offered no more threads than this computer has. The loop below ends at
        // the first choice above the bound, so the choices have to be in ascending order.
        const int bound = m_engine->engineData().isRemote() ? 128 : OS::availableThreads();
        const int threads = threadCount(m_engine);
        QList<QString> items;
        int current = 0;
        for (int i = 0; i < m_threadChoices.size() && m_threadChoices[i] <= bound; ++i) {
            items.append(tr("%n threads", nullptr, m_threadChoices[i]));
            if (m_threadChoices[i] == threads)
                current = i;
        }
        bar->addMenuButton(IconThreads, tr("Threads used by engine (now %1)").arg(threads), items, current, afterConfigure);
    }

    // Stored once the engine is ready, so one that fails to start does not become the remembered
    // engine.
    Services::configuration()->setValue(Configuration::analysisEngine, m_engine->label());
    // Comes before the start, because the browser drops lines while it is switched off.
    m_browser->setAnalysisEnabled(true);
    startAnalysis(m_searchMoves);
}

// Expects an engine that has been given the game. A time limit, if set, starts afresh with each
// call.
void AnalysisExplorer::startAnalysis(const QString &moves)
{
    if (!isLocked() || m_lockedNode == m_game->current()) {
        m_engine->startAnalysis(moves);
    } else {
        // The engine gets the locked position while the user stays where they are.
        const unsigned short current = m_game->current();
        m_game->goToNode(m_lockedNode);
        m_engine->startAnalysis(moves);
        m_game->goToNode(current);
    }
    updateEngineStatus(true);
    m_autostart = true;
    if (m_timer)
        m_timer->start();
}

// Takes one of three ways: without an engine it selects one, an engine that is not running is
// started and goes on through engineReady(), and a running one resumes its search here.
void AnalysisExplorer::resumeAnalysis()
{
    if (!isLocked())
        m_browser->clearMessage();
    if (!m_engine) {
        selectEngine(m_engineIndex);
        return;
    }
    if (!m_engine->isRunning()) {
        startEngine();
        return;
    }
    m_browser->setAnalysisEnabled(true);
    if (m_engine->isPaused())
        m_engine->setPaused(false);
    else
        m_engine->restartAnalysis();
    // The number of lines may have been changed while the engine was paused or stopped.
    if (m_engine->lines() != m_browser->lines())
        m_engine->setLines(m_browser->lines());
    const Board last = m_engine->lastPosition();
    const Board &shown = m_browser->position();
    // Same position, same side to move and same chosen moves: the search just resumed is the
    // wanted one. Otherwise the engine still holds an older task and is given the new one.
    if (last.getKey() == shown.getKey() && last.sideToMove() == shown.sideToMove()
        && m_engine->searchMoves() == m_searchMoves) {
        updateEngineStatus(true);
        m_autostart = true;
        return;
    }
    startAnalysis(m_searchMoves);
}

// Unlike stopAnalysis(), this leaves the browser switched on. Clearing m_autostart makes
// isAutostartEnabled() refuse until analysis is started again.
void AnalysisExplorer::pauseAnalysis()
{
    if (!m_engine || m_engine->isPaused())
        return;
    m_engine->setPaused(true);
    updateEngineStatus(false);
    m_autostart = false;
}

void AnalysisExplorer::stopAnalysis()
{
    if (!m_engine || !m_engine->isRunning())
        return;
    m_engine->stop();
    updateEngineStatus(false);
    // Drops lines that still arrive after the stop and saves the newest one to the cache.
    m_browser->setAnalysisEnabled(false);
    m_autostart = false;
}

void AnalysisExplorer::toggleAnalysis()
{
    if (m_engine && isAnalysisOn()) {
        // engineReady() gives the bar either a pause or a stop button, so both are clicked by
        // name.
        titleBar()->clickButton(IconPause);
        titleBar()->clickButton(IconStop);
    } else {
        titleBar()->clickButton(IconPlay);
    }
}

// A limit of zero or less removes the timer, and startAnalysis() checks for that. The setting is
// in seconds, so 60 becomes 60000 ms.
void AnalysisExplorer::setupTimeLimit()
{
    const int seconds = Services::configuration()->intValue(Configuration::analysisTimeLimit);
    if (seconds <= 0) {
        delete m_timer;
        m_timer = nullptr;
        return;
    }
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, &AnalysisExplorer::timeLimit);
    }
    m_timer->setInterval(seconds * 1000);
}

void AnalysisExplorer::timeLimit()
{
    if (!m_engine || !isAnalysisOn())
        return;
    // pauseAnalysis() and stopAnalysis() clear m_autostart, so it has to be set after this call
    // and not before.
    toggleAnalysis();
    // The next position starts the analysis again.
    m_autostart = true;
}

// Deletes the engine at once, so it must not be called from within one of the engine's own
// signals; engineExited() deletes later for that reason. Does no harm to the state when there is
// no engine.
void AnalysisExplorer::destroyEngine()
{
    if (m_engine) {
        if (isAnalysisOn())
            titleBar()->setButtonVisible(IconPlay, true);
        // Its end is no crash: nothing of it reaches the panel any more.
        disconnect(m_engine, nullptr, this, nullptr);
        disconnect(m_engine, nullptr, m_browser, nullptr);
        delete m_engine;
        m_engine = nullptr;
        // Saves the newest line while the browser still has the id of the old engine.
        m_browser->setAnalysisEnabled(false);
    }
    updateEngineStatus(false);
}

void AnalysisExplorer::engineExited()
{
    // Read first, as the pointer is cleared below. The link in the message reaches the panel
    // through the browser's urlClicked().
    const QString label = m_engine ? m_engine->label() : QString();
    m_browser->setMessage(tr("Engine <b>%1</b> has unexpectedly quit.").arg(label.toHtmlEscaped())
            + QStringLiteral(" <a class=\"link\" href=\"restart\">%1</a>").arg(tr("Restart engine")),
        AbstractAnalysisBrowser::Error);
    removeStartButton(titleBar());
    // The exit is reported from inside the engine: it is deleted once that call has returned.
    Engine *engine = m_engine;
    // m_engine becomes null before the object is gone, so methods that test it see no engine in
    // the meantime. Switching the browser off also saves the last line to the cache.
    if (engine) {
        disconnect(engine, nullptr, this, nullptr);
        disconnect(engine, nullptr, m_browser, nullptr);
        m_engine = nullptr;
        m_browser->setAnalysisEnabled(false);
        engine->deleteLater();
    }
    updateEngineStatus(false);
}

void AnalysisExplorer::setThreads(int n)
{
    if (!m_engine || n == threadCount(m_engine))
        return;
    if (!isAnalysisOn()) {
        m_engine->setThreads(n);
    } else {
        // A running search is interrupted for the change. Stopping switches the browser off and
        // clears m_autostart; resuming sets both again.
        stopAnalysis();
        m_engine->setThreads(n);
        resumeAnalysis();
    }
    titleBar()->setToolTip(IconThreads, tr("Threads used by engine (now %1)").arg(n));
}

void AnalysisExplorer::updateResources(const ResourceString &resources)
{
    m_browser->setResources(resources);
    titleBar()->setCurrentMenuItem(IconThreads, tr("%n threads", nullptr, resources.threads()));
}

void AnalysisExplorer::configureEngine()
{
    if (!m_engine)
        return;
    // A paused engine is stopped fully before its options are edited.
    if (m_engine->isPaused())
        m_engine->stop();
    bool accepted = false;
    // A function set in s_engineDialog takes the place of the modal dialog.
    if (s_engineDialog) {
        accepted = s_engineDialog(this, m_engine);
    } else {
        EngineDialog dialog(this);
        dialog.setEngine(m_engine);
        accepted = dialog.exec() != 0;
    }
    // The engine is tested again because it may quit while the dialog is open, and engineExited()
    // then clears the pointer.
    if (accepted && m_engine && isAnalysisOn()) {
        m_browser->clearAnalysis();
        m_engine->restartAnalysis();
    }
}

void AnalysisExplorer::selectMoves()
{
    const QString preselected = m_searchMoves.isEmpty() ? m_browser->suggestedMoves() : m_searchMoves;
    // Stays empty when the dialog is cancelled, which differs from an empty string, a choice
    // without any moves.
    std::optional<QString> chosen;
    if (s_selectMoves) {
        chosen = s_selectMoves(this, m_browser->position(), m_browser->isFlipped(), preselected);
    } else {
        SelectMovesDialog dialog(this);
        dialog.setMoves(m_browser->position(), preselected);
        dialog.setFlipped(m_browser->isFlipped());
        if (dialog.exec())
            chosen = dialog.moves();
    }
    if (!chosen || *chosen == m_searchMoves)
        return;
    // Kept even while the analysis is off; resumeAnalysis() compares it with the engine's moves
    // and starts anew if they differ.
    m_searchMoves = *chosen;
    m_browser->clearAnalysis();
    if (isAnalysisOn())
        m_engine->setSearchMoves(m_searchMoves);
}

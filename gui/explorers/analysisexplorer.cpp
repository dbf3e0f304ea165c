/*
 * Keeps one engine panel in step with its tab's game. A changed game position goes through
 * updatePosition() to the browser, then to the engine if analysis is on, and to the endgame
 * database. Lines and best moves come back as signals and leave as variations, comments or
 * proposed moves. While locked, the panel holds on to a node of the game and lets position changes
 * pass by. The title bar is part of the state, since its play button tells whether analysis is on,
 * so it is built before the settings are read.
 */
#include "analysisexplorer.h"

#include "analysisbrowser.h"

#include <shellmessages.h>
#include <zereztab.h>

#include <configuration.h>
#include <engine.h>
#include <enginelist.h>
#include <game.h>
#include <services.h>
#include <tablebasedialog.h>
#include <tablebasequery.h>
#include <titlebar.h>

#include <QElapsedTimer>
#include <QKeySequence>
#include <QTimer>

namespace {

// One clock for every analysis panel: when "Discard" was last answered.
QElapsedTimer &discardClock()
{
    static QElapsedTimer clock;
    return clock;
}

// Compares the position key and the side to move. Locking, database replies and proposed moves
// rely on this test to tell whether two boards show the same position.
bool samePosition(const Board &a, const Board &b)
{
    return a.getKey() == b.getKey() && a.sideToMove() == b.sideToMove();
}

const Board &standardPosition()
{
    // The FEN is parsed on the first call only; later calls reuse the board.
    static const Board board(QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    return board;
}

// Above any engine line's depth + 1000.
constexpr int tablebasePriority = 2000;

bool onlineInformation()
{
    return Services::configuration()->boolValue(Configuration::advancedOnlineInformation);
}

} // namespace

// Static, so one set of hooks serves every panel. An empty std::function tests false: urlClicked()
// then opens the real TablebaseDialog, and queryChangePosition() reads the time from the browser.
AnalysisExplorer::EngineDialogRunner AnalysisExplorer::s_engineDialog;
AnalysisExplorer::SelectMovesRunner AnalysisExplorer::s_selectMoves;
AnalysisExplorer::TablebaseRunner AnalysisExplorer::s_tablebaseDialog;
AnalysisExplorer::AnalysisTimeSource AnalysisExplorer::s_analysisTime;

void AnalysisExplorer::setSelectMovesRunner(const SelectMovesRunner &runner)
{
    s_selectMoves = runner;
}

void AnalysisExplorer::setTablebaseRunner(const TablebaseRunner &runner)
{
    s_tablebaseDialog = runner;
}

void AnalysisExplorer::setAnalysisTimeSource(const AnalysisTimeSource &source)
{
    s_analysisTime = source;
}

// The order matters. m_tablebase is null until its query object is made, and configure() and
// searchTablebase() dereference it. The title bar gets its buttons before the settings are read,
// and updatePosition() comes after both so that it works with the restored state.
AnalysisExplorer::AnalysisExplorer(ZerezTab *tab, const QString &settings)
    : AbstractExplorer(tab)
    , m_browser(new AnalysisBrowser)
    , m_game(&tab->game())
    , m_tablebase(nullptr)
{
    setWidget(m_browser);
    connect(m_browser, &AnalysisBrowser::analysisClicked, this, &AnalysisExplorer::addVariation);
    connect(m_browser, &AnalysisBrowser::urlClicked, this, &AnalysisExplorer::urlClicked);
    connect(m_browser, &AnalysisBrowser::linesChanged, this, &AnalysisExplorer::visibleLinesChanged);
    connect(m_browser, &AnalysisBrowser::bestMoveChanged, this, [this](Move move, int priority) {
        // A panel locked away from the game's position proposes nothing for the board.
        if (!isBrowserOnGamePosition())
            return;
        // A database move outranks the engine for the same position: once one is proposed at 2000,
        // an engine line at priority 1030 stops here. When the browser shows another position the
        // comparison fails and engine moves pass again. The flag covers the time before the first
        // proposal, when m_tablebasePosition is only a default board.
        if (priority < tablebasePriority && m_tablebaseProposed && samePosition(m_tablebasePosition, m_browser->position()))
            return;
        emit bestMoveChanged(move, priority, explorerId());
    });
    connect(tab, &ZerezTab::positionChanged, this, &AnalysisExplorer::updatePosition);
    connect(tab, &ZerezTab::flipped, m_browser, &AbstractAnalysisBrowser::setFlipped);
    connect(this, &AbstractExplorer::actionRequested, tab, &ZerezTab::handleAction);

    m_browser->setFlipped(tab->isActionChecked(ActionKey::FlipBoard));
    m_browser->configure();

    Configuration *settingsStore = Services::configuration();
    // A stored count of 0 or less becomes 1.
    const int lines = std::max(1, settingsStore->intValue(Configuration::analysisLines));
    setLines(lines);
    visibleLinesChanged(lines);

    m_tablebase = new TablebaseQuery(this);
    connect(m_tablebase, &OnlineQuery::updated, this, &AnalysisExplorer::onTablebaseUpdated);

    // The mode is also the index into the five menu entries below, so a stored 7 becomes 4, the
    // last entry.
    const int mode = std::clamp(settingsStore->intValue(Configuration::analysisMode), 0, 4);
    m_browser->setMode(AnalysisMode(mode));

    TitleBar *bar = titleBar();
    bar->addMenuButton(IconMode, tr("Select mode"),
        {tr("Standard view"), tr("Standard view and statistics"), tr("Important changes"), tr("Complete history"),
            tr("Only evaluation")},
        mode, 1000);
    // This toggle also carries the on/off state: isAnalysisOn() looks at whether the play icon is
    // showing.
    bar->addToggleButton(IconStop, IconPlay, tr("Start/stop analysis"), 0, false);
    bar->addButton(IconCog, tr("Configure engine"), 0);
    bar->addToggleButton(IconLock, IconUnlock, tr("Lock to current position"),
        bar->buttonPosition(IconPlay, DockButton::Right) + 1, false);
    setFocusPolicy(Qt::NoFocus);

    settingsFromText(settings);
    configure();
    updatePosition();
    // The zero delay puts selectCache() off until the event loop runs, after construction has
    // finished.
    if (!isAutostartEnabled())
        QTimer::singleShot(0, this, &AnalysisExplorer::selectCache);
}

AnalysisExplorer::~AnalysisExplorer()
{
    // The status update and the browser's switch-off run while the engine still exists. The
    // pointer is cleared after the delete so that later checks of m_engine find none.
    updateEngineStatus(false);
    m_browser->setAnalysisEnabled(false);
    delete m_engine;
    m_engine = nullptr;
}

// Missing keys keep the present autostart flag and line count, but a missing engine becomes -1,
// the index configure() also passes when its engine has left the list.
void AnalysisExplorer::restoreConfiguration(const TextConfiguration &config)
{
    m_autostart = config.value(QStringLiteral("autostart"), m_autostart).toBool();
    setLines(config.value(QStringLiteral("lines"), m_browser->lines()).toInt());
    selectEngine(config.value(QStringLiteral("engine"), -1).toInt());
}

void AnalysisExplorer::saveConfiguration(TextConfiguration &config) const
{
    config.setValue(QStringLiteral("lines"), m_browser->lines());
    config.setValue(QStringLiteral("engine"), m_engineIndex);
}

// Finds the loaded engine in the fresh list by its label, because indexes shift when the list
// changes. If it was at 3 and its label is now at 1, only the index, shortcut and title follow and
// the engine is left alone. If the label is gone, selectEngine(-1) is called.
void AnalysisExplorer::configure()
{
    m_tablebase->configure();
    if (!m_tablebase->evaluation().isEmpty())
        m_browser->setTablebase(m_tablebase->evaluation());
    m_browser->configure();

    const QList<QString> names = EngineList::engineNames();
    const QString label = engineName();
    const int index = m_engine ? int(names.indexOf(label)) : -1;
    titleBar()->removeButton(IconBars);
    titleBar()->addMenuButton(IconBars, tr("Select engine"), names, index, 1000);
    if (m_engine && !label.isEmpty() && index < 0) {
        selectEngine(-1);
    } else if (index >= 0 && index != m_engineIndex) {
        m_engineIndex = index;
        updateShortcut();
        updateTitle();
    }
    setupTimeLimit();
}

// Steps through the menu's choices, not the counts: one step up from 6 lines lands on 10, the next
// on 100. The clamp stops at both ends, and without a lines menu nothing happens.
void AnalysisExplorer::changeLines(int delta)
{
    if (!titleBar()->findMenu(IconLines))
        return;
    const int current = titleBar()->currentMenuIndex(IconLines);
    const int index = std::clamp(current + delta, 0, int(m_lineChoices.size()) - 1);
    if (index != current)
        titleBar()->setCurrentMenuItem(IconLines, index);
}

void AnalysisExplorer::setLines(int n)
{
    m_browser->setLines(n);
    updateTitle();
    // An engine that is not analysing is not told; the browser keeps the count meanwhile.
    if (isAnalysisOn())
        m_engine->setLines(n);
}

// There is no separate flag: with an engine present, a hidden play icon means analysis is on. Code
// that swaps this button therefore changes the answer here too.
bool AnalysisExplorer::isAnalysisOn() const
{
    return m_engine && !titleBar()->isButtonVisible(IconPlay);
}

Board AnalysisExplorer::analyzedPosition() const
{
    return m_browser->position();
}

QString AnalysisExplorer::engineName() const
{
    return m_engine ? m_engine->label() : QString();
}

// Finds the game node that the browser's lines belong to. The locked node is used only if it still
// leads to the browser's position; if the game has changed under it, the position is searched for
// in the game. The result can be NotLocked, which addVariation() takes as "no such node".
unsigned short AnalysisExplorer::analyzedMove() const
{
    if (!isLocked())
        return m_game->current();
    Board board;
    m_game->goToNode(m_lockedNode, &board);
    if (samePosition(board, m_browser->position()))
        return m_lockedNode;
    return m_game->findPosition(m_browser->position(), ComparePlacementAndSide);
}

void AnalysisExplorer::searchTablebase()
{
    if (onlineInformation())
        m_tablebase->query(m_browser->position());
}

QSize AnalysisExplorer::sizeHint() const
{
    // No width is asked for. The height is the same sum that visibleLinesChanged() uses for its
    // limits.
    return {0, m_browser->heightForLines(m_browser->visibleLines()) + titleBar()->height() + 1};
}

bool AnalysisExplorer::isBrowserOnGamePosition() const
{
    return samePosition(m_browser->position(), m_game->position());
}

void AnalysisExplorer::showStoppedMessage()
{
    m_browser->setMessage(tr("The engine is stopped."), AbstractAnalysisBrowser::Transient);
}

// The browser gets the position first, because the steps after it work on what the browser shows.
// Running analysis restarts with an empty move list, and a ready but idle engine starts only with
// the autostart flag set.
void AnalysisExplorer::updatePosition()
{
    if (isLocked())
        return;
    // The chosen moves belonged to the old position and would make no sense in the new one.
    m_searchMoves.clear();
    m_browser->setPosition(m_game->position());
    if (!m_engine)
        showStoppedMessage();
    else if (isAnalysisOn())
        startAnalysis(QString());
    else if (m_engine->isReady() && m_autostart)
        titleBar()->clickButton(IconPlay);
    else if (!m_engine->isRunning() || m_engine->isReady())
        showStoppedMessage();
    // else the engine is still loading and its message stays.
    searchTablebase();
}

// Locking stores the current node and leaves the analysis untouched. Asking for the state already
// held returns at once, so the message and button are not set twice.
void AnalysisExplorer::setLocked(bool locked)
{
    if (locked == isLocked())
        return;
    if (locked) {
        m_lockedNode = m_game->current();
        titleBar()->setButtonVisible(IconLock, true);
        m_browser->setMessage(QStringLiteral("<b>%1:</b> <a class=\"link\" href=\"locked\">%2</a>")
                                  .arg(tr("Locked analysis"), tr("Go to the position.")),
            AbstractAnalysisBrowser::Notice);
        return;
    }
    // The lock must be released first, since updatePosition() returns early while it is held. If
    // the game is still on the browser's position that call is skipped, so running analysis is not
    // restarted.
    m_lockedNode = NotLocked;
    titleBar()->setButtonVisible(IconUnlock, true);
    if (!isBrowserOnGamePosition())
        updatePosition();
    m_browser->clearMessage();
}

// Returns true when the change may go ahead. An unlocked panel asks only if at least ten minutes
// of running analysis would be lost, and not for the standard starting position. A locked panel
// keeps its position through other changes, so it asks only when the game itself is replaced.
bool AnalysisExplorer::queryChangePosition(ChangeScope scope)
{
    if (!isLocked()) {
        if (samePosition(m_browser->position(), standardPosition()))
            return true;
        const qint64 time = s_analysisTime ? s_analysisTime(*m_browser) : m_browser->analysisTime();
        if (!m_engine || !isAnalysisOn() || time < discardQuestionMs)
            return true;
        QElapsedTimer &clock = discardClock();
        if (clock.isValid() && clock.elapsed() < discardWindowMs)
            return true;
        // Whole minutes are shown: 754000 ms gives 12.
        if (!ShellMessages::question(tr("Do you want to discard %n minutes of analysis?", nullptr, int(time / 60000)),
                tr("Discard"), tr("Keep analysing"), tr("Question")))
            return false;
        // Started after the answer, not before the question, so the time the dialog stood open
        // does not use up the short window. Choosing to keep analysing leaves the clock alone.
        clock.start();
        return true;
    }
    if (scope != ChangeGame)
        return true;
    if (ShellMessages::question(tr("Do you want to discard locked analysis by %1?").arg(engineName().toHtmlEscaped()),
            tr("Discard"), tr("Keep analysing"), tr("Question")))
        setLocked(false);
    return !isLocked();
}

void AnalysisExplorer::onTablebaseUpdated()
{
    const Board position = m_tablebase->position();
    // The reply may arrive after the browser has moved on; an answer for another position is
    // dropped.
    if (!samePosition(position, m_browser->position()))
        return;
    const QString evaluation = m_tablebase->evaluation();
    if (!evaluation.isEmpty())
        m_browser->setTablebase(QStringLiteral("<b>%1</b> %2 <a href=\"tablebase\">%3</a>")
                                    .arg(tr("Endgame database:"), evaluation, tr("[more...]")));
    const Move best = m_tablebase->bestMove();
    // A locked panel still shows the evaluation, but it proposes a move only if the game's board
    // has the same position.
    if (isBrowserOnGamePosition() && best.isLegal()) {
        // Recorded before the signal goes out, so that the check in the constructor's
        // bestMoveChanged handler holds engine moves back from then on.
        m_tablebasePosition = position;
        m_tablebaseProposed = true;
        emit bestMoveChanged(best, tablebasePriority, explorerId());
    }
}

void AnalysisExplorer::urlClicked(const QString &url)
{
    if (url == QLatin1String("locked")) {
        // The link can outlive the lock it was written for.
        if (!isLocked())
            return;
        m_game->goToNode(m_lockedNode);
        emit actionRequested(Action(ActionKey::GameWasUpdated));
    } else if (url == QLatin1String("restart")) {
        resumeAnalysis();
    } else if (url == QLatin1String("tablebase")) {
        if (s_tablebaseDialog) {
            s_tablebaseDialog(this, m_browser->position(), m_browser->isFlipped());
        } else {
            TablebaseDialog dialog(this);
            dialog.setPosition(m_browser->position());
            dialog.setFlipped(m_browser->isFlipped());
            dialog.exec();
        }
    } else if (url.startsWith(QLatin1String("egtb:"))) {
        // Everything after the first colon is the move, so "egtb:e2e4" gives "e2e4". It is read
        // against the game's position, not the browser's, because it is to be played in the game.
        const Move move = m_game->position().parseMove(url.section(QLatin1Char(':'), 1));
        if (move.isLegal())
            emit actionRequested(Action(ActionKey::MoveWasUpdated, move.toInt()));
    }
}

// A line with moves becomes a variation at the analysed node, with the engine's comment on it. A
// line without moves only puts its evaluation text as a comment in the game. NotLocked serves as
// "no node" throughout, and either failed step leaves before the update is announced.
void AnalysisExplorer::addVariation(const Analysis &line)
{
    if (!line.variation().isEmpty()) {
        const unsigned short node = analyzedMove();
        if (node == NotLocked)
            return;
        const unsigned short added = m_game->addVariation(node, line.variation());
        if (added == NotLocked)
            return;
        unsigned short target = m_game->atEnd() ? m_game->nextMove(added) : added;
        // A one-move line added at the end of the main line has no next move.
        if (target == NotLocked)
            target = added;
        const Analysis::CommentFormat form = AnalysisBrowser::isModeLineBased(m_browser->mode())
            ? Analysis::ShortComment
            : Analysis::TimedComment;
        m_game->setComment(target, line.comment(engineName(), form));
    } else {
        m_game->setComment(line.evaluationText());
    }
    emit actionRequested(Action(ActionKey::GameWasUpdated));
}

void AnalysisExplorer::titlebarMenuClicked(FontAwesomeIcon icon, int index)
{
    Configuration *settingsStore = Services::configuration();
    if (icon == IconMode) {
        m_browser->setMode(AnalysisMode(index));
        settingsStore->setValue(Configuration::analysisMode, index);
        visibleLinesChanged(m_browser->visibleLines());
    } else if (icon == IconLines) {
        // The index is a place in m_lineChoices, not a count: index 6 means 10 lines.
        if (index < 0 || index >= m_lineChoices.size())
            return;
        setLines(m_lineChoices[index]);
        // Three or more lines cannot be followed in the history modes.
        if (m_browser->mode() != 0 && m_browser->mode() != 1 && index > 1)
            titleBar()->setCurrentMenuItem(IconMode, 0);
        settingsStore->setValue(Configuration::analysisLines, m_browser->lines());
    } else if (icon == IconBars) {
        selectEngine(index);
    } else if (icon == IconThreads) {
        if (index >= 0 && index < m_threadChoices.size())
            setThreads(m_threadChoices[index]);
    } else {
        AbstractExplorer::titlebarMenuClicked(icon, index);
    }
}

void AnalysisExplorer::titlebarButtonClicked(FontAwesomeIcon icon)
{
    // The icon names the state shown when clicked, so a click on the closed lock unlocks and a
    // click on the open one locks.
    switch (int(icon)) {
    case IconCog: configureEngine(); break;
    case IconLock: setLocked(false); break;
    case IconUnlock: setLocked(true); break;
    case IconSelectMoves: selectMoves(); break;
    case IconPlay: resumeAnalysis(); break;
    case IconPause: pauseAnalysis(); break;
    case IconStop: stopAnalysis(); break;
    default: AbstractExplorer::titlebarButtonClicked(icon); break;
    }
}

void AnalysisExplorer::updateTitle()
{
    if (!m_engine)
        return;
    QString name = m_engine->label();
    if (!m_shortcut.isEmpty())
        name += QStringLiteral(" (%1)").arg(m_shortcut);
    const int lines = m_browser->lines();
    // The last choice, 100, stands for "all lines" in the title.
    const QString count = lines == m_lineChoices.last() ? tr("all lines") : tr("%n lines", nullptr, lines);
    titleBar()->setWindowTitle(tr("Analysis: %1 \u2013 %2").arg(name, count));
    titleBar()->update();
}

// The first nine engines get Ctrl+1 to Ctrl+9, so index 2 gives Ctrl+3. Later ones get an empty
// text, which updateTitle() leaves out.
void AnalysisExplorer::updateShortcut()
{
    m_shortcut = m_engineIndex <= 8
        ? QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + m_engineIndex)).toString(QKeySequence::NativeText)
        : QString();
}

// In line-based modes the panel may grow only as high as its lines need, with room for at least
// two: 1 line allows the height of 2, and 5 allow 5. The other modes have no upper limit and a
// minimum of two lines. updateGeometry() makes the layout ask for the sizes again.
void AnalysisExplorer::visibleLinesChanged(int lines)
{
    const int bar = titleBar()->height() + 1;
    const bool lineBased = AnalysisBrowser::isModeLineBased(m_browser->mode());
    if (lineBased)
        setMaximumHeight(m_browser->heightForLines(lines < 3 ? 2 : lines) + bar);
    else
        setMaximumHeight(QWIDGETSIZE_MAX);
    setMinimumHeight(m_browser->heightForLines(lineBased ? m_browser->visibleLines() : 2) + bar);
    updateGeometry();
}

void AnalysisExplorer::selectCache()
{
    // The cached line of the engine for the position shows before any analysis runs.
    if (m_engine)
        m_browser->setEngineId(m_engine->engineData().originalName());
}

void AnalysisExplorer::aboutToClose(CloseReason reason)
{
    // The engine goes first, before the base class carries on with closing.
    destroyEngine();
    AbstractExplorer::aboutToClose(reason);
}

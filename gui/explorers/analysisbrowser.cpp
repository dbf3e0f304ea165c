/*
 * Collects the output of an engine for one position and turns it into the text of the panel. Lines
 * go into the history and statistics into a raw string; both start a single-shot timer, whose end
 * rebuilds the whole text when m_dirty is set and otherwise swaps the statistics line alone. A new
 * mode, position or tablebase text rebuilds at once. When the position or the engine changes, the
 * newest line is saved to the cache first, and a remembered line is then read for the new pair.
 */
#include "analysisbrowser.h"

#include <analysiscache.h>
#include <boardpreview.h>
#include <notification.h>
#include <services.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>

namespace {

// "pv:%1.%2": the line number and the ply; parts that are not numbers count as 0.
std::pair<int, int> linePly(const QString &link)
{
    const QString rest = link.section(QLatin1Char(':'), 1);
    return {rest.section(QLatin1Char('.'), 0, 0).toInt(), rest.section(QLatin1Char('.'), 1).toInt()};
}

// When the last timed rebuild of any analysis view ended. Panels whose timers fall due
// together would otherwise rebuild back to back and hold the GUI thread for the sum.
QElapsedTimer &lastRebuild()
{
    // Shared by all views of this class and invalid until the first timed rebuild has ended, which
    // is why pendingUpdateView() asks isValid() first.
    static QElapsedTimer clock;
    return clock;
}

constexpr int updateInterval = 300;
// A rebuild that follows another this closely waits a little and lets events through.
constexpr int rebuildGap = 15;
constexpr int rebuildDelay = 25;

} // namespace

AnalysisBrowser::AnalysisBrowser(QWidget *parent)
    : AbstractAnalysisBrowser(parent)
    , m_updateTimer(new QTimer(this))
{
    setMinimumHeight(fontMetrics().lineSpacing() + fontMetrics().leading());
    m_updateTimer->setSingleShot(true);
    m_updateTimer->setInterval(updateInterval);
    connect(m_updateTimer, &QTimer::timeout, this, &AnalysisBrowser::pendingUpdateView);
    connect(this, &QTextBrowser::anchorClicked, this, &AnalysisBrowser::notifyOnClick);
    auto *copyBestAction = new QAction(tr("Copy best line"), this);
    connect(copyBestAction, &QAction::triggered, this, &AnalysisBrowser::copyBest);
    addAction(copyBestAction);
    auto *copyAllAction = new QAction(tr("Copy all lines"), this);
    connect(copyAllAction, &QAction::triggered, this, &AnalysisBrowser::copyAll);
    addAction(copyAllAction);
    // No context menu while there is nothing to copy; updateView() switches it on once it has text
    // to show.
    setContextMenuPolicy(Qt::NoContextMenu);
    m_lineClock.start();
}

void AnalysisBrowser::setMode(AnalysisMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    m_dirty = true;
    updateView();
}

// Counts below 1 become 1. A changed count discards the lines collected so far.
void AnalysisBrowser::setLines(int lines)
{
    lines = std::max(1, lines);
    if (lines == m_history.lineCount())
        return;
    m_history.setLines(lines);
    clearAnalysis();
}

void AnalysisBrowser::setPosition(const Board &board)
{
    const Board &current = m_history.position();
    if (board.getKey() == current.getKey() && board.sideToMove() == current.sideToMove())
        return;
    // Saving comes first: it files the newest line under the position still held by the history
    // and compares it with the line cached for that position, and the next two calls replace both.
    saveCache();
    readCache(board);
    m_history.setPosition(board);
    preview()->setPosition(board);
    m_tablebase.clear();
    clearAnalysis();
    // The result is written straight into the view and kept in no member, so the next rebuild that
    // has something to show replaces it.
    if (board.isCheckmate())
        setText(QStringLiteral("<b>%1:</b> %2")
                    .arg(board.sideToMove() == Black ? tr("White wins") : tr("Black wins"), tr("checkmate")));
    else if (board.isStalemate())
        setText(QStringLiteral("<b>%1:</b> %2").arg(tr("Draw"), tr("stalemate")));
}

// The status message, the tablebase text and the cached line are kept, and updateView() shows them
// again if there are any.
void AnalysisBrowser::clearAnalysis()
{
    m_history.clear();
    m_rawStatistics.clear();
    m_statistics.clear();
    setContextMenuPolicy(Qt::NoContextMenu);
    updateView();
}

void AnalysisBrowser::addAnalysis(const Analysis &line)
{
    // An engine told to stop may still deliver lines; they are dropped here.
    if (!m_enabled)
        return;
    m_history.append(line);
    m_lineClock.restart();
    clearTemporaryMessage();
    // Line indexes start at 1. In the modes that are not line based, a secondary line is stored
    // but does not ask for a rebuild.
    if (line.lineIndex() == 1 || isModeLineBased(m_mode)) {
        m_dirty = true;
        scheduleUpdate();
    }
    if (line.lineIndex() == 1 && !isCacheRelevant())
        updateBestMove(line);
}

// Leaves m_dirty alone, so if no line arrives before the timer ends, just the statistics line is
// replaced.
void AnalysisBrowser::addStatistics(const QString &statistics)
{
    m_rawStatistics = statistics;
    scheduleUpdate();
}

void AnalysisBrowser::scheduleUpdate()
{
    // A running timer is not restarted. Otherwise an engine that reports faster than the interval
    // would put the rebuild off without end.
    if (!m_updateTimer->isActive())
        m_updateTimer->start(updateInterval);
}

bool AnalysisBrowser::isUpdatePending() const
{
    return m_updateTimer->isActive();
}

void AnalysisBrowser::setTablebase(const QString &html)
{
    m_tablebase = html;
    m_dirty = true;
    updateView();
}

void AnalysisBrowser::setEngineId(const QString &id)
{
    // The lines so far belong to the old engine, so they are saved before the id changes.
    saveCache();
    m_engineId = id;
    readCache(m_history.position());
}

// Switching off also cancels a waiting rebuild and saves the newest line to the cache.
void AnalysisBrowser::setAnalysisEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (!enabled) {
        m_updateTimer->stop();
        saveCache();
    }
}

void AnalysisBrowser::saveCache()
{
    if (m_engineId.isEmpty() || m_history.isEmpty() || !Services::isActive())
        return;
    const Analysis newest = m_history.last();
    // A line no deeper than the remembered one is not stored: with depth 24 cached, a new 24 is
    // skipped and a 25 is saved.
    if (!m_cached.isEmpty() && m_cached.depth() >= newest.depth())
        return;
    if (AnalysisCache *cache = Services::analysisCache())
        cache->add(m_engineId, m_history.position(), newest);
}

void AnalysisBrowser::readCache(const Board &board)
{
    m_cached = Analysis();
    AnalysisCache *cache = Services::analysisCache();
    if (m_engineId.isEmpty() || !cache)
        return;
    m_cached = cache->cached(m_engineId, board, 0);
    if (m_cached.isEmpty())
        return;
    // updateView() shows the formatted text of this line, so it is formatted here against its own
    // board.
    m_cached.format(board, Analysis::StandardFormat, 0);
    if (isCacheRelevant())
        updateBestMove(m_cached);
}

// The cached line counts as long as it is strictly deeper than the engine's first line. With 30
// cached, it is shown at depth 29 and goes at 30, when the engine's own best move is proposed
// instead.
bool AnalysisBrowser::isCacheRelevant() const
{
    return !m_cached.isEmpty() && m_cached.depth() > m_history.line(0).depth();
}

Analysis AnalysisBrowser::analysis(int line, int ply) const
{
    Analysis found;
    if (line == 0)
        found = m_cached;
    else if (m_mode > OnlyEvaluation || line < 0)
        return {};
    else if (isModeLineBased(m_mode))
        found = line <= m_history.lineCount() ? m_history.line(line - 1) : Analysis();
    else
        found = line <= m_history.historyCount() ? m_history.history(line - 1) : Analysis();
    if (ply < 0 || ply >= found.variation().size())
        return found;
    return found.truncated(ply);
}

// The time reported with the newest line plus the time since that line arrived, so the value goes
// on growing between two lines.
qint64 AnalysisBrowser::analysisTime() const
{
    if (m_history.isEmpty())
        return 0;
    return m_history.last().timeElapsed() + m_lineClock.elapsed();
}

QString AnalysisBrowser::suggestedMoves() const
{
    QList<Move> moves;
    if (isModeLineBased(m_mode)) {
        for (int i = 0; i < m_history.lineCount(); ++i) {
            const Move move = m_history.line(i).move();
            if (move.isLegal())
                moves.append(move);
        }
    } else {
        for (int i = 0; i < m_history.historyCount(); ++i) {
            const Analysis entry = m_history.history(i);
            if (entry.depth() > 10 && entry.move().isLegal())
                moves.append(entry.move());
        }
        // The same move tends to recur from depth to depth. std::unique drops neighbours only, so
        // sorting comes first; the order by depth is lost.
        std::sort(moves.begin(), moves.end(), [](Move a, Move b) { return (a.getMove() & 0x7FFF) < (b.getMove() & 0x7FFF); });
        moves.erase(std::unique(moves.begin(), moves.end()), moves.end());
    }
    QStringList texts;
    for (Move move : moves)
        texts.append(move.toAlgebraic());
    return texts.join(QLatin1Char(' '));
}

// Fewer than one line counts as one. With a line height of 18, a frame of 1 and a margin of 4,
// three lines need 3 * 18 + 2 * (1 + 4) = 64 pixels.
int AnalysisBrowser::heightForLines(int lines) const
{
    return std::max(1, lines) * lineHeight() + 2 * (frameWidth() + int(document()->documentMargin()));
}

void AnalysisBrowser::setVisibleLines(int lines)
{
    if (lines == m_visibleLines)
        return;
    m_visibleLines = lines;
    emit linesChanged(lines);
}

QSize AnalysisBrowser::sizeHint() const
{
    return {50, heightForLines(m_visibleLines)};
}

void AnalysisBrowser::configure()
{
    AbstractAnalysisBrowser::configure();
    preview()->configure();
    m_history.configure();
    m_dirty = true;
    // The style may have changed the line height, so the count is reset: the next rebuild then
    // emits linesChanged() even if it shows as many lines as before.
    m_visibleLines = 0;
    updateView();
}

void AnalysisBrowser::pendingUpdateView()
{
    QElapsedTimer &last = lastRebuild();
    // If another view finished 5 ms ago, which is under the gap of 15, this one tries again after
    // 25 ms.
    if (last.isValid() && last.elapsed() < rebuildGap) {
        m_updateTimer->start(rebuildDelay);
        return;
    }
    updateStatistics();
    if (m_dirty)
        updateView();
    else
        updateStatisticsView();
    // Started after the work, so the gap is measured from the end of a rebuild and not from its
    // beginning.
    last.start();
}

// Joins the engine's statistics with the resources text. It runs when the timer ends, so a new
// resources text appears with the next timed update.
void AnalysisBrowser::updateStatistics()
{
    if (m_rawStatistics.isEmpty())
        return;
    m_statistics = m_rawStatistics;
    if (!m_resources.isEmpty())
        m_statistics += QStringLiteral(", ") + m_resources;
}

void AnalysisBrowser::updateStatisticsView()
{
    if (!isStatisticsVisible(m_mode))
        return;
    // Without a statistics line on show, the first line is an engine line: it must stay.
    if (!m_statisticsShown) {
        updateView();
        return;
    }
    // Edits the text in place instead of parsing the whole page again. The statistics are expected
    // on the first line, or on the second below a message, which therefore has to fit on one line.
    // insertText() takes plain text, so nothing is escaped here, unlike in updateView().
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::Start);
    if (!extraHtml().isEmpty())
        cursor.movePosition(QTextCursor::Down);
    cursor.select(QTextCursor::LineUnderCursor);
    cursor.insertText(m_statistics);
}

// The order matters: updateStatisticsView() relies on the message coming first and the statistics
// right after it.
void AnalysisBrowser::updateView()
{
    QStringList lines;
    if (!extraHtml().isEmpty())
        lines.append(extraHtml());
    const bool statistics = isStatisticsVisible(m_mode) && !m_statistics.isEmpty();
    if (statistics)
        lines.append(m_statistics.toHtmlEscaped());
    if (!m_tablebase.isEmpty())
        lines.append(m_tablebase);
    if (isCacheRelevant())
        lines.append(QStringLiteral("<b>%1:</b> %2").arg(tr("Cached"), m_cached.formattedText()));
    if (m_mode <= OnlyEvaluation)
        lines.append(m_history.format(m_mode));
    // With nothing to show, the former text stays and m_dirty keeps its value.
    if (lines.isEmpty())
        return;
    QScrollBar *scroll = verticalScrollBar();
    // Read before setText() replaces the document. At 40 of 100, with the new maximum at 130, the
    // view ends up at 70.
    const int value = scroll->value();
    const int maximum = scroll->maximum();
    setText(lines.join(QStringLiteral("<br>")));
    m_statisticsShown = statistics;
    setContextMenuPolicy(Qt::ActionsContextMenu);
    setVisibleLines(int(lines.size()));
    // The view keeps its distance from the bottom; one at the top stays there.
    if (value > 0)
        scroll->setValue(value + scroll->maximum() - maximum);
    m_dirty = false;
}

// The priority grows with the depth: a line of depth 20 is proposed with 1020.
void AnalysisBrowser::updateBestMove(const Analysis &line)
{
    emit bestMoveChanged(line.move(), line.depth() + 1000);
}

// A pv link is resolved to its line, cut at the clicked move. Any other link, such as the
// "restart" of the engine's crash message, is passed on as text for the panel to interpret.
void AnalysisBrowser::notifyOnClick(const QUrl &url)
{
    const QString text = url.toString();
    if (text.section(QLatin1Char(':'), 0, 0) == QLatin1String("pv")) {
        const auto [line, ply] = linePly(text);
        emit analysisClicked(analysis(line, ply));
    } else {
        emit urlClicked(text);
    }
}

void AnalysisBrowser::copyBest()
{
    const QString text = m_history.text(m_mode, AnalysisHistory::BestLine);
    if (text.isEmpty())
        return;
    QApplication::clipboard()->setText(text);
    Notification::message(tr("Best line copied to clipboard"), this);
}

void AnalysisBrowser::copyAll()
{
    const QString text = m_history.text(m_mode, AnalysisHistory::AllLines);
    if (text.isEmpty())
        return;
    QApplication::clipboard()->setText(m_statistics + QLatin1Char('\n') + text);
    Notification::message(tr("All lines copied to clipboard"), this);
}

void AnalysisBrowser::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && preview()->isVisible()) {
        // The line up to the move the preview shows goes into the game; the focus stays here.
        const Analysis chosen = preview()->analysis();
        // Hides the board directly, since hidePreview() would hand the borrowed focus back.
        preview()->hide();
        emit analysisClicked(chosen);
        return;
    }
    AbstractAnalysisBrowser::keyPressEvent(event);
}

/*
 * Keeps the evaluation chart in step with the main line of the tab's game. A modification reaches
 * updateGame(), which redraws the values it can keep and starts a timer; when that runs out,
 * analyzeGame() sends the moves to the helper, and analyzed() turns the answer into numbers for
 * setEvaluations(), which rebuilds the entries and the chart. The stored entries are also what
 * commonPlyCount() compares the next change with.
 */
#include "evaluationexplorer.h"

#include <configuration.h>
#include <evaluationwidget.h>
#include <helperrequest.h>
#include <pgncomment.h>
#include <services.h>
#include <titlebar.h>
#include <zereztab.h>

#include <QTimer>

namespace {

const FontAwesomeIcon MenuIcon = FontAwesomeIcon(0xF0C9);

QStringList levelTexts()
{
    QStringList texts;
    for (const int level : EvaluationExplorer::levels())
        texts << QString::number(level);
    return texts;
}

} // namespace

EvaluationExplorer::EvaluationExplorer(ZerezTab *tab)
    : AbstractExplorer(tab)
    , m_timer(new QTimer(this))
    , m_request(new HelperRequest(this))
    , m_chart(new EvaluationWidget(this))
    , m_game(&tab->game())
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(500);

    titleBar()->setWindowTitle(tr("Evaluation"));
    const int level = Services::configuration()->value(Configuration::evaluationRating).toInt();
    // A stored level that is not in the list gives index -1, raised to 0, the 2000 entry.
    titleBar()->addMenuButton(MenuIcon, tr("Elo level of evaluation"), levelTexts(),
        std::max(0, int(levels().indexOf(level))), 1000);

    setFocusPolicy(Qt::NoFocus);
    setWidget(m_chart);
    setMinimumHeight(titleBar()->height() + 60);

    connect(m_chart, &EvaluationWidget::clicked, this,
        [this](int node) { emit actionRequested(Action(ActionKey::MoveTo, node)); });
    connect(tab, &ZerezTab::positionChanged, this, &EvaluationExplorer::updatePosition);
    connect(tab, &ZerezTab::gameModified, this, &EvaluationExplorer::updateGame);
    connect(this, &AbstractExplorer::actionRequested, tab, &ZerezTab::handleAction);
    connect(m_timer, &QTimer::timeout, this, &EvaluationExplorer::analyzeGame);
    connect(m_request, &HelperRequest::received, this, &EvaluationExplorer::analyzed);
    updateGame();
}

const QList<int> &EvaluationExplorer::levels()
{
    static const QList<int> list {2000, 2200, 2400, 2600, 2800};
    return list;
}

QSize EvaluationExplorer::sizeHint() const
{
    return QSize(width(), 200);
}

bool EvaluationExplorer::isWaiting() const
{
    return m_timer->isActive();
}

quint64 EvaluationExplorer::startKey() const
{
    return m_game->startingPosition().storedKey();
}

void EvaluationExplorer::updatePosition()
{
    // Inside a variation the chart gets NoNode, as its entries follow the main line.
    m_chart->setCurrent(m_game->isMainline(m_game->current()) ? m_game->current() : Game::NoNode);
}

void EvaluationExplorer::updateGame()
{
    const QString text = m_game->uciGameString(m_game->lastMove(), Game::NullMoveAsMove);
    // A modification that leaves the main line's text alone ends here, without a new query.
    if (text == m_gameText)
        return;
    m_gameText = text;
    if (m_game->plyCount() == 0) {
        m_timer->stop();
        m_request->reset();
        m_chart->setStatus(EvaluationWidget::NoMoves);
        return;
    }
    m_request->reset();
    m_chart->setCurrent(m_game->current());
    // Counted before m_startKey is overwritten, since the count compares the old key with the
    // game's present one.
    const int common = commonPlyCount();
    m_startKey = startKey();
    // Old values survive only a change at the end. With 11 entries for 10 plies, one added move
    // gives common 11, the entry count, and only the new position is Unknown; a different tenth
    // move gives 10, the ply count. A change at ply 5 gives 5, which is neither, and the chart is
    // emptied.
    if (common == 0 || (common != m_evaluations.size() && common != m_game->plyCount())) {
        m_chart->setStatus(EvaluationWidget::Empty);
    } else {
        QList<int> values;
        for (int i = 0; i <= m_game->plyCount(); ++i)
            values << (i < common ? m_evaluations.at(i).evaluation() : Unknown);
        setEvaluations(values);
    }
    m_timer->start();
}

int EvaluationExplorer::commonPlyCount() const
{
    // The same moves from another starting position have nothing in common.
    if (m_startKey != startKey())
        return 0;
    const int n = std::min(int(m_evaluations.size()), m_game->plyCount());
    if (n <= 0)
        return n;
    int common = 0;
    unsigned short node = m_game->start();
    while (common < n && node != Game::NoNode && m_evaluations.at(common).move() == m_game->move(node)) {
        ++common;
        node = m_game->nextMove(node);
    }
    return common;
}

void EvaluationExplorer::analyzeGame()
{
    // A level change comes here directly, so a pending timeout is cancelled to avoid a second
    // query.
    m_timer->stop();
    const int level = Services::configuration()->value(Configuration::evaluationRating).toInt();
    m_request->query(HelperRequest::GameEvaluation, QStringLiteral("elo %1 %2").arg(level).arg(m_gameText));
    m_chart->setStatus(EvaluationWidget::Analyzing);
}

void EvaluationExplorer::analyzed(const QList<QString> &lines)
{
    QList<int> values;
    values.reserve(lines.size());
    for (const QString &line : lines) {
        bool ok = false;
        // The value is the third field from the end: "a b 35 c d" gives 35. A line without a
        // number there counts as 0, which keeps one value per line.
        const int value = line.section(QLatin1Char(' '), -3, -3).toInt(&ok);
        values << (ok ? value : 0);
    }
    setEvaluations(values);
}

void EvaluationExplorer::setEvaluations(const QList<int> &values)
{
    // One value per position is needed, the start included: 10 plies take 11 values. A list of
    // another length is dropped and the old entries stay.
    if (values.size() != m_game->plyCount() + 1)
        return;
    m_evaluations.clear();
    Board board = m_game->startingPosition();
    unsigned short node = m_game->start();
    for (int k = 0; node != Game::NoNode && k < values.size(); ++k) {
        const int value = values.at(k);
        const Move move = m_game->move(node);
        // The label needs the board before the move, so the move is played only further down.
        const QString label = k == 0 ? tr("Starting position") : board.moveToFullSan(move);
        const QString evaluation = value == Unknown ? QStringLiteral("???") : PgnComment::evalutionText(value);
        Evaluation entry;
        entry.setId(node);
        entry.setMove(move);
        entry.setEvaluation(value == Unknown ? 0 : value);
        entry.setLabel(QStringLiteral("%1: %2").arg(label, evaluation));
        m_evaluations << entry;
        if (k > 0)
            board.doMove(move);
        node = m_game->nextMove(node);
    }
    const Board start = m_game->startingPosition();
    // The second argument counts the half-moves before the start: move 12 with Black to move gives
    // 2 * 11 + 1 = 23.
    m_chart->setEvaluations(m_evaluations, 2 * (start.moveNumber - 1) + (start.sideToMove() == Black ? 1 : 0));
}

void EvaluationExplorer::titlebarMenuClicked(FontAwesomeIcon icon, int index)
{
    if (icon != MenuIcon || index < 0 || index >= levels().size())
        return;
    // Stored first, because analyzeGame() reads the level back from the configuration.
    Services::configuration()->setValue(Configuration::evaluationRating, levels().at(index));
    m_chart->setStatus(EvaluationWidget::Empty);
    analyzeGame();
}

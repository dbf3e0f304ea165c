/*
 * Runs a guessing game over the moves of one side in a tab's game. updateGame lists the nodes
 * where that side is to move, makeMove compares the user's move with the game's next one, and
 * updateStatus turns the counts into text. The bar's two values are the score itself, right and
 * wrong; with m_total and m_nodes they tell which node is due for a first attempt. Moves within
 * the game are refused by queryChangePosition unless m_changeAllowed has been set.
 */
#include "puzzleexplorer.h"

#include <zereztab.h>

#include <barwidget.h>
#include <game.h>
#include <titlebar.h>

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr FontAwesomeIcon IconSkip = FontAwesomeIcon(0xF04E);
constexpr FontAwesomeIcon IconWhite = FontAwesomeIcon(0xF10C);
constexpr FontAwesomeIcon IconBlack = FontAwesomeIcon(0xF111);
constexpr FontAwesomeIcon IconRestart = FontAwesomeIcon(0xF021);

} // namespace

PuzzleExplorer::PuzzleExplorer(ZerezTab *tab, const QString &settings)
    : AbstractExplorer(tab)
    , m_game(&tab->game())
    , m_bar(new BarWidget)
    , m_status(new QLabel)
{
    titleBar()->setWindowTitle(tr("Guess the move"));
    titleBar()->addButton(IconSkip, tr("Skip a move"), 1000);
    titleBar()->addToggleButton(IconBlack, IconWhite, tr("Color to play"), 1000, false);
    titleBar()->addButton(IconRestart, tr("Restart current game"), 1000);
    m_bar->addSection(QColor(0xa4, 0xd7, 0xa4), 0);
    m_bar->addSection(QColor(0xd7, 0x82, 0x82), 0);

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->addWidget(m_bar);
    layout->addWidget(m_status);
    setWidget(content);
    setMaximumHeight(sizeHint().height());

    connect(tab, &ZerezTab::gameModified, this, &PuzzleExplorer::updateGame);
    connect(tab, &ZerezTab::moveMade, this, &PuzzleExplorer::makeMove);
    connect(this, &AbstractExplorer::actionRequested, tab, &ZerezTab::handleAction);

    // The node list must exist before the settings are read, as restoreConfiguration adds the
    // saved score to its size.
    updateGame();
    settingsFromText(settings);
}

int PuzzleExplorer::correct() const
{
    return m_bar->value(0);
}

int PuzzleExplorer::wrong() const
{
    return m_bar->value(1);
}

int PuzzleExplorer::guessed() const
{
    return correct() + wrong();
}

unsigned short PuzzleExplorer::expectedNode() const
{
    // Guesses and skips both advance the index, a skip by lowering m_total. With 10 nodes, 2
    // guesses and 1 skip it is 10 - 9 + 2 = 3. After a restore m_total contains the saved guesses,
    // which cancel out, and the index is 0.
    const qsizetype index = m_nodes.size() - m_total + guessed();
    return index >= 0 && index < m_nodes.size() ? m_nodes[index] : Game::NoNode;
}

// A first guess, right or wrong, raises guessed() and so moves expectedNode on. After a wrong one
// the game still stands at the old node, and further tries there no longer count.
bool PuzzleExplorer::isFirstAttempt() const
{
    return expectedNode() == m_game->current();
}

quint64 PuzzleExplorer::startKey() const
{
    const Board start = m_game->startingPosition();
    return (start.getKey() & ~quint64(1)) | quint64(start.sideToMove() == Black ? 1 : 0);
}

// Collects every second node from the current one up to the line's end. If nodes 0 to 5 follow
// each other and 5 ends the line, the result is 0, 2, 4; at the end of a line it is empty.
QList<unsigned short> PuzzleExplorer::gameMoves() const
{
    QList<unsigned short> nodes;
    bool take = true;
    for (unsigned short node = m_game->current(); !m_game->atLineEnd(node); node = m_game->nextMove(node)) {
        if (take)
            nodes.append(node);
        take = !take;
    }
    return nodes;
}

void PuzzleExplorer::updateGame()
{
    m_color = m_game->position().sideToMove();
    titleBar()->setButtonVisible(m_color == Black ? IconBlack : IconWhite, true);
    const quint64 key = startKey();
    const QList<unsigned short> nodes = gameMoves();
    // A modification that leaves the start and the nodes ahead unchanged keeps the score.
    if (key == m_startKey && nodes == m_nodes)
        return;
    m_startKey = key;
    m_nodes = nodes;
    m_bar->clearValues();
    m_total = int(m_nodes.size());
    updateStatus();
    emit actionRequested(Action(ActionKey::FlipBoard, m_color == Black ? 1 : 0));
}

void PuzzleExplorer::makeMove(const Move &move)
{
    if (m_game->atLineEnd()) {
        emit actionRequested(Action(ActionKey::Notify, tr("This game is finished.")));
        return;
    }
    // Read before the bar changes, since changeValue raises guessed() and with it moves the
    // expected node.
    const bool first = isFirstAttempt();
    const Move answer = m_game->move(m_game->nextMove());
    if (move == answer) {
        // Set before the request goes out, so that the position change it asks for can pass
        // queryChangePosition.
        m_changeAllowed = true;
        if (first)
            m_bar->changeValue(0, 1);
        emit actionRequested(Action(ActionKey::ShowTheNextPuzzle, 1));
        if (isFinished())
            emit actionRequested(Action(ActionKey::Notify, tr("This game is finished.")));
    } else {
        if (first)
            m_bar->changeValue(1, 1);
        emit actionRequested(Action(ActionKey::RetryCurrentPuzzle, move.toInt()));
    }
    updateStatus();
}

bool PuzzleExplorer::queryChangePosition(ChangeScope scope)
{
    if (scope == ChangeGame)
        return true;
    // One change of move per right guess or skip.
    const bool allowed = m_changeAllowed;
    m_changeAllowed = false;
    return allowed;
}

void PuzzleExplorer::restart()
{
    m_bar->clearValues();
    m_total = int(m_nodes.size());
    updateStatus();
}

void PuzzleExplorer::switchSides()
{
    if (isFinished())
        return;
    emit actionRequested(Action(ActionKey::ShowTheNextPuzzle, 0));
    updateGame();
}

void PuzzleExplorer::titlebarButtonClicked(FontAwesomeIcon icon)
{
    switch (int(icon)) {
    case IconRestart:
        // The jump back is the panel's own: let it pass the guard against browsing ahead.
        m_changeAllowed = true;
        emit actionRequested(Action(ActionKey::MoveTo, 0));
        // Withdraws the permit in case the jump did not use it up, or the user could browse one
        // move ahead.
        m_changeAllowed = false;
        updateGame();
        // updateGame returns early when the nodes are unchanged, so the score and the skips are
        // cleared here in either case.
        restart();
        break;
    case IconSkip:
        m_changeAllowed = true;
        // After a wrong guess the move is already in the score, so skipping it then must leave
        // m_total alone.
        if (isFirstAttempt())
            --m_total;
        emit actionRequested(Action(ActionKey::GoToTheNextPuzzleMove));
        updateStatus();
        break;
    case IconWhite:
    case IconBlack:
        switchSides();
        break;
    default:
        AbstractExplorer::titlebarButtonClicked(icon);
        break;
    }
}

void PuzzleExplorer::updateStatus()
{
    m_bar->setTotal(m_total);
    const int done = guessed();
    titleBar()->setWindowTitle(tr("Guess the move (move %1/%2)").arg(done).arg(m_total));
    titleBar()->update();
    if (done > 0) {
        // Integer division rounds down: 2 of 3 shows 66%. The check above keeps done from being
        // zero here.
        const QString score = tr("You got %1/%2 correct (%3%)").arg(correct()).arg(done).arg(correct() * 100 / done);
        m_status->setText(done < m_total ? score : tr("This game is finished.") + QLatin1Char(' ') + score);
    } else {
        m_status->setText(m_nodes.isEmpty() ? tr("No moves to guess") : tr("Guess the move"));
    }
}

QString PuzzleExplorer::status() const
{
    return m_status->text();
}

void PuzzleExplorer::saveConfiguration(TextConfiguration &config) const
{
    if (correct() != 0)
        config.setValue(QStringLiteral("correct"), correct());
    if (wrong() != 0)
        config.setValue(QStringLiteral("wrong"), wrong());
}

void PuzzleExplorer::restoreConfiguration(const TextConfiguration &config)
{
    m_bar->setValue(0, config.value(QStringLiteral("correct"), 0).toInt());
    m_bar->setValue(1, config.value(QStringLiteral("wrong"), 0).toInt());
    // The saved guesses are added because m_nodes starts at the current position: 3 right, 1 wrong
    // and 6 nodes ahead give move 4 of 10.
    m_total = int(m_nodes.size()) + correct() + wrong();
    updateStatus();
}

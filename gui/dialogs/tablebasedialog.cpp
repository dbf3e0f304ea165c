/*
 * Shows a position together with the moves an online tablebase knows for it, written as a small
 * game whose variations are those moves. Navigation, moves on the board and clicks in the notation
 * end in setPosition(), which shows the position, records it in m_history and sends a query. The
 * answer reaches tablebaseUpdated(), which fills the game and, for a won position, asks for the
 * best line that bestLineUpdated() appends. Answers arrive later, so both handlers first check
 * that they still belong to the position shown.
 */
#include "tablebasedialog.h"

#include <configuration.h>
#include <configurationmapper.h>
#include <game.h>
#include <gameboardview.h>
#include <services.h>
#include <shortcutmap.h>
#include <tablebasequery.h>
#include <zerezbrowser.h>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QShortcut>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The notation's room: less without the column view and with a small game font.
constexpr int notationWidth = 500;
// Taken off once for each condition that holds, so the minimum width is 500, 400 or 300.
constexpr int narrowerNotation = 100;
constexpr int largeGameFont = 19;

} // namespace

// The queries are children of the dialog, but the game is not and is deleted in the destructor.
TablebaseDialog::TablebaseDialog(QWidget *parent)
    : Dialog(parent)
    , m_query(new TablebaseQuery(this))
    , m_lineQuery(new TablebaseLineQuery(this))
    , m_game(new Game)
{
    setObjectName(QStringLiteral("TablebaseDialog"));
    resize(822, 421);
    setWindowTitle(tr("Online tablebase results"));
    // The dialog asks at once; the queries' delay is for panels that follow a game.
    m_query->setTimeout(0);
    m_lineQuery->setTimeout(0);

    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    m_boardView = new GameBoardView(this);
    m_boardView->setObjectName(QStringLiteral("boardView"));
    m_boardView->setMinimumWidth(250);
    m_boardView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_boardView->configure();
    left->addWidget(m_boardView, 1);
    auto *buttons = new QDialogButtonBox(Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    // Each button's icon name serves as its object name too.
    const struct
    {
        const char *icon;
        void (TablebaseDialog::*slot)();
    } tools[] = {{"game_start", &TablebaseDialog::start}, {"game_previous", &TablebaseDialog::back},
        {"game_next", &TablebaseDialog::forward}, {"game_end", &TablebaseDialog::end}};
    for (const auto &tool : tools) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(tool.icon));
        button->setIcon(QIcon(QStringLiteral(":images/%1.png").arg(QLatin1String(tool.icon))));
        button->setIconSize(QSize(32, 32));
        buttons->addButton(button, QDialogButtonBox::ActionRole);
        connect(button, &QToolButton::clicked, this, tool.slot);
    }
    left->addWidget(buttons);
    layout->addLayout(left, 1);

    m_zerezView = new ZerezBrowser(this);
    m_zerezView->setObjectName(QStringLiteral("zerezView"));
    m_zerezView->setContextMenuPolicy(Qt::NoContextMenu);
    m_zerezView->setGame(m_game);
    AbstractConfiguration *settings = Services::configuration();
    int width = notationWidth;
    if (!settings->boolValue(Configuration::gameViewColumnView))
        width -= narrowerNotation;
    if (settings->intValue(Configuration::advancedGameFontSize) < largeGameFont)
        width -= narrowerNotation;
    m_zerezView->setMinimumWidth(width);
    layout->addWidget(m_zerezView, 1);

    auto *backKey = new QShortcut(QKeySequence(Qt::Key_Left), this);
    connect(backKey, &QShortcut::activated, this, &TablebaseDialog::back);
    auto *forwardKey = new QShortcut(QKeySequence(Qt::Key_Right), this);
    connect(forwardKey, &QShortcut::activated, this, &TablebaseDialog::forward);
    // The notation takes the arrow keys itself while it has the focus, as requests.
    connect(m_zerezView, &ZerezBrowser::actionRequested, this, [this](const Action &action) {
        if (action.key() == ActionKey::MoveBackward)
            back();
        else if (action.key() == ActionKey::MoveForward || action.key() == ActionKey::MoveForwardWithPopup)
            forward();
    });
    // The application's key for flipping the board; its default outside the application.
    const ShortcutMap defaults;
    // The local default map is only needed until the shortcut has been created, so it may end with
    // the constructor.
    const ShortcutMap *shortcuts = ShortcutMap::application() ? ShortcutMap::application() : &defaults;
    // There may be no shortcut for this action, so the result is tested.
    if (QShortcut *flip = shortcuts->create(ActionKey::FlipBoard, this))
        connect(flip, &QShortcut::activated, m_boardView, &BoardView::flip);

    connect(m_boardView, &BoardView::positionChanged, this, &TablebaseDialog::onPositionChanged);
    connect(m_boardView, &GameBoardView::moveMade, this, &TablebaseDialog::makeMove);
    connect(m_zerezView, &QTextBrowser::anchorClicked, this, &TablebaseDialog::moveClicked);
    connect(m_query, &OnlineQuery::updated, this, &TablebaseDialog::tablebaseUpdated);
    connect(m_lineQuery, &OnlineQuery::updated, this, &TablebaseDialog::bestLineUpdated);

    new ConfigurationMapper(this);
}

// Child widgets are destroyed after this body has run, so the notation outlives the game and has
// to let go of it first.
TablebaseDialog::~TablebaseDialog()
{
    // The notation must not draw a game that is gone.
    m_zerezView->setGame(nullptr);
    delete m_game;
}

bool TablebaseDialog::isSamePosition(const Board &a, const Board &b)
{
    return a.getKey() == b.getKey() && a.sideToMove() == b.sideToMove();
}

void TablebaseDialog::onPositionChanged(const Board &position)
{
    // Ignores the change that setPosition() itself causes through setBoard(); without the flag the
    // two would call each other.
    if (!m_showing)
        setPosition(position);
}

// The position joins the history only if it differs from the last entry. back() and start() depend
// on this: they shorten the history and then show its last entry, which must not be added again.
void TablebaseDialog::setPosition(const Board &position)
{
    if (m_history.isEmpty() || !isSamePosition(m_history.last(), position))
        m_history.append(position);
    m_showing = true;
    m_boardView->setBoard(position);
    m_showing = false;
    m_game->setStartingBoard(position);
    // Until the answer comes the game has no result, and the notation is redrawn without waiting
    // for it.
    m_game->setResult(ResultUnknown);
    m_zerezView->updateGame();
    // A finished game has no moves to ask about.
    if (!position.isEndOfGame())
        m_query->query(position);
}

void TablebaseDialog::setFlipped(bool flipped)
{
    m_boardView->setFlipped(flipped);
}

// Rebuilds the game from the answer: the first usable move becomes the main line and later ones
// become variations, each with its evaluation as comment.
void TablebaseDialog::tablebaseUpdated()
{
    const Tablebase *tablebase = m_query->tablebase();
    const Board position = m_boardView->board();
    // An answer for a position the user has left.
    if (!isSamePosition(tablebase->position(), position))
        return;
    m_game->setStartingBoard(position);
    const Result best = tablebase->bestResult();
    m_game->setResult(best);
    const bool bestWins = best == WhiteWins || best == BlackWins;
    for (int i = 0; i < tablebase->moveCount(); ++i) {
        const Move move = tablebase->move(i);
        if (!move.isLegal())
            continue;
        // Each move is an alternative from the starting position, so the cursor returns there
        // before the next one is added.
        m_game->goToStart();
        const unsigned short node = m_game->atEnd() ? m_game->addMove(move) : m_game->addVariation(move);
        if (node == Game::NoNode)
            continue;
        m_game->setComment(node, tablebase->moveEvaluation(i));
        const Result result = tablebase->result(i);
        // Marks a move by how far its result lies from the best: a difference of 1 between the
        // numeric results gives PoorMove, a larger one VeryPoorMove. In a won position, moves
        // whose score equals that of move 0 get GoodMove. An unknown result gets no mark.
        Nag nag = NullNag;
        if (result != ResultUnknown && result != best)
            nag = std::abs(int(result) - int(best)) == 1 ? PoorMove : VeryPoorMove;
        else if (result == best && bestWins && tablebase->score(i) == tablebase->score(0))
            nag = GoodMove;
        if (nag != NullNag)
            m_game->addNag(node, nag);
    }
    m_game->goToStart();
    m_zerezView->updateGame();
    // A best line is requested only when one side wins; for other results the moves stand alone.
    if (bestWins)
        m_lineQuery->query(tablebase->position());
}

// Extends the main line's first move with the rest of the winning line. The move must still be the
// end of its line, so an answer that comes twice is not appended twice.
void TablebaseDialog::bestLineUpdated()
{
    const QList<Move> line = m_lineQuery->moves();
    const unsigned short first = m_game->nextMove(0);
    // A line for another position, or one that begins with another move than the best one.
    if (first == Game::NoNode || line.isEmpty() || !isSamePosition(m_lineQuery->position(), m_game->startingPosition())
        || m_game->move(first).from() != line.first().from() || m_game->move(first).to() != line.first().to()
        || !m_game->atLineEnd(first))
        return;
    // Appending moves the game's cursor, so its place is kept and restored below.
    const unsigned short current = m_game->current();
    m_game->goToNode(first);
    // Starts at 1 because the line's first move is already in the game: a line of five moves adds
    // four. A refused move ends the loop and the earlier ones stay.
    for (int i = 1; i < line.size(); ++i) {
        if (m_game->addMove(line.at(i)) == Game::NoNode)
            break;
    }
    m_game->goToNode(current);
    m_zerezView->updateGame();
}

// Plays the main line's next move, which needs an answer to have arrived; before that the game is
// at its end and nothing happens.
void TablebaseDialog::forward()
{
    if (m_game->atEnd())
        return;
    const Move move = m_game->move(m_game->nextMove());
    setPosition(m_game->position().after(move));
}

void TablebaseDialog::back()
{
    // The first position stays: it is the way back to where the dialog began.
    if (m_history.size() < 2)
        return;
    // With the history A, B, C this drops C and shows B. C is not kept, so forward() follows the
    // tablebase's move and not the one taken back.
    m_history.removeLast();
    setPosition(m_history.last());
}

void TablebaseDialog::start()
{
    if (m_history.size() < 2)
        return;
    // Keeps only the first position, so the steps since then are forgotten.
    m_history.resize(1);
    setPosition(m_history.first());
}

void TablebaseDialog::end()
{
    if (m_game->atEnd())
        return;
    Board position = m_game->position();
    // Enters each position of the line in the history, so that back() returns move by move. A line
    // of five moves adds five entries, and the setPosition() below finds the last one already
    // there.
    for (unsigned short node = m_game->nextMove(); node != Game::NoNode; node = m_game->nextMove(node)) {
        position = position.after(m_game->move(node));
        m_history.append(position);
    }
    setPosition(position);
}

// Takes the view's board as the position before the move.
void TablebaseDialog::makeMove(Move move)
{
    setPosition(m_boardView->board().after(move));
}

void TablebaseDialog::moveClicked(const QUrl &url)
{
    if (url.scheme() != QLatin1String("move"))
        return;
    bool number = false;
    const uint value = url.path().toUInt(&number);
    // Node numbers are 16 bits wide, so larger values are refused before the conversion: 65537
    // would otherwise turn into node 1. A path that is no number or names no move leads to node 0,
    // the start.
    const unsigned short node = number && value < 65536 && m_game->hasMove(value) ? value : 0;
    m_game->goToNode(node);
    // The chosen position enters the history as a single step, however deep in the line it lies.
    setPosition(m_game->position());
}

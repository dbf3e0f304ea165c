/*
 * Joins a set-up board and a column of pieces into an editor with a history. Each position that
 * the board view reports through positionChanged is added to a list, and undo and redo only move
 * an index through that list and show the entry again. Clearing and pasting go through setBoard,
 * so they are recorded in the same way as an edit with the mouse. The shortcuts are made in the
 * constructor, so a lookup has to be installed before the editor is built.
 */
#include "setupboardwidget.h"

#include "pieceswidget.h"
#include "setupboardview.h"

#include <eboarddiscovery.h>
#include <notification.h>

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>

namespace {

SetupBoardWidget::ShortcutLookup &lookup()
{
    // Made at the first call, so it is ready whatever the order in which static objects start.
    static SetupBoardWidget::ShortcutLookup function;
    return function;
}

} // namespace

void SetupBoardWidget::setShortcutLookup(ShortcutLookup function)
{
    lookup() = std::move(function);
}

QKeySequence SetupBoardWidget::shortcut(ActionKey key)
{
    // An installed lookup decides alone: an empty answer means no shortcut, not the platform's
    // key.
    if (lookup())
        return lookup()(key);
    switch (key) {
    case ActionKey(4):
        return QKeySequence(QKeySequence::Copy);
    case ActionKey(77):
        return QKeySequence(QKeySequence::Paste);
    case ActionKey(124):
        return QKeySequence(QKeySequence::Undo);
    case ActionKey(111):
        return QKeySequence(QKeySequence::Redo);
    default:
        return QKeySequence();
    }
}

SetupBoardWidget::SetupBoardWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SetupBoardWidget"));
    resize(684, 463);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_boardView = new SetupBoardView(this);
    m_boardView->setObjectName(QStringLiteral("boardView"));
    QSizePolicy boardPolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    boardPolicy.setHorizontalStretch(8);
    boardPolicy.setVerticalStretch(1);
    m_boardView->setSizePolicy(boardPolicy);
    layout->addWidget(m_boardView);

    m_piecesWidget = new PiecesWidget(this);
    m_piecesWidget->setObjectName(QStringLiteral("pieceWidget"));
    QSizePolicy piecesPolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Expanding);
    piecesPolicy.setHorizontalStretch(1);
    piecesPolicy.setVerticalStretch(1);
    m_piecesWidget->setSizePolicy(piecesPolicy);
    m_piecesWidget->setOrientation(Qt::Vertical);
    layout->addWidget(m_piecesWidget);

    connect(m_piecesWidget, &PiecesWidget::pieceDragged, m_boardView, &SetupBoardView::setDefaultPiece);
    // Connected after the view has set its own starting position, so that position is not in the
    // history: the list starts empty, and the first reported change becomes entry 0.
    connect(m_boardView, &BoardView::positionChanged, this, &SetupBoardWidget::addUndoStep);
    connect(m_boardView, &SetupBoardView::warning, this,
            [this](const QString &message) { Notification::message(message, this); });

    // Copy, Copy position, Paste, Flip board, Undo, Redo.
    addShortcut(ActionKey(4), &SetupBoardWidget::copyFen);
    // Without a lookup, keys 2 and 1 give empty sequences and get no shortcut.
    addShortcut(ActionKey(2), &SetupBoardWidget::copyFen);
    addShortcut(ActionKey(77), &SetupBoardWidget::pasteFen);
    if (const QKeySequence keys = shortcut(ActionKey(1)); !keys.isEmpty()) {
        // Made here and not by addShortcut, which takes only slots of this class; flip belongs to
        // the board view.
        auto *flip = new QShortcut(keys, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(flip, &QShortcut::activated, m_boardView, &BoardView::flip);
    }
    addShortcut(ActionKey(124), &SetupBoardWidget::undo);
    addShortcut(ActionKey(111), &SetupBoardWidget::redo);
}

void SetupBoardWidget::addShortcut(ActionKey key, void (SetupBoardWidget::*slot)())
{
    const QKeySequence keys = shortcut(key);
    if (keys.isEmpty())
        return;
    // Active only while the focus is in this editor or one of its children, so the keys stay free
    // for the rest of the window.
    auto *created = new QShortcut(keys, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(created, &QShortcut::activated, this, slot);
}

Board SetupBoardWidget::board() const
{
    return m_boardView->board();
}

void SetupBoardWidget::setBoard(const Board &board)
{
    m_boardView->setBoard(board);
}

void SetupBoardWidget::setResetPosition(const Board &board)
{
    m_resetPosition = board;
}

void SetupBoardWidget::addUndoStep()
{
    // restore shows an old position, which signals a change too; recording it would cut off the
    // redo steps.
    if (m_restoring)
        return;
    // A change after an undo drops the steps that could be redone: with 5 entries and index 2,
    // entries 3 and 4 go, and the new position becomes entry 3.
    if (m_current < int(m_undo.size()) - 1)
        m_undo.erase(m_undo.begin() + m_current + 1, m_undo.end());
    m_undo.append(board());
    m_current = int(m_undo.size()) - 1;
}

void SetupBoardWidget::restore(int index)
{
    // The flag has to be up during setBoard, as positionChanged reaches addUndoStep inside that
    // call. It also keeps the list from changing while one of its entries is being shown.
    m_restoring = true;
    m_current = index;
    m_boardView->setBoard(m_undo.at(index));
    m_restoring = false;
}

void SetupBoardWidget::undo()
{
    // Entry 0 is the oldest; an empty history also has index 0 and stops here.
    if (m_current < 1)
        return;
    restore(m_current - 1);
}

void SetupBoardWidget::redo()
{
    if (m_current >= int(m_undo.size()) - 1)
        return;
    restore(m_current + 1);
}

void SetupBoardWidget::reset()
{
    const Board empty;
    // A reset position equal to a new Board counts as not set. Then the first recorded position
    // comes back, and the later entries stay open to redo. A reset position that was set is shown
    // as a normal change and becomes a new step.
    if (m_resetPosition.getKey() != empty.getKey() || m_resetPosition.sideToMove() != empty.sideToMove()) {
        setBoard(m_resetPosition);
        return;
    }
    if (!m_undo.isEmpty())
        restore(0);
}

void SetupBoardWidget::clear()
{
    setBoard(Board());
}

QString SetupBoardWidget::status() const
{
    Board copy = board();
    switch (copy.validate()) {
    case Board::NoWhiteKing:
        return tr("No white king");
    case Board::NoBlackKing:
        return tr("No black king");
    case Board::DoubleCheck:
        return tr("Both kings are in check");
    case Board::OppositeCheck:
        return tr("Side to move has opponent in check already");
    case Board::TooManyWhitePawns:
        return tr("White has too many pawns");
    case Board::TooManyBlackPawns:
        return tr("Black has too many pawns");
    case Board::TooManyWhiteKnights:
        return tr("White has too many knights");
    case Board::TooManyBlackKnights:
        return tr("Black has too many knights");
    case Board::TooManyWhiteBishops:
        return tr("White has too many bishops");
    case Board::TooManyBlackBishops:
        return tr("Black has too many bishops");
    case Board::TooManyWhiteRooks:
        return tr("White has too many rooks");
    case Board::TooManyBlackRooks:
        return tr("Black has too many rooks");
    case Board::TooManyWhiteQueens:
        return tr("White has too many queens");
    case Board::TooManyBlackQueens:
        return tr("Black has too many queens");
    case Board::PawnsOnBackRank:
        return tr("There are pawns on the first or eighth rank");
    case Board::TooManyKings:
        return tr("Too many kings");
    case Board::TooManyWhitePieces:
        return tr("Too many white pieces");
    case Board::TooManyBlackPieces:
        return tr("Too many black pieces");
    case Board::BadCastlingRights:
        //: Impossible castling is enabled
        return tr("Bad castling rights");
    case Board::BadEnPassant:
        return tr("En passant square is not correct");
    case Board::MultiCheck:
        //: Incorrect position warning
        return tr("King in check more than twice");
    // Results without a text of their own, a legal position among them, give an empty string.
    default:
        return QString();
    }
}

void SetupBoardWidget::copyFen()
{
    QApplication::clipboard()->setText(board().toFen());
}

namespace {

// The most characters of a pasted text that the invalid-FEN notice shows.
constexpr qsizetype ShownPasteLength = 100;

} // namespace

void SetupBoardWidget::pasteFen()
{
    const QString text = QApplication::clipboard()->text().trimmed();
    // Parsed into a board of its own, so a text that fails leaves the shown position alone.
    Board pasted;
    if (pasted.fromFen(text)) {
        setBoard(pasted);
        return;
    }
    // The notice shows at most 100 characters of the paste: of 150, the first 99 and an ellipsis.
    // The cut comes before the escaping, since cutting escaped text could leave half an entity at
    // the end.
    QString message;
    if (text.contains(QStringLiteral("[Result \""))) {
        message = tr("There is a whole game in the clipboard. Use %1 to copy current position.")
                      .arg(shortcut(ActionKey(4)).toString(QKeySequence::NativeText));
    } else if (!text.isEmpty()) {
        // The text is shown as rich text: markup in it stays text. A long paste is shown by
        // its start, which holds any FEN.
        const QString shown = text.size() > ShownPasteLength ? text.left(ShownPasteLength - 1) + QChar(0x2026) : text;
        //: %1 will be replaced by FEN position
        message = tr("Text in clipboard does not represent valid FEN:<br><i>%1</i>").arg(shown.toHtmlEscaped());
    } else {
        message = tr("There is no text in clipboard.");
    }
    Notification::message(message, this);
}

void SetupBoardWidget::configurePasteMenu(QPushButton *button)
{
    // The button is the parent and so deletes the menu; setMenu alone takes no ownership.
    auto *menu = new QMenu(button);
    menu->addAction(tr("Empty board"), this, &SetupBoardWidget::clear);
    menu->addAction(tr("Starting position"), this, [this] { setBoard(Board::p_standardBoard); });
    menu->addAction(tr("Current game"), this, &SetupBoardWidget::reset);
    // Whether the entry exists is decided once, when the menu is built. Its action asks for the
    // instance again, since it may be gone by the time of the click.
    if (EboardDiscovery *eboard = EboardDiscovery::instance(); eboard && eboard->isConnected()) {
        menu->addAction(tr("Position from eboard"), this, [this] {
            if (EboardDiscovery *manager = EboardDiscovery::instance())
                setBoard(manager->position());
        });
    }
    menu->addAction(tr("Paste from clipboard"), this, &SetupBoardWidget::pasteFen);
    button->setMenu(menu);
    button->setText(tr("Select position"));
}

/*
 * Displays a game as HTML and turns input into requests. configure() picks the writer by the
 * column setting, updateGame() replaces the text with the writer's output, and showMove() then
 * puts the cursor on the current move. Node numbers travel inside the link targets, which moveAt()
 * reads back for double clicks and the context menu. The game is held by a plain pointer and may
 * be null, in which case nothing is written and no menu opens.
 */
#include "zerezbrowser.h"

#include "editmenu.h"

#include <configuration.h>
#include <formatnotation.h>
#include <game.h>
#include <services.h>

#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>

ZerezBrowser::ZerezBrowser(QWidget *parent)
    : TextBrowser(parent)
    , m_editMenu(new EditMenu(static_cast<QWidget *>(this)))
{
    // Targets such as "move:12" are no documents, so the browser must not try to load them.
    setOpenLinks(false);
    setTabChangesFocus(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Creates the writer, which is null until here; with no game set yet, no text is written.
    configure();
    connect(this, &QWidget::customContextMenuRequested, this, &ZerezBrowser::showContextMenu);
    connect(m_editMenu, &EditMenu::actionRequested, this, &ZerezBrowser::actionRequested);
}

void ZerezBrowser::configure()
{
    AbstractConfiguration *settings = Services::configuration();
    m_variationPopup = settings->value(Configuration::boardShowVariations).toBool();
    const bool columns = settings->value(Configuration::gameViewColumnView).toBool();
    // A writer of the right kind is kept and only rereads its settings. A change of layout deletes
    // it, so a pointer obtained from writer() must not be kept across this call.
    if (m_writer && columns == m_columnView) {
        m_writer->configure();
    } else {
        m_columnView = columns;
        delete m_writer;
        m_writer = columns ? new FormatColumnNotation(this) : new FormatNotation(this);
    }
    updateGame();
}

void ZerezBrowser::updateGame()
{
    if (!m_game)
        return;
    // setHtml() resets the view to the top. The position is restored first, and showMove() has the
    // last word on what is visible.
    const int scroll = verticalScrollBar()->value();
    setHtml(m_writer->saveMoves(*m_game));
    verticalScrollBar()->setValue(scroll);
    showMove(m_game->current());
}

void ZerezBrowser::showMove(int node)
{
    if (node != 0) {
        selectAnchor(QStringLiteral("move:%1").arg(node));
    } else {
        QTextCursor cursor = textCursor();
        cursor.movePosition(QTextCursor::Start);
        setTextCursor(cursor);
    }
    // The open menu's entries would refer to the move that was current before.
    if (m_editMenu->menu()->isVisible())
        m_editMenu->menu()->close();
}

QRect ZerezBrowser::moveCoordinates() const
{
    // The text cursor, placed by showMove(), gives the height and the vertical position in
    // viewport coordinates; left edge and width come from the whole widget, frame included.
    const QRect line = cursorRect();
    const QPoint topLeft = viewport()->mapToGlobal(QPoint(0, line.top()));
    return QRect(QPoint(mapToGlobal(QPoint(0, 0)).x(), topLeft.y()), QSize(width(), line.height()));
}

unsigned short ZerezBrowser::moveAt(const QPoint &point) const
{
    const QString anchor = anchorAt(point);
    if (anchor.isEmpty())
        return 0xFFFF;
    // "move:12" and "cmt:12" both give 12; a target without a valid number gives 0.
    return static_cast<unsigned short>(anchor.section(QLatin1Char(':'), 1).toUInt());
}

void ZerezBrowser::keyPressEvent(QKeyEvent *event)
{
    // Other modifiers are dropped, so that arrows on the keypad count as plain keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool plain = modifiers == Qt::NoModifier;
    const int key = event->key();
    // The order of the tests matters: Up leaves a variation before it can mean five moves back,
    // and keys with modifiers are sorted out before the plain ones. Ctrl+Right does the opposite
    // of the popup setting.
    ActionKey command = ActionKey::None;
    if (key == Qt::Key_Up && plain && m_game && !m_game->isMainline())
        command = ActionKey::ExitVariation;
    else if (key == Qt::Key_Right && plain)
        command = m_variationPopup ? ActionKey::MoveForwardWithPopup : ActionKey::MoveForward;
    else if (key == Qt::Key_Right && (modifiers & Qt::ControlModifier))
        command = m_variationPopup ? ActionKey::MoveForward : ActionKey::MoveForwardWithPopup;
    else if (key == Qt::Key_Left && (modifiers & Qt::ControlModifier))
        command = ActionKey::ExitVariation;
    else if (!plain)
        command = ActionKey::None;
    else if (key == Qt::Key_Up)
        command = ActionKey::Move5MovesBackward;
    else if (key == Qt::Key_Down)
        command = ActionKey::Move5MovesForward;
    else if (key == Qt::Key_Left)
        command = ActionKey::MoveBackward;
    else if (key == Qt::Key_Home)
        command = ActionKey::MoveToTheStartOfTheGame;
    else if (key == Qt::Key_End)
        command = ActionKey::MoveToTheEndOfTheGame;
    if (command == ActionKey::None) {
        event->ignore();
        return;
    }
    event->accept();
    emit actionRequested(Action(command));
}

void ZerezBrowser::mouseReleaseEvent(QMouseEvent *event)
{
    const QString anchor = anchorAt(event->position().toPoint());
    // The base class is skipped for a link, since QTextBrowser reports link clicks on release as
    // well.
    if (event->button() == Qt::LeftButton && !anchor.isEmpty()) {
        emit anchorClicked(QUrl(anchor));
        return;
    }
    TextBrowser::mouseReleaseEvent(event);
}

void ZerezBrowser::mouseDoubleClickEvent(QMouseEvent *event)
{
    const unsigned short node = moveAt(event->position().toPoint());
    if (node != 0xFFFF)
        emit actionRequested(Action(ActionKey::EditComment, node));
}

bool ZerezBrowser::focusNextPrevChild(bool next)
{
    // Tab leaves the browser instead of stepping from link to link.
    return QWidget::focusNextPrevChild(next);
}

void ZerezBrowser::showContextMenu(const QPoint &point)
{
    if (!m_game)
        return;
    // The entries are set up before the menu opens; off a link they receive 0xFFFF as the node.
    m_editMenu->updateActions(*m_game, moveAt(point));
    // A scroll area reports the point in its viewport's coordinates.
    m_editMenu->menu()->popup(viewport()->mapToGlobal(point));
}

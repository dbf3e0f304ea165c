/*
 * Turns changes of position on a tab into searches and shows their results as table rows.
 * updatePosition searches the first position at once; for later ones it empties the table and
 * starts a timer, whose timeout takes the tab's position and calls startSearch, which a subclass
 * supplies. Results come back through setMoves or showError. m_position is the board last
 * searched, and bestMove and rowClicked fill in the undo data of their moves from it.
 */
#include "movetableexplorer.h"

#include "moveitemdelegate.h"

#include <movedatatablemodel.h>
#include <resultitemdelegate.h>
#include <tableview.h>
#include <textitemdelegate.h>
#include <titlebar.h>
#include <zereztab.h>

#include <QHeaderView>
#include <QTimer>

MoveTableExplorer::MoveTableExplorer(ZerezTab *tab)
    : AbstractExplorer(tab)
    , m_view(new TableView)
    , m_model(new MoveDataTableModel(this))
    , m_delegate(nullptr)
    , m_timer(new QTimer(this))
{
    m_view->setModel(m_model);
    m_view->setSortingEnabled(true);
    m_view->setShowGrid(false);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setTabKeyNavigation(false);
    m_view->verticalHeader()->hide();
    m_view->sortByColumn(GamesSection, Qt::DescendingOrder);
    // One sample text per Section value, in the order of the enum: 12 900 000 for games, 2999 for
    // rating, -2999 for performance. A new section needs a sample at its place.
    m_view->setColumnSizes(QStringLiteral("22...Raxe8+!?,12 900 000,*,2999,-2999,2002,100.0%"));
    m_view->setOptionalColumns({PerformanceSection, YearSection, RatingSection, PlaySection, GamesSection,
        ResultsSection});

    m_view->setItemDelegate(new TextItemDelegate(this));
    m_delegate = new MoveItemDelegate(this);
    m_view->setItemDelegateForColumn(MoveSection, m_delegate);
    m_view->setItemDelegateForColumn(ResultsSection, new ResultItemDelegate(this));
    connect(m_view, &QAbstractItemView::clicked, this, &MoveTableExplorer::rowClicked);
    setWidget(m_view);

    m_timer->setSingleShot(true);
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, &MoveTableExplorer::searchTriggered);

    setFocusPolicy(Qt::NoFocus);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    setMinimumHeight(heightForRows(1));

    if (tab) {
        connect(tab, &ZerezTab::positionChanged, this, &MoveTableExplorer::updatePosition);
        connect(this, &AbstractExplorer::actionRequested, tab, &ZerezTab::handleAction);
    }
}

bool MoveTableExplorer::hasPosition() const
{
    static const Board empty;
    return m_position.getKey() != empty.getKey() || m_position.sideToMove() != empty.sideToMove();
}

bool MoveTableExplorer::isPositionPending() const
{
    return m_timer->isActive();
}

void MoveTableExplorer::setDelay(int milliseconds)
{
    m_timer->setInterval(milliseconds);
}

void MoveTableExplorer::toggleSection(Section section, bool visible)
{
    m_view->setColumnHidden(section, !visible);
}

Move MoveTableExplorer::move(const QModelIndex &index) const
{
    return m_model->move(index);
}

Move MoveTableExplorer::bestMove() const
{
    Move best = m_model->bestMove();
    if (best.isLegal())
        m_position.fillUndo(best);
    return best;
}

int MoveTableExplorer::heightForRows(int rows) const
{
    // Zero rows count as one, so a message row has room. With a header of 25, rows of 20 and a
    // title bar of 22, four rows need 25 + 80 + 22 + 2 = 129 pixels.
    return m_view->horizontalHeader()->height() + std::max(1, rows) * m_view->verticalHeader()->defaultSectionSize()
        + titleBar()->height() + 2;
}

QSize MoveTableExplorer::sizeHint() const
{
    return QSize(width(), heightForRows(4));
}

void MoveTableExplorer::configure()
{
    m_delegate->configure();
    m_view->viewport()->update();
}

void MoveTableExplorer::updatePosition()
{
    if (!hasPosition()) {
        m_position = tab()->position();
        startSearch();
        return;
    }
    // Until the search of the new position the table is empty, without a message.
    m_view->clearSpans();
    m_model->setMoves(MoveDataList());
    // Starting a running timer begins the wait anew: with the 50 ms interval, changes at 0, 20 and
    // 40 ms lead to one search at 90 ms.
    m_timer->start();
}

void MoveTableExplorer::searchTriggered()
{
    m_position = tab()->position();
    startSearch();
}

void MoveTableExplorer::setMoves(const MoveDataList &moves)
{
    if (!moves.isEmpty()) {
        // A message row spans the columns; without this the first move would be stretched over
        // them too.
        m_view->clearSpans();
        m_model->setMoves(moves);
        // moveQuality is 0 in this base class, which keeps bestMoveChanged silent unless a
        // subclass overrides it.
        if (const int quality = moveQuality(); quality != 0)
            emit bestMoveChanged(bestMove(), quality, explorerId());
        return;
    }
    if (m_emptyMessage.isEmpty())
        return;
    m_view->setSpan(0, 0, 1, m_model->columnCount());
    m_model->setMessage(m_emptyMessage, Qt::gray);
}

void MoveTableExplorer::showError(const QString &text)
{
    m_view->setSpan(0, 0, 1, m_model->columnCount());
    m_model->setMessage(text, Qt::red);
}

void MoveTableExplorer::setEmptyMessage(const QString &text, bool force)
{
    if (text == m_emptyMessage && !force)
        return;
    m_emptyMessage = text;
    // With moves on show the new text waits for the next empty result; force puts a non-empty
    // message in their place now.
    if (m_model->hasMoves() && !force)
        return;
    setMoves(MoveDataList());
}

void MoveTableExplorer::rowClicked(const QModelIndex &index)
{
    Move move = m_model->move(index);
    if (!move.isLegal())
        return;
    // The undo data comes from the board the rows were searched for, so it is filled in before the
    // move leaves for the tab.
    m_position.fillUndo(move);
    emit actionRequested(Action(ActionKey::MoveWasUpdated, move.toInt()));
}

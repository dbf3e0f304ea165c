/*
 * Lets the user tick which moves of a position are to be analyzed, in a list or by playing them on
 * the board. The setMoves method shows the position, clears the list and queries the helper; its
 * answer reaches merits later, which adds one checkable row per move. Every change of ticks leads
 * to checkMoves, which allows OK only while something is ticked. The caller reads the choice with
 * moves(), where an empty string stands for all moves, just as it does when passed to setMoves.
 */
#include "selectmovesdialog.h"

#include <configurationmapper.h>
#include <gameboardview.h>
#include <helperrequest.h>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

SelectMovesDialog::SelectMovesDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("SelectMovesDialog"));
    resize(588, 499);
    setWindowTitle(tr("Select moves to analyze"));

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    m_boardView = new GameBoardView(this);
    m_boardView->setObjectName(QStringLiteral("boardView"));
    m_boardView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_boardView->configure();
    row->addWidget(m_boardView, 1);
    m_moveList = new QListWidget(this);
    m_moveList->setObjectName(QStringLiteral("moveList"));
    m_moveList->setMaximumWidth(120);
    row->addWidget(m_moveList);
    layout->addLayout(row);

    // Reset and RestoreDefaults are borrowed for their role: a click on them emits neither
    // accepted nor rejected, so the dialog stays open while ticks are set or cleared.
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Reset
            | QDialogButtonBox::RestoreDefaults,
        Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    QPushButton *includeAll = m_buttonBox->button(QDialogButtonBox::Reset);
    includeAll->setText(tr("Include all"));
    QPushButton *excludeAll = m_buttonBox->button(QDialogButtonBox::RestoreDefaults);
    excludeAll->setText(tr("Exclude all"));

    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &SelectMovesDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &SelectMovesDialog::reject);
    connect(includeAll, &QPushButton::clicked, this, &SelectMovesDialog::enableAll);
    connect(excludeAll, &QPushButton::clicked, this, &SelectMovesDialog::disableAll);
    connect(m_moveList, &QListWidget::itemChanged, this, &SelectMovesDialog::checkMoves);
    connect(m_boardView, &GameBoardView::moveMade, this, &SelectMovesDialog::onMove);

    new ConfigurationMapper(this);
    // The list is still empty at this point, so this disables OK.
    checkMoves();
}

// Expects the preselected moves separated by spaces; repeated spaces and duplicates do no harm, as
// empty parts are skipped and the rest goes into a set. The board has to be set before the query
// because merits reads it back from the view to interpret the answer.
void SelectMovesDialog::setMoves(const Board &board, const QString &moves)
{
    m_boardView->setBoard(board);
    const QStringList pieces = moves.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    m_preselected = QSet<QString>(pieces.begin(), pieces.end());
    // A new request per position: an answer still on its way for the last one is dropped with it.
    delete m_request;
    m_request = new HelperRequest(this);
    connect(m_request, &HelperRequest::received, this, &SelectMovesDialog::merits);
    m_moveList->clear();
    // Clearing the list emits no itemChanged, so OK has to be brought up to date by hand.
    checkMoves();
    m_request->query(HelperRequest::MoveMerits, board);
}

void SelectMovesDialog::setFlipped(bool flipped)
{
    m_boardView->setFlipped(flipped);
}

void SelectMovesDialog::merits(const QList<QString> &lines)
{
    const Board board = m_boardView->board();
    const MeritList list = HelperResponse::merits(lines, board);
    // Each new row would otherwise emit itemChanged and recount the whole list. Only the list
    // widget's own signals are blocked, and the call at the end does the count once.
    const QSignalBlocker blocker(m_moveList);
    for (const MeritList::Evaluation &entry : list.entries()) {
        const QString coordinates = entry.move.toAlgebraic();
        auto *item = new QListWidgetItem(board.moveToFullSan(entry.move), m_moveList);
        // The row displays the readable notation, while the coordinates kept here are the key that
        // onMove and moves() work with.
        item->setData(Qt::UserRole, coordinates);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // No preselection means everything is ticked. With two moves preselected out of twenty,
        // just those two rows are.
        const bool checked = m_preselected.isEmpty() || m_preselected.contains(coordinates);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    // Without a tick (a preselection the helper did not list) OK waits for the user's choice.
    checkMoves();
}

void SelectMovesDialog::setAllChecked(bool checked)
{
    {
        // The inner block ends the signal blocking before checkMoves runs, so the ticks are
        // counted once instead of after every row.
        const QSignalBlocker blocker(m_moveList);
        for (int row = 0; row < m_moveList->count(); ++row)
            m_moveList->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    checkMoves();
}

void SelectMovesDialog::enableAll()
{
    setAllChecked(true);
}

void SelectMovesDialog::disableAll()
{
    setAllChecked(false);
}

int SelectMovesDialog::countChecked() const
{
    int count = 0;
    for (int row = 0; row < m_moveList->count(); ++row)
        count += m_moveList->item(row)->checkState() == Qt::Checked;
    return count;
}

void SelectMovesDialog::checkMoves()
{
    // Until the helper's moves are here nothing can be chosen: OK would stand for all moves.
    m_buttonBox->button(QDialogButtonBox::Ok)->setEnabled(countChecked() > 0);
}

// A plain move ticks its row, Shift unticks it, and Control leaves it as the only ticked one.
// Control is tested first, so it wins when both keys are held. A move that has no row is ignored,
// as happens while the helper's answer is still pending.
void SelectMovesDialog::onMove(Move move, Qt::KeyboardModifiers modifiers)
{
    const QString coordinates = move.toAlgebraic();
    QListWidgetItem *found = nullptr;
    for (int row = 0; row < m_moveList->count() && !found; ++row) {
        if (m_moveList->item(row)->data(Qt::UserRole).toString() == coordinates)
            found = m_moveList->item(row);
    }
    if (!found)
        return;
    if (modifiers & Qt::ControlModifier) {
        // Unticks every row first; in the other order the chosen move would lose its tick again.
        disableAll();
        found->setCheckState(Qt::Checked);
    } else if (modifiers & Qt::ShiftModifier) {
        found->setCheckState(Qt::Unchecked);
    } else {
        found->setCheckState(Qt::Checked);
    }
    checkMoves();
}

// Three ticks out of twenty give three coordinates joined by spaces; all twenty give an empty
// string. No ticks at all would also give an empty string and so read as "all moves", which is why
// OK must stay disabled in that state.
QString SelectMovesDialog::moves() const
{
    QStringList ticked;
    for (int row = 0; row < m_moveList->count(); ++row) {
        if (m_moveList->item(row)->checkState() == Qt::Checked)
            ticked.append(m_moveList->item(row)->data(Qt::UserRole).toString());
    }
    if (ticked.size() == m_moveList->count())
        return QString();
    return ticked.join(QLatin1Char(' '));
}

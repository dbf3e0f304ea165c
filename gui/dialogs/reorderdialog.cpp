/*
 * Shows the lines that leave one branch point as rows of a list and carries each row move over to
 * the game. Row 0 stands for the main continuation and row n for variation n - 1. A drag arrives
 * through the model's rowsMoved signal and a button click through moveRow; both end in reordered,
 * which reads the list in its new order, changes the game and emits updated. The list must
 * therefore already be rearranged when reordered runs.
 */
#include "reorderdialog.h"

#include "dialogplacementpolicy.h"
#include "variationlistwidget.h"

#include <game.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

ReorderDialog::ReorderDialog(Game *game, QWidget *parent)
    : Dialog(parent)
    , m_game(game)
{
    setObjectName(QStringLiteral("ReorderDialog"));
    resize(189, 138);
    setWindowTitle(tr("Reorder variations"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_list = new VariationListWidget(this);
    m_list->setObjectName(QStringLiteral("movesWidget"));
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    layout->addWidget(m_list);
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &ReorderDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &ReorderDialog::reject);
    // Only the first moved row and the destination are passed on. Qt counts that destination
    // before the row is taken out, which is the convention reordered expects.
    connect(m_list->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex &, int from, int, const QModelIndex &, int to) { reordered(from, to); });

    // The reset role makes a click emit neither accepted nor rejected, so the dialog stays open
    // while rows are moved.
    QPushButton *up = m_buttonBox->addButton(QString(), QDialogButtonBox::ResetRole);
    up->setObjectName(QStringLiteral("upButton"));
    up->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    QPushButton *down = m_buttonBox->addButton(QString(), QDialogButtonBox::ResetRole);
    down->setObjectName(QStringLiteral("downButton"));
    down->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    connect(up, &QPushButton::clicked, this, &ReorderDialog::moveUp);
    connect(down, &QPushButton::clicked, this, &ReorderDialog::moveDown);
    new DialogPlacementPolicy(this, DialogPlacementPolicy::PreferAbove);

    const unsigned short line = m_game->lineStart();
    const unsigned short branch = m_game->previousMove(line);
    m_list->setGame(*m_game, branch);
    const int index = int(m_game->variations(branch).indexOf(line));
    // An index of -1 means the current line is not among the variations, so row 0 is selected.
    // Variation 0 sits in row 1, hence the + 1.
    m_list->setCurrentRow(index < 0 ? 0 : index + 1);
    // Comes last, so that the size hint takes in the filled list and all the buttons.
    setFixedHeight(sizeHint().height());
}

// Yields 0 when the row does not exist.
unsigned short ReorderDialog::moveAt(int row) const
{
    const QListWidgetItem *item = m_list->item(row);
    return item ? (unsigned short)item->data(VariationListWidget::NodeRole).toUInt() : 0;
}

void ReorderDialog::moveUp()
{
    const int row = m_list->currentRow();
    if (row <= 0)
        return;
    moveRow(row, row - 1);
}

void ReorderDialog::moveDown()
{
    const int row = m_list->currentRow();
    // Without a selection the current row is -1. The last row has nowhere to go, and in an empty
    // list both tests hold.
    if (row < 0 || row >= m_list->count() - 1)
        return;
    moveRow(row, row + 1);
}

void ReorderDialog::moveRow(int from, int to)
{
    // Taking out and inserting emits no rowsMoved, so reordered has to be called by hand below.
    // The argument is evaluated first, which makes the destination the final row.
    m_list->insertItem(to, m_list->takeItem(from));
    m_list->setCurrentRow(to);
    reordered(from, to);
}

void ReorderDialog::reordered(int from, int to)
{
    // Dragging row 0 to before row 3 gives target 2, as the rows above close up. A button move
    // from row 1 to row 2 gives target 1: reordered then places the line that moved up, which
    // leads to the same order.
    const int target = to > from ? to - 1 : to;
    // The line now in the first row becomes the main continuation, the old one the first
    // variation: that settles a move to the top, and a move of the main continuation to
    // the second row.
    if (target == 0 || from == 0)
        m_game->promoteVariation(moveAt(0));
    // Row 2 corresponds to variation index 1, hence target - 1. A main continuation dragged to row
    // 2 needs both steps: first the new main line is promoted, then the old one is put in its
    // place.
    if (target > 0 && !(from == 0 && target == 1))
        m_game->reorderVariation(moveAt(target), target - 1);
    m_list->updateLabels();
    emit updated();
}

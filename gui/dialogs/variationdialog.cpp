/*
 * Lists the moves that can follow the game's current node and reports the user's pick as an
 * action. Keys caught by the event filter and double clicks both end in setCurrent, which emits
 * the signal and closes the dialog.
 */
#include "variationdialog.h"

#include "dialogplacementpolicy.h"
#include "variationlistwidget.h"

#include <game.h>

#include <QKeyEvent>
#include <QVBoxLayout>

VariationDialog::VariationDialog(Game *game, QWidget *parent)
    : Dialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_game(game)
{
    setObjectName(QStringLiteral("VariationDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(139, 74);
    setWindowTitle(tr("Select move"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("mainLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_list = new VariationListWidget(this);
    m_list->setObjectName(QStringLiteral("movesWidget"));
    layout->addWidget(m_list);
    // A double click chooses its row as Return does.
    connect(m_list, &VariationListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { setCurrent(m_list->row(item)); });
    new DialogPlacementPolicy(this, DialogPlacementPolicy::PreferAbove);
    m_list->setGame(*m_game, VariationListWidget::CurrentNode);
    m_list->installEventFilter(this);
    // Fixed only after setGame has filled the list, because the size hint is read just once here.
    setFixedHeight(sizeHint().height());
}

// Row 0 is the main line, so variation indexes lie one below their rows: row 2, labelled B, sends
// index 1. The range test also takes the -1 that an empty list gives as its current row.
void VariationDialog::setCurrent(int row)
{
    if (row < 0 || row >= m_list->count())
        return;
    m_list->setCurrentRow(row);
    if (row == 0)
        emit actionRequested(Action(ActionKey::MoveForward));
    else
        emit actionRequested(Action(ActionKey::EnterVariation, row - 1));
    close();
}

unsigned short VariationDialog::current() const
{
    const QListWidgetItem *item = m_list->currentItem();
    return item ? (unsigned short)item->data(VariationListWidget::NodeRole).toUInt() : 0;
}

// The visibility test keeps a deactivation that arrives once the dialog is hidden from closing it
// again.
bool VariationDialog::event(QEvent *event)
{
    // A click elsewhere ends the pop-up.
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        close();
    return Dialog::event(event);
}

bool VariationDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const int code = key->key();
        // Digits are row numbers, while letters follow the labels: 0 is the main line, and 1 and A
        // both give row 1. A repeating Right is ignored, so holding the key down does not choose a
        // row.
        if (code >= Qt::Key_0 && code <= Qt::Key_9)
            setCurrent(code - Qt::Key_0);
        else if (code >= Qt::Key_A && code <= Qt::Key_Z)
            setCurrent(code - Qt::Key_A + 1);
        else if (code == Qt::Key_Left)
            close();
        else if ((code == Qt::Key_Right && !key->isAutoRepeat()) || code == Qt::Key_Return || code == Qt::Key_Enter)
            setCurrent(m_list->currentRow());
    }
    // Never consumed: the list also moves its current row with Up and Down.
    return Dialog::eventFilter(watched, event);
}

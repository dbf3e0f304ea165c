/*
 * Shows a stored list of player ratings in a read-only table and lets the user delete entries. The
 * constructor builds the widgets and then loads the list, so table row n and list entry n stand
 * for the same player. Removal deletes the same index from both to keep that match, and accept()
 * writes the list back before the dialog closes.
 */
#include "ratedplayerdialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

RatedPlayerDialog::RatedPlayerDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("RatedPlayerDialog"));
    setWindowTitle(tr("Rated users"));
    resize(429, 300);
    m_table = new QTableWidget(0, 4, this);
    m_table->setObjectName(QStringLiteral("playerTableWidget"));
    m_table->setHorizontalHeaderLabels({tr("User"), tr("Rating"), tr("Games"), tr("Result")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    // Equal minimum, maximum and default sizes pin each row to the height of one line of text.
    const int line = m_table->fontMetrics().lineSpacing();
    m_table->verticalHeader()->setMinimumSectionSize(line);
    m_table->verticalHeader()->setMaximumSectionSize(line);
    m_table->verticalHeader()->setDefaultSectionSize(line);
    QHeaderView *header = m_table->horizontalHeader();
    header->setDefaultSectionSize(100);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < 4; ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Reset, this);
    // Reset has neither the accept nor the reject role, so a click leaves the dialog open and
    // needs its own connection.
    QPushButton *remove = buttons->button(QDialogButtonBox::Reset);
    remove->setText(tr("Remove user"));
    connect(remove, &QPushButton::clicked, this, &RatedPlayerDialog::removeUser);
    connect(buttons, &QDialogButtonBox::accepted, this, &RatedPlayerDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &RatedPlayerDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    restoreSettings();
}

void RatedPlayerDialog::restoreSettings()
{
    m_list.restore();
    m_table->setRowCount(int(m_list.size()));
    for (int row = 0; row < m_list.size(); ++row) {
        const PlayerRating &player = m_list.at(row);
        setPlayerText(row, 0, player.name());
        setPlayerText(row, 1, player.rating());
        setPlayerText(row, 2, player.games());
        // A player without games gets an empty cell instead of a percentage of nothing.
        setPlayerText(row, 3, player.games() > 0 ? QStringLiteral("%1% (%2)").arg(player.percentage()).arg(player.results()) : QString());
    }
}

void RatedPlayerDialog::setPlayerText(int row, int column, const QVariant &value)
{
    auto *item = new QTableWidgetItem(value.toString());
    if (column > 0)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_table->setItem(row, column, item);
}

void RatedPlayerDialog::removeUser()
{
    // The row is -1 when no cell is current. It is read once, before removeRow() can move the
    // current cell, so both removals hit the same player.
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_list.size())
        return;
    m_table->removeRow(row);
    m_list.removeAt(row);
}

QString RatedPlayerDialog::selectedName() const
{
    const int row = m_table->currentRow();
    // With no current row the caller gets an empty string.
    const QTableWidgetItem *item = row >= 0 ? m_table->item(row, 0) : nullptr;
    return item ? item->text() : QString();
}

void RatedPlayerDialog::accept()
{
    m_list.save();
    Dialog::accept();
}

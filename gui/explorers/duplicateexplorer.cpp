#include "duplicateexplorer.h"

#include <titlebar.h>

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

DuplicateExplorer::DuplicateExplorer(ZerezTab *tab, const DuplicateList &list)
    : AbstractExplorer(tab)
    , m_list(list)
{
    setObjectName(QStringLiteral("DuplicateExplorer"));
    titleBar()->setWindowTitle(tr("Duplicates"));
    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QTreeWidget(body);
    m_view->setRootIsDecorated(false);
    m_view->setHeaderLabels({tr("Original"), tr("Duplicate")});
    layout->addWidget(m_view);
    auto *buttons = new QHBoxLayout;
    m_rejectButton = new QPushButton(tr("Keep duplicate"), body);
    m_swapButton = new QPushButton(tr("Swap"), body);
    buttons->addWidget(m_rejectButton);
    buttons->addWidget(m_swapButton);
    buttons->addStretch();
    layout->addLayout(buttons);
    setWidget(body);
    connect(m_rejectButton, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_swapButton, &QPushButton::clicked, this, [this] { swap(); });
    connect(m_view, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        const int game = item->data(1, Qt::UserRole).toInt();
        emit actionRequested(Action(ActionKey::LoadGameByNumberInternal, game));
    });
    fill();
}

void DuplicateExplorer::fill()
{
    m_view->clear();
    for (const DuplicateGame &pair : std::as_const(m_list)) {
        auto *item = new QTreeWidgetItem(m_view, {QString::number(pair.original), QString::number(pair.duplicate)});
        item->setData(0, Qt::UserRole, pair.original);
        item->setData(1, Qt::UserRole, pair.duplicate);
    }
    setCurrentGame(m_current);
}

int DuplicateExplorer::rowOf(int game) const
{
    for (int row = 0; row < m_list.size(); ++row)
        if (m_list.at(row).original == game || m_list.at(row).duplicate == game)
            return row;
    return -1;
}

void DuplicateExplorer::setCurrentGame(int game)
{
    m_current = game;
    const int row = rowOf(game);
    if (row >= 0)
        m_view->setCurrentItem(m_view->topLevelItem(row));
    m_rejectButton->setEnabled(row >= 0);
    m_swapButton->setEnabled(row >= 0);
}

void DuplicateExplorer::reject(int duplicate)
{
    if (duplicate == 0) {
        const int row = rowOf(m_current);
        if (row < 0)
            return;
        duplicate = m_list.at(row).duplicate;
    }
    if (!m_list.rejectDuplicate(duplicate))
        return;
    fill();
    emit rejected(duplicate);
}

void DuplicateExplorer::swap(int game)
{
    const int row = rowOf(game == 0 ? m_current : game);
    if (row < 0)
        return;
    const DuplicateGame pair = m_list.at(row);
    m_list.swap(pair.original);
    fill();
    emit swapped(pair.duplicate, pair.original);
}

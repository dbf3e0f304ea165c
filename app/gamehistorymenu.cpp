#include "gamehistorymenu.h"

#include "gamehistory.h"

#include <action.h>

GameHistoryMenu::GameHistoryMenu(QWidget *parent)
    : QMenu(parent)
{
    QAction *none = addAction(tr("[No games]"));
    none->setEnabled(false);
    for (int i = 0; i < maxItems; ++i)
        addAction(QString())->setVisible(false);
    addSeparator();
    QAction *clear = addAction(tr("Clear history"));
    clear->setData(Action(ActionKey::ClearSearchHistory).toVariant());
}

void GameHistoryMenu::updateMenu(const GameHistory *history)
{
    if (!history)
        return;
    const QList<QAction *> entries = actions();
    const auto &items = history->items();
    for (int p = 1; p <= maxItems; ++p) {
        QAction *entry = entries[p];
        const bool visible = items.size() >= p;
        entry->setVisible(visible);
        if (visible) {
            entry->setText(items[p - 1].description);
            entry->setData(Action(ActionKey::LoadGameFromHistory, items[p - 1].game).toVariant());
        }
    }
    entries[0]->setVisible(items.isEmpty());
    entries[maxItems + 2]->setVisible(!items.isEmpty());
}

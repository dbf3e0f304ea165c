/*
 * Adds the menu's entries once in the constructor; updateMenu then only refills, shows or hides
 * them, and so relies on the order in which they were added.
 */
#include "gamehistorymenu.h"

#include <gamehistory.h>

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
    // Index 0 is the placeholder, 1 to 15 are the games, 16 is the separator and 17, that is
    // maxItems + 2, is the clear entry.
    const QList<QAction *> entries = actions();
    for (int p = 1; p <= maxItems; ++p) {
        QAction *entry = entries[p];
        const GameHistory::Item item = history->item(p - 1);
        entry->setVisible(item.isValid());
        if (item.isValid()) {
            entry->setText(item.description);
            entry->setData(Action(ActionKey::LoadGameFromHistory, item.game).toVariant());
        }
    }
    entries[0]->setVisible(history->isEmpty());
    entries[maxItems + 2]->setVisible(!history->isEmpty());
}

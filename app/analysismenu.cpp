/*
 * Rebuilds the engine part of the menu from the stored engine list, reusing entries and hiding
 * those left over, so that the entries the form added stay below it.
 */
#include "analysismenu.h"

#include "shortcutmap.h"

#include <action.h>
#include <enginelist.h>

AnalysisMenu::AnalysisMenu(QWidget *parent)
    : QMenu(parent)
{ }

void AnalysisMenu::configure(const ShortcutMap *shortcuts)
{
    // Counted at the first call only, so the fixed entries must be in the menu by then.
    if (m_fixed < 0)
        m_fixed = int(actions().size());
    EngineList engines;
    engines.restore(EngineList::settingsGroup);
    while (actions().size() - m_fixed < engines.size()) {
        auto *entry = new QAction(this);
        QList<QAction *> current = actions();
        insertAction(current.isEmpty() ? nullptr : current.first(), entry);
    }
    const int engineSlots = int(actions().size()) - m_fixed;
    for (int i = 0; i < engineSlots; ++i) {
        QAction *entry = actions().at(i);
        const bool visible = i < engines.size();
        entry->setVisible(visible);
        if (!visible)
            continue;
        // Engine values start at 1. With three slots and two engines, slots 0 and 1 get values 1
        // and 2, and slot 2 is hidden.
        const Action action(ActionKey::ToggleAnalysisWithEngine, i + 1);
        entry->setText(engines[i].label());
        entry->setData(action.toVariant());
        entry->setShortcut(shortcuts ? shortcuts->shortcut(action) : QKeySequence());
    }
}

QList<QAction *> AnalysisMenu::engineEntries() const
{
    QList<QAction *> entries;
    const QList<QAction *> all = actions();
    for (int i = 0; i < all.size() - m_fixed; ++i)
        if (all[i]->isVisible())
            entries.append(all[i]);
    return entries;
}

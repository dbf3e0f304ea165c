/*
 * Ties menu entries to actions: an added entry carries its action as data, joins the shared group,
 * gets its shortcut and is filed in a map under that action. Looking up an entry, enabling by key
 * or by group and renewing the shortcuts all work from this map, so they reach only entries that
 * came in through add.
 */
#include "actionmanager.h"

#include "shortcutmap.h"

#include <QAction>
#include <QActionGroup>

ActionManager::ActionManager(const ShortcutMap *shortcuts, QObject *parent)
    : QObject(parent)
    , m_shortcuts(shortcuts)
    , m_group(new QActionGroup(this))
{
    // Entries are independent commands; under the group's default policy only one checkable entry
    // could stay checked.
    m_group->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
}

void ActionManager::add(QAction *entry, const Action &action)
{
    entry->setData(action.toVariant());
    m_group->addAction(entry);
    entry->setShortcut(shortcut(action));
    m_entries.insert(action, entry);
}

QKeySequence ActionManager::shortcut(const Action &action) const
{
    return m_shortcuts ? m_shortcuts->shortcut(action) : QKeySequence();
}

QAction *ActionManager::guiAction(const Action &action) const
{
    return m_entries.value(action, nullptr);
}

void ActionManager::setEnabled(ActionKey key, bool enabled)
{
    // Only the entry with value 0 is meant; entries of the same key with other values keep their
    // state.
    if (QAction *entry = guiAction(Action(key, 0)))
        entry->setEnabled(enabled);
}

void ActionManager::setGroupEnabled(ActionGroup group, bool enabled)
{
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        if (it.key().group() == group)
            it.value()->setEnabled(enabled);
}

void ActionManager::remove(QAction *entry)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it.value() == entry) {
            m_group->removeAction(entry);
            m_entries.erase(it);
            return;
        }
    }
}

void ActionManager::remove(ActionKey key)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it.key().key() == key) {
            m_group->removeAction(it.value());
            // erase returns the following entry, so this branch must not advance as well.
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

void ActionManager::remove(const Action &action)
{
    if (QAction *entry = guiAction(action))
        m_group->removeAction(entry);
}

void ActionManager::reconfigure()
{
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        it.value()->setShortcut(shortcut(it.key()));
}

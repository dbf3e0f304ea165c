// Keeps one menu entry per Action, gives it its shortcut, and collects every entry in one
// action group whose "triggered" is the single way a command reaches the main window.
#pragma once

#include <action.h>

#include <QMap>
#include <QObject>

class QAction;
class QActionGroup;
class ShortcutMap;

class ActionManager : public QObject
{
    Q_OBJECT

public:
    ActionManager(const ShortcutMap *shortcuts, QObject *parent);

    void add(QAction *entry, const Action &action);
    QKeySequence shortcut(const Action &action) const;
    QAction *guiAction(const Action &action) const;
    void setEnabled(ActionKey key, bool enabled);
    void setGroupEnabled(ActionGroup group, bool enabled);
    void remove(QAction *entry);
    void remove(ActionKey key);
    void remove(const Action &action);
    void reconfigure();
    QActionGroup *guiActions() const { return m_group; }
    const QMap<Action, QAction *> &entries() const { return m_entries; }

private:
    const ShortcutMap *m_shortcuts;
    QMap<Action, QAction *> m_entries;
    QActionGroup *m_group;
};

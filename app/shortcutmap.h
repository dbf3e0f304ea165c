// The keyboard shortcut of every action: the defaults and the user's changes from the
// settings group "Shortcuts".
#pragma once

#include <action.h>

#include <QKeySequence>
#include <QMap>

class QShortcut;
class QWidget;

class ShortcutMap
{
public:
    ShortcutMap();

    QKeySequence shortcut(const Action &action) const;
    void setShortcut(const Action &action, const QKeySequence &sequence);
    // Stores the shortcuts that differ from the defaults.
    void save() const;
    // A shortcut on the widget whose activation triggers the action; none without a key sequence.
    QShortcut *create(const Action &action, QWidget *widget) const;
    QShortcut *create(ActionKey key, QWidget *widget) const { return create(Action(key), widget); }

    static QMap<QString, QKeySequence> defaults();

private:
    QMap<QString, QKeySequence> m_shortcuts;
};

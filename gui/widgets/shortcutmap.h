// The keyboard shortcut of every action: the built-in defaults and the shortcuts in force,
// which the user may change; the changes live in the settings group "Shortcuts".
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

    void initialize();
    QKeySequence shortcut(const Action &action) const;
    QKeySequence defaultShortcut(const Action &action) const;
    bool isDefault(const Action &action) const;
    // True unless another action already has the (non-empty) sequence.
    bool isUnique(const Action &action, const QKeySequence &sequence) const;
    void setShortcut(const Action &action, const QKeySequence &sequence);
    // A shortcut on the widget, active while its window is; null for an action without one.
    QShortcut *create(const Action &action, QWidget *widget) const;
    QShortcut *create(ActionKey key, QWidget *widget) const { return create(Action(key), widget); }
    void reset();
    void restore();
    // Stores the shortcuts that differ from the defaults.
    void save() const;
    QMap<Action, QKeySequence> shortcuts() const { return m_current; }

    // The application's map; without the application object (tests) the stored shortcuts.
    static const ShortcutMap *inForce();
    // The map the application object made and owns; null before it is installed, and in tests.
    static ShortcutMap *application() { return s_application; }
    static void setApplication(ShortcutMap *map) { s_application = map; }

    // The stored key of an action: its identifier, with ":value" for the engine toggles.
    static QString storedKey(const Action &action);

private:
    QMap<Action, QKeySequence> m_current;
    QMap<Action, QKeySequence> m_defaults;

    static inline ShortcutMap *s_application = nullptr;
};

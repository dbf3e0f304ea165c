/*
 * Keeps two maps from action to key sequence: m_defaults, filled by initialize() from the table
 * below, and m_current, which starts as a copy and takes the changes. restore() lays the stored
 * entries over m_current, and save() writes back only what differs from the defaults. Lookups and
 * create() read m_current, so a change reaches shortcuts created after it, not those already made.
 */
#include "shortcutmap.h"

#include <log.h>
#include <services.h>

#include <QSettings>
#include <QShortcut>
#include <QWidget>

namespace {

// restore() and save() must use the same group; under another name the user's stored changes would
// no longer be found.
const QString group = QStringLiteral("Shortcuts");

// One row of the table. The key is the number of an ActionKey; the standard key counts only when
// the text is empty, so rows with a text leave it at {}.
struct Default
{
    int key;
    const char *text;
    QKeySequence::StandardKey standard;
};

// Texts in the toolkit's portable form; an empty text takes the platform's standard key.
constexpr Default builtIn[] = {
    {1, "Ctrl+B", {}},
    {2, "Ctrl+Shift+C", {}},
    {3, "Ctrl+Shift+B", {}},
    {4, "", QKeySequence::Copy},
    {8, "Ctrl+L", {}},
    {10, "Ctrl+U", {}},
    {11, "Ctrl+Shift+A", {}},
    {16, "", QKeySequence::Print},
    {17, "", QKeySequence::Quit},
    {18, "", QKeySequence::Close},
    {19, "", QKeySequence::Open},
    {20, "Ctrl+Shift+O", {}},
    {21, "Ctrl+Shift+K", {}},
    {22, "", QKeySequence::Preferences},
    {23, "Ctrl+Shift+N", {}},
    {24, "Ctrl+Shift+G", {}},
    {29, "F1", {}},
    {30, "F12", {}},
    {31, "", QKeySequence::FullScreen},
    {32, "", QKeySequence::NextChild},
    {33, "", QKeySequence::PreviousChild},
    {34, "Alt+Return", {}},
    {36, "Ctrl+R", {}},
    {37, "Ctrl+Backspace", {}},
    {40, "Ctrl+Shift+E", {}},
    {42, "Ctrl+Shift+H", {}},
    {43, "Ctrl+Shift+F", {}},
    {44, "", QKeySequence::Find},
    {45, "Ctrl+R", {}},
    {46, "Ctrl+Shift+R", {}},
    {47, "Ctrl+I", {}},
    {49, "Ctrl+Shift+L", {}},
    {50, "Ctrl+T", {}},
    {52, "Ctrl+Shift+=", {}},
    {53, "Ctrl+Shift+-", {}},
    {54, "Ctrl+Shift+T", {}},
    {55, "Ctrl+Shift+P", {}},
    {56, "Ctrl+Y", {}},
    {57, "Ctrl+Return", {}},
    {58, "Ctrl+Shift+\\", {}},
    {59, "Ctrl+Shift+U", {}},
    {64, "Ctrl+Down", {}},
    {65, "Ctrl+Up", {}},
    {66, "Ctrl+Shift+Up", {}},
    {67, "Ctrl+Shift+Down", {}},
    {68, "Ctrl+Shift+J", {}},
    {70, "", QKeySequence::Back},
    {71, "", QKeySequence::Forward},
    {72, "Ctrl+G", {}},
    {73, "Ctrl+A", {}},
    {76, "Ctrl+D", {}},
    {77, "", QKeySequence::Paste},
    {79, "Ctrl+Shift+X", {}},
    {80, "Ctrl+;", {}},
    {82, "", QKeySequence::New},
    {83, "", QKeySequence::Save},
    {85, "Ctrl+K", {}},
    {87, "Ctrl+Shift+I", {}},
    {88, "Ctrl+.", {}},
    {97, "Ctrl+Alt+Backspace", {}},
    {99, "Ctrl+Shift+S", {}},
    {101, "Space", {}},
    {102, "Ctrl+M", {}},
    {103, "Ctrl+0", {}},
    {104, "Ctrl+Shift+M", {}},
    {105, "Ctrl+Shift+D", {}},
    {106, "Alt+Shift+Up", {}},
    {107, "Alt+Shift+Down", {}},
    {108, "Ctrl+/", {}},
    {109, "Alt+Down", {}},
    {110, "Ctrl+Alt+/", {}},
    {111, "", QKeySequence::Redo},
    {112, "_", {}},
    {115, "Ctrl+Shift+0", {}},
    {116, "Ctrl+Shift+Y", {}},
    {119, "Ctrl+Backspace", {}},
    {121, "Delete", {}},
    {122, "Ctrl+Alt+[", {}},
    {123, "Backspace", {}},
    {124, "Ctrl+Z", {}},
    {125, "Ctrl+E", {}},
    {126, "Ctrl+Shift+V", {}},
    {140, "", QKeySequence::Redo},
    {142, "Ctrl+Return", {}},
    {143, "Ctrl+Space", {}},
    {146, "", QKeySequence::Undo},
    {152, "Ctrl+U", {}},
};

// Upper end of the range initialize() fills, equal to the highest key in the table. Raise it with
// new actions: one above it that has no table row gets no entry, and restore() would then skip its
// stored shortcut.
constexpr int lastKey = 152;

} // namespace

// The fallback map is built and read from the settings once, on the first call that finds no
// application map; settings changed later do not reach it. The caller does not own the result.
const ShortcutMap *ShortcutMap::inForce()
{
    if (s_application)
        return s_application;
    static const ShortcutMap stored = [] {
        ShortcutMap map;
        map.restore();
        return map;
    }();
    return &stored;
}

// Only the defaults are in force after construction; the stored changes need a call to restore().
ShortcutMap::ShortcutMap()
{
    initialize();
    m_current = m_defaults;
}

void ShortcutMap::initialize()
{
    m_defaults.clear();
    // Actions without a default get an empty entry as well, because restore() accepts only actions
    // already in the map. The table rows then overwrite theirs.
    for (int key = 1; key <= lastKey; ++key)
        m_defaults.insert(Action(ActionKey(key)), QKeySequence());
    for (const Default &entry : builtIn) {
        const QKeySequence sequence = *entry.text ? QKeySequence(QString::fromLatin1(entry.text), QKeySequence::PortableText)
                                                  : QKeySequence(entry.standard);
        m_defaults.insert(Action(ActionKey(entry.key)), sequence);
    }
    // The nine engine toggles: Ctrl with the engine's digit.
    for (int n = 1; n <= 9; ++n)
        m_defaults.insert(Action(ActionKey::ToggleAnalysisWithEngine, n),
            QKeySequence(QStringLiteral("Ctrl+%1").arg(n), QKeySequence::PortableText));
}

QKeySequence ShortcutMap::shortcut(const Action &action) const
{
    return m_current.value(action);
}

QKeySequence ShortcutMap::defaultShortcut(const Action &action) const
{
    return m_defaults.value(action);
}

// An action in neither map counts as default, since both lookups give an empty sequence.
bool ShortcutMap::isDefault(const Action &action) const
{
    return shortcut(action) == defaultShortcut(action);
}

// The action's own entry is passed over, so entering its present shortcut again is no conflict. An
// empty sequence may be shared by many actions.
bool ShortcutMap::isUnique(const Action &action, const QKeySequence &sequence) const
{
    if (sequence.isEmpty())
        return true;
    for (auto it = m_current.cbegin(); it != m_current.cend(); ++it)
        if (it.value() == sequence && !(it.key() == action))
            return false;
    return true;
}

// Changes the map in memory only, and does not ask isUnique(); the settings follow with save(). An
// empty sequence takes the shortcut away but keeps the entry.
void ShortcutMap::setShortcut(const Action &action, const QKeySequence &sequence)
{
    m_current.insert(action, sequence);
}

// The shortcut is a child of the widget and is deleted with it.
QShortcut *ShortcutMap::create(const Action &action, QWidget *widget) const
{
    const QKeySequence sequence = shortcut(action);
    if (sequence.isEmpty()) {
        Services::log()->debug(LogArea::Shortcut, QStringLiteral("no shortcut for %1").arg(action.text()));
        return nullptr;
    }
    auto *created = new QShortcut(sequence, widget);
    created->setContext(Qt::WindowShortcut);
    return created;
}

void ShortcutMap::reset()
{
    m_current = m_defaults;
}

QString ShortcutMap::storedKey(const Action &action)
{
    // Actions with a value share their identifier; the value keeps their entries apart.
    return action.value() == 0 ? action.toId() : action.toId() + QLatin1Char(':') + QString::number(action.value());
}

// Lays the stored entries over what is in force without resetting first: an action that has no
// stored entry keeps its current shortcut. Call reset() before it to drop unsaved changes.
void ShortcutMap::restore()
{
    QSettings settings;
    settings.beginGroup(group);
    for (const QString &id : settings.childKeys()) {
        // "Name" or "Name:value"; names may hold "%", which the identifier parser does not take.
        const int colon = int(id.lastIndexOf(QLatin1Char(':')));
        bool numbered = false;
        // "Name:3" gives the action "Name" with value 3. For "Name", or when the part after the
        // last colon is no number, numbered stays false and the whole text is taken as the
        // identifier.
        const int value = colon < 0 ? 0 : id.mid(colon + 1).toInt(&numbered);
        const Action named = Action::fromId(numbered ? id.left(colon) : id);
        const Action action = numbered ? Action(named.key(), value) : named;
        // Entries for actions outside the map are ignored. A stored empty text is kept as an empty
        // sequence, so a shortcut the user removed stays removed.
        if (m_current.contains(action))
            m_current.insert(action, QKeySequence(settings.value(id).toString(), QKeySequence::PortableText));
    }
}

void ShortcutMap::save() const
{
    QSettings settings;
    // Clearing the group first removes the old entry of an action that is back at its default. It
    // comes before beginGroup(), since the name is relative to the group then open.
    settings.remove(group);
    settings.beginGroup(group);
    // An action left at its default has no stored entry, so it follows the built-in table if that
    // changes.
    for (auto it = m_current.cbegin(); it != m_current.cend(); ++it)
        if (it.value() != m_defaults.value(it.key()))
            settings.setValue(storedKey(it.key()), it.value().toString(QKeySequence::PortableText));
}

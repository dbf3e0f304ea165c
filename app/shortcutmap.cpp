/*
 * Keeps one key sequence per action id: the built-in defaults, overlaid at construction with what
 * the settings hold. Lookups and changes work on the map in memory, and a change reaches the
 * settings only through save(), which writes just the entries that differ from the defaults.
 * create() turns an entry into a QShortcut on a widget, so a shortcut created earlier does not
 * follow a later setShortcut().
 */
#include "shortcutmap.h"

#include <configuration.h>
#include <log.h>
#include <services.h>

#include <QSettings>
#include <QShortcut>
#include <QWidget>

namespace {

// The slash makes these keys land in the same settings group that the constructor opens with
// beginGroup().
QString group()
{
    return QStringLiteral("Shortcuts/");
}

} // namespace

QMap<QString, QKeySequence> ShortcutMap::defaults()
{
    // A standard key takes the platform's own binding; where the platform has none the sequence is
    // empty and create() makes no shortcut. The engine actions carry a number starting at 1, so
    // the same key gives four different ids.
    const std::pair<Action, QKeySequence> list[] = {
        {Action(ActionKey::FlipBoard), QKeySequence(QStringLiteral("Ctrl+F"))},
        {Action(ActionKey::CopyPosition), QKeySequence(QStringLiteral("Ctrl+Shift+C"))},
        {Action(ActionKey::Copy), QKeySequence(QKeySequence::Copy)},
        {Action(ActionKey::Paste), QKeySequence(QKeySequence::Paste)},
        {Action(ActionKey::Quit), QKeySequence(QKeySequence::Quit)},
        {Action(ActionKey::CloseTab), QKeySequence(QKeySequence::Close)},
        {Action(ActionKey::OpenDatabase), QKeySequence(QKeySequence::Open)},
        {Action(ActionKey::NewDatabase), QKeySequence(QStringLiteral("Ctrl+Shift+N"))},
        {Action(ActionKey::Settings), QKeySequence(QStringLiteral("Ctrl+,"))},
        {Action(ActionKey::ShowHelpContents), QKeySequence(QKeySequence::HelpContents)},
        {Action(ActionKey::ToggleFullScreen), QKeySequence(QKeySequence::FullScreen)},
        {Action(ActionKey::GoToTheNextTab), QKeySequence(QStringLiteral("Ctrl+Tab"))},
        {Action(ActionKey::GoToThePreviousTab), QKeySequence(QStringLiteral("Ctrl+Shift+Tab"))},
        {Action(ActionKey::ToggleAnalysisWithThePreviousEngine), QKeySequence(QStringLiteral("Ctrl+E"))},
        {Action(ActionKey::FindHeader), QKeySequence(QStringLiteral("Ctrl+Shift+H"))},
        {Action(ActionKey::LoadNextGame), QKeySequence(QStringLiteral("Ctrl+Down"))},
        {Action(ActionKey::LoadPreviousGame), QKeySequence(QStringLiteral("Ctrl+Up"))},
        {Action(ActionKey::LoadFirstGame), QKeySequence(QStringLiteral("Ctrl+Shift+Up"))},
        {Action(ActionKey::LoadLastGame), QKeySequence(QStringLiteral("Ctrl+Shift+Down"))},
        {Action(ActionKey::NewGame), QKeySequence(QKeySequence::New)},
        {Action(ActionKey::SaveGame), QKeySequence(QKeySequence::Save)},
        {Action(ActionKey::SaveAsNewGame), QKeySequence(QKeySequence::SaveAs)},
        {Action(ActionKey::Undo), QKeySequence(QKeySequence::Undo)},
        {Action(ActionKey::Redo), QKeySequence(QKeySequence::Redo)},
        {Action(ActionKey::EditGameHeader), QKeySequence(QStringLiteral("Ctrl+I"))},
        {Action(ActionKey::SetupBoard), QKeySequence(QStringLiteral("Ctrl+Shift+S"))},
        {Action(ActionKey::MoveForward), QKeySequence(Qt::Key_Right)},
        {Action(ActionKey::MoveBackward), QKeySequence(Qt::Key_Left)},
        {Action(ActionKey::Move5MovesForward), QKeySequence(Qt::Key_PageDown)},
        {Action(ActionKey::Move5MovesBackward), QKeySequence(Qt::Key_PageUp)},
        {Action(ActionKey::MoveToTheStartOfTheGame), QKeySequence(Qt::Key_Home)},
        {Action(ActionKey::MoveToTheEndOfTheGame), QKeySequence(Qt::Key_End)},
        {Action(ActionKey::ExitVariation), QKeySequence(Qt::Key_Up)},
        {Action(ActionKey::MoveForwardWithPopup), QKeySequence(Qt::Key_Down)},
        {Action(ActionKey::ToggleAnalysisWithEngine, 1), QKeySequence(QStringLiteral("Ctrl+1"))},
        {Action(ActionKey::ToggleAnalysisWithEngine, 2), QKeySequence(QStringLiteral("Ctrl+2"))},
        {Action(ActionKey::ToggleAnalysisWithEngine, 3), QKeySequence(QStringLiteral("Ctrl+3"))},
        {Action(ActionKey::ToggleAnalysisWithEngine, 4), QKeySequence(QStringLiteral("Ctrl+4"))},
    };
    QMap<QString, QKeySequence> map;
    for (const auto &[action, sequence] : list)
        map.insert(action.toId(), sequence);
    return map;
}

ShortcutMap::ShortcutMap()
    : m_shortcuts(defaults())
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("Shortcuts"));
    // Stored entries replace defaults of the same id, and ids without a default are added.
    // childKeys() lists only keys directly in the group, so an id containing a slash would not be
    // read back.
    for (const QString &id : settings.childKeys())
        m_shortcuts.insert(id, QKeySequence(settings.value(id).toString()));
}

QKeySequence ShortcutMap::shortcut(const Action &action) const
{
    // The id is built from the key and value alone, exactly as in setShortcut(), so both reach the
    // same entry. An unknown id gives an empty sequence.
    return m_shortcuts.value(Action(action.key(), action.value()).toId());
}

void ShortcutMap::setShortcut(const Action &action, const QKeySequence &sequence)
{
    m_shortcuts.insert(Action(action.key(), action.value()).toId(), sequence);
}

void ShortcutMap::save() const
{
    const QMap<QString, QKeySequence> standard = defaults();
    QSettings settings;
    // Clears the whole group first. Otherwise a shortcut set back to its default would be skipped
    // below while its old entry stayed and came back at the next start.
    settings.remove(QStringLiteral("Shortcuts"));
    for (auto it = m_shortcuts.cbegin(); it != m_shortcuts.cend(); ++it)
        if (standard.value(it.key()) != it.value())
            settings.setValue(group() + it.key(), it.value().toString());
}

QShortcut *ShortcutMap::create(const Action &action, QWidget *widget) const
{
    const QKeySequence sequence = shortcut(action);
    if (sequence.isEmpty()) {
        Services::log()->debug(LogArea::Shortcut, QStringLiteral("no shortcut for %1").arg(action.text()));
        return nullptr;
    }
    // The widget is the parent and deletes the shortcut with itself. No slot is connected here, so
    // activated() is left to the caller.
    auto *created = new QShortcut(sequence, widget);
    // Limits the keys to the time when the widget or one of its children has the focus. With the
    // default window context, two widgets of one window using the same keys would make them
    // ambiguous.
    created->setContext(Qt::WidgetWithChildrenShortcut);
    return created;
}

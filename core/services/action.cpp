/*
 * Gives action keys their name, group, display text and step, and converts actions to and from
 * identifiers and variants. One array of English names, indexed by key, feeds both the name list
 * and the reverse map, so the same texts serve display, translation and identifiers. toId() and
 * fromId() work with strings such as "Flip_board", while toVariant() and fromVariant() pack the
 * numbers into a point or rectangle. Changing a name therefore changes its identifier too.
 */
#include "action.h"

#include <QCoreApplication>
#include <QHashFunctions>
#include <QPoint>
#include <QRect>
#include <QRegularExpression>

namespace {

// The fixed English names, also the display texts; a leading "_" marks an internal action.
const char *const actionNames[] = {
    QT_TRANSLATE_NOOP("Shortcuts", "_None"),
    QT_TRANSLATE_NOOP("Shortcuts", "Flip board"),
    QT_TRANSLATE_NOOP("Shortcuts", "Copy position"),
    QT_TRANSLATE_NOOP("Shortcuts", "Copy position image"),
    QT_TRANSLATE_NOOP("Shortcuts", "Copy"),
    QT_TRANSLATE_NOOP("Shortcuts", "Copy previous mvoves"),
    QT_TRANSLATE_NOOP("Shortcuts", "Toggle analysis with engine %1"),
    QT_TRANSLATE_NOOP("Shortcuts", "Toggle match analysis"),
    QT_TRANSLATE_NOOP("Shortcuts", "Toggle book"),
    QT_TRANSLATE_NOOP("Shortcuts", "Show extra book"),
    QT_TRANSLATE_NOOP("Shortcuts", "Toggle evaluation chart"),
    QT_TRANSLATE_NOOP("Shortcuts", "Toggle analysis with the previous engine"),
    QT_TRANSLATE_NOOP("Shortcuts", "Mail current game"),
    QT_TRANSLATE_NOOP("Shortcuts", "Copy runtime information"),
    QT_TRANSLATE_NOOP("Shortcuts", "Report a bug"),
    QT_TRANSLATE_NOOP("Shortcuts", "_Notify"),
    QT_TRANSLATE_NOOP("Shortcuts", "Print current game"),
    QT_TRANSLATE_NOOP("Shortcuts", "Quit"),
    QT_TRANSLATE_NOOP("Shortcuts", "Close tab"),
    QT_TRANSLATE_NOOP("Shortcuts", "Open database"),
    QT_TRANSLATE_NOOP("Shortcuts", "Open URL"),
    QT_TRANSLATE_NOOP("Shortcuts", "New engine match"),
    QT_TRANSLATE_NOOP("Shortcuts", "Settings"),
    QT_TRANSLATE_NOOP("Shortcuts", "New database"),
    QT_TRANSLATE_NOOP("Shortcuts", "Play a game"),
    QT_TRANSLATE_NOOP("Shortcuts", "Play current position"),
    QT_TRANSLATE_NOOP("Shortcuts", "Open played games database"),
    QT_TRANSLATE_NOOP("Shortcuts", "Open engine games database"),
    QT_TRANSLATE_NOOP("Shortcuts", "Open Workbase"),
    QT_TRANSLATE_NOOP("Shortcuts", "Show help contents"),
    QT_TRANSLATE_NOOP("Shortcuts", "Show application log"),
    QT_TRANSLATE_NOOP("Shortcuts", "Toggle full screen"),
    QT_TRANSLATE_NOOP("Shortcuts", "Go to the next tab"),
    QT_TRANSLATE_NOOP("Shortcuts", "Go to the previous tab"),
    QT_TRANSLATE_NOOP("Shortcuts", "Open folder"),
    QT_TRANSLATE_NOOP("Shortcuts", "Copy database"),
    QT_TRANSLATE_NOOP("Shortcuts", "Rename database"),
    QT_TRANSLATE_NOOP("Shortcuts", "Forget database"),
    QT_TRANSLATE_NOOP("Shortcuts", "Save tab layout"),
    QT_TRANSLATE_NOOP("Shortcuts", "Restore tab layout"),
    QT_TRANSLATE_NOOP("Shortcuts", "Export database"),
    QT_TRANSLATE_NOOP("Shortcuts", "_Set flip players"),
    QT_TRANSLATE_NOOP("Shortcuts", "Find header"),
    QT_TRANSLATE_NOOP("Shortcuts", "Find position"),
    QT_TRANSLATE_NOOP("Shortcuts", "Quick search"),
    QT_TRANSLATE_NOOP("Shortcuts", "Reset filter"),
    QT_TRANSLATE_NOOP("Shortcuts", "Reverse filter"),
    QT_TRANSLATE_NOOP("Shortcuts", "Show filter information"),
    QT_TRANSLATE_NOOP("Shortcuts", "_Show deleted games"),
    QT_TRANSLATE_NOOP("Shortcuts", "Toggle game list"),
    QT_TRANSLATE_NOOP("Shortcuts", "View tree"),
    QT_TRANSLATE_NOOP("Shortcuts", "View extra tree"),
    QT_TRANSLATE_NOOP("Shortcuts", "Analyze more lines"),
    QT_TRANSLATE_NOOP("Shortcuts", "Analyze fewer lines"),
    QT_TRANSLATE_NOOP("Shortcuts", "Show tournament table"),
    QT_TRANSLATE_NOOP("Shortcuts", "Show player dialog"),
    QT_TRANSLATE_NOOP("Shortcuts", "Show tree games"),
    QT_TRANSLATE_NOOP("Shortcuts", "Load current tree game"),
    QT_TRANSLATE_NOOP("Shortcuts", "Hide moves"),
    QT_TRANSLATE_NOOP("Shortcuts", "Toggle puzzle mode"),
    QT_TRANSLATE_NOOP("Shortcuts", "Go to the next puzzle move"),
    QT_TRANSLATE_NOOP("Shortcuts", "Show the next puzzle"),
    QT_TRANSLATE_NOOP("Shortcuts", "Retry current puzzle"),
    QT_TRANSLATE_NOOP("Shortcuts", "_Load game by number"),
    QT_TRANSLATE_NOOP("Shortcuts", "Load next game"),
    QT_TRANSLATE_NOOP("Shortcuts", "Load previous game"),
    QT_TRANSLATE_NOOP("Shortcuts", "Load first game"),
    QT_TRANSLATE_NOOP("Shortcuts", "Load last game"),
    QT_TRANSLATE_NOOP("Shortcuts", "Load random game"),
    QT_TRANSLATE_NOOP("Shortcuts", "_Load game from history"),
    QT_TRANSLATE_NOOP("Shortcuts", "Load previous game in history"),
    QT_TRANSLATE_NOOP("Shortcuts", "Load next game in history"),
    QT_TRANSLATE_NOOP("Shortcuts", "Load game by number"),
    QT_TRANSLATE_NOOP("Shortcuts", "Select all games"),
    QT_TRANSLATE_NOOP("Shortcuts", "Clear game selection"),
    QT_TRANSLATE_NOOP("Shortcuts", "Reverse game selection"),
    QT_TRANSLATE_NOOP("Shortcuts", "Toggle current game"),
    QT_TRANSLATE_NOOP("Shortcuts", "Paste"),
    QT_TRANSLATE_NOOP("Shortcuts", "Print games in filter"),
    QT_TRANSLATE_NOOP("Shortcuts", "Show threat"),
    QT_TRANSLATE_NOOP("Shortcuts", "Replay current game"),
    QT_TRANSLATE_NOOP("Shortcuts", "Clear search history"),
    QT_TRANSLATE_NOOP("Shortcuts", "New game"),
    QT_TRANSLATE_NOOP("Shortcuts", "Save game"),
    QT_TRANSLATE_NOOP("Shortcuts", "Save as new game"),
    QT_TRANSLATE_NOOP("Shortcuts", "Analyze game"),
    QT_TRANSLATE_NOOP("Shortcuts", "_Cleanup database"),
    QT_TRANSLATE_NOOP("Shortcuts", "Import database"),
    QT_TRANSLATE_NOOP("Shortcuts", "Manage database"),
    QT_TRANSLATE_NOOP("Shortcuts", "_Reorder database"),
    QT_TRANSLATE_NOOP("Shortcuts", "Edit common tags"),
    QT_TRANSLATE_NOOP("Shortcuts", "Find duplicates"),
    QT_TRANSLATE_NOOP("Shortcuts", "_Delete game"),
    QT_TRANSLATE_NOOP("Shortcuts", "_Delete games"),
    QT_TRANSLATE_NOOP("Shortcuts", "_Restore game"),
    QT_TRANSLATE_NOOP("Shortcuts", "_Restore games"),
    QT_TRANSLATE_NOOP("Shortcuts", "_Restore all games"),
    QT_TRANSLATE_NOOP("Shortcuts", "Delete or restore games"),
    QT_TRANSLATE_NOOP("Shortcuts", "Connect e-board"),
    QT_TRANSLATE_NOOP("Shortcuts", "Setup board"),
    QT_TRANSLATE_NOOP("Shortcuts", "_Add symbol"),
    QT_TRANSLATE_NOOP("Shortcuts", "Insert best move"),
    QT_TRANSLATE_NOOP("Shortcuts", "Edit comment"),
    QT_TRANSLATE_NOOP("Shortcuts", "Insert null move"),
    QT_TRANSLATE_NOOP("Shortcuts", "Edit precomment"),
    QT_TRANSLATE_NOOP("Shortcuts", "Toggle diagram"),
    QT_TRANSLATE_NOOP("Shortcuts", "Move variation up"),
    QT_TRANSLATE_NOOP("Shortcuts", "Move variation down"),
    QT_TRANSLATE_NOOP("Shortcuts", "Promote variation"),
    QT_TRANSLATE_NOOP("Shortcuts", "Reorder variations"),
    QT_TRANSLATE_NOOP("Shortcuts", "Promote to main line"),
    QT_TRANSLATE_NOOP("Shortcuts", "Redo"),
    QT_TRANSLATE_NOOP("Shortcuts", "Remove symbol"),
    QT_TRANSLATE_NOOP("Shortcuts", "Remove all comments"),
    QT_TRANSLATE_NOOP("Shortcuts", "Remove special comments"),
    QT_TRANSLATE_NOOP("Shortcuts", "Remve all annotations"),
    QT_TRANSLATE_NOOP("Shortcuts", "Remove highlights"),
    QT_TRANSLATE_NOOP("Shortcuts", "Remove current symbol"),
    QT_TRANSLATE_NOOP("Shortcuts", "Remove all symbols"),
    QT_TRANSLATE_NOOP("Shortcuts", "Remove variation"),
    QT_TRANSLATE_NOOP("Shortcuts", "Remove all variations"),
    QT_TRANSLATE_NOOP("Shortcuts", "Truncate next moves"),
    QT_TRANSLATE_NOOP("Shortcuts", "Truncate previous moves"),
    QT_TRANSLATE_NOOP("Shortcuts", "Truncate last move"),
    QT_TRANSLATE_NOOP("Shortcuts", "Undo"),
    QT_TRANSLATE_NOOP("Shortcuts", "Edit game header"),
    QT_TRANSLATE_NOOP("Shortcuts", "Merge game"),
    QT_TRANSLATE_NOOP("Shortcuts", "Move forward"),
    QT_TRANSLATE_NOOP("Shortcuts", "Move backward"),
    QT_TRANSLATE_NOOP("Shortcuts", "Move 5 moves forward"),
    QT_TRANSLATE_NOOP("Shortcuts", "Move 5 moves backward"),
    QT_TRANSLATE_NOOP("Shortcuts", "Move to the start of the game"),
    QT_TRANSLATE_NOOP("Shortcuts", "Move to the end of the game"),
    QT_TRANSLATE_NOOP("Shortcuts", "_Move to"),
    QT_TRANSLATE_NOOP("Shortcuts", "Move forward with popup"),
    QT_TRANSLATE_NOOP("Shortcuts", "Enter variation"),
    QT_TRANSLATE_NOOP("Shortcuts", "Exit variation"),
    QT_TRANSLATE_NOOP("Shortcuts", "Reload live database"),
    QT_TRANSLATE_NOOP("Shortcuts", "Toggle coach"),
    QT_TRANSLATE_NOOP("Shortcuts", "Offer a draw"),
    QT_TRANSLATE_NOOP("Shortcuts", "Play last move again"),
    QT_TRANSLATE_NOOP("Shortcuts", "Show hint"),
    QT_TRANSLATE_NOOP("Shortcuts", "_Play move"),
    QT_TRANSLATE_NOOP("Shortcuts", "Pause game"),
    QT_TRANSLATE_NOOP("Shortcuts", "Resign"),
    QT_TRANSLATE_NOOP("Shortcuts", "Swap colors"),
    QT_TRANSLATE_NOOP("Shortcuts", "Take back move"),
    QT_TRANSLATE_NOOP("Shortcuts", "_Game was updated"),
    QT_TRANSLATE_NOOP("Shortcuts", "_Move was updated"),
    QT_TRANSLATE_NOOP("Shortcuts", "_Engine has started"),
    QT_TRANSLATE_NOOP("Shortcuts", "_Engine has stopped"),
    QT_TRANSLATE_NOOP("Shortcuts", "Adjudicate"),
    QT_TRANSLATE_NOOP("Shortcuts", "Toggle match evaluation"),
};
// Compares lengths alone: two names swapped in the array would still compile, and each would then
// belong to the wrong key.
static_assert(std::size(actionNames) == size_t(ActionKey::Count));

QStringList buildNames()
{
    QStringList names;
    for (const char *name : actionNames)
        names << QLatin1String(name);
    return names;
}

// Spaces become underscores and the rest stays: "Flip board" gives "Flip_board", "Connect e-board"
// gives "Connect_e-board". The copy is needed because replace() changes the string in place.
QString identifierOf(const QString &name)
{
    QString id = name;
    return id.replace(QLatin1Char(' '), QLatin1Char('_'));
}

// insert() overwrites an equal identifier, so the names have to differ. The leading "_" sees to
// that for "_Load game by number" (63) and "Load game by number" (72).
QMap<QString, ActionKey> buildIds()
{
    QMap<QString, ActionKey> ids;
    for (int key = 0; key < int(ActionKey::Count); ++key)
        ids.insert(identifierOf(QLatin1String(actionNames[key])), ActionKey(key));
    return ids;
}

// arg() on a text without a place marker logs a warning, hence the test.
QString fillPlaceholder(const QString &text, const QString &filler)
{
    return text.contains(QLatin1Char('%')) ? text.arg(filler) : text;
}

} // namespace

const QStringList Action::m_actionNames = buildNames();
const QMap<QString, ActionKey> Action::m_nameActions = buildIds();

// The limits are the numbers of ActionKey and have to move with them. LoadNextGame is 64, between
// 38 and 81, so it belongs to Database. A key inserted before ClearSearchHistory, 81, would push
// that one to 82 and so into Game unless the limits are raised.
ActionGroup Action::group() const
{
    const int key = int(m_key);
    if (key >= 1 && key <= 33)
        return ActionGroup::Application;
    if (key >= 34 && key <= 37)
        return ActionGroup::DatabaseFile;
    if (key >= 38 && key <= 81)
        return ActionGroup::Database;
    if (key >= 82 && key <= 97)
        return ActionGroup::Game;
    if (key == 98)
        return ActionGroup::Eboard;
    if (key >= 99 && key <= 136)
        return ActionGroup::Editing;
    if (key == 137)
        return ActionGroup::Live;
    if (key >= 138 && key <= 146)
        return ActionGroup::Play;
    if (key >= 147 && key <= 150)
        return ActionGroup::Notification;
    if (key == 151 || key == 152)
        return ActionGroup::Match;
    // Reached by None, which is 0, and by numbers outside the enum, as well as by Count.
    return ActionGroup::None;
}

// Orders by key, then by value; text and move are left out, as in operator==, so actions that
// differ in those alone count as one key in an ordered map.
bool Action::operator<(const Action &other) const
{
    if (m_key != other.m_key)
        return int(m_key) < int(other.m_key);
    return m_value < other.m_value;
}

// The range check matters because fromVariant() takes numbers unchecked; Count and anything beyond
// it give an empty name.
QString Action::actionName(ActionKey key)
{
    const int index = int(key);
    return index >= 0 && index < m_actionNames.size() ? m_actionNames.at(index) : QString();
}

// Expects the underscore form made by identifierOf(), case included; an unknown identifier gives
// None.
ActionKey Action::nameAction(const QString &id)
{
    return m_nameActions.value(id, ActionKey::None);
}

// The argument shown is chosen in order: text, then move, then value. Untranslated,
// ToggleAnalysisWithEngine with value 2 reads "Toggle analysis with engine 2"; a name without a
// place marker shows neither move nor value.
QString Action::text() const
{
    const QString name = actionName(m_key);
    // The context has to match the one in QT_TRANSLATE_NOOP, or the lookup finds nothing and
    // returns the English name.
    const QString translated = QCoreApplication::translate("Shortcuts", name.toUtf8().constData());
    if (!m_data.isEmpty()) {
        // Internal actions only; their text shows in diagnostics.
        const QString text = fillPlaceholder(translated, QString::number(m_value));
        // Passing both strings in one call keeps a "%1" inside either of them from being replaced.
        return QStringLiteral("%1 '%2'").arg(text, m_data);
    }
    // Zero counts as no move here, though hasMoveId() tests for noMove alone.
    if (m_moveId != 0 && m_moveId != noMove)
        return fillPlaceholder(translated, QStringLiteral("m%1").arg(m_moveId));
    if (m_value != 0)
        return fillPlaceholder(translated, QString::number(m_value));
    return translated;
}

bool Action::isConfigurable() const
{
    const QString name = actionName(m_key);
    if (name.isEmpty() || name.startsWith(QLatin1Char('_')))
        return false;
    // A name with a place marker is incomplete without a number: ToggleAnalysisWithEngine
    // qualifies with value 1 but not with 0.
    if (name.contains(QLatin1Char('%')))
        return m_value != 0;
    return true;
}

// The step an action takes through the games or through the moves, with the direction as its sign;
// 0 means the action is not a relative step.
int Action::delta() const
{
    switch (m_key) {
    case ActionKey::LoadNextGame:
    case ActionKey::MoveForward:
        return 1;
    case ActionKey::LoadPreviousGame:
    case ActionKey::MoveBackward:
        return -1;
    // Counted in half-moves: five full moves are 5 * 2 = 10, while MoveForward above steps by 1.
    case ActionKey::Move5MovesForward:
        return 10;
    case ActionKey::Move5MovesBackward:
        return -10;
    // Far more than a list of games or moves would need, yet adding 1000000000 to an index up to
    // 1147483647 still fits in a 32-bit int.
    case ActionKey::LoadFirstGame:
    case ActionKey::MoveToTheStartOfTheGame:
        return -1000000000;
    case ActionKey::LoadLastGame:
    case ActionKey::MoveToTheEndOfTheGame:
        return 1000000000;
    default:
        return 0;
    }
}

// Holds the name alone; value, text and move are not written.
QString Action::toId() const
{
    return identifierOf(actionName(m_key));
}

// Reads forms such as "Name", "Name:5" and "Name:5:'text'". An unknown name gives the key None,
// though a value or text after it is still stored.
Action Action::fromId(const QString &id)
{
    static const QRegularExpression withMove(QStringLiteral("(\\w+):m(-?\\d+)"));
    static const QRegularExpression withData(QStringLiteral("(\\w+):(-?\\d+):'(.*)'"));
    static const QRegularExpression withValue(QStringLiteral("(\\w+):(-?\\d+)"));
    static const QRegularExpression nameOnly(QStringLiteral("(\\w+)"));

    Action action;
    // The name is everything before the first ":", so identifiers holding "-" or "%"
    // name their action too.
    const ActionKey key = nameAction(id.section(QLatin1Char(':'), 0, 0));
    // The order matters because match() searches anywhere in the string. withData has to precede
    // withValue, which would also match "Name:5:'text'" and lose the text; nameOnly matches almost
    // anything and so comes last. In "Toggle_analysis_with_engine_%1:2" withValue finds "1:2" and
    // yields 2, while the key comes from the section taken above.
    for (const QRegularExpression *pattern : {&withMove, &withData, &withValue, &nameOnly}) {
        const QRegularExpressionMatch match = pattern->match(id);
        if (!match.hasMatch())
            continue;
        action.m_key = key;
        // The last captured group tells how much the pattern held: nameOnly stops at 1, withValue
        // at 2, withData at 3. Group 1 is not read, as it may be just a part of the name.
        if (match.lastCapturedIndex() >= 2)
            action.m_value = match.captured(2).toInt();
        if (match.lastCapturedIndex() >= 3)
            action.m_data = match.captured(3);
        break;
    }
    return action;
}

// Packs into types that QVariant holds directly: a point of key and value, or a rectangle whose
// width is the move. The text argument is not packed.
QVariant Action::toVariant() const
{
    // Key 133, value 7 and move 300 become QRect(133, 7, 300, 0). The reader has to use width()
    // and not right(), which would be 133 + 300 - 1 = 432.
    if (hasMoveId())
        return QRect(int(m_key), m_value, m_moveId, 0);
    return QPoint(int(m_key), m_value);
}

// Also takes a plain number as a bare key with value 0. A variant that does not convert leaves the
// default action, None; a number that does is not checked against Count.
Action Action::fromVariant(const QVariant &variant)
{
    Action action;
    if (variant.canConvert<QRect>() && variant.typeId() == QMetaType::QRect) {
        const QRect rect = variant.toRect();
        action.m_key = ActionKey(rect.left());
        action.m_value = rect.top();
        action.m_moveId = static_cast<unsigned short>(rect.width());
    } else if (variant.typeId() == QMetaType::QPoint) {
        const QPoint point = variant.toPoint();
        action.m_key = ActionKey(point.x());
        action.m_value = point.y();
    } else {
        bool ok = false;
        const int key = variant.toInt(&ok);
        if (ok)
            action.m_key = ActionKey(key);
    }
    return action;
}

// Hashes like the plain integer, which lets ActionKey serve as a QHash or QSet key.
size_t qHash(ActionKey key, size_t seed)
{
    return qHash(int(key), seed);
}

QDebug operator<<(QDebug debug, const Action &action)
{
    // Restores the caller's spacing and quoting at the end of the scope, so nospace() and
    // noquote() last for this output alone.
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "Action(" << action.text() << ')';
    return debug;
}

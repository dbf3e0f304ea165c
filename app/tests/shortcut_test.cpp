/*
 * Checks the shortcut of each action from its default through storage to the table in which it is
 * edited. ShortcutMap holds one key sequence per action, where an action may carry a number, and
 * writes only the changed ones to the "Shortcuts" settings group. ShortcutTableWidget works on a
 * map it is given: restore fills the rows from the map and save writes the cells back. The fixture
 * empties the settings group first, so every test starts from the defaults.
 */
#include "shelltestsupport.h"
#include "shortcutmap.h"
#include "shortcuttablewidget.h"

#include <QSettings>
#include <QShortcut>
#include <QTest>

using namespace shelltest;

namespace {

class ShortcutTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        QSettings().remove(QStringLiteral("Shortcuts"));
    }
    // Lists the entries directly in the group through a new QSettings, independent of any map.
    static QStringList storedKeys()
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("Shortcuts"));
        return settings.childKeys();
    }
};

TEST_F(ShortcutTest, DefaultsFollowTheTable)
{
    ShortcutMap map;
    // The number is part of the action: engine 7 has Ctrl+7, while the same key without a number
    // has no shortcut. Quit and Undo are given as standard keys because their sequences differ
    // between platforms.
    const QList<std::pair<Action, QKeySequence>> cases = {
        {Action(ActionKey::Quit), QKeySequence(QKeySequence::Quit)},
        {Action(ActionKey::SetupBoard), QKeySequence(QStringLiteral("Ctrl+Shift+S"))},
        {Action(ActionKey::FlipBoard), QKeySequence(QStringLiteral("Ctrl+B"))},
        {Action(ActionKey::HideMoves), QKeySequence(QStringLiteral("Ctrl+Shift+\\"))},
        {Action(ActionKey::ToggleAnalysisWithEngine, 7), QKeySequence(QStringLiteral("Ctrl+7"))},
        {Action(ActionKey::ToggleAnalysisWithEngine), QKeySequence()},
        {Action(ActionKey::CopyPreviousMoves), QKeySequence()},
        {Action(ActionKey::MoveForward), QKeySequence()},
        {Action(ActionKey::TakeBackMove), QKeySequence(QKeySequence::Undo)},
    };
    for (const auto &[action, sequence] : cases) {
        EXPECT_EQ(map.shortcut(action), sequence) << action.text().toStdString();
        EXPECT_TRUE(map.isDefault(action));
    }
    EXPECT_EQ(map.shortcuts().size(), 152 + 9);
}

TEST_F(ShortcutTest, SharedDefaultsAreNotUnique)
{
    ShortcutMap map;
    const QKeySequence ctrlR(QStringLiteral("Ctrl+R"));
    // Both actions have Ctrl+R by default, so it is unique for neither. An action's own use does
    // not count against it, which is why FlipBoard may keep Ctrl+B while CopyPosition may not take
    // it. An empty sequence never clashes, although several actions have none.
    EXPECT_FALSE(map.isUnique(Action(ActionKey::ResetFilter), ctrlR));
    EXPECT_FALSE(map.isUnique(Action(ActionKey::RenameDatabase), ctrlR));
    EXPECT_TRUE(map.isUnique(Action(ActionKey::FlipBoard), QKeySequence(QStringLiteral("Ctrl+B"))));
    EXPECT_FALSE(map.isUnique(Action(ActionKey::CopyPosition), QKeySequence(QStringLiteral("Ctrl+B"))));
    EXPECT_TRUE(map.isUnique(Action(ActionKey::CopyPosition), QKeySequence()));
}

TEST_F(ShortcutTest, CreateMakesAWindowShortcutOnlyWhenThereIsOne)
{
    ShortcutMap map;
    QWidget widget;
    EXPECT_EQ(map.create(ActionKey::CopyPreviousMoves, &widget), nullptr);
    EXPECT_TRUE(widget.findChildren<QShortcut *>().isEmpty());
    QShortcut *flip = map.create(ActionKey::FlipBoard, &widget);
    ASSERT_TRUE(flip);
    // The widget is the parent and so deletes the shortcut with itself; the caller has nothing to
    // free.
    EXPECT_EQ(flip->parent(), &widget);
    EXPECT_EQ(flip->key(), QKeySequence(QStringLiteral("Ctrl+B")));
    // With this context the shortcut works anywhere in the widget's active window, not only while
    // the widget has the focus.
    EXPECT_EQ(flip->context(), Qt::WindowShortcut);
}

TEST_F(ShortcutTest, OnlyChangesAreStoredAndTheyComeBack)
{
    {
        ShortcutMap map;
        map.setShortcut(Action(ActionKey::FlipBoard), QKeySequence(QStringLiteral("Ctrl+Shift+F12")));
        map.save();
        // The changed entry is already stored, so the second save has to remove it, not merely
        // write nothing.
        map.reset();
        map.save();
        EXPECT_TRUE(storedKeys().isEmpty()) << "defaults only: earlier entries are gone";
    }
    ShortcutMap map;
    map.setShortcut(Action(ActionKey::ToggleAnalysisWithEngine, 3), QKeySequence(QStringLiteral("Alt+3")));
    // Removing a shortcut is a change as well. It is stored as an empty entry, since with no entry
    // at all restore would bring the default Ctrl+B back.
    map.setShortcut(Action(ActionKey::FlipBoard), QKeySequence());
    map.setShortcut(Action(ActionKey::CopyPreviousMoves), QKeySequence(QStringLiteral("Ctrl+Shift+W")));
    map.save();
    EXPECT_EQ(QSettings().value(QStringLiteral("Shortcuts/Flip_board")), QString()) << "a removed shortcut";
    // A missing key would also read as an empty text above; the count of three shows that the
    // entry for FlipBoard really exists.
    EXPECT_EQ(storedKeys().size(), 3);

    ShortcutMap restored;
    restored.restore();
    EXPECT_EQ(restored.shortcut(Action(ActionKey::ToggleAnalysisWithEngine, 3)), QKeySequence(QStringLiteral("Alt+3")));
    // Engine 4 was left alone and keeps its default, so the change to engine 3 is stored for that
    // number only.
    EXPECT_EQ(restored.shortcut(Action(ActionKey::ToggleAnalysisWithEngine, 4)), QKeySequence(QStringLiteral("Ctrl+4")));
    EXPECT_TRUE(restored.shortcut(Action(ActionKey::FlipBoard)).isEmpty());
    EXPECT_EQ(restored.shortcut(Action(ActionKey::CopyPreviousMoves)), QKeySequence(QStringLiteral("Ctrl+Shift+W")));
    EXPECT_EQ(restored.shortcuts(), map.shortcuts());
}

TEST_F(ShortcutTest, TheTableListsConfigurableActionsAndWritesBack)
{
    ShortcutMap map;
    // The table keeps using this map, which is declared first and therefore outlives it.
    ShortcutTableWidget table(nullptr, &map);
    table.restore();
    QStringList names;
    for (int row = 0; row < table.rowCount(); ++row)
        names << table.item(row, 0)->text();
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(names.count(Action(ActionKey::ToggleAnalysisWithEngine, n).text()), 1) << n;
    EXPECT_FALSE(names.contains(Action(ActionKey::PlayMove).text())) << "names beginning with _";
    QStringList sorted = names;
    // The rows follow the order of the user's language; a plain comparison of strings goes by
    // character codes and could differ.
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
    EXPECT_EQ(names, sorted);

    const int row = int(names.indexOf(Action(ActionKey::FlipBoard).text()));
    ASSERT_GE(row, 0);
    // Column 1 holds the sequence as native text, the form in which the user sees it, and save has
    // to read it back from there.
    table.item(row, 1)->setText(QKeySequence(QStringLiteral("Ctrl+F3")).toString(QKeySequence::NativeText));
    table.save();
    EXPECT_EQ(map.shortcut(Action(ActionKey::FlipBoard)), QKeySequence(QStringLiteral("Ctrl+F3")));
    table.restoreDefaults();
    // Restoring the defaults reaches the map at once, without another save.
    EXPECT_EQ(map.shortcut(Action(ActionKey::FlipBoard)), QKeySequence(QStringLiteral("Ctrl+B")));
}

// The cell editor: a combination is taken as soon as it is pressed (without the toolkit's
// second of waiting for more, so a second combination cannot join it), Escape leaves the cell
// as it was, and Tab goes on to the next row's shortcut.
TEST_F(ShortcutTest, TheEditorTakesOneCombinationAndTabMovesOn)
{
    ShortcutMap map;
    ShortcutTableWidget table(nullptr, &map);
    table.restore();
    table.show();
    int row = -1;
    for (int r = 0; r < table.rowCount() && row < 0; ++r)
        if (table.item(r, 0)->text() == Action(ActionKey::FlipBoard).text())
            row = r;
    ASSERT_GE(row, 0);
    // Tab needs a row below to move to, so the action must not be in the last one.
    ASSERT_LT(row + 1, table.rowCount());
    const QModelIndex cell = table.model()->index(row, 1);
    // Returns the editor open in the cell, or null if there is none. It has to be called anew for
    // each step, because every key tried here closes the editor it is sent to.
    const auto openEditor = [&] {
        table.setCurrentIndex(cell);
        table.edit(cell);
        return table.indexWidget(cell);
    };
    const QString before = cell.data().toString();

    QWidget *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(cell.data().toString(), before);

    editor = openEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_F7, Qt::ControlModifier);
    const QString taken = QKeySequence(QStringLiteral("Ctrl+F7")).toString(QKeySequence::NativeText);
    EXPECT_EQ(cell.data().toString(), taken);
    // Checked right after the key press with no waiting in between, so a delayed commit would fail
    // here.
    EXPECT_EQ(table.indexWidget(cell), nullptr) << "closed on the first combination";

    editor = openEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Tab);
    // Tab is not taken as a shortcut itself: the cell keeps Ctrl+F7 and only the current cell
    // moves, staying in the shortcut column.
    EXPECT_EQ(cell.data().toString(), taken);
    EXPECT_EQ(table.currentIndex(), table.model()->index(row + 1, 1));
}

} // namespace

/*
 * Exercises the database management dialog page by page: cleanup, statistics, extra tags and the
 * list of players to flip. For cleanup work the dialog emits actionRequested with a key instead of
 * acting itself, so the tests spy on that signal. Extra tags are scanned and removed in the
 * background, so the tests wait for the list or the button to change before reading results.
 * Databases are built in a temporary folder, and changes made to them directly have to show up in
 * an open dialog.
 */
#include "managedatabasedialog.h"

#include "databasefixture.h"

#include <addremovebutton.h>
#include <appenvironment.h>
#include <configuration.h>
#include <database.h>
#include <gameset.h>
#include <propertytableview.h>
#include <services.h>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <gtest/gtest.h>
#include <qstringprinter.h>

namespace {

// MyTag appears in the first two games, Other in the first alone and neither in the third, which
// gives the expected "MyTag (2)" and "Other (1)".
QString extraTagGames()
{
    return QStringLiteral("[White \"Tal\"]\n[Black \"Botvinnik\"]\n[Result \"1-0\"]\n[MyTag \"x\"]\n[Other \"y\"]\n\n1. e4 1-0\n\n"
                          "[White \"Smyslov\"]\n[Black \"Tal\"]\n[Result \"0-1\"]\n[MyTag \"z\"]\n\n1. d4 0-1\n\n"
                          "[White \"Petrosian\"]\n[Black \"Spassky\"]\n[Result \"*\"]\n\n1. c4 *\n\n");
}

// Reports a wrong object name or type by name, so a failed lookup can be told from a failed check.
template <class T>
T *child(ManageDatabaseDialog &dialog, const char *name)
{
    T *widget = dialog.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

QStringList texts(QListWidget *list)
{
    QStringList result;
    for (int row = 0; row < list->count(); ++row)
        result.append(list->item(row)->text());
    return result;
}

class ManageDatabaseDialogTest : public testing::Test
{
protected:
    void SetUp() override { apptest::resetSettings(); }
    // Lets background tasks finish, so that none runs on into the next test.
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }

    // Shows the extra-tags page and waits for its scan.
    static void scanExtraTags(ManageDatabaseDialog &dialog)
    {
        dialog.show();
        child<QTabWidget>(dialog, "tabWidget")->setCurrentIndex(ManageDatabaseDialog::ExtraTagsPage);
        auto *list = child<QListWidget>(dialog, "extraTagsListWidget");
        // The list holds a placeholder while the scan runs, so a filled list is not enough: the
        // wait ends when the first row says something else. The assertion leaves just this helper,
        // not the calling test.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return list->count() > 0 && list->item(0)->text() != QStringLiteral("Finding games with extra tags...");
        }));
    }

    QTemporaryDir folder;
};

} // namespace

TEST_F(ManageDatabaseDialogTest, CleanupButtonTextAndKeyFollowMarksAndReorderBox)
{
    const auto database = dbtest::openDatabase(dbtest::makeDatabase(folder, QStringLiteral("four.tqp"), 4));
    struct Case {
        bool marked;
        bool sortable;
        bool reorder;
        const char *text;
        ActionKey key;
    };
    // A checked box that is hidden still asks for the reorder (in the list's default order),
    // though the button names only the removal.
    const Case cases[] = {
        {false, false, false, "Clean up database", ActionKey::CleanupDatabase},
        {false, true, false, "Clean up database", ActionKey::CleanupDatabase},
        {false, true, true, "Reorder database", ActionKey::ReorderDatabase},
        {true, true, false, "Remove marked games", ActionKey::CleanupDatabase},
        {true, true, true, "Remove marked games and reorder database", ActionKey::ReorderDatabase},
        {true, false, true, "Remove marked games", ActionKey::ReorderDatabase},
        {false, false, true, "Clean up database", ActionKey::ReorderDatabase},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.text);
        // The cases share one database, so marks left by the previous case are taken off first.
        database->toggleAllDeleted(false);
        if (test.marked)
            database->toggleDeleted(2, true);
        ManageDatabaseDialog dialog(database.get());
        QSignalSpy requested(&dialog, &ManageDatabaseDialog::actionRequested);
        // Sorting is allowed while the box is set and only then switched to the value of the case.
        // This produces the last two cases, where the box is checked but no longer offered.
        dialog.setSortingAllowed(true);
        child<QCheckBox>(dialog, "reorderCheck")->setChecked(test.reorder);
        dialog.setSortingAllowed(test.sortable);
        dialog.show();
        auto *button = child<QPushButton>(dialog, "cleanupButton");
        EXPECT_EQ(button->text(), QString::fromLatin1(test.text));
        EXPECT_EQ(child<QPushButton>(dialog, "restoreButton")->isVisibleTo(&dialog), test.marked);
        button->click();
        // The button closes the dialog and sends exactly one request, whose key depends on the
        // reorder box and not on the button's text.
        EXPECT_FALSE(dialog.isVisible());
        ASSERT_EQ(requested.count(), 1);
        EXPECT_EQ(requested.first().first().value<ActionKey>(), test.key);
    }
}

TEST_F(ManageDatabaseDialogTest, MarkedGamesLabelLinksAndRestoreRequestTheTab)
{
    const auto database = dbtest::openDatabase(dbtest::makeDatabase(folder, QStringLiteral("four.tqp"), 4));
    database->toggleDeleted(1, true);
    database->toggleDeleted(3, true);
    ManageDatabaseDialog dialog(database.get());
    QSignalSpy requested(&dialog, &ManageDatabaseDialog::actionRequested);
    auto *label = child<QLabel>(dialog, "cleanupLabel");
    EXPECT_TRUE(label->text().contains(QStringLiteral("2 games marked for removal.")));
    EXPECT_TRUE(label->text().contains(QStringLiteral("href=\"showDeleted\"")));
    EXPECT_EQ(label->toolTip(), QStringLiteral("Click to show the games"));
    // Emits the label's signal directly, which saves finding the link's position for a mouse
    // click.
    emit label->linkActivated(QStringLiteral("showDeleted"));
    child<QPushButton>(dialog, "restoreButton")->click();
    child<QPushButton>(dialog, "duplicatesButton")->click();
    // The spy keeps the requests in the order they were made: link, restore, duplicates.
    ASSERT_EQ(requested.count(), 3);
    EXPECT_EQ(requested[0].first().value<ActionKey>(), ActionKey::ShowDeletedGames);
    EXPECT_EQ(requested[1].first().value<ActionKey>(), ActionKey::RestoreAllGames);
    EXPECT_EQ(requested[2].first().value<ActionKey>(), ActionKey::FindDuplicates);
    EXPECT_EQ(child<QLabel>(dialog, "noIndexLabel")->text(),
        QStringLiteral("2 games marked for removal will be restored first."));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Manage database %1").arg(database->name()));

    // Restoring while the window is visible refreshes the page at once.
    dialog.show();
    // The dialog is not reloaded by the test; the label has to follow the database's own change.
    database->toggleAllDeleted(false);
    EXPECT_EQ(label->text(), QStringLiteral("No games marked for removal."));
    EXPECT_FALSE(child<QPushButton>(dialog, "restoreButton")->isVisibleTo(&dialog));
}

TEST_F(ManageDatabaseDialogTest, StatisticsShowTheFileAndCounts)
{
    const auto database = dbtest::openDatabase(dbtest::makeDatabase(folder, QStringLiteral("four.tqp"), 4));
    database->toggleDeleted(4, true);
    ManageDatabaseDialog dialog(database.get());
    dialog.show();
    child<QTabWidget>(dialog, "tabWidget")->setCurrentIndex(ManageDatabaseDialog::StatisticsPage);
    auto *table = child<PropertyTableView>(dialog, "propertyTable");
    QStandardItemModel *model = table->propertyModel();
    // Finds a property by its name plus the colon the table appends, so "Games" matches "Games:".
    // The result is -1 when there is no such row.
    auto row = [&](const QString &name) {
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->item(r, 0)->text() == name + QLatin1Char(':'))
                return r;
        }
        return -1;
    };
    // Looks the row up on each call, so it still reads the right cell after the table has been
    // refreshed.
    auto value = [&](const QString &name) {
        const int found = row(name);
        EXPECT_GE(found, 0) << name.toStdString();
        return found >= 0 ? model->item(found, 1)->text() : QString();
    };
    EXPECT_EQ(value(QStringLiteral("Format")), QStringLiteral("TQP"));
    EXPECT_EQ(value(QStringLiteral("Filename")), QStringLiteral("four.tqp"));
    EXPECT_EQ(value(QStringLiteral("Games")), QStringLiteral("4"));
    EXPECT_EQ(value(QStringLiteral("Players")), QStringLiteral("5"));
    EXPECT_EQ(value(QStringLiteral("Deleted")), QStringLiteral("1"));
    EXPECT_GE(row(QStringLiteral("File size")), 0);
    EXPECT_GE(row(QStringLiteral("Last modification")), 0);
    // Marking another game must update the Deleted value from 1 to 2 without adding rows to the
    // table.
    const int rows = model->rowCount();
    database->toggleDeleted(3, true);
    EXPECT_EQ(value(QStringLiteral("Deleted")), QStringLiteral("2"));
    EXPECT_EQ(model->rowCount(), rows);
}

TEST_F(ManageDatabaseDialogTest, ExtraTagsListedAndRemovedOneThenAll)
{
    const auto database = dbtest::openDatabase(dbtest::makeDatabaseFromPgn(folder, QStringLiteral("extra.tqp"), extraTagGames()));
    ManageDatabaseDialog dialog(database.get());
    scanExtraTags(dialog);
    auto *list = child<QListWidget>(dialog, "extraTagsListWidget");
    auto *remove = child<QPushButton>(dialog, "removeTagsButton");
    EXPECT_EQ(texts(list), QStringList({"MyTag (2)", "Other (1)"}));
    EXPECT_FALSE(remove->isEnabled());
    // The remove button follows the check marks: one checked tag enables it, none disables it.
    list->item(1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(remove->isEnabled());
    list->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(remove->isEnabled());

    // Turning away and back without a change of the database scans nothing again.
    child<QTabWidget>(dialog, "tabWidget")->setCurrentIndex(ManageDatabaseDialog::CleanupPage);
    child<QTabWidget>(dialog, "tabWidget")->setCurrentIndex(ManageDatabaseDialog::ExtraTagsPage);
    // Read without waiting, so a list emptied for a new scan would show up here.
    EXPECT_EQ(texts(list), QStringList({"MyTag (2)", "Other (1)"}));

    list->item(1)->setCheckState(Qt::Checked);
    remove->click();
    // The button is disabled while the removal runs and enabled when it is done, which is the
    // signal the test waits for.
    EXPECT_FALSE(remove->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return remove->isEnabled(); }));
    EXPECT_EQ(texts(list), QStringList({"MyTag (2)"}));

    list->item(0)->setCheckState(Qt::Checked);
    remove->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return remove->isEnabled(); }));
    // With the last tag gone, the list shows a message in italics in place of a tag.
    EXPECT_EQ(texts(list), QStringList({"No extra tags found."}));
    EXPECT_TRUE(list->item(0)->font().italic());

    // A fresh scan of the database agrees.
    ManageDatabaseDialog again(database.get());
    scanExtraTags(again);
    EXPECT_EQ(texts(again.findChild<QListWidget *>(QStringLiteral("extraTagsListWidget"))),
        QStringList({"No extra tags found."}));
    EXPECT_FALSE(again.findChild<QPushButton *>(QStringLiteral("removeTagsButton"))->isEnabled());
}

TEST_F(ManageDatabaseDialogTest, ClosingMidScanStopsAndWaitsForTheTask)
{
    // Many more games than in the other tests, to give the scan enough work to be interrupted. The
    // rounds repeat it because the moment of interruption varies.
    const auto database = dbtest::openDatabase(dbtest::makeDatabase(folder, QStringLiteral("many.tqp"), 3000));
    for (int round = 0; round < 3; ++round) {
        auto dialog = std::make_unique<ManageDatabaseDialog>(database.get());
        dialog->show();
        child<QTabWidget>(*dialog, "tabWidget")->setCurrentIndex(ManageDatabaseDialog::ExtraTagsPage);
        // The destructor cancels the scan and waits for it before deleting the scanner.
        dialog.reset();
        // Delivers events still queued by the task, which must not reach the deleted dialog.
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(database->isReadable());
}

TEST_F(ManageDatabaseDialogTest, FlipListStoresNonEmptyEntriesAndRequestsKey41)
{
    const auto database = dbtest::openDatabase(dbtest::makeDatabase(folder, QStringLiteral("four.tqp"), 4));
    // Set before the dialog is constructed, which fills its list from the stored value.
    database->setConfiguration(Database::ConfigFlipPlayers, QStringList({"Me", "Myself*"}));
    ManageDatabaseDialog dialog(database.get());
    QSignalSpy requested(&dialog, &ManageDatabaseDialog::actionRequested);
    auto *list = child<QListWidget>(dialog, "playerList");
    EXPECT_EQ(texts(list), QStringList({"Me", "Myself*"}));

    dialog.show();
    child<AddRemoveButton>(dialog, "playerButtons")->addButton()->click();
    EXPECT_EQ(list->count(), 3);
    // Changing an entry stores the list at once. The third entry, just added, is still empty, so
    // "Tal" and "Myself*" are stored and the new one is not.
    list->item(0)->setText(QStringLiteral("Tal"));
    EXPECT_EQ(database->configuration(Database::ConfigFlipPlayers).toStringList(), QStringList({"Tal", "Myself*"}));
    // One request in all: adding the empty entry did not send one. Unlike the cleanup button, an
    // edit leaves the dialog open.
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.first().first().value<ActionKey>(), ActionKey::SetFlipPlayers);
    EXPECT_TRUE(dialog.isVisible());

    // Leaving the new entry commits its empty editor; empty entries are never stored.
    list->setCurrentRow(1);
    // Selecting another row may already have sent a request by closing the editor, so the spy is
    // emptied to count the removal alone.
    requested.clear();
    child<AddRemoveButton>(dialog, "playerButtons")->removeButton()->click();
    EXPECT_EQ(database->configuration(Database::ConfigFlipPlayers).toStringList(), QStringList({"Tal"}));
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.first().first().value<ActionKey>(), ActionKey::SetFlipPlayers);

    // Copies the database's list into the application's settings, which hold the players for whom
    // the board is flipped.
    child<QPushButton>(dialog, "flipButton")->click();
    EXPECT_EQ(Services::configuration()->value(Configuration::boardFlipPlayers).toStringList(), QStringList({"Tal"}));
}

TEST_F(ManageDatabaseDialogTest, FormatDateWritesAFourDigitYear)
{
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7));
    // Looks for the year alone, so the test does not depend on how day, month and time are
    // arranged.
    EXPECT_TRUE(ManageDatabaseDialog::formatDate(when).contains(QStringLiteral("2024")));
}

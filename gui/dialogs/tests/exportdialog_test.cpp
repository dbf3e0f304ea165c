/*
 * Checks which formats, scopes and fields the export dialog offers and how it settles on an output
 * file. Each test builds a small database in a temporary folder, hands its games to the dialog as
 * a GameSet and works the widgets found by object name. Settings that the dialog should pick up
 * are written before it is constructed. Static hooks stand in for the system's features and the
 * list of open databases, and the fixture clears them after each test. Where exec() blocks, a
 * timer accepts the dialog and a script answers the file chooser and message boxes.
 */
#include "exportdialog.h"

#include "databasefixture.h"

#include <appenvironment.h>
#include <configuration.h>
#include <gameset.h>
#include <messagescript.h>
#include <os.h>
#include <paths.h>
#include <services.h>

#include <QApplication>
#include <QComboBox>
#include <QLocale>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <qstringprinter.h>

namespace {

QComboBox *combo(ExportDialog &dialog, const char *name)
{
    return dialog.findChild<QComboBox *>(QString::fromLatin1(name));
}

QLineEdit *title(ExportDialog &dialog)
{
    return dialog.findChild<QLineEdit *>(QStringLiteral("titleEdit"));
}

QPushButton *okButton(ExportDialog &dialog)
{
    return dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
}

// Accepts the dialog as soon as it runs.
void acceptWhenShown()
{
    // Has to be called before exec(), which blocks: the queued call then runs in the dialog's
    // event loop. It fires once, so each exec() needs its own.
    QTimer::singleShot(0, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->accept();
    });
}

class ExportDialogTest : public testing::Test
{
protected:
    void SetUp() override { apptest::resetSettings(); }
    // Both hooks are static and would otherwise carry over into the next test.
    void TearDown() override
    {
        OS::setSupportLookup({});
        ExportDialog::setOpenDatabases({});
    }

    // Outlives the databases, which are locals of the test bodies, so their files are closed
    // before the folder is removed.
    QTemporaryDir folder;
};

} // namespace

TEST_F(ExportDialogTest, WithoutZipTheStoredPositionFourIsCsv)
{
    // Each feature but EpubBooks is reported as present, which takes one of the six formats off
    // the list. The stored 4 is a position counted from 0, so it now falls on the last of the five
    // entries, Csv.
    OS::setSupportLookup([](OS::Feature feature) { return feature != OS::EpubBooks; });
    apptest::setSetting(Configuration::exportFormat, 4);
    const auto database = dbtest::openDatabase(dbtest::makeDatabase(folder, QStringLiteral("empty.tqp"), 0));
    ExportDialog dialog(GameSet::allGames(database.get()));
    EXPECT_EQ(combo(dialog, "formatCombo")->count(), 5);
    EXPECT_EQ(dialog.format(), ExportDialog::Csv);
    EXPECT_EQ(ExportDialog::filenameExtension(dialog.format()), QStringLiteral("csv"));
    // A number outside the enumeration gives an empty extension.
    EXPECT_EQ(ExportDialog::filenameExtension(ExportDialog::ExportFormat(9)), QString());
}

TEST_F(ExportDialogTest, AnEmptyDatabaseOffersNoFilterAndDisablesOkForNoGames)
{
    const auto database = dbtest::openDatabase(dbtest::makeDatabase(folder, QStringLiteral("empty.tqp"), 0));
    ExportDialog dialog(GameSet::allGames(database.get()));
    QComboBox *scopes = combo(dialog, "scopeCombo");
    // With no games in the database the filter scope is left out, so the whole database sits at
    // index 1 instead of 2.
    ASSERT_EQ(scopes->count(), 2);
    EXPECT_EQ(scopes->itemText(0), QStringLiteral("Current game"));
    EXPECT_EQ(scopes->itemText(1), QStringLiteral("Database (0 games)"));
    EXPECT_TRUE(okButton(dialog)->isEnabled());
    // OK depends on the number of games in the chosen scope: 0 here disables it and the tooltip
    // says why. Going back to the current game must undo both.
    scopes->setCurrentIndex(1);
    EXPECT_EQ(dialog.scope(), ExportDialog::WholeDatabase);
    EXPECT_FALSE(okButton(dialog)->isEnabled());
    EXPECT_EQ(okButton(dialog)->toolTip(), QStringLiteral("No games to export!"));
    scopes->setCurrentIndex(0);
    EXPECT_TRUE(okButton(dialog)->isEnabled());
    EXPECT_TRUE(okButton(dialog)->toolTip().isEmpty());
}

TEST_F(ExportDialogTest, ScopesStayInOrderAndTheTitleFollowsTheFilterUntilTyped)
{
    apptest::setSetting(Configuration::exportTitle, QStringLiteral("My games"));
    const auto database = dbtest::openDatabase(dbtest::makeDatabase(folder, QStringLiteral("club.tqp"), 5));
    ASSERT_EQ(database->size(), 5);
    {
        // A list without a filter: the filter scope counts every game, the title stays.
        ExportDialog dialog(GameSet::allGames(database.get()));
        QComboBox *scopes = combo(dialog, "scopeCombo");
        ASSERT_EQ(scopes->count(), 3);
        EXPECT_EQ(scopes->itemText(1), QStringLiteral("Filter (5 games)"));
        scopes->setCurrentIndex(1);
        EXPECT_EQ(title(dialog)->text(), QStringLiteral("My games"));
    }
    // Two of the five games, with a description that the dialog can offer as a title. Without a
    // description, as in the block above, the stored title stays.
    GameSet filtered(database.get(), {2, 4});
    filtered.setDescription(FilterDescription(FilterDescription::CustomText, QStringLiteral("Ruy Lopez")));
    ExportDialog dialog(filtered);
    // Added after the dialog was built, yet it takes its place between the current game and the
    // filter, which moves the filter from index 1 to 2.
    dialog.addScope(ExportDialog::Selection, 1);
    dialog.setCurrentScope(ExportDialog::Selection);
    QComboBox *scopes = combo(dialog, "scopeCombo");
    ASSERT_EQ(scopes->count(), 4);
    EXPECT_EQ(scopes->itemText(1), QStringLiteral("Selection (1 games)"));
    EXPECT_EQ(scopes->itemText(2), QStringLiteral("Filter (2 games)"));
    EXPECT_EQ(scopes->itemText(3), QStringLiteral("Database (5 games)"));
    EXPECT_EQ(dialog.scope(), ExportDialog::Selection);
    scopes->setCurrentIndex(2);
    EXPECT_EQ(title(dialog)->text(), QStringLiteral("Ruy Lopez"));
    scopes->setCurrentIndex(0);
    EXPECT_EQ(title(dialog)->text(), QStringLiteral("My games"));
    // Typed as key events because setText() does not emit QLineEdit::textEdited. Selecting all
    // first makes the typing replace "My games" instead of adding to it.
    title(dialog)->setFocus();
    title(dialog)->selectAll();
    QTest::keyClicks(title(dialog), QStringLiteral("Chosen"));
    // This scope set the title to "Ruy Lopez" a moment ago; once the user has typed a title,
    // changing the scope must leave it alone.
    scopes->setCurrentIndex(2);
    EXPECT_EQ(title(dialog)->text(), QStringLiteral("Chosen"));

    // Large counts are grouped as the locale writes numbers.
    const QLocale before;
    // The default locale belongs to the whole process, so it is saved above and put back below.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Adding a scope that is already listed updates its count in place: index 1 is still the
    // selection.
    dialog.addScope(ExportDialog::Selection, 1234567);
    EXPECT_EQ(scopes->itemText(1), QStringLiteral("Selection (1,234,567 games)"));
    QLocale::setDefault(before);
}

TEST_F(ExportDialogTest, FieldsFollowTheFormat)
{
    const auto database = dbtest::openDatabase(dbtest::makeDatabase(folder, QStringLiteral("empty.tqp"), 0));
    ExportDialog dialog(GameSet::allGames(database.get()));
    // isVisible() is false for each child until the dialog itself is shown.
    dialog.show();
    const struct
    {
        ExportDialog::ExportFormat format;
        bool epubFields;
        bool diagrams;
    } cases[] = {{ExportDialog::Pgn, false, false}, {ExportDialog::Tqp, false, false}, {ExportDialog::Html, false, true},
                 {ExportDialog::Pdf, false, true}, {ExportDialog::Epub, true, true}, {ExportDialog::Csv, false, false}};
    QComboBox *formats = combo(dialog, "formatCombo");
    for (const auto &c : cases) {
        // Looks the format up by its value, because positions shift when one is left out.
        const int index = formats->findData(c.format);
        if (index < 0)
            continue; // no zip tool on this machine
        formats->setCurrentIndex(index);
        EXPECT_EQ(title(dialog)->isVisible(), c.epubFields) << c.format;
        EXPECT_EQ(dialog.findChild<QLineEdit *>(QStringLiteral("authorEdit"))->isVisible(), c.epubFields) << c.format;
        EXPECT_EQ(combo(dialog, "diagramCombo")->isVisible(), c.diagrams) << c.format;
    }
}

TEST_F(ExportDialogTest, SuggestsTheDatabaseNameAndRefusesAnOpenDatabaseByPathOrLink)
{
    const QString club = dbtest::makeDatabase(folder, QStringLiteral("club.tqp"), 2);
    const QString link = folder.filePath(QStringLiteral("link.tqp"));
    ASSERT_TRUE(QFile::link(club, link));
    // The same file is offered first through a link and then through a path with "..", so
    // comparing the plain strings would miss both.
    ExportDialog::setOpenDatabases([club] { return QStringList {club}; });
    const auto database = dbtest::openDatabase(club);
    apptest::setSetting(Configuration::exportFormat, 2); // HTML

    ExportDialog dialog(GameSet::allGames(database.get()));
    MessageScript script;
    script.choose(link).press(QMessageBox::Ok);
    script.choose(folder.filePath(QStringLiteral("sub/../club.tqp"))).press(QMessageBox::Ok);
    script.choose(folder.filePath(QStringLiteral("club.html")));
    acceptWhenShown();
    EXPECT_EQ(dialog.exec(), 1);
    EXPECT_EQ(dialog.filename(), folder.filePath(QStringLiteral("club.html")));
    // Two refused names and one accepted give chooser, warning, chooser, warning, chooser: indexes
    // 0 to 4, with the warnings at 1 and 3.
    ASSERT_EQ(script.requests().size(), 5);
    EXPECT_EQ(script.requests()[0].kind, MessageScript::Request::SaveFile);
    // The suggestion joins the database's base name with the extension of the stored format, so
    // club.tqp becomes club.html.
    EXPECT_EQ(script.requests()[0].start, Paths::databaseDirectory() + QStringLiteral("/club.html"));
    EXPECT_EQ(script.requests()[0].filter.section(QStringLiteral(";;"), 0, 0), QStringLiteral("HTML files (*.html)"));
    EXPECT_EQ(script.requests()[1].text, QStringLiteral("This is an open database. Please choose another filename."));
    EXPECT_EQ(script.requests()[3].text, script.requests()[1].text);

    // A cancelled chooser: no file, no export.
    ExportDialog other(GameSet::allGames(database.get()));
    MessageScript cancelled;
    cancelled.cancel();
    acceptWhenShown();
    // The timer accepts the dialog, but without a filename the acceptance must not go through, so
    // exec() gives 0.
    EXPECT_EQ(other.exec(), 0);
    EXPECT_TRUE(other.filename().isEmpty());
}

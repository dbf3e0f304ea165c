// The open dialog over a recent-files list of real files: the conversion offer and its three
// questions, several files chosen at once, the row actions and the Open button.
#include "opendialog.h"
#include "shelltestsupport.h"

#include <configuration.h>
#include <databasestablemodel.h>
#include <messagescript.h>
#include <modifierquery.h>
#include <paths.h>
#include <recentfiles.h>
#include <services.h>
#include <tableview.h>

#include <combolineedit.h>

#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>

using namespace shelltest;

namespace {

// Creates or empties the file and fills it with exactly size spaces. The content is no real
// database, so it suits tests in which only the name and the size count. The path is returned so
// that calls can be nested.
QString writeSized(const QString &path, qint64 size)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(size, ' '));
    return path;
}

// Tests put real files into the recent-files list with known(), build a dialog over it and read
// the shown names back with rows(). The list and the modifier query are shared by the whole
// process, so both are reset around each test.
class OpenDialogTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Services::configuration()->recentFiles() = RecentFiles();
    }
    void TearDown() override
    {
        // Drops the query a test may have installed, so that a simulated Alt key does not reach
        // the next test. The base class is torn down last, after the configuration has been used.
        ModifierQuery::setQuery({});
        Services::configuration()->recentFiles() = RecentFiles();
        ShellTest::TearDown();
    }
    // The tests call this before they construct the dialog, so that the file is already in the
    // list by then.
    QString known(const QString &name, qint64 size = 10)
    {
        const QString file = writeSized(path(name), size);
        Services::configuration()->recentFiles().addFilename(file, 1);
        return file;
    }
    // Reads the model of the view, so a row hidden by the search text is missing here. The names
    // come without suffix: "existing.pgn" is listed as "existing".
    QStringList rows(const OpenDialog &dialog) const
    {
        QStringList names;
        QAbstractItemModel *model = dialog.view()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names.append(model->index(row, DatabasesTableModel::NameColumn).data().toString());
        return names;
    }
};

TEST_F(OpenDialogTest, ConversionIsOfferedForForeignFilesAndLargePgn)
{
    OpenDialog dialog;
    // The size limit for PGN is exclusive: 1000000 bytes are still opened directly, one more
    // brings the offer. The suffix is matched in any case. Native files are exempt even at 5000000
    // bytes, while CBH and EPD files get the offer at 10 bytes.
    const struct
    {
        QString name;
        qint64 size;
        bool offered;
    } cases[] = {
        {QStringLiteral("exact.pgn"), 1000000, false},
        {QStringLiteral("over.PGN"), 1000001, true},
        {QStringLiteral("native.tqp"), 5000000, false},
        {QStringLiteral("base.cbh"), 10, true},
        {QStringLiteral("positions.epd"), 10, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dialog.offerConversion(writeSized(path(c.name), c.size)), c.offered) << c.name.toStdString();
}

TEST_F(OpenDialogTest, TheQuestionNamesWhatTheOriginalCanDo)
{
    OpenDialog dialog;
    // The button decides the returned path. "No" gives back the CBH file itself, to be opened as
    // it is, and Cancel gives an empty string. An EPD file has no button for opening the original,
    // so even a scripted "No" ends with an empty string.
    const struct
    {
        QString name;
        QStringList buttons;
        QMessageBox::StandardButton press;
        bool givesPath;
    } cases[] = {
        {QStringLiteral("base.cbh"), {QStringLiteral("Convert"), QStringLiteral("Open read-only"), QStringLiteral("Cancel")}, QMessageBox::No, true},
        {QStringLiteral("big.pgn"), {QStringLiteral("Convert"), QStringLiteral("Open original file"), QStringLiteral("Cancel")}, QMessageBox::Cancel, false},
        {QStringLiteral("positions.epd"), {QStringLiteral("Convert"), QStringLiteral("Cancel")}, QMessageBox::No, false},
    };
    for (const auto &c : cases) {
        // Each case has its own script, so that request 0 is the question of this case.
        MessageScript script;
        script.press(c.press);
        const QString file = path(c.name);
        EXPECT_EQ(dialog.askToConvert(file), c.givesPath ? file : QString()) << c.name.toStdString();
        ASSERT_EQ(script.requests().size(), 1);
        EXPECT_EQ(script.requests()[0].buttons, c.buttons);
        EXPECT_EQ(script.requests()[0].title, QStringLiteral("Question"));
        EXPECT_TRUE(script.requests()[0].text.contains(c.name));
    }
    // Convert asks where, starting at the databases folder.
    MessageScript script;
    // The answers are used in order: Yes for the question, then the target for the file chooser.
    // Request 1 is therefore the chooser, and its start shows the proposed name, the source name
    // with the suffix changed to tqp.
    script.press(QMessageBox::Yes).choose(path(QStringLiteral("out.tqp")));
    EXPECT_EQ(dialog.askToConvert(path(QStringLiteral("positions.epd"))), path(QStringLiteral("out.tqp")));
    EXPECT_EQ(script.requests()[1].start, Paths::databaseDirectory() + QStringLiteral("/positions.tqp"));
}

TEST_F(OpenDialogTest, CancellingTheSecondOfThreeFilesKeepsTheDialogOpen)
{
    const QString small = writeSized(path(QStringLiteral("small.pgn")), 100);
    const QString big = writeSized(path(QStringLiteral("big.pgn")), 1000001);
    const QString other = writeSized(path(QStringLiteral("other.pgn")), 100);
    OpenDialog dialog;
    QSignalSpy opened(&dialog, &OpenDialog::opened);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    {
        MessageScript script;
        // The small file opens without a question and is reported at once. The big one asks, and
        // Cancel ends the whole run, so the third file is not reported although it needs no
        // question.
        script.chooseFiles({small, big, other}).press(QMessageBox::Cancel);
        dialog.selectAnotherFiles();
    }
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].toString(), small);
    // An empty second argument means that no conversion target was chosen.
    EXPECT_EQ(opened[0][1].toString(), QString());
    EXPECT_EQ(accepted.count(), 0);

    // Answering "Open original file" opens it as it is; then the dialog closes.
    opened.clear();
    {
        MessageScript script;
        script.chooseFiles({big, other}).press(QMessageBox::No);
        dialog.selectAnotherFiles();
    }
    ASSERT_EQ(opened.count(), 2);
    EXPECT_EQ(opened[0], QVariantList({big, QString()}));
    EXPECT_EQ(accepted.count(), 1);
}

TEST_F(OpenDialogTest, TheConversionTargetMayNotBeAnOpenDatabase)
{
    const QString open = known(QStringLiteral("open.tqp"));
    OpenDialog dialog;
    dialog.setDatabaseList({open});
    MessageScript script;
    // The chooser returns the open database, a box refuses it, and the chooser comes again with a
    // free name, which makes three requests. Only names matter here: neither x.pgn nor fresh.tqp
    // is written.
    script.choose(open).press(QMessageBox::Ok).choose(path(QStringLiteral("fresh.tqp")));
    EXPECT_EQ(dialog.convertedFilename(path(QStringLiteral("x.pgn"))), path(QStringLiteral("fresh.tqp")));
    ASSERT_EQ(script.requests().size(), 3);
    EXPECT_EQ(script.requests()[1].text, QStringLiteral("The database %1 is already open.\nPlease choose a different name.").arg(open));
}

TEST_F(OpenDialogTest, RenameReplacesInOneStepAndKeepsOpenFilesAlone)
{
    // The three files have different sizes, so that the size alone tells afterwards whose content
    // lies under a name.
    const QString source = known(QStringLiteral("source.pgn"), 7);
    const QString existing = known(QStringLiteral("existing.pgn"), 3);
    const QString open = known(QStringLiteral("open.pgn"), 5);
    OpenDialog dialog;
    dialog.setDatabaseList({open});
    {
        MessageScript script;
        script.choose(existing);
        dialog.renameDatabase(source);
    }
    EXPECT_FALSE(QFile::exists(source));
    EXPECT_EQ(QFileInfo(existing).size(), 7) << "the destination was replaced";
    // Source and destination were both in the list before; after the rename one entry is left for
    // the two.
    EXPECT_EQ(rows(dialog).count(QStringLiteral("existing")), 1);
    EXPECT_FALSE(rows(dialog).contains(QStringLiteral("source")));
    {
        // Onto itself: nothing happens, no box.
        MessageScript script;
        script.choose(existing);
        dialog.renameDatabase(existing);
        // The single request is the file chooser itself.
        EXPECT_EQ(script.requests().size(), 1);
    }
    {
        // Onto a database open in a tab: refused, both files stay.
        MessageScript script;
        script.choose(open).press(QMessageBox::Ok);
        dialog.renameDatabase(existing);
        ASSERT_EQ(script.requests().size(), 2);
        EXPECT_EQ(script.requests()[1].text, QStringLiteral("Error while renaming database existing.pgn"));
        EXPECT_EQ(QFileInfo(open).size(), 5);
        EXPECT_TRUE(QFile::exists(existing));
    }
    // An open database is not offered rename, forget or index removal.
    const int row = int(rows(dialog).indexOf(QStringLiteral("open")));
    dialog.view()->setCurrentIndex(dialog.view()->model()->index(row, 0));
    // With Alt held the index removal would be shown for a file that is not open, as the next test
    // checks. So it is the open database that hides it here.
    ModifierQuery::setQuery([] { return Qt::AltModifier; });
    dialog.updateActions(dialog.view()->currentIndex());
    EXPECT_FALSE(dialog.renameAction()->isVisible());
    EXPECT_FALSE(dialog.forgetAction()->isVisible());
    EXPECT_FALSE(dialog.removeIndexAction()->isVisible());
}

TEST_F(OpenDialogTest, RemoveIndexOnlyWithAltAndConvertOnlyForForeignFiles)
{
    const QString pgn = known(QStringLiteral("games.pgn"));
    known(QStringLiteral("native.tqp"));
    OpenDialog dialog;
    dialog.setDatabaseList({});
    // Read once before the loop, because changing the modifiers does not change the rows.
    const QStringList names = rows(dialog);
    const struct
    {
        QString row;
        Qt::KeyboardModifiers modifiers;
        bool removeIndex;
        bool convert;
    } cases[] = {
        {QStringLiteral("games"), Qt::NoModifier, false, true},
        {QStringLiteral("games"), Qt::AltModifier, true, true},
        {QStringLiteral("native"), Qt::ControlModifier, false, false},
    };
    for (const auto &c : cases) {
        // The modifiers are captured by value, since the query stays installed after this round of
        // the loop has ended.
        ModifierQuery::setQuery([m = c.modifiers] { return m; });
        dialog.view()->setCurrentIndex(dialog.view()->model()->index(int(names.indexOf(c.row)), 0));
        // Called directly, so that the actions are worked out again with the modifiers of this
        // case.
        dialog.updateActions(dialog.view()->currentIndex());
        EXPECT_EQ(dialog.removeIndexAction()->isVisible(), c.removeIndex) << c.row.toStdString();
        EXPECT_EQ(dialog.convertAction()->isVisible(), c.convert) << c.row.toStdString();
    }
    // Forgetting drops the row.
    dialog.forgetDatabase(pgn);
    EXPECT_FALSE(rows(dialog).contains(QStringLiteral("games")));
}

TEST_F(OpenDialogTest, TheOpenButtonFollowsTheFilteredRows)
{
    const QString a = known(QStringLiteral("alpha.tqp"));
    known(QStringLiteral("beta.tqp"));
    OpenDialog dialog;
    dialog.setDatabaseList({});
    EXPECT_TRUE(dialog.openButton()->isEnabled());
    // No name contains "zzz", so no row is left to open. "ALP" then matches "alpha" in spite of
    // the case, and the remaining row becomes the selected one without a click.
    dialog.searchEdit()->setText(QStringLiteral("zzz"));
    EXPECT_FALSE(dialog.openButton()->isEnabled());
    dialog.searchEdit()->setText(QStringLiteral("ALP"));
    EXPECT_TRUE(dialog.openButton()->isEnabled());
    EXPECT_EQ(dialog.filename(), a) << "the first row is selected";

    // Accepting a file that vanished shows the error, forgets the row and stays open.
    QFile::remove(a);
    QSignalSpy opened(&dialog, &OpenDialog::opened);
    MessageScript script;
    script.press(QMessageBox::Ok);
    // The row is still selected although its file is gone, so the missing file is noticed on
    // accepting. Nothing is reported as opened.
    dialog.accept();
    EXPECT_EQ(opened.count(), 0);
    EXPECT_EQ(script.requests()[0].text, QStringLiteral("Error: cannot find file\n%1.").arg(a));
    EXPECT_FALSE(rows(dialog).contains(QStringLiteral("alpha")));
}

} // namespace

/*
 * Tests the dialogs that edit a list of files or folders by clicking their real add and remove
 * buttons, while the choosers and message boxes that follow are answered by a MessageScript. The
 * answers have to be queued before the click, because the click returns only when the chooser is
 * done. Dialogs that run modally are driven by a timer set before the blocking call. Results are
 * read back from the dialog, from the value of selectFolders or, for the book list, from the
 * configuration.
 */
#include "bookdialog.h"
#include "messagescript.h"
#include "pathdialog.h"

#include <addremovebutton.h>
#include <appenvironment.h>
#include <configuration.h>
#include <ctgwriter.h>
#include <filelistview.h>
#include <services.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QMimeData>
#include <QFile>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>
#include <memory>
#include <qstringprinter.h>

namespace {

// Child widgets are looked up by type and object name, so the names used in these helpers have to
// match those set in the dialog.
FileListView *listView(PathDialog &dialog)
{
    return dialog.findChild<FileListView *>(QStringLiteral("listView"));
}

// The click is handled synchronously: when this returns, the chooser has been answered and the
// list is up to date.
void add(PathDialog &dialog)
{
    dialog.findChild<AddRemoveButton *>(QStringLiteral("addRemoveWidget"))->addButton()->click();
}

void remove(PathDialog &dialog)
{
    dialog.findChild<AddRemoveButton *>(QStringLiteral("addRemoveWidget"))->removeButton()->click();
}

// What a drag of a row within the list does: the row's data dropped before another row,
// then the source row removed.
void dragRow(FileListView *view, int from, int to)
{
    QAbstractItemModel *model = view->model();
    // The model hands over ownership of the data it creates, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(model->mimeData({model->index(from, 0)}));
    ASSERT_TRUE(model->dropMimeData(data.get(), Qt::MoveAction, to, 0, QModelIndex()));
    // The dropped copy is inserted before the source is removed, so a source at or below the
    // target has moved down by one. Dragging row 1 to 0 in [first, second] gives [second, first,
    // second], and row 2 goes.
    model->removeRow(from < to ? from : from + 1);
}

// Runs the dialog and presses one of its buttons once it shows.
int runAndPress(PathDialog &dialog, QDialogButtonBox::StandardButton which)
{
    // The timer can fire only once exec() runs its event loop, so it has to be set before that
    // call. With the dialog as context it is dropped if the dialog goes away first.
    QTimer::singleShot(0, &dialog, [&dialog, which] {
        dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(which)->click();
    });
    return dialog.exec();
}

// Each test starts from reset settings and a temporary folder with four empty files. Being empty,
// the .ctg files do for lists and masks but are no valid books; book() writes a real one.
class PathDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        apptest::resetSettings();
        for (const char *name : {"a.ctg", "b.ctg", "c.ctg", "notes.txt"}) {
            QFile file(folder.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    QString path(const char *name) const { return folder.filePath(QString::fromLatin1(name)); }

    // A CTG book with the start position.
    QString book(const char *name) const
    {
        CtgWriter writer;
        writer.setGameCount(1);
        const Board start = Board::p_standardBoard;
        writer.addPosition(start, {start.createMove(12, 28)}, CtgWriter::Statistics());
        const QString file = path(name);
        // Not an ASSERT, because fatal assertions need a function returning void.
        EXPECT_TRUE(writer.write(file));
        return file;
    }

    QTemporaryDir folder;
};

} // namespace

// One dialog is switched from no mask to an extension, to an empty mask and to folder mode. The
// paths collected on the way stay in the list, as changing the mask does not clear it.
TEST_F(PathDialogTest, TitleCaptionFilterAndDropMaskFollowTheMask)
{
    PathDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select files"));
    EXPECT_EQ(listView(dialog)->dropMask(), QString());
    dialog.setMask(QStringLiteral("ctg"), QStringLiteral("CTG books"));
    dialog.setCategory(QStringLiteral("Books"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("CTG books"));
    EXPECT_EQ(dialog.mask(), QStringLiteral("CTG books (*.ctg)"));
    EXPECT_EQ(listView(dialog)->dropMask(), QStringLiteral("*.ctg"));
    // The drop mask filters what may be dropped: the text file is left out.
    EXPECT_EQ(listView(dialog)->allowedFiles({QUrl::fromLocalFile(path("a.ctg")), QUrl::fromLocalFile(path("notes.txt"))}),
              QStringList {path("a.ctg")});

    MessageScript script;
    script.choose(path("a.ctg"));
    add(dialog);
    ASSERT_EQ(script.requests().size(), 1);
    EXPECT_EQ(script.requests()[0].kind, MessageScript::Request::OpenFile);
    // The extension appears in upper case in the title, while the filter keeps it as given.
    EXPECT_EQ(script.requests()[0].title, QStringLiteral("Select CTG file"));
    // Only the beginning is compared, as an all-files entry may follow the mask.
    EXPECT_TRUE(script.requests()[0].filter.startsWith(QStringLiteral("CTG books (*.ctg)"))) << script.requests()[0].filter.toStdString();
    EXPECT_EQ(dialog.paths(), QStringList {path("a.ctg")});

    // Without an extension any file; folder mode whatever the mask.
    dialog.setMask(QString(), QString());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select files"));
    EXPECT_EQ(dialog.mask(), QString());
    // Differs from the start of the test: a dialog that was never given a mask has an empty drop
    // mask, while setting an empty one accepts any name.
    EXPECT_EQ(listView(dialog)->dropMask(), QStringLiteral("*"));
    script.choose(path("notes.txt"));
    add(dialog);
    EXPECT_EQ(script.requests()[1].title, QStringLiteral("Select file"));
    EXPECT_EQ(dialog.paths(), (QStringList {path("a.ctg"), path("notes.txt")}));

    dialog.setMask(QStringLiteral("ctg"), QStringLiteral("CTG books"));
    dialog.setFolderMode(true);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select folders"));
    QDir(folder.path()).mkdir(QStringLiteral("tables"));
    script.choose(path("tables"));
    add(dialog);
    EXPECT_EQ(script.requests()[2].kind, MessageScript::Request::Folder);
    EXPECT_EQ(script.requests()[2].title, QStringLiteral("Select folder"));
    EXPECT_EQ(dialog.paths().last(), path("tables"));

    // A cancelled chooser changes nothing.
    script.cancel();
    add(dialog);
    // The three are a.ctg, notes.txt and the tables folder.
    EXPECT_EQ(dialog.paths().size(), 3);
}

// Filling the list with setPaths selects its last entry without a signal, while a path added
// through the button is announced by pathAdded.
TEST_F(PathDialogTest, AddingRemovingAndSelecting)
{
    PathDialog dialog;
    QSignalSpy added(&dialog, &PathDialog::pathAdded);
    dialog.setPaths({path("a.ctg"), path("b.ctg"), path("c.ctg")});
    EXPECT_EQ(dialog.currentPath(), path("c.ctg"));
    EXPECT_EQ(added.count(), 0);

    MessageScript script;
    script.choose(path("a.ctg"));
    add(dialog);
    EXPECT_EQ(dialog.paths(), (QStringList {path("b.ctg"), path("c.ctg"), path("a.ctg")})) << "one entry, now last";
    // The signal comes even though the path was already listed and only moved to the end.
    EXPECT_EQ(added.count(), 1);

    dialog.setCurrentPath(QStringLiteral("ctg:") + path("b.ctg"));
    EXPECT_EQ(dialog.currentPath(), path("b.ctg"));
    // A path that is not in the list leaves the selection where it was.
    dialog.setCurrentPath(QStringLiteral("ctg:") + path("missing.ctg"));
    EXPECT_EQ(dialog.currentPath(), path("b.ctg"));

    // After the earlier move a.ctg is the last row, so removing it has to select the row before
    // it.
    dialog.setCurrentPath(QStringLiteral("ctg:") + path("a.ctg"));
    remove(dialog);
    EXPECT_EQ(dialog.currentPath(), path("c.ctg")) << "the new last row";
    remove(dialog);
    remove(dialog);
    EXPECT_TRUE(dialog.paths().isEmpty());
    EXPECT_EQ(dialog.currentPath(), QString());
    // Nothing is left to remove; the click only has to be harmless.
    remove(dialog);
}

// selectFolders creates its dialog itself and blocks until it is closed, so each timer is set
// first and finds the dialog as the active modal widget.
TEST_F(PathDialogTest, FolderListOfThePathFieldIsAcceptedClearedOrCancelled)
{
    QDir(folder.path()).mkdir(QStringLiteral("one"));
    QDir(folder.path()).mkdir(QStringLiteral("two"));
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<PathDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isFolderMode());
        EXPECT_EQ(dialog->category(), QStringLiteral("Tablebases"));
        dialog->accept();
    });
    // The empty entry among the given folders is dropped and does not come back in the result.
    EXPECT_EQ(PathDialog::selectFolders(nullptr, QStringLiteral("Tablebases"), QString(), QString(),
                                        {path("one"), QString(), path("two")}),
              (QStringList {path("one"), path("two")}));
    // Closing the window counts as a cancel and gives no list at all, which is distinct from the
    // empty list below.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(PathDialog::selectFolders(nullptr, QStringLiteral("Tablebases"), QString(), QString(), {path("one")}),
              std::nullopt);
    // Every folder removed, then OK: an empty list, not a cancel.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<PathDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        remove(*dialog);
        remove(*dialog);
        dialog->accept();
    });
    EXPECT_EQ(PathDialog::selectFolders(nullptr, QStringLiteral("Tablebases"), QString(), QString(),
                                        {path("one"), path("two")}),
              QStringList());
}

// Every block opens a new dialog, which loads its list from the configuration, so each sees what
// the one before has stored.
TEST_F(PathDialogTest, BookListChecksBooksAndStoresOnlyWhenAccepted)
{
    const QString first = book("first.ctg");
    const QString second = book("second.ctg");
    Services::configuration()->setValue(Configuration::bookFilenames, QStringList {first});
    {
        BookDialog dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("CTG books"));
        EXPECT_EQ(dialog.category(), QStringLiteral("Books"));
        EXPECT_EQ(dialog.paths(), QStringList {first});
        MessageScript script;
        // A file that is no book is warned about and taken back, each time.
        script.choose(path("b.ctg")).press(QMessageBox::Ok).choose(path("b.ctg")).press(QMessageBox::Ok);
        // Fifth answer in the queue: the first two clicks use up a chooser and a box each, and the
        // third click gets this one.
        script.choose(second);
        add(dialog);
        add(dialog);
        ASSERT_EQ(script.requests().size(), 4);
        // Requests 0 and 2 are the choosers, 1 and 3 the warnings that followed them.
        for (int i : {1, 3}) {
            EXPECT_EQ(script.requests()[i].kind, MessageScript::Request::Box);
            EXPECT_EQ(script.requests()[i].text, QStringLiteral("This is not correct CTG book"));
            EXPECT_EQ(script.requests()[i].title, QStringLiteral("Error"));
        }
        EXPECT_EQ(dialog.paths(), QStringList {first});
        add(dialog);
        EXPECT_EQ(dialog.paths(), (QStringList {first, second}));
        // Together with the added book this gives the cancelled dialog changes to lose; the stored
        // list must still hold only the first book.
        dragRow(listView(dialog), 1, 0);
        EXPECT_EQ(runAndPress(dialog, QDialogButtonBox::Cancel), QDialog::Rejected);
    }
    EXPECT_EQ(Services::configuration()->list(Configuration::bookFilenames), QStringList {first});
    {
        BookDialog dialog;
        // The path is added to the loaded list and does not replace it, which gives the two rows
        // the drag needs.
        dialog.setPaths({second});
        dragRow(listView(dialog), 1, 0);
        EXPECT_EQ(dialog.paths(), (QStringList {second, first}));
        EXPECT_EQ(runAndPress(dialog, QDialogButtonBox::Ok), QDialog::Accepted);
    }
    EXPECT_EQ(Services::configuration()->list(Configuration::bookFilenames), (QStringList {second, first}));
    {
        BookDialog dialog;
        remove(dialog);
        remove(dialog);
        EXPECT_EQ(runAndPress(dialog, QDialogButtonBox::Ok), QDialog::Accepted);
    }
    // An accepted empty list is stored as well, so the earlier books do not come back.
    EXPECT_TRUE(Services::configuration()->list(Configuration::bookFilenames).isEmpty());
}

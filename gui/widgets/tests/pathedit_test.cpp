/*
 * Checks a path field and a list of paths, with a temporary folder tree where real files matter
 * and made-up paths where they don't. The field's mode decides what counts as valid and which
 * chooser opens; its base path decides what is shown as relative. Stub choosers stand in for the
 * dialogs, and they are static, so the test that sets them must also clear them. The list is
 * tested for its order, its display text and the filter on dropped URLs.
 */
#include "filelistview.h"
#include "pathedit.h"

#include <appenvironment.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Makes the missing parent folders first, because opening a file for writing creates the file but
// not its folder. A failed ASSERT leaves only this function, and the calling test goes on.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Drops reach a view only through a running drag; the test hands them over directly.
class DropTarget : public FileListView
{
public:
    using FileListView::dropEvent;
};

} // namespace

TEST(PathEdit, RelativePathsAndValidityByMode)
{
    QTemporaryDir root;
    const QString base = root.path() + QStringLiteral("/a/b");
    touch(base + QStringLiteral("/c/d.bin"));
    touch(root.path() + QStringLiteral("/a/x.bin"));
    PathEdit edit;
    // The base is the inner folder a/b, so c/d.bin lies below it while a/x.bin lies beside it.
    edit.setBasePath(base);
    EXPECT_EQ(edit.relativePath(base + QStringLiteral("/c/d.bin")), QStringLiteral("c/d.bin"));
    // A path outside the base stays absolute; it is not turned into one with "..".
    EXPECT_EQ(edit.relativePath(root.path() + QStringLiteral("/a/x.bin")), root.path() + QStringLiteral("/a/x.bin"));
    EXPECT_TRUE(edit.isPathValid(QStringLiteral("c/d.bin")));

    const QString missing = root.path() + QStringLiteral("/missing");
    // A file to open must exist, while a file to save needs only an existing folder: c/new.bin
    // passes, missing/new.bin does not. A folder list is split at colons and fails if one entry is
    // missing. It also refuses the relative "c", which the single folder mode accepts against the
    // base.
    const struct
    {
        PathEdit::Mode mode;
        QString text;
        bool valid;
    } cases[] = {
        {PathEdit::OpenFileMode, QStringLiteral("c/nothing.bin"), false},
        {PathEdit::SaveFileMode, QString(), false},
        {PathEdit::SaveFileMode, QStringLiteral("c/new.bin"), true},
        {PathEdit::SaveFileMode, missing + QStringLiteral("/new.bin"), false},
        {PathEdit::FolderMode, QStringLiteral("c"), true},
        {PathEdit::FolderMode, QStringLiteral("c/d.bin"), false},
        {PathEdit::ProgramMode, QStringLiteral("/bin/sh"), true},
        {PathEdit::FolderListMode, QString(), false},
        {PathEdit::FolderListMode, root.path() + QLatin1Char(':') + base, true},
        {PathEdit::FolderListMode, root.path() + QLatin1Char(':') + missing, false},
        {PathEdit::FolderListMode, QStringLiteral("c"), false},
    };
    for (const auto &c : cases) {
        // The mode has to be set before the check, since the same text can be valid in one mode
        // and not in another, as "c" is.
        edit.setMode(c.mode);
        EXPECT_EQ(edit.isPathValid(c.text), c.valid) << int(c.mode) << " " << c.text.toStdString();
        edit.setPath(c.text);
        // The field shows an invalid path through a style sheet on its line edit, so an empty
        // style sheet means the path is valid.
        EXPECT_EQ(edit.lineEdit()->styleSheet().isEmpty(), c.valid);
    }
    edit.setMode(PathEdit::FolderListMode);
    // Folder lists keep absolute paths, even for a folder below the base.
    EXPECT_EQ(edit.relativePath(base + QStringLiteral("/c")), base + QStringLiteral("/c"));
    PathEdit plain;
    EXPECT_EQ(plain.relativePath(base + QStringLiteral("/c/d.bin")), base + QStringLiteral("/c/d.bin"));
}

TEST(PathEdit, ChoosersAndSignals)
{
    QString filter, caption;
    PathEdit::Choosers choosers;
    // The stub records the filter and caption by reference and returns an absolute path, which the
    // field then shortens against /base.
    choosers.selectFile = [&](const QString &f, const QString &c, const QString &, const QString &) {
        filter = f;
        caption = c;
        return QStringLiteral("/base/sub/file.ctg");
    };
    // Two folders become two others, three are cleared, any other list is cancelled.
    choosers.selectDirectories = [](QWidget *, const QString &, const QString &, const QString &,
                                     const QStringList &current) -> std::optional<QStringList> {
        if (current.size() == 2)
            return QStringList({QStringLiteral("/x"), QStringLiteral("/y")});
        if (current.size() == 3)
            return QStringList();
        return std::nullopt;
    };
    PathEdit::setChoosers(choosers);
    PathEdit edit;
    edit.setBasePath(QStringLiteral("/base"));
    edit.setMask(QStringLiteral("ctg"), QStringLiteral("CTG books"));
    QSignalSpy changed(&edit, &PathEdit::textChaanged);
    QSignalSpy selected(&edit, &PathEdit::selected);
    edit.edit();
    EXPECT_EQ(edit.path(), QStringLiteral("sub/file.ctg"));
    // The filter is put together from the description and the extension, and the caption uses the
    // extension in capitals.
    EXPECT_EQ(filter, QStringLiteral("CTG books (*.ctg)"));
    EXPECT_EQ(caption, QStringLiteral("Select CTG file"));
    EXPECT_EQ(selected.count(), 1);

    edit.lineEdit()->setText(QStringLiteral("typed"));
    // One change came from the chosen file and one from setText.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(selected.count(), 1) << "typing never selects";

    edit.setMode(PathEdit::FolderListMode);
    edit.setPath(QStringLiteral("/a"));
    edit.edit();
    EXPECT_EQ(edit.path(), QStringLiteral("/a")) << "a cancelled list changes nothing";
    edit.setPath(QStringLiteral("/a:/b"));
    edit.edit();
    EXPECT_EQ(edit.path(), QStringLiteral("/x:/y"));
    edit.setPath(QStringLiteral("/a:/b:/c"));
    edit.edit();
    EXPECT_EQ(edit.path(), QString()) << "an accepted empty list clears the field";
    // One file and two accepted lists make three. The cancelled list adds nothing, and neither
    // does setPath.
    EXPECT_EQ(selected.count(), 3);
    // The file chooser holds references to this test's local strings, so it must not stay set
    // after the test returns.
    PathEdit::setChoosers({});
}

TEST(FileListView, PathsOrderAndDisplay)
{
    FileListView list;
    list.addPaths({QStringLiteral("/books/a.b.ctg"), QString(), QStringLiteral("/books/c.ctg"),
        QStringLiteral("/books/a.b.ctg")});
    EXPECT_EQ(list.paths(), QStringList({QStringLiteral("/books/c.ctg"), QStringLiteral("/books/a.b.ctg")}))
        << "a listed path moves to the end; empty paths are ignored";
    EXPECT_EQ(list.currentPath(), QStringLiteral("/books/a.b.ctg"));
    // Only the last suffix is cut from the file name, so a.b.ctg is shown as a.b. In folder mode
    // the whole path is shown.
    EXPECT_EQ(list.model()->index(1, 0).data().toString(), QStringLiteral("a.b"));
    list.setFolderMode(true);
    EXPECT_EQ(list.model()->index(1, 0).data().toString(), QStringLiteral("/books/a.b.ctg"));
    list.setFolderMode(false);
    EXPECT_EQ(list.model()->index(1, 0).data().toString(), QStringLiteral("a.b"));
    // Paths are compared with case, unlike the drop mask in the next test.
    EXPECT_EQ(list.indexOfPath(QStringLiteral("/books/C.ctg")), -1);
    // A row outside the list is ignored. The overload taking a path removes the entry with that
    // text.
    list.removePath(7);
    list.removePath(QStringLiteral("/books/c.ctg"));
    EXPECT_EQ(list.paths(), QStringList({QStringLiteral("/books/a.b.ctg")}));
}

TEST(FileListView, DropsFollowTheMaskAndFolderMode)
{
    QTemporaryDir root;
    const QString a = root.path() + QStringLiteral("/a.CTG");
    const QString b = root.path() + QStringLiteral("/b.txt");
    touch(a);
    touch(b);
    DropTarget list;
    QMimeData data;
    // Of the three URLs, one matches the mask in capitals, one has another suffix, and one has the
    // right suffix but is not a local file.
    data.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl(QStringLiteral("http://host/c.ctg"))});
    EXPECT_FALSE(list.acceptDrops()) << "no reordering and no mask: no drag at all";
    EXPECT_TRUE(list.allowedFiles(data.urls()).isEmpty());

    list.setDropMask(QStringLiteral("*.ctg"));
    EXPECT_TRUE(list.acceptDrops());
    // The event refers to the mime data without owning it, so data must live until the drop has
    // been handled.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
    list.dropEvent(&drop);
    EXPECT_EQ(list.paths(), QStringList({a}));
    EXPECT_EQ(list.model()->index(0, 0).data().toString(), QStringLiteral("a"));
    EXPECT_EQ(list.model()->index(0, 0).data(Qt::ToolTipRole).toString(), a);

    FileListView folders;
    folders.setFolderMode(true);
    folders.setAllowReorder(true);
    folders.addPath(QStringLiteral("/other"));
    QMimeData one;
    one.setUrls({QUrl::fromLocalFile(b)});
    // The folder is compared in its canonical form, because the temporary directory may be reached
    // through a symbolic link.
    const QString folder = QDir(root.path()).canonicalPath();
    // In folder mode a dropped file stands for the folder that holds it.
    EXPECT_EQ(folders.allowedFiles(one.urls()), QStringList({folder}));
    folders.addPaths(folders.allowedFiles(one.urls()));
    folders.addPath(QStringLiteral("/third"));
    folders.addPaths(folders.allowedFiles(one.urls()));
    // Adding the folder again moves it behind /third instead of listing it twice.
    EXPECT_EQ(folders.paths(), QStringList({QStringLiteral("/other"), QStringLiteral("/third"), folder}));
}

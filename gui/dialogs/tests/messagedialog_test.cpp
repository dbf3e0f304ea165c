// Boxes and choosers answered through the script, so everything around the toolkit's modal
// run is the real code.
#include "longmessagedialog.h"
#include "messagedialog.h"
#include "messagescript.h"

#include <appenvironment.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

using Request = MessageScript::Request;

namespace {

// Remembered folders live under the settings key Paths/ plus the category. A key that is not there
// gives an invalid variant and so an empty string, which the tests read as "nothing remembered".
QString remembered(const QString &category)
{
    return QSettings().value(QStringLiteral("Paths/") + category).toString();
}

// Leaves an empty file, cutting an existing one to nothing; the file is closed when the function
// returns. A failed ASSERT returns from this helper only, so the calling test would run on without
// the file.
void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

} // namespace

// Both sides of the limit are tried: 200 characters still open a plain box, 201 open the long
// dialog. Only the second call gets a scripted answer, so the escape is queued after the first
// call has run.
TEST(MessageDialog, InformationOfMoreThan200CharactersGoesToTheLongDialog)
{
    MessageScript script;
    MessageDialog::information(QString(200, QLatin1Char('a')), QStringLiteral("Import"));
    QString title;
    // The title is read from the real window while it is open and kept for later. The script's own
    // record of the title is checked separately below.
    script.escape().whileOpen([&](const Request &request) { title = request.window->windowTitle(); });
    MessageDialog::information(QString(201, QLatin1Char('b')), QStringLiteral("Import"));
    MessageDialog::information(QStringLiteral("Done."));

    // An ASSERT, because the checks after it index the list and would read past its end if a call
    // had opened nothing.
    ASSERT_EQ(script.requests().size(), 3);
    EXPECT_EQ(script.requests()[0].kind, Request::Box);
    EXPECT_EQ(script.requests()[0].icon, QMessageBox::Information);
    EXPECT_EQ(script.requests()[1].kind, Request::LongText);
    EXPECT_EQ(script.requests()[1].title, QStringLiteral("Import"));
    EXPECT_EQ(title, QStringLiteral("Import"));
    // The third call passes no title, so this checks the default one.
    EXPECT_EQ(script.requests()[2].title, QStringLiteral("Information"));
}

// The calls under test are made from inside the callback of the first box, because only then is
// its text still on screen. What counts as the same box is decided by the text alone.
TEST(MessageDialog, ASecondBoxOfAnOpenTextOnlyBringsTheOpenOneForward)
{
    MessageScript script;
    script.press(QMessageBox::Ok).whileOpen([&](const Request &) {
        // Another title or icon does not matter: the text is the same.
        MessageDialog::error(QStringLiteral("Disk full."), QStringLiteral("Export"));
        MessageDialog::warning(QStringLiteral("Disk full."));
        // A different text opens a box of its own.
        MessageDialog::warning(QStringLiteral("Another text."));
    });
    MessageDialog::warning(QStringLiteral("Disk full."));
    // Four calls have been made by now but only two boxes opened: the outer "Disk full." and,
    // nested in it, "Another text.". The two calls repeating the open text leave no request.
    ASSERT_EQ(script.requests().size(), 2);
    // Icon and title are those of the outer warning, which passed no title, and not the Critical
    // icon or the "Export" title of the nested error call.
    EXPECT_EQ(script.requests()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(script.requests()[0].title, QStringLiteral("Error"));
    EXPECT_EQ(script.requests()[1].text, QStringLiteral("Another text."));

    // Once closed, the text may be shown again.
    MessageDialog::error(QStringLiteral("Disk full."));
    ASSERT_EQ(script.requests().size(), 3);
    EXPECT_EQ(script.requests()[2].icon, QMessageBox::Critical);
}

// Each row asks one question, answers it with a button or with escape, and checks the value given
// back as well as the box itself. Escape counts as the second answer where there is no Cancel, and
// as Cancel where there is one.
TEST(MessageDialog, QuestionsAndTheirAnswers)
{
    using B = QMessageBox;
    const QString text = QStringLiteral("Save the game?");
    const QString save = QStringLiteral("Save");
    const QString discard = QStringLiteral("Discard");
    // The result is an int so that calls giving 1 or 0 and calls giving a standard button fit the
    // same table. The press field is read only when escape is false; escape rows fill it with
    // NoButton.
    struct Case
    {
        const char *name;
        std::function<int()> ask;
        bool escape;
        B::StandardButton press;
        int result;
        QStringList buttons;
    };
    // Button texts are compared exactly and in order, including the ampersand with which Qt marks
    // the shortcut letter.
    const QStringList yesNo{QStringLiteral("&Yes"), QStringLiteral("&No")};
    const QStringList yesNoCancel{QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel")};
    // Buttons with custom texts are still pressed by their standard role: in "question: second"
    // the button reading "Discard" is pressed as No and gives 0, while the same press in
    // "questionCancel: second" gives No itself. The lambdas hold the texts by reference, so the
    // strings have to be declared before the table and outlive it.
    const Case cases[] = {
        {"yes/no: yes", [&] { return int(MessageDialog::yesNoQuestion(text)); }, false, B::Yes, 1, yesNo},
        {"yes/no: no", [&] { return int(MessageDialog::yesNoQuestion(text)); }, false, B::No, 0, yesNo},
        {"yes/no: escape", [&] { return int(MessageDialog::yesNoQuestion(text)); }, true, B::NoButton, 0, yesNo},
        {"yes/no/cancel: no", [&] { return int(MessageDialog::yesNoCancel(text)); }, false, B::No, B::No, yesNoCancel},
        {"yes/no/cancel: escape", [&] { return int(MessageDialog::yesNoCancel(text)); }, true, B::NoButton, B::Cancel,
         yesNoCancel},
        {"question: first", [&] { return int(MessageDialog::question(text, save, discard)); }, false, B::Yes, 1,
         {save, discard}},
        {"question: second", [&] { return int(MessageDialog::question(text, save, discard)); }, false, B::No, 0,
         {save, discard}},
        {"question: escape is the second", [&] { return int(MessageDialog::question(text, save, discard)); }, true,
         B::NoButton, 0, {save, discard}},
        {"questionCancel: second", [&] { return int(MessageDialog::questionCancel(text, save, discard)); }, false,
         B::No, B::No, {save, discard, QStringLiteral("Cancel")}},
        {"questionCancel: third", [&] { return int(MessageDialog::questionCancel(text, save, discard)); }, false,
         B::Cancel, B::Cancel, {save, discard, QStringLiteral("Cancel")}},
        {"questionCancel: escape", [&] { return int(MessageDialog::questionCancel(text, save, discard)); }, true,
         B::NoButton, B::Cancel, {save, discard, QStringLiteral("Cancel")}},
    };
    for (const Case &c : cases) {
        // A new script for each row keeps answers and requests from carrying over, so the request
        // at index 0 belongs to this row.
        MessageScript script;
        if (c.escape)
            script.escape();
        else
            script.press(c.press);
        EXPECT_EQ(c.ask(), c.result) << c.name;
        ASSERT_EQ(script.requests().size(), 1) << c.name;
        const Request &request = script.requests()[0];
        EXPECT_EQ(request.icon, QMessageBox::Question) << c.name;
        EXPECT_EQ(request.title, QStringLiteral("Question")) << c.name;
        EXPECT_EQ(request.text, text) << c.name;
        EXPECT_EQ(request.buttons, c.buttons) << c.name;
    }
}

// The three calls cover both parents: the first two run while no modal widget is shown and fall
// back to the active window, the third runs with a modal dialog on top of it.
TEST(MessageDialog, BoxesAreChildrenOfTheActiveModalWidgetElseTheActiveWindow)
{
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    // Activation may arrive only after events have been handled, so the test waits for it. Without
    // the wait the boxes could be opened before there is an active window to be their parent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }));
    // Declared after its parent, so it is destroyed first and removes itself from the window's
    // children; in the other order the window would try to delete an object on the stack.
    QDialog modal(&window);
    MessageScript script;
    MessageDialog::warning(QStringLiteral("Over the window."));
    MessageDialog::yesNoQuestion(QStringLiteral("Over the window too?"));
    // Modality has to be set before the dialog is shown, since Qt does not apply a change to a
    // visible window.
    modal.setModal(true);
    modal.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == &modal; }));
    MessageDialog::selectFile(QString(), QStringLiteral("Open"), QString());
    ASSERT_EQ(script.requests().size(), 3);
    EXPECT_EQ(script.requests()[0].parent, &window);
    EXPECT_EQ(script.requests()[1].parent, &window);
    EXPECT_EQ(script.requests()[2].parent, &modal);
}

// The text area's minimum height follows its content up to a limit taken from the window. A text
// just over the limit for plain boxes checks the fit, a very long one checks the cap.
TEST(MessageDialog, LongMessageDialogFitsItsText)
{
    QWidget window;
    // The height matters for the last check: two thirds of 600 is 400.
    window.resize(900, 600);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }));
    MessageScript script;
    int shortHeight = 0;
    int shortContent = 0;
    script.escape().whileOpen([&](const Request &request) {
        // The cast is unchecked and relies on the text being longer than 200 characters, as only
        // then is the window a LongMessageDialog.
        auto *dialog = static_cast<LongMessageDialog *>(request.window);
        EXPECT_EQ(dialog->parentWidget(), &window);
        EXPECT_EQ(dialog->minimumWidth(), 450);
        EXPECT_EQ(dialog->objectName(), QStringLiteral("LongMessageDialog"));
        shortHeight = dialog->textBrowser()->minimumHeight();
        const QMargins margins = dialog->textBrowser()->contentsMargins();
        // The height needed is that of the laid out document, cut to whole pixels, plus the
        // browser's top and bottom margins. It is measured here because the layout belongs to the
        // open dialog.
        shortContent = int(dialog->textBrowser()->document()->size().height()) + margins.top() + margins.bottom();
    });
    MessageDialog::information(QString(201, QLatin1Char('w')));
    // Both values start at 0, so the comparison below would also pass if the callback had never
    // run; this check rules that out.
    EXPECT_GT(shortHeight, 0);
    EXPECT_EQ(shortHeight, shortContent);

    int longHeight = 0;
    script.escape().whileOpen([&](const Request &request) {
        longHeight = static_cast<LongMessageDialog *>(request.window)->textBrowser()->minimumHeight();
    });
    // The markup is 14 characters repeated 300 times, 4200 in all, which selects the long dialog
    // and gives 300 paragraphs to exceed the cap.
    MessageDialog::information(QStringLiteral("<p>A line.</p>").repeated(300));
    EXPECT_EQ(longHeight, 400); // two thirds of the window
}

// Gives each test a temporary folder of its own, deleted with the fixture, and settings without
// remembered folders.
class Choosers : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // Removing the group drops every category below it. A folder remembered by an earlier test
        // would otherwise decide where a chooser starts.
        QSettings().remove(QStringLiteral("Paths"));
    }
    // Only builds the name and creates nothing, so tests also use it for folders that have to be
    // missing.
    QString path(const QString &name) const { return root.filePath(name); }
    // Creates the folder together with missing parents, so "tb/syzygy" makes "tb" as well; a
    // folder that already exists is fine.
    QString folder(const QString &name) const
    {
        QDir().mkpath(path(name));
        return path(name);
    }

    QTemporaryDir root;
};

// A typed name without an extension takes that of the selected filter entry. If none is selected,
// or the all-files entry, the first entry of the filter decides: with the text and PGN filter and
// all files selected, "games" becomes "games.txt".
TEST_F(Choosers, SaveFileCompletesTheExtensionOfTheSelectedFilter)
{
    const QString pgn = QStringLiteral("PGN database (*.pgn)");
    const QString two = QStringLiteral("Text file (*.txt);;PGN database (*.pgn)");
    const QString all = QStringLiteral("All files (*.*)");
    // "typed" and "selected" are what the script answers in the chooser; an empty "selected"
    // stands for no particular filter entry.
    const struct
    {
        const char *name;
        QString filter;
        QString typed;
        QString selected;
        QString result;
    } cases[] = {
        {"filter's extension", pgn, QStringLiteral("games"), QString(), QStringLiteral("games.pgn")},
        {"second entry selected", two, QStringLiteral("games"), QStringLiteral("PGN database (*.pgn)"),
         QStringLiteral("games.pgn")},
        {"all files: the first entry", two, QStringLiteral("games"), all, QStringLiteral("games.txt")},
        {"typed extension kept", pgn, QStringLiteral("games.tqp"), QString(), QStringLiteral("games.tqp")},
        {"empty filter", QString(), QStringLiteral("games"), QString(), QStringLiteral("games")},
        {"empty filter, all files", QString(), QStringLiteral("games"), all, QStringLiteral("games")},
    };
    const QString exports = folder(QStringLiteral("exports"));
    for (const auto &c : cases) {
        MessageScript script;
        script.choose(c.typed, c.selected);
        // The typed names are relative and end up in the folder of the proposed file, here
        // exports.
        const QString answer = MessageDialog::saveFile(c.filter, QStringLiteral("Export"), QStringLiteral("Export"),
                                                       exports + QStringLiteral("/proposed.pgn"));
        EXPECT_EQ(answer, exports + QLatin1Char('/') + c.result) << c.name;
        ASSERT_EQ(script.requests().size(), 1) << c.name;
        EXPECT_EQ(script.requests()[0].kind, Request::SaveFile);
        // From the second row on, exports is already remembered for this category, yet the chooser
        // has to start at the proposed file and not just in the folder.
        EXPECT_EQ(script.requests()[0].start, exports + QStringLiteral("/proposed.pgn")) << c.name;
        // The all-files entry is appended to an empty filter too, so the expected text of those
        // rows begins with the separator.
        EXPECT_EQ(script.requests()[0].filter, c.filter + QStringLiteral(";;All files (*.*)")) << c.name;
        // What is remembered is the folder, without the file name.
        EXPECT_EQ(remembered(QStringLiteral("Export")), exports) << c.name;
    }
}

// The typed name "games" matches no file; only the completion turns it into the existing
// "games.pgn". The question therefore has to come after the completion.
TEST_F(Choosers, SaveFileAsksBeforeTheCompletedNameReplacesAFile)
{
    const QString exports = folder(QStringLiteral("exports"));
    touch(exports + QStringLiteral("/games.pgn"));
    const QString filter = QStringLiteral("PGN database (*.pgn)");
    {
        // No: the chooser again, starting at the completed name; then Yes.
        MessageScript script;
        // Answers are used up in the order they are queued: chooser, box, chooser, box, which
        // makes the four requests counted below.
        script.choose(QStringLiteral("games")).press(QMessageBox::No).choose(QStringLiteral("games"));
        script.press(QMessageBox::Yes);
        EXPECT_EQ(MessageDialog::saveFile(filter, QStringLiteral("Export"), QStringLiteral("Export"), exports),
                  exports + QStringLiteral("/games.pgn"));
        ASSERT_EQ(script.requests().size(), 4);
        EXPECT_EQ(script.requests()[1].kind, Request::Box);
        EXPECT_EQ(script.requests()[1].text, QStringLiteral("games.pgn already exists.\nDo you want to replace it?"));
        EXPECT_EQ(script.requests()[2].start, exports + QStringLiteral("/games.pgn"));
    }
    {
        // Cancel in the chooser opened again gives nothing and remembers nothing.
        QSettings().remove(QStringLiteral("Paths"));
        MessageScript script;
        script.choose(QStringLiteral("games")).press(QMessageBox::No).cancel();
        EXPECT_EQ(MessageDialog::saveFile(filter, QStringLiteral("Export"), QStringLiteral("Export"), exports),
                  QString());
        EXPECT_EQ(remembered(QStringLiteral("Export")), QString());
    }
    {
        // A new completed name is not asked about.
        MessageScript script;
        script.choose(QStringLiteral("new"));
        EXPECT_EQ(MessageDialog::saveFile(filter, QStringLiteral("Export"), QStringLiteral("Export"), exports),
                  exports + QStringLiteral("/new.pgn"));
        // A single request means that the chooser ran and no box followed.
        EXPECT_EQ(script.requests().size(), 1);
    }
}

// Folders are deleted one after the other to walk down the order of choice: the remembered folder,
// its parent, the given fallback, the documents folder.
TEST_F(Choosers, DefaultPathFallsBackAsFoldersAreDeleted)
{
    const QString parent = folder(QStringLiteral("games"));
    const QString child = folder(QStringLiteral("games/club"));
    const QString fallback = folder(QStringLiteral("fallback"));
    const QString documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
    QSettings().setValue(QStringLiteral("Paths/Databases"), child);

    EXPECT_EQ(MessageDialog::defaultPath(QStringLiteral("Databases"), fallback), child);
    // Asserted, as the next expectation means something only if the folder is really gone.
    ASSERT_TRUE(QDir(child).removeRecursively());
    EXPECT_EQ(MessageDialog::defaultPath(QStringLiteral("Databases"), fallback), parent);
    ASSERT_TRUE(QDir(parent).removeRecursively());
    // The temporary root above "games" still exists here, but the fallback is expected: the search
    // goes up one level and no further.
    EXPECT_EQ(MessageDialog::defaultPath(QStringLiteral("Databases"), fallback), fallback);
    ASSERT_TRUE(QDir(fallback).removeRecursively());
    EXPECT_EQ(MessageDialog::defaultPath(QStringLiteral("Databases"), fallback), documents);
    // Nothing remembered: the fallback.
    EXPECT_EQ(MessageDialog::defaultPath(QStringLiteral("Engines"), root.path()), root.path());
}

// One script serves all choosers, so the request indexes count on through the test: 0 and 1 are
// folder choosers, 2 picks several files and 3 a single one.
TEST_F(Choosers, ChoosersStartInTheRememberedFolderAndRememberThePick)
{
    const QString tablebases = folder(QStringLiteral("tb/syzygy"));
    MessageScript script;
    script.choose(tablebases);
    EXPECT_EQ(MessageDialog::selectDirectory(QStringLiteral("Tablebases"), QStringLiteral("Tablebases")), tablebases);
    // A chosen folder: the next chooser starts in its parent.
    EXPECT_EQ(remembered(QStringLiteral("Tablebases")), path(QStringLiteral("tb")));
    script.cancel();
    EXPECT_EQ(MessageDialog::selectDirectory(QStringLiteral("Tablebases"), QStringLiteral("Tablebases")), QString());
    EXPECT_EQ(script.requests()[1].start, path(QStringLiteral("tb")));
    EXPECT_EQ(script.requests()[1].kind, Request::Folder);
    // The cancelled chooser has left the remembered folder as it was.
    EXPECT_EQ(remembered(QStringLiteral("Tablebases")), path(QStringLiteral("tb")));

    // Files: the folder holding the (first) file; the filter with the all-files entry.
    const QString books = folder(QStringLiteral("books"));
    script.chooseFiles({QStringLiteral("a.ctg"), QStringLiteral("b.ctg")});
    // Nothing is remembered for this category yet, so the last argument sets the start, and the
    // bare names chosen are resolved against it.
    EXPECT_EQ(MessageDialog::selectFiles(QStringLiteral("CTG books (*.ctg)"), QStringLiteral("Books"),
                                         QStringLiteral("Books"), books),
              (QStringList{books + QStringLiteral("/a.ctg"), books + QStringLiteral("/b.ctg")}));
    EXPECT_EQ(script.requests()[2].kind, Request::OpenFiles);
    EXPECT_EQ(script.requests()[2].start, books);
    EXPECT_EQ(script.requests()[2].filter, QStringLiteral("CTG books (*.ctg);;All files (*.*)"));
    EXPECT_EQ(remembered(QStringLiteral("Books")), books);

    const QString other = folder(QStringLiteral("other"));
    script.choose(other + QStringLiteral("/c.ctg"));
    // No start folder is passed this time, so the one remembered by the previous pick is used and
    // then replaced by the folder of the new one.
    EXPECT_EQ(MessageDialog::selectFile(QStringLiteral("CTG books (*.ctg)"), QStringLiteral("Books"),
                                        QStringLiteral("Books")),
              other + QStringLiteral("/c.ctg"));
    EXPECT_EQ(script.requests()[3].start, books);
    EXPECT_EQ(remembered(QStringLiteral("Books")), other);
}

TEST_F(Choosers, ExecutablesFromAFolderOrTheirCategory)
{
    const QString engines = folder(QStringLiteral("engines"));
    // Differs from the engines folder so that the start of each chooser tells which of the two was
    // used.
    const QString remembered0 = folder(QStringLiteral("remembered"));
    QSettings().setValue(QStringLiteral("Paths/Engines"), remembered0);
    MessageScript script;
    // An existing folder: started there, nothing remembered, no filter.
    script.choose(QStringLiteral("stockfish"));
    EXPECT_EQ(MessageDialog::selectExecutableFrom(QStringLiteral("Engine"), engines, QStringLiteral("Engines")),
              engines + QStringLiteral("/stockfish"));
    EXPECT_EQ(script.requests()[0].start, engines);
    EXPECT_EQ(script.requests()[0].filter, QString());
    EXPECT_EQ(remembered(QStringLiteral("Engines")), remembered0);
    // A missing folder: as selectExecutable, remembering included.
    script.choose(engines + QStringLiteral("/torvex"));
    // "gone" is only a name and was never created, which sends the call to the category: it starts
    // in the remembered folder and then replaces it with the folder of the pick.
    EXPECT_EQ(MessageDialog::selectExecutableFrom(QStringLiteral("Engine"), path(QStringLiteral("gone")),
                                                  QStringLiteral("Engines")),
              engines + QStringLiteral("/torvex"));
    EXPECT_EQ(script.requests()[1].start, remembered0);
    EXPECT_EQ(remembered(QStringLiteral("Engines")), engines);
}

// An empty category means that nothing is read from or written to the remembered folders.
// Everything else goes on working, such as completing "b" to "b.pgn".
TEST_F(Choosers, AnEmptyCategoryNeverTouchesTheSettings)
{
    QSettings settings;
    settings.sync();
    const QStringList before = settings.allKeys();
    const QString games = folder(QStringLiteral("games"));
    MessageScript script;
    // One answer for each of the three choosers below, in the order of the calls.
    script.choose(QStringLiteral("a.pgn")).choose(games).choose(QStringLiteral("b"));
    EXPECT_EQ(MessageDialog::selectFile(QString(), QStringLiteral("Open"), QString(), games),
              games + QStringLiteral("/a.pgn"));
    EXPECT_EQ(MessageDialog::selectDirectory(QStringLiteral("Folder"), QString()), games);
    EXPECT_EQ(MessageDialog::saveFile(QStringLiteral("PGN database (*.pgn)"), QStringLiteral("Save"), QString(), games),
              games + QStringLiteral("/b.pgn"));
    MessageDialog::setDefaultPath(QString(), games);
    // SetUp emptied the Paths group, so a folder written there would show up as an added key.
    EXPECT_EQ(QSettings().allKeys(), before);
}

// An empty path does not exist. For a name with an extension the folder decides, so "new.pgn" in
// the root counts as existing although no such file was created.
TEST(MessageDialogPaths, PathExists)
{
    QTemporaryDir root;
    const struct
    {
        QString path;
        bool exists;
    } cases[] = {
        {QString(), false},
        {root.path(), true},
        {root.filePath(QStringLiteral("missing")), false},
        // A name with an extension counts by its folder.
        {root.filePath(QStringLiteral("new.pgn")), true},
        {root.filePath(QStringLiteral("missing/new.pgn")), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MessageDialog::pathExists(c.path), c.exists) << c.path.toStdString();
}

// One run per kind of the toolkit's real box and Qt's own (non-native) file chooser,
// answered with keys from a zero-delay timer.
#include "messagedialog.h"

#include <appenvironment.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Once the modal window of that type is up, acts on it.
template<class Window>
void whenModal(std::function<void(Window *)> action)
{
    // The action is copied into the timer's lambda because the caller's parameter is gone by the
    // time the timer fires. Each miss, including a modal window of another type, arms a new shot,
    // so the polling goes on inside the event loop of the box that opens later. Tests therefore
    // arm this before the blocking call. The locals their actions capture by reference stay alive,
    // since the test function is still waiting in that call.
    QTimer::singleShot(0, [action] {
        if (auto *window = qobject_cast<Window *>(QApplication::activeModalWidget()))
            action(window);
        else
            whenModal<Window>(action);
    });
}

// Return once the chooser has taken the name and enabled its accept button.
void pressReturn(QFileDialog *chooser)
{
    // Lookup by object name works on the widget-based chooser. The ASSERT macros leave only this
    // function, not the action or test that called it.
    auto *buttons = chooser->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    QPushButton *accept = nullptr;
    for (QAbstractButton *button : buttons->buttons()) {
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
            accept = qobject_cast<QPushButton *>(button);
    }
    ASSERT_NE(accept, nullptr);
    // The wait keeps the event loop turning, so the chooser can react to the name. Return sent
    // while the button is still disabled would not accept the dialog.
    ASSERT_TRUE(QTest::qWaitFor([accept] { return accept->isEnabled(); }));
    QTest::keyClick(chooser, Qt::Key_Return);
}

int openBoxes()
{
    int count = 0;
    // Each visible message box adds 1. Closed boxes that still exist as widgets add 0, so the
    // count is of what a user would see.
    for (QWidget *widget : QApplication::topLevelWidgets())
        count += qobject_cast<QMessageBox *>(widget) && widget->isVisible();
    return count;
}

class RealBoxes : public testing::Test
{
protected:
    void SetUp() override
    {
        // The tests look up child widgets and send them key events, which needs dialogs made of Qt
        // widgets. The attribute has to be set before a chooser is created, and it stays set for
        // the whole application.
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    QWidget window;
};

} // namespace

TEST_F(RealBoxes, WarningClosedWithReturnAndNoSecondBoxOfItsText)
{
    int boxesSeen = 0;
    bool activeAfterSecond = false;
    // This runs inside the first warning's event loop, while that call is still blocked. No key is
    // armed for a second box, so the nested warning has to return by itself although its title
    // differs. The count taken straight afterwards must then be 1.
    whenModal<QMessageBox>([&](QMessageBox *box) {
        MessageDialog::warning(QStringLiteral("The file is locked."), QStringLiteral("Other title"));
        boxesSeen = openBoxes();
        // Activation arrives through events, so it is polled for up to two seconds. The result is
        // stored and checked later, and Return is sent even after a timeout, because otherwise the
        // outer warning would never return.
        activeAfterSecond = QTest::qWaitFor([&] { return QApplication::activeWindow() == box; }, 2000);
        QTest::keyClick(box, Qt::Key_Return);
    });
    MessageDialog::warning(QStringLiteral("The file is locked."));
    EXPECT_EQ(boxesSeen, 1);
    EXPECT_TRUE(activeAfterSecond) << "the first box is the active window again";
    EXPECT_EQ(openBoxes(), 0);
}

TEST_F(RealBoxes, EscapeInBothQuestions)
{
    // One armed action answers one box, so each call below needs its own.
    whenModal<QMessageBox>([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_FALSE(MessageDialog::question(QStringLiteral("Keep?"), QStringLiteral("Keep"), QStringLiteral("Drop")));
    whenModal<QMessageBox>([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
    // Escape must give Cancel here, distinct from the answer of the second button, "Drop".
    EXPECT_EQ(MessageDialog::questionCancel(QStringLiteral("Keep?"), QStringLiteral("Keep"), QStringLiteral("Drop")),
              QMessageBox::Cancel);
    // Return takes the default button, the first.
    whenModal<QMessageBox>([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); });
    EXPECT_EQ(MessageDialog::questionCancel(QStringLiteral("Keep?"), QStringLiteral("Keep"), QStringLiteral("Drop")),
              QMessageBox::Yes);
    whenModal<QMessageBox>([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(MessageDialog::yesNoCancel(QStringLiteral("Replace?")), QMessageBox::Cancel);
}

TEST_F(RealBoxes, SaveFileTypedInTheChooser)
{
    QTemporaryDir root;
    QString caption;
    // The typed name replaces the proposed x.pgn and has no suffix: "games" has to come back as
    // games.pgn in the same folder.
    whenModal<QFileDialog>([&](QFileDialog *chooser) {
        caption = chooser->windowTitle();
        chooser->selectFile(QStringLiteral("games"));
        pressReturn(chooser);
    });
    const QString answer = MessageDialog::saveFile(QStringLiteral("PGN database (*.pgn)"), QStringLiteral("Export games"),
                                                   QStringLiteral("RealExport"), root.filePath(QStringLiteral("x.pgn")));
    EXPECT_EQ(caption, QStringLiteral("Export games"));
    EXPECT_EQ(answer, root.filePath(QStringLiteral("games.pgn")));
    // What is remembered under the key is the folder of the answer, not the file.
    EXPECT_EQ(QSettings().value(QStringLiteral("Paths/RealExport")).toString(), root.path());
}

TEST_F(RealBoxes, FolderChosenInTheChooser)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("syzygy"));
    QDir().mkpath(folder);
    // The parent is stored before the call and expected again after it: choosing root/syzygy
    // leaves root in the setting, not syzygy itself.
    QSettings().setValue(QStringLiteral("Paths/RealFolder"), root.path());
    whenModal<QFileDialog>([&](QFileDialog *chooser) {
        chooser->selectFile(folder);
        pressReturn(chooser);
    });
    EXPECT_EQ(MessageDialog::selectDirectory(QStringLiteral("Tablebases"), QStringLiteral("RealFolder")), folder);
    EXPECT_EQ(QSettings().value(QStringLiteral("Paths/RealFolder")).toString(), root.path());
}

// Every chooser opens wide enough for its detail columns: Size, Type and Date are not cut.
TEST_F(RealBoxes, ChoosersShowTheirDetailColumnsWhole)
{
    QTemporaryDir root;
    // The folder gives a row even to a chooser that lists only directories, and the file gives one
    // to the others.
    QDir(root.path()).mkdir(QStringLiteral("Endgames"));
    QFile(root.filePath(QStringLiteral("Club games.pgn"))).open(QIODevice::WriteOnly);
    // The file model loads in the background, so an empty view means "not yet" and the caller
    // polls again. A header longer than the viewport, say 700 in 640, would need sideways
    // scrolling and also fails.
    const auto fits = [](QFileDialog *chooser) {
        auto *view = chooser->findChild<QTreeView *>(QStringLiteral("treeView"));
        if (!view || !view->isVisible() || view->model()->rowCount(view->rootIndex()) == 0
            || view->header()->length() > view->viewport()->width())
            return false;
        // QTreeView makes sizeHintForColumn protected, while the base class has it public, hence
        // the base pointer.
        const QAbstractItemView *items = view;
        // Column 0, the name, is left out: only the detail columns must be at least as wide as
        // their contents ask for.
        for (int column = 1; column < view->header()->count(); ++column) {
            if (view->header()->sectionSize(column) < items->sizeHintForColumn(column))
                return false;
        }
        return true;
    };
    const std::function<void()> choosers[] = {
        [&] {
            MessageDialog::selectFile(QStringLiteral("PGN database (*.pgn)"), QStringLiteral("Open"),
                QStringLiteral("RealColumns"), root.path());
        },
        [&] {
            MessageDialog::saveFile(QStringLiteral("PGN database (*.pgn)"), QStringLiteral("Save"),
                QStringLiteral("RealColumns"), root.filePath(QStringLiteral("x.pgn")));
        },
        [&] {
            // The call below is given no path, so the starting folder is supplied beforehand under
            // the same key.
            MessageDialog::setDefaultPath(QStringLiteral("RealColumns"), root.filePath(QStringLiteral("x")));
            MessageDialog::selectDirectory(QStringLiteral("Folder"), QStringLiteral("RealColumns"));
        },
    };
    for (const auto &choose : choosers) {
        bool fitted = false;
        QString columns;
        whenModal<QFileDialog>([&](QFileDialog *chooser) {
            // A timeout only leaves the flag false. The widths are still recorded for the failure
            // message and Escape is still sent, so that the blocking chooser returns and the loop
            // goes on.
            fitted = QTest::qWaitFor([&] { return fits(chooser); }, 2000);
            auto *view = chooser->findChild<QTreeView *>(QStringLiteral("treeView"));
            columns = QStringLiteral("%1 of %2").arg(view->header()->length()).arg(view->viewport()->width());
            // Still within the screen.
            fitted = fitted && chooser->screen()->availableGeometry().contains(chooser->frameGeometry());
            QTest::keyClick(chooser, Qt::Key_Escape);
        });
        choose();
        EXPECT_TRUE(fitted) << qPrintable(columns);
    }
}

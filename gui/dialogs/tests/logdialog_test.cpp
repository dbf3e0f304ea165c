/*
 * Runs the log dialog against a real log that holds one information, one warning and one error
 * line at the start of each test, so line counts are known. The tests type a filter, write further
 * messages while the dialog is open and read back the text it shows. They also cover copying and
 * clearing through the button box and the page for runtime information.
 */
#include "logdialog.h"
#include "reportdialog.h"

#include "logfixture.h"

#include <appenvironment.h>
#include <configuration.h>
#include <log.h>
#include <services.h>

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QTextBrowser>

#include <gtest/gtest.h>
#include <qstringprinter.h>

namespace {

QString shown(LogDialog &dialog)
{
    return dialog.shownText();
}

QLineEdit *filterEdit(LogDialog &dialog)
{
    return dialog.findChild<QLineEdit *>(QStringLiteral("filterEdit"));
}

QPushButton *button(QDialog &dialog, QDialogButtonBox::StandardButton which)
{
    return dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(which);
}

class LogDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        apptest::resetSettings();
        log = logtest::freshLog();
        log->information(LogArea::Database, QStringLiteral("Opened Club games"));
        log->warning(LogArea::Engine, QStringLiteral("Engine did not answer"));
        log->error(LogArea::PGN, QStringLiteral("Broken tag in line 7"));
    }

    // Belongs to the installed services and is shared by the tests; the fixture clears it through
    // freshLog() but must not delete it.
    AbstractLog *log = nullptr;
};

} // namespace

TEST_F(LogDialogTest, SavedFilterInAnyCaseShowsOnlyMatchingLines)
{
    apptest::setSetting(Configuration::logFilter, QStringLiteral("[warning]"));
    LogDialog dialog;
    EXPECT_EQ(filterEdit(dialog)->text(), QStringLiteral("[warning]"));
    const QStringList lines = shown(dialog).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("[Warning] Engine did not answer")));

    // Emptying the field has to bring back all three lines and also empty the stored filter, which
    // the next dialog would start with.
    filterEdit(dialog)->clear();
    EXPECT_EQ(shown(dialog).split(QLatin1Char('\n')).size(), 3);
    EXPECT_TRUE(Services::configuration()->textValue(Configuration::logFilter).isEmpty());
}

TEST_F(LogDialogTest, LiveLinesFollowTheFilterAsPlainText)
{
    LogDialog dialog;
    filterEdit(dialog)->setText(QStringLiteral("engine"));
    log->information(LogArea::Database, QStringLiteral("Closed Club games"));
    log->warning(LogArea::Engine, QStringLiteral("<img src=\"x.png\"> <b>bold</b>"));
    const QStringList lines = shown(dialog).split(QLatin1Char('\n'));
    // The new warning does not contain "engine" in its message; it matches through the area
    // written in its line. The database line is left out.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("<img src=\"x.png\"> <b>bold</b>")));
    // The dialog's copy holds every line: clearing the filter shows the unmatched one too.
    filterEdit(dialog)->clear();
    EXPECT_TRUE(shown(dialog).contains(QStringLiteral("Closed Club games")));
}

TEST_F(LogDialogTest, CopyTakesTheShownLinesAndClearEmptiesTheLogItself)
{
    LogDialog dialog;
    filterEdit(dialog)->setText(QStringLiteral("broken"));
    // Ok serves as the copy button and Reset as the clear button.
    button(dialog, QDialogButtonBox::Ok)->click();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.endsWith(QStringLiteral("[Error] Broken tag in line 7")));
    EXPECT_EQ(copied.count(QLatin1Char('\n')), 0);
    // The dialog was never shown, so isHidden() is true and the result decides: copying must not
    // accept the dialog.
    EXPECT_FALSE(dialog.isHidden() && dialog.result() == QDialog::Accepted);

    button(dialog, QDialogButtonBox::Reset)->click();
    EXPECT_TRUE(log->messages().isEmpty());
    EXPECT_TRUE(shown(dialog).isEmpty());

    ReportDialog report;
    report.findChild<QPlainTextEdit *>(QStringLiteral("reportEdit"))->setPlainText(QStringLiteral("x"));
    // The log was cleared just before, so the report ends with an empty log section.
    EXPECT_TRUE(report.text().endsWith(QStringLiteral("\n[Log]\n\n")));
}

TEST_F(LogDialogTest, RuntimePageAndTabBarOnlyWithRuntimeInformation)
{
    LogDialog dialog;
    dialog.show();
    auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    EXPECT_FALSE(tabs->tabBar()->isVisible());
    dialog.setRuntimeInformation(QStringLiteral("[TQP]\n<b>not bold</b>\n"));
    EXPECT_TRUE(tabs->tabBar()->isVisible());
    EXPECT_EQ(dialog.findChild<QTextBrowser *>(QStringLiteral("runtimeText"))->toPlainText(),
              QStringLiteral("[TQP]\n<b>not bold</b>\n"));
}

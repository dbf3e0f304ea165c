/*
 * Types a problem description into the report dialog, sets its check boxes, clicks its buttons and
 * compares the composed text with what reaches the mail program, the file opener or the clipboard.
 * Before each test the fixture resets the settings and starts a fresh log with one engine warning.
 * The description survives from one dialog to the next, so the fixture empties it afterwards.
 * Tests that go through mail replace the runner, the opener or both before the click, because the
 * click uses them at once.
 */
#include "reportdialog.h"

#include "logfixture.h"

#include <appenvironment.h>
#include <configuration.h>
#include <messagescript.h>
#include <services.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>
#include <qstringprinter.h>

namespace {

QPlainTextEdit *edit(ReportDialog &dialog)
{
    return dialog.findChild<QPlainTextEdit *>(QStringLiteral("reportEdit"));
}

// The dialog reuses standard buttons for its own purposes: Yes creates the e-mail, YesToAll copies
// the report and Close leaves. A lookup must use these codes, not the visible labels.
QPushButton *reportButton(ReportDialog &dialog, QDialogButtonBox::StandardButton which)
{
    return dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(which);
}

void check(ReportDialog &dialog, const char *name, bool on)
{
    dialog.findChild<QCheckBox *>(QString::fromLatin1(name))->setChecked(on);
}

// What the mail program and the file opener were handed.
struct Handover
{
    QString program;
    QStringList arguments;
    // Each opener call appends here, whereas the program and arguments hold just the latest run.
    // An empty list thus proves that the opener was not used.
    QStringList opened;
};

class ReportDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        apptest::resetSettings();
        // This is the entry the composition test searches for, so its area, level and wording are
        // tied to the expected "[Warning] Engine did not answer" line.
        logtest::freshLog()->warning(LogArea::Engine, QStringLiteral("Engine did not answer"));
    }
    void TearDown() override
    {
        // The test's own dialog is already destroyed here. Without the clearing, the next test
        // would begin with the old description and with its buttons enabled.
        ReportDialog dialog;
        edit(dialog)->clear();
    }

    void record(ReportDialog &dialog, int status, bool opens)
    {
        dialog.email().setMailTool(QStringLiteral("/usr/bin/xdg-email"));
        dialog.email().setRunner([this, status](const QString &program, const QStringList &arguments) {
            handover.program = program;
            handover.arguments = arguments;
            return status;
        });
        dialog.email().setOpener([this, opens](const QString &path) {
            handover.opened << path;
            return opens;
        });
    }

    Handover handover;
};

} // namespace

TEST_F(ReportDialogTest, CompositionFollowsTheTwoBoxes)
{
    ReportDialog dialog;
    // Fixed text in place of the real system details makes the expected start of the report the
    // same on every machine.
    dialog.setRuntimeInformation(QStringLiteral("[TQP]\nOS: test\n"));
    edit(dialog)->setPlainText(QStringLiteral("The board froze."));
    apptest::setSetting(Configuration::analysisLines, 4);

    // The expected pieces are compared character for character, line breaks included. With both
    // boxes off, one more line break follows the description's three, which gives four in all.
    const QString description = QStringLiteral("The board froze.\n\n\n");
    const QString runtime = QStringLiteral("\n[Runtime information]\n[TQP]\nOS: test\n\n[Configuraton]\n");
    const struct
    {
        bool configuration;
        bool log;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const auto &c : cases) {
        // One dialog serves all four rows, so both boxes are set each time; otherwise the state of
        // the previous row would carry over.
        check(dialog, "configurationCheck", c.configuration);
        check(dialog, "logCheck", c.log);
        const QString text = dialog.text();
        SCOPED_TRACE(testing::Message() << c.configuration << c.log);
        // Only the start is compared, because the list of settings and the log follow it. With the
        // configuration off, the expected start is the description alone.
        EXPECT_TRUE(text.startsWith(description + (c.configuration ? runtime : QString())));
        EXPECT_EQ(text.contains(QStringLiteral("Analysis/lines = 4\n")), c.configuration);
        EXPECT_EQ(text.contains(QStringLiteral("\n[Log]\n")), c.log);
        EXPECT_EQ(text.contains(QStringLiteral("[Warning] Engine did not answer\n")), c.log);
        EXPECT_TRUE(text.endsWith(QLatin1Char('\n')));
        if (!c.configuration && !c.log) {
            EXPECT_EQ(text, description + QLatin1Char('\n'));
        }
    }
}

TEST_F(ReportDialogTest, SecretNamedSettingsStayOutOfTheReport)
{
    Configuration *configuration = Services::configuration();
    // The two keys are added with empty defaults and then given values, so they count as changed
    // settings. The words "password" and "accessToken" are in the key names, not in the values.
    configuration->add(900, QStringLiteral("Server/password"), QString());
    configuration->add(901, QStringLiteral("Relay/accessToken"), QString());
    configuration->setValue(900, QStringLiteral("hunter2"));
    configuration->setValue(901, QStringLiteral("abc123"));
    // An ordinary changed setting acts as the control: if it is listed, the two values are absent
    // because they were held back and not because the whole section is missing. The test leaves
    // the configuration box in its initial state.
    apptest::setSetting(Configuration::analysisLines, 4);
    ReportDialog dialog;
    edit(dialog)->setPlainText(QStringLiteral("x"));
    const QString text = dialog.text();
    // The configuration object is shared through Services, so the values are reset once the text
    // has been taken.
    configuration->resetValue(900);
    configuration->resetValue(901);
    EXPECT_TRUE(text.contains(QStringLiteral("Analysis/lines = 4\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(text.contains(QStringLiteral("abc123")));
}

TEST_F(ReportDialogTest, DescriptionOutlivesTheDialogAndGatesTheButtons)
{
    {
        // The inner scope destroys the first dialog before the second is built, so the text must
        // have been kept outside the widget. Closing counts as Rejected, yet the description is
        // still kept.
        ReportDialog dialog;
        EXPECT_FALSE(reportButton(dialog, QDialogButtonBox::Yes)->isEnabled());
        EXPECT_FALSE(reportButton(dialog, QDialogButtonBox::YesToAll)->isEnabled());
        edit(dialog)->setPlainText(QStringLiteral("Crash on import."));
        reportButton(dialog, QDialogButtonBox::Close)->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    ReportDialog dialog;
    EXPECT_EQ(edit(dialog)->toPlainText(), QStringLiteral("Crash on import."));
    EXPECT_EQ(reportButton(dialog, QDialogButtonBox::Yes)->text(), QStringLiteral("Create e-mail"));
    EXPECT_TRUE(reportButton(dialog, QDialogButtonBox::Yes)->isEnabled());
    EXPECT_TRUE(reportButton(dialog, QDialogButtonBox::YesToAll)->isEnabled());
    // Emptying the field must disable both buttons at once, in an open dialog and not just at
    // construction.
    edit(dialog)->clear();
    EXPECT_FALSE(reportButton(dialog, QDialogButtonBox::Yes)->isEnabled());
    EXPECT_FALSE(reportButton(dialog, QDialogButtonBox::YesToAll)->isEnabled());
}

TEST_F(ReportDialogTest, CreateEmailHandsSubjectAndBodyToTheMailProgram)
{
    ReportDialog dialog;
    edit(dialog)->setPlainText(QStringLiteral("The clock stopped."));
    record(dialog, 0, true);
    reportButton(dialog, QDialogButtonBox::Yes)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(handover.program, QStringLiteral("/usr/bin/xdg-email"));
    // A value follows its flag in the list, hence the + 1 below. The ASSERT is needed because a
    // missing flag gives -1, and -1 + 1 would quietly test argument 0.
    const qsizetype subject = handover.arguments.indexOf(QStringLiteral("--subject"));
    ASSERT_GE(subject, 0);
    EXPECT_TRUE(handover.arguments[subject + 1].startsWith(QStringLiteral("Problem in TORVEX Quillon Pro ")));
    const qsizetype body = handover.arguments.indexOf(QStringLiteral("--body"));
    ASSERT_GE(body, 0);
    // The text is composed again after the dialog was accepted and must still equal what was
    // handed over.
    EXPECT_EQ(handover.arguments[body + 1], dialog.text());
    EXPECT_TRUE(handover.arguments.last().startsWith(QStringLiteral("mailto:")));
    // A runner status of 0 ends the matter: the message file is the fallback and must not be
    // opened as well.
    EXPECT_TRUE(handover.opened.isEmpty());
}

TEST_F(ReportDialogTest, AFailingMailProgramIsReportedAndTheDialogStaysOpen)
{
    ReportDialog dialog;
    edit(dialog)->setPlainText(QStringLiteral("The clock stopped."));
    // Both ways fail here: the mail program returns 1 and the opener returns false, so an error is
    // all that remains.
    record(dialog, 1, false);
    MessageScript script;
    // The answer is queued before the click, since the error box appears during it.
    script.press(QMessageBox::Ok);
    // A dialog that was never shown is invisible anyway, so without this the visibility check
    // below could not tell whether it stayed open.
    dialog.show();
    reportButton(dialog, QDialogButtonBox::Yes)->click();
    ASSERT_EQ(script.requests().size(), 1);
    EXPECT_EQ(script.requests()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(script.requests()[0].text, dialog.email().errorString());
    EXPECT_FALSE(script.requests()[0].text.isEmpty());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST_F(ReportDialogTest, ALogTooLongForOneArgumentGoesThroughTheMessageFile)
{
    // The log is replaced and filled before the dialog exists. 300 entries of more than 1200
    // characters make over 360,000, above the 307,200 asserted below and far beyond the 128 KiB
    // Linux allows for one argument.
    AbstractLog *log = logtest::freshLog();
    const QString filler(1200, QLatin1Char('x'));
    for (int i = 0; i < 300; ++i)
        log->information(LogArea::Database, QStringLiteral("%1 %2").arg(i).arg(filler));
    ReportDialog dialog;
    edit(dialog)->setPlainText(QStringLiteral("Slow import."));
    // The real runner: the system refuses to start a program with an argument this long.
    dialog.email().setMailTool(QStringLiteral("/bin/true"));
    // If /bin/true did start, it would exit with 0 and nothing would be opened. A path arriving
    // here therefore shows that the fallback was taken.
    QStringList opened;
    dialog.email().setOpener([&](const QString &path) {
        opened << path;
        return true;
    });
    ASSERT_GT(dialog.text().size(), 300 * 1024);
    reportButton(dialog, QDialogButtonBox::Yes)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(opened.size(), 1);
    // The message file must still exist after the dialog has been accepted, because the opened
    // program reads it later.
    QFile message(opened[0]);
    ASSERT_TRUE(message.open(QIODevice::ReadOnly));
    EXPECT_TRUE(message.readAll().contains("Slow import."));
}

TEST_F(ReportDialogTest, CopyPutsTheReportOnTheClipboard)
{
    ReportDialog dialog;
    edit(dialog)->setPlainText(QStringLiteral("Wrong move shown."));
    reportButton(dialog, QDialogButtonBox::YesToAll)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), dialog.text());
    // Copying also closes the dialog as accepted, just as sending does.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

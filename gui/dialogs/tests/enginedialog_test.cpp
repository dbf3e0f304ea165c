// The engine options dialog over records and over live sessions of Debian's stockfish, what the
// engine received read from the session's transcript.
#include "enginedialog.h"

#include <appenvironment.h>
#include <configuration.h>
#include <dialogrunners.h>
#include <engine.h>
#include <notification.h>
#include <os.h>
#include <services.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <uciitemdelegate.h>

#include <gtest/gtest.h>
#include <qstringprinter.h>

#include <memory>

namespace {

// Both the probe and the live sessions start this binary, so the tests that use it need it
// installed at this path. The about tab test also expects it to name itself Stockfish 15.1.
const QString stockfish = QStringLiteral("/usr/games/stockfish");

QTableWidget *table(EngineDialog &dialog)
{
    return dialog.findChild<QTableWidget *>(QStringLiteral("tableWidget"));
}

// Compares the full text of column 0, case included, and reads the items rather than what is
// visible, so a row hidden by the dialog is still found. The result is -1 when the option has no
// row.
int rowOf(EngineDialog &dialog, const QString &name)
{
    QTableWidget *rows = table(dialog);
    for (int row = 0; row < rows->rowCount(); ++row) {
        if (rows->item(row, 0)->text() == name)
            return row;
    }
    return -1;
}

// A missing row gives a null string, so a comparison with a non-empty expected value fails instead
// of reading an item that is not there.
QString valueOf(EngineDialog &dialog, const QString &name)
{
    const int row = rowOf(dialog, name);
    return row < 0 ? QString() : table(dialog)->item(row, 1)->text();
}

// Changes the item's text directly, without opening an editor. ASSERT_GE leaves just this helper
// when the row is missing; the calling test goes on with the failure recorded.
void setValue(EngineDialog &dialog, const QString &name, const QString &value)
{
    const int row = rowOf(dialog, name);
    ASSERT_GE(row, 0) << name.toStdString();
    table(dialog)->item(row, 1)->setText(value);
}

QCheckBox *check(EngineDialog &dialog, const char *name)
{
    return dialog.findChild<QCheckBox *>(QString::fromLatin1(name));
}

QPushButton *restoreButton(EngineDialog &dialog)
{
    return dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::RestoreDefaults);
}

// Gathers the label texts of the Notification widgets alive in the whole process, whichever dialog
// raised them. Notices left from earlier steps are included, so a caller has to compare with a
// list taken beforehand.
QStringList notices()
{
    QStringList texts;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (qobject_cast<Notification *>(widget)) {
            if (auto *label = widget->findChild<QLabel *>())
                texts << label->text();
        }
    }
    return texts;
}

// Stockfish's record as the probe finds it; probed once for the whole program.
const EngineData &stockfishRecord()
{
    // The function-local static puts off starting the engine until a test first asks for the
    // record. Later calls share the same object, so a test that needs other values changes a copy.
    static const EngineData record = [] {
        EngineData data;
        data.setExecutable(stockfish);
        data.setLabel(QStringLiteral("Stockfish"));
        data.retrieveOptionList();
        return data;
    }();
    return record;
}

EngineOption option(const QString &line)
{
    return EngineOption::fromUciString(line);
}

// A running stockfish session whose transcript records what it was sent.
class LiveSession
{
public:
    LiveSession()
    {
        // The switch has to be on before the Engine is constructed for this session to have a
        // transcript. It goes off again right after, so engines created later, by a dialog for
        // instance, are not built with logging on.
        Services::configuration()->setValue(Configuration::engineLogging, true);
        EngineData data;
        data.setExecutable(stockfish);
        data.setLabel(QStringLiteral("Stockfish"));
        engine = std::make_unique<Engine>(data);
        Services::configuration()->setValue(Configuration::engineLogging, false);
    }

    // A failed run() ends the check at once. Otherwise the wait keeps the event loop turning for
    // up to 30 seconds, so the engine's replies can be handled while it becomes ready.
    bool start()
    {
        return engine->run() && QTest::qWaitFor([&] { return engine->isReady(); }, 30000);
    }

    // Reads the whole file anew on each call, since the session keeps appending to it. A file that
    // cannot be opened gives an empty list. Text that ends in a newline gives an empty last
    // element, which mark() counts on.
    QStringList transcript()
    {
        QFile file(engine->logFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    }

    // The options set since the last mark.
    QStringList settings()
    {
        // Lines sent to the engine start with an arrow of three characters, which is cut off
        // together with the blanks around the command. "--> setoption name Clear Hash" becomes
        // "setoption name Clear Hash"; other commands, such as the isready from settle(), are
        // dropped.
        QStringList lines;
        for (const QString &line : transcript().mid(m_mark)) {
            if (line.startsWith(QLatin1String("-->")) && line.mid(3).trimmed().startsWith(QLatin1String("setoption")))
                lines << line.mid(3).trimmed();
        }
        return lines;
    }

    // Points at the empty element after the last newline, which is where the next line will
    // appear. With "a\nb\n" the split gives "a", "b" and "", so the size is 3 and the mark is 2,
    // the index of the next line written.
    void mark() { m_mark = int(transcript().size()) - 1; }

    // Waits until the engine has answered everything sent so far.
    void settle()
    {
        // UCI engines answer isready after handling the commands before it, so one more readyok
        // shows that those have been taken in. The count is taken before sending; taken
        // afterwards, it could already include the new answer and the wait would run out.
        const auto answers = [&] { return transcript().filter(QStringLiteral("readyok")).size(); };
        const qsizetype before = answers();
        engine->send(QStringLiteral("isready"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return answers() > before; }, 20000));
    }

    std::unique_ptr<Engine> engine;

private:
    // Index into transcript() of the first line settings() looks at; 0 covers the session from its
    // start.
    int m_mark = 0;
};

} // namespace

TEST(EngineDialog, RecordRowsHideUciOptionsAndButtonsWithoutAReadySession)
{
    ASSERT_FALSE(stockfishRecord().optionNames().isEmpty());
    EngineDialog dialog;
    dialog.setEngineData(stockfishRecord(), EngineDialog::GlobalSettings);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Configure global settings of Stockfish"));
    QTableWidget *rows = table(dialog);
    // With an empty table the loop below would pass without checking a row.
    ASSERT_GT(rows->rowCount(), 0);
    for (int row = 0; row < rows->rowCount(); ++row)
        EXPECT_FALSE(rows->item(row, 0)->text().startsWith(QLatin1String("UCI_"))) << row;
    // Clear Hash is a button option and needs a running engine to act on, so a record alone gives
    // it no row. The live session test expects the same row to be there.
    EXPECT_EQ(rowOf(dialog, QStringLiteral("Clear Hash")), -1);
    EXPECT_EQ(rowOf(dialog, QStringLiteral("MultiPV")), -1);
    EXPECT_EQ(valueOf(dialog, QStringLiteral("Skill Level")), QStringLiteral("20"));
    EXPECT_EQ(rows->item(rowOf(dialog, QStringLiteral("Threads")), 1)->toolTip(),
              QStringLiteral("Default value: <b>1</b>"));
    // The tooltip is rich text, so the placeholder for an empty default has to be escaped to
    // appear with its angle brackets.
    EXPECT_EQ(rows->item(rowOf(dialog, QStringLiteral("Debug Log File")), 1)->toolTip(),
              QStringLiteral("Default value: <b>&lt;empty&gt;</b>"));
}

TEST(EngineDialog, DefaultsBoxHidesHashRowsAndRestoreDefaultsResetsHiddenRowsToo)
{
    EngineData record = stockfishRecord();
    // Starts with the box off so that the Hash row is shown, and gives both options values that
    // differ from their defaults, 16 and 20; otherwise the reset could not be told from no change.
    record.setUseDefaults(false);
    record.setOptionValue(QStringLiteral("Hash"), 64);
    record.setOptionValue(QStringLiteral("Skill Level"), 3);
    EngineDialog dialog;
    dialog.setEngineData(record, EngineDialog::CurrentSettings);
    const int hash = rowOf(dialog, QStringLiteral("Hash"));
    ASSERT_GE(hash, 0);
    EXPECT_FALSE(table(dialog)->isRowHidden(hash));
    EXPECT_EQ(valueOf(dialog, QStringLiteral("Hash")), QStringLiteral("64"));
    check(dialog, "hashCheckBox")->setChecked(true);
    EXPECT_TRUE(table(dialog)->isRowHidden(hash));
    EXPECT_FALSE(table(dialog)->isRowHidden(rowOf(dialog, QStringLiteral("Skill Level"))));

    // The Hash row is hidden at this point, yet its value has to go from 64 to 16 just as the
    // visible Skill Level goes from 3 to 20. valueOf() reads the item, so hiding does not get in
    // the way.
    restoreButton(dialog)->click();
    EXPECT_EQ(valueOf(dialog, QStringLiteral("Hash")), QStringLiteral("16"));
    EXPECT_EQ(valueOf(dialog, QStringLiteral("Skill Level")), QStringLiteral("20"));
    check(dialog, "hashCheckBox")->setChecked(false);
    EXPECT_FALSE(table(dialog)->isRowHidden(hash));
    // The record taken from the dialog follows the box as it stands now, not as it was when the
    // defaults were restored.
    EXPECT_TRUE(dialog.engineData().useDefaults() == false);
}

TEST(EngineDialog, TheScrollBarSpansTheRowsShown)
{
    EngineData record = stockfishRecord();
    // Using the defaults hides some rows, which makes the number of rows in the table differ from
    // the number shown; the scroll range has to follow the latter.
    record.setUseDefaults(true);
    EngineDialog dialog;
    dialog.setEngineData(record, EngineDialog::CurrentSettings);
    // Low enough that the rows shown do not fit; the assertion on the viewport height below
    // confirms it.
    dialog.resize(518, 260);
    dialog.show();
    QTableWidget *rows = table(dialog);
    // Lets the pending layout run, so that row heights and viewport size are final before they are
    // measured.
    QCoreApplication::processEvents();
    int shown = 0, lastShown = -1, hidden = 0;
    for (int row = 0; row < rows->rowCount(); ++row) {
        if (rows->isRowHidden(row)) {
            ++hidden;
            continue;
        }
        shown += rows->rowHeight(row);
        lastShown = row;
    }
    ASSERT_GT(hidden, 0) << "the hash and tablebase rows are hidden";
    ASSERT_GT(shown, rows->viewport()->height()) << "the rows need a scroll bar";
    // At the end of the scroll bar the last row shown sits at the bottom, with no blank below.
    QScrollBar *bar = rows->verticalScrollBar();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    // The bottom edge of the last shown row must meet the bottom of the viewport. In a viewport
    // 200 high, a last row 30 high has to start at 170; a smaller start would mean blank space
    // below it.
    EXPECT_EQ(rows->rowViewportPosition(lastShown) + rows->rowHeight(lastShown), rows->viewport()->height());
}

TEST(EngineDialog, ReadOnlyViewHidesRestoreDefaultsAndKeepsTheAboutTab)
{
    EngineDialog dialog;
    dialog.setReadOnly(true);
    dialog.setEngineData(stockfishRecord(), EngineDialog::CurrentSettings);
    // The dialog is never shown here, so isVisible() would be false for each child. isHidden()
    // tells whether the button itself was hidden.
    EXPECT_TRUE(restoreButton(dialog)->isHidden());
    EXPECT_EQ(table(dialog)->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(check(dialog, "hashCheckBox")->isEnabled());
    auto *delegate = qobject_cast<UciItemDelegate *>(table(dialog)->itemDelegateForColumn(1));
    ASSERT_TRUE(delegate);
    EXPECT_FALSE(delegate->buttonsEnabled()) << "no button option can be pressed";
    const QString about = dialog.findChild<QTextBrowser *>(QStringLiteral("infoText"))->toPlainText();
    EXPECT_TRUE(about.contains(QStringLiteral("Name: Stockfish 15.1")));
    EXPECT_TRUE(about.contains(QStringLiteral("Author: the Stockfish developers")));
    EXPECT_TRUE(about.contains(QStringLiteral("Executable: /usr/games/stockfish")));

    // Read-only mode must be reversible on the same dialog: the delegate fetched above is asked
    // again, not looked up anew.
    dialog.setReadOnly(false);
    EXPECT_FALSE(restoreButton(dialog)->isHidden());
    EXPECT_TRUE(delegate->buttonsEnabled());
}

TEST(EngineDialog, AboutTextsAreShownAsTextWithOurLineBreaksOnly)
{
    EngineData plain;
    plain.setExecutable(QStringLiteral("/opt/engines/plain"));
    // With neither a name nor an about text, those parts are left out altogether instead of
    // appearing with empty values.
    EXPECT_EQ(EngineDialog::aboutText(plain), QStringLiteral("<b>Executable:</b> /opt/engines/plain<br>"));

    // The first case shows a sentence end turned into a line break. The second shows that markup
    // from the engine is escaped, so the tags in the result are the dialog's own.
    const struct
    {
        const char *about;
        const char *html; // after the Name and Executable lines
    } cases[] = {
        {"A strong engine. Written in C.", "<b>About</b>:<br>A strong engine.<br>Written in C."},
        {"<img src=x onerror=alert(1)> & <b>bold</b>", "<b>About</b>:<br>&lt;img src=x onerror=alert(1)&gt; &amp; &lt;b&gt;bold&lt;/b&gt;"},
    };
    for (const auto &c : cases) {
        EngineData data;
        data.setExecutable(QStringLiteral("/opt/<engines>/x"));
        data.setOriginalName(QStringLiteral("Evil <i>Engine</i>"));
        data.addOption(option(QStringLiteral("option name UCI_EngineAbout type string default ") + QString::fromUtf8(c.about)));
        EXPECT_EQ(EngineDialog::aboutText(data),
                  QStringLiteral("<b>Name:</b> Evil &lt;i&gt;Engine&lt;/i&gt;<br><b>Executable:</b> /opt/&lt;engines&gt;/x<br>")
                      + QString::fromUtf8(c.html))
            << c.about;
    }
}

TEST(EngineDialog, ThreadsAboveTheHardwareAreLoweredOnceUnlessTheEngineIsRemote)
{
    const int available = OS::availableThreads();
    // 1024 stands for more threads than the machine has, so the test means nothing on hardware
    // with that many.
    ASSERT_LT(available, 1024);
    {
        EngineDialog dialog;
        dialog.setEngineData(stockfishRecord(), EngineDialog::CurrentSettings);
        setValue(dialog, QStringLiteral("Threads"), QStringLiteral("1024"));
        // Taken before accepting, so that the counts of 0 and 1 below tie the notice to this one
        // call.
        const QStringList before = notices();
        dialog.accept();
        EXPECT_EQ(valueOf(dialog, QStringLiteral("Threads")), QString::number(available));
        EXPECT_EQ(dialog.engineData().currentValue(QStringLiteral("Threads")).toInt(), available);
        const QStringList after = notices();
        EXPECT_EQ(after.count(QStringLiteral("Threads decreased to %1 system cores").arg(available)), 1);
        EXPECT_EQ(before.count(QStringLiteral("Threads decreased to %1 system cores").arg(available)), 0);
    }
    // A new notice would replace the one shown: the one shown must stay, and be the only one.
    QList<QPointer<QWidget>> shown;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (qobject_cast<Notification *>(widget))
            shown << widget;
    }
    EngineDialog remote;
    remote.setEngineData(stockfishRecord(), EngineDialog::CurrentSettings);
    // A remote engine runs on other hardware, so the local thread count must not limit it: 1024
    // stays in both the table and the record.
    check(remote, "remoteCheck")->setChecked(true);
    setValue(remote, QStringLiteral("Threads"), QStringLiteral("1024"));
    remote.accept();
    EXPECT_EQ(valueOf(remote, QStringLiteral("Threads")), QStringLiteral("1024"));
    EXPECT_EQ(remote.engineData().currentValue(QStringLiteral("Threads")).toInt(), 1024);
    EXPECT_EQ(notices().size(), shown.size());
    for (const QPointer<QWidget> &notice : shown)
        EXPECT_FALSE(notice.isNull());
}

TEST(EngineDialog, LiveSessionReceivesOnlyDifferencesAndCancelUndoesAPressedButton)
{
    LiveSession session;
    ASSERT_TRUE(session.start());
    {
        EngineDialog dialog;
        dialog.setEngine(session.engine.get());
        EXPECT_GE(rowOf(dialog, QStringLiteral("Clear Hash")), 0);
        // Marking after the dialog has loaded keeps whatever was sent earlier out of the
        // comparison.
        session.mark();
        setValue(dialog, QStringLiteral("Move Overhead"), QStringLiteral("30"));
        dialog.accept();
        session.settle();
        EXPECT_EQ(session.settings(), QStringList {QStringLiteral("setoption name Move Overhead value 30")});
    }
    {
        EngineDialog dialog;
        dialog.setEngine(session.engine.get());
        // A second dialog on the same session has to start from the value the first one sent, not
        // from the engine's default.
        EXPECT_EQ(valueOf(dialog, QStringLiteral("Move Overhead")), QStringLiteral("30"));
        session.mark();
        setValue(dialog, QStringLiteral("Skill Level"), QStringLiteral("5"));
        // Pressing a button option first sends the pending edits, so the engine acts with the
        // settings on screen; hence Skill Level comes before Clear Hash.
        dialog.buttonClicked(QStringLiteral("Clear Hash"));
        session.settle();
        EXPECT_EQ(session.settings(), (QStringList {QStringLiteral("setoption name Skill Level value 5"),
                                                    QStringLiteral("setoption name Clear Hash")}));
        session.mark();
        // The press has already sent Skill Level 5, so cancelling has to send the earlier 20
        // again. Clear Hash has no value to put back, and nothing is sent for it.
        dialog.reject();
        session.settle();
        EXPECT_EQ(session.settings(), QStringList {QStringLiteral("setoption name Skill Level value 20")});
    }
}

TEST(EngineDialog, InstalledRunnerEditsListRecordsWithTheirLabelAndTunesOthersWithout)
{
    EngineDialog::installRunner();
    // The runner is process-wide. The guard removes it even when an ASSERT leaves the test early,
    // so later tests do not run with it.
    const auto restore = qScopeGuard([] { DialogRunners::setEngineOptions({}); });
    struct Case {
        DialogRunners::EngineOptionsMode mode;
        bool labelShown;
        bool accept;
    };
    for (const Case &c : {Case{DialogRunners::ListMode, true, true}, Case{DialogRunners::PlainMode, false, true},
                          Case{DialogRunners::ListMode, true, false}}) {
        // Starts as the opposite of what is expected, so the check fails if the timer never finds
        // the dialog.
        bool labelShown = !c.labelShown;
        bool delegated = false;
        // engineOptions() blocks in the dialog's own event loop, so the answers are queued
        // beforehand and run inside that loop. The captured locals stay valid because the call
        // returns within the same iteration.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<EngineDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            auto *label = dialog->findChild<QLineEdit *>(QStringLiteral("labelEdit"));
            labelShown = label->isVisibleTo(dialog);
            if (labelShown)
                label->setText(QStringLiteral("Renamed"));
            delegated = qobject_cast<UciItemDelegate *>(table(*dialog)->itemDelegateForColumn(1)) != nullptr;
            c.accept ? dialog->accept() : dialog->reject();
        });
        const std::optional<EngineData> result = DialogRunners::engineOptions(nullptr, stockfishRecord(), c.mode);
        EXPECT_EQ(labelShown, c.labelShown) << c.mode;
        EXPECT_TRUE(delegated);
        ASSERT_EQ(result.has_value(), c.accept) << c.mode;
        if (result) {
            // In plain mode the label field is hidden and left untouched, so the result must keep
            // the record's own label.
            EXPECT_EQ(result->label(), c.labelShown ? QStringLiteral("Renamed") : stockfishRecord().label()) << c.mode;
        }
    }
}

// The main window's bookkeeping between runs: settings migrations, a moved document folder,
// the periodic clean-ups, the crash notice, a quit that one tab refuses and a quit that work
// still running would hold up.
#include "faketab.h"
#include "mainwindow.h"
#include "shellmessages.h"
#include "shelltestsupport.h"
#include "windowsession.h"
#include "zereztabwidget.h"

#include <applicationenvironment.h>
#include <appenvironment.h>
#include <configuration.h>
#include <enginedata.h>
#include <enginelist.h>
#include <paths.h>
#include <progressoperation.h>
#include <services.h>
#include <sessions.h>
#include <version.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QPointer>
#include <QSettings>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

using namespace shelltest;

namespace {

class SessionBookkeepingTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Stored engines would otherwise carry over into a test that expects exactly the engines
        // it saved itself.
        QSettings().remove(EngineList::settingsGroup);
    }

    // Creates the missing parent folders and a file of one byte. A failed assertion in here only
    // leaves this helper; the calling test goes on.
    static void touch(const QString &file)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    Configuration *settings() const { return Services::configuration(); }
};

// A tab that counts the questions before it answers them.
class AskedTab : public FakeTab
{
public:
    using FakeTab::FakeTab;
    // The count goes up before the answer is known, so a refusal counts as a question too.
    bool queryClose(CloseReason reason) override
    {
        ++asked;
        return FakeTab::queryClose(reason);
    }
    int asked = 0;
};

TEST_F(SessionBookkeepingTest, MigrationsByTheLastVersionRun)
{
    // The versions sit on both sides of each limit: the analysis cache goes below 203000, while
    // the engine cache goes and the Zerez960 number drops by one below 204021. With 5 stored,
    // 204020 gives 4 and 204021 leaves 5.
    const struct
    {
        int version;
        bool analysisCacheGone;
        bool engineCacheGone;
        int zerez960;
    } cases[] = {
        {202999, true, true, 4},
        {203000, false, true, 4},
        {204020, false, true, 4},
        {204021, false, false, 5},
    };
    // Built before the files exist, because a window runs the migrations itself while it starts
    // and could remove them too early.
    MainWindow window;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        const QString analysis = QDir(Paths::cacheDirectory()).filePath(QStringLiteral("analysis.cache"));
        const QString engine = QDir(Paths::cacheDirectory()).filePath(QStringLiteral("engine.cache"));
        touch(analysis);
        touch(engine);
        // Set again in each pass, since the pass before may have lowered it to 4.
        apptest::setSetting(Configuration::gamePlayZerez960, 5);
        window.session()->migrateSettings(c.version);
        EXPECT_EQ(!QFile::exists(analysis), c.analysisCacheGone);
        EXPECT_EQ(!QFile::exists(engine), c.engineCacheGone);
        EXPECT_EQ(settings()->intValue(Configuration::gamePlayZerez960), c.zerez960);
    }

    // The window runs them while it restores its settings, before anything reads them.
    const QString engine = QDir(Paths::cacheDirectory()).filePath(QStringLiteral("engine.cache"));
    touch(engine);
    // This is the highest version in the table that still clears the engine cache, so the missing
    // file shows that the constructor alone ran the migration.
    apptest::setSetting(Configuration::advancedLastVersionRun, 204020);
    MainWindow later;
    EXPECT_FALSE(QFile::exists(engine));
    EXPECT_EQ(settings()->intValue(Configuration::advancedLastVersionRun), Version::current);
}

TEST_F(SessionBookkeepingTest, AFirstStartMigratesLikeTheOldestVersion)
{
    // A store that was never run: the new-game dialog's Zerez960 number goes from its stored
    // default 0 to -1, which it shows as "Random".
    ASSERT_EQ(settings()->intValue(Configuration::advancedLastVersionRun), 0);
    ASSERT_EQ(settings()->intValue(Configuration::gamePlayZerez960), 0);
    const QString engine = QDir(Paths::cacheDirectory()).filePath(QStringLiteral("engine.cache"));
    touch(engine);
    MainWindow window;
    EXPECT_FALSE(QFile::exists(engine));
    EXPECT_EQ(settings()->intValue(Configuration::gamePlayZerez960), -1);
    EXPECT_EQ(settings()->intValue(Configuration::advancedLastVersionRun), Version::current);

    // The next start finds the running version and changes nothing.
    MainWindow next;
    // Without the version recorded by the first window, this start would take one off again and
    // leave -2.
    EXPECT_EQ(settings()->intValue(Configuration::gamePlayZerez960), -1);
}

TEST_F(SessionBookkeepingTest, AMovedDocumentFolderFollowsEnginesSessionsAndRecentFiles)
{
    // The old root is only a text in the settings. The files are created under the present root,
    // as if the folder had been moved there.
    const QString oldRoot = path(QStringLiteral("old"));
    const QString newRoot = Paths::documentRoot();
    apptest::setSetting(Configuration::pathsLastRoot, oldRoot);
    touch(newRoot + QStringLiteral("/engines/fish"));
    touch(newRoot + QStringLiteral("/games.tqp"));

    EngineData engine;
    engine.setLabel(QStringLiteral("Fish"));
    engine.setExecutable(oldRoot + QStringLiteral("/engines/fish"));
    EngineList engines;
    engines.append(engine);
    engines.save(EngineList::settingsGroup);
    // Session values are stored under the full path of the file, so the key itself has to change
    // with the folder.
    Sessions().setValue(oldRoot + QStringLiteral("/games.tqp"), DatabaseSection::Settings, QStringLiteral("flipped=1"));
    // This path lies outside the old root and must come back unchanged, in the same place in the
    // list.
    const QString kept = path(QStringLiteral("elsewhere/other.pgn")) + QStringLiteral(";7;2026-01-01T10:00:00");
    apptest::setSetting(Configuration::recentFileList,
        QStringList {oldRoot + QStringLiteral("/games.tqp;12;2026-12-01T09:30:00"), kept});

    MainWindow window;
    window.session()->migrateDocumentRoot();

    // A new list is read from the settings, since the one above still holds the old path in
    // memory.
    EngineList restored;
    restored.restore(EngineList::settingsGroup);
    ASSERT_EQ(restored.size(), 1);
    EXPECT_EQ(restored.first().executable(), newRoot + QStringLiteral("/engines/fish"));
    EXPECT_EQ(Sessions().value(newRoot + QStringLiteral("/games.tqp"), DatabaseSection::Settings), QStringLiteral("flipped=1"));
    // Only the root at the front of the entry is replaced; the fields after the semicolons stay as
    // they were.
    EXPECT_EQ(settings()->list(Configuration::recentFileList),
        (QStringList {newRoot + QStringLiteral("/games.tqp;12;2026-12-01T09:30:00"), kept}));
}

TEST_F(SessionBookkeepingTest, PeriodicCleanUpsRunOncePerPeriod)
{
    const struct
    {
        Configuration::Key key;
        int days;
    } cases[] = {
        {Configuration::recentIndexCleanup, 7},
        {Configuration::recentHistoryCleanup, 11},
        {Configuration::recentEngineCacheCleanup, 17},
    };
    const QDate today = QDate::currentDate();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.days);
        // Tests each period one day short and then on the day. With 7 days, a date 6 days back
        // stays as it is, and a date 7 days back is replaced by today.
        apptest::setSetting(c.key, today.addDays(-(c.days - 1)));
        WindowSession::runPeriodicCleanups();
        EXPECT_EQ(settings()->value(c.key).toDate(), today.addDays(-(c.days - 1))); // not yet due
        apptest::setSetting(c.key, today.addDays(-c.days));
        WindowSession::runPeriodicCleanups();
        EXPECT_EQ(settings()->value(c.key).toDate(), today);
    }
}

TEST_F(SessionBookkeepingTest, TheCrashQuestionFollowsTheDates)
{
    MainWindow window;
    // First run: no dates, no question.
    EXPECT_FALSE(window.session()->crashReported());
    EXPECT_TRUE(ShellMessages::shownTexts().isEmpty());
    // The first call has stored a start date although it asked nothing. The later dates are set
    // relative to this one.
    const QDateTime started = settings()->value(Configuration::recentStartDate).toDateTime();
    EXPECT_TRUE(started.isValid());
    // Read through QSettings rather than the configuration object, to show that the date has
    // reached the store; a run that ends abruptly could not write it later.
    EXPECT_EQ(QSettings().value(QStringLiteral("Recent/startDate")).toDateTime(), started); // on disk at once

    // A run that never quit: asked; "Ignore" only stores a new start.
    apptest::setSetting(Configuration::recentStartDate, started.addSecs(-60));
    // The last quit is older than the last start, 120 against 60 seconds before, which marks a run
    // that never quit.
    apptest::setSetting(Configuration::recentQuitDate, started.addSecs(-120));
    ShellMessages::script({false});
    EXPECT_FALSE(window.session()->crashReported());
    ASSERT_EQ(ShellMessages::shownTexts().size(), 1);
    EXPECT_TRUE(ShellMessages::shownTexts().first().startsWith(
        QStringLiteral("TORVEX Quillon Pro was terminated last time.\nIf you suspect this is a bug")));
    // The start was set 60 seconds back above, so a date no earlier than the first one can only
    // come from this call.
    EXPECT_GE(settings()->value(Configuration::recentStartDate).toDateTime(), started);

    // "Report a bug" answers a wish to report it.
    apptest::setSetting(Configuration::recentQuitDate, started.addSecs(-120));
    ShellMessages::script({true});
    EXPECT_TRUE(window.session()->crashReported());

    // A clean quit after the start: no question.
    apptest::setSetting(Configuration::recentQuitDate, QDateTime::currentDateTime().addSecs(60));
    ShellMessages::script({});
    EXPECT_FALSE(window.session()->crashReported());
    EXPECT_TRUE(ShellMessages::shownTexts().isEmpty());
}

TEST_F(SessionBookkeepingTest, OneRefusingTabStopsTheQuit)
{
    MainWindow window;
    QList<AskedTab *> tabs;
    for (int i = 0; i < 3; ++i) {
        auto *tab = new AskedTab(ZerezTab::DatabaseMode, QStringLiteral("Tab %1").arg(i));
        tab->setFilename(path(QStringLiteral("t%1.tqp").arg(i)));
        window.addTab(tab, -1);
        tabs.append(tab);
    }
    // The middle tab refuses, so the order shows: tab 0 is asked and agrees, tab 1 stops the quit,
    // and tab 2 is not asked.
    tabs[1]->allowClose = false;
    // A marker in place of a real session: if a refused quit saved the open tabs, this entry would
    // be overwritten.
    apptest::setSetting(Configuration::recentSession, QStringList {QStringLiteral("before")});
    EXPECT_FALSE(window.quit());
    EXPECT_EQ(tabs[0]->asked, 1);
    EXPECT_EQ(tabs[1]->asked, 1);
    EXPECT_EQ(tabs[2]->asked, 0);
    // Tab 0 had already agreed, but nothing may be closed until all the tabs have.
    EXPECT_EQ(window.tabWidget()->count(), 3);
    EXPECT_FALSE(settings()->boolValue(Configuration::quitting));
    EXPECT_EQ(settings()->list(Configuration::recentSession), QStringList {QStringLiteral("before")});

    tabs[1]->allowClose = true;
    // Makes the last tab current, so that the saved current file differs from the first entry of
    // the session.
    window.tabWidget()->setCurrentIndex(2);
    window.session()->save();
    EXPECT_EQ(settings()->list(Configuration::recentSession),
        (QStringList {path(QStringLiteral("t0.tqp")), path(QStringLiteral("t1.tqp")), path(QStringLiteral("t2.tqp"))}));
    EXPECT_EQ(settings()->textValue(Configuration::recentCurrentFile), path(QStringLiteral("t2.tqp")));
}

// Quitting asks running work to stop and waits for it within a limit. Work that stops is
// waited for and the quit ends as usual; work that does not stop holds the quit no longer
// than the limit, and the process leaves it running rather than deleting the closed tabs
// under it. Either way the quit is a clean one for the next start.
TEST_F(SessionBookkeepingTest, QuittingWaitsForRunningWorkWithinItsLimit)
{
    // A limit of 300 ms keeps the pass with endless work short. Both this and the handler below
    // are static and outlast the test, so they are set back at the end.
    MainWindow::setQuitWaitLimit(300);
    int left = 0;
    // Called when the quit gives up waiting. The handler only counts, so the test carries on and
    // can check what was left behind.
    MainWindow::setLeaveWithWorkRunning([&left] { ++left; });
    for (const bool stops : {true, false}) {
        SCOPED_TRACE(stops);
        left = 0;
        // Cleared in each pass, so that a valid date after the quit must come from that quit.
        apptest::setSetting(Configuration::recentQuitDate, QDateTime());
        // Shared between the worker thread and the test, hence atomic. The worker holds references
        // to them and to owner, so it has to end before the pass does.
        std::atomic<bool> started {false}, asked {false}, release {false};
        QObject owner;
        QFuture<void> work = QtConcurrent::run([&] {
            ProgressOperation operation(&owner, QStringLiteral("Endless"), 100);
            started = true;
            // With stops true the loop ends as soon as a cancellation has been noticed. With stops
            // false it notes the request in asked but runs on until the test sets release.
            while (!release && !(asked && stops)) {
                asked = asked || operation.isCancelled();
                QThread::msleep(5);
            }
        });
        // The operation must be registered before the quit begins, or there would be no work to
        // wait for.
        ASSERT_TRUE(processEventsUntil([&] { return bool(started); }));

        MainWindow window;
        // The pointer turns null when the tab is deleted, which shows whether the quit removed the
        // tab or kept it.
        QPointer<FakeTab> tab = new FakeTab(ZerezTab::DatabaseMode, QStringLiteral("Busy"));
        window.addTab(tab, -1);
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(window.quit());
        // Far above the 300 ms limit to allow for slow machines, yet below the 30000 ms set again
        // at the end.
        EXPECT_LT(timer.elapsed(), 10000);
        EXPECT_TRUE(asked) << "the work was asked to stop";
        EXPECT_EQ(left, stops ? 0 : 1);
        EXPECT_EQ(work.isFinished(), stops);
        EXPECT_EQ(tab.isNull(), stops) << "a closed tab outlives work that may still use it";
        EXPECT_TRUE(settings()->value(Configuration::recentQuitDate).toDateTime().isValid());

        // Lets the endless worker finish. Waiting for it comes next, because its flags and owner
        // go out of scope with this pass.
        release = true;
        work.waitForFinished();
        // Deletions put off with deleteLater are carried out now, when no worker can use the
        // objects any more, rather than in the next pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The next pass builds a new window and must not find the program marked as quitting.
        apptest::setSetting(Configuration::quitting, false);
    }
    MainWindow::setQuitWaitLimit(30000);
    MainWindow::setLeaveWithWorkRunning({});
}

} // namespace

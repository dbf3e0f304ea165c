// The analysis panel with real engines: stockfish (no pause), our engine (pause and continue),
// a program that dies at once, the scripted engine that never answers "readyok", and a missing
// file.
#include "faketab.h"
#include "shelltestsupport.h"

#include <analysisbrowser.h>
#include <analysisexplorer.h>
#include <databasezereztab.h>
#include <explorerfactory.h>
#include <shellmessages.h>

#include <analysiscache.h>
#include <database.h>
#include <appenvironment.h>
#include <configuration.h>
#include <engine.h>
#include <enginelist.h>
#include <loopbackserviceserver.h>
#include <networkmanager.h>
#include <onlineserver.h>
#include <services.h>
#include <test_paths.h>
#include <titlebar.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <unistd.h>

using namespace shelltest;

namespace {

// The values are positions in the list that engines() builds, so both must keep the same order.
// The tests also use them in the panel's "engine=" text and as items of the engine menu, while the
// engine command counts from one.
enum EngineSlot { Stockfish = 0, Ours = 1, DiesAtOnce = 2, NoReadyOk = 3, Missing = 4 };

// Keeps the event loop running while it polls, so engine output, timers and signals arrive during
// the wait. The result is false when the condition still fails after the given time, 30 seconds by
// default.
bool waitUntil(const std::function<bool()> &condition, int ms = 30000)
{
    return QTest::qWaitFor(condition, ms);
}

// The preloaded test library gives our engine a temporary folder as its home, so that its files
// stay out of the real home.
void prepareEngineHome()
{
    // Static, so that the folder outlives the engines of all tests and is removed when the program
    // ends.
    static QTemporaryDir home;
    QDir().mkpath(home.path() + QStringLiteral("/Documents/TORVEX Zerez"));
    qputenv("TORVEX_TEST_HOME", QFile::encodeName(home.path()));
    // The variable does not affect this process, which has already been loaded; it works on the
    // programs started from here on, which inherit the environment.
    qputenv("LD_PRELOAD", QByteArray::fromStdString(testpaths::binDir() + "/libtorvex-testhome.so"));
    QByteArray asan = qgetenv("ASAN_OPTIONS");
    // AddressSanitizer refuses to start when another library is loaded ahead of its runtime, which
    // is what the preload causes. Existing options are kept: "detect_leaks=0" becomes
    // "detect_leaks=0:verify_asan_link_order=0", and a value already given for this option wins.
    if (!asan.contains("verify_asan_link_order"))
        qputenv("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "verify_asan_link_order=0");
}

// The engine records, probed once for the whole program.
const EngineList &engines()
{
    static EngineList list = [] {
        // Must come before the detection, because a child process takes its environment at the
        // moment it starts.
        prepareEngineHome();
        EngineList made;
        EngineData data;
        data.detectEngine(QStringLiteral("/usr/games/stockfish"));
        made << data;
        data.detectEngine(QString::fromStdString(testpaths::binDir()) + QStringLiteral("/DeepTorvex15.4-engine"));
        made << data;
        // This record and the next two are filled in by hand, since these programs could not
        // answer a probe.
        EngineData dies;
        dies.setExecutable(QStringLiteral("/bin/false"));
        dies.setLabel(QStringLiteral("Quitter"));
        made << dies;
        EngineData silent;
        silent.setExecutable(QStringLiteral(FAKE_ENGINE_PATH));
        silent.setLabel(QStringLiteral("Silent"));
        made << silent;
        EngineData missing;
        missing.setExecutable(QStringLiteral("/nonexistent/gone-engine"));
        // The markup in the label shows whether the panel's title takes a label as plain text.
        missing.setLabel(QStringLiteral("Gone <b>X</b>"));
        made << missing;
        return made;
    }();
    return list;
}

// The children of this process running the program.
QList<pid_t> children(const QString &program)
{
    QList<pid_t> found;
    // The numeric folder names in /proc are the process ids, so other entries are skipped below.
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        // A process may end between the listing and this call; it is then simply left out.
        if (!status.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(status.readAll());
        // The line breaks and the tab delimit the number, so a parent with id 12 is not mistaken
        // for 123.
        if (!text.contains(QStringLiteral("\nPPid:\t%1\n").arg(getpid())))
            continue;
        // Compares the end of the executable's path, so "stockfish" matches
        // "/usr/games/stockfish". A process that was killed but not yet collected has no such link
        // and is not counted.
        if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)).endsWith(program))
            found.append(pid);
    }
    return found;
}

// Gives each test a tab with a four-move game standing at its end, and the engine list in the
// settings. Panels are opened with open() and belong to the tab; analysing() waits for real engine
// output, and reports() condenses what the panels told the tab.
class AnalysisExplorerTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Without this check a missing engine would show up only as a timeout in some later wait.
        ASSERT_TRUE(engines()[Stockfish].isValid());
        ASSERT_TRUE(engines()[Ours].isValid());
        // The panels find their engine by its position in the saved list, so it has to be stored
        // before one is opened.
        engines().save(EngineList::settingsGroup);
        apptest::setSetting(Configuration::analysisAutostart, 1);
        tab = std::make_unique<FakeTab>(1);
        tab->game() = makeGame(QStringLiteral("W"), QStringLiteral("B"), QStringLiteral("e4 e5 Nf3 Nc6"));
        // The position after 2...Nc6 has White to move, which makes the "Bb5" and "Bc4" of the
        // tests legal.
        tab->game().goToEnd();
        tab->updateBoard();
    }

    void TearDown() override
    {
        // Deletes the tab first, and with it the panels parented to it, while the settings and
        // hooks they may use are still in place.
        tab.reset();
        // The hooks are static and would outlive the test, and with them lambdas that refer to its
        // local variables.
        AnalysisExplorer::setAnalysisTimeSource({});
        AnalysisExplorer::setSelectMovesRunner({});
        // Takes back the short reply limits that the test of failing engines sets.
        Engine::setReplyTimeouts(0, 0);
        QSettings().remove(QStringLiteral("Engines"));
        ShellTest::TearDown();
    }

    // Builds the panel from its settings text, for example "engine=0;autostart=1" for Stockfish.
    // Without autostart the panel is set up like one from a restored layout. The tab becomes the
    // owner, so a test deletes a panel only when it needs to be gone earlier.
    AnalysisExplorer *open(int engine, bool autostart = true)
    {
        auto *panel = new AnalysisExplorer(tab.get(),
            QStringLiteral("engine=%1%2").arg(engine).arg(autostart ? QStringLiteral(";autostart=1") : QString()));
        panel->setParent(tab.get());
        return panel;
    }

    // True once the search is on, has passed depth 3 and shows the line with the given number. The
    // link "pv:3." exists only when a third line is displayed, so lines = 3 proves that three-line
    // output has arrived.
    bool analysing(AnalysisExplorer *panel, int lines = 1)
    {
        return waitUntil([panel, lines] {
            return panel->isAnalysisOn() && panel->browser()->lastAnalysis().depth() > 3
                && panel->browser()->toHtml().contains(QStringLiteral("pv:%1.").arg(lines));
        });
    }

    // The start and stop reports the tab received, in order: 149 as "+", 150 as "-".
    QString reports() const
    {
        QString text;
        // Other actions, such as game updates, are skipped, so "+-+" reads as start, stop, start
        // whatever else the tab was asked to do in between.
        for (const Action &action : tab->handled) {
            if (action.key() == ActionKey::EngineHasStarted)
                text += QLatin1Char('+');
            else if (action.key() == ActionKey::EngineHasStopped)
                text += QLatin1Char('-');
        }
        return text;
    }

    void play(const QString &san)
    {
        // A failed ASSERT leaves only this helper, not the calling test, which goes on with the
        // old position.
        ASSERT_TRUE(tab->game().position().parseMove(san).isLegal()) << san.toStdString();
        tab->game().addMove(san);
        tab->updateBoard();
    }

    std::unique_ptr<FakeTab> tab;
};

TEST_F(AnalysisExplorerTest, StockfishAnalysesInThreeLinesAndTheModeFollows)
{
    AnalysisExplorer *panel = open(Stockfish);
    // Checked before the event loop has run again, so no engine output can have replaced the
    // notice yet.
    EXPECT_TRUE(panel->browser()->extraHtml().contains(QStringLiteral("Loading")));
    ASSERT_TRUE(analysing(panel)) << panel->browser()->toPlainText().toStdString();
    EXPECT_EQ(reports(), QStringLiteral("+"));
    TitleBar *bar = panel->titleBar();
    EXPECT_TRUE(bar->isButtonVisible(IconStop));
    ASSERT_NE(bar->findMenu(IconLines), nullptr);
    ASSERT_NE(bar->findMenu(IconThreads), nullptr);
    // configure, threads, lines, start, lock, select moves, mode, engine.
    EXPECT_EQ(bar->buttonPosition(IconThreads, DockButton::Right), 1);
    EXPECT_EQ(bar->buttonPosition(IconLines, DockButton::Right), 2);
    EXPECT_EQ(bar->buttonPosition(IconPlay, DockButton::Right), 3);
    EXPECT_EQ(bar->buttonPosition(IconUnlock, DockButton::Right), 4);
    EXPECT_EQ(Services::configuration()->textValue(Configuration::analysisEngine), engines()[Stockfish].label());

    // Two lines leave "Important changes" alone; three switch to "Standard view".
    bar->setCurrentMenuItem(IconMode, 2);
    EXPECT_EQ(panel->browser()->mode(), ImportantChanges);
    // The items of the lines menu count from zero: item 1 means two lines and item 2 means three.
    bar->setCurrentMenuItem(IconLines, 1);
    EXPECT_EQ(panel->browser()->mode(), ImportantChanges);
    bar->setCurrentMenuItem(IconLines, 2);
    EXPECT_EQ(panel->browser()->mode(), StandardView);
    EXPECT_EQ(panel->browser()->lines(), 3);
    EXPECT_EQ(Services::configuration()->intValue(Configuration::analysisLines), 3);
    EXPECT_TRUE(bar->windowTitle().endsWith(QStringLiteral("\u2013 3 lines"))) << bar->windowTitle().toStdString();
    // The display has already changed; this waits until the engine really delivers a third line.
    ASSERT_TRUE(analysing(panel, 3)) << panel->browser()->toPlainText().toStdString();
    EXPECT_EQ(panel->engine()->lines(), 3);

    // "Analyze more lines" walks the menu up to "All lines" and no further.
    for (int i = 0; i < 8; ++i)
        panel->changeLines(1);
    // "All lines" is kept as the number 100, and further steps leave it there.
    EXPECT_EQ(panel->browser()->lines(), 100);
    EXPECT_TRUE(bar->windowTitle().endsWith(QStringLiteral("all lines")));

    // A new position is analysed at once.
    play(QStringLiteral("Bb5"));
    // Compared without waiting: the panel takes over the new position within updateBoard(), and
    // only the engine's output comes later.
    EXPECT_EQ(panel->analyzedPosition().getKey(), tab->game().position().getKey());
    ASSERT_TRUE(waitUntil([panel] { return panel->browser()->lastAnalysis().depth() > 3; }));
    // Neither the changed number of lines nor the new position produced a stop report, so for the
    // tab the engine ran on without a break.
    EXPECT_EQ(reports(), QStringLiteral("+"));

    panel->close();
    EXPECT_EQ(reports(), QStringLiteral("+-"));
}

TEST_F(AnalysisExplorerTest, StopAndResumeWithStockfish)
{
    AnalysisExplorer *panel = open(Stockfish);
    ASSERT_TRUE(analysing(panel));
    TitleBar *bar = panel->titleBar();
    bar->clickButton(IconStop);
    EXPECT_FALSE(panel->isAnalysisOn());
    EXPECT_FALSE(panel->browser()->isAnalysisEnabled());
    // Stopping by hand also clears the flag that lets a new position start the engine. The time
    // limit further down leaves it set.
    EXPECT_FALSE(panel->isAutostartFlagSet());
    EXPECT_EQ(reports(), QStringLiteral("+-"));

    // Stopped, a move shows the message and starts nothing.
    play(QStringLiteral("Bb5"));
    EXPECT_TRUE(panel->browser()->extraHtml().contains(QStringLiteral("The engine is stopped.")));
    EXPECT_EQ(reports(), QStringLiteral("+-"));

    bar->clickButton(IconPlay);
    EXPECT_EQ(reports(), QStringLiteral("+-+"));
    // The engine takes up the position after Bb5 with some delay, so it is awaited before the
    // lines are judged.
    ASSERT_TRUE(waitUntil([panel] { return panel->engine()->lastPosition().getKey() == panel->analyzedPosition().getKey(); }));
    ASSERT_TRUE(analysing(panel));

    // A thread change stops, sets the option and resumes.
    panel->setThreads(2);
    ASSERT_TRUE(waitUntil([panel] { return panel->engine()->engineData().optionValue(QStringLiteral("Threads")).toInt() == 2; }));
    EXPECT_TRUE(panel->isAnalysisOn());
    // The thread change adds "-+" to the earlier "+-+", as the option is set between two searches.
    EXPECT_EQ(reports(), QStringLiteral("+-+-+"));
    EXPECT_EQ(bar->findButton(IconThreads)->tooltip(), QStringLiteral("Threads used by engine (now 2)"));
    // Setting the number already in use must not interrupt the search, so the reports stay the
    // same.
    panel->setThreads(2);
    EXPECT_EQ(reports(), QStringLiteral("+-+-+"));

    // The time limit stops the search and lets the next position start it again.
    apptest::setSetting(Configuration::analysisTimeLimit, 30);
    // Makes the panel read the changed setting; the limit is stored in seconds, so 30 becomes an
    // interval of 30000 ms.
    panel->configure();
    ASSERT_NE(panel->timeLimitTimer(), nullptr);
    EXPECT_EQ(panel->timeLimitTimer()->interval(), 30000);
    // Called directly in place of waiting 30 seconds for the timer.
    panel->timeLimit();
    EXPECT_FALSE(panel->isAnalysisOn());
    EXPECT_TRUE(panel->isAutostartFlagSet());
    play(QStringLiteral("a6"));
    EXPECT_TRUE(panel->isAnalysisOn());
    EXPECT_TRUE(panel->timeLimitTimer()->isActive());
    EXPECT_EQ(reports(), QStringLiteral("+-+-+-+"));
}

// A pause differs from a stop: the engine keeps its state, the browser stays enabled and the lines
// remain, although the tab is told "-" as for a stop.
TEST_F(AnalysisExplorerTest, OurEnginePausesAndContinuesKeepingItsLines)
{
    AnalysisExplorer *panel = open(Ours);
    ASSERT_TRUE(analysing(panel)) << panel->browser()->toPlainText().toStdString();
    TitleBar *bar = panel->titleBar();
    ASSERT_TRUE(bar->isButtonVisible(IconPause));
    EXPECT_EQ(bar->findButton(IconPause)->tooltip(), QStringLiteral("Start/pause analysis"));
    // Taken right before the click and compared without a wait, so new engine output cannot
    // account for a difference.
    const QString lines = panel->browser()->toPlainText();

    bar->clickButton(IconPause);
    EXPECT_TRUE(panel->engine()->isPaused());
    EXPECT_TRUE(panel->browser()->isAnalysisEnabled());
    EXPECT_EQ(panel->browser()->toPlainText(), lines);
    EXPECT_EQ(reports(), QStringLiteral("+-"));

    bar->clickButton(IconPlay);
    EXPECT_FALSE(panel->engine()->isPaused());
    EXPECT_EQ(reports(), QStringLiteral("+-+"));
    // Only checked for content, since the lines may change as soon as the engine runs again.
    EXPECT_FALSE(panel->browser()->toPlainText().isEmpty());
}

TEST_F(AnalysisExplorerTest, ChosenMovesRestrictTheSearchUntilTheNextPosition)
{
    AnalysisExplorer *panel = open(Stockfish);
    ASSERT_TRUE(analysing(panel));
    QString offered;
    // Stands in for the dialog: it notes which moves the panel offers and answers with two moves
    // that a free search would hardly choose.
    AnalysisExplorer::setSelectMovesRunner([&offered](QWidget *, const Board &, bool, const QString &moves) {
        offered = moves;
        return std::optional<QString>(QStringLiteral("a2a3 h2h3"));
    });
    // Read before the click, because the running search can change the suggestions at any later
    // moment.
    const QString suggested = panel->browser()->suggestedMoves();
    EXPECT_FALSE(suggested.isEmpty());
    panel->titleBar()->clickButton(FontAwesomeIcon(0xF046));
    EXPECT_EQ(offered, suggested);
    EXPECT_EQ(panel->searchMoves(), QStringLiteral("a2a3 h2h3"));
    EXPECT_EQ(panel->engine()->searchMoves(), QStringLiteral("a2a3 h2h3"));
    // The restricted search starts anew, so the best move is awaited until it is one of the two
    // chosen.
    ASSERT_TRUE(waitUntil([panel] {
        const Move move = panel->browser()->lastAnalysis().move();
        return move.isLegal() && (move.toAlgebraic() == QLatin1String("a2a3") || move.toAlgebraic() == QLatin1String("h2h3"));
    }));
    play(QStringLiteral("Bb5"));
    // The chosen moves belong to one position; kept for the next one, they could be illegal there.
    EXPECT_TRUE(panel->searchMoves().isEmpty());
    EXPECT_TRUE(panel->engine()->searchMoves().isEmpty());
}

TEST_F(AnalysisExplorerTest, AnEngineSwitchReportsTheStopBeforeTheStart)
{
    AnalysisExplorer *panel = open(Stockfish);
    ASSERT_TRUE(analysing(panel));
    // The items of the engine menu follow the saved list, so the slot number is also the item
    // number.
    panel->titleBar()->setCurrentMenuItem(IconBars, int(Ours));
    EXPECT_EQ(panel->engineIndex(), int(Ours));
    ASSERT_TRUE(analysing(panel));
    // The tab hears the old engine's stop before the new one's start. In the opposite order two
    // engines would seem to run for a moment.
    EXPECT_EQ(reports(), QStringLiteral("+-+"));
    // Engine 1 is our engine. The text leaves out autostart, so a panel restored from it does not
    // start by itself.
    EXPECT_EQ(panel->settingsToText(), QStringLiteral("engine=1;lines=1"));
}

TEST_F(AnalysisExplorerTest, AKilledEngineIsReportedAndRestartedFromTheLink)
{
    AnalysisExplorer *panel = open(Stockfish);
    ASSERT_TRUE(analysing(panel));
    const QList<pid_t> running = children(QStringLiteral("stockfish"));
    // Exactly one child means that the signal below hits this panel's engine and that no earlier
    // test left one running.
    ASSERT_EQ(running.size(), 1);
    ::kill(running.first(), SIGKILL);
    // The end of the process is noticed through the event loop, after which the panel gives up its
    // engine object.
    ASSERT_TRUE(waitUntil([panel] { return panel->engine() == nullptr; }));
    EXPECT_EQ(panel->browser()->messageLevel(), AbstractAnalysisBrowser::Error);
    // The message is HTML, so the label has to appear escaped in it.
    EXPECT_TRUE(panel->browser()->extraHtml().startsWith(
        QStringLiteral("Engine <b>%1</b> has unexpectedly quit.").arg(engines()[Stockfish].label().toHtmlEscaped())));
    EXPECT_TRUE(panel->browser()->extraHtml().contains(QStringLiteral("href=\"restart\"")));
    // Without an engine there is nothing to start, so the button is gone and the link in the
    // message takes its place.
    EXPECT_EQ(panel->titleBar()->findButton(IconPlay), nullptr);
    // The lines found before the crash stay readable.
    EXPECT_FALSE(panel->browser()->toPlainText().isEmpty());
    EXPECT_EQ(reports(), QStringLiteral("+-"));

    // Emits the signal that a click on the link would cause.
    emit panel->browser()->anchorClicked(QUrl(QStringLiteral("restart")));
    ASSERT_NE(panel->engine(), nullptr);
    EXPECT_EQ(panel->engine()->label(), engines()[Stockfish].label());
    ASSERT_TRUE(analysing(panel));
    EXPECT_TRUE(panel->titleBar()->isButtonVisible(IconStop));
    EXPECT_EQ(reports(), QStringLiteral("+-+"));
    // The buttons come back in their order: configure, threads, lines, start, lock, select moves.
    QList<int> order;
    // The start button was removed and added again, so its place among the others is checked and
    // not only its presence.
    for (const DockButton &button : panel->titleBar()->buttons(DockButton::Right))
        order.append(int(button.icon()));
    const QList<int> expected {int(IconCog), int(IconThreads), int(IconLines), int(IconStop), int(IconUnlock),
        0xF046, int(IconMode), int(IconBars)};
    EXPECT_EQ(order, expected);
}

TEST_F(AnalysisExplorerTest, EnginesThatFailShowWhy)
{
    // The file is missing: a notice with the file name, escaped, and the engine object stays.
    AnalysisExplorer *missing = open(Missing);
    EXPECT_EQ(missing->browser()->extraHtml(), QStringLiteral("Missing engine file: gone-engine"));
    // Unlike an engine that quits, one whose file is missing keeps its object, so the panel still
    // knows its label for the title.
    EXPECT_NE(missing->engine(), nullptr);
    EXPECT_TRUE(missing->titleBar()->windowTitle().contains(QStringLiteral("Gone <b>X</b>")));

    // A program that ends at once, and one that never answers "readyok", both "quit".
    AnalysisExplorer *quitter = open(DiesAtOnce);
    ASSERT_TRUE(waitUntil([quitter] { return quitter->engine() == nullptr; }));
    EXPECT_TRUE(quitter->browser()->extraHtml().startsWith(QStringLiteral("Engine <b>Quitter</b> has unexpectedly quit.")));

    // Cuts the wait for replies to 300 ms, so that the silent engine is given up quickly.
    Engine::setReplyTimeouts(300, 300);
    // The scripted engine inherits this variable when it starts, so it must be set before the
    // panel opens. It is removed again once that engine is gone.
    qputenv("FAKE_UCI_MODE", "no-readyok");
    AnalysisExplorer *silent = open(NoReadyOk);
    ASSERT_TRUE(waitUntil([silent] { return silent->engine() == nullptr; }));
    qunsetenv("FAKE_UCI_MODE");
    EXPECT_TRUE(silent->browser()->extraHtml().startsWith(QStringLiteral("Engine <b>Silent</b> has unexpectedly quit.")));
    EXPECT_FALSE(silent->isAnalysisOn());
    // None of the three got as far as being reported started, so no stop is reported either.
    EXPECT_EQ(reports(), QString());
}

TEST_F(AnalysisExplorerTest, TheAutostartRule)
{
    // One row holds the autostart setting, the engine's thread option, the flag in the panel's
    // text and the expected result.
    struct Case {
        int setting;
        int threads;
        bool flag;
        bool starts;
    };
    const Case cases[] = {
        {0, 1, true, false},     // Never
        {1, 1, true, true},      // Always
        {1, 1, false, false},    // a restored layout never starts
        {2, 1, true, true},      // free threads for one
        {2, 1024, true, false}   // more threads than the machine has
    };
    for (const Case &c : cases) {
        // Works on a copy, so the thread numbers do not reach the shared records that other tests
        // use.
        EngineList list = engines();
        list[Stockfish].setOptionValue(QStringLiteral("Threads"), c.threads);
        list.save(EngineList::settingsGroup);
        apptest::setSetting(Configuration::analysisAutostart, c.setting);
        AnalysisExplorer *panel = open(Stockfish, c.flag);
        // Read right after opening, so the decision has to be made while the panel is being built.
        EXPECT_EQ(panel->engine()->wasStarted(), c.starts) << c.setting << " " << c.threads;
        if (!c.starts) {
            EXPECT_TRUE(panel->browser()->extraHtml().contains(QStringLiteral("The engine is stopped.")));
        }
        // Ends this case's engine before the next one opens; the tab would otherwise keep it until
        // the end of the test.
        delete panel;
    }
    // A click on play starts an engine the rule held back.
    engines().save(EngineList::settingsGroup);
    AnalysisExplorer *panel = open(Stockfish, false);
    panel->titleBar()->clickButton(IconPlay);
    ASSERT_TRUE(analysing(panel));
}

TEST_F(AnalysisExplorerTest, ALockedPanelKeepsItsPositionAndAsksBeforeAnotherGame)
{
    AnalysisExplorer *panel = open(Stockfish);
    ASSERT_TRUE(analysing(panel));
    // A copy, because the game moves on while the panel is expected to stay with this position.
    const Board locked = tab->game().position();
    panel->titleBar()->clickButton(IconUnlock);
    ASSERT_TRUE(panel->isLocked());
    EXPECT_TRUE(panel->browser()->extraHtml().contains(QStringLiteral("href=\"locked\"")));
    // Created after the lock, so arrows proposed before it are not counted.
    QSignalSpy best(panel, &AbstractExplorer::bestMoveChanged);

    play(QStringLiteral("Bb5"));
    EXPECT_EQ(panel->analyzedPosition().getKey(), locked.getKey());
    EXPECT_EQ(panel->analyzedMove(), panel->lockedNode());
    // A move on the board does not disturb a locked analysis, so it is permitted and the lock
    // stays.
    EXPECT_TRUE(panel->queryChangePosition(AbstractExplorer::ChangeMove));
    // Goes beyond the depth that analysing() waits for, to give the engine time for further lines
    // after the board has changed.
    ASSERT_TRUE(waitUntil([panel] { return panel->browser()->lastAnalysis().depth() > 6; }));
    // Lines of the locked position propose no arrow for the board's other position.
    EXPECT_EQ(best.size(), 0);

    // The link brings the game back to the locked node.
    emit panel->browser()->anchorClicked(QUrl(QStringLiteral("locked")));
    EXPECT_EQ(tab->game().current(), panel->lockedNode());
    EXPECT_EQ(tab->handled.last().key(), ActionKey::GameWasUpdated);
    // Takes the game away from the locked position again. Otherwise the last check could not tell
    // whether the panel follows the game or has merely stayed where it was.
    play(QStringLiteral("Bc4"));

    // The first query gets "no" and keeps the lock; the second gets "yes" and releases it.
    ShellMessages::script({false, true});
    EXPECT_FALSE(panel->queryChangePosition(AbstractExplorer::ChangeGame));
    EXPECT_TRUE(panel->isLocked());
    EXPECT_TRUE(panel->queryChangePosition(AbstractExplorer::ChangeGame));
    EXPECT_FALSE(panel->isLocked());
    EXPECT_EQ(ShellMessages::shownTexts().first(),
        QStringLiteral("Do you want to discard locked analysis by %1?").arg(engines()[Stockfish].label()));
    // Unlocked, the panel follows the game again.
    EXPECT_EQ(panel->analyzedPosition().getKey(), tab->game().position().getKey());
}

TEST_F(AnalysisExplorerTest, OneDiscardAnswerCoversTwoPanels)
{
    AnalysisExplorer *first = open(Stockfish);
    AnalysisExplorer *second = open(Ours);
    ASSERT_TRUE(analysing(first));
    ASSERT_TRUE(analysing(second));
    qint64 minutes = 9;
    // Replaces the measured analysis time, in milliseconds. The variable is captured by reference,
    // so a new value of minutes counts from the next query: 9 gives 540000 and no question, 10
    // gives 600000 and a question.
    AnalysisExplorer::setAnalysisTimeSource([&minutes](const AnalysisBrowser &) { return minutes * 60000; });
    EXPECT_TRUE(first->queryChangePosition(AbstractExplorer::ChangeMove));
    EXPECT_TRUE(ShellMessages::shownTexts().isEmpty());

    minutes = 10;
    // Two answers serve three queries. The "no" covers nothing, so the first panel asks again; its
    // "yes" then also holds for the second panel, which is why two texts are recorded.
    ShellMessages::script({false, true});
    EXPECT_FALSE(first->queryChangePosition(AbstractExplorer::ChangeMove));
    EXPECT_TRUE(first->queryChangePosition(AbstractExplorer::ChangeMove));
    EXPECT_TRUE(second->queryChangePosition(AbstractExplorer::ChangeMove));
    EXPECT_EQ(ShellMessages::shownTexts().size(), 2);
    EXPECT_EQ(ShellMessages::shownTexts().first(), QStringLiteral("Do you want to discard 10 minutes of analysis?"));

    // The starting position is never asked about.
    tab->game().goToStart();
    tab->updateBoard();
    QTest::qWait(10);
    // With an empty script a question would be answered "no", so the true result shows that none
    // was asked.
    ShellMessages::script({});
    EXPECT_TRUE(first->queryChangePosition(AbstractExplorer::ChangeMove));
}

TEST_F(AnalysisExplorerTest, ARevisitedPositionShowsItsCachedLine)
{
    Services::add(new AnalysisCache);
    // Takes the service away on every way out of the test, including a failed ASSERT, which
    // returns at once. The cast selects the service type that the null pointer replaces.
    struct Closer {
        ~Closer() { Services::add(static_cast<AnalysisCache *>(nullptr)); }
    } closer;
    AnalysisExplorer *panel = open(Stockfish);
    // The cache keeps lines that took a second or more.
    ASSERT_TRUE(waitUntil([panel] { return panel->browser()->lastAnalysis().timeElapsed() >= 1500; }));
    // With the engine stopped, the line seen after coming back can only be the stored one.
    panel->titleBar()->clickButton(IconStop);
    // One move back and one forward leaves the position and returns to it, with the panel told
    // both times.
    tab->game().backward(1);
    tab->updateBoard();
    tab->game().forward(1);
    tab->updateBoard();
    EXPECT_TRUE(panel->browser()->toPlainText().contains(QStringLiteral("Cached:"))) << panel->browser()->toPlainText().toStdString();
}

TEST_F(AnalysisExplorerTest, ATablebaseAnswerWinsTheArrowAndItsMoveLinksPlay)
{
    // The online tablebase is a server on this machine.
    LoopbackServiceServer server;
    Services::add(new NetworkManager);
    auto *session = new OnlineServer;
    Services::add(session);
    // Removes the services in the reverse order of their creation, the session before the network
    // it uses. Declared after the server, this object is destroyed first, so the server still
    // exists while the session goes.
    struct Closer {
        ~Closer()
        {
            Services::add(static_cast<OnlineServer *>(nullptr));
            Services::add(static_cast<NetworkManager *>(nullptr));
        }
    } closer;
    // The address has to be set before log(), so that the session connects to the local server.
    ASSERT_TRUE(session->setServerAddress(server.address()));
    apptest::setSetting(Configuration::advancedOnlineInformation, true);
    session->log();
    ASSERT_TRUE(waitUntil([session] { return session->isConnected(); }));
    const Board endgame(QStringLiteral("8/8/8/3k4/8/8/8/2Q1K3 w - - 0 70"));
    // Answers with a first line naming the position, then one line per legal move, such as "c1c2
    // Qc2 Win 12". The moves are all rated alike, so the test takes the proposed one from the
    // signal and does not assume a particular move.
    server.setAnswerHandler([&endgame](const LoopbackServiceServer::Query &) {
        QStringList lines {QStringLiteral("moves ") + endgame.toFen()};
        for (const Move &move : endgame.moveList())
            lines << QStringLiteral("%1 %2 Win 12").arg(move.toAlgebraic(), endgame.moveToSan(move));
        return lines.join(QLatin1Char('\n'));
    });
    Game game;
    game.setStartingBoard(endgame);
    tab->game() = game;
    tab->updateBoard();

    // The engine is not started, so the arrow awaited below comes from the tablebase.
    AnalysisExplorer *panel = open(Stockfish, false);
    QSignalSpy best(panel, &AbstractExplorer::bestMoveChanged);
    ASSERT_TRUE(waitUntil([panel] { return panel->browser()->toPlainText().contains(QStringLiteral("Endgame database:")); }))
        << panel->browser()->toPlainText().toStdString();
    EXPECT_TRUE(panel->browser()->toHtml().contains(QStringLiteral("href=\"tablebase\"")));
    ASSERT_TRUE(waitUntil([&best] { return !best.isEmpty(); }));
    const Move proposed = best.last().at(0).value<Move>();
    EXPECT_EQ(best.last().at(1).toInt(), 2000);
    EXPECT_EQ(best.last().at(2).toInt(), panel->explorerId());
    // The engine's later lines for this position leave the database's arrow standing.
    const qsizetype proposals = best.size();
    // Acts as an engine line for the same position would; the panel must not pass the proposal on,
    // so the count stays.
    emit panel->browser()->bestMoveChanged(endgame.moveList().constFirst(), 1030);
    EXPECT_EQ(best.size(), proposals);

    emit panel->browser()->anchorClicked(QUrl(QStringLiteral("egtb:") + proposed.toAlgebraic()));
    EXPECT_EQ(tab->handled.last().key(), ActionKey::MoveWasUpdated);
    // The move travels to the tab as an integer in the action's value, and the tab is the one to
    // play it.
    EXPECT_EQ(tab->handled.last().value(), proposed.toInt());
    const qsizetype requests = tab->handled.size();
    // There is no piece on a1, so this link names no legal move and must not reach the tab.
    emit panel->browser()->anchorClicked(QUrl(QStringLiteral("egtb:a1a8")));
    EXPECT_EQ(tab->handled.size(), requests);

    // "[more...]" opens the tablebase dialog on the panel's position.
    Board shown;
    AnalysisExplorer::setTablebaseRunner([&shown](QWidget *, const Board &board, bool) { shown = board; });
    emit panel->browser()->anchorClicked(QUrl(QStringLiteral("tablebase")));
    // Reset here because TearDown() does not cover this hook, and its lambda refers to a local
    // variable.
    AnalysisExplorer::setTablebaseRunner({});
    EXPECT_EQ(shown.getKey(), endgame.getKey());
}

// The engine command through a database tab: it opens the panel, then switches its analysis on
// and off; the tab counts the running engines and plays and refreshes what the panel asks.
TEST_F(AnalysisExplorerTest, TheEngineCommandOfADatabaseTab)
{
    // With autostart off, the first command only opens the panel and the second has to start the
    // engine.
    apptest::setSetting(Configuration::analysisAutostart, 0);
    const QString file = writeDatabase(path(QStringLiteral("one.tqp")),
        {makeGame(QStringLiteral("Anna"), QStringLiteral("Bert"), QStringLiteral("e4 e5 Nf3"))});
    DatabaseZerezTab databaseTab(openDatabase(file));
    // The database opens in the background, and the test edits its game, so it waits until writing
    // is possible.
    ASSERT_TRUE(waitUntil([&databaseTab] { return databaseTab.database()->canWrite(QStringLiteral("save game")); }));
    databaseTab.setCurrentGame(1, DatabaseZerezTab::Record);
    QList<FontAwesomeIcon> statuses;
    QObject::connect(&databaseTab, &ZerezTab::statusChanged, [&statuses](FontAwesomeIcon icon) { statuses.append(icon); });

    // The command counts engines from one: our engine, at position 1, is number 2, as in Ctrl+2.
    databaseTab.handleAction(Action(ActionKey::ToggleAnalysisWithEngine, int(Ours) + 1));
    const QList<AbstractExplorer *> panels = databaseTab.factory()->explorers(ExplorerType::Analysis);
    ASSERT_EQ(panels.size(), 1);
    auto *panel = qobject_cast<AnalysisExplorer *>(panels.first());
    EXPECT_EQ(panel->engineIndex(), int(Ours));
    EXPECT_FALSE(panel->engine()->wasStarted());

    databaseTab.handleAction(Action(ActionKey::ToggleAnalysisWithEngine, int(Ours) + 1));
    // The second command finds the open panel and switches it, so their number stays at one.
    EXPECT_EQ(databaseTab.factory()->explorers(ExplorerType::Analysis).size(), 1);
    ASSERT_TRUE(analysing(panel));
    EXPECT_EQ(databaseTab.busyEngines(), 1);
    databaseTab.handleAction(Action(ActionKey::AnalyzeMoreLines));
    EXPECT_EQ(panel->browser()->lines(), 2);

    // A line clicked into the game, then a tablebase move played.
    ASSERT_TRUE(waitUntil([panel] { return panel->browser()->lastAnalysis().variation().size() >= 2; }));
    const int undos = databaseTab.undoCount();
    emit panel->browser()->anchorClicked(QUrl(QStringLiteral("pv:1.2")));
    // The clicked moves enter the game as one variation and as a single undo step, not one step
    // per move.
    EXPECT_EQ(databaseTab.game().variationCount(databaseTab.game().current()), 1);
    EXPECT_EQ(databaseTab.undoCount(), undos + 1);
    const Move move = databaseTab.game().position().parseMove(QStringLiteral("a2a3"));
    databaseTab.handleAction(Action(ActionKey::MoveWasUpdated, move.toInt()));
    EXPECT_EQ(databaseTab.game().move(), move);

    databaseTab.handleAction(Action(ActionKey::ToggleAnalysisWithEngine, int(Ours) + 1));
    EXPECT_FALSE(panel->isAnalysisOn());
    EXPECT_EQ(databaseTab.busyEngines(), 0);
    // The status changes when the first engine starts and when the last one stops; asking for more
    // lines in between sends nothing.
    EXPECT_EQ(statuses, (QList<FontAwesomeIcon>{FontAwesomeIcon(0xF0E7), NoIcon}));
}

TEST_F(AnalysisExplorerTest, LinesGoIntoTheGameWithTheirComment)
{
    // Opened without autostart, so the lines added by hand are not mixed with real engine output.
    AnalysisExplorer *panel = open(Stockfish, false);
    AnalysisBrowser *browser = panel->browser();

    // The third move of a line away from the main line's end: a variation, commented at its start.
    tab->game().backward(2);
    tab->updateBoard();
    const unsigned short node = tab->game().current();
    browser->addAnalysis(Analysis().fromString(QStringLiteral("info depth 18 score cp 25 time 1500 pv b1c3 b8c6 f1b5 g8f6"),
        tab->game().position()));
    emit browser->anchorClicked(QUrl(QStringLiteral("pv:1.3")));
    EXPECT_EQ(tab->handled.last().key(), ActionKey::GameWasUpdated);
    const QList<unsigned short> variations = tab->game().variations(node);
    ASSERT_EQ(variations.size(), 1);
    EXPECT_EQ(tab->game().move(variations.first()).toAlgebraic(), QStringLiteral("b1c3"));
    // The comment is made of the engine's label, the score in pawns and the depth: 25 centipawns
    // at depth 18 give "+0.25/18".
    EXPECT_EQ(tab->game().comment(variations.first()), QStringLiteral("%1: +0.25/18").arg(engines()[Stockfish].label()));

    // At the end of the main line the line becomes a variation that repeats the last move;
    // the comment goes to the line's own first move.
    tab->game().goToEnd();
    tab->game().backward(1);
    // Remembers the node before 2...Nc6, because the new variation branches off there and not at
    // the end of the game.
    const unsigned short beforeLast = tab->game().current();
    tab->game().goToEnd();
    tab->updateBoard();
    browser->addAnalysis(Analysis().fromString(QStringLiteral("info depth 9 score cp 30 time 100 pv f1b5"),
        tab->game().position()));
    // A number beyond the length of the line takes the whole line, here its single move.
    emit browser->anchorClicked(QUrl(QStringLiteral("pv:1.999")));
    const QList<unsigned short> atEnd = tab->game().variations(beforeLast);
    ASSERT_EQ(atEnd.size(), 1);
    // The variation's first move is the repeated Nc6, so the line's own move f1b5, which carries
    // the comment, is the one after it.
    const unsigned short added = tab->game().nextMove(atEnd.first());
    EXPECT_EQ(tab->game().move(added).toAlgebraic(), QStringLiteral("f1b5"));
    EXPECT_EQ(tab->game().comment(added), QStringLiteral("%1: +0.30/9").arg(engines()[Stockfish].label()));
}

} // namespace

/*
 * Drives a real MainWindow through its actions, form entries and events, and checks the menus,
 * tabs, settings and messages that result. Tests about actions put FakeTab objects into the
 * window, which record what reaches them; tests about files call ready() or openDatabase() and
 * look at real database tabs. Databases open asynchronously, so those tests turn the event loop
 * until the expected number of tabs is there before they check the order. Settings, the modifier
 * query, the data root and the scripted message answers are shared by the process and have to be
 * in place before the window reads them.
 */
#include "actionmanager.h"
#include "analysismenu.h"
#include <databaselist.h>
#include "databasezereztab.h"
#include "editmenu.h"
#include "faketab.h"
#include <gamehistory.h>
#include "gamehistorymenu.h"
#include "livedatabasezereztab.h"
#include "mainwindow.h"
#include "playtestsupport.h"
#include "progressstatus.h"
#include "shellmessages.h"
#include "shelltestsupport.h"
#include "zereztabwidget.h"
#include "urlcatcher.h"

#include <applicationenvironment.h>
#include <appenvironment.h>
#include <configuration.h>
#include <database.h>
#include <downloader.h>
#include <enginelist.h>
#include <modifierquery.h>
#include <notification.h>
#include <palette.h>
#include <paths.h>
#include <resourcemonitor.h>
#include <services.h>
#include <statusicon.h>
#include <version.h>
#include <webpage.h>

#include <QAction>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolBar>
#include <QTimer>

#include <functional>

using namespace shelltest;

namespace {

// Gives each test a known start, with toolbars enabled and no stored engines, since the window
// takes both from the settings.
class MainWindowTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        apptest::setSetting(Configuration::geometryToolbarEnabled, true);
        QSettings().remove(EngineList::settingsGroup);
    }

    // A window whose start-up has completed with the work base open.
    std::unique_ptr<MainWindow> readyWindow()
    {
        // The work base opens on the event loop after ready() has returned, so the window is
        // handed out only when that one tab exists. With a stored session to restore, the count
        // could go past one.
        auto window = std::make_unique<MainWindow>();
        window->ready();
        EXPECT_TRUE(processEventsUntil([&] { return window->tabWidget()->count() == 1; }));
        return window;
    }

    // Two database tabs, "first" and "second"; the second is current.
    static std::pair<FakeTab *, FakeTab *> twoTabs(MainWindow &window)
    {
        auto *first = new FakeTab(1, QStringLiteral("first"));
        auto *second = new FakeTab(1, QStringLiteral("second"));
        window.addTab(first, -1);
        // The position -1 appends the tab, and adding it also makes it current, so the second ends
        // up in front.
        window.addTab(second, -1);
        return {first, second};
    }

    static QStringList tabFiles(const MainWindow &window)
    {
        QStringList names;
        for (int i = 0; i < window.tabWidget()->count(); ++i)
            names.append(QFileInfo(window.tabWidget()->tab(i)->filename()).completeBaseName());
        // The folder and the last suffix are dropped, so a file called A.tqp is listed as A and
        // tests can compare plain names.
        return names;
    }
};

bool enabled(const MainWindow &window, const char *text)
{
    // The entry is used without a check, so the text has to be one the form knows, with its
    // ampersand and dots.
    return window.form().entry(QString::fromUtf8(text))->isEnabled();
}

bool visible(const MainWindow &window, const char *toolBar)
{
    // isHidden() tells the toolbar's own state, while isVisible() would be false for all of them
    // as long as the window has not been shown.
    return !window.form().toolBar(QString::fromLatin1(toolBar))->isHidden();
}

} // namespace

// Dragged files are taken when they name an existing file of a kind the program opens.
TEST_F(MainWindowTest, DraggedFilesAreTakenOnlyWhenTheyCanBeOpened)
{
    MainWindow window;
    QFile(path(QStringLiteral("games.pgn"))).open(QIODevice::WriteOnly);
    QFile(path(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly);
    // A folder with a fitting suffix: the name alone must not be enough.
    QDir().mkpath(path(QStringLiteral("folder.pgn")));
    struct Case
    {
        QUrl url;
        bool taken;
    };
    const Case cases[] = {
        {QUrl::fromLocalFile(path(QStringLiteral("games.pgn"))), true},
        {QUrl::fromLocalFile(path(QStringLiteral("notes.txt"))), false},
        {QUrl::fromLocalFile(path(QStringLiteral("folder.pgn"))), false},
        {QUrl::fromLocalFile(path(QStringLiteral("missing.pgn"))), false},
        {QUrl(QStringLiteral("https://example.org/games.pgn")), false},
    };
    for (const Case &c : cases) {
        QMimeData data;
        data.setUrls({c.url});
        // A new event for each address, so that the acceptance of one case cannot carry over to
        // the next.
        QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
        EXPECT_EQ(event.isAccepted(), c.taken) << qPrintable(c.url.toString());
    }
}

// Each help entry opens its page with the platform part (and the version for the download
// page); a placeholder address of the build goes nowhere and the user is told why, naming it.
TEST_F(MainWindowTest, HelpPagesThatCannotOpenSayWhy)
{
    UrlCatcher catcher;
    // Web addresses now go to the catcher, which records them instead of starting a browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    MainWindow window;
    // Only the first word of the version text is used, as that is what the download address
    // carries after its number sign.
    const QString version = Version().text().section(QLatin1Char(' '), 0, 0);
    ASSERT_FALSE(version.isEmpty());
    const struct
    {
        // The first case goes through the action, the other two through form entries; the address
        // beside each is built from the macros of this build.
        std::function<void()> open;
        QString address;
    } cases[] = {
        {[&] { window.handleAction(Action(ActionKey::ShowHelpContents)); },
            QStringLiteral(TQP_HELP_URL).arg("linux")},
        {[&] { window.form().entry(QStringLiteral("Help &videos"))->trigger(); },
            QStringLiteral(TQP_VIDEOS_URL).arg("linux")},
        {[&] { window.form().entry(QStringLiteral("Check for &updates"))->trigger(); },
            QStringLiteral(TQP_DOWNLOAD_URL).arg("linux") + QLatin1Char('#') + version},
    };
    // Whether an address is a placeholder depends on how the program was built, so each case
    // chooses between two outcomes: the address is opened without a message, or nothing is opened
    // and one message names the address.
    for (const auto &c : cases) {
        // One prepared answer, enough for the single message a placeholder may cause.
        ShellMessages::script({QVariant()});
        catcher.urls.clear();
        c.open();
        const QStringList shown = ShellMessages::shownTexts();
        if (!WebPage::isPlaceholder(QUrl(c.address))) {
            EXPECT_EQ(catcher.urls, QList<QUrl> {QUrl(c.address)});
            EXPECT_TRUE(shown.isEmpty());
            continue;
        }
        EXPECT_TRUE(catcher.urls.isEmpty()) << qPrintable(c.address);
        ASSERT_EQ(shown.size(), 1) << qPrintable(c.address);
        EXPECT_TRUE(shown[0].contains(c.address)) << qPrintable(shown[0]);
        EXPECT_TRUE(shown[0].contains(QStringLiteral("placeholder"))) << qPrintable(shown[0]);
    }
    catcher.urls.clear();

    // A real address goes to the desktop; where no browser takes it the user is told.
    const QUrl real(QStringLiteral("https://www.debian.org/doc/"));
    ShellMessages::script({});
    EXPECT_TRUE(WebPage::open(real));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], real);
    EXPECT_TRUE(ShellMessages::shownTexts().isEmpty());
    // Without the handler the address is left to the desktop, where the test expects no browser to
    // take it; the same call then returns false and shows one message.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ShellMessages::script({QVariant()});
    EXPECT_FALSE(WebPage::open(real));
    ASSERT_EQ(ShellMessages::shownTexts().size(), 1);
    EXPECT_TRUE(ShellMessages::shownTexts()[0].contains(real.toString()));
    EXPECT_TRUE(ShellMessages::shownTexts()[0].contains(QStringLiteral("no web browser")));
}

TEST_F(MainWindowTest, FormHoldsTheMenusToolbarsAndEntries)
{
    MainWindow window;
    QStringList titles;
    for (QAction *menu : window.menuBar()->actions())
        titles.append(menu->text());
    EXPECT_EQ(titles, QStringList({QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("View"),
                          QStringLiteral("&Game"), QStringLiteral("&Play"), QStringLiteral("&Database"),
                          QStringLiteral("&Help")}));
    // The file toolbar and the remote, database, game, play, view and match ones, which the test
    // of the kinds of tab checks by name.
    EXPECT_EQ(window.form().toolBars().size(), 7);
    for (QToolBar *bar : window.form().toolBars()) {
        EXPECT_EQ(bar->iconSize(), QSize(32, 32));
        EXPECT_FALSE(bar->isMovable());
    }
    const MainWindowForm &form = window.form();
    // A command that acts once against one that is on or off; only the second kind can pass on a
    // checked state.
    EXPECT_FALSE(form.entry(QStringLiteral("Last engine"))->isCheckable());
    EXPECT_TRUE(form.entry(QStringLiteral("Engine analysis"))->isCheckable());
    // Every tool tip carries the entry's shortcut, also a tool tip that is the entry's own text;
    // the status tip repeats it.
    const struct
    {
        // The expected tips are built with the native text of each shortcut, as its spelling
        // differs between platforms. The last entry has no shortcut, so its tip ends without
        // brackets.
        const char *entry;
        QString tip;
    } tips[] = {
        {"&Open...", QStringLiteral("Open database (%1)").arg(QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText))},
        {"More lines of analysis", QStringLiteral("More lines of analysis (%1)").arg(QKeySequence(QStringLiteral("Ctrl+Shift+=")).toString(QKeySequence::NativeText))},
        {"Flip board", QStringLiteral("Flip board (%1)").arg(QKeySequence(QStringLiteral("Ctrl+B")).toString(QKeySequence::NativeText))},
        {"Open played games", QStringLiteral("Open the database with played games")},
    };
    for (const auto &t : tips) {
        EXPECT_EQ(form.entry(QString::fromLatin1(t.entry))->toolTip(), t.tip) << t.entry;
        EXPECT_EQ(form.entry(QString::fromLatin1(t.entry))->statusTip(), t.tip) << t.entry;
    }
    // The Select menu's arrows are the style's, the game toolbar's moves the shipped images.
    EXPECT_EQ(form.entry(QStringLiteral("Next"))->icon().pixmap(16).toImage(),
        window.style()->standardIcon(QStyle::SP_ArrowDown).pixmap(16).toImage());
    EXPECT_FALSE(form.entry(QStringLiteral("Next move"))->icon().isNull());
    // The entry carries its whole action, key and value, as data; this is how one key serves
    // several results.
    EXPECT_EQ(Action::fromVariant(form.entry(QStringLiteral("Draw"))->data()), Action(ActionKey::Adjudicate, 2));
    // Hidden until a board has been detected, which the test with the simulated board covers.
    EXPECT_FALSE(form.entry(QStringLiteral("Connect eboard"))->isVisible());
}

TEST_F(MainWindowTest, MenusAndToolbarsFollowTheKindOfTab)
{
    MainWindow window;
    // No tab yet: the work base waits for the end of start-up.
    EXPECT_EQ(window.tabWidget()->count(), 0);
    EXPECT_FALSE(enabled(window, "&Save"));
    EXPECT_FALSE(enabled(window, "Reset filter"));
    EXPECT_FALSE(enabled(window, "&Pause"));
    EXPECT_TRUE(enabled(window, "&Set up position..."));
    EXPECT_FALSE(enabled(window, "&Open...")) << "locked until start-up completes";
    EXPECT_TRUE(visible(window, "fileToolbar"));
    for (const char *bar : {"remoteToolbar", "databaseToolbar", "gameToolbar", "playToolbar", "viewToolbar", "matchToolbar"})
        EXPECT_FALSE(visible(window, bar)) << bar;

    // Kind 1 behaves as a database tab, 2 as a live one, 3 as a match and 4 as a game being
    // played. Each row gives the entries that should be enabled and the toolbar that belongs to
    // the kind.
    const struct
    {
        int kind;
        bool save, reload, pause, resign, adjudicate;
        const char *toolBar;
    } cases[] = {
        {1, true, false, false, false, false, "databaseToolbar"},
        {2, true, true, false, false, false, "remoteToolbar"},
        {3, false, false, true, false, true, "matchToolbar"},
        {4, false, false, true, true, false, "playToolbar"},
    };
    for (const auto &c : cases) {
        auto *tab = new FakeTab(c.kind, QStringLiteral("kind"));
        // Each new tab becomes current while the earlier ones stay open, so the checks also show
        // that entries are switched off again: Save is enabled by kinds 1 and 2 and must be
        // disabled once kind 3 is in front.
        window.addTab(tab, -1);
        EXPECT_EQ(enabled(window, "&Save"), c.save) << c.kind;
        EXPECT_EQ(enabled(window, "&Reload"), c.reload) << c.kind;
        EXPECT_EQ(enabled(window, "&Pause"), c.pause) << c.kind;
        EXPECT_EQ(enabled(window, "&Resign"), c.resign) << c.kind;
        // Hint has no column of its own because it is enabled for the same tabs as Resign.
        EXPECT_EQ(enabled(window, "&Hint"), c.resign) << c.kind;
        EXPECT_EQ(window.form().menu(QStringLiteral("menuAdjudicate"))->isEnabled(), c.adjudicate);
        EXPECT_TRUE(visible(window, c.toolBar)) << c.kind;
        EXPECT_TRUE(visible(window, "viewToolbar"));
        // Setting up a position is refused only to the live tab, whose games come from the relay.
        EXPECT_EQ(enabled(window, "&Set up position..."), c.kind != 2);
        // Entries shown only for the kinds of tab they serve.
        const struct
        {
            const char *entry;
            QList<int> kinds;
        } shown[] = {
            {"&New game...", {1, 2, 4}}, {"Evaluation Explorer", {1, 2, 4}}, {"Tree Explorer", {1, 2}},
            {"Insert best move", {1, 2}}, {"Last engine", {1, 2}}, {"Match Explorer", {3}}, {"Engine analysis", {3, 4}},
        };
        // The entry is to be visible exactly when the kind is in its list; for the match tab, of
        // these seven, only Match Explorer and Engine analysis remain.
        for (const auto &s : shown)
            EXPECT_EQ(window.form().entry(QString::fromLatin1(s.entry))->isVisible(), s.kinds.contains(c.kind))
                << s.entry << " " << c.kind;
        EXPECT_EQ(window.form().menu(QStringLiteral("menuPaste"))->isEnabled(), c.kind <= 2);
        // The game-editing entries of the Edit menu act on database and live tabs only.
        for (const ActionKey key : {ActionKey::EditComment, ActionKey::RemoveAllVariations, ActionKey::InsertBestMove})
            EXPECT_EQ(window.editMenu()->entry(key)->isEnabled(), c.kind <= 2) << c.kind << " " << int(key);
    }
    // The last tab added is of kind 4, so the play toolbar was showing. Switching the toolbars off
    // has to hide it as well as the file toolbar.
    window.form().entry(QStringLiteral("Show toolbar"))->trigger();
    EXPECT_FALSE(visible(window, "fileToolbar"));
    EXPECT_FALSE(visible(window, "playToolbar"));
}

TEST_F(MainWindowTest, ActionsReachTheWindowOrTheCurrentTab)
{
    MainWindow window;
    auto [first, second] = twoTabs(window);
    window.show();
    // Tab actions are delivered only while this window is the active one, so the test has to make
    // it so explicitly.
    QApplication::setActiveWindow(&window);
    ASSERT_EQ(window.tabWidget()->currentWidget(), second);

    window.handleAction(Action(ActionKey::FlipBoard, 1));
    // The number of recorded actions is followed through the whole test: 1 here, then 2 after the
    // menu entry, 3 after the typed symbol and 4 after the comment entry. A doubled delivery would
    // show at the next step.
    ASSERT_EQ(second->handled.size(), 1);
    window.handleAction(Action(ActionKey::GoToTheNextTab));
    EXPECT_EQ(window.tabWidget()->currentWidget(), first) << "wraps round";

    // While a non-modal dialog is the active window, tab actions are dropped, the window's own kept.
    QDialog dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // The first tab is current by now, so it is the one that must not receive the action.
    window.handleAction(Action(ActionKey::FlipBoard, 1));
    EXPECT_TRUE(first->handled.isEmpty());
    window.handleAction(Action(ActionKey::GoToThePreviousTab));
    // Going back from the first tab wraps round to the last, the mirror of the step above.
    EXPECT_EQ(window.tabWidget()->currentWidget(), second);
    dialog.close();
    QApplication::setActiveWindow(&window);

    // A checkable entry carries its new state as the value.
    QAction *flip = window.form().entry(QStringLiteral("Flip board"));
    flip->trigger();
    ASSERT_EQ(second->handled.size(), 2);
    // The entry was unchecked, so triggering it checks it and the action carries 1.
    EXPECT_EQ(second->handled.last(), Action(ActionKey::FlipBoard, 1));

    // Typed annotation symbols: "N" completes a symbol and becomes action 100; "x" none.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_N, Qt::ShiftModifier, QStringLiteral("N"));
    QApplication::sendEvent(&window, &typed);
    ASSERT_EQ(second->handled.size(), 3);
    EXPECT_EQ(second->handled.last().key(), ActionKey::AddSymbol);
    EXPECT_EQ(second->handled.last().value(), 146);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(&window, &other);
    // The count has not moved, so a letter that completes no symbol is not passed on as an action.
    EXPECT_EQ(second->handled.size(), 3);

    // An Edit menu entry reaches the tab once, and carries its shortcut; the one whose Action a
    // form entry already carries leaves the key to that entry.
    QAction *comment = window.editMenu()->entry(ActionKey::EditComment);
    EXPECT_EQ(comment->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));
    comment->trigger();
    ASSERT_EQ(second->handled.size(), 4);
    EXPECT_EQ(second->handled.last().key(), ActionKey::EditComment);
    // Two actions with the same shortcut would be ambiguous to Qt and neither would run, so only
    // the form's entry holds the space key.
    EXPECT_TRUE(window.editMenu()->entry(ActionKey::InsertBestMove)->shortcut().isEmpty());
    EXPECT_EQ(window.form().entry(QStringLiteral("Insert best move"))->shortcut(), QKeySequence(Qt::Key_Space));

    // Check states reported by a background tab are ignored until it is current.
    second->setActionChecked(ActionKey::ToggleBook, true);
    EXPECT_TRUE(window.form().entry(QStringLiteral("Book Explorer"))->isChecked());
    // The entry keeps the state of the second tab, which is in front. What the first one reported
    // is remembered and shows only when it becomes current.
    first->setActionChecked(ActionKey::ToggleBook, false);
    EXPECT_TRUE(window.form().entry(QStringLiteral("Book Explorer"))->isChecked());
    window.tabWidget()->setCurrentWidget(first);
    EXPECT_FALSE(window.form().entry(QStringLiteral("Book Explorer"))->isChecked());
}

TEST_F(MainWindowTest, EngineMenuFollowsTheEngineList)
{
    EngineList engines;
    for (const char *label : {"One", "Two", "Three"}) {
        EngineData engine;
        engine.setLabel(QString::fromLatin1(label));
        engine.setExecutable(QStringLiteral("/bin/true"));
        engines.append(engine);
    }
    // Saved before the window is made, because the window fills its engine menu while it is being
    // built.
    engines.save(EngineList::settingsGroup);
    MainWindow window;
    QList<QAction *> entries = window.form().analysisMenu->engineEntries();
    ASSERT_EQ(entries.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Action::fromVariant(entries[i]->data()), Action(ActionKey::ToggleAnalysisWithEngine, i + 1));
    // The engine entries take the first three places, 0 to 2, so the fixed entry follows at 3.
    EXPECT_EQ(window.form().analysisMenu->actions().at(3)->text(), QStringLiteral("Last engine"));
    ASSERT_NE(window.actionManager()->guiAction(Action(ActionKey::ToggleAnalysisWithEngine, 3)), nullptr);

    engines.removeLast();
    // The whole group is cleared first, so that nothing of the third engine is left behind when
    // the shorter list is written.
    QSettings().remove(EngineList::settingsGroup);
    engines.save(EngineList::settingsGroup);
    // Has the window read the stored list again, as after a change of the settings.
    window.configure();
    EXPECT_EQ(window.form().analysisMenu->engineEntries().size(), 2);
    EXPECT_EQ(window.actionManager()->guiAction(Action(ActionKey::ToggleAnalysisWithEngine, 3)), nullptr)
        << "no longer reachable by its shortcut";
}

TEST_F(MainWindowTest, ShippedEnginesJoinTheEngineMenuOnTheFirstStart)
{
    // A new profile: no engine list and no version stamp; the shipped builds beside the program.
    const QString data = path(QStringLiteral("bundle/share/quillonpro"));
    QDir().mkpath(data);
    QDir().mkpath(path(QStringLiteral("bundle/bin")));
    // Copies of a harmless program stand in for the engines, as an executable file with the right
    // name is what the start looks for.
    for (const char *name : {"DeepTorvex15.4-engine", "Torvex15.4-engine"})
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/true"), path(QStringLiteral("bundle/bin/")) + QLatin1String(name)));
    // The data root belongs to the whole process. It is kept here and put back right after
    // ready(), before any assertion that could end the test early.
    const QString shippedData = Paths::dataRoot();
    Paths::setDataRoot(data);
    // Zero stands for a profile in which no version of the engines has been recorded yet.
    apptest::setSetting(Configuration::recentTorvexVersion, 0);

    MainWindow window;
    // Building the window adds nothing; the shipped engines join only in ready().
    EXPECT_TRUE(window.form().analysisMenu->engineEntries().isEmpty());
    window.ready();
    Paths::setDataRoot(shippedData);
    const QList<QAction *> entries = window.form().analysisMenu->engineEntries();
    ASSERT_EQ(entries.size(), 2);
    // The label comes from the file name, with the parts set apart and the ending after the hyphen
    // left out.
    EXPECT_EQ(entries.at(0)->text(), QStringLiteral("Deep TORVEX 15.4"));
    for (int number = 1; number <= 2; ++number) {
        QAction *entry = window.actionManager()->guiAction(Action(ActionKey::ToggleAnalysisWithEngine, number));
        ASSERT_NE(entry, nullptr) << number;
        // The shortcut follows the engine's number, so the first is reached with Ctrl+1 and the
        // second with Ctrl+2.
        EXPECT_EQ(entry->shortcut(), QKeySequence(QStringLiteral("Ctrl+%1").arg(number)));
    }
}

TEST_F(MainWindowTest, RecentGamesShowAtMostFifteen)
{
    GameHistoryMenu menu;
    // Each game looked at for 3 seconds, so none replaces the one before.
    qint64 now = 0;
    // The clock is passed in and moves on by 3000 ms each time it is asked, so the test needs no
    // real waiting.
    GameHistory history([&now] { return now += 3000; });
    menu.updateMenu(&history);
    QList<QAction *> entries = menu.actions();
    // The menu has a fixed set of 18 entries that are shown or hidden: 0 is the line for an empty
    // history, 1 to 15 hold games, and 17 appears only when there are some.
    ASSERT_EQ(entries.size(), 18);
    EXPECT_TRUE(entries[0]->isVisible());
    EXPECT_FALSE(entries[0]->isEnabled());
    EXPECT_FALSE(entries[17]->isVisible());
    // Added from 20 down to 1, so game 1 is the newest and comes first. Games 1 to 15 fill the
    // places and 16 to 20 find none.
    for (int game = 20; game >= 1; --game)
        history.addGame(game, QStringLiteral("game %1").arg(game));
    menu.updateMenu(&history);
    int shown = 0;
    for (int p = 1; p <= 15; ++p)
        shown += entries[p]->isVisible();
    EXPECT_EQ(shown, 15);
    EXPECT_EQ(entries[1]->text(), QStringLiteral("game 1"));
    // The action carries the place in the history and not the number of the game; here both happen
    // to be 15.
    EXPECT_EQ(Action::fromVariant(entries[15]->data()), Action(ActionKey::LoadGameFromHistory, 15));
    EXPECT_FALSE(entries[0]->isVisible());
    EXPECT_TRUE(entries[17]->isVisible());
}

TEST_F(MainWindowTest, TabsStandInRequestOrder)
{
    auto window = readyWindow();
    EXPECT_EQ(tabFiles(*window), QStringList({QStringLiteral("WorkBase")}));
    QStringList files;
    // The handlers open on the thread pool: the smaller files tend to finish first.
    const int sizes[] = {1500, 500, 1};
    for (const char *name : {"A", "B", "C"}) {
        // The number of files written so far picks the size, as the new one is appended only on
        // the next line: A gets 1500 games, B 500 and C one.
        QList<Game> games(sizes[files.size()], makeGame(QStringLiteral("W"), QStringLiteral("B"), QStringLiteral("e4")));
        files.append(writeDatabase(path(QStringLiteral("%1.tqp").arg(QLatin1String(name))), games));
    }
    for (const QString &file : files)
        window->openDatabase(file);
    // Three files and the work base make four tabs. The order is checked only when all are there,
    // because the tabs may be finished in another order than they were asked for.
    ASSERT_TRUE(processEventsUntil([&] { return window->tabWidget()->count() == 4; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(tabFiles(*window), QStringList({QStringLiteral("WorkBase"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));

    // A second request for an open database brings its tab to the front.
    window->tabWidget()->setCurrentIndex(0);
    window->openDatabase(files[1]);
    // The work base has place 0, so B, the second file, is at 2.
    EXPECT_EQ(window->tabWidget()->currentIndex(), 2);
    auto *bubble = window->findChild<Notification *>();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->label()->text(), QStringLiteral("The database B is already open."));
    // Other forms of the same path find the open tab too.
    QDir().mkpath(path(QStringLiteral("sub")));
    const QString link = path(QStringLiteral("linked.tqp"));
    // A symbolic link to C, whose tab is at place 3.
    ASSERT_TRUE(QFile::link(files[2], link));
    for (const QString &other : {path(QStringLiteral("sub/../A.tqp")), link}) {
        // Back to the work base before each request, so that a change of tab can only come from
        // the request itself.
        window->tabWidget()->setCurrentIndex(0);
        window->openDatabase(other);
        EXPECT_NE(window->tabWidget()->currentIndex(), 0) << other.toStdString();
    }
    // The link was asked for last, so the tab of C is in front.
    EXPECT_EQ(window->tabWidget()->currentIndex(), 3);
    QCoreApplication::processEvents();
    // No tab may have been added for another spelling of the same path, also not after the pending
    // events have run.
    EXPECT_EQ(window->tabWidget()->count(), 4);
}

TEST_F(MainWindowTest, TheRememberedFileTakesTheFront)
{
    const QString a = writeDatabase(path(QStringLiteral("A.tqp")), {});
    const QString b = writeDatabase(path(QStringLiteral("B.tqp")), {});
    // A session of two files of which the first was in front, so the one to show is not the one
    // that is restored last.
    apptest::setSetting(Configuration::recentSession, QStringList({a, b}));
    apptest::setSetting(Configuration::recentCurrentFile, a);
    MainWindow window;
    window.ready();
    ASSERT_TRUE(processEventsUntil([&] { return window.tabWidget()->count() == 3; }));
    EXPECT_EQ(tabFiles(window), QStringList({QStringLiteral("WorkBase"), QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(window.tabWidget()->currentIndex(), 1) << "A, not the later restored B";
    const QString c = writeDatabase(path(QStringLiteral("C.tqp")), {});
    window.openDatabase(c);
    ASSERT_TRUE(processEventsUntil([&] { return window.tabWidget()->count() == 4; }));
    // The remembered file decides only about the restored tabs; it must not hold back a file
    // opened later.
    EXPECT_EQ(window.tabWidget()->currentIndex(), 3) << "a file the user opens comes to the front";
}

// Alt held at start leaves the last session closed; the stored session stays until it is saved.
TEST_F(MainWindowTest, AltAtStartLeavesTheLastSessionClosed)
{
    const QString a = writeDatabase(path(QStringLiteral("A.tqp")), {});
    // The second pass, without Alt, shows that the stored session would have been opened and that
    // only the key held it back.
    for (const bool alt : {true, false}) {
        SCOPED_TRACE(alt);
        apptest::setSetting(Configuration::recentSession, QStringList {a});
        apptest::setSetting(Configuration::recentCurrentFile, a);
        apptest::setSetting(Configuration::recentStartDate, QDateTime()); // no crash notice
        ModifierQuery::setQuery([alt] { return alt ? Qt::AltModifier : Qt::NoModifier; });
        MainWindow window;
        // The query is reset before ready(), so the key counts only if the window noted it while
        // it was being built.
        ModifierQuery::setQuery({});
        window.ready();
        // With Alt only the work base appears, without it A as well.
        ASSERT_TRUE(processEventsUntil([&] { return window.tabWidget()->count() == (alt ? 1 : 2); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(tabFiles(window), alt ? QStringList {QStringLiteral("WorkBase")}
                                        : QStringList({QStringLiteral("WorkBase"), QStringLiteral("A")}));
        // Not opening the session must not empty the stored list.
        EXPECT_EQ(Services::configuration()->list(Configuration::recentSession), QStringList {a});
        window.closeTab(window.tabWidget()->count() - 1);
        QCoreApplication::processEvents();
    }
}

// The View and Help menus show their extra entries only while Control or Alt is held; the extra
// panels besides only while their panel is checked.
TEST_F(MainWindowTest, ExtraEntriesShowWhileAModifierIsHeld)
{
    MainWindow window;
    const MainWindowForm &form = window.form();
    // Checked so that its extra entry may appear. Tree Explorer is left unchecked, and its extra
    // entry has to stay hidden whatever key is held.
    form.entry(QStringLiteral("Book Explorer"))->setChecked(true);
    const struct
    {
        Qt::KeyboardModifiers held;
        bool shown;
    } cases[] = {{Qt::ControlModifier, true}, {Qt::NoModifier, false}, {Qt::AltModifier, true}, {Qt::ShiftModifier, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.held));
        ModifierQuery::setQuery([&c] { return c.held; });
        // The entries are set when a menu is about to open. Emitting the signal does the same
        // without showing a menu, which would wait for input.
        emit form.menu(QStringLiteral("menuHelp"))->aboutToShow();
        for (const char *text : {"Show application log...", "Log engine messages", "Export settings to file",
                 "Use default settings next time", "Reset all settings", "Extra Book Explorer"})
            EXPECT_EQ(form.entry(QString::fromLatin1(text))->isVisible(), c.shown) << text;
        EXPECT_FALSE(form.entry(QStringLiteral("Extra Tree Explorer"))->isVisible()) << "its panel is not open";
    }
    ModifierQuery::setQuery({});
}

// The system turning dark recolours every tab once; a palette change that keeps the darkness
// does nothing.
TEST_F(MainWindowTest, ADarkSystemThemeRecoloursEveryTabOnce)
{
    const QPalette light = QApplication::palette();
    // The palette's colours are shared by the process, so they are set from the light palette
    // first and again at the end.
    Palette::initializeColors();
    ASSERT_FALSE(Palette::isDark());
    MainWindow window;
    auto *first = new FakeTab(1, QStringLiteral("first"));
    auto *second = new FakeTab(1, QStringLiteral("second"));
    window.addTab(first, -1);
    window.addTab(second, -1);
    // Work queued by one event may queue more, so several passes are made before the calls are
    // counted.
    const auto settle = [] {
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };
    settle();
    // Adding the tabs may already have configured them, so only the increase from here on is
    // checked.
    const int before = first->configured;
    QPalette dark = light;
    // Light text on a dark window and base, so that the palette is dark by whichever of these
    // colours it is judged.
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText})
        dark.setColor(role, Qt::white);
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::Base, QColor(20, 20, 20));
    QApplication::setPalette(dark);
    ASSERT_TRUE(processEventsUntil([] { return Palette::isDark(); }));
    settle();
    // Setting a palette may send several events to a window, yet each tab is to be configured once
    // for the change.
    EXPECT_EQ(first->configured, before + 1);
    EXPECT_EQ(second->configured, before + 1);
    // Another colour for the selection leaves text and background as they are, so the palette
    // changes but its darkness does not.
    dark.setColor(QPalette::Highlight, Qt::darkGreen);
    QApplication::setPalette(dark);
    settle();
    EXPECT_EQ(first->configured, before + 1) << "the darkness did not change";
    QApplication::setPalette(light);
    Palette::initializeColors();
}

// The title names the current tab and follows its title; engine logging says where it goes;
// resetting every setting asks first.
TEST_F(MainWindowTest, TitleEngineLoggingAndTheSettingsReset)
{
    MainWindow window;
    auto *tab = new FakeTab(1, QStringLiteral("Games"));
    tab->setFilename(path(QStringLiteral("games.tqp")));
    window.addTab(tab, -1);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Games - TORVEX Quillon Pro"));
    EXPECT_EQ(window.windowFilePath(), path(QStringLiteral("games.tqp")));
    tab->setWindowTitle(QStringLiteral("Renamed"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Renamed - TORVEX Quillon Pro"));

    // The text of the notification, or an empty string when the window has none, so a missing
    // notification fails the comparison instead of crashing.
    const auto notice = [&window] {
        auto *bubble = window.findChild<Notification *>();
        return bubble ? bubble->label()->text() : QString();
    };
    QAction *logging = window.form().entry(QStringLiteral("Log engine messages"));
    // The folder makes the text long: a box rather than a notification.
    const QString folder = QStringLiteral("Engines will be logged in folder\n%1").arg(Paths::logDirectory());
    ShellMessages::script({QVariant()});
    logging->trigger();
    EXPECT_TRUE(Services::configuration()->boolValue(Configuration::engineLogging));
    // The folder depends on the machine, so the place to look depends on the length. The fixed
    // words and the line break take 33 characters: a path of up to 26 stays below 60 and goes into
    // a notification, a longer one into a box.
    EXPECT_EQ(folder.size() < 60 ? QStringList {notice()} : ShellMessages::shownTexts(), QStringList {folder});
    ShellMessages::endScript();
    logging->trigger();
    EXPECT_FALSE(Services::configuration()->boolValue(Configuration::engineLogging));
    EXPECT_EQ(notice(), QStringLiteral("Engines will be no longer be logged"));

    // Set to zero first, so that the 2 found afterwards must come from the entry. The value is put
    // back at the end, as it would otherwise remain stored.
    apptest::setSetting(Configuration::advancedSkipConfiguration, 0);
    // The prepared answer agrees to the question asked before the reset.
    ShellMessages::script({true});
    window.form().entry(QStringLiteral("Reset all settings"))->trigger();
    EXPECT_EQ(Services::configuration()->intValue(Configuration::advancedSkipConfiguration), 2);
    apptest::setSetting(Configuration::advancedSkipConfiguration, 0);
}

// Hovering menus does not overwrite the progress text while an operation runs.
TEST_F(MainWindowTest, MenuHintsWaitWhileAnOperationRuns)
{
    MainWindow window;
    window.show();
    ProgressStatus *status = window.form().statusBar;
    // The number 7 identifies the operation; finished() below has to name the same one to end it.
    status->started(7, QStringLiteral("Copying games"), false);
    ASSERT_TRUE(status->inProgress());
    QStatusTipEvent hint(QStringLiteral("Open database"));
    QApplication::sendEvent(&window, &hint);
    // The hint was held back, so the status bar has no message that would cover the progress text.
    EXPECT_TRUE(status->currentMessage().isEmpty()) << status->currentMessage().toStdString();
    status->finished(7, 10);
    status->clearMessage();
    ASSERT_FALSE(status->inProgress());
    // The very same event now gets through, so it was only the running operation that stopped it.
    QApplication::sendEvent(&window, &hint);
    EXPECT_EQ(status->currentMessage(), QStringLiteral("Open database"));
}

TEST_F(MainWindowTest, TheWorkBaseStaysAsTheLastTab)
{
    auto window = readyWindow();
    window->closeTab(0);
    EXPECT_EQ(window->tabWidget()->count(), 1) << "the only tab, the work base, stays";
    const QString a = writeDatabase(path(QStringLiteral("A.tqp")), {});
    window->openDatabase(a);
    ASSERT_TRUE(processEventsUntil([&] { return window->tabWidget()->count() == 2; }));
    // With a second tab open the work base may be closed like any other, which leaves A alone.
    window->closeTab(0);
    EXPECT_EQ(tabFiles(*window), QStringList({QStringLiteral("A")}));
    window->closeTab(0);
    // Closing A leaves no tab, and the work base is opened again on the event loop, so the test
    // has to wait for it.
    ASSERT_TRUE(processEventsUntil([&] { return window->tabWidget()->count() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(tabFiles(*window), QStringList({QStringLiteral("WorkBase")})) << "reopened";
    // The list of open databases has to forget A too, else a later request would look for a tab
    // that is gone.
    EXPECT_TRUE(ZerezTab::openDatabases()->tab(a) == nullptr);
}

TEST_F(MainWindowTest, TheFirstWorkBaseTakesOverTheEarlierVersionsGames)
{
    // The older store is a text file with the name of the work base, in the same folder as the
    // databases.
    const QString store = Paths::databaseDirectory() + QStringLiteral("/WorkBase.pgn");
    {
        QFile file(store);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[White \"Tal\"]\n[Black \"Botvinnik\"]\n\n1. e4 e5 1-0\n\n"
                   "[White \"Botvinnik\"]\n[Black \"Tal\"]\n\n1. d4 d5 0-1\n");
    }
    // The games are taken over only when there is no native work base yet, so this has to hold
    // before the window starts.
    ASSERT_FALSE(QFile::exists(Paths::databasePath(Paths::WorkBase)));
    auto window = readyWindow();
    auto *tab = dynamic_cast<DatabaseZerezTab *>(window->tabWidget()->tab(0));
    ASSERT_NE(tab, nullptr);
    // Both games are there, and the check on the second one's White player shows that they kept
    // their order.
    EXPECT_EQ(tab->database()->size(), 2);
    EXPECT_EQ(tab->database()->gameHeader(2).tag(TagWhite), QStringLiteral("Botvinnik"));
    EXPECT_TRUE(QFile::exists(store)) << "the old store stays where it is";
}

TEST_F(MainWindowTest, TheLoadIconShowsWhileEnginesClaimTooMuch)
{
    MainWindow window;
    ResourceMonitor *monitor = Services::resourceMonitor();
    // Any object can be the holder of a claim; the monitor is only given its address to tell
    // claims apart.
    QObject engine;
    EXPECT_TRUE(window.loadIcon()->isHidden());
    // One thread above the limit, the smallest claim that is too much.
    monitor->setResources(&engine, Resource {monitor->threadLimit() + 1, 0});
    EXPECT_FALSE(window.loadIcon()->isHidden());
    EXPECT_EQ(window.loadIcon()->toolTip(), monitor->message());
    EXPECT_FALSE(window.loadIcon()->toolTip().isEmpty());
    // An empty claim takes the earlier one back, and the icon has to go without any further step.
    monitor->setResources(&engine, Resource {});
    EXPECT_TRUE(window.loadIcon()->isHidden());
}

// A converted file opens as its native copy; the tab of a file opened after it goes after it.
TEST_F(MainWindowTest, AConvertedDatabaseKeepsItsPlaceInTheTabOrder)
{
    auto window = readyWindow();
    QFile pgn(path(QStringLiteral("club.pgn")));
    ASSERT_TRUE(pgn.open(QIODevice::WriteOnly));
    pgn.write("[White \"A\"]\n[Black \"B\"]\n[Result \"*\"]\n\n1. e4 *\n");
    pgn.close();
    // The second path is where the converted copy goes, so the tab belongs to that file and not to
    // the PGN.
    window->openDatabase(pgn.fileName(), path(QStringLiteral("club.tqp")));
    // Conversion takes longer than opening a native file, hence the longer wait.
    ASSERT_TRUE(processEventsUntil([&] { return window->tabWidget()->count() == 2; }, 30000));
    window->openDatabase(writeDatabase(path(QStringLiteral("later.tqp")), {}));
    ASSERT_TRUE(processEventsUntil([&] { return window->tabWidget()->count() == 3; }, 30000));
    EXPECT_EQ(tabFiles(*window), QStringList({QStringLiteral("WorkBase"), QStringLiteral("club"), QStringLiteral("later")}));
    // The entry names the converted copy: closing its tab frees its place.
    window->closeTab(1);
    // If the place of the closed tab were still counted, the new one could end up in the wrong
    // position instead of after the remaining two.
    window->openDatabase(writeDatabase(path(QStringLiteral("last.tqp")), {}));
    ASSERT_TRUE(processEventsUntil([&] { return window->tabWidget()->count() == 3; }, 30000));
    EXPECT_EQ(tabFiles(*window), QStringList({QStringLiteral("WorkBase"), QStringLiteral("later"), QStringLiteral("last")}));
}

// The kind of tab follows the database's own record of a live source, not the file's kind.
TEST_F(MainWindowTest, ADatabaseWithALiveSourceOpensAsALiveTab)
{
    auto window = readyWindow();
    Game finished = makeGame(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("e4 e5"));
    // With a result the game is finished, so the live tab has no running game to wait for.
    finished.setResult(WhiteWins);
    const QString plain = writeDatabase(path(QStringLiteral("plain.tqp")), {finished});
    const QString relayed = writeDatabase(path(QStringLiteral("relayed.tqp")), {finished});
    const QString address = QStringLiteral("http://127.0.0.1:9/round1.pgn");
    {
        // The block closes the database again before the window opens the file, so the new setting
        // is stored and the file is free.
        std::unique_ptr<Database> database(openDatabase(relayed));
        database->setConfiguration(Database::ConfigLiveSource, address);
    }
    window->openDatabase(plain);
    ASSERT_TRUE(processEventsUntil([&] { return window->tabWidget()->count() == 2; }));
    window->openDatabase(relayed);
    ASSERT_TRUE(processEventsUntil([&] { return window->tabWidget()->count() == 3; }));
    // Both files hold the same game and have the same suffix; only the recorded source makes the
    // difference.
    EXPECT_EQ(window->tabWidget()->tab(1)->mode(), ZerezTab::DatabaseMode);
    auto *live = dynamic_cast<LiveDatabaseZerezTab *>(window->tabWidget()->tab(2));
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->mode(), ZerezTab::LiveMode);
    EXPECT_EQ(live->downloader()->url(), QUrl(address));
}

// The crash notice comes last in the deferred start-up: the queued databases are already
// opening, so their tabs come in behind it instead of leaving it over an empty window.
TEST_F(MainWindowTest, TheCrashNoticeFollowsTheQueuedDatabases)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The last start is later than the last quit, 60 seconds ago against 120, so the previous run
    // seems never to have ended properly.
    apptest::setSetting(Configuration::recentStartDate, now.addSecs(-60));
    apptest::setSetting(Configuration::recentQuitDate, now.addSecs(-120));
    MainWindow window;
    ASSERT_FALSE(window.pendingQueue().isEmpty());
    // A value that is not empty, so the check below fails if no dialog ever came up.
    QStringList pendingAtNotice {QStringLiteral("not asked")};
    // "Report a bug" opens the report dialog over the window.
    ShellMessages::script({true});
    QTimer answer;
    answer.setInterval(10);
    // ready() does not return while the report dialog is open, so a timer running in the dialog's
    // own event loop has to look at the queue and close it.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // Stopped at the first dialog, so the queue is recorded once, at the moment that
            // matters.
            answer.stop();
            pendingAtNotice = window.pendingQueue();
            modal->close();
        }
    });
    answer.start();
    window.ready();
    ShellMessages::endScript();
    EXPECT_TRUE(pendingAtNotice.isEmpty()) << pendingAtNotice.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(processEventsUntil([&] { return window.tabWidget()->count() == 1; }));
}

// A board found again goes back to the tab it served last, when that tab is still open.
TEST_F(MainWindowTest, ADetectedBoardReconnectsItsLastTab)
{
    MainWindow window;
    auto [first, second] = twoTabs(window);
    EboardDiscovery *boards = EboardDiscovery::instance();
    boards->setReceiver(first);
    // Letting go of the receiver turns the first tab into the previous one, as after a lost
    // connection.
    boards->setReceiver(nullptr);
    ASSERT_EQ(boards->previousReceiver(), first);
    playtest::SimulatedBoard board;
    ASSERT_TRUE(board.start());
    boards->discover();
    ASSERT_TRUE(processEventsUntil([boards] { return boards->isDetected(); }, 20000));
    EXPECT_TRUE(window.form().entry(QStringLiteral("Connect eboard"))->isVisible());
    EXPECT_TRUE(first->handled.contains(Action(ActionKey::ConnectEBoard)));
    // The second tab is the current one, so this shows that the board does not simply go to the
    // tab in front.
    EXPECT_TRUE(second->handled.isEmpty());
}

// The start looks for the board again when one was seen at most two calendar days ago.
TEST_F(MainWindowTest, ABoardSeenWithinTwoDaysIsLookedForAtTheStart)
{
    apptest::setSetting(Configuration::eboardBluetoothBoard, QString());
    const struct
    {
        int daysAgo;
        bool looked;
    } cases[] = {{0, true}, {2, true}, {3, false}, {-1, false}};
    // Days are counted by the calendar and not by hours: a time of 0:00 two days ago may lie
    // almost 72 hours back and still counts. The value -1 stands for a board that was never seen.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.daysAgo);
        apptest::setSetting(Configuration::eboardLastSeen,
            c.daysAgo < 0 ? QDateTime() : QDateTime(QDate::currentDate().addDays(-c.daysAgo), QTime(0, 0)));
        apptest::setSetting(Configuration::recentStartDate, QDateTime()); // no crash notice
        MainWindow window;
        // Created after the window, so that only what ready() sets off is recorded.
        QSignalSpy looked(EboardDiscovery::instance(), &EboardDiscovery::listUpdated);
        window.ready();
        EXPECT_EQ(!looked.isEmpty(), c.looked);
    }
}

TEST_F(MainWindowTest, WindowEntriesOpenTheirDialogs)
{
    MainWindow window;
    auto *tab = new FakeTab(1, QStringLiteral("first"));
    window.addTab(tab, -1);
    window.show();
    QApplication::setActiveWindow(&window);

    struct Case
    {
        std::function<void()> open;
        const char *dialog;
    };
    const std::vector<Case> cases = {
        {[&] { window.handleAction(Action(ActionKey::Settings)); }, "PreferencesDialog"},
        {[&] { window.handleAction(Action(ActionKey::ShowApplicationLog)); }, "LogDialog"},
        {[&] { window.handleAction(Action(ActionKey::ReportABug)); }, "ReportDialog"},
        {[&] { window.handleAction(Action(ActionKey::OpenURL)); }, "UrlDialog"},
        {[&] { window.form().entry(QStringLiteral("&About TORVEX Quillon Pro"))->trigger(); }, "AboutDialog"},
    };
    for (const Case &c : cases) {
        QString shown;
        // The dialogs are modal: look at the one on top from the event loop and close it.
        QTimer::singleShot(0, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            // A failure here ends only the lambda. The name then stays empty and the comparison
            // after the call fails as well.
            ASSERT_NE(modal, nullptr);
            shown = QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        });
        c.open();
        EXPECT_EQ(shown, QString::fromLatin1(c.dialog));
    }
    EXPECT_TRUE(tab->handled.isEmpty()) << "the window serves these itself";
    // The text about the running program, which names the open tabs, finds the one added here by
    // its title.
    EXPECT_TRUE(window.runtimeInformation().contains(QStringLiteral("first")));
}

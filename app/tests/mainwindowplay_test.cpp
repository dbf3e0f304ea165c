/*
 * Drives a real MainWindow through its menu entries and actions and checks the effect on its tabs,
 * the clipboard, the stored settings and an engine game carried over from one window to the next.
 * Configuration, QSettings and the clipboard outlive a window, so the fixture and the tests put
 * back values that would otherwise leak into later steps. Where a command opens a modal dialog, a
 * zero-delay timer is queued before the command, because the dialog's own event loop blocks the
 * caller until something closes it. Engine steps run asynchronously and are polled with waitFor
 * before their results are read.
 */
#include "clockexplorer.h"
#include "mainwindow.h"
#include "playtestsupport.h"
#include "shellmessages.h"
#include "faketab.h"
#include "zereztabwidget.h"
#include "urlcatcher.h"

#include <applicationenvironment.h>
#include <clipboard.h>
#include <database.h>
#include <gameset.h>
#include <enginelist.h>
#include <paths.h>
#include <services.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QTabBar>
#include <QSettings>
#include <QTimer>

using namespace playtest;
using namespace shelltest;

namespace {

// A tab with a given number of checked games.
class SelectingTab : public FakeTab
{
public:
    SelectingTab(int selected)
        : FakeTab(1)
        , count(selected)
    { }
    // Stands in for a real selection, so a test can set the number that the copy entry's text
    // depends on.
    int selectedGameCount() const override { return count; }
    int count;
};

class MainWindowPlayTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Runs after the base set-up, so each test starts with no configured engines; the test of
        // a stored game without engines relies on this.
        QSettings().remove(EngineList::settingsGroup);
        apptest::setSetting(Configuration::gamePlayBook, QString());
    }
    void TearDown() override
    {
        // Removes engines a test has saved, before the base fixture is torn down.
        QSettings().remove(EngineList::settingsGroup);
        ShellTest::TearDown();
    }

    static QAction *entry(MainWindow &window, const char *text) { return window.form().entry(QString::fromUtf8(text)); }
    static QMenu *menu(MainWindow &window, const char *name) { return window.form().menu(QString::fromLatin1(name)); }
    // Returns the first play tab, or null if there is none; the tests use null as the sign that no
    // game is open.
    static PlayZerezTab *playTab(MainWindow &window)
    {
        for (int i = 0; i < window.tabWidget()->count(); ++i)
            if (auto *tab = qobject_cast<PlayZerezTab *>(window.tabWidget()->tab(i)))
                return tab;
        return nullptr;
    }
};

} // namespace

TEST_F(MainWindowPlayTest, MenusFollowTheTabAndTheClipboard)
{
    MainWindow window;
    // The pointer is held because the entry's text changes during the test.
    QAction *copy = entry(window, "Current game");
    // Emitting the signal makes the window refresh the entries without popping up the menu.
    emit menu(window, "menuCopy")->aboutToShow();
    EXPECT_EQ(copy->text(), QStringLiteral("Current game"));
    // 0 and 1 keep the general text, and 25 puts the number into it, so a single checked game is
    // not announced as a selection.
    for (const int count : {0, 1, 25}) {
        auto *tab = new SelectingTab(count);
        window.addTab(tab, -1);
        emit menu(window, "menuCopy")->aboutToShow();
        EXPECT_EQ(copy->text(), count < 2 ? QStringLiteral("Current game") : QStringLiteral("25 selected games"));
    }

    QApplication::clipboard()->clear();
    QMenu *paste = menu(window, "menuPaste");
    QAction *pasteEntry = entry(window, "&Game or position");
    emit paste->aboutToShow();
    EXPECT_FALSE(pasteEntry->isEnabled());
    EXPECT_EQ(pasteEntry->text(), QStringLiteral("No chess content in clipboard"));
    // A disabled QAction also ignores its shortcut, so the entry is disabled just while the menu
    // is open and enabled again when it hides.
    emit paste->aboutToHide();
    EXPECT_TRUE(pasteEntry->isEnabled());
    EXPECT_TRUE(entry(window, "&Merge with current game")->isEnabled());

    // Games of the current tab's own database are offered like any others: the entry names
    // what the clipboard holds, and the tab answers for its own database when it is chosen.
    std::unique_ptr<Database> database(openDatabase(writeDatabase(path(QStringLiteral("own.tqp")),
        {makeGame(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("e4")),
            makeGame(QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("d4"))})));
    auto *own = new SelectingTab(0);
    // The tab gets a plain pointer; the unique_ptr above keeps ownership.
    own->tabDatabase = database.get();
    window.addTab(own, -1);
    window.tabWidget()->setCurrentWidget(own);
    Services::clipboard()->copy(GameSet::allGames(database.get()));
    emit paste->aboutToShow();
    EXPECT_TRUE(pasteEntry->isEnabled());
    EXPECT_EQ(pasteEntry->text(), QStringLiteral("Paste 2 games from %1 database").arg(database->name()));
    emit paste->aboutToHide();
    // Locals are destroyed in reverse order, so the database goes before the window. The tab
    // pointing to it must therefore be deleted here and not left to the window.
    delete own;
    QApplication::clipboard()->clear();
}

TEST_F(MainWindowPlayTest, TheReactingEntriesCarryTheirFormNames)
{
    MainWindow window;
    const std::pair<const char *, const char *> names[] = {{"actionCopyGames", "Current game"},
        {"actionPaste", "&Game or position"}, {"actionMergeGame", "&Merge with current game"},
        {"actionViewRatedUsers", "View rated &users..."}, {"actionShowTabBar", "Always show tab bar"},
        {"actionExportConfiguration", "Export settings to file"},
        {"actionIgnoreConfiguration", "Use default settings next time"},
        {"actionResetConfiguration", "Reset all settings"}};
    for (const auto &[name, text] : names) {
        QAction *named = window.findChild<QAction *>(QLatin1String(name));
        ASSERT_NE(named, nullptr) << name;
        // Compares pointers: the object name and the visible text must lead to the same action.
        EXPECT_EQ(named, entry(window, text)) << name;
    }
}

TEST_F(MainWindowPlayTest, TheTabBarHidesItselfOnlyWhenNotAlwaysShown)
{
    MainWindow window;
    QAction *always = window.findChild<QAction *>(QStringLiteral("actionShowTabBar"));
    ASSERT_NE(always, nullptr);
    // setChecked signals nothing when the state is unchanged, so the first pass may cause no
    // toggle; the later two are sure to cover switching off and on again.
    for (const bool on : {true, false, true}) {
        always->setChecked(on);
        EXPECT_EQ(window.tabWidget()->tabBar()->autoHide(), !on) << on;
    }
}

TEST_F(MainWindowPlayTest, HistoryEntriesAndTheRatedUsersReachTheirTargets)
{
    MainWindow window;
    auto *tab = new SelectingTab(0);
    window.addTab(tab, -1);
    window.show();
    // The game-history menu's entries run as any menu action: here they reach the tab.
    const QList<QAction *> history = window.historyMenu()->actions();
    // Stops the test here, as last() must not be called on an empty list.
    ASSERT_FALSE(history.isEmpty());
    history.last()->trigger();
    ASSERT_EQ(tab->handled.size(), 1);
    EXPECT_EQ(tab->handled.first().key(), ActionKey::ClearSearchHistory);

    QString shown;
    // Fires inside the dialog's event loop, notes the dialog's class and closes it so that
    // trigger() can return. If no dialog opens, the name stays empty and the check below fails.
    QTimer::singleShot(0, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            shown = QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        }
    });
    window.findChild<QAction *>(QStringLiteral("actionViewRatedUsers"))->trigger();
    EXPECT_EQ(shown, QStringLiteral("RatedPlayerDialog"));
}

TEST_F(MainWindowPlayTest, TheSettingsCommands)
{
    MainWindow window;
    // Without a tab: the setting changes, no notice.
    entry(window, "Use default settings next time")->trigger();
    EXPECT_EQ(Services::configuration()->intValue(Configuration::advancedSkipConfiguration), 1);

    apptest::setSetting(Configuration::advancedSkipConfiguration, 0);
    // Scripts the answer to the coming question: refused first, which must leave the setting at 0,
    // then accepted, which must set it to 2.
    ShellMessages::script({false});
    entry(window, "Reset all settings")->trigger();
    EXPECT_EQ(ShellMessages::shownTexts(), QStringList {QStringLiteral("You will lose all your settings. Are you sure?")});
    EXPECT_EQ(Services::configuration()->intValue(Configuration::advancedSkipConfiguration), 0);
    ShellMessages::script({true});
    entry(window, "Reset all settings")->trigger();
    EXPECT_EQ(Services::configuration()->intValue(Configuration::advancedSkipConfiguration), 2);
    // Clears the reset request so that it does not carry over into the following steps.
    apptest::setSetting(Configuration::advancedSkipConfiguration, 0);

    UrlCatcher catcher;
    // Routes opened file URLs to the catcher, so no file manager starts. The handler is removed
    // right after the export, since the catcher is a local object.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    entry(window, "Export settings to file")->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_TRUE(QFile::exists(Paths::logDirectory() + QStringLiteral("/settings.ini")));
    ASSERT_EQ(catcher.urls.size(), 1);
    // The export opens the folder that holds settings.ini, not the file itself.
    EXPECT_EQ(catcher.urls.at(0).toLocalFile(), Paths::logDirectory());
}

TEST_F(MainWindowPlayTest, AGameLeftAtQuitIsResumedAtTheNextStart)
{
    EngineList engines;
    engines.append(stockfish());
    engines.save(EngineList::settingsGroup);
    apptest::setSetting(Configuration::gamePlayEngine, QStringLiteral("Stockfish"));
    // With this value the user has Black, as the resumed game confirms, so the engine moves first
    // and one ply is on the board when the user's turn comes.
    apptest::setSetting(Configuration::gamePlayColor, 1);
    // Counted in seconds: after its first move White must have less than 120000 milliseconds left.
    apptest::setSetting(Configuration::gamePlayTimeControl, QStringLiteral("120"));
    apptest::setSetting(Configuration::gamePlayPondering, true);
    // Declared outside the block because the times are compared after the first window is gone.
    int whiteLeft = 0;
    int blackLeft = 0;
    {
        MainWindow window;
        window.ready();
        // Accepts the dialog that the play action opens, which starts the game with the settings
        // above.
        QTimer::singleShot(0, [] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                dialog->accept();
        });
        window.handleAction(Action(ActionKey::PlayAGame));
        PlayZerezTab *tab = playTab(window);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(window.tabWidget()->currentTab(), tab);
        ASSERT_TRUE(waitFor([tab] { return tab->controller()->isPlayerToMove() && tab->game().plyCount() == 1; }));
        ASSERT_TRUE(waitFor([tab] { return tab->controller()->engine()->isPondering(); }));
        // The clock is stopped before it is read; otherwise the stored times could differ from the
        // two values noted here.
        tab->clockPanel()->stop();
        whiteLeft = tab->clockPanel()->milisecondsLeft(White);
        // The user's clock has run since the engine's move, for as long as the ponder took to start.
        blackLeft = tab->clockPanel()->milisecondsLeft(Black);
        EXPECT_LT(whiteLeft, 120000);
        window.close();
    }
    EXPECT_FALSE(Services::configuration()->textValue(Configuration::gamePlayGame).isEmpty());
    // The configuration outlives the first window, so the flag is lowered before a second start in
    // the same process.
    apptest::setSetting(Configuration::quitting, false);

    MainWindow window;
    window.ready();
    // No play action is sent this time: ready() alone must bring the game back.
    PlayZerezTab *tab = playTab(window);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->controller()->playerColor(), Black);
    EXPECT_EQ(tab->game().plyCount(), 1);
    EXPECT_EQ(tab->clockPanel()->milisecondsLeft(White), whiteLeft);
    EXPECT_EQ(tab->clockPanel()->milisecondsLeft(Black), blackLeft);
    ASSERT_TRUE(waitFor([tab] { return tab->controller()->engine()->state() >= Engine::Ready; }));
    EXPECT_TRUE(tab->controller()->engine()->isPonderingEnabled());

    // The work base the start opens in the background stays behind the game, and the user's
    // clock waits until the board is on screen.
    ASSERT_TRUE(waitFor([&window] { return window.tabWidget()->count() == 2; }));
    // Lets queued events run first, so a late switch to the new tab would be noticed.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.tabWidget()->currentTab(), tab);
    EXPECT_FALSE(tab->clockPanel()->isClockRunning());
    EXPECT_EQ(tab->clockPanel()->milisecondsLeft(Black), blackLeft);
    window.show();
    EXPECT_TRUE(waitFor([tab] { return tab->clockPanel()->isClockRunning(Black); }));

    // A second game is not begun while this one runs: its tab comes to the front instead.
    window.tabWidget()->setCurrentIndex(window.tabWidget()->indexOf(tab) == 0 ? 1 : 0);
    bool asked = false;
    // Rejects a dialog if one does appear, so the test fails instead of hanging.
    QTimer::singleShot(0, [&asked] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            asked = true;
            dialog->reject();
        }
    });
    window.handleAction(Action(ActionKey::PlayAGame));
    // Without a dialog no event loop has run yet, so the timer is made to fire here, while the
    // variable it refers to still exists.
    QCoreApplication::processEvents();
    EXPECT_FALSE(asked);
    EXPECT_EQ(window.tabWidget()->count(), 2);
    EXPECT_EQ(window.tabWidget()->currentTab(), tab);

    // Closing the tab drops the stored game.
    window.tabWidget()->setCurrentWidget(tab);
    window.handleAction(Action(ActionKey::CloseTab));
    // Deferred deletions wait for an event loop that is not running here, so they are delivered by
    // hand before the tab is looked up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(playTab(window), nullptr);
    EXPECT_TRUE(Services::configuration()->textValue(Configuration::gamePlayGame).isEmpty());
}

TEST_F(MainWindowPlayTest, WithoutEnginesTheStoredGameWaits)
{
    const QString stored = QStringLiteral("[White \"Tester\"]\n[Black \"Stockfish\"]\n[Human \"White\"]\n[TimeControl \"60\"]\n\n1. e4 *\n");
    apptest::setSetting(Configuration::gamePlayGame, stored);
    MainWindow window;
    window.ready();
    EXPECT_EQ(playTab(window), nullptr);
    // The text must stay exactly as stored, so the game can still be resumed once an engine is
    // there.
    EXPECT_EQ(Services::configuration()->textValue(Configuration::gamePlayGame), stored);
}

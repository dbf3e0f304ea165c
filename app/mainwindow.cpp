/*
 * Runs the main window: menus, toolbars and tabs, and the opening and closing of databases. Menu
 * entries arrive through executeAction as an Action, and handleAction either serves it at window
 * level or passes it to the current tab. Opening goes through openDatabase, which queues paths
 * until ready() has run and then lets an OpenHandler do the work; createTab puts the result in its
 * place. m_tabOrder remembers the order of the requests, since openings can finish in another
 * order. toggleActions brings entries and toolbars in line with the current tab's mode and runs
 * again whenever the current tab changes.
 */
#include "mainwindow.h"

#include "actionmanager.h"
#include "analysismenu.h"
#include "clipboard.h"
#include <databaselist.h>
#include "databasezereztab.h"
#include "gamehistorymenu.h"
#include "livedatabasezereztab.h"
#include "opendialog.h"
#include "openhandler.h"
#include "playzereztab.h"
#include "ratedplayerdialog.h"
#include "progressstatus.h"
#include "shellmessages.h"
#include "shortcutmap.h"
#include "windowsession.h"
#include "zerezapplication.h"
#include "zereztabwidget.h"

#include <editmenu.h>
#include <exportdialog.h>

#include <aboutdialog.h>
#include <logdialog.h>
#include <preferencesdialog.h>
#include <reportdialog.h>
#include <runtimeinfo.h>
#include <urldialog.h>

#include <configuration.h>
#include <database.h>
#include <databasefactory.h>
#include <eboarddiscovery.h>
#include <enginelist.h>
#include <extension.h>
#include <log.h>
#include <modifierquery.h>
#include <nagset.h>
#include <onlineserver.h>
#include <os.h>
#include <version.h>
#include <webpage.h>
#include <palette.h>
#include <piecetheme.h>
#include <resourcemonitor.h>
#include <screen.h>
#include <specialdatabase.h>
#include <services.h>
#include <squaretheme.h>
#include <statusicon.h>

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QUrl>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

Configuration *settings()
{
    return Services::configuration();
}

// Never returns null, and the caller does not own the result: it belongs to the application object
// or is the static fallback, which is built once and shared by later calls.
const ShortcutMap *shortcutMap()
{
    if (ZerezApplication::instance() && ZerezApplication::instance()->shortcuts())
        return ZerezApplication::instance()->shortcuts();
    // A window without the application object (tests) takes the stored shortcuts.
    static const ShortcutMap stored;
    return &stored;
}

} // namespace

// Milliseconds between ready() and the login to the online server.
int MainWindow::s_loginDelay = 100;

MainWindow::MainWindow()
    : m_actions(new ActionManager(shortcutMap(), this))
    , m_historyMenu(new GameHistoryMenu(this))
{
    // The form comes first, because the session, the tab connections and each entry looked up
    // below need the widgets it creates.
    m_form.setup(this, m_historyMenu);
    m_session = std::make_unique<WindowSession>(m_form.tabWidget);
    m_form.entry(QStringLiteral("Connect eboard"))->setVisible(false);
    if (ZerezApplication *application = ZerezApplication::instance()) {
        connect(application, &ZerezApplication::ready, this, &MainWindow::ready);
        connect(application, &SingleApplication::open, this, &MainWindow::openDatabases);
    }
    ZerezTabWidget *tabs = tabWidget();
    connect(tabs, &QTabWidget::tabCloseRequested, this, &MainWindow::closeTab);
    connect(tabs, &QTabWidget::currentChanged, this, &MainWindow::toggleActions);
    connect(tabs, &ZerezTabWidget::currentTitleChanged, this, &MainWindow::updateWindowTitle);
    setIconSize(QSize(32, 32));
    // The export dialog refuses to write over a database that is open in a tab.
    ExportDialog::setOpenDatabases([] { return ZerezTab::openDatabases()->filenames(); });
    // The stored check marks are set before setupActions connects the toggled signals, so
    // restoring them does not run the handlers connected there.
    restoreSettings();
    setupActions();
    connect(m_actions->guiActions(), &QActionGroup::triggered, this, &MainWindow::executeAction);
    m_loadIcon = new StatusIcon(this);
    m_form.statusBar->addPermanentWidget(m_loadIcon);
    m_loadIcon->hide();
    connect(Services::resourceMonitor(), &ResourceMonitor::loadStatusChanged, this, &MainWindow::loadStatusChanged);
    // The entries that open databases or start games stay disabled until ready() unlocks them.
    setLocked(true);
    if (EboardDiscovery *boards = EboardDiscovery::instance())
        connect(boards, &EboardDiscovery::listUpdated, this, &MainWindow::updateEboardStatus);
    configure();

    // From here on the order of the calls is the order of the tabs: the work base, the last
    // session, then the command line. While m_ready is false, openDatabase only queues these
    // paths, and ready() opens them in the same order.
    const QStringList lastSession = m_session->beginRestore();
    openSpecialDatabase(Paths::WorkBase);
    // Drops the program name and whatever starts with a dash: "app -x a.pgn" leaves just "a.pgn".
    // The first path left is the one the session brings to the front.
    const QStringList arguments = QCoreApplication::arguments().mid(1).filter(QRegularExpression(QStringLiteral("^[^-]")));
    if (!arguments.isEmpty())
        m_session->setFrontFile(arguments.first());
    // Alt held at start: the last session stays closed.
    if (!ModifierQuery::altHeld())
        openDatabases(lastSession);
    if (ZerezApplication *application = ZerezApplication::instance())
        connect(application, &ZerezApplication::openFile, this, [this](const QString &path) {
            m_session->setFrontFile(path);
            openDatabase(path);
        });
    openDatabases(arguments);
    toggleActions();
}

MainWindow::~MainWindow()
{
    // A database still being opened: its handler serves events until its task ends, which must
    // happen while the window is whole, and nothing it finishes may reach the window any more.
    for (OpenHandler *handler : findChildren<OpenHandler *>(Qt::FindDirectChildrenOnly)) {
        // Cuts the connections openDatabase made with the window as their context. Otherwise a
        // late signal could create a tab in a window being destroyed, or call deleteLater on the
        // handler deleted in the next line.
        handler->disconnect(this);
        delete handler;
    }
}

void MainWindow::setLocked(bool locked)
{
    for (const char *text : {"&Open...", "&New game...", "Open played games"})
        m_form.entry(QString::fromLatin1(text))->setEnabled(!locked);
}

void MainWindow::restoreSettings()
{
    // Migrations first: what follows reads the settings in their current form.
    m_session->migrate();
    Configuration *c = settings();
    m_form.entry(QStringLiteral("Show toolbar"))->setChecked(c->boolValue(Configuration::geometryToolbarEnabled));
    m_form.entry(QStringLiteral("Always show tab bar"))->setChecked(c->boolValue(Configuration::geometryShowTabBar));
    // Auto-hide is the opposite of the setting: the bar that is always shown must not hide when a
    // single tab is left.
    tabWidget()->tabBar()->setAutoHide(!c->boolValue(Configuration::geometryShowTabBar));
    // restoreGeometry returns false when there is no usable stored geometry, as with an empty
    // value. The window then takes 80 percent of the primary screen, 1536 x 864 on one of 1920 x
    // 1080. After a successful restore the full screen entry is read from the window itself, since
    // the geometry can carry that state.
    if (restoreGeometry(c->value(Configuration::geometryMainWindow).toByteArray())) {
        m_form.entry(QStringLiteral("Full screen mode"))->setChecked(isFullScreen());
        Screen::fit(this, QSize(-1, -1));
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        resize(screen->size() * 0.8);
    }
}

void MainWindow::setupActions()
{
    m_form.entry(QStringLiteral("Next"))->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    m_form.entry(QStringLiteral("Previous"))->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    for (const MainWindowForm::Entry &entry : m_form.keyedEntries())
        m_actions->add(entry.action, entry.carried);

    // The label is worked out each time the menu opens, because the selection may have changed: 0
    // or 1 selected games give "Current game", 3 give "3 selected games".
    connect(m_form.menu(QStringLiteral("menuCopy")), &QMenu::aboutToShow, this, [this] {
        if (ZerezTab *tab = tabWidget()->currentTab()) {
            const int count = tab->selectedGameCount();
            m_form.entry(QStringLiteral("Current game"))
                ->setText(count < 2 ? tr("Current game") : tr("%Ln selected games", nullptr, count));
        }
    });
    QMenu *paste = m_form.menu(QStringLiteral("menuPaste"));
    connect(paste, &QMenu::aboutToShow, this, [this] {
        // Offered for whatever the clipboard holds; the tab refuses games of its own database.
        Services::clipboard()->configurePasteAction(m_form.entry(QStringLiteral("&Game or position")), nullptr);
        Services::clipboard()->configureMergeAction(m_form.entry(QStringLiteral("&Merge with current game")));
    });
    // Both entries are enabled again as the menu closes, whatever state the clipboard gave them on
    // opening. A disabled QAction also ignores its shortcut, so pasting by keyboard would
    // otherwise depend on what the clipboard held when the menu was last shown.
    connect(paste, &QMenu::aboutToHide, this, [this] {
        m_form.entry(QStringLiteral("&Game or position"))->setEnabled(true);
        m_form.entry(QStringLiteral("&Merge with current game"))->setEnabled(true);
    });
    connect(m_form.entry(QStringLiteral("Always show tab bar")), &QAction::toggled, this,
        [this](bool on) { tabWidget()->tabBar()->setAutoHide(!on); });
    connect(m_form.entry(QStringLiteral("Show toolbar")), &QAction::toggled, this, &MainWindow::toggleActions);
    // The toolbar wraps the action in a QToolButton of its own; InstantPopup makes a plain click
    // on it open the history menu.
    if (auto *button = qobject_cast<QToolButton *>(
            m_form.toolBar(QStringLiteral("databaseToolbar"))->widgetForAction(m_form.entry(QStringLiteral("Recent games")))))
        button->setPopupMode(QToolButton::InstantPopup);
    // A chosen history entry goes from the menu straight to executeAction, so its data must hold
    // an Action like that of other entries. The list is refreshed from the current tab just before
    // it shows.
    connect(m_historyMenu, &QMenu::triggered, this, &MainWindow::executeAction);
    connect(m_historyMenu, &QMenu::aboutToShow, this, &MainWindow::updateHistoryMenu);
    // Nothing is cleared at this point: a yes only stores the DiscardAtQuit mark, and the running
    // session keeps its settings.
    connect(m_form.entry(QStringLiteral("Reset all settings")), &QAction::triggered, this, [] {
        if (ShellMessages::yesNoQuestion(tr("You will lose all your settings. Are you sure?"), tr("Question")))
            settings()->setValue(Configuration::advancedSkipConfiguration, int(Configuration::DiscardAtQuit));
    });
    connect(m_form.entry(QStringLiteral("Use default settings next time")), &QAction::triggered, this, [this] {
        settings()->setValue(Configuration::advancedSkipConfiguration, int(Configuration::DefaultsNextRun));
        notify(tr("Restart to use default configuration for one session."));
    });
    connect(m_form.entry(QStringLiteral("Export settings to file")), &QAction::triggered, this, [] {
        settings()->exportSettings(Paths::logDirectory() + QStringLiteral("/settings.ini"));
        QDesktopServices::openUrl(QUrl::fromLocalFile(Paths::logDirectory()));
    });
    connect(m_form.entry(QStringLiteral("View rated &users...")), &QAction::triggered, this, [this] {
        RatedPlayerDialog dialog(this);
        dialog.exec();
    });
    connect(m_form.entry(QStringLiteral("Log engine messages")), &QAction::toggled, this, [this](bool on) {
        settings()->monitor(Configuration::engineLogging, true);
        settings()->setValue(Configuration::engineLogging, on);
        notify(on ? tr("Engines will be logged in folder\n%1").arg(Paths::logDirectory())
                  : tr("Engines will be no longer be logged"));
    });
    connect(m_form.entry(QStringLiteral("Help &videos")), &QAction::triggered, this,
        [this] { openWebPage(QStringLiteral(TQP_VIDEOS_URL)); });
    connect(m_form.entry(QStringLiteral("Check for &updates")), &QAction::triggered, this, [this] {
        // The part of the version text before the first space becomes the page's fragment: "5.2
        // beta" gives "5.2".
        openWebPage(QStringLiteral(TQP_DOWNLOAD_URL), Version().text().section(QLatin1Char(' '), 0, 0));
    });
    connect(m_form.entry(QStringLiteral("&About TORVEX Quillon Pro")), &QAction::triggered, this,
        &MainWindow::onHelpAbout);
    for (const QString &name : {QStringLiteral("menuView"), QStringLiteral("menuHelp")})
        connect(m_form.menu(name), &QMenu::aboutToShow, this, &MainWindow::showExtraMenuItems);

    for (QAction *entry : m_form.allEntries()) {
        // An entry without a tool tip of its own has its text as one.
        if (entry->toolTip().isEmpty())
            continue;
        // An entry "Next" with the shortcut Down becomes "Next (Down)", and the status tip takes
        // the same text. The loop must run just once per entry, as a second pass would append the
        // shortcut again.
        if (!entry->shortcut().isEmpty())
            entry->setToolTip(QStringLiteral("%1 (%2)").arg(entry->toolTip(), entry->shortcut().toString(QKeySequence::NativeText)));
        entry->setStatusTip(entry->toolTip());
    }

    m_editMenu = new EditMenu(m_form.menu(QStringLiteral("menuEdit")));
    // Its entries reach the window through the action group like every other entry, and are
    // enabled with the editing group. An Action that a form entry already carries keeps that
    // entry's shortcut (one key cannot serve two entries); its Edit menu twin follows its state.
    for (QAction *entry : m_editMenu->actions()) {
        const Action action = Action::fromVariant(entry->data());
        if (QAction *served = m_actions->guiAction(action)) {
            m_actions->guiActions()->addAction(entry);
            entry->setEnabled(served->isEnabled());
            // enabledChanged reports changes only, which is why the present state was copied
            // first. The link runs one way: disabling the twin does not touch the form entry.
            connect(served, &QAction::enabledChanged, entry, &QAction::setEnabled);
        } else {
            m_actions->add(entry, action);
        }
    }
    connect(m_form.menu(QStringLiteral("menuEdit")), &QMenu::aboutToShow, this, [this] {
        if (ZerezTab *tab = tabWidget()->currentTab())
            m_editMenu->updateActions(tab->game(), 0xFFFF);
    });
}

// Runs as the View or Help menu is about to show, so Ctrl or Alt has to be down at that moment.
// The two extra explorers also need their ordinary explorer to be checked.
void MainWindow::showExtraMenuItems()
{
    const bool extra = ModifierQuery::current() & (Qt::ControlModifier | Qt::AltModifier);
    for (const char *text : {"Show application log...", "Log engine messages", "Export settings to file",
             "Use default settings next time", "Reset all settings"})
        m_form.entry(QString::fromLatin1(text))->setVisible(extra);
    m_form.entry(QStringLiteral("Extra Book Explorer"))
        ->setVisible(extra && m_form.entry(QStringLiteral("Book Explorer"))->isChecked());
    m_form.entry(QStringLiteral("Extra Tree Explorer"))
        ->setVisible(extra && m_form.entry(QStringLiteral("Tree Explorer"))->isChecked());
}

void MainWindow::openWebPage(const QString &address, const QString &fragment)
{
    // The maker's pages carry the platform's part ("%1" in the build setting).
    QUrl url(address.arg(OS::osUrlPart()));
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    WebPage::open(url);
}

// Shared by the constructor and reconfigure(), so it must bear being run again on a window in use.
// The online server may be absent.
void MainWindow::configure()
{
    Palette::initializeColors();
    if (OnlineServer *server = OnlineServer::service())
        server->configure();
    PieceTheme::defaultTheme()->restoreConfiguration();
    SquareTheme::defaultTheme()->restoreConfiguration();
    configureAnalysisMenu();
}

void MainWindow::configureAnalysisMenu()
{
    m_form.analysisMenu->configure(shortcutMap());
    // The engine entries registered earlier go before the current ones are added. This method runs
    // at start, after each reconfiguration and when ready() finds new engines, and without the
    // removal the manager would keep the entries of the previous list.
    m_actions->remove(ActionKey::ToggleAnalysisWithEngine);
    for (QAction *entry : m_form.analysisMenu->engineEntries())
        m_actions->add(entry, Action::fromVariant(entry->data()));
}

void MainWindow::onConfigure()
{
    PreferencesDialog dialog(this);
    // The signal applies settings while the dialog is still open; accepting the dialog applies
    // them once more.
    connect(&dialog, &PreferencesDialog::reconfigure, this, &MainWindow::reconfigure);
    if (dialog.exec() == QDialog::Accepted)
        reconfigure();
}

void MainWindow::onHelpAbout()
{
    AboutDialog dialog(this);
    dialog.exec();
}

// Lists the tabs from left to right with title and database, for the log and report dialogs. A tab
// that is not a DatabaseZerezTab goes in with a null database.
QString MainWindow::runtimeInformation() const
{
    QList<std::pair<QString, Database *>> tabs;
    for (int i = 0; i < tabWidget()->count(); ++i) {
        auto *tab = qobject_cast<DatabaseZerezTab *>(tabWidget()->widget(i));
        tabs.append({tabWidget()->tabText(i), tab ? tab->database() : nullptr});
    }
    return RuntimeInfo::information(tabs);
}

void MainWindow::showLog()
{
    LogDialog dialog(this);
    dialog.setRuntimeInformation(runtimeInformation());
    dialog.exec();
}

void MainWindow::reportProblem()
{
    ReportDialog dialog(this);
    dialog.setRuntimeInformation(runtimeInformation());
    dialog.exec();
}

void MainWindow::openUrl()
{
    const QString address = UrlDialog::getUrl(this);
    // An empty address means there is nothing to open, so the method ends without a message.
    if (address.isEmpty())
        return;
    if (ZerezTab::openDatabases()->tab(address)) {
        showError(tr("This live relay is already open."));
        return;
    }
    openDatabase(address);
}

void MainWindow::reconfigure()
{
    Palette::initializeColors();
    configure();
    tabWidget()->configure();
    // Comes last, after configure() has exchanged the engine entries the manager holds, so that
    // the new ones are covered too.
    m_actions->reconfigure();
}

// The second half of the start, run when the application reports that it is ready. The guard makes
// it a one-time step: a repeated signal must not restart the login or resume a game twice.
void MainWindow::ready()
{
    if (m_ready)
        return;
    // Must be set before the queue is worked off, or openDatabase would put each path back into
    // it.
    m_ready = true;
    setLocked(false);
    EngineList engines;
    engines.restore(EngineList::settingsGroup);
    const qsizetype registered = engines.size();
    engines.autoAdd();
    // The menu was built before the shipped engines joined a new profile's list.
    if (engines.size() != registered)
        configureAnalysisMenu();
    QTimer::singleShot(s_loginDelay, this, [] {
        if (OnlineServer *server = OnlineServer::service())
            server->log();
    });
    // The queue is copied and emptied before the first path is opened, so the loop does not walk a
    // list that other code may change meanwhile.
    const QStringList queued = m_pending;
    m_pending.clear();
    for (const QString &path : queued)
        openDatabase(path);
    resumeGame();
    const QDateTime lastSeen = settings()->value(Configuration::eboardLastSeen).toDateTime();
    // The search for a remembered board starts by itself only when one was seen lately: last seen
    // on the 10th, it still runs on the 12th (2 days) but not on the 13th (3 days). An invalid
    // date, as with no board on record, skips it.
    if (lastSeen.isValid() && lastSeen.date().daysTo(QDate::currentDate()) <= 2)
        if (EboardDiscovery *boards = EboardDiscovery::instance())
            boards->discover(EboardDiscovery::RememberedBoard);
    // After the queued databases have started to open: their tabs come in behind the notice.
    if (m_session->crashReported())
        handleAction(Action(ActionKey::ReportABug));
    tabWidget()->setFocus();
}

void MainWindow::loadStatusChanged(bool overloaded)
{
    m_loadIcon->setVisible(overloaded);
    m_loadIcon->setToolTip(Services::resourceMonitor()->message());
}

void MainWindow::updateEboardStatus()
{
    EboardDiscovery *boards = EboardDiscovery::instance();
    if (!boards)
        return;
    const bool detected = boards->isDetected();
    m_form.entry(QStringLiteral("Connect eboard"))->setVisible(detected);
    if (!detected)
        return;
    // The board goes back to the tab it last served, when that tab is still open.
    auto *previous = qobject_cast<ZerezTab *>(boards->previousReceiver());
    if (previous && tabWidget()->indexOf(previous) >= 0)
        previous->handleAction(Action(ActionKey::ConnectEBoard));
}

void MainWindow::updateWindowTitle()
{
    ZerezTab *tab = tabWidget()->currentTab();
    if (!tab)
        return;
    //: %1 is database name
    setWindowTitle(tr("%1 - TORVEX Quillon Pro").arg(tab->windowTitle()));
    setWindowFilePath(tab->filename());
}

// The message appears in the current tab; without a tab it is dropped.
void MainWindow::notify(const QString &text)
{
    if (ZerezTab *tab = tabWidget()->currentTab())
        tab->notify(text);
}

// Stays silent for an empty text and while the program is quitting, when a message box would hold
// up the shutdown.
void MainWindow::showError(const QString &text)
{
    if (text.isEmpty() || settings()->boolValue(Configuration::quitting))
        return;
    ShellMessages::error(text, tr("Error"));
}

void MainWindow::executeAction(QAction *entry)
{
    Action action = Action::fromVariant(entry->data());
    // By the time triggered arrives, Qt has already flipped a checkable entry, so the value is the
    // new state: 1 for switched on, 0 for switched off. Entries that are not checkable keep the
    // value stored in their data.
    if (entry->isCheckable())
        action.setValue(entry->isChecked() ? 1 : 0);
    handleAction(action);
}

// Keys with a case here are served by the window and return at once, so they work without a tab as
// well. The others fall through to the current tab and are dropped if there is none.
void MainWindow::handleAction(const Action &action)
{
    Services::log()->debug(LogArea::Shortcut, QStringLiteral("execute action %1").arg(action.text()));
    ZerezTabWidget *tabs = tabWidget();
    switch (action.key()) {
    case ActionKey::Quit:
        close();
        return;
    case ActionKey::CloseTab:
        closeTab(tabs->currentIndex());
        return;
    case ActionKey::OpenDatabase:
        onFileOpen();
        return;
    case ActionKey::NewDatabase:
        onNewDatabase();
        return;
    case ActionKey::OpenPlayedGamesDatabase:
        openSpecialDatabase(Paths::PlayedGames);
        return;
    case ActionKey::OpenEngineGamesDatabase:
        openSpecialDatabase(Paths::EngineGames);
        return;
    case ActionKey::OpenWorkbase:
        openSpecialDatabase(Paths::WorkBase);
        return;
    case ActionKey::ToggleFullScreen:
        // The value comes from the check mark, as set in executeAction: ticking the entry sends 1
        // and fills the screen, unticking it sends 0.
        if (action.value() != 0)
            showFullScreen();
        else
            showNormal();
        return;
    case ActionKey::GoToTheNextTab:
        tabs->nextTab();
        return;
    case ActionKey::GoToThePreviousTab:
        tabs->previousTab();
        return;
    case ActionKey::ShowHelpContents:
        openWebPage(QStringLiteral(TQP_HELP_URL));
        return;
    case ActionKey::ReportABug:
        reportProblem();
        return;
    case ActionKey::OpenURL:
        openUrl();
        return;
    case ActionKey::Settings:
        onConfigure();
        return;
    case ActionKey::ShowApplicationLog:
        showLog();
        return;
    case ActionKey::PlayAGame:
    case ActionKey::PlayCurrentPosition:
        selectGameToPlay(action.key() == ActionKey::PlayCurrentPosition ? 1 : 0);
        return;
    case ActionKey::NewEngineMatch:
        onStartEngineMatch();
        return;
    default:
        break;
    }
    ZerezTab *tab = tabs->currentTab();
    if (!tab)
        return;
    // A shortcut typed in a non-modal dialog must not act on the tab behind it.
    QWidget *active = QApplication::activeWindow();
    // A null active window, as when another application has the focus, does not stop the action.
    if (active && active != window())
        return;
    tab->handleAction(action);
}

void MainWindow::toggleActions()
{
    updateWindowTitle();
    ZerezTab *tab = tabWidget()->currentTab();
    // The mode steers everything below: 0 stands for no tab, 1 and 2 are the database modes with 2
    // the live one, 3 is a match and 4 a game in play. In mode 2, for example, the database, game,
    // editing, live and eboard groups are enabled, while setting up a position is not.
    const int m = tab ? tab->mode() : 0;
    const bool t = m_form.entry(QStringLiteral("Show toolbar"))->isChecked();
    const bool database = m == 1 || m == 2;
    m_actions->setGroupEnabled(ActionGroup::Database, database);
    m_actions->setGroupEnabled(ActionGroup::Game, database);
    m_actions->setGroupEnabled(ActionGroup::Editing, database);
    m_actions->setGroupEnabled(ActionGroup::Play, m == 4);
    m_actions->setGroupEnabled(ActionGroup::Live, m == 2);
    m_actions->setGroupEnabled(ActionGroup::Match, m == 3);
    m_actions->setGroupEnabled(ActionGroup::Eboard, m == 1 || m == 2 || m == 4);
    m_actions->setEnabled(ActionKey::PauseGame, m == 3 || m == 4);

    auto entry = [this](const char *text) { return m_form.entry(QString::fromLatin1(text)); };
    entry("&New game...")->setVisible(m == 1 || m == 2 || m == 4);
    entry("Evaluation Explorer")->setVisible(m == 1 || m == 2 || m == 4);
    for (const char *text : {"Tree Explorer", "Insert best move", "Last engine"})
        entry(text)->setVisible(database);
    entry("Match Explorer")->setVisible(m == 3);
    entry("Engine analysis")->setVisible(m == 3 || m == 4);
    entry("&Set up position...")->setEnabled(m != 2);
    m_form.menu(QStringLiteral("menuPaste"))->setEnabled(database);
    m_form.menu(QStringLiteral("menuAdjudicate"))->setEnabled(m == 3);

    m_form.toolBar(QStringLiteral("fileToolbar"))->setVisible(t);
    m_form.toolBar(QStringLiteral("remoteToolbar"))->setVisible(t && m == 2);
    m_form.toolBar(QStringLiteral("databaseToolbar"))->setVisible(t && database);
    m_form.toolBar(QStringLiteral("gameToolbar"))->setVisible(t && database);
    m_form.toolBar(QStringLiteral("playToolbar"))->setVisible(t && m == 4);
    m_form.toolBar(QStringLiteral("matchToolbar"))->setVisible(t && m == 3);
    m_form.toolBar(QStringLiteral("viewToolbar"))->setVisible(t && tab);

    if (tab) {
        // Check marks describe the current tab, so they are read anew from it. setChecked does not
        // emit triggered, so executeAction is not called and the tab receives no action in return.
        for (QAction *guiAction : m_actions->guiActions()->actions())
            if (guiAction->isCheckable())
                guiAction->setChecked(tab->isActionChecked(Action::fromVariant(guiAction->data()).key()));
    }
}

// A tab in the background must not change the shared entries. Its state is not lost, as
// toggleActions reads it when that tab becomes current.
void MainWindow::updateAction(ZerezTab *tab, ActionKey key, bool on)
{
    if (tab != tabWidget()->currentTab())
        return;
    if (QAction *entry = m_actions->guiAction(Action(key, 0)))
        entry->setChecked(on);
}

void MainWindow::updateHistoryMenu()
{
    if (ZerezTab *tab = tabWidget()->currentTab())
        m_historyMenu->updateMenu(tab->history());
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    ZerezTab *tab = tabWidget()->currentTab();
    if (tab && !event->text().isEmpty()) {
        // A typed text that yields a symbol is used up here and goes to the tab as AddSymbol. With
        // NullNag the key takes the normal way through QMainWindow.
        const Nag nag = NagSet::appendKeyboardEntry(event->text());
        if (nag != NullNag) {
            tab->handleAction(Action(ActionKey::AddSymbol, int(nag)));
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

// Takes web addresses and existing files; anything else, such as a session file deleted since, is
// skipped without a message. A single bad path does not stop the rest.
void MainWindow::openDatabases(const QList<QString> &paths)
{
    for (const QString &path : paths) {
        if (path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"))
            || QFileInfo(path).isFile())
            openDatabase(path);
    }
}

void MainWindow::openDatabase(const QString &requested, const QString &target)
{
    // All later comparisons, in the list of open databases and in m_tabOrder, use this canonical
    // form, so two spellings of one path do not open two tabs.
    const QString path = Paths::canonical(requested);
    if (path.isEmpty())
        return;
    DatabaseList *databases = ZerezTab::openDatabases();
    if (auto *tab = dynamic_cast<ZerezTab *>(databases->tab(path))) {
        makeCurrent(tab);
        tab->notify(tr("The database %1 is already open.").arg(tab->database()->name()));
        return;
    }
    if (!m_ready) {
        m_pending.append(path);
        return;
    }
    // The place is reserved before the opening starts. hasTab stays false until createTab fills
    // it, and a failure takes the entry out again.
    m_tabOrder.append(TabOrderEntry {path, false});
    // The window is the parent, which is how the destructor finds handlers still at work. Each of
    // the three outcomes below releases the handler with deleteLater, since it is still sending
    // the signal at that time.
    auto *handler = new OpenHandler(databases, this);
    // Decided when the opening starts and captured by value: one begun before the window is
    // visible does not save the session when it ends.
    const bool noteSession = m_pending.isEmpty() && isVisible();
    connect(handler, &OpenHandler::opened, this, [this, handler, noteSession, path](Database *database) {
        createTab(database, path);
        if (noteSession)
            saveSession();
        handler->deleteLater();
    });
    connect(handler, &OpenHandler::failed, this, [this, handler, path](const QString &message) {
        showError(message);
        for (qsizetype i = 0; i < m_tabOrder.size(); ++i) {
            // Only an entry without a tab may go, as an entry of the same name with hasTab set
            // belongs to a tab that is open.
            if (m_tabOrder[i].filename == path && !m_tabOrder[i].hasTab) {
                m_tabOrder.removeAt(i);
                break;
            }
        }
        handler->deleteLater();
    });
    connect(handler, &OpenHandler::alreadyOpen, this, [this, handler, path] {
        if (auto *tab = dynamic_cast<ZerezTab *>(ZerezTab::openDatabases()->tab(path)))
            makeCurrent(tab);
        handler->deleteLater();
    });
    handler->open(path, Paths::canonical(target));
}

void MainWindow::saveSession()
{
    m_session->save();
}

// Wraps an opened database in the right kind of tab and finds its position from the order of the
// requests. The requested path is needed besides the file name because the two can differ.
void MainWindow::createTab(Database *database, const QString &requested)
{
    // A database that keeps the address of a live source follows it.
    const QString source = database->configuration(Database::ConfigLiveSource).toString();
    DatabaseZerezTab *tab = source.isEmpty() ? new DatabaseZerezTab(database, this)
                                             : new LiveDatabaseZerezTab(database, QUrl(source), this);
    int index = -1;
    const QString name = Paths::canonical(database->filename());
    // A conversion opens another file than the one requested: the entry is found by the
    // request and from now on names the tab's file.
    const QString entry = requested.isEmpty() ? name : requested;
    // placed counts the tabs already present ahead of the entry. With the order A (tab), B
    // (waiting), C (tab), D (waiting), D finishing first gets index 2; if B follows, it gets index
    // 1 and lands between A and C. Without a matching entry the index stays -1.
    for (qsizetype i = 0, placed = 0; i < m_tabOrder.size(); ++i) {
        if (m_tabOrder[i].filename == entry && !m_tabOrder[i].hasTab) {
            m_tabOrder[i].filename = name;
            m_tabOrder[i].hasTab = true;
            index = int(placed);
            break;
        }
        if (m_tabOrder[i].hasTab)
            ++placed;
    }
    addDatabaseTab(tab, index);
}

void MainWindow::addDatabaseTab(DatabaseZerezTab *tab, int index)
{
    addTab(tab, index);
    // From now on openDatabase and openSpecialDatabase find this tab by its path and bring it
    // forward instead of opening the file again. closeTab undoes the registration.
    ZerezTab::openDatabases()->add(tab);
}

void MainWindow::addTab(ZerezTab *tab, int index)
{
    ZerezTabWidget *tabs = tabWidget();
    // A tab already in place is only brought forward; going on would connect its signals a second
    // time.
    if (tabs->indexOf(tab) >= 0) {
        makeCurrent(tab);
        return;
    }
    connect(tab, &ZerezTab::actionChecked, this, &MainWindow::updateAction);
    connect(tab, &ZerezTab::activate, this, [this, tab] { makeCurrent(tab); });
    // A game in play (resumed at start-up) stays in front of the databases the start opens.
    const bool playing = qobject_cast<PlayZerezTab *>(tabs->currentTab()) != nullptr;
    // The current tab was examined before this call, because inserting into an empty tab widget
    // makes the new tab current and a new game would then count as one already in play.
    tabs->insertTab(tab, index);
    if (m_session->bringsToFront(tab, playing))
        makeCurrent(tab);
}

void MainWindow::makeCurrent(ZerezTab *tab)
{
    tabWidget()->setCurrentWidget(tab);
    // The keyboard focus moves into the tab only if nobody holds it or the tab bar does. A user
    // typing in another field keeps the focus there.
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus == tabWidget()->tabBar())
        tab->setFocus();
}

// Both checks come before anything is changed, so a refusal by the tab leaves the order, the list
// of open databases and the session as they were.
void MainWindow::closeTab(int index)
{
    ZerezTabWidget *tabs = tabWidget();
    ZerezTab *tab = tabs->tab(index);
    if (!tab)
        return;
    // The work base stays when it is the only tab, since closing it would just lead to opening it
    // again below.
    if (tabs->count() == 1 && Paths::isSpecialDatabase(Paths::WorkBase, tab->filename()))
        return;
    if (!tab->queryClose(ZerezTab::Closing))
        return;
    // The name is taken while the tab still exists; after closeTab the pointer must not be used.
    const QString name = Paths::canonical(tab->filename());
    for (qsizetype i = 0; i < m_tabOrder.size(); ++i) {
        if (m_tabOrder[i].filename == name) {
            m_tabOrder.removeAt(i);
            break;
        }
    }
    ZerezTab::openDatabases()->remove(tab);
    tabs->closeTab(index);
    // The window is not left without a tab: closing the last one brings up the work base.
    if (tabs->isEmpty())
        openSpecialDatabase(Paths::WorkBase);
    saveSession();
}

// An open tab is brought forward; otherwise the file is made if needed and then takes the ordinary
// way through openDatabase, including the queue before ready().
void MainWindow::openSpecialDatabase(Paths::SpecialType type)
{
    const QString path = Paths::databasePath(type);
    // Open tabs name their files canonically.
    if (auto *tab = dynamic_cast<ZerezTab *>(ZerezTab::openDatabases()->tab(Paths::canonical(path)))) {
        makeCurrent(tab);
        return;
    }
    // Made on first use, with the games of the earlier version's store taken over.
    const SpecialDatabase special(type);
    // The file's presence is the only sign of success looked at here: if it is still absent after
    // the object was built, the user gets an error and no opening is tried.
    if (!QFileInfo::exists(special.path())) {
        showError(tr("Cannot create database %1").arg(path));
        return;
    }
    openDatabase(path);
}

void MainWindow::onNewDatabase()
{
    const QString name = ShellMessages::saveFile(tr("TQP database (*.tqp);;PGN database (*.pgn)"), tr("New database"),
        QStringLiteral("Databases"), Paths::databaseDirectory());
    if (name.isEmpty())
        return;
    // A file that is open in a tab is not replaced under it; the tab comes to the front and the
    // user is told to close it first.
    const int open = tabWidget()->findFilename(name);
    if (open >= 0) {
        tabWidget()->setCurrentIndex(open);
        showError(tr("This database is already open. Close it if you want to replace it with new database."));
        return;
    }
    Database *database = CreateFactory::create(name);
    // Either step can fail: the factory may return null for the name, or create() may not succeed.
    // No tab has taken the database yet, so it is deleted here, which does nothing for a null
    // pointer.
    if (!database || !database->create()) {
        delete database;
        showError(tr("Cannot create database %1").arg(name));
        return;
    }
    addDatabaseTab(new DatabaseZerezTab(database, this), -1);
}

void MainWindow::onFileOpen()
{
    OpenDialog dialog;
    dialog.setDatabaseList(ZerezTab::openDatabases()->filenames());
    // The target goes along with the path because a conversion writes to another file than the one
    // chosen; createTab later matches the tab by the path.
    connect(&dialog, &OpenDialog::opened, this, [this](const QString &path, const QString &target) {
        openDatabase(path, target);
    });
    dialog.exec();
}

// Serves both the drag and the drop, so the cursor promises just what the drop will open.
QStringList MainWindow::supportedFiles(const QList<QUrl> &urls) const
{
    QStringList files;
    for (const QUrl &url : urls)
        if (Extension::isSupported(url))
            files.append(url.toLocalFile());
    return files;
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if ((event->possibleActions() & Qt::CopyAction) && !supportedFiles(event->mimeData()->urls()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QStringList files = supportedFiles(event->mimeData()->urls());
    // Unsupported files in a mixed drop are passed over: of three files with two supported, two
    // are opened and the drop is accepted.
    for (const QString &file : files)
        openDatabase(file);
    if (!files.isEmpty())
        event->acceptProposedAction();
}

// Writes the same three geometry settings that restoreSettings reads, so a key changed in one must
// change in the other. Shortcuts are saved only with an application object.
void MainWindow::saveWindowSettings()
{
    Configuration *c = settings();
    c->setValue(Configuration::geometryMainWindow, saveGeometry());
    c->setValue(Configuration::geometryToolbarEnabled, m_form.entry(QStringLiteral("Show toolbar"))->isChecked());
    c->setValue(Configuration::geometryShowTabBar, m_form.entry(QStringLiteral("Always show tab bar"))->isChecked());
    if (ZerezApplication *application = ZerezApplication::instance())
        application->shortcuts()->save();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (EboardDiscovery *boards = EboardDiscovery::instance())
        boards->setReceiver(nullptr);
    // quit() may refuse, and ignoring the event then keeps the window open.
    if (!quit()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool MainWindow::event(QEvent *event)
{
    // Swallows status tips while the status bar shows progress; moving the mouse over a menu would
    // otherwise write over it.
    if (event->type() == QEvent::StatusTip && m_form.statusBar && m_form.statusBar->inProgress())
        return true;
    if (event->type() == QEvent::WindowActivate) {
        // A modal dialog blocks the window, so on activation it is raised above it, where the user
        // can answer it. Without one, the focus goes back to the widget the current tab names as
        // its focus proxy.
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            dialog->raise();
            dialog->activateWindow();
        } else if (ZerezTab *tab = tabWidget()->currentTab()) {
            if (QWidget *proxy = tab->focusProxy())
                proxy->setFocus();
        }
    }
    if (Screen::isMoveScreenEvent(event))
        Screen::fit(this, QSize(-1, -1));
    return QMainWindow::event(event);
}

void MainWindow::changeEvent(QEvent *event)
{
    // The window system can change the state without the menu entry, so the check mark follows the
    // window. Setting it does not emit triggered and so starts no new change.
    if (event->type() == QEvent::WindowStateChange)
        m_form.entry(QStringLiteral("Full screen mode"))->setChecked(isFullScreen());
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ThemeChange) {
        // Acts only when the system's dark setting differs from the one in use, since applying
        // colours can itself raise a palette change. The zero timer puts the work off until this
        // event has been handled.
        if (Palette::isSystemDark() != Palette::isDark())
            QTimer::singleShot(0, this, &MainWindow::reconfigure);
    }
    QMainWindow::changeEvent(event);
}

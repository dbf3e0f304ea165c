// The application's main window: menus, toolbars and the tab widget; routing of every
// action to the window itself or the current tab; opening databases into tabs in request order.
#pragma once

#include "mainwindowform.h"

#include <action.h>
#include <paths.h>

#include <QMainWindow>

#include <functional>
#include <memory>

class ActionManager;
class Database;
class DatabaseZerezTab;
class EditMenu;
class GameHistoryMenu;
class StatusIcon;
class WindowSession;
class ZerezTab;
class ZerezTabWidget;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow();
    ~MainWindow() override;

    // How long quitting waits for running work to end (tests shorten it), and what it does
    // when work is still running then: by default the process ends at once (tests record it).
    static void setQuitWaitLimit(int milliseconds) { s_quitWaitLimit = milliseconds; }
    static void setLeaveWithWorkRunning(std::function<void()> leave);

    ZerezTabWidget *tabWidget() const { return m_form.tabWidget; }
    ActionManager *actionManager() const { return m_actions; }
    const MainWindowForm &form() const { return m_form; }
    GameHistoryMenu *historyMenu() const { return m_historyMenu; }
    EditMenu *editMenu() const { return m_editMenu; }
    StatusIcon *loadIcon() const { return m_loadIcon; }
    bool isReady() const { return m_ready; }
    QStringList pendingQueue() const { return m_pending; }

    void restoreSettings();
    void setupActions();
    void configure();
    void reconfigure();
    void updateWindowTitle();
    // Shows the high-load icon while the engines claim more than the machine offers.
    void loadStatusChanged(bool overloaded);
    // The e-board entry while a board is detected; a detected board goes back to its last tab.
    void updateEboardStatus();
    void notify(const QString &text);
    void setLocked(bool locked);
    void showError(const QString &text);

    void executeAction(QAction *entry);
    void handleAction(const Action &action);
    void toggleActions();
    void updateAction(ZerezTab *tab, ActionKey key, bool on);
    void updateHistoryMenu();

    void openDatabases(const QList<QString> &paths);
    void openDatabase(const QString &path, const QString &target = QString());
    // A tab over a database opened for the request of a file (the converted copy of a
    // converted file), at the request's place in the tab order.
    void createTab(Database *database, const QString &requested = QString());
    // The open databases with their tab settings, for the next start.
    void saveSession();
    void addTab(ZerezTab *tab, int index);
    void addDatabaseTab(DatabaseZerezTab *tab, int index);
    void closeTab(int index);
    void openSpecialDatabase(Paths::SpecialType type);
    // A new game against an engine from the new-game dialog: 0 a new game, 1 from the current position.
    void selectGameToPlay(int from);
    // The game left unfinished at the last quit, when there is one.
    void resumeGame();
    void onNewDatabase();
    void onFileOpen();
    void onConfigure();
    // Runs the match set-up dialog and opens a match tab for an accepted set-up.
    void onStartEngineMatch();
    void onHelpAbout();
    void showLog();
    void reportProblem();
    void openUrl();
    // The tabs and their databases as the log and problem-report dialogs show them.
    QString runtimeInformation() const;
    // The orderly end: asks every tab, saves the session and closes everything; false when a
    // tab refused (mainwindowsession.cpp).
    bool quit();
    bool queryQuit();
    // The session between runs, the crash notice and the settings migrations.
    WindowSession *session() const { return m_session.get(); }
    // Opens one of the maker's web pages in the system browser.
    void openWebPage(const QString &address, const QString &fragment = QString());

public slots:
    void ready();

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct TabOrderEntry
    {
        QString filename;
        bool hasTab = false;
    };

    void makeCurrent(ZerezTab *tab);
    // The engines of the Analysis Explorer menu and their shortcuts, from the engine list.
    void configureAnalysisMenu();
    void showExtraMenuItems();
    void saveWindowSettings();
    // Asks every running operation to stop and waits, processing events, within the quit
    // wait limit; the closed tabs are deleted once their operations have ended. False when
    // work still runs at the limit.
    bool endRunningWork();
    QStringList supportedFiles(const QList<QUrl> &urls) const;

    MainWindowForm m_form;
    std::unique_ptr<WindowSession> m_session;
    ActionManager *m_actions;
    GameHistoryMenu *m_historyMenu;
    EditMenu *m_editMenu = nullptr;
    StatusIcon *m_loadIcon = nullptr;
    QStringList m_pending;
    QList<TabOrderEntry> m_tabOrder;
    bool m_ready = false;
    bool m_quitting = false;
    static int s_loginDelay;
    static int s_quitWaitLimit;
};

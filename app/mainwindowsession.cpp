// The main window's bookkeeping between runs: the open databases for the next start, the
// orderly quit, the notice of a run that did not end cleanly, and settings adapted after an
// upgrade or a moved document folder.
#include "mainwindow.h"

#include "databasezereztab.h"
#include "shellmessages.h"
#include "zereztabwidget.h"

#include <analysiscache.h>
#include <configuration.h>
#include <eboarddiscovery.h>
#include <enginedata.h>
#include <enginelist.h>
#include <indexfile.h>
#include <log.h>
#include <networkmanager.h>
#include <onlineserver.h>
#include <paths.h>
#include <progressmanager.h>
#include <progressoperation.h>
#include <services.h>
#include <sessions.h>
#include <version.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThreadPool>

#include <cstdlib>

namespace {

Configuration *settings()
{
    return Services::configuration();
}

std::function<void()> &leaveWithWorkRunning()
{
    static std::function<void()> leave = [] { std::_Exit(EXIT_SUCCESS); };
    return leave;
}

} // namespace

int MainWindow::s_quitWaitLimit = 30000;

void MainWindow::setLeaveWithWorkRunning(std::function<void()> leave)
{
    leaveWithWorkRunning() = leave ? std::move(leave) : [] { std::_Exit(EXIT_SUCCESS); };
}

void MainWindow::saveSession()
{
    ZerezTabWidget *tabs = tabWidget();
    QStringList session;
    for (int i = 0; i < tabs->count(); ++i) {
        const QString file = tabs->tab(i)->filename();
        if (!file.isEmpty() && !Paths::isSpecialDatabase(Paths::WorkBase, file))
            session.append(file);
    }
    settings()->setValue(Configuration::recentSession, session);
    ZerezTab *current = tabs->currentTab();
    settings()->setValue(Configuration::recentCurrentFile, current ? current->filename() : QString());
    settings()->saveSettings();
}

bool MainWindow::queryQuit()
{
    ZerezTabWidget *tabs = tabWidget();
    for (int i = 0; i < tabs->count(); ++i)
        if (!tabs->tab(i)->queryClose(ZerezTab::Quitting))
            return false;
    return true;
}

bool MainWindow::quit()
{
    if (m_quitting)
        return true;
    if (!queryQuit())
        return false;
    m_quitting = true;
    settings()->setValue(Configuration::quitting, true);
    saveWindowSettings();
    if (NetworkManager *network = Services::network())
        network->cancelAll();
    if (OnlineServer *server = OnlineServer::service())
        server->logout();
    saveSession();
    hide();
    if (EboardDiscovery *boards = EboardDiscovery::instance())
        boards->disconnectEboard();
    ZerezTabWidget *tabs = tabWidget();
    for (int i = tabs->count() - 1; i >= 0; --i)
        tabs->closeTab(i);
    if (!endRunningWork()) {
        // Deleting what that work still uses could crash or tear a file: the process goes
        // without it. What is stored stays sound: every write of a database is a transaction
        // that the next opening completes or rolls back; the clean-ups wait for the next quit.
        Services::log()->warning(LogArea::Progress,
            QStringLiteral("Quitting with work still running after %1 s").arg(s_quitWaitLimit / 1000));
        settings()->setValue(Configuration::recentQuitDate, QDateTime::currentDateTime());
        settings()->saveSettings();
        leaveWithWorkRunning()();
        QCoreApplication::quit();
        return true;
    }
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible())
            window->close();
    runPeriodicCleanups();
    settings()->setValue(Configuration::recentQuitDate, QDateTime::currentDateTime());
    settings()->saveSettings();
    // The services go after the event loop has ended and the window is gone (main), so that
    // nothing still running reaches a deleted service.
    QCoreApplication::quit();
    return true;
}

bool MainWindow::endRunningWork()
{
    QElapsedTimer waited;
    waited.start();
    // A closed tab is deleted only after its database's operations have ended: deleting it
    // waits for them.
    if (!ProgressOperation::manager()->waitForAll(s_quitWaitLimit))
        return false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Work that is not a registered operation (a copy, a search) may still hold services.
    while (!QThreadPool::globalInstance()->waitForDone(50)) {
        if (waited.elapsed() >= s_quitWaitLimit)
            return false;
        QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

void MainWindow::runPeriodicCleanups()
{
    if (PeriodicRun(Configuration::recentIndexCleanup, 7))
        IndexFile::removeStaleFiles();
    Paths::cleanAutoconvertedFiles(settings()->list(Configuration::recentSession));
    if (PeriodicRun(Configuration::recentHistoryCleanup, 11))
        Sessions().cleanup();
    if (PeriodicRun(Configuration::recentEngineCacheCleanup, 17))
        if (AnalysisCache *cache = Services::analysisCache())
            cache->clearExcept(EngineList::installedEngines());
}

void MainWindow::checkForCrash()
{
    const QDateTime started = settings()->value(Configuration::recentStartDate).toDateTime();
    const QDateTime quit = settings()->value(Configuration::recentQuitDate).toDateTime();
    // A missing date is earlier than any stored one.
    const bool crashed = started.isValid() && (!quit.isValid() || started > quit);
    if (crashed
        && ShellMessages::question(tr("TORVEX Quillon Pro was terminated last time.\nIf you suspect this is a bug, "
                                      "please describe what happened."),
            tr("Report a bug"), tr("Ignore"), tr("Question")))
        handleAction(Action(ActionKey::ReportABug));
    settings()->setValue(Configuration::recentStartDate, QDateTime::currentDateTime());
    // Written at once: a run killed early must still leave its start behind.
    settings()->saveSettings();
}

void MainWindow::migrateSettings(int lastVersion)
{
    const QString cache = Paths::cacheDirectory();
    if (lastVersion <= 202999)
        QFile::remove(QDir(cache).filePath(QStringLiteral("analysis.cache")));
    if (lastVersion <= 204020) {
        QFile::remove(QDir(cache).filePath(QStringLiteral("engine.cache")));
        settings()->setValue(Configuration::gamePlayZerez960, settings()->intValue(Configuration::gamePlayZerez960) - 1);
    }
}

void MainWindow::migrateDocumentRoot()
{
    const QString oldRoot = Paths::oldDocumentRoot();
    const QString newRoot = Paths::documentRoot();
    EngineList engines;
    engines.restore(EngineList::settingsGroup);
    for (EngineData &engine : engines) {
        const QString moved = Paths::movedFilename(oldRoot, newRoot, engine.executable());
        if (!moved.isEmpty()) {
            engine.setExecutable(moved);
            engine.save();
        }
    }
    Sessions sessions;
    for (const QString &file : sessions.filenames()) {
        const QString moved = Paths::movedFilename(oldRoot, newRoot, file);
        if (!moved.isEmpty())
            sessions.updateFilename(file, moved);
    }
    QStringList recent = settings()->list(Configuration::recentFileList);
    bool changed = false;
    for (QString &entry : recent) {
        QStringList fields = entry.split(QLatin1Char(';'));
        const QString moved = Paths::movedFilename(oldRoot, newRoot, fields.first());
        if (moved.isEmpty())
            continue;
        fields[0] = moved;
        entry = fields.join(QLatin1Char(';'));
        changed = true;
    }
    if (changed) {
        settings()->setValue(Configuration::recentFileList, recent);
        settings()->recentFiles().restoreSettings(recent);
    }
}

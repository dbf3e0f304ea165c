// The main window's orderly quit: every tab asked, the session saved, the tabs closed, running
// work waited for within a limit.
#include "mainwindow.h"

#include "windowsession.h"
#include "zereztabwidget.h"

#include <configuration.h>
#include <eboarddiscovery.h>
#include <log.h>
#include <networkmanager.h>
#include <onlineserver.h>
#include <progressmanager.h>
#include <progressoperation.h>
#include <services.h>
#include <zereztab.h>

#include <QApplication>
#include <QElapsedTimer>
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
        m_session->noteQuit(false);
        leaveWithWorkRunning()();
        QCoreApplication::quit();
        return true;
    }
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible())
            window->close();
    m_session->noteQuit(true);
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

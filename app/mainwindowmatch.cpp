// The main window's part in engine matches: the set-up dialog leading to a match tab.
#include "mainwindow.h"

#include "matchdialog.h"
#include "matchzereztab.h"
#include "zereztabwidget.h"

void MainWindow::onStartEngineMatch()
{
    MatchDialog dialog(ZerezTab::openDatabases(), this);
    ZerezTab *current = tabWidget()->currentTab();
    if (current)
        dialog.setGame(&current->game());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const Match match = dialog.match();
    auto *tab = new MatchZerezTab(this);
    addTab(tab, -1);
    tab->startMatch(match);
}

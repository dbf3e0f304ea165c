// The main window's part in games against an engine: the new-game dialog leading to a play
// tab, and the resumption of a game left unfinished at the last quit.
#include "mainwindow.h"

#include "playdialog.h"
#include "playzereztab.h"
#include "zereztabwidget.h"

#include <configuration.h>
#include <enginelist.h>
#include <pgnimport.h>
#include <services.h>

#include <QStatusBar>

void MainWindow::selectGameToPlay(int from)
{
    // One game against the computer at a time: the running one is brought forward.
    for (int i = 0; i < tabWidget()->count(); ++i) {
        if (auto *playing = qobject_cast<PlayZerezTab *>(tabWidget()->tab(i))) {
            tabWidget()->setCurrentWidget(playing);
            playing->notify(tr("You are already playing a game"));
            return;
        }
    }
    PlayDialog dialog(this);
    ZerezTab *current = tabWidget()->currentTab();
    dialog.setGame(current ? current->game() : Game());
    if (from == 1)
        dialog.startFromCurrent();
    if (dialog.exec() != QDialog::Accepted)
        return;
    auto *tab = new PlayZerezTab(this);
    if (!tab->start(dialog.game(), dialog.engineData())) {
        delete tab;
        return;
    }
    addTab(tab, -1);
}

void MainWindow::resumeGame()
{
    AbstractConfiguration *settings = Services::configuration();
    const QString text = settings->textValue(Configuration::gamePlayGame);
    if (text.isEmpty())
        return;
    Game game;
    PgnImport reader;
    // A stored text that does not read as a game is dropped without a word.
    if (!reader.parseGame(&game, text) || game.tag(QStringLiteral("White")).isEmpty()) {
        settings->setValue(Configuration::gamePlayGame, QString());
        return;
    }
    EngineList engines;
    engines.restore(EngineList::settingsGroup);
    if (engines.isEmpty()) {
        // The game stays stored for a start with an engine.
        statusBar()->showMessage(tr("No engine is configured: the unfinished game waits for one."));
        return;
    }
    auto *tab = new PlayZerezTab(this);
    if (!tab->start(game)) {
        delete tab;
        return;
    }
    addTab(tab, -1);
}

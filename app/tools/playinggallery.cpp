/*
 * Drives the match set-up dialog and a short game against stockfish, and saves a picture at each
 * stage through the GalleryRoot. showPlaying looks for stockfish first and stops with a recorded
 * failure when it is not valid, since both parts need it. The same engine data then goes to the
 * dialog part, which stores an engine list in the settings, and to the game part, which plays two
 * moves and resigns. Both wait by running the event loop, because engine replies, animations and
 * painting arrive through it.
 */
#include "playinggallery.h"

#include "galleryroot.h"

#include <matchdialog.h>
#include <playzereztab.h>

#include <configuration.h>
#include <enginecombobox.h>
#include <enginelist.h>
#include <gameboardview.h>
#include <services.h>

#include <QCheckBox>
#include <QComboBox>
#include <QMainWindow>
#include <QTabWidget>
#include <QTest>

namespace {

void matchDialog(GalleryRoot &root, Database *database, const EngineData &stockfish)
{
    EngineData ours;
    ours.detectEngine(root.binDir() + QStringLiteral("/DeepTorvex15.4-engine"));
    EngineList engines;
    // Stockfish was checked by the caller and comes first, so it is at index 0. The second engine
    // is left out when it was not detected.
    for (const EngineData &engine : {stockfish, ours})
        if (engine.isValid())
            engines << engine;
    // Stored before the dialog is built, as the dialog itself is handed no engine list.
    engines.save(EngineList::settingsGroup);
    MatchDialog dialog(nullptr);
    dialog.addDatabase(database, true);
    dialog.engineCombo(White)->comboBox()->setCurrentIndex(0);
    dialog.engineCombo(Black)->comboBox()->setCurrentIndex(1);
    dialog.eloCheck(White)->setChecked(true);
    // Looked up by its data value, so the order of the entries in the box does not matter.
    dialog.positionCombo()->setCurrentIndex(dialog.positionCombo()->findData(MatchDialog::Subsequent));
    dialog.show();
    dialog.positionChanged();
    QTest::qWait(200);
    root.save(&dialog, QStringLiteral("matchdialog-basic"));
    dialog.tabWidget()->setCurrentIndex(1);
    QTest::qWait(200);
    root.save(&dialog, QStringLiteral("matchdialog-advanced"));
}

// Two moves of the user against stockfish, then the resignation, whose result the tab says.
void resignedGame(GalleryRoot &root, const EngineData &stockfish)
{
    // The tags set up the game: the user has White and so moves first.
    Game game;
    game.setTag(QStringLiteral("White"), QStringLiteral("Tester"));
    game.setTag(QStringLiteral("Black"), stockfish.label());
    game.setTag(QStringLiteral("Human"), QStringLiteral("White"));
    game.setTag(QStringLiteral("TimeControl"), QStringLiteral("60+1"));
    game.setTag(QStringLiteral("WhiteElo"), QStringLiteral("1600"));
    game.setTag(QStringLiteral("BlackElo"), QStringLiteral("1350"));
    // No book: the book answers through the helper, which the gallery does not run.
    Services::configuration()->setValue(Configuration::gamePlayBook, QString());
    // In a window as in the program: the tab's notices show over it.
    QMainWindow window;
    // setCentralWidget gives the tab to the window, which deletes it on every way out of this
    // function.
    auto *tab = new PlayZerezTab;
    window.setCentralWidget(tab);
    window.resize(1000, 640);
    window.show();
    if (!tab->start(game, stockfish)) {
        root.fail(QStringLiteral("stockfish does not run"));
        return;
    }
    PlayController *play = tab->controller();
    for (const QString &san : {QStringLiteral("e4"), QStringLiteral("d4")}) {
        // Counted before the move, as the base for the check below.
        const int plies = tab->game().plyCount();
        // The move is sent only on the user's turn and with the board at rest, so that it does not
        // meet the animation of the reply before it.
        if (!QTest::qWaitFor([&] { return play->isPlayerToMove() && !tab->boardView()->isAnimated(); }, 30000)) {
            root.fail(QStringLiteral("stockfish does not move"));
            return;
        }
        const Move move = tab->game().position().parseMove(san);
        // An illegal move is skipped and not counted as a failure; the game is then resigned with
        // fewer moves.
        if (!move.isLegal())
            continue;
        tab->handleAction(Action(ActionKey::MoveWasUpdated, move.toInt()));
        // Two more plies are the user's move and the reply: 0 becomes 2 after e4, and 2 becomes 4
        // after d4.
        if (!QTest::qWaitFor([&] { return tab->game().plyCount() == plies + 2 && !tab->boardView()->isAnimated(); }, 30000)) {
            root.fail(QStringLiteral("stockfish does not answer"));
            return;
        }
    }
    // The loop has waited for the last reply, so the user resigns on their own turn.
    tab->handleAction(Action(ActionKey::Resign));
    QTest::qWait(300);
    root.save(&window, QStringLiteral("playtab-resigned"));
}

} // namespace

void showPlaying(GalleryRoot &root, Database *database)
{
    EngineData stockfish;
    stockfish.detectEngine(QStringLiteral("/usr/games/stockfish"));
    if (!stockfish.isValid()) {
        root.fail(QStringLiteral("stockfish is not installed"));
        return;
    }
    matchDialog(root, database, stockfish);
    resignedGame(root, stockfish);
}

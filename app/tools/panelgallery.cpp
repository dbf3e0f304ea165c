/*
 * Builds each panel or dialog from fixed sample data, shows it, and has the gallery root save its
 * picture under a fixed name. The functions run one after another and share only the root and the
 * program's settings, where some leave an engine list, recent files or a book name for the widget
 * they make next. Content that arrives late is awaited with a time limit while the event loop
 * runs. A wait that runs out is reported to the root, and the picture is still taken, so one bad
 * panel does not stop the rest.
 */
#include "panelgallery.h"

#include "galleryroot.h"

#include <databasezereztab.h>
#include <evaluationexplorer.h>
#include <gamesetdialog.h>
#include <opendialog.h>
#include <treeexplorer.h>

#include <analysisbrowser.h>
#include <analysisexplorer.h>
#include <bookexplorer.h>
#include <duplicateexplorer.h>
#include <engineexplorer.h>
#include <explorerfactory.h>
#include <gameviewexplorer.h>
#include <puzzleexplorer.h>
#include <titlebar.h>

#include <configuration.h>
#include <ctgwriter.h>
#include <database.h>
#include <databaselist.h>
#include <duplicatesearch.h>
#include <enginedata.h>
#include <enginelist.h>
#include <gameboardview.h>
#include <movedatatablemodel.h>
#include <openingtree.h>
#include <pgnimport.h>
#include <recentfiles.h>
#include <services.h>

#include <QFile>
#include <QTest>

#include <memory>

namespace {

// White is to move here, so every pv given with this board has to begin with a White move.
Board startBoard()
{
    return Board(QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
}

// Reads an info string in the form a UCI engine prints; the board is the position from which its
// pv is played.
Analysis line(const Board &board, const QString &info)
{
    Analysis analysis;
    analysis.fromString(info, board);
    return analysis;
}

// A panel on its own, out of its tab's splitter, so that it takes the size given.
void saveAlone(GalleryRoot &root, QWidget *panel, int width, int height, const QString &name)
{
    // Without a parent the panel is a window of its own and nobody deletes it, so the callers hold
    // it in a unique_ptr.
    panel->setParent(nullptr);
    // The panel is shown 40 pixels too narrow and then widened, for example from 520 to 560, so
    // that it goes through a real change of width while visible.
    panel->resize(width - 40, height);
    panel->show();
    panel->resize(width, height);
    QTest::qWait(100);
    root.save(panel, name);
}

void notation(GalleryRoot &root)
{
    // The sample mixes what the notation has to tell apart: comments, a symbol, a variation with
    // its own comment, and an event name with angle brackets, which must not be taken for HTML.
    const QString pgn = QStringLiteral(
        "[White \"Anna\"]\n[Black \"Bert\"]\n[Event \"Club <Cup>\"]\n[Result \"1-0\"]\n\n"
        "1. e4 {King's pawn} e5 2. Nf3 $1 (2. f4 exf4 {gambit} 3. Nf3) 2... Nc6 {develops} 3. Bb5 a6 4. Ba4 {pin} Nf6 "
        "5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 Nb8 10. d4 Nbd7 11. Nbd2 Bb7 12. Bc2 Re8 13. Nf1 Bf8 1-0\n");
    Game game;
    PgnImport().parseGame(&game, pgn);
    game.goToStart();
    // Five plies on, the current move is 3. Bb5, in the middle of the main line.
    game.forward(5);
    game.setModified(true);
    GalleryTab tab;
    tab.setGame(game);
    tab.resize(900, 700);
    tab.show();
    GameViewExplorer *panel = tab.gameView();
    panel->resize(420, 360);
    panel->configure();
    panel->updateGame();
    QTest::qWait(100);
    root.save(panel, QStringLiteral("notation"));
}

void engines(GalleryRoot &root)
{
    GalleryTab tab;
    tab.updateBoard();
    auto *panel = qobject_cast<EngineExplorer *>(tab.factory()->create(ExplorerType::Engine, QString()));
    // The depth fills %1 and the moves %2; score, time and nodes are the same for both engines, so
    // their lines differ only in depth and moves.
    const auto analysis = [](const QString &moves, int depth) {
        return line(startBoard(), QStringLiteral("info depth %1 score cp 20 time 1000 nodes 5000 pv %2").arg(depth).arg(moves));
    };
    panel->setEngineName(0, QStringLiteral("Stockfish 15.1"));
    panel->setEngineName(1, QStringLiteral("DeepTorvex 15.4"));
    panel->setAnalysis(0, analysis(QStringLiteral("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6"), 18));
    panel->setAnalysis(1, analysis(QStringLiteral("d2d4 d7d5 c2c4 e7e6"), 16));
    // Declared after the tab, so the panel is deleted before the tab it was made for.
    std::unique_ptr<QWidget> alone(panel);
    saveAlone(root, panel, 560, panel->sizeHint().height(), QStringLiteral("engines"));
}

void analysisLines(GalleryRoot &root)
{
    AnalysisBrowser browser;
    browser.setPosition(startBoard());
    browser.configure();
    browser.setLines(3);
    browser.setMode(StandardViewAndStatistics);
    browser.setMessage(QStringLiteral("Loading stockfish (Stockfish 15.1)..."), 1);
    browser.addAnalysis(line(startBoard(), QStringLiteral("info depth 22 multipv 1 score cp 31 time 2000 pv e2e4 e7e5 g1f3 b8c6 f1b5")));
    browser.addAnalysis(line(startBoard(), QStringLiteral("info depth 22 multipv 2 score cp 25 time 2000 pv d2d4 d7d5 c2c4 e7e6")));
    browser.addAnalysis(line(startBoard(), QStringLiteral("info depth 22 multipv 3 score cp -5 time 2000 pv a2a3 e7e5")));
    browser.addStatistics(QStringLiteral("Nodes: 12.1 M, 1.2 Mn/s"));
    // Added lines are not shown at once; the picture has to wait until the browser has no update
    // pending.
    if (!QTest::qWaitFor([&browser] { return !browser.isUpdatePending(); }, 5000))
        root.fail(QStringLiteral("the analysis lines are not shown"));
    browser.resize(600, browser.heightForLines(5));
    browser.show();
    QTest::qWait(100);
    root.save(&browser, QStringLiteral("analysis-lines"));
}

void duplicates(GalleryRoot &root)
{
    const Game game = GalleryRoot::game(QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("e4 e5 Nf3 Nc6 Bb5"));
    const Game other = GalleryRoot::game(QStringLiteral("Cleo"), QStringLiteral("Dan"), QStringLiteral("d4 d5 c4"));
    const Game lone = GalleryRoot::game(QStringLiteral("Eve"), QStringLiteral("Finn"), QStringLiteral("c4 e5"));
    // Games 1 and 2 are equal, and so are 4 and 5; game 3 has no partner and should appear in no
    // pair.
    std::unique_ptr<Database> database(root.database(QStringLiteral("dups.tqp"), {game, game, lone, other, other}));
    if (!database)
        return;
    GalleryTab tab(database.get());
    const DuplicateList pairs = HeaderDuplicate::candidates(database.get(), nullptr, DuplicateList(database.get()));
    if (pairs.isEmpty()) {
        root.fail(QStringLiteral("no duplicate pairs"));
        return;
    }
    auto *panel = new DuplicateExplorer(&tab, pairs);
    // Locals go in reverse order: first the panel, then the tab, then the database that both refer
    // to.
    std::unique_ptr<QWidget> alone(panel);
    panel->setCurrentGame(pairs.first().duplicate);
    saveAlone(root, panel, 560, 360, QStringLiteral("duplicates"));
}

void guess(GalleryRoot &root)
{
    std::unique_ptr<Database> database(root.database(QStringLiteral("train.tqp"), {}));
    if (!database)
        return;
    GalleryTab tab(database.get());
    // Ten plies: White guesses five moves.
    tab.game() = GalleryRoot::game(QStringLiteral("W"), QStringLiteral("B"), QStringLiteral("e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7"));
    tab.updateBoard();
    auto *panel = qobject_cast<PuzzleExplorer *>(tab.factory()->create(ExplorerType::Puzzle, QString()));
    panel->setParent(&tab);
    // Emitting the signal stands in for a move on the board. Each guess is parsed in the position
    // the game has reached by then: d4 is not the game's first move, e4 is, and Nf3 is White's
    // move after 1.e4 e5.
    for (const QString &san : {QStringLiteral("d4"), QStringLiteral("e4"), QStringLiteral("Nf3")})
        emit tab.moveMade(tab.game().position().parseMove(san));
    std::unique_ptr<QWidget> alone(panel);
    saveAlone(root, panel, 480, panel->sizeHint().height(), QStringLiteral("guess"));
}

// Stockfish's lines in the Analysis Explorer as they come in, two lines from depth 14 on.
void analysisExplorer(GalleryRoot &root)
{
    EngineData stockfish;
    stockfish.detectEngine(QStringLiteral("/usr/games/stockfish"));
    if (!stockfish.isValid()) {
        root.fail(QStringLiteral("stockfish is not installed"));
        return;
    }
    EngineList list;
    list << stockfish;
    // Saved before the explorer is made, because its settings string names the engine only by a
    // number, engine=0.
    list.save(EngineList::settingsGroup);
    GalleryTab tab;
    tab.game() = GalleryRoot::game(QStringLiteral("W"), QStringLiteral("B"), QStringLiteral("e4 e5 Nf3 Nc6"));
    tab.game().goToEnd();
    tab.updateBoard();
    auto *panel = new AnalysisExplorer(&tab, QStringLiteral("engine=0;autostart=1"));
    std::unique_ptr<QWidget> alone(panel);
    // Done here rather than by saveAlone, since the panel must stay visible while the engine works
    // and is saved only at the end.
    panel->setParent(nullptr);
    panel->resize(520, 160);
    panel->show();
    // Waits up to 30 seconds until the analysis runs, has the depth, and the browser's HTML holds
    // a link of the last line wanted: for two lines it looks for "pv:2.".
    const auto analysing = [panel](int lines, int depth) {
        return QTest::qWaitFor([panel, lines, depth] {
            return panel->isAnalysisOn() && panel->browser()->lastAnalysis().depth() >= depth
                && panel->browser()->toHtml().contains(QStringLiteral("pv:%1.").arg(lines));
        }, 30000);
    };
    // A shallow single line first shows that the engine answers at all, so a failure here is told
    // apart from one with two lines.
    if (!analysing(1, 4))
        root.fail(QStringLiteral("stockfish does not analyse"));
    panel->titleBar()->setCurrentMenuItem(IconLines, 2);
    if (!analysing(2, 14))
        root.fail(QStringLiteral("stockfish gives no two lines at depth 14"));
    // Only the width changes, from 520 to 560; the height is whatever the panel has by now.
    panel->resize(560, panel->height());
    QTest::qWait(400);
    root.save(panel, QStringLiteral("analysis-explorer"));
}

// The open dialog over the recent files.
void openDialog(GalleryRoot &root)
{
    // Files of these sizes, known to the recent-files list.
    const struct
    {
        const char *name;
        qint64 size;
    } known[] = {{"Candidates 2024.pgn", 2500000}, {"My games.tqp", 40000}, {"Openings.cbh", 900}};
    // Each file is filled with blanks up to its size; only name and size matter, as nothing here
    // opens it as a database.
    for (const auto &k : known) {
        QFile file(root.path(QString::fromUtf8(k.name)));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(k.size, ' '));
        Services::configuration()->recentFiles().addFilename(file.fileName(), 1);
    }
    OpenDialog dialog;
    dialog.setDatabaseList({});
    dialog.show();
    QTest::qWait(200);
    root.save(&dialog, QStringLiteral("opendialog"));
}

// The move-table panels (opening tree, book, evaluation graph) of a database tab, and the browse
// dialog over the games of the tree's position.
void moveTables(GalleryRoot &root)
{
    // Forty games over eight lines play each line five times. Five of the lines begin e4 e5, so 25
    // games reach that position: 15 go on with Nf3, 5 with Bc4 and 5 with Nc3.
    const QStringList lines = {QStringLiteral("e4 e5 Nf3 Nc6 Bb5 a6"), QStringLiteral("e4 e5 Nf3 Nf6 Nxe5 d6"),
        QStringLiteral("e4 e5 Bc4 Nf6 d3"), QStringLiteral("e4 e5 Nc3 Nf6 f4"), QStringLiteral("e4 c5 Nf3 d6 d4"),
        QStringLiteral("e4 e6 d4 d5"), QStringLiteral("d4 d5 c4 e6"), QStringLiteral("e4 e5 Nf3 Nc6 Bc4 Bc5")};
    QList<Game> games;
    for (int i = 0; i < 40; ++i) {
        Game game = GalleryRoot::game(QStringLiteral("White %1").arg(i), QStringLiteral("Black %1").arg(i), lines.at(i % lines.size()));
        game.setTag(QStringLiteral("WhiteElo"), QString::number(2200 + 13 * i));
        game.setTag(QStringLiteral("BlackElo"), QString::number(2300 + 7 * i));
        game.setTag(QStringLiteral("Date"), QStringLiteral("%1.03.01").arg(1995 + i % 30));
        // The results cycle through the values 1 to 3. As 3 does not divide the 8 lines, the five
        // games of each line still get all three results.
        game.setResult(Result(1 + i % 3));
        games << game;
    }
    Database *database = root.database(QStringLiteral("club.tqp"), games);
    if (!database)
        return;
    auto *tab = new DatabaseZerezTab(database);
    ZerezTab::openDatabases()->add(tab);
    // The panels are made only after this wait, so that the index is there when they look for the
    // position.
    if (!QTest::qWaitFor([tab] { return tab->database()->isIndexAvailable(); }, 30000))
        root.fail(QStringLiteral("the search index is not made"));

    // A CTG book answering after 1.e4 e5.
    CtgWriter writer;
    writer.setGameCount(500);
    CtgWriter::Statistics statistics;
    // The three counts add up to 100 games, and every position written below gets the same ones.
    statistics.wins = 40;
    statistics.losses = 30;
    statistics.draws = 30;
    const Board start = startBoard();
    const Board afterE4 = start.after(start.parseMove(QStringLiteral("e4")));
    const Board afterE5 = afterE4.after(afterE4.parseMove(QStringLiteral("e5")));
    writer.addPosition(afterE5, {afterE5.parseMove(QStringLiteral("Nf3")), afterE5.parseMove(QStringLiteral("Bc4")),
        afterE5.parseMove(QStringLiteral("Nc3"))}, statistics);
    // The positions after the three moves are written too, with statistics but no moves, so the
    // book ends one ply after 1.e4 e5.
    for (const QString &san : {QStringLiteral("Nf3"), QStringLiteral("Bc4"), QStringLiteral("Nc3")})
        writer.addPosition(afterE5.after(afterE5.parseMove(san)), {}, statistics);
    const QString book = root.path(QStringLiteral("main.ctg"));
    if (!writer.write(book))
        root.fail(QStringLiteral("cannot write %1").arg(book));
    // Set before the book panel is created, which names the same file in its settings string.
    Services::configuration()->setValue(Configuration::bookFilenames, QStringList {book});

    tab->resize(1200, 800);
    tab->show();
    auto *tree = qobject_cast<TreeExplorer *>(tab->createExplorer(ExplorerType::Tree, QString(), true));
    auto *books = qobject_cast<BookExplorer *>(tab->createExplorer(ExplorerType::Book, QStringLiteral("book=ctg:") + book, true));
    auto *chart = qobject_cast<EvaluationExplorer *>(tab->createExplorer(ExplorerType::Evaluation, QString(), true));
    if (!tree || !books || !chart) {
        root.fail(QStringLiteral("the move-table panels are not made"));
        delete tab;
        return;
    }
    tab->game() = GalleryRoot::game(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7"));
    // Assigning through the reference tells nobody, so the change is announced by hand.
    emit tab->gameModified();
    // Eleven values for a game of ten plies: one for the start and one after each ply.
    chart->setEvaluations({20, 35, 30, 40, 25, 45, 30, -10, -60, 15, 30});
    // Only the board view is moved, ply by ply, to the position that the games and the book share;
    // the tab's game is not stepped.
    tab->boardView()->setBoard(afterE4);
    tab->boardView()->setBoard(afterE5);
    if (!QTest::qWaitFor([&] { return tree->model()->hasMoves() && books->model()->hasMoves(); }, 30000))
        root.fail(QStringLiteral("the tree or the book shows no moves"));
    QTest::qWait(300);
    root.save(tab, QStringLiteral("movetables-tab"));
    {
        // The dialog is a child of the tab but lives on the stack, so this block must end it
        // before the tab is deleted; otherwise the tab would delete it as well.
        GameSetDialog dialog(tree->tree()->games(), tab);
        dialog.addLoadButton(QStringLiteral("Load"));
        dialog.show();
        QTest::qWait(300);
        root.save(&dialog, QStringLiteral("gamesetdialog"));
    }
    delete tab;
}

} // namespace

void showPanels(GalleryRoot &root)
{
    notation(root);
    engines(root);
    analysisLines(root);
    duplicates(root);
    guess(root);
    analysisExplorer(root);
    openDialog(root);
    moveTables(root);
}

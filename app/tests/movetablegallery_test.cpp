// Screenshots of the move-table panels, the evaluation graph and the browse dialog, written as
// PNG files into the folder of TQP_GALLERY_DIR (run under xvfb-run); skipped without it.
#include "databasezereztab.h"
#include "evaluationexplorer.h"
#include "gamesetdialog.h"
#include "shelltestsupport.h"
#include "treeexplorer.h"

#include <appenvironment.h>
#include <applicationenvironment.h>
#include <bookexplorer.h>
#include <configuration.h>
#include <ctgwriter.h>
#include <database.h>
#include <databaselist.h>
#include <explorerfactory.h>
#include <gameboardview.h>
#include <movedatatablemodel.h>
#include <openingtree.h>

#include <QDir>
#include <QTest>

using namespace shelltest;

namespace {

// Builds a forty-game database and a small CTG book, opens both in one tab with three explorers,
// plays 1.e4 e5 on the board and grabs the widgets once both move tables are filled. It checks
// that loading succeeds and that the images are saved; how they look is compared with nothing.
TEST(MoveTableGallery, Screenshots)
{
    const QString folder = qEnvironmentVariable("TQP_GALLERY_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "TQP_GALLERY_DIR names no folder";
    QTemporaryDir root;
    const QStringList lines = {QStringLiteral("e4 e5 Nf3 Nc6 Bb5 a6"), QStringLiteral("e4 e5 Nf3 Nf6 Nxe5 d6"),
        QStringLiteral("e4 e5 Bc4 Nf6 d3"), QStringLiteral("e4 e5 Nc3 Nf6 f4"), QStringLiteral("e4 c5 Nf3 d6 d4"),
        QStringLiteral("e4 e6 d4 d5"), QStringLiteral("d4 d5 c4 e6"), QStringLiteral("e4 e5 Nf3 Nc6 Bc4 Bc5")};
    QList<Game> games;
    for (int i = 0; i < 40; ++i) {
        // The eight lines come round five times in forty games. Five of them begin 1.e4 e5, so 25
        // games reach the position shown later: 15 go on with Nf3, 5 with Bc4 and 5 with Nc3.
        Game game = makeGame(QStringLiteral("White %1").arg(i), QStringLiteral("Black %1").arg(i), lines.at(i % lines.size()));
        game.setTag(QStringLiteral("WhiteElo"), QString::number(2200 + 13 * i));
        game.setTag(QStringLiteral("BlackElo"), QString::number(2300 + 7 * i));
        game.setTag(QStringLiteral("Date"), QStringLiteral("%1.03.01").arg(1995 + i % 30));
        game.setResult(Result(1 + i % 3));
        games << game;
    }
    auto *tab = new DatabaseZerezTab(openDatabase(writeDatabase(root.path() + QStringLiteral("/club.tqp"), games)));
    ZerezTab::openDatabases()->add(tab);
    ASSERT_TRUE(processEventsUntil([tab] { return tab->database()->isIndexAvailable(); }));

    // A CTG book answering the start position and 1.e4.
    const Board start(QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    CtgWriter writer;
    writer.setGameCount(500);
    CtgWriter::Statistics statistics;
    statistics.wins = 40;
    statistics.losses = 30;
    statistics.draws = 30;
    Board afterE4 = start.after(start.parseMove(QStringLiteral("e4")));
    Board afterE5 = afterE4.after(afterE4.parseMove(QStringLiteral("e5")));
    // Four positions go into the book: the one after 1.e4 e5 with three moves, then the one behind
    // each of these moves with an empty move list.
    writer.addPosition(afterE5, {afterE5.parseMove(QStringLiteral("Nf3")), afterE5.parseMove(QStringLiteral("Bc4")),
        afterE5.parseMove(QStringLiteral("Nc3"))}, statistics);
    for (const QString &san : {QStringLiteral("Nf3"), QStringLiteral("Bc4"), QStringLiteral("Nc3")})
        writer.addPosition(afterE5.after(afterE5.parseMove(san)), {}, statistics);
    const QString book = root.path() + QStringLiteral("/main.ctg");
    ASSERT_TRUE(writer.write(book));
    apptest::setSetting(Configuration::bookFilenames, QStringList {book});

    tab->resize(1200, 800);
    tab->show();
    auto *tree = qobject_cast<TreeExplorer *>(tab->createExplorer(ExplorerType::Tree, QString(), true));
    auto *books = qobject_cast<BookExplorer *>(tab->createExplorer(ExplorerType::Book, QStringLiteral("book=ctg:") + book, true));
    auto *chart = qobject_cast<EvaluationExplorer *>(tab->createExplorer(ExplorerType::Evaluation, QString(), true));
    ASSERT_TRUE(tree && books && chart);
    // The game is assigned through a reference, so the signal that tells the explorers about it is
    // emitted by hand.
    tab->game() = makeGame(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7"));
    emit tab->gameModified();
    // Eleven values for ten half-moves: enough for the starting position and the position after
    // each half-move. Two are negative, so the curve crosses zero.
    chart->setEvaluations({20, 35, 30, 40, 25, 45, 30, -10, -60, 15, 30});
    Board board = start;
    for (const QString &san : {QStringLiteral("e4"), QStringLiteral("e5")}) {
        board.doMove(board.parseMove(san));
        tab->boardView()->setBoard(board);
    }
    ASSERT_TRUE(processEventsUntil([&] { return tree->model()->hasMoves() && books->model()->hasMoves(); }));
    // The models have their moves now, but the widgets still need running events to lay out and
    // paint before the grab.
    QTest::qWait(300);
    // Saving an image does not create missing folders, so the path is made first; an existing
    // folder is no error.
    QDir().mkpath(folder);
    EXPECT_TRUE(tab->grab().save(folder + QStringLiteral("/movetables-tab.png")));

    // The browse dialog over the games of the tree's position.
    {
        GameSetDialog dialog(tree->tree()->games(), tab);
        dialog.addLoadButton(QStringLiteral("Load"));
        dialog.show();
        QTest::qWait(300);
        EXPECT_TRUE(dialog.grab().save(folder + QStringLiteral("/gamesetdialog.png")));
    }
    // The tab goes before root leaves its scope, so the database is released before its folder is
    // removed.
    delete tab;
}

} // namespace

// The road of a user through the main window: "Find header" with a White name and a rating
// range fills the game list; the event in the notation header shows the crosstable; a player
// of the table opens the Player Explorer, where two spellings are merged.
#include "databasezereztab.h"
#include "mainwindow.h"
#include "playerfixture.h"
#include "shelltestsupport.h"
#include "zereztabwidget.h"

#include <gamelistexplorer.h>
#include <gameviewexplorer.h>
#include <headersearchdialog.h>
#include <playerdialog.h>
#include <playertableview.h>
#include <tournament.h>
#include <tournamentdialog.h>

#include <action.h>
#include <applicationenvironment.h>
#include <database.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace playertest;

namespace {

class PlayerRoadTest : public shelltest::ShellTest
{ };

template<class T>
T *modal()
{
    return qobject_cast<T *>(QApplication::activeModalWidget());
}

} // namespace

TEST_F(PlayerRoadTest, FindHeaderCrosstablePlayerExplorerAndMerge)
{
    QTemporaryDir folder;
    // A second spelling of player 1 in a casual game.
    const QString file = makeDatabase(folder, QStringLiteral("masters.tqp"),
        roundRobinPgn()
            + QStringLiteral("[Event \"Casual\"]\n[White \"RR Player1\"]\n[Black \"RR Player 2\"]\n[Result \"1-0\"]\n\n"
                             "1. e4 e5 1-0\n\n"));
    MainWindow window;
    window.ready();
    ASSERT_TRUE(processEventsUntil([&] { return window.tabWidget()->count() == 1; }));
    window.openDatabase(file);
    ASSERT_TRUE(processEventsUntil([&] { return window.tabWidget()->count() == 2; }));
    auto *tab = qobject_cast<DatabaseZerezTab *>(window.tabWidget()->currentTab());
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return tab->database()->isIndexAvailable(); }));

    // Find header: player 0 as White rated 2600 or more.
    QTimer::singleShot(0, [] {
        HeaderSearchDialog *dialog = modal<HeaderSearchDialog>();
        ASSERT_NE(dialog, nullptr);
        dialog->whitePlayer()->setText(QStringLiteral("RR Player 0"));
        dialog->whiteRating()->setText(QStringLiteral("2600"));
        dialog->eloEdited(dialog->whiteRating());
        dialog->accept();
    });
    tab->handleAction(Action(ActionKey::FindHeader));
    EXPECT_EQ(tab->gameList()->filter().size(), 7);

    // The event of the current game: the crosstable.
    emit tab->gameView()->showTag(QStringLiteral("Event"));
    auto *crosstable = tab->findChild<TournamentDialog *>();
    ASSERT_NE(crosstable, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !crosstable->isCalculating(); }, 30000));
    EXPECT_EQ(crosstable->tournament()->table()->playerCount(), 8);

    // A player of the table: the Player Explorer, where the two spellings are merged.
    int number = -1;
    for (int i = 0; i < 8; ++i)
        if (crosstable->tournament()->table()->playerName(i) == QStringLiteral("RR Player 1"))
            number = i;
    ASSERT_GE(number, 0);
    QTimer::singleShot(0, [] {
        PlayerDialog *dialog = modal<PlayerDialog>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isRunning(); }, 30000));
        EXPECT_EQ(dialog->playerName(), QStringLiteral("RR Player 1"));
        EXPECT_GT(dialog->gamesTable()->model()->rowCount(), 1);
        QAbstractItemModel *players = dialog->playerList()->model();
        for (int row = 0; row < players->rowCount(); ++row)
            if (players->index(row, 0).data().toString() == QStringLiteral("RR Player1"))
                dialog->playerList()->selectionModel()->select(players->index(row, 0), QItemSelectionModel::Select);
        ASSERT_TRUE(dialog->isMergeMode());
        dialog->commonNameField()->setText(QStringLiteral("RR Player 1"));
        dialog->mergeButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isRunning(); }, 30000));
        dialog->reject();
    });
    crosstable->linkClicked(QUrl(QStringLiteral("show:%1").arg(number)));
    EXPECT_EQ(tab->database()->gamesByPlayer(QStringLiteral("RR Player1")), 0);
    EXPECT_EQ(tab->database()->gamesByPlayer(QStringLiteral("RR Player 1")), 15);
}

// The database tab's player and event links: the header's player opens the Player Explorer,
// its event the crosstable; games chosen there reach the game list; renames reach the header.
#include "databasezereztab.h"
#include "playerfixture.h"
#include "shelltestsupport.h"

#include <gamelistexplorer.h>
#include <gameviewexplorer.h>
#include <playerdialog.h>
#include <playertableview.h>
#include <tournament.h>
#include <tournamentdialog.h>

#include <database.h>
#include <gameset.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace playertest;

namespace {

class DatabaseTabPlayersTest : public shelltest::ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The tab owns its database.
        const QString file = makeDatabase(m_folder, QStringLiteral("events.tqp"), tournamentsPgn());
        tab = std::make_unique<DatabaseZerezTab>(openPlayerDatabase(file).release());
    }
    void TearDown() override
    {
        tab.reset();
        ShellTest::TearDown();
    }
    // Runs the dialog the action opens; the check runs on it once it shows, then it closes.
    static void whilePlayerDialog(const std::function<void(PlayerDialog *)> &check)
    {
        QTimer::singleShot(0, [check] {
            auto *dialog = qobject_cast<PlayerDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([dialog] { return !dialog->isRunning(); }, 30000));
            check(dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
    }

    QTemporaryDir m_folder;
    std::unique_ptr<DatabaseZerezTab> tab;
};

} // namespace

TEST_F(DatabaseTabPlayersTest, PlayerLinkOpensTheExplorerAndItsGamesFillTheList)
{
    ASSERT_EQ(tab->gameId(), 1);
    const QString white = tab->game().tag(QStringLiteral("White"));
    whilePlayerDialog([&](PlayerDialog *dialog) {
        EXPECT_EQ(dialog->playerName(), white);
        // The row of the player's White games.
        QTest::mouseClick(dialog->gamesTable()->viewport(), Qt::LeftButton, {},
            dialog->gamesTable()->visualRect(dialog->gamesTable()->model()->index(1, 0)).center());
    });
    emit tab->gameView()->showTag(QStringLiteral("White"));
    EXPECT_EQ(tab->gameList()->filter().size(), 7) << "the player's White games of the double round robin";

    // The player statistics command offers the White player, or the Black one when he was
    // the last shown.
    const QString black = tab->game().tag(QStringLiteral("Black"));
    whilePlayerDialog([&](PlayerDialog *dialog) { EXPECT_EQ(dialog->playerName(), black); });
    emit tab->gameView()->showTag(QStringLiteral("Black"));
    whilePlayerDialog([&](PlayerDialog *dialog) { EXPECT_EQ(dialog->playerName(), black); });
    tab->showPlayerOfGame();
}

TEST_F(DatabaseTabPlayersTest, EventLinkShowsTheCrosstableWhoseLinksActOnTheTab)
{
    emit tab->gameView()->showTag(QStringLiteral("Event"));
    auto *dialog = tab->findChild<TournamentDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([dialog] { return !dialog->isCalculating(); }, 30000));
    emit tab->gameView()->showTag(QStringLiteral("Event"));
    EXPECT_EQ(tab->findChildren<TournamentDialog *>().size(), 1) << "one crosstable per tab";
    EXPECT_EQ(dialog->calculations(), 1);

    dialog->linkClicked(QUrl(QStringLiteral("game:12")));
    EXPECT_EQ(tab->gameId(), 12);
    tab->gameList()->setFilter(GameSet::singleGame(tab->database(), 1));
    dialog->filterButton()->click();
    EXPECT_EQ(tab->gameList()->filter().size(), 56);

    const QString name = dialog->tournament()->table()->playerName(2);
    whilePlayerDialog([&](PlayerDialog *player) { EXPECT_EQ(player->playerName(), name); });
    dialog->linkClicked(QUrl(QStringLiteral("show:2")));
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(DatabaseTabPlayersTest, RenameReachesTheCurrentGameWithoutModifyingIt)
{
    const QString white = tab->game().tag(QStringLiteral("White"));
    tab->onPlayerRenamed(white, QStringLiteral("Renamed Player"));
    EXPECT_EQ(tab->game().tag(QStringLiteral("White")), QStringLiteral("Renamed Player"));
    EXPECT_FALSE(tab->game().isModified());
}

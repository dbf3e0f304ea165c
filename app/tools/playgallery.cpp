// Shows the Player Explorer, the tournament crosstable and the header search dialog over a
// native database and writes one PNG each into a folder (screenshots under Xvfb):
//   play-gallery <database.tqp> <folder> [player]
#include <headersearchdialog.h>
#include <playerdialog.h>
#include <tournamentdialog.h>

#include <database.h>
#include <fontawesome.h>
#include <tabwidget.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QTest>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    FontAwesome::registerFont();
    if (argc < 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[2]);
    Database database(QString::fromLocal8Bit(argv[1]));
    if (!database.open())
        return 1;
    QTest::qWaitFor([&] { return database.isIndexAvailable(); }, 60000);

    PlayerDialog player(&database);
    player.show();
    const QString name = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (!player.selectPlayer(name))
        player.playerList()->setCurrentIndex(player.playerList()->model()->index(0, 0));
    QTest::qWaitFor([&] { return !player.isRunning(); }, 30000);
    QTest::qWait(200);
    player.grab().save(folder + QStringLiteral("/playerdialog.png"));
    player.innerTabs()->setCurrentIndex(1);
    QTest::qWait(200);
    player.grab().save(folder + QStringLiteral("/playerrating.png"));
    player.modeTabs()->setCurrentIndex(1);
    QTest::qWaitFor([&] { return !player.isRunning(); }, 30000);
    QTest::qWait(200);
    player.grab().save(folder + QStringLiteral("/playerdatabase.png"));
    player.modeTabs()->setCurrentIndex(0);
    QTest::qWaitFor([&] { return !player.isRunning(); }, 30000);
    player.hide();

    TournamentDialog tournament;
    tournament.show();
    tournament.showTournament(&database, 1);
    QTest::qWaitFor([&] { return !tournament.isCalculating(); }, 30000);
    QTest::qWait(200);
    tournament.grab().save(folder + QStringLiteral("/crosstable.png"));
    tournament.linkClicked(QUrl(QStringLiteral("player:0")));
    QTest::qWait(200);
    tournament.grab().save(folder + QStringLiteral("/crosstableplayer.png"));
    tournament.hide();

    HeaderSearchDialog search;
    search.setDatabase(&database);
    search.whitePlayer()->setText(QStringLiteral("Smith, John"));
    search.whiteRating()->setText(QStringLiteral("2400-2600"));
    search.show();
    QTest::qWait(200);
    search.grab().save(folder + QStringLiteral("/headersearch.png"));
    return 0;
}

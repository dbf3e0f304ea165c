// Shows the Player Explorer, the tournament crosstable, the header search dialog and the match
// set-up dialog over a native database, and the play tab after a resignation against stockfish,
// and writes one PNG each into a folder, in a private settings and document folder (screenshots
// under Xvfb):
//   play-gallery <database.tqp> <folder> [player]
#include "galleryroot.h"
#include "playinggallery.h"

#include <headersearchdialog.h>
#include <playerdialog.h>
#include <tournamentdialog.h>

#include <chartview.h>
#include <database.h>
#include <tabwidget.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTextStream>

#include <functional>

// The dialogs are shown one after another over the same database. A step that is not ready in time
// is noted as a failure and the next one still runs, so one call yields as many pictures as it
// can.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Shows the Player Explorer, the tournament crosstable, the header search dialog and the match set-up "
        "dialog over a native database, and the play tab after a resignation against stockfish, and writes a "
        "PNG of each."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("database"), QStringLiteral("The native database (.tqp)."));
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("The folder for the PNG files, made when missing."));
    parser.addPositionalArgument(QStringLiteral("player"), QStringLiteral("The player to show (default: the first)."),
        QStringLiteral("[player]"));
    // Ends the process itself for --help and for an unknown option.
    parser.process(application);
    const QStringList arguments = parser.positionalArguments();
    // showHelp does not return, so both the database and the folder are present below.
    if (arguments.size() < 2 || arguments.size() > 3)
        parser.showHelp(2);
    GalleryRoot root(arguments.at(1));
    // Keeps the event loop running while it waits, as the results arrive in the background. A
    // timeout is recorded and not returned: 30000 ms gives "not ready after 30 s".
    const auto waitFor = [&root](const std::function<bool()> &condition, int ms, const QString &what) {
        if (!QTest::qWaitFor(condition, ms))
            root.fail(QStringLiteral("%1 not ready after %2 s").arg(what).arg(ms / 1000));
    };
    // The names below carry their ending, while root.save is given them without it:
    // "crosstable.png" becomes "crosstable".
    const auto save = [&root](QWidget *widget, const QString &name) { root.save(widget, name.chopped(4)); };
    // Declared before the dialogs that receive its address, so it is destroyed after them.
    Database database(arguments.at(0));
    if (!database.open()) {
        QTextStream(stderr) << "play-gallery: cannot open " << arguments.at(0) << "\n";
        return 1;
    }
    // Waited for before the first dialog, so that the index is loaded when the statistics and the
    // crosstable are asked for.
    waitFor([&] { return database.isIndexAvailable(); }, 60000, QStringLiteral("the search index"));

    PlayerDialog player(&database);
    player.show();
    // value() gives a null string when no player was named, where at() would fail.
    const QString name = arguments.value(2);
    // When the selection fails, the first row of the list is taken, so there is still a player to
    // show.
    if (!player.selectPlayer(name))
        player.playerList()->setCurrentIndex(player.playerList()->model()->index(0, 0));
    waitFor([&] { return !player.isRunning(); }, 30000, QStringLiteral("the player's statistics"));
    // The statistics being done does not mean they are painted: the extra 200 ms let pending
    // layout and paint events run before the picture is taken. The later waits of this length do
    // the same.
    QTest::qWait(200);
    save(&player, QStringLiteral("playerdialog.png"));
    // The rating page is there only for a player with a rating history.
    QWidget *ratingPage = player.ratingChart()->parentWidget();
    // The tab's index is looked up from the page itself, so the check does not depend on the order
    // of the tabs.
    if (player.innerTabs()->isTabVisible(player.innerTabs()->indexOf(ratingPage))) {
        player.innerTabs()->setCurrentWidget(ratingPage);
        QTest::qWait(200);
        save(&player, QStringLiteral("playerrating.png"));
        player.innerTabs()->setCurrentIndex(0);
    } else {
        QTextStream(stderr) << "play-gallery: " << player.playerList()->currentIndex().data().toString()
                            << " has no rating history, so no playerrating.png (name a player who has one)\n";
    }
    player.modeTabs()->setCurrentIndex(1);
    // The mode has changed, so a calculation may be running again; without this wait the picture
    // could show a half-filled page.
    waitFor([&] { return !player.isRunning(); }, 30000, QStringLiteral("the player's statistics"));
    QTest::qWait(200);
    save(&player, QStringLiteral("playerdatabase.png"));
    // Back to the first mode, and waited for again, so that the dialog is not hidden in the middle
    // of a calculation.
    player.modeTabs()->setCurrentIndex(0);
    waitFor([&] { return !player.isRunning(); }, 30000, QStringLiteral("the player's statistics"));
    player.hide();

    TournamentDialog tournament;
    tournament.show();
    tournament.showTournament(&database, 1);
    // showTournament returns before the table is there; the calculation goes on in the background.
    waitFor([&] { return !tournament.isCalculating(); }, 30000, QStringLiteral("the crosstable"));
    QTest::qWait(200);
    save(&tournament, QStringLiteral("crosstable.png"));
    // Follows a link of the crosstable page by calling the slot directly, without a mouse click.
    tournament.linkClicked(QUrl(QStringLiteral("player:0")));
    QTest::qWait(200);
    save(&tournament, QStringLiteral("crosstableplayer.png"));
    tournament.hide();

    // Only the fields are filled in for the picture; no search is started.
    HeaderSearchDialog search;
    search.setDatabase(&database);
    search.whitePlayer()->setText(QStringLiteral("Smith, John"));
    search.whiteRating()->setText(QStringLiteral("2400-2600"));
    search.show();
    QTest::qWait(200);
    save(&search, QStringLiteral("headersearch.png"));
    search.hide();

    showPlaying(root, &database);
    // A failure anywhere, those of showPlaying included, makes the exit code 1, though the
    // pictures that worked have been written.
    return root.failures() ? 1 : 0;
}

// The live tab against a relay served on 127.0.0.1: changed games starred and the current one
// reloaded, unchanged answers retried, downloads ending with the last result, and the user's
// moves at the live end kept out of the relayed main line.
#include "livedatabasezereztab.h"
#include "livefiltermodel.h"
#include "shellmessages.h"
#include "shelltestsupport.h"

#include <gamelist.h>
#include <gamelistexplorer.h>
#include <tableview.h>

#include <applicationenvironment.h>
#include <database.h>
#include <downloader.h>
#include <livedatabase.h>
#include <liverelay.h>
#include <loopbackhttpserver.h>
#include <modifierquery.h>

#include <QDateTime>
#include <QImage>
#include <QPixmap>
#include <QTimer>

using namespace shelltest;

namespace {

// Three states of one relay with two games. Here both are unfinished and have two plies each.
const QByteArray v1 = "[White \"Alpha\"]\n[Black \"Beta\"]\n[Result \"*\"]\n\n1. e4 e5 *\n\n"
                      "[White \"Gamma\"]\n[Black \"Delta\"]\n[Result \"*\"]\n\n1. d4 d5 *\n";
// Only the first game has grown, from two plies to four, so it alone should be starred.
const QByteArray v2 = "[White \"Alpha\"]\n[Black \"Beta\"]\n[Result \"*\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n\n"
                      "[White \"Gamma\"]\n[Black \"Delta\"]\n[Result \"*\"]\n\n1. d4 d5 *\n";
// Both games now have a result: the first ends after five plies, the second after three.
const QByteArray v3 = "[White \"Alpha\"]\n[Black \"Beta\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 1-0\n\n"
                      "[White \"Gamma\"]\n[Black \"Delta\"]\n[Result \"1/2-1/2\"]\n\n1. d4 d5 2. c4 1/2-1/2\n";

// Holds a loopback server and a live tab that reads from it. A test changes the served text or the
// notModified flag and then reloads, by hand or through the tab's timer.
class LiveTabTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        server = std::make_unique<LoopbackHttpServer>();
        // The handler reads the members at each request, so a test switches the answer by
        // assigning to them, without touching the server.
        server->setHandler([this](const HttpRequest &) {
            if (notModified)
                return HttpResponse::text({}, 304);
            return HttpResponse::text(served).withHeader("Last-Modified", "Thu, 17 Dec 2026 12:00:00 GMT");
        });
        const QUrl url = server->url(QStringLiteral("/live.pgn"));
        auto *database = new LiveDatabase(url);
        ASSERT_TRUE(database->importContent(QString::fromUtf8(v1)));
        tab = std::make_unique<LiveDatabaseZerezTab>(database, url);
        tab->resize(1200, 800);
        // The tab is ready for a test only once its database admits writing, which comes about
        // while events are processed.
        ASSERT_TRUE(processEventsUntil([this] { return tab->database()->canWrite(QStringLiteral("save game")); }));
    }

    void TearDown() override
    {
        // The tab goes first because its downloader may still be talking to the server.
        tab.reset();
        server.reset();
        ShellTest::TearDown();
    }

    // Fetches now, as the timer would, and waits for the answer.
    bool reload()
    {
        // Both conditions are needed: the count shows that a new request arrived, the downloader
        // that its answer has been dealt with. An idle downloader alone could also mean that the
        // request had not started.
        const int before = server->requestCount(QStringLiteral("/live.pgn"));
        tab->reloadFile();
        return processEventsUntil([&] {
            return server->requestCount(QStringLiteral("/live.pgn")) > before && !tab->downloader()->isRunning();
        });
    }

    std::unique_ptr<LoopbackHttpServer> server;
    std::unique_ptr<LiveDatabaseZerezTab> tab;
    QByteArray served = v1;
    bool notModified = false;
};

TEST_F(LiveTabTest, ANewVersionStarsChangedGamesAndReloadsTheCurrentOne)
{
    EXPECT_TRUE(tab->reloadTimer()->isActive()); // games unfinished
    ASSERT_EQ(tab->gameId(), 1);
    EXPECT_TRUE(tab->game().atEnd()) << "a live game opens at its latest move";
    served = v2;
    ASSERT_TRUE(reload());
    // Two moves by each side make four plies, which only the new version of the game has.
    ASSERT_TRUE(processEventsUntil([this] { return tab->game().plyCount() == 4; }));
    EXPECT_TRUE(tab->liveModel()->isMarked(1));
    EXPECT_FALSE(tab->liveModel()->isMarked(2));
    EXPECT_EQ(tab->game().current(), tab->relay()->currentMove(1));
    EXPECT_FALSE(tab->game().isModified());
    // Row 0 is game 1 and column 1 the one that carries the star.
    const QModelIndex number = tab->liveModel()->index(0, 1);
    // The star is the shipped picture at the height of a line of text.
    const QImage star = tab->liveModel()->data(number, Qt::DecorationRole).value<QPixmap>().toImage();
    const int side = tab->fontMetrics().height() - 2;
    EXPECT_EQ(star.size(), QSize(side, side));
    EXPECT_EQ(star, QPixmap(QStringLiteral(":/images/star.png")).scaled(side, side).toImage());
    EXPECT_TRUE(tab->liveModel()->data(tab->liveModel()->index(1, 1), Qt::DecorationRole).isNull());
    // The sum of Qt's AlignRight, 2, and AlignVCenter, 128.
    EXPECT_EQ(tab->liveModel()->data(number, Qt::TextAlignmentRole).toInt(), 130);
    tab->gameList()->gameList()->clearSelection();
    saveScreenshot(tab.get(), QStringLiteral("livetab"));
    // Leaving the game takes its star away.
    tab->setCurrentGame(2, DatabaseZerezTab::Record);
    EXPECT_FALSE(tab->liveModel()->isMarked(1));
}

TEST_F(LiveTabTest, UnchangedAnswersAreRetriedAndFinishedRelaysStop)
{
    // In milliseconds, short enough for the test to see the timer fire by itself.
    tab->setReloadPeriod(200);
    notModified = true;
    ASSERT_TRUE(reload());
    EXPECT_TRUE(tab->reloadTimer()->isActive());
    EXPECT_EQ(tab->reloadTimer()->interval(), 200);
    // Counted after the reload by hand has ended, so a further request can only come from the
    // timer.
    const int before = server->requestCount(QStringLiteral("/live.pgn"));
    ASSERT_TRUE(processEventsUntil([&] { return server->requestCount(QStringLiteral("/live.pgn")) > before; }));

    notModified = false;
    served = v3;
    // Three plies exist only in the last version, so this waits until the timer has fetched and
    // stored it.
    ASSERT_TRUE(processEventsUntil([this] { return tab->database()->game(2).plyCount() == 3; }));
    EXPECT_EQ(tab->database()->game(1).tag(QStringLiteral("Result")), QStringLiteral("1-0"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(tab->reloadTimer()->isActive()); // every game has its result
    const int after = server->requestCount(QStringLiteral("/live.pgn"));
    // A stopped timer does not block a reload asked for by the user: exactly one more request is
    // expected.
    tab->handleAction(Action(ActionKey::ReloadLiveDatabase));
    ASSERT_TRUE(processEventsUntil([&] { return server->requestCount(QStringLiteral("/live.pgn")) == after + 1; }));
}

TEST_F(LiveTabTest, ReloadWithAltFollowsAFastGameDownToFifteenSeconds)
{
    // Stands in for the Alt key being held; the empty query set after the loop takes it away
    // again.
    ModifierQuery::setQuery([] { return Qt::KeyboardModifiers(Qt::AltModifier); });
    QList<int> periods;
    for (int press = 0; press < 3; ++press) {
        tab->handleAction(Action(ActionKey::ReloadLiveDatabase));
        periods.append(tab->reloadPeriod());
    }
    ModifierQuery::setQuery({});
    // The second press halves 30000 to 15000; the third would give 7500 but stays at the lower
    // limit.
    EXPECT_EQ(periods, (QList<int> {30000, 15000, 15000}));
    tab->handleAction(Action(ActionKey::ReloadLiveDatabase)); // without Alt: the period stays
    EXPECT_EQ(tab->reloadPeriod(), 15000);
    // Lets the last download finish before the fixture takes down the tab and the server.
    ASSERT_TRUE(processEventsUntil([this] { return !tab->downloader()->isRunning(); }));
}

TEST_F(LiveTabTest, AMoveAtTheLiveEndBecomesAVariation)
{
    tab->handleAction(Action(ActionKey::MoveToTheEndOfTheGame));
    ASSERT_EQ(tab->game().plyCount(), 2);
    const Game &game = tab->game();
    // Squares count from a1 as 0 along the ranks: 6 is g1, and 21 is 2 * 8 + 5, which is f3.
    tab->onBoardMoveMade(game.position().createMove(6, 21), Qt::NoModifier); // Nf3
    EXPECT_EQ(tab->game().plyCount(), 2); // the relayed main line is untouched
    EXPECT_FALSE(tab->game().isMainline());
    // Only the first field of the FEN, the placement of the pieces, is compared. It shows the
    // knight on f3, so the move was made although the main line kept its two plies.
    EXPECT_EQ(tab->game().position().toFen().section(QLatin1Char(' '), 0, 0),
        QStringLiteral("rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R"));
}

TEST_F(LiveTabTest, NewGamesAreRefusedAndTheInformationHidesCredentials)
{
    // One prepared answer for each message expected below: two refusals and the database
    // information.
    ShellMessages::script({QVariant(), QVariant(), QVariant()});
    const int games = int(tab->database()->size());
    tab->handleAction(Action(ActionKey::NewGame));
    tab->handleAction(Action(ActionKey::Paste));
    tab->handleAction(Action(ActionKey::ManageDatabase));
    ASSERT_EQ(ShellMessages::shownTexts().size(), 3);
    for (int refused : {0, 1})
        EXPECT_EQ(ShellMessages::shownTexts().value(refused), QStringLiteral("You cannot add new games to relay. Use local database."));
    // The refusal has to come before anything is added, so neither the number of games nor the
    // current game may change.
    EXPECT_EQ(tab->database()->size(), games);
    EXPECT_EQ(tab->gameId(), 1);
    const QString text = ShellMessages::shownTexts().value(2);
    EXPECT_TRUE(text.startsWith(QStringLiteral("<b>Database live</b>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(server->url(QStringLiteral("/live.pgn")).toString()));
    // The time of the last reply with the full year and without a time zone.
    const QString updated = text.section(QStringLiteral("Last updated:</b><br>"), 1);
    // The expected time is taken from the downloader itself, so the check does not depend on the
    // clock of the machine.
    const QDateTime last = tab->downloader()->lastUpdated();
    EXPECT_TRUE(updated.contains(QString::number(last.date().year()))) << updated.toStdString();
    EXPECT_TRUE(updated.contains(last.toString(QStringLiteral("mm:ss")))) << updated.toStdString();
    EXPECT_FALSE(updated.endsWith(last.timeZoneAbbreviation())) << updated.toStdString();
    ShellMessages::script({});
}

} // namespace

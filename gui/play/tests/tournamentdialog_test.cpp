// The crosstable dialog over a real database holding a double round robin and a Swiss:
// the designed tables, the cache and its invalidation, the database connections, the
// tie-break box, the links and "Set filter".
#include "playerfixture.h"
#include "shelltestsupport.h"

#include <tournamentdialog.h>

#include <game.h>
#include <styledtextbrowser.h>
#include <tournament.h>

#include <QComboBox>
#include <QMap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <numeric>

using namespace playertest;

namespace {

// Eight players meeting each other twice: 8 * 7 = 56. They are games 1 to 56 of the database, so
// the Swiss begins at game 57.
constexpr int RoundRobinGames = 56;

// One expected row of the table, worked out from the game list alone so that it can be held
// against what the dialog computed.
struct Designed
{
    QString name;
    double score = 0;
    double tiebreak = 0;
};

// The ranking the games give: scores, then Berger or the Buchholz without the highest and
// the lowest opponent, then the name.
QList<Designed> designedTable(const QList<EventGame> &games, const QString &prefix, bool berger)
{
    // Keyed by player number. A player enters both maps with the first game, so nobody in score
    // lacks an entry in played.
    QMap<int, double> score;
    QMap<int, QList<QPair<int, double>>> played; // opponent, own points
    for (const EventGame &g : games) {
        // A result that is neither a white win nor a draw gives White 0 and so Black the full
        // point.
        const double white = g.result == WhiteWins ? 1 : g.result == Draw ? 0.5 : 0;
        score[g.white] += white;
        score[g.black] += 1 - white;
        played[g.white].append({g.black, white});
        played[g.black].append({g.white, 1 - white});
    }
    // The tie-breaks need a second pass, because they use the opponents' final scores, known only
    // once all games are counted.
    QList<Designed> table;
    for (auto it = score.cbegin(); it != score.cend(); ++it) {
        Designed row{prefix + QString::number(it.key()), it.value(), 0};
        QList<double> opponents;
        for (const auto &[opponent, points] : played.value(it.key())) {
            // Berger adds the opponent's score weighted by the points taken from that opponent: a
            // win against a player on 5 and a draw with one on 4 give 5 + 2 = 7.
            row.tiebreak += points * score.value(opponent);
            opponents.append(score.value(opponent));
        }
        if (!berger) {
            // Needs at least one opponent, which the first pass guarantees. Opponents on 3, 4, 5
            // and 6 give 18 - 3 - 6 = 9; when several share the lowest or highest score, just one
            // of them is dropped.
            const auto [low, high] = std::minmax_element(opponents.cbegin(), opponents.cend());
            row.tiebreak = std::accumulate(opponents.cbegin(), opponents.cend(), 0.0) - *low - *high;
        }
        table.append(row);
    }
    // Comparing doubles exactly works here because scores are multiples of a half and Berger
    // products multiples of a quarter, both exact in binary. Names compare as text, so "Player 10"
    // comes before "Player 2".
    std::sort(table.begin(), table.end(), [](const Designed &a, const Designed &b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.tiebreak != b.tiebreak)
            return a.tiebreak > b.tiebreak;
        return a.name < b.name;
    });
    return table;
}

class TournamentDialogTest : public shelltest::ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_database = openPlayerDatabase(makeDatabase(m_folder, QStringLiteral("events.tqp"), tournamentsPgn()));
    }
    void TearDown() override
    {
        // Closes the database while its folder and the base fixture's set-up still exist.
        m_database.reset();
        ShellTest::TearDown();
    }
    // Waits until the calculation has ended and the tie-break box is usable again, then handles
    // the events still queued. A timeout fails the test but returns just from this helper, so the
    // caller's next lines still run.
    static void waitShown(TournamentDialog &dialog)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isCalculating() && dialog.tiebreakBox()->isEnabled(); }, 30000));
        QCoreApplication::processEvents();
    }
    static void expectTable(TournamentDialog &dialog, const QList<Designed> &designed)
    {
        const TournamentTable *table = dialog.tournament()->table();
        // Stops here on a wrong count, since the loop would otherwise ask the table for rows it
        // may not have.
        ASSERT_EQ(table->playerCount(), designed.size());
        for (int i = 0; i < designed.size(); ++i) {
            EXPECT_EQ(table->playerAt(i).name(), designed.at(i).name) << i;
            EXPECT_DOUBLE_EQ(table->playerAt(i).score(), designed.at(i).score) << i;
            EXPECT_DOUBLE_EQ(table->playerAt(i).tiebreak(), designed.at(i).tiebreak) << i;
        }
    }

    QTemporaryDir m_folder;
    std::unique_ptr<Database> m_database;
};

} // namespace

TEST_F(TournamentDialogTest, TablesAsDesignedAndKeptWhileValid)
{
    TournamentDialog dialog;
    dialog.show();
    EXPECT_FALSE(dialog.tiebreakBox()->isEnabled());
    // The number is a game, not a tournament: any game of an event selects it. False means that a
    // calculation was started, true that the table at hand still serves.
    EXPECT_FALSE(dialog.showTournament(m_database.get(), 3));
    EXPECT_EQ(dialog.browser()->toPlainText(), QStringLiteral("Calculating table..."));
    waitShown(dialog);
    EXPECT_EQ(dialog.tiebreakBox()->currentText(), QStringLiteral("Berger"));
    expectTable(dialog, designedTable(roundRobinGames(), QStringLiteral("RR Player "), true));
    EXPECT_EQ(dialog.tournament()->games().size(), RoundRobinGames);

    EXPECT_TRUE(dialog.showTournament(m_database.get(), 40)) << "the same tournament: nothing starts";
    EXPECT_EQ(dialog.calculations(), 1);

    // Another tournament of the same database, without reconnecting.
    QSignalSpy shown(&dialog, &TournamentDialog::shown);
    EXPECT_FALSE(dialog.showTournament(m_database.get(), RoundRobinGames + 1));
    waitShown(dialog);
    EXPECT_EQ(dialog.tiebreakBox()->currentText(), QStringLiteral("Buchholz"));
    expectTable(dialog, designedTable(swissGames(), QStringLiteral("Swiss Player "), false));
    EXPECT_EQ(dialog.calculations(), 2);

    // Changes: outside the tournament nothing; inside, visible, at once; hidden, at the next call.
    emit m_database->gameChanged(1);
    // Game 1 belongs to the round robin, while the Swiss is on show.
    EXPECT_FALSE(dialog.isCalculating());
    emit m_database->gameChanged(RoundRobinGames + 2);
    // Checked right after the signal, with no event loop between, so the dialog must react
    // directly and count a calculation when it starts, not when it ends.
    EXPECT_EQ(dialog.calculations(), 3);
    waitShown(dialog);
    // Games are numbered from 1, so 0 names no single game, and the dialog has to take it as
    // touching its tournament.
    emit m_database->gameChanged(0);
    EXPECT_EQ(dialog.calculations(), 4);
    waitShown(dialog);
    dialog.hide();
    emit m_database->gamesChanged();
    // A hidden dialog does no work on a change; it just has to remember that its table is stale.
    EXPECT_EQ(dialog.calculations(), 4);
    EXPECT_FALSE(dialog.showTournament(m_database.get(), RoundRobinGames + 3)) << "stale: computed again";
    waitShown(dialog);
    EXPECT_EQ(dialog.calculations(), 5);
}

TEST_F(TournamentDialogTest, AnotherDatabaseTakesTheConnections)
{
    // Declared before the dialog so that it is destroyed after it and the dialog never outlives a
    // database it shows.
    const auto other = openPlayerDatabase(makeDatabase(m_folder, QStringLiteral("swiss.tqp"), swissPgn()));
    TournamentDialog dialog;
    dialog.show();
    dialog.showTournament(m_database.get(), 1);
    waitShown(dialog);
    dialog.showTournament(other.get(), 1);
    waitShown(dialog);
    EXPECT_EQ(dialog.tournament()->database(), other.get());
    const int before = dialog.calculations();
    // Both signals would restart the calculation if the dialog were still connected, as the test
    // above shows for a visible dialog and game 0.
    emit m_database->gameChanged(0);
    emit m_database->gamesChanged();
    EXPECT_EQ(dialog.calculations(), before) << "the first database no longer reaches the dialog";
    emit other->gameChanged(2);
    EXPECT_EQ(dialog.calculations(), before + 1);
    waitShown(dialog);
}

TEST_F(TournamentDialogTest, TiebreakLinksAndFilter)
{
    TournamentDialog dialog;
    dialog.show();
    dialog.showTournament(m_database.get(), 1);
    waitShown(dialog);
    const QString table = dialog.browser()->toHtml();

    dialog.tiebreakBox()->setCurrentIndex(dialog.tiebreakBox()->findText(QStringLiteral("Progress")));
    EXPECT_EQ(dialog.tournament()->table()->tiebreak(), TournamentCard::Progress);
    EXPECT_EQ(int(TournamentCard::Progress), 4);

    // Player links: the number after the colon picks the card, a text that is no number (or
    // does not fit) picks player 0, and a number outside the table an empty card. Unknown
    // links and a "show" link outside the table leave the page as it is.
    const TournamentTable *cards = dialog.tournament()->table();
    const struct
    {
        const char *link;
        int player;
    } playerLinks[] = {{"player:2", 2}, {"player:abc", 0}, {"player:99999999999", 0}, {"player:8", 8}, {"player:-1", -1}};
    for (const auto &c : playerLinks) {
        dialog.linkClicked(QUrl(QString::fromLatin1(c.link)));
        EXPECT_EQ(dialog.browser()->styledHtml(), cards->playerToHtml(c.player)) << c.link;
    }
    EXPECT_NE(cards->playerToHtml(0), cards->playerToHtml(8)) << "player 8 is outside the table";
    dialog.linkClicked(QUrl(QStringLiteral("player:2")));
    const QString card = dialog.browser()->styledHtml();
    // The eight players have the numbers 0 to 7, so 12 is outside. Visibility is checked as well
    // because a "show" link that works hides the dialog.
    for (const char *link : {"show:12", "nothing"}) {
        dialog.linkClicked(QUrl(QString::fromLatin1(link)));
        EXPECT_EQ(dialog.browser()->styledHtml(), card) << link;
        EXPECT_TRUE(dialog.isVisible()) << link;
    }
    dialog.linkClicked(QUrl(QStringLiteral("table")));
    EXPECT_EQ(dialog.browser()->styledHtml(), dialog.tournament()->toHtml());

    QSignalSpy games(&dialog, &TournamentDialog::gameSelected);
    dialog.linkClicked(QUrl(QStringLiteral("game:17")));
    ASSERT_EQ(games.size(), 1);
    EXPECT_EQ(games.at(0).at(0).toInt(), 17);

    QSignalSpy players(&dialog, &TournamentDialog::playerSelected);
    const QString name = dialog.tournament()->table()->playerName(3);
    dialog.linkClicked(QUrl(QStringLiteral("show:3")));
    ASSERT_EQ(players.size(), 1);
    EXPECT_EQ(players.at(0).at(0).toString(), name);
    EXPECT_FALSE(dialog.isVisible());

    QList<GameSet> filter;
    QObject::connect(&dialog, &TournamentDialog::filterSet, &dialog, [&](const GameSet &set) { filter.append(set); });
    dialog.filterButton()->click();
    ASSERT_EQ(filter.size(), 1);
    EXPECT_EQ(filter.at(0).size(), RoundRobinGames);
    // Together with the size of 56, this proves that the filter holds the round robin's games and
    // no others.
    for (int game = 1; game <= RoundRobinGames; ++game)
        EXPECT_TRUE(filter.at(0).contains(game)) << game;

    // While a recalculation runs, links that read the table and "Set filter" wait for it.
    dialog.show();
    // The dialog had been hidden by the "show" link, so it was shown again before this page is
    // noted for comparison.
    const QString page = dialog.browser()->styledHtml();
    // Nothing waits between this start and the checks, so the link and the click arrive while the
    // calculation is pending. The filter list still holds the one set from before.
    dialog.startCalculation();
    dialog.linkClicked(QUrl(QStringLiteral("player:1")));
    dialog.filterButton()->click();
    EXPECT_EQ(filter.size(), 1);
    EXPECT_EQ(dialog.browser()->styledHtml(), page) << "the page stays";
    waitShown(dialog);
    Q_UNUSED(table);
}

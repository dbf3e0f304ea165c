/*
 * Checks what a played game leaves behind: whether it is saved and rated, once, when it ends or
 * its tab closes, and how an unfinished one is stored at quit and resumed. Hints and draw offers,
 * where the engine's latest line plays a part, are tested too. The tests speak for both sides by
 * emitting the board view's and the engine's own signals, then read the played games, the rating
 * list and the configuration. Those stores carry over between the games of a test, so the expected
 * counts add up.
 */
#include "clockexplorer.h"
#include "playtestsupport.h"
#include "saveexplorer.h"

#include <database.h>
#include <enginelist.h>
#include <pgnimport.h>
#include <notification.h>
#include <paths.h>
#include <playerrating.h>
#include <services.h>
#include <torvexhelper.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

using namespace playtest;
using namespace shelltest;

namespace {

class PlaySaveTest : public PlayTest
{
protected:

    // Starts a game in a fresh tab. The new tab is built before the assignment destroys the old
    // one, so for a moment both exist. A failed ASSERT leaves just this helper, not the test that
    // called it.
    void play(const Game &game)
    {
        tab = std::make_unique<PlayZerezTab>();
        tab->resize(900, 600);
        tab->show();
        ASSERT_TRUE(tab->start(game, fakeEngine(QStringLiteral("mute"))));
        ASSERT_TRUE(waitFor([this] { return tab->controller()->engine()->state() >= Engine::Ready; }));
    }
    // A rated game of the user "Tester" as White against an engine rated 2000.
    Game ratedGame(const QString &fen = QString())
    {
        Game game = setup(White, QStringLiteral("60"));
        if (!fen.isEmpty())
            game.setStartingBoard(Board(fen));
        game.setTag(QStringLiteral("WhiteElo"), QStringLiteral("1600"));
        game.setTag(QStringLiteral("BlackElo"), QStringLiteral("2000"));
        return game;
    }
    void userMove(const QString &san) { emit tab->boardView()->moveMade(tab->game().position().parseMove(san), Qt::NoModifier); }
    void engineMove(const QString &san)
    {
        emit tab->controller()->engine()->bestMove(tab->game().position().parseMove(san));
        ASSERT_TRUE(waitFor([this] { return !tab->boardView()->isAnimated(); }));
    }
    // Takes moves in coordinate form. The score is in centipawns for the side to move, as UCI has
    // it: -900 with White to move means that White is nine pawns down.
    void engineLine(const QString &uci, int score)
    {
        Analysis line;
        line.fromString(QStringLiteral("info depth 20 score cp %1 pv %2").arg(score).arg(uci), tab->game().position());
        emit tab->controller()->engine()->analysisUpdated(line);
    }
    QString notice() const
    {
        auto *bubble = tab->window()->findChild<Notification *>();
        return bubble ? bubble->label()->text() : QString();
    }
    static int testerGames() { return PlayerRatingList::restore(QStringLiteral("Tester")).games(); }

};

} // namespace

TEST_F(PlaySaveTest, HintsComeFromTheStrongEnginesLineOrFromTheHelper)
{
    play(setup(White, QStringLiteral("60")));
    EXPECT_EQ(tab->controller()->engineRating(), 2800) << "no Elo tag";
    // Without an Elo tag the engine counts as 2800, strong enough for its own line to serve: the
    // hint is the line's first move.
    engineLine(QStringLiteral("d2d4 d7d5"), 20);
    tab->handleAction(Action(ActionKey::ShowHint));
    EXPECT_EQ(tab->controller()->hint().toAlgebraic(), QStringLiteral("d2d4"));
    EXPECT_TRUE(tab->boardView()->isAnimated()) << "shown, not made";
    EXPECT_EQ(tab->game().plyCount(), 0);
    ASSERT_TRUE(waitFor([this] { return !tab->boardView()->isAnimated(); }));
    userMove(QStringLiteral("e4"));
    EXPECT_TRUE(tab->controller()->hint().moveIsZero()) << "a move clears the hint";
    // After e4 the mute engine is to move and stays silent, so the request comes on the wrong turn
    // and gives a notice rather than a hint.
    tab->handleAction(Action(ActionKey::ShowHint));
    EXPECT_EQ(notice(), QStringLiteral("It is not your turn to move."));

    // At 2200 the helper answers.
    Services::add(new TorvexHelper(nullptr, TorvexHelper::PositionRequests, binDir() + QStringLiteral("/torvex-qn2")));
    Game game = setup(White, QStringLiteral("60"));
    game.setTag(QStringLiteral("BlackElo"), QStringLiteral("2200"));
    play(game);
    // A line is sent here too, so that a hint of a2a3 would betray that it came from the engine
    // and not from the helper.
    engineLine(QStringLiteral("a2a3"), 20);
    tab->handleAction(Action(ActionKey::ShowHint));
    ASSERT_TRUE(waitFor([this] { return !tab->controller()->hint().moveIsZero(); }));
    EXPECT_NE(tab->controller()->hint().toAlgebraic(), QStringLiteral("a2a3"));
    EXPECT_TRUE(tab->game().position().isMoveValid(tab->controller()->hint()));
}

// A strong engine's line that still begins with the move it has just played gives its next move
// as the hint: the user's expected reply.
TEST_F(PlaySaveTest, AStrongEnginesHintSkipsTheMoveItHasJustPlayed)
{
    play(setup(White, QStringLiteral("60")));
    userMove(QStringLiteral("e4"));
    // The line starts with the engine's own e7e5, which can be read only in the position before
    // that move; hence the copy taken here.
    const Board before = tab->game().position();
    engineMove(QStringLiteral("e5"));
    ASSERT_TRUE(tab->controller()->isPlayerToMove());
    Analysis line;
    line.fromString(QStringLiteral("info depth 20 score cp 20 pv e7e5 g1f3 b8c6"), before);
    emit tab->controller()->engine()->analysisUpdated(line);
    tab->handleAction(Action(ActionKey::ShowHint));
    EXPECT_EQ(tab->controller()->hint().toAlgebraic(), QStringLiteral("g1f3"));
}

TEST_F(PlaySaveTest, ADrawOfferIsTakenInADeadEqualEndingAndRefusedWhenTheEngineWins)
{
    play(setup(White, QStringLiteral("60")));
    Game game = setup(White, QStringLiteral("60"));
    game.setStartingBoard(Board(QStringLiteral("4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1")));
    play(game);
    engineLine(QStringLiteral("e2e3"), 0);
    tab->handleAction(Action(ActionKey::OfferADraw));
    EXPECT_EQ(tab->game().result(), Draw);
    EXPECT_EQ(tab->savePanel()->result(), Draw);
    EXPECT_EQ(notice(), QStringLiteral("Draw agreed"));
    EXPECT_FALSE(tab->clockPanel()->isClockRunning());

    game.setStartingBoard(Board(QStringLiteral("4k3/4q3/8/8/8/8/8/4K3 w - - 0 1")));
    play(game);
    ASSERT_TRUE(tab->clockPanel()->isClockRunning(White));
    engineLine(QStringLiteral("e1d1"), -900);
    tab->handleAction(Action(ActionKey::OfferADraw));
    EXPECT_EQ(tab->game().result(), ResultUnknown);
    EXPECT_EQ(notice(), QStringLiteral("The computer wants to play further"));
    EXPECT_TRUE(tab->clockPanel()->isClockRunning(White)) << "the clocks run on";
}

TEST_F(PlaySaveTest, ClosingARunningGameFollowsTheSavePanel)
{
    // The program's own ECO classification, as at start-up.
    if (!Game::isEcoLoaded()) {
        // The ECO tag expected below, A40 for 1.d4, needs this classification; the guard spares a
        // second load.
        ASSERT_TRUE(Game::loadEcoFile(QStringLiteral(":/data/eco/quillon.eco")));
    }
    // Partly checked: a short game is neither saved nor rated.
    play(ratedGame());
    userMove(QStringLiteral("e4"));
    closeTab();
    EXPECT_TRUE(playedGames().isEmpty());
    EXPECT_EQ(testerGames(), 0);
    EXPECT_TRUE(Services::configuration()->textValue(Configuration::gamePlayGame).isEmpty());

    // Fully checked with "*": saved unfinished, not rated.
    play(ratedGame());
    userMove(QStringLiteral("e4"));
    // Ticking the box by hand is the user's choice to save, and it outweighs the shortness of a
    // game of one ply.
    tab->savePanel()->findChild<QCheckBox *>()->setCheckState(Qt::Checked);
    closeTab();
    ASSERT_EQ(playedGames().size(), 1);
    EXPECT_EQ(playedGames().at(0).result(), ResultUnknown);
    EXPECT_EQ(testerGames(), 0);

    // "1-0" chosen: saved as White's win and rated.
    play(ratedGame());
    userMove(QStringLiteral("d4"));
    // Choosing a result counts as wanting to save: the check box is not touched here.
    tab->savePanel()->findChild<QComboBox *>()->setCurrentIndex(1);
    closeTab();
    ASSERT_EQ(playedGames().size(), 2);
    EXPECT_EQ(playedGames().at(1).result(), WhiteWins);
    EXPECT_EQ(playedGames().at(1).tag(QStringLiteral("ECO")), QStringLiteral("A40"));
    EXPECT_EQ(testerGames(), 1);
}

TEST_F(PlaySaveTest, AFinishedGameIsSavedAndRatedOnce)
{
    // Black's king is shut in by its own pawns on f7, g7 and h7, so Ra8 mates at once and ends the
    // game.
    play(ratedGame(QStringLiteral("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1")));
    userMove(QStringLiteral("Ra8#"));
    ASSERT_EQ(tab->game().result(), WhiteWins);
    // Two saves, the closing query and the end of the tab each give a chance to add the game
    // again; one entry and one rated game must remain.
    tab->saveSettings();
    tab->saveSettings();
    EXPECT_TRUE(tab->queryClose(ZerezTab::Closing));
    tab.reset();
    ASSERT_EQ(playedGames().size(), 1) << "an unmodified game is not appended again";
    EXPECT_EQ(playedGames().at(0).result(), WhiteWins);
    const PlayerRating rating = PlayerRatingList::restore(QStringLiteral("Tester"));
    EXPECT_EQ(rating.games(), 1);
    EXPECT_EQ(rating.wins(), 1);
    // By the Elo formula a 1600 player is expected to score about 0.09 against 2000, so a win has
    // to raise the rating.
    EXPECT_GT(rating.rating(), 1600);

    // Without the user's Elo tag the game is kept but not rated.
    Game unrated = ratedGame(QStringLiteral("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1"));
    unrated.removeTag(QStringLiteral("WhiteElo"));
    play(unrated);
    userMove(QStringLiteral("Ra8#"));
    closeTab();
    EXPECT_EQ(playedGames().size(), 2);
    EXPECT_EQ(testerGames(), 1);
}

TEST_F(PlaySaveTest, AnUnfinishedGameIsStoredAtQuitAndResumedWithClocksColourAndPondering)
{
    // The resumed game is started without engine data, so the engine has to be found by its name;
    // it is put into the saved list beforehand.
    EngineList engines;
    engines.append(torvex());
    engines.save(EngineList::settingsGroup);
    // After e4 Black, the user, is to move, so the engine has no move to make and the game stays
    // at one ply.
    Game game = setup(Black, QStringLiteral("300+2"), QStringLiteral("e4"), QStringLiteral("DeepTorvex 15.4"));
    game.setTag(QStringLiteral("Ponder"), QStringLiteral("1"));
    tab = std::make_unique<PlayZerezTab>();
    ASSERT_TRUE(tab->start(game, torvex()));
    ASSERT_TRUE(waitFor([this] { return tab->controller()->engine()->state() >= Engine::Ready; }));
    ASSERT_TRUE(tab->controller()->engine()->isPonderingEnabled());
    // The clocks are stopped first so that the two odd times are stored to the millisecond.
    tab->clockPanel()->stop();
    tab->clockPanel()->setTime(White, 250000);
    tab->clockPanel()->setTime(Black, 123456);
    // Quitting, unlike Closing, keeps the game for the next start. The stored text is read from
    // the configuration once the tab is gone.
    EXPECT_TRUE(tab->queryClose(ZerezTab::Quitting));
    tab->saveSettings();
    tab.reset();
    const QString stored = Services::configuration()->textValue(Configuration::gamePlayGame);
    ASSERT_TRUE(stored.contains(QStringLiteral("[BlackClock \"123456\"]"))) << stored.toStdString();

    Game resumed;
    PgnImport reader;
    ASSERT_TRUE(reader.parseGame(&resumed, stored));
    tab = std::make_unique<PlayZerezTab>();
    ASSERT_TRUE(tab->start(resumed));
    ASSERT_TRUE(waitFor([this] { return tab->controller()->engine()->state() >= Engine::Ready; }));
    EXPECT_EQ(tab->controller()->engine()->label(), QStringLiteral("DeepTorvex 15.4"));
    EXPECT_EQ(tab->controller()->playerColor(), Black);
    EXPECT_EQ(tab->clockPanel()->milisecondsLeft(White), 250000);
    EXPECT_EQ(tab->clockPanel()->milisecondsLeft(Black), 123456);
    EXPECT_TRUE(tab->controller()->engine()->isPonderingEnabled());
    EXPECT_EQ(tab->game().plyCount(), 1);
    EXPECT_TRUE(tab->game().tag(QStringLiteral("BlackClock")).isEmpty());

    // Closing the tab instead drops the stored game.
    closeTab();
    EXPECT_TRUE(Services::configuration()->textValue(Configuration::gamePlayGame).isEmpty());
}

// A game that ends is in the played-games database before its tab closes (a crash then loses
// nothing); closing stores nothing more.
TEST_F(PlaySaveTest, AResignationIsSaidAndStoredBeforeTheTabCloses)
{
    play(ratedGame());
    userMove(QStringLiteral("e4"));
    tab->handleAction(Action(ActionKey::Resign));
    EXPECT_EQ(tab->game().result(), BlackWins);
    EXPECT_EQ(notice(), QStringLiteral("You resigned (0-1)."));
    EXPECT_EQ(tab->savePanel()->result(), BlackWins);
    // One ply is enough here: resigning ends the game, whereas closing a running game of this
    // length stores nothing without the user's choice.
    ASSERT_EQ(playedGames().size(), 1);
    EXPECT_EQ(playedGames().at(0).result(), BlackWins);
    closeTab();
    EXPECT_EQ(playedGames().size(), 1);
    EXPECT_EQ(testerGames(), 1);
}

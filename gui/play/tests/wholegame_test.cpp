// Whole games against real engines on real clocks, the user's moves made with the mouse on the board.
#include "clockexplorer.h"
#include "playtestsupport.h"
#include "saveexplorer.h"

#include <database.h>
#include <paths.h>
#include <playerrating.h>
#include <services.h>

using namespace playtest;
using namespace shelltest;

namespace {

class WholeGameTest : public PlayTest
{
protected:

    // Plays the game to its end with the user's moves drawn from a seeded generator; returns
    // the tab's transcript of the engine.
    QStringList playOut(PlayZerezTab &played, quint32 seed)
    {
        // The seed fixes the sequence of random numbers, not the game: the engine's replies on a
        // real clock can differ from run to run and change the list the numbers pick from.
        QRandomGenerator random(seed);
        while (played.game().result() == ResultUnknown) {
            // Holds the mouse back until it is the user's turn, the board is neither animated nor
            // locked and the engine is at least Ready. The end of the game also ends the wait,
            // since no further turn would come.
            if (!waitFor([&] {
                    return played.game().result() != ResultUnknown
                        || (played.controller()->isPlayerToMove() && !played.boardView()->isAnimated() && !played.boardView()->isLocked()
                            && played.controller()->engine()->state() >= Engine::Ready);
                }, 120000)) {
                ADD_FAILURE() << "no move from the engine";
                break;
            }
            // The wait may have ended because the game did; after a mate the list of legal moves
            // would be empty and the pick below would fail.
            if (played.game().result() != ResultUnknown)
                break;
            const Board board = played.game().position();
            QList<Move> legal;
            // moveList can contain moves that the rules forbid, so each is checked before it may
            // be drawn.
            for (const Move &move : board.moveList())
                if (!board.isIllegalMove(move))
                    legal.append(move);
            const Move move = legal.at(int(random.bounded(int(legal.size()))));
            const int before = played.game().plyCount();
            // A promotion also needs a choice of piece, for which dragMove has no step, so the
            // finished move is handed to the tab directly.
            if (move.isPromotion())
                played.handleAction(Action(ActionKey::MoveWasUpdated, move.toInt()));
            else
                dragMove(played, move);
            // The mouse events are delivered synchronously, so exactly the user's own half-move
            // must have been added by now.
            if (played.game().plyCount() != before + 1) {
                ADD_FAILURE() << "the drag did not make " << move.toAlgebraic().toStdString() << " locked "
                              << played.boardView()->isLocked() << " size " << played.boardView()->squareSize();
                break;
            }
        }
        return sentLines(played);
    }
};

} // namespace

TEST_F(WholeGameTest, AgainstStockfishAtLimitedStrengthAndOurEngineWithPondering)
{
    apptest::setSetting(Configuration::gamePlaySaveClock, true);
    Game game = setup(White, QStringLiteral("30"));
    game.setTag(QStringLiteral("WhiteElo"), QStringLiteral("1600"));
    game.setTag(QStringLiteral("BlackElo"), QStringLiteral("1350"));
    tab = std::make_unique<PlayZerezTab>();
    tab->resize(900, 640);
    tab->show();
    ASSERT_TRUE(tab->start(game, stockfish()));
    const QStringList sent = playOut(*tab, 17);
    EXPECT_TRUE(sent.contains(QStringLiteral("setoption name UCI_LimitStrength value true")));
    // 1350 is stockfish's own default, so no line needs to say it.
    EXPECT_EQ(tab->controller()->engine()->engineData().currentValue(QStringLiteral("UCI_Elo")).toInt(), 1350);
    // Copied before closeTab destroys the tab, to compare with the saved game later.
    const Game played = tab->game();
    closeTab();

    apptest::setSetting(Configuration::gamePlaySaveClock, false);
    Game second = setup(Black, QStringLiteral("m200"), QString(), QStringLiteral("DeepTorvex 15.4"));
    second.setTag(QStringLiteral("Ponder"), QStringLiteral("1"));
    tab = std::make_unique<PlayZerezTab>();
    tab->resize(900, 640);
    tab->show();
    // torvex() sets the environment before start runs, so the engine process inherits the private
    // home.
    ASSERT_TRUE(tab->start(second, torvex()));
    const QStringList pondered = playOut(*tab, 5);
    EXPECT_TRUE(std::any_of(pondered.begin(), pondered.end(), [](const QString &line) { return line.startsWith(QLatin1String("go ponder")); }));
    closeTab();

    const QList<Game> games = playedGames();
    ASSERT_EQ(games.size(), 2);
    // A copy of its own, because stepping through the moves changes the game's current position.
    Game first = games.at(0);
    EXPECT_EQ(first.result(), played.result());
    EXPECT_NE(first.result(), ResultUnknown);
    EXPECT_EQ(first.tag(QStringLiteral("TimeControl")), QStringLiteral("30"));
    EXPECT_EQ(first.tag(QStringLiteral("BlackElo")), QStringLiteral("1350"));
    EXPECT_EQ(first.tag(QStringLiteral("Black")), QStringLiteral("Stockfish"));
    first.goToStart();
    int moves = 0;
    // Visits the half-moves of both sides, so the engine's moves must carry a clock comment as
    // well as the user's.
    while (first.forward() == 1) {
        ++moves;
        EXPECT_TRUE(first.comment().contains(QStringLiteral("[%clk "))) << moves;
    }
    EXPECT_EQ(moves, played.plyCount());
    EXPECT_NE(games.at(1).result(), ResultUnknown);
    EXPECT_EQ(games.at(1).tag(QStringLiteral("TimeControl")), QStringLiteral("m200"));
    // SetUp saved an empty rating list, so the count began at zero.
    EXPECT_EQ(PlayerRatingList::restore(QStringLiteral("Tester")).games(), 1) << "only the first game was rated";
}

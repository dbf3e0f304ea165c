#include <gtest/gtest.h>

#include "game.h"
#include "gametestutil.h"

using namespace gametest;

namespace {

// Stepping out of a variation onto the move it answers, by a saved place, must end where
// exitVariation() and a step onto that move end.
void expectSameAsSteppingOut(Game fast, const Game::Place &answered)
{
    Game slow = fast;
    ASSERT_TRUE(fast.returnFromVariation(answered));
    slow.exitVariation();
    if (slow.nextMove() == answered.node)
        slow.forward();
    else
        slow.enterVariation(answered.node);
    EXPECT_EQ(fast.current(), slow.current());
    EXPECT_EQ(fast.depth(), slow.depth());
    EXPECT_EQ(fast.position().toFen(), slow.position().toFen());
    EXPECT_EQ(fast.position().getKey(), slow.position().getKey());
}

TEST(GamePlace, ReturnsFromAVariationToTheMoveItAnswers)
{
    Game game = gameOf({"e4", "e5", "Nf3"});
    game.goToNode(2);
    const Game::Place e5 = game.place();
    game.backward();
    variation(game, {"c5", "Nf3", "d6"});
    expectSameAsSteppingOut(game, e5);

    // A second variation of the same move, answered from inside the first one.
    game.returnFromVariation(e5);
    game.goToNode(game.variations(1).first());
    const Game::Place c5 = game.place();
    game.backward();
    variation(game, {"e6", "d4"});
    expectSameAsSteppingOut(game, c5);
}

TEST(GamePlace, RefusesPlacesThatAreNotAnAnswerOfTheBranch)
{
    Game game = gameOf({"e4", "e5", "Nf3", "Nc6"});
    game.goToNode(3);
    const Game::Place nf3 = game.place();
    EXPECT_FALSE(game.returnFromVariation(nf3)) << "on the main line there is no variation to leave";

    game.goToNode(1);
    const Game::Place e4 = game.place();
    variation(game, {"c5", "Nf3"});
    // The variation branches from e4; e4 itself is not one of its branch's moves.
    const unsigned short before = game.current();
    EXPECT_FALSE(game.returnFromVariation(e4));
    EXPECT_EQ(game.current(), before);
    EXPECT_EQ(game.depth(), 1);
}

} // namespace

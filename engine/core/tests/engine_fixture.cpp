/*
 * Turns move text into a move code; a failed check marks the test but still returns.
 */
#include "engine_fixture.h"

#include "movegen.h"

engine::MoveCode EngineTest::Move(const char *text)
{
    engine::MoveCode move = engine::ParseMoveText(text);
    EXPECT_NE(move, engine::kNoMove) << text;
    EXPECT_EQ(engine::IsPseudoLegalMove(engine::RootPosition(), move), 1) << text;
    return move;
}

// Shared fixture of the engine core tests: a fresh process-wide engine state per test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fen.h"
#include "searchcore.h"
#include "state.h"

class EngineTest : public testing::Test
{
protected:
    void SetUp() override { engine::ResetEngineState(); }

    // Sets up the root position from a FEN and returns it.
    engine::SearchPosition &Setup(const char *fen)
    {
        std::string text = fen;
        EXPECT_EQ(engine::ParseFen(text.data()), 1) << fen;
        return engine::RootPosition();
    }

    // Parses a coordinate or SAN move for the root position and completes its kind.
    engine::MoveCode Move(const char *text);
};

// Engine tests that search: the engine state with the search core of one thread, reset again
// afterwards so no search tables outlive the test.
class SearchCoreFixture : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_TRUE(engine::InitSearchCore(1));
    }
    void TearDown() override { engine::ResetEngineState(); }

    // Sets up the root position from a FEN without judging it and returns it.
    engine::SearchPosition &Load(const char *fen)
    {
        std::string text = fen;
        engine::ParseFen(text.data());
        return engine::RootPosition();
    }
};

// In-process tests of the helper: a fresh engine state with its search core, the helper's state,
// its book buffer and cache tables; the protocol output captured.
#pragma once

#include "bookwriter.h"
#include "output_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class HelperTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets up a request's game: "startpos [moves ...]" or "fen <FEN> [moves ...]".
    void Position(const std::string &text);
    // A book record of a move in a position (as Position takes it), with statistics.
    helper::BookEntry Entry(const std::string &position, const char *move, int moveClass,
        uint32_t whiteWins = 0, uint32_t draws = 0, uint32_t blackWins = 0, int year = 2020, int whiteElo = 2400,
        int blackElo = 2400);
    // Writes the book into the test's folder and opens it.
    void OpenBook(const helper::BookContents &book);
    std::string Folder() const { return m_folder; }

    std::vector<std::string> Output() { return m_output->Lines(); }
    void ClearOutput();

private:
    std::string m_folder;
    OutputCapture *m_output = nullptr;
};

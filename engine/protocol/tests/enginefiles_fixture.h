// Shared fixture of the engine-file tests: a fresh engine state, a private folder, and scripted
// games whose moves carry the flags and scores a played game leaves in the game record.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book.h"
#include "bookbuild.h"
#include "engineoptions.h"

class EngineFilesTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Folder path with a trailing "/".
    const std::string &Folder() const { return m_folder; }

    void SetupFen(const char *fen);
    // Plays a move of the game; flags and score (mover's view) go into its time record.
    void Play(const char *text, uint16_t flags = 0, int score = 0);

    // A book built from PGN text into Folder() + name, with every learn byte set to `learn` when it
    // is 0 to 255 (else as the builder sets them).
    std::vector<engine::BookRecord> BuildBook(
        const char *pgn, const char *name = "Torvex15aBook.vbk", int learn = -1);
    static std::vector<engine::BookRecord> ReadBook(const std::string &path);
    static void WriteRaw(const std::string &path, const std::string &bytes);

    static engine::BookSettings TournamentSettings();

private:
    std::string m_folder;
};

// The record of `move` (from/to squares) among the records of the position of `fen`.
const engine::BookRecord *FindRecord(
    const std::vector<engine::BookRecord> &records, const char *fen, const char *move);

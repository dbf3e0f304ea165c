// Position learning files: the learned transposition-table entries of the engine, merged into a
// file in the data folder and loaded back into the tables. Several engine processes share the
// files; a per-user lock file (flock) serialises them, and files are written under a temporary
// name and renamed, so a crash never leaves a truncated file behind.
#pragma once

#include <cstdint>

namespace engine {

struct LearnRecord
{
    uint64_t position; // keyLow << 32 | keyHigh (bits 0-1 not kept)
    uint16_t move;
    int16_t score;
    uint16_t count;
    uint16_t sideDepth; // bit 8 table (side to move), bits 0-6 depth
};
static_assert(sizeof(LearnRecord) == 16, "learning records are 16 bytes on disk");

constexpr uint32_t kLearnMagic = 0x4c88f357;
constexpr int kLearnCapacity = 4096;

struct LearningState
{
    char folder[512]; // data folder with its trailing "/"
    const char *playName; // null: this build keeps no learning file
    const char *analysisName;
    LearnRecord *buffer; // kLearnCapacity records from the memory registry
    int count;
    int confirmed, updated, added; // of the last save
    int lockFd;
    bool analysisMode; // UCI_AnalyseMode: the analysis file is in use
};
extern LearningState Learning;

// Sets the folder and the two file names and links load and save into the table allocation.
// With null names the hooks are removed (a build without position learning).
void ConfigureLearning(const char *folder, const char *playName, const char *analysisName);

// Loads the file of the current mode (analysisMode) into the tables; returns the records read.
int LoadLearning();
// Merges the learned entries of the tables into the file; with remove they leave the tables.
// Returns the records written (0 when nothing was to be saved).
int SaveLearning(bool remove);
// Merges one table entry into the buffer.
void UpdateLearnEntry(int table, uint64_t checkWord, uint64_t dataWord, uint64_t bucketIndex);

// The path of the current mode's file (empty when none).
void LearningPath(char *out, int size);

} // namespace engine

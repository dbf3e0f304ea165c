// Nalimov tablebases: the engine's side of a Nalimov probing kit. Loading the tables of
// "NalimovPath" on a background thread, the kit's cache, the probe of a position with its search
// score, and the best tablebase line of the root. No probing kit ships with this system: the kit
// in use finds no tables and says so; tests put a kit of their own in its place.
#pragma once

#include <atomic>
#include <cstdint>

#include "position.h"

namespace engine {

// The operations of a probing kit the engine calls, in their order of use.
struct NalimovKit
{
    void (*buildIndexTables)();
    void (*closeTables)();
    // Non-zero when the table's file for that side was found in the folder and registered.
    int (*registerTable)(const char *folder, int table, int side);
    bool (*sameForBothSides)(int table);
    // Allocates the decoding buffers; returns their size in bytes (0: none).
    uint64_t (*allocateBuffers)();
    void (*setCache)(void *block, uint64_t bytes);
    // Table of a material (White's then Black's pawn, knight, bishop, rook, queen counts): table
    // number, negative when stored with colours swapped, 0 when none.
    int (*findTable)(const int counts[10]);
    bool (*hasSide)(int table, int side);
    // Index of a position: square lists (3 slots per kind P N B R Q, then the king; -1 empty).
    uint64_t (*indexPosition)(
        int table, int side, const int own[16], const int other[16], int enPassant, bool swapped);
    // Stored value, or false when it cannot be read.
    bool (*readEntry)(int table, int side, uint64_t index, int *value);
    // Distance to mate from a stored value (positive win, negative loss, 0 draw); false: broken.
    bool (*toDistance)(int value, int *distance);
};
// Allocation of the cache block (the memory registry; tests simulate refusals).
extern void *(*NalimovAllocate)(uint64_t bytes);
extern uint64_t NalimovHits;

// The kit that ships: it registers no table.
extern const NalimovKit kNoNalimovKit;
void SetNalimovKit(const NalimovKit &kit);

struct NalimovState
{
    std::atomic<int> loaderState; // 0 idle, 1 starting, 2 loading
    int maxPieces; // 0 when no table is loaded, else 3 to 6
    void *cache;
    uint8_t *missing; // bitmap of materials and sides that cannot be read
    uint32_t missingBytes;
    uint64_t buffers; // decoding buffer bytes of the kit
    char path[256];
    uint32_t cacheMB;
};
extern NalimovState Nalimov;

// Full: registers the tables of the path, then sets up the cache; otherwise only the cache.
void InitNalimov(bool full);
// Starts the background load of the current path unless one runs.
void LaunchNalimovLoader();
// "NalimovPath": refused while a load runs; longer paths than 254 characters are ignored.
bool SetNalimovPath(const char *path);
void WaitForNalimovLoader();

// Distance to mate of any position, from the side to move's view.
bool ProbeNalimov(const SearchPosition &pos, int *distance);
// The node search's probe: score and the undo-record flags of the verdict. swindle: the thread's
// swindle mode (a drawn result is then not taken).
bool ProbeNalimovInSearch(const SearchPosition &pos, int ply, bool swindle, int drawValue, int materialTerm,
    int *score, uint32_t *flags);
// The search score of a distance to mate at ply `ply`.
int NalimovSearchScore(int distance, int ply, int drawValue, int materialTerm);
// Scores every legal move of the position (side S to move at ply p) by tablebase and writes the
// best tablebase line from ply p on (0-terminated at the end of the line).
void ProbeNalimovMoves(SearchPosition &pos, int ply, uint16_t *line, int room);
// Root move score after a probe of the position after the move (distance d for the opponent).
int NalimovMoveScore(bool probed, int distance, int ply);

} // namespace engine

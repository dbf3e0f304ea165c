// Expert-book tables; see expertbook.h. The tree is played through on a position block of its own,
// so the game record and the root position are not touched.
#include "expertbook.h"

#include "movetext.h"

#include "makemove.h"
#include "memory.h"
#include "movegen.h"
#include "position.h"
#include "say.h"
#include "setup.h"

#include <cstring>
#include <vector>

namespace helper {

// Turns a byte-coded tree of moves into compact lookup tables and answers which class a move has
// in a position. BuildExpertTables plays the tree through on a private position, collects the
// moves of each position in fixed-size rows, packs the rows into one array and then replays the
// tree to check each stored move with ProbeExpertBook. Hash slots in ExpertTables lead from a
// position to its moves. Probes find nothing until ready is set, and a failed build leaves the
// tables empty.
ExpertTableState ExpertTables;

namespace {

// The second word of a slot holds the top 12 bits of keyB and, below them, a 20-bit place in the
// move list. 0xabc00012 means key bits 0xabc and place 18.
constexpr uint32_t kHighKeyMask = 0xfff00000u;
constexpr uint32_t kOffsetMask = 0x000fffffu;
// Set on a move entry when another move of the same position follows it.
constexpr uint16_t kMoreMoves = 0x8000;
constexpr int kMaxTreeDepth = 100;

// A cursor over the tree together with the position it has reached. depth counts the moves made on
// that position and must change with every make and unmake, because return items name the depth to
// go back to.
struct TreeWalk
{
    engine::PositionBlock *block;
    const uint8_t *tree;
    size_t size;
    size_t at;
    int depth;
};

bool StartWalk(TreeWalk &w, const uint8_t *tree, size_t size)
{
    // The block is allocated on the first walk and reused by the second, which only resets it.
    if (!w.block) {
        w.block = static_cast<engine::PositionBlock *>(
            engine::AllocateTracked("expert tree position", 1, sizeof(engine::PositionBlock)));
        if (!w.block)
            return false;
    }
    std::memset(static_cast<void *>(w.block), 0, sizeof(engine::PositionBlock));
    engine::InitPositionBlock(w.block);
    engine::BuildPosition(w.block->pos, 2, 0);
    w.tree = tree;
    w.size = size;
    w.at = 0;
    w.depth = 0;
    return true;
}

// One item of the tree: returns are done here; a move item gives its move and class (with the kind
// bits completed) for the caller to store and then play. False at the end or at a bad item.
enum class Item { Move, End, Bad };
Item NextMove(TreeWalk &w, engine::MoveCode &move, int &moveClass)
{
    engine::SearchPosition &pos = w.block->pos;
    // A byte with the top bit set goes back to the depth in its low 7 bits: 0x83 takes moves back
    // until three are left. Several may follow one another, and one that names the current depth
    // or more does nothing.
    while (w.at < w.size && (w.tree[w.at] & 0x80)) {
        const int target = w.tree[w.at++] & 0x7f;
        while (w.depth > target) {
            engine::UnmakeMove(pos);
            --w.depth;
        }
    }
    if (w.at >= w.size)
        return Item::End;
    // A move takes two bytes, so a single byte left over means a damaged tree and not its end.
    if (w.at + 1 >= w.size)
        return Item::Bad;
    const uint8_t b1 = w.tree[w.at], b2 = w.tree[w.at + 1];
    w.at += 2;
    // The bytes 0x53 0x1c give class 5 and move 0x31c. The first byte is below 0x80 here, so the
    // class is at most 7 and leaves bit 15 of a table entry free for kMoreMoves.
    move = engine::MoveCode(((b1 & 0x0f) << 8) | b2);
    moveClass = b1 >> 4;
    // The move is checked before it is played, since making an impossible move would spoil the
    // position. The depth limit bounds how many moves can be stacked on it.
    if (move == 0 || w.depth >= kMaxTreeDepth || !engine::IsPseudoLegalMove(pos, move))
        return Item::Bad;
    return Item::Move;
}

bool PlayMove(TreeWalk &w, engine::MoveCode move)
{
    // The depth is raised even if MakeMove reports an illegal move, as such a move also has to be
    // taken back.
    ++w.depth;
    return engine::MakeMove(w.block->pos, move) != 0;
}

uint32_t *Slot(int side, int index)
{
    return ExpertTables.positions[side] + 2 * index;
}

// The slot of a position, or null; `free` receives the first empty slot of its bucket (or -1).
uint32_t *FindSlot(int side, uint32_t keyA, uint32_t keyB, int *free)
{
    // Each bucket has 8 slots, so bucket 3 covers slots 24 to 31. Slots are filled from the front
    // and not removed singly, so the first empty one ends the search.
    const int first = ExpertBucket(keyB) * 8;
    if (free)
        *free = -1;
    for (int i = first; i < first + 8; ++i) {
        uint32_t *slot = Slot(side, i);
        if (slot[0] == 0) {
            if (free)
                *free = i;
            return nullptr;
        }
        // Two positions that agree in bucket, keyA and the top 12 bits of keyB are taken for the
        // same one.
        if (slot[0] == keyA && ((slot[1] ^ keyB) & kHighKeyMask) == 0)
            return slot;
    }
    return nullptr;
}

void Free(void *&block)
{
    engine::FreeTracked(block);
    block = nullptr;
}

} // namespace

void FreeExpertTables()
{
    for (uint32_t *&table : ExpertTables.positions) {
        engine::FreeTracked(table);
        table = nullptr;
    }
    engine::FreeTracked(ExpertTables.moves);
    // Resetting the whole state also clears ready and the counters, so later probes report nothing
    // found.
    ExpertTables = ExpertTableState {};
}

void BuildExpertTables(const uint8_t *tree, size_t size)
{
    FreeExpertTables();
    for (uint32_t *&table : ExpertTables.positions)
        table = static_cast<uint32_t *>(engine::AllocateTracked("expert positions", kExpertSlots, 8));
    // Zero marks an empty slot and the end of a row, and nothing here clears these blocks, so they
    // must come zeroed from AllocateTracked.
    void *rows = engine::AllocateTracked("expert rows", size_t(kExpertRows) * kExpertRowMoves, sizeof(uint16_t));
    void *slots = engine::AllocateTracked("expert row slots", kExpertRows, sizeof(uint32_t *));
    TreeWalk walk {};
    bool ok = ExpertTables.positions[0] && ExpertTables.positions[1] && rows && slots && StartWalk(walk, tree, size);
    uint16_t *row = static_cast<uint16_t *>(rows);
    uint32_t **slotOfRow = static_cast<uint32_t **>(slots);
    // Items stored in the tables; the check replays only these.
    std::vector<bool> stored;
    int rowCount = 0;
    while (ok) {
        engine::MoveCode move;
        int moveClass;
        const Item item = NextMove(walk, move, moveClass);
        if (item != Item::Move) {
            ok = item == Item::End;
            break;
        }
        const engine::SearchPosition &pos = walk.block->pos;
        const int side = pos.sideToMove;
        const uint32_t keyA = uint32_t(pos.key), keyB = uint32_t(pos.key >> 32);
        // Class 5 with move 0x31c becomes 0x531c.
        const uint16_t entry = uint16_t(moveClass * 4096 + (move & engine::kMoveSquaresMask));
        int free = -1;
        bool kept = false;
        // A keyA of zero would look like an empty slot, so such a position is neither searched for
        // nor stored.
        if (uint32_t *slot = keyA ? FindSlot(side, keyA, keyB, &free) : nullptr) {
            uint16_t *r = row + size_t(slot[1] & kOffsetMask) * kExpertRowMoves;
            int n = 0;
            while (n < kExpertRowMoves && r[n] && (r[n] & engine::kMoveSquaresMask) != (move & engine::kMoveSquaresMask))
                ++n;
            if (n < kExpertRowMoves && r[n]) {
                kept = true; // given twice: stored once
            } else if (n < kExpertRowMoves) {
                // A row gets its first entry when it is created, so there is an entry before n to
                // carry the flag that another follows.
                r[n - 1] |= kMoreMoves;
                r[n] = entry;
                kept = true;
            } else {
                ++ExpertTables.skippedMoves;
            }
        } else if (keyA && free >= 0 && rowCount < kExpertRows) {
            uint32_t *s = Slot(side, free);
            s[0] = keyA;
            // For now the low bits hold the row number; packing replaces it with the final place
            // in the move list.
            s[1] = (keyB & kHighKeyMask) | uint32_t(rowCount);
            row[size_t(rowCount) * kExpertRowMoves] = entry;
            slotOfRow[rowCount++] = s;
            kept = true;
        } else {
            // Reached when keyA is zero, the bucket is full or the rows are used up. It counts
            // each move item met in such a position, not each position once.
            ++ExpertTables.skippedPositions;
        }
        stored.push_back(kept);
        // Moves that were not stored are played too, because the items after them build on the
        // position they lead to.
        ok = PlayMove(walk, move);
    }

    if (ok) {
        // Pack the rows one after another; row 0 stays where it is.
        int end = 0;
        for (int r = 0; r < rowCount; ++r) {
            const uint16_t *from = row + size_t(r) * kExpertRowMoves;
            int n = 0;
            while (n < kExpertRowMoves && from[n])
                ++n;
            if (r > 0) {
                // Rows of 2, 3 and 1 moves end up at places 0, 2 and 5, with 6 entries in all. The
                // target never lies behind the source, so no unread row is overwritten, but the
                // two can overlap and need memmove.
                std::memmove(row + end, from, sizeof(uint16_t) * size_t(n));
                slotOfRow[r][1] = (slotOfRow[r][1] & kHighKeyMask) | uint32_t(end);
            }
            end += n;
        }
        // At least one entry is requested, so an empty tree is not mistaken for a failed
        // allocation.
        ExpertTables.moves = static_cast<uint16_t *>(engine::AllocateTracked("expert moves", size_t(end ? end : 1), 2));
        ok = ExpertTables.moves != nullptr;
        if (ok) {
            std::memcpy(ExpertTables.moves, row, sizeof(uint16_t) * size_t(end));
            ExpertTables.moveCount = end;
        }
    }
    Free(rows);
    Free(slots);
    if (!ok) {
        void *block = walk.block;
        Free(block);
        FreeExpertTables();
        return;
    }

    // Check: every stored move of the tree is found again.
    ExpertTables.ready = true;
    StartWalk(walk, tree, size);
    for (size_t i = 0; ok && i < stored.size(); ++i) {
        engine::MoveCode move;
        int moveClass;
        if (NextMove(walk, move, moveClass) != Item::Move)
            break;
        const engine::SearchPosition &pos = walk.block->pos;
        const uint32_t keyA = uint32_t(pos.key), keyB = uint32_t(pos.key >> 32);
        // A stored move gives its class plus one, so anything below 1 is a miss. One miss discards
        // the whole table.
        if (stored[i] && ProbeExpertBook(pos.sideToMove, keyA, keyB, move) < 1) {
            engine::SayLine("Cannot find move h1=%lx h2=%lx", static_cast<unsigned long>(keyA),
                static_cast<unsigned long>(keyB));
            char text[16];
            engine::SayLine("%s", MoveToText(move, 0, text));
            ok = false;
        }
        // The result needs no test: the first pass stops at an illegal move, and the check runs
        // only after that pass succeeded.
        PlayMove(walk, move);
    }
    void *block = walk.block;
    Free(block);
    if (!ok)
        FreeExpertTables();
}

int ProbeExpertBook(int side, uint32_t keyA, uint32_t keyB, engine::MoveCode move)
{
    // With a move the answer is its class plus one, or 0 if it is not found. Without one it is the
    // place of the position's first move, or -1, because 0 is a valid place.
    const bool withMove = (move & engine::kMoveSquaresMask) != 0;
    if (!ExpertTables.ready || keyA == 0)
        return withMove ? 0 : -1;
    const uint32_t *slot = FindSlot(side & 1, keyA, keyB, nullptr);
    if (!slot)
        return withMove ? 0 : -1;
    const int offset = int(slot[1] & kOffsetMask);
    if (!withMove)
        return offset;
    for (int i = offset; i < ExpertTables.moveCount; ++i) {
        const uint16_t e = ExpertTables.moves[i];
        // The mask with 7 removes the kMoreMoves flag: 0xd31c gives 13, then 5, and the answer 6.
        if ((e & engine::kMoveSquaresMask) == (move & engine::kMoveSquaresMask))
            return ((e >> 12) & 7) + 1;
        // The last move of a position lacks the flag; going further would read the moves of the
        // next position.
        if (!(e & kMoreMoves))
            break;
    }
    return 0;
}

} // namespace helper

// The opening lines of the project (resources/eco/openinglines.txt, derived from the opening table
// resources/eco/openings.tsv by core/opening/tools/openinglines, the lines the application's opening
// index is made of) as a move tree from the start position: each named position stands at the end
// of its line; moves of one step between named positions that the lines take another way are
// transpositions. The expert-tree generator and the local-book writer build on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "types.h"

namespace helper {

struct OpeningNode
{
    uint64_t key; // the engine's position key
    int side; // side to move
    int parent; // -1 for the start position
    engine::MoveCode move; // from the parent (kind bits complete)
    bool named; // a position of the table (else a position between two of them)
    std::string epd; // of a named position
    std::vector<int> children;
    // Moves of the table that lead from here to a position placed elsewhere in the tree.
    std::vector<std::pair<engine::MoveCode, int>> transpositions;
    int namedBelow; // named positions in the subtree, this one included
    int namedReachable = 0; // named positions reached by the table's moves from here, this one included
};

struct OpeningTree
{
    std::vector<OpeningNode> nodes; // node 0: the start position
    int unreached; // named positions of the table that no line reaches
    int namedCount;
};

// The lines file: a header row, then per position of the table its EPD, a tab and its line as
// moves in coordinate notation (empty when no line reaches it). False with a message when the file
// cannot be read or a line does not play. The engine core must be initialised.
bool BuildOpeningTree(const std::string &linesPath, OpeningTree &tree, std::string &error);

// The position of a node: set up on the engine's root position.
void SetUpNode(const OpeningTree &tree, int node);

// Children of a node ordered by the named positions below them, most first (ties by move).
std::vector<int> RankedChildren(const OpeningTree &tree, int node);
// Every move of the table from a node, to a child or to a position placed elsewhere in the tree,
// ordered by the named positions that the table's moves reach from where the move leads (ties by
// move): a main line that the tree reaches first by another move order ranks by all its positions,
// not below the side lines placed under the node.
struct RankedMove
{
    engine::MoveCode move;
    int target; // the node the move leads to
};
std::vector<RankedMove> RankedMoves(const OpeningTree &tree, int node);
// Class of a move by its rank among the node's moves: 6, 5, 4, then 3.
int ClassOfRank(int rank);

// A key that tells the side to move apart.
inline uint64_t FullKey(uint64_t key, int side)
{
    return side ? ~key : key;
}

} // namespace helper

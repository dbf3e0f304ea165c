// Build step: writes the helper's built-in expert move tree (the byte stream of expertbook.h) from
// the lines of the project's opening table, as a C++ source file. At most 8 positions share a bucket of the
// helper's tables and at most 32 moves a position; what would not fit is left out and counted.
// Usage: helper-expertgen <openinglines.txt> <output .cpp>
#include "expertbook.h"
#include "openingmovetree.h"

#include "state.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

using helper::OpeningNode;
using helper::OpeningTree;

// Flattens the opening tree into a byte stream, depth first. Node writes a move, descends into the
// position it leads to, and puts a return byte before the next move of the same position. Store
// decides beforehand whether the position still fits its bucket, and a refusal cuts off everything
// below it. The main function builds the tree, runs the writer from node 0 and prints the bytes as
// a C++ array.
struct Writer
{
    const OpeningTree &tree;
    std::vector<uint8_t> bytes;
    // Positions stored per (side, bucket), by key word A and the high bits of key word B.
    std::map<std::pair<int, int>, std::set<std::pair<uint32_t, uint32_t>>> buckets;
    int skippedPositions = 0, skippedMoves = 0, moves = 0;

    bool Store(const OpeningNode &node)
    {
        const uint32_t keyA = uint32_t(node.key), keyB = uint32_t(node.key >> 32);
        auto &bucket = buckets[{node.side, helper::ExpertBucket(keyB)}];
        // Only the top 12 bits of key word B belong to the identity; the bucket is chosen from the
        // same word.
        const std::pair<uint32_t, uint32_t> id {keyA, keyB & 0xfff00000u};
        // A position met again needs no second slot, so it is accepted even when its bucket is
        // full.
        if (bucket.count(id))
            return true;
        if (bucket.size() >= 8 || keyA == 0)
            return false;
        bucket.insert(id);
        return true;
    }

    void Move(engine::MoveCode move, int moveClass)
    {
        // Two bytes a move: 0x31c with class 6 becomes 0x63 0x1c. Classes up to 7 leave the top
        // bit of the first byte clear, which tells it from a return byte.
        bytes.push_back(uint8_t((moveClass << 4) | ((move >> 8) & 0x0f)));
        bytes.push_back(uint8_t(move & 0xff));
        ++moves;
    }

    void Node(int index, int depth)
    {
        const OpeningNode &node = tree.nodes[size_t(index)];
        const std::vector<int> children = helper::RankedChildren(tree, index);
        const size_t total = children.size() + node.transpositions.size();
        if (total == 0)
            return;
        // The move leading here is already in the stream and stays there; the moves from here and
        // the lines below are dropped and count as one skipped position.
        if (!Store(node)) {
            ++skippedPositions;
            return;
        }
        int written = 0;
        // The first move follows on directly. Later ones need a step back, as the stream may be
        // deeper by then: at depth 2 the byte is 0x82. The depth must stay below 128 to fit beside
        // the marker bit.
        auto returnHere = [this, depth, &written]() {
            if (written++)
                bytes.push_back(uint8_t(0x80 | depth));
        };
        for (size_t rank = 0; rank < children.size(); ++rank) {
            if (written >= helper::kExpertRowMoves) {
                // The total includes the transpositions, so returning here leaves none uncounted.
                skippedMoves += int(total) - written;
                return;
            }
            returnHere();
            Move(tree.nodes[size_t(children[rank])].move, helper::ClassOfRank(int(rank)));
            Node(children[rank], depth + 1);
        }
        // The target is not entered: it is placed at its own node, and following it could loop for
        // ever.
        for (const auto &t : node.transpositions) {
            if (written >= helper::kExpertRowMoves) {
                ++skippedMoves;
                continue;
            }
            returnHere();
            Move(t.first, 3);
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: helper-expertgen <openinglines.txt> <output .cpp>\n");
        return 2;
    }
    engine::InitEngineCore();
    OpeningTree tree;
    std::string error;
    if (!helper::BuildOpeningTree(argv[1], tree, error)) {
        std::fprintf(stderr, "helper-expertgen: %s\n", error.c_str());
        return 1;
    }
    Writer writer {tree, {}, {}};
    writer.Node(0, 0);
    if (writer.bytes.size() > 0x7fffffff) {
        std::fprintf(stderr, "helper-expertgen: tree too large\n");
        return 1;
    }
    std::ostringstream out;
    out << "// Written by helper-expertgen from resources/eco/openinglines.txt: " << writer.moves << " moves of "
        << tree.namedCount - tree.unreached << " named positions (" << tree.unreached << " not reached, "
        << writer.skippedPositions << " positions and " << writer.skippedMoves
        << " moves left out). Not to be edited.\n"
        << "#include \"expertbook.h\"\n\nnamespace helper {\n\nconst uint8_t kExpertTree[] = {";
    for (size_t i = 0; i < writer.bytes.size(); ++i)
        out << (i % 16 ? " " : "\n    ") << int(writer.bytes[i]) << ",";
    // The closing 0x80 is a return to depth 0 and keeps the array from being empty when no move
    // was written.
    out << "\n    0x80};\nconst size_t kExpertTreeSize = sizeof kExpertTree;\n\n} // namespace helper\n";
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out.str();
    // A failed open also leaves the stream in a failed state, so this test covers it too.
    if (!file) {
        std::fprintf(stderr, "helper-expertgen: %s cannot be written\n", argv[2]);
        return 1;
    }
    std::printf("helper-expertgen: %d moves, %d of %d named positions reached, %d positions and %d moves left out\n",
        writer.moves, tree.namedCount - tree.unreached, tree.namedCount, writer.skippedPositions, writer.skippedMoves);
    return 0;
}

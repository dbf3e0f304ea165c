// The expert tables: built from move trees, probed by position and move.
#include "helperfixture.h"

#include "expertbook.h"

#include "fen.h"
#include "makemove.h"
#include "memory.h"
#include "movegen.h"
#include "setup.h"
#include "state.h"
#include "ucicommands.h"

#include <functional>
#include <map>
#include <sstream>

using namespace helper;

namespace {

// A tree from lines of coordinate moves ("e2e4/5 e7e5/6": move and class); each line starts from the
// start position again.
std::vector<uint8_t> Tree(const std::vector<std::string> &lines)
{
    std::vector<uint8_t> bytes;
    for (const std::string &line : lines) {
        if (!bytes.empty())
            bytes.push_back(0x80);
        engine::StartNewGame();
        std::istringstream words(line);
        for (std::string w; words >> w;) {
            const size_t slash = w.find('/');
            engine::MoveCode m = engine::ParseMoveText(w.substr(0, slash).c_str());
            EXPECT_TRUE(m && engine::IsPseudoLegalMove(engine::RootPosition(), m)) << w;
            const int c = slash == std::string::npos ? 3 : std::stoi(w.substr(slash + 1));
            bytes.push_back(uint8_t((c << 4) | ((m >> 8) & 0x0f)));
            bytes.push_back(uint8_t(m & 0xff));
            engine::ApplyGameMove(engine::RootPosition().sideToMove, m);
        }
    }
    engine::StartNewGame();
    return bytes;
}

// Sets up the position after the moves (coordinates, from the start) on the root.
void PlayFromStart(const std::string &moves)
{
    engine::StartNewGame();
    std::istringstream words(moves);
    for (std::string w; words >> w;) {
        engine::MoveCode m = engine::ParseMoveText(w.c_str());
        EXPECT_TRUE(engine::IsPseudoLegalMove(engine::RootPosition(), m)) << w;
        engine::ApplyGameMove(engine::RootPosition().sideToMove, m);
    }
}

// The legal moves of the root position as coordinates.
std::vector<std::string> LegalMoves()
{
    engine::ScoredMove list[engine::kMovesPerPly];
    engine::ScoredMove *end = engine::GeneratePseudoLegalMoves(engine::RootPosition(), list);
    std::vector<std::string> moves;
    for (engine::ScoredMove *m = list; m < end; ++m)
        if (engine::IsMoveLegal(engine::RootPosition(), m->move)) {
            char text[8];
            engine::MoveToText(m->move, text);
            moves.push_back(text);
        }
    return moves;
}

// Probes the position after the moves (from the start) for a move.
int Probe(const std::string &moves, const char *move)
{
    PlayFromStart(moves);
    const engine::SearchPosition &root = engine::RootPosition();
    const int result = ProbeExpertBook(root.sideToMove, uint32_t(root.key), uint32_t(root.key >> 32),
        move ? engine::ParseMoveText(move) : 0);
    engine::StartNewGame();
    return result;
}

} // namespace

TEST_F(HelperTest, ExpertTablesFromATree)
{
    // e2e4 twice (stored once, with its first class); two ways to the same position collect its
    // moves in one row.
    const std::vector<uint8_t> tree
        = Tree({"e2e4/5 e7e5/6", "e2e4/3 c7c5/4", "d2d4/6 d7d5 c2c4 e7e6/7", "c2c4/4 d7d5 d2d4 c7c6/5"});
    BuildExpertTables(tree.data(), tree.size());
    ASSERT_TRUE(ExpertTables.ready);
    EXPECT_EQ(Probe("", "e2e4"), 6);
    EXPECT_EQ(Probe("", "d2d4"), 7);
    EXPECT_EQ(Probe("", "g1f3"), 0);
    EXPECT_EQ(Probe("", nullptr), 0); // the start position's moves come first
    EXPECT_EQ(Probe("e2e4", "e7e5"), 7);
    EXPECT_EQ(Probe("e2e4", "c7c5"), 5);
    EXPECT_EQ(Probe("d2d4 d7d5 c2c4", "e7e6"), 8);
    EXPECT_EQ(Probe("c2c4 d7d5 d2d4", "c7c6"), 6);
    EXPECT_EQ(Probe("g1f3", nullptr), -1);
    EXPECT_EQ(Probe("g1f3", "g8f6"), 0);
    EXPECT_EQ(ExpertTables.skippedPositions + ExpertTables.skippedMoves, 0);
}

TEST_F(HelperTest, ExpertProbeNeedsTheHighBitsOfKeyWordB)
{
    const std::vector<uint8_t> tree = Tree({"e2e4 e7e5"});
    BuildExpertTables(tree.data(), tree.size());
    ASSERT_TRUE(ExpertTables.ready);
    engine::StartNewGame();
    const engine::SearchPosition &root = engine::RootPosition();
    const uint32_t keyA = uint32_t(root.key), keyB = uint32_t(root.key >> 32);
    // Another position of the same bucket and key word A, but other high bits of key word B.
    const uint32_t otherB = keyB ^ 0x80000000u;
    EXPECT_EQ(ProbeExpertBook(0, keyA, otherB, 0), -1);
    // Stored in front of the real one, it does not hide it.
    uint32_t *slots = ExpertTables.positions[0] + 2 * (ExpertBucket(keyB) * 8);
    slots[2] = slots[0];
    slots[3] = slots[1];
    slots[1] = (otherB & 0xfff00000u) | (slots[1] & 0xfffff);
    EXPECT_EQ(ProbeExpertBook(0, keyA, otherB, engine::ParseMoveText("e2e4")), 4);
    EXPECT_EQ(ProbeExpertBook(0, keyA, keyB, engine::ParseMoveText("e2e4")), 4);
    EXPECT_EQ(ProbeExpertBook(0, keyA, keyB ^ 0x00100000u, 0), -1);
}

TEST_F(HelperTest, ExpertTreeOverflowsSkipPositionsAndMoves)
{
    // Positions after five plies, grouped by their bucket: nine of one bucket and side.
    std::map<std::pair<int, int>, std::vector<std::string>> byBucket;
    engine::StartNewGame();
    engine::PositionBlock *block
        = static_cast<engine::PositionBlock *>(engine::AllocateTracked("test", 1, sizeof(engine::PositionBlock)));
    engine::InitPositionBlock(block);
    engine::BuildPosition(block->pos, 2, 0);
    std::map<uint64_t, bool> seen;
    std::vector<std::string> found;
    std::function<void(int, std::string)> walk = [&](int depth, std::string line) {
        engine::SearchPosition &pos = block->pos;
        if (depth == 5) {
            if (seen.emplace(pos.key ^ pos.sideToMove, true).second) {
                auto &group = byBucket[{pos.sideToMove, ExpertBucket(uint32_t(pos.key >> 32))}];
                group.push_back(line);
                if (group.size() == 9 && found.empty())
                    found = group;
            }
            return;
        }
        engine::ScoredMove list[engine::kMovesPerPly];
        engine::ScoredMove *end = engine::GeneratePseudoLegalMoves(pos, list);
        for (engine::ScoredMove *m = list; m < end && found.empty(); ++m) {
            if (engine::MakeMove(pos, m->move)) {
                char text[8];
                engine::MoveToText(m->move, text);
                walk(depth + 1, line + text + " ");
            }
            engine::UnmakeMove(pos);
        }
    };
    walk(0, "");
    ASSERT_EQ(found.size(), 9u);
    // One legal move from each of the nine positions.
    std::vector<std::string> lines;
    for (const std::string &line : found) {
        PlayFromStart(line);
        lines.push_back(line + LegalMoves().front());
    }
    // And a position with more than 32 moves: 1.e4 e5 2.Nf3 Nc6 3.Bc4 Bc5 4.d3 d6.
    const std::string many = "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 d2d3 d7d6 ";
    PlayFromStart(many);
    const std::vector<std::string> allMoves = LegalMoves();
    const int legal = int(allMoves.size());
    ASSERT_GT(legal, 32);
    for (const std::string &m : allMoves)
        lines.push_back(many + m);

    const std::vector<uint8_t> tree = Tree(lines);
    BuildExpertTables(tree.data(), tree.size());
    EXPECT_TRUE(ExpertTables.ready);
    EXPECT_EQ(ExpertTables.skippedPositions, 1);
    EXPECT_EQ(ExpertTables.skippedMoves, legal - 32);
    int present = 0;
    for (const std::string &line : found)
        present += Probe(line, nullptr) >= 0;
    EXPECT_EQ(present, 8);
    EXPECT_GT(Probe(many, allMoves[31].c_str()), 0);
    EXPECT_EQ(Probe(many, allMoves[32].c_str()), 0);
}

TEST_F(HelperTest, ABadTreeLeavesTheTablesUnavailable)
{
    std::vector<uint8_t> tree = Tree({"e2e4 e7e5"});
    tree.push_back(0x00); // the move a1a1 (0) of a third item
    tree.push_back(0x00);
    BuildExpertTables(tree.data(), tree.size());
    EXPECT_FALSE(ExpertTables.ready);
    EXPECT_EQ(ProbeExpertBook(0, 1, 1, 0), -1);
    // The built-in tree builds and finds its first move.
    BuildExpertTables(kExpertTree, kExpertTreeSize);
    ASSERT_TRUE(ExpertTables.ready);
    EXPECT_GT(ExpertTables.moveCount, 1000);
    EXPECT_GT(Probe("", "e2e4"), 3);
}

// The opening tree; see openingmovetree.h.
#include "openingmovetree.h"

#include "fen.h"
#include "makemove.h"
#include "movegen.h"
#include "setup.h"
#include "state.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <unordered_map>

namespace helper {

namespace {

// Builds the opening tree from the lines file and ranks the moves of its nodes. BuildOpeningTree
// first plays the lines and shares their common beginnings, then looks for single moves that join
// named positions, and last counts the named positions below and reachable from the nodes; the
// rankings rest on those counts. The work is done on the engine's one root position, so building a
// tree or calling SetUpNode replaces whatever position was set up there.
int LegalMoves(engine::SearchPosition &pos, engine::MoveCode *out)
{
    engine::ScoredMove list[engine::kMovesPerPly];
    engine::ScoredMove *end = engine::GeneratePseudoLegalMoves(pos, list);
    int n = 0;
    for (engine::ScoredMove *m = list; m < end; ++m) {
        // The move is taken back whether or not it was legal, so pos is unchanged at the end.
        // Accepted moves are cut to their low 15 bits, the form in which the tree stores and
        // compares them.
        const bool legal = engine::MakeMove(pos, m->move);
        engine::UnmakeMove(pos);
        if (legal)
            out[n++] = m->move & 0x7fff;
    }
    return n;
}

// Named positions reachable from each node over children and transpositions, as bit sets; a move
// back into a position being counted (a cycle of the table) adds nothing.
void CountReachable(OpeningTree &tree)
{
    // One bit a node, rounded up to whole words: 130 nodes need 3 words.
    const size_t n = tree.nodes.size(), words = (n + 63) / 64;
    std::vector<std::vector<uint64_t>> reach(n);
    // 0 is not visited, 1 is being counted, 2 is finished.
    std::vector<char> state(n, 0);
    std::function<void(int)> visit = [&](int q) {
        state[size_t(q)] = 1;
        std::vector<uint64_t> bits(words, 0);
        if (tree.nodes[size_t(q)].named)
            bits[size_t(q) / 64] |= uint64_t(1) << (q % 64);
        // Sets are merged instead of adding up counts, so a position reached by two ways counts
        // once. A node in state 1 is still open further up the recursion and has no set to merge
        // yet.
        auto add = [&](int t) {
            if (state[size_t(t)] == 0)
                visit(t);
            if (state[size_t(t)] == 2)
                for (size_t w = 0; w < words; ++w)
                    bits[w] |= reach[size_t(t)][w];
        };
        for (int c : tree.nodes[size_t(q)].children)
            add(c);
        for (const auto &t : tree.nodes[size_t(q)].transpositions)
            add(t.second);
        int count = 0;
        for (uint64_t w : bits)
            count += __builtin_popcountll(w);
        tree.nodes[size_t(q)].namedReachable = count;
        reach[size_t(q)] = std::move(bits);
        state[size_t(q)] = 2;
    };
    // Every node hangs below the start through child links, so this one call reaches the whole
    // tree.
    visit(0);
}

} // namespace

void SetUpNode(const OpeningTree &tree, int node)
{
    // The moves of the node's line, played from the start.
    std::vector<engine::MoveCode> path;
    // The path is collected from the node back to the start and therefore played in reverse. Node
    // 0 has no move and ends the loop.
    for (int n = node; n > 0; n = tree.nodes[size_t(n)].parent)
        path.push_back(tree.nodes[size_t(n)].move);
    engine::SetupPosition(2, 0);
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        engine::ApplyGameMove(engine::RootPosition().sideToMove, *it);
}

bool BuildOpeningTree(const std::string &linesPath, OpeningTree &tree, std::string &error)
{
    std::ifstream in(linesPath);
    if (!in) {
        error = linesPath + ": cannot be read";
        return false;
    }
    tree = OpeningTree {};
    engine::SetupPosition(2, 0);
    // A reference, not a copy: it shows the current position after each set-up and each move
    // played below.
    engine::SearchPosition &root = engine::RootPosition();
    tree.nodes.push_back(OpeningNode {root.key, root.sideToMove, -1, 0, false, "", {}, {}, 0});
    auto childWith = [&tree](int node, engine::MoveCode move) {
        for (int c : tree.nodes[size_t(node)].children)
            if (tree.nodes[size_t(c)].move == move)
                return c;
        return -1;
    };

    // Each line from the start, sharing the nodes of the moves lines have in common.
    std::unordered_map<uint64_t, int> named;
    std::string line;
    std::getline(in, line); // the column names
    for (int number = 2; std::getline(in, line); ++number) {
        const size_t tab = line.find('\t');
        if (line.empty() || tab == std::string::npos) {
            error = linesPath + ":" + std::to_string(number) + ": no EPD and line";
            return false;
        }
        ++tree.namedCount;
        std::istringstream moves(line.substr(tab + 1));
        std::string text;
        int node = 0;
        engine::SetupPosition(2, 0);
        while (moves >> text) {
            engine::MoveCode move = engine::ParseMoveText(text.c_str());
            // The order matters: a text that gives no move is stopped first, and a move is played
            // only after it has passed the pseudo-legal test.
            if (!move || !engine::IsPseudoLegalMove(root, move) || !engine::ApplyGameMove(root.sideToMove, move)) {
                error = linesPath + ":" + std::to_string(number) + ": illegal move " + text;
                return false;
            }
            // Cut after playing, so the engine gets the complete move while the tree compares the
            // 15-bit form.
            move &= 0x7fff;
            int next = childWith(node, move);
            if (next < 0) {
                // The index is taken before the push, and the parent is looked up again
                // afterwards, because growing the vector can move the nodes.
                next = int(tree.nodes.size());
                tree.nodes.push_back(OpeningNode {root.key, root.sideToMove, node, move, false, "", {}, {}, 0});
                tree.nodes[size_t(node)].children.push_back(next);
            }
            node = next;
        }
        // An empty line leaves the node at the start: the position counts in namedCount but gets
        // no node.
        if (node == 0) {
            ++tree.unreached;
            continue;
        }
        OpeningNode &end = tree.nodes[size_t(node)];
        // If two rows end at one node, the first row's EPD stays.
        if (end.named)
            continue;
        end.named = true;
        end.epd = line.substr(0, tab);
        // emplace keeps the first node when the same position stands at two places, so
        // transpositions lead to that one.
        named.emplace(FullKey(end.key, end.side), node);
    }

    // Other moves of one step between the named positions (or from the start) are transpositions.
    engine::MoveCode moves[engine::kMovesPerPly];
    const int placed = int(tree.nodes.size());
    for (int q = 0; q < placed; ++q) {
        if (q != 0 && !tree.nodes[size_t(q)].named)
            continue;
        SetUpNode(tree, q);
        const int n = LegalMoves(root, moves);
        for (int i = 0; i < n; ++i) {
            // Played only to get the key of the resulting position, then taken back so that the
            // next move starts from q again.
            engine::MakeMove(root, moves[i]);
            const auto hit = named.find(FullKey(root.key, root.sideToMove));
            engine::UnmakeMove(root);
            if (hit == named.end())
                continue;
            const OpeningNode &to = tree.nodes[size_t(hit->second)];
            // This is the tree's own edge to a child, which is already listed in children.
            if (to.parent == q && to.move == moves[i])
                continue;
            tree.nodes[size_t(q)].transpositions.push_back({moves[i], hit->second});
        }
    }
    // Named positions below each node.
    for (int q = 1; q < placed; ++q) {
        if (!tree.nodes[size_t(q)].named)
            continue;
        // Adds one to the named node and to each ancestor, up to and including the start, whose
        // parent of -1 ends the walk.
        for (int p = q; p >= 0; p = tree.nodes[size_t(p)].parent)
            tree.nodes[size_t(p)].namedBelow += 1;
    }
    // Must come after the transpositions are filled in, since the count follows them.
    CountReachable(tree);
    return true;
}

std::vector<int> RankedChildren(const OpeningTree &tree, int node)
{
    // A copy is sorted, so the child indices in the tree keep the order of the lines file.
    std::vector<int> children = tree.nodes[size_t(node)].children;
    std::stable_sort(children.begin(), children.end(), [&tree](int a, int b) {
        const OpeningNode &x = tree.nodes[size_t(a)], &y = tree.nodes[size_t(b)];
        if (x.namedBelow != y.namedBelow)
            return x.namedBelow > y.namedBelow;
        return x.move < y.move;
    });
    return children;
}

// Merges children and transpositions into one list. It sorts by namedReachable, not by the
// namedBelow used in RankedChildren, so the two functions can order the same children differently.
std::vector<RankedMove> RankedMoves(const OpeningTree &tree, int node)
{
    const OpeningNode &n = tree.nodes[size_t(node)];
    std::vector<RankedMove> moves;
    for (int c : n.children)
        moves.push_back(RankedMove {tree.nodes[size_t(c)].move, c});
    for (const auto &t : n.transpositions)
        moves.push_back(RankedMove {t.first, t.second});
    std::stable_sort(moves.begin(), moves.end(), [&tree](const RankedMove &a, const RankedMove &b) {
        const int x = tree.nodes[size_t(a.target)].namedReachable,
                  y = tree.nodes[size_t(b.target)].namedReachable;
        if (x != y)
            return x > y;
        return a.move < b.move;
    });
    return moves;
}

int ClassOfRank(int rank)
{
    // Ranks 0, 1, 2 give 6, 5, 4 and later ones 3. Going lower would matter: WeightByteOfClass
    // gives classes below 3 a weight byte of 0.
    return rank < 3 ? 6 - rank : 3;
}

} // namespace helper

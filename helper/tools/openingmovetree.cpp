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
#include <unordered_map>

namespace helper {

namespace {

struct Edge
{
    int from, to;
    engine::MoveCode first, second; // second 0 for a one-move step
};

int LegalMoves(engine::SearchPosition &pos, engine::MoveCode *out)
{
    engine::ScoredMove list[engine::kMovesPerPly];
    engine::ScoredMove *end = engine::GeneratePseudoLegalMoves(pos, list);
    int n = 0;
    for (engine::ScoredMove *m = list; m < end; ++m) {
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
    const size_t n = tree.nodes.size(), words = (n + 63) / 64;
    std::vector<std::vector<uint64_t>> reach(n);
    std::vector<char> state(n, 0);
    std::function<void(int)> visit = [&](int q) {
        state[size_t(q)] = 1;
        std::vector<uint64_t> bits(words, 0);
        if (tree.nodes[size_t(q)].named)
            bits[size_t(q) / 64] |= uint64_t(1) << (q % 64);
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
    visit(0);
}

} // namespace

void SetUpNode(const OpeningTree &tree, int node)
{
    // Named positions are set up from their EPD; others from their parent.
    std::vector<engine::MoveCode> path;
    int n = node;
    while (n > 0 && !tree.nodes[size_t(n)].named) {
        path.push_back(tree.nodes[size_t(n)].move);
        n = tree.nodes[size_t(n)].parent;
    }
    if (n <= 0) {
        engine::SetupPosition(2, 0);
    } else {
        std::string text = tree.nodes[size_t(n)].epd;
        engine::ParseFen(text.data());
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        engine::ApplyGameMove(engine::RootPosition().sideToMove, *it);
}

bool BuildOpeningTree(const std::string &tsvPath, OpeningTree &tree, std::string &error)
{
    std::ifstream in(tsvPath);
    if (!in) {
        error = tsvPath + ": cannot be read";
        return false;
    }
    tree = OpeningTree {};
    std::unordered_map<uint64_t, int> named;
    engine::SetupPosition(2, 0);
    engine::SearchPosition &root = engine::RootPosition();
    tree.nodes.push_back(OpeningNode {root.key, root.sideToMove, -1, 0, false, "", {}, {}, 0});
    named[FullKey(root.key, root.sideToMove)] = 0;
    std::string line;
    std::getline(in, line); // the column names
    while (std::getline(in, line)) {
        const std::string epd = line.substr(0, line.find('\t'));
        std::string text = epd;
        if (epd.empty() || !engine::ParseFen(text.data()))
            continue;
        const uint64_t full = FullKey(root.key, root.sideToMove);
        if (named.count(full))
            continue;
        named[full] = int(tree.nodes.size());
        tree.nodes.push_back(OpeningNode {root.key, root.sideToMove, -1, 0, true, epd, {}, {}, 0});
    }
    tree.namedCount = int(tree.nodes.size()) - 1;

    // Steps of one or two moves between the positions of the table.
    std::vector<Edge> edges;
    engine::MoveCode first[engine::kMovesPerPly], second[engine::kMovesPerPly];
    const int positions = int(tree.nodes.size());
    for (int q = 0; q < positions; ++q) {
        SetUpNode(tree, q);
        const int n1 = LegalMoves(root, first);
        for (int i = 0; i < n1; ++i) {
            engine::MakeMove(root, first[i]);
            auto hit = named.find(FullKey(root.key, root.sideToMove));
            if (hit != named.end() && hit->second != 0) {
                edges.push_back(Edge {q, hit->second, first[i], 0});
            } else {
                const int n2 = LegalMoves(root, second);
                for (int j = 0; j < n2; ++j) {
                    engine::MakeMove(root, second[j]);
                    auto two = named.find(FullKey(root.key, root.sideToMove));
                    if (two != named.end() && two->second != 0)
                        edges.push_back(Edge {q, two->second, first[i], second[j]});
                    engine::UnmakeMove(root);
                }
            }
            engine::UnmakeMove(root);
        }
    }

    // Shortest chains from the start, in plies; the first step found wins among equals.
    std::vector<std::vector<int>> out(static_cast<size_t>(positions));
    for (int e = 0; e < int(edges.size()); ++e)
        out[size_t(edges[size_t(e)].from)].push_back(e);
    std::vector<int> distance(size_t(positions), -1), via(size_t(positions), -1);
    std::vector<std::vector<int>> buckets(2);
    distance[0] = 0;
    buckets[0].push_back(0);
    for (size_t d = 0; d < buckets.size(); ++d) {
        for (size_t i = 0; i < buckets[d].size(); ++i) {
            const int q = buckets[d][i];
            if (distance[size_t(q)] != int(d))
                continue;
            for (int e : out[size_t(q)]) {
                const Edge &edge = edges[size_t(e)];
                const int nd = int(d) + (edge.second ? 2 : 1);
                if (distance[size_t(edge.to)] >= 0 && distance[size_t(edge.to)] <= nd)
                    continue;
                distance[size_t(edge.to)] = nd;
                via[size_t(edge.to)] = e;
                if (buckets.size() <= size_t(nd))
                    buckets.resize(size_t(nd) + 1);
                buckets[size_t(nd)].push_back(edge.to);
            }
        }
    }

    // The tree, nearest positions first so that a parent stands before its children.
    std::vector<int> order;
    for (int q = 1; q < positions; ++q)
        if (via[size_t(q)] >= 0)
            order.push_back(q);
        else
            ++tree.unreached;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return distance[size_t(a)] < distance[size_t(b)]; });
    auto childWith = [&tree](int node, engine::MoveCode move) {
        for (int c : tree.nodes[size_t(node)].children)
            if (tree.nodes[size_t(c)].move == move)
                return c;
        return -1;
    };
    for (int q : order) {
        const Edge &edge = edges[size_t(via[size_t(q)])];
        int parent = edge.from;
        if (edge.second) {
            int middle = childWith(parent, edge.first);
            if (middle < 0) {
                SetUpNode(tree, parent);
                engine::ApplyGameMove(root.sideToMove, edge.first);
                middle = int(tree.nodes.size());
                tree.nodes.push_back(OpeningNode {root.key, root.sideToMove, parent, edge.first, false, "", {}, {}, 0});
                tree.nodes[size_t(parent)].children.push_back(middle);
            }
            parent = middle;
        }
        OpeningNode &node = tree.nodes[size_t(q)];
        node.parent = parent;
        node.move = edge.second ? edge.second : edge.first;
        tree.nodes[size_t(parent)].children.push_back(q);
    }
    // Other one-move steps of the table between placed positions are transpositions.
    for (const Edge &edge : edges) {
        if (edge.second || (via[size_t(edge.from)] < 0 && edge.from != 0) || via[size_t(edge.to)] < 0)
            continue;
        const OpeningNode &to = tree.nodes[size_t(edge.to)];
        if (to.parent == edge.from && to.move == edge.first)
            continue;
        tree.nodes[size_t(edge.from)].transpositions.push_back({edge.first, edge.to});
    }
    // Named positions below each node (children stand after their parents in `order`).
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        int n = *it;
        tree.nodes[size_t(n)].namedBelow += 1;
        for (int p = tree.nodes[size_t(n)].parent; p >= 0; p = tree.nodes[size_t(p)].parent)
            tree.nodes[size_t(p)].namedBelow += 1;
    }
    CountReachable(tree);
    return true;
}

std::vector<int> RankedChildren(const OpeningTree &tree, int node)
{
    std::vector<int> children = tree.nodes[size_t(node)].children;
    std::stable_sort(children.begin(), children.end(), [&tree](int a, int b) {
        const OpeningNode &x = tree.nodes[size_t(a)], &y = tree.nodes[size_t(b)];
        if (x.namedBelow != y.namedBelow)
            return x.namedBelow > y.namedBelow;
        return x.move < y.move;
    });
    return children;
}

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
    return rank < 3 ? 6 - rank : 3;
}

} // namespace helper

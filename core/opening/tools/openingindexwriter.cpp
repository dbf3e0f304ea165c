/*
 * Turns lines of moves into the bytes of the opening index in two phases. First addLine grows a
 * tree of vertices; then build numbers that tree, appends the extra transposition nodes, links the
 * nodes of equal positions and lays out a hash table followed by the node array. The steps of
 * build must keep their order: the transposition ranges are made from numbers the tree walk hands
 * out, and the group links end in the chains those ranges form. An empty result means that the
 * node numbers or the hash table did not fit. Sorted maps and stable sorts keep the output
 * repeatable.
 */
#include "openingindexwriter.h"

#include "openingreach.h"

#include <QtEndian>

#include <algorithm>

namespace {

constexpr quint16 StoredMoveMask = 0x7FFF; // the stored form without the capture bit
// Positions that may share one value of the low key bits.
constexpr int HashSlots = 4;
// Must match what serialize appends per node: 8 bytes of key, eight 4-byte fields, 2 bytes of move
// and 6 of padding.
constexpr int NodeSize = 48;
constexpr int MaxIndexBits = 31;
constexpr int MaxHashBits = 30;

// Groups of a position sort by move, the "cannot tell" group last.
quint32 groupOrder(quint16 move)
{
    // CannotTell is 0x0FFF and would otherwise sort among the real moves; 0x10000 lies above every
    // quint16. Move 0, the end of a game, sorts first.
    return move == OpeningIndexWriter::CannotTell ? 0x10000u : move;
}

// The width written is that of T, so callers cast constants and sizes to the exact type the format
// has at that place.
template<typename T>
void append(QByteArray &bytes, T value)
{
    char buffer[sizeof(T)];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, sizeof(T));
}

} // namespace

// Walks the line down the tree, sharing the vertices of lines that begin alike and adding a vertex
// where it departs from them. Two move orders into one position give two vertices, which meet
// again only through their common key in m_groups. Vertices added before an early return stay in
// the tree.
void OpeningIndexWriter::addLine(const QList<Move> &moves)
{
    int vertex = 0;
    std::vector<quint64> keys {Board::p_standardBoard.storedKey()};
    for (const Move &stored : moves) {
        // Refetched for each move, since the push_back below may move the vertices and leave an
        // older reference dangling.
        const Board &board = m_vertices[size_t(vertex)].board;
        Move move = board.createMove(stored.from(), stored.to());
        if (move.moveIsZero())
            return;
        // The from and to squares do not say which piece a pawn becomes, so the choice is taken
        // from the given move.
        if (move.isPromotion() && stored.isPromotion())
            move.setPromotionPiece(stored.promotedPiece());
        // A position met twice on one line would leave the move played there ambiguous.
        const Board next = board.after(move);
        if (std::find(keys.begin(), keys.end(), next.storedKey()) != keys.end())
            return;
        keys.push_back(next.storedKey());
        const quint16 key = move.getSmallMove() & StoredMoveMask;
        auto found = m_vertices[size_t(vertex)].children.find(key);
        if (found != m_vertices[size_t(vertex)].children.end()) {
            vertex = found->second;
            continue;
        }
        Vertex child;
        child.board = next;
        child.parent = vertex;
        const int index = int(m_vertices.size());
        m_vertices[size_t(vertex)].children.emplace(key, index);
        m_vertices.push_back(child);
        vertex = index;
    }
}

// Numbers are indexes into m_nodes and only grow, so each group's list is ascending without
// sorting. The number doubles as the node's opening number.
quint32 OpeningIndexWriter::addNode(quint64 key, quint16 move)
{
    const quint32 number = quint32(m_nodes.size());
    Node node;
    node.key = key;
    node.move = move;
    node.opening = number;
    m_nodes.push_back(node);
    m_groups[key][groupOrder(move)].push_back(number);
    return number;
}

std::vector<std::pair<quint16, int>> OpeningIndexWriter::numberingOrder(int vertex) const
{
    // Quiet piece moves keep what decides "can still reach" as it was, so their subtrees share
    // the fate of their parent; numbered first, they keep the transposition ranges few.
    const Board &board = m_vertices[size_t(vertex)].board;
    auto kind = [&board](quint16 stored) {
        const Move move(stored);
        const PieceType type = board.pieceTypeAt(move.from());
        // The stored moves lack the capture bit, so a capture is read from the board; en passant
        // needs its own test because its target square is empty.
        if (board.pieceAt(move.to()) != Empty || move.isEnPassant())
            return 3;
        if (type == Pawn)
            return 2;
        // King and rook moves can cost castling rights, which a shape holds, so they come after
        // the other quiet piece moves.
        return type == King || type == Rook ? 1 : 0;
    };
    std::vector<std::pair<quint16, int>> children(
        m_vertices[size_t(vertex)].children.begin(), m_vertices[size_t(vertex)].children.end());
    // Stable, so moves of one kind keep the ascending order of the map.
    std::stable_sort(children.begin(), children.end(),
        [&kind](const auto &a, const auto &b) { return kind(a.first) < kind(b.first); });
    return children;
}

void OpeningIndexWriter::numberVertex(int vertex)
{
    const quint64 key = m_vertices[size_t(vertex)].board.storedKey();
    m_vertices[size_t(vertex)].preorder = int(m_preorder.size());
    m_preorder.push_back(vertex);
    // "Cannot tell" first: the places where games leave the tree then come in tree order, which
    // keeps the ranges of the transposition nodes few.
    const quint32 cannotTell = addNode(key, CannotTell);
    m_vertices[size_t(vertex)].cannotTell = cannotTell;
    // At the start a game that ends at once is told by the "cannot tell" node, number 1.
    const quint32 end = vertex == 0 ? 0 : addNode(key, 0);
    m_vertices[size_t(vertex)].end = end;
    std::vector<quint32> list;
    for (const auto &[move, child] : numberingOrder(vertex)) {
        const quint32 node = addNode(key, move);
        numberVertex(child);
        // A child's list is never empty, as it holds at least its "cannot tell" node. The nodes
        // are addressed by number here because the recursion has grown m_nodes.
        m_nodes[node].firstChild = m_vertices[size_t(child)].listed.front();
        m_nodes[node].rangeFirst = node + 1;
        m_nodes[node].rangeLast = quint32(m_nodes.size() - 1);
        list.push_back(node);
    }
    if (end)
        list.push_back(end);
    list.push_back(cannotTell);
    for (size_t i = 0; i + 1 < list.size(); ++i)
        m_nodes[list[i]].nextSibling = list[i + 1];
    m_vertices[size_t(vertex)].listed = list;
    m_vertices[size_t(vertex)].subtreeEnd = int(m_preorder.size());
}

// Pawns count by square, the other pieces by number alone. Kings are left out.
OpeningIndexWriter::Shape OpeningIndexWriter::shapeOf(const Board &board)
{
    Shape shape {board.castling, board.pieces(White, Pawn), board.pieces(Black, Pawn)};
    for (const Color side : {White, Black}) {
        for (const PieceType type : {Queen, Rook, Bishop, Knight})
            shape.push_back(quint64(__builtin_popcountll(board.pieces(side, type))));
    }
    return shape;
}

void OpeningIndexWriter::addTranspositionNodes()
{
    // "Can still reach" looks only at what the target's shape holds (castling rights, pawns,
    // piece counts), so the positions of one shape share one chain of extra nodes.
    std::map<Shape, int> shapes; // shape -> a vertex with it
    for (size_t v = 0; v < m_vertices.size(); ++v) {
        const Shape shape = shapeOf(m_vertices[v].board);
        // emplace keeps the first vertex of a shape, and the shared nodes carry that vertex's key
        // whichever position's group leads into them.
        shapes.emplace(shape, int(v));
        m_shapeOfPosition[m_vertices[v].board.storedKey()] = shape;
    }
    std::vector<bool> reaches(m_vertices.size());
    for (const auto &[shape, representative] : shapes) {
        const Board &target = m_vertices[size_t(representative)].board;
        std::fill(reaches.begin(), reaches.end(), false);
        // The test is monotone along a line: below a position that cannot reach the target
        // nothing can.
        std::vector<int> stack {0};
        while (!stack.empty()) {
            const int v = stack.back();
            stack.pop_back();
            if (!OpeningReach::canStillReach(m_vertices[size_t(v)].board, target))
                continue;
            reaches[size_t(v)] = true;
            for (const auto &child : m_vertices[size_t(v)].children)
                stack.push_back(child.second);
        }
        // One node per run of "cannot tell" numbers (tree order) that all can reach the shape;
        // the numbers between them within a run are no place where a game leaves the tree.
        std::vector<quint32> &chain = m_shapeChains[shape];
        const quint64 key = target.storedKey();
        quint32 first = 0;
        quint32 last = 0;
        // Ends the open run, if there is one. Zero can mark "no run" because "cannot tell" numbers
        // start at 1. With the numbers 1, 3, 6 and 9, of which 6 cannot reach the shape, the runs
        // are 1 to 3 and 9 to 9.
        auto close = [&] {
            if (!first)
                return;
            const quint32 node = quint32(m_nodes.size());
            Node extra;
            extra.key = key;
            extra.move = CannotTell;
            extra.opening = node;
            extra.rangeFirst = first;
            extra.rangeLast = last;
            // Appended behind the whole tree and not entered in m_groups, so neither the tree's
            // numbers nor the hash table's entries depend on these nodes.
            m_nodes.push_back(extra);
            chain.push_back(node);
            first = 0;
        };
        for (int v : m_preorder) {
            if (!reaches[size_t(v)]) {
                close();
                continue;
            }
            if (!first)
                first = m_vertices[size_t(v)].cannotTell;
            last = m_vertices[size_t(v)].cannotTell;
        }
        // A run that lasts to the end of the tree is still open here.
        close();
        m_statistics.transpositionNodes += int(chain.size());
    }
}

void OpeningIndexWriter::linkGroups()
{
    for (const auto &[shape, chain] : m_shapeChains) {
        (void)shape;
        for (size_t i = 0; i + 1 < chain.size(); ++i)
            m_nodes[chain[i]].nextInGroup = chain[i + 1];
    }
    for (auto &[key, groups] : m_groups) {
        quint32 nextGroup = 0;
        // Backwards, so that the first node of the following group is already known; the last
        // group keeps 0.
        for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
            const std::vector<quint32> &nodes = group->second;
            for (size_t i = 0; i < nodes.size(); ++i) {
                m_nodes[nodes[i]].nextInGroup = i + 1 < nodes.size() ? nodes[i + 1] : 0;
                m_nodes[nodes[i]].nextGroup = nextGroup;
            }
            // The "cannot tell" group goes on into its shape's chain.
            if (group->first == groupOrder(CannotTell)) {
                // The chain is shared, so it is joined to the last node of the group and its own
                // links stay as they are.
                const std::vector<quint32> &chain = m_shapeChains[m_shapeOfPosition[key]];
                if (!chain.empty())
                    m_nodes[nodes.back()].nextInGroup = chain.front();
            }
            nextGroup = nodes.front();
        }
    }
}

// Finds the smallest table in which every position gets a slot that can be told from its
// neighbours, or -1. The search starts with at least as many buckets as positions, so at most a
// quarter of the slots are filled.
int OpeningIndexWriter::chooseHashBits(int indexBits) const
{
    const quint64 high = ~((quint64(1) << indexBits) - 1);
    int bits = 1;
    while ((size_t(1) << bits) < m_groups.size())
        ++bits;
    for (; bits <= MaxHashBits; ++bits) {
        const quint64 mask = (quint64(1) << bits) - 1;
        std::map<quint64, std::vector<quint64>> buckets;
        bool fits = true;
        for (const auto &entry : m_groups) {
            std::vector<quint64> &bucket = buckets[entry.first & mask];
            // A slot keeps just the key bits above the node number, so two keys in one bucket must
            // differ there. With 4 index bits, 0x14 and 0x18 both keep 0x10: they clash with 2
            // hash bits, while 3 put them in buckets 4 and 0.
            const quint64 slotKey = entry.first & high;
            fits = bucket.size() < HashSlots
                && std::find(bucket.begin(), bucket.end(), slotKey) == bucket.end();
            if (!fits)
                break;
            bucket.push_back(slotKey);
        }
        if (fits)
            return bits;
    }
    return -1;
}

// hashBits must come from chooseHashBits for the same indexBits: that is what keeps the slot
// search below inside its bucket.
QByteArray OpeningIndexWriter::serialize(int indexBits, int hashBits) const
{
    const quint64 indexMask = (quint64(1) << indexBits) - 1;
    const quint64 hashMask = (quint64(1) << hashBits) - 1;
    std::vector<quint64> entries((size_t(1) << hashBits) * HashSlots, 0);
    for (const auto &[key, groups] : m_groups) {
        size_t slot = size_t(key & hashMask) * HashSlots;
        while (entries[slot])
            ++slot;
        // Never zero, since the node number is at least 1, so a zero slot means a free one. The
        // number is that of the first node in the position's first group, from which the links
        // lead to the rest.
        entries[slot] = (key & ~indexMask) | groups.begin()->second.front();
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(12 + entries.size() * 8 + m_nodes.size() * NodeSize));
    append(bytes, quint32(indexBits));
    append(bytes, quint32(hashBits));
    for (quint64 slot : entries)
        append(bytes, slot);
    append(bytes, quint32(m_nodes.size()));
    for (const Node &node : m_nodes) {
        append(bytes, node.key);
        append(bytes, node.rangeFirst);
        append(bytes, node.rangeLast);
        append(bytes, node.opening);
        append(bytes, quint32(0));
        append(bytes, node.firstChild);
        append(bytes, node.nextSibling);
        append(bytes, node.nextInGroup);
        append(bytes, node.nextGroup);
        append(bytes, node.move);
        bytes.append(6, '\0');
    }
    return bytes;
}

// Can be called again after more lines: the vertices stay and everything derived from them is
// rebuilt.
QByteArray OpeningIndexWriter::build()
{
    m_nodes.clear();
    m_groups.clear();
    m_preorder.clear();
    m_shapeChains.clear();
    m_shapeOfPosition.clear();
    // Takes number 0, which frees 0 to mean "none" in all links.
    m_nodes.push_back(Node {}); // the root, in no group
    numberVertex(0);
    m_nodes[0].firstChild = m_vertices[0].listed.front();
    // Reset before the next step, which adds to transpositionNodes.
    m_statistics = Statistics {};
    addTranspositionNodes();
    linkGroups();

    int indexBits = 1;
    // The highest number is one below the count, so 5 nodes need 3 bits.
    while ((quint64(1) << indexBits) < m_nodes.size())
        ++indexBits;
    if (indexBits > MaxIndexBits)
        return QByteArray();
    const int hashBits = chooseHashBits(indexBits);
    if (hashBits < 0)
        return QByteArray();
    m_statistics.positions = int(m_groups.size());
    m_statistics.treePositions = int(m_vertices.size());
    m_statistics.nodes = int(m_nodes.size());
    m_statistics.indexBits = indexBits;
    m_statistics.hashBits = hashBits;
    return serialize(indexBits, hashBits);
}

QByteArray OpeningIndexWriter::buildCompressed()
{
    const QByteArray data = build();
    // qCompress gives a non-empty result even for empty input, which would hide the failure from a
    // caller testing isEmpty.
    return data.isEmpty() ? data : qCompress(data);
}

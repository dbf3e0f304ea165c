/*
 * Turns the bytes of an index file into a hash table and a node array and answers opening look-ups
 * from them. Loading decompresses the file, checks sizes before copying, checks links before
 * following them and then derives the tables from number to node. Moves are followed one by one
 * along child lists, while a position key goes through the hash to its first node and from there
 * along the group chains that fill the bitmaps. The OpeningIndex statics share one instance, made
 * at their first use.
 */
#include "openingindexfile.h"

#include "compressor.h"
#include "openingindexsize.h"
#include "log.h"
#include "paths.h"
#include "services.h"

#include <QSysInfo>
#include <QtEndian>

#include <cstring>

// Loading copies nodes whole and identity() hashes their raw bytes, so padding added by the
// compiler would shift fields and change the hash.
static_assert(sizeof(OpeningIndexFile::Node) == OpeningIndexFile::NodeSize, "a node as the file holds it");

namespace {

// Applied to the loaded nodes and to the move looked up, so that both sides compare without bit
// 15.
constexpr quint16 StoredMoveMask = 0x7FFF;
// At most 31 bits, so a masked slot always fits the quint32 node numbers.
constexpr int IndexBitsMask = 31;
constexpr int HashBitsMask = 63;
// A hash of 2^40 entries would need a file of 32 TB: a larger count is damage.
constexpr int MaxHashBits = 40;

// The move of nodes whose games the index cannot tell: equal from and to squares.
bool isCannotTell(quint16 move)
{
    // The squares are bits 0-5 and 6-11: 780 is 12 * 64 + 12, so both are 12 and the move is one
    // of these. Zero has equal squares too but means the end of the game, hence the first test.
    return move != 0 && (move & 63) == ((move >> 6) & 63);
}

template<typename T>
T read(const char *bytes)
{
    return qFromLittleEndian<T>(bytes);
}

// Marks the nodes of one chain; false when a node was marked before (a circle, or two chains
// that share a tail).
template<typename Next>
bool markChain(quint32 node, std::vector<bool> &marked, Next next)
{
    // The marks outlive the call, so all chains together visit a node once at most. The links must
    // already be known to lie inside the array.
    while (node) {
        if (marked[node])
            return false;
        marked[node] = true;
        node = next(node);
    }
    return true;
}

// Adapts the argument order to the look-up that install() hands to OpeningIndex: the parent comes
// first here and last there.
quint32 childOf(quint32 parent, quint64 key, quint16 move)
{
    return OpeningIndex::data().indexOfPosition(key, move, parent);
}

} // namespace

OpeningIndexFile OpeningIndexFile::fromData(const QByteArray &data, QString *error)
{
    QString reason;
    OpeningIndexFile file;
    const char *bytes = data.constData();
    const quint64 size = quint64(data.size());
    if (size < HeaderSize + 4) {
        reason = QStringLiteral("the file is too short");
    } else {
        const int indexBits = quint8(bytes[0]) & IndexBitsMask;
        const int hashBits = quint8(bytes[4]) & HashBitsMask;
        // An oversized bit count becomes 0 entries, which is refused below. The cap also keeps the
        // size computed next far from overflowing 64 bits.
        const quint64 hashSize = hashBits <= MaxHashBits ? quint64(1) << hashBits : 0;
        // Header, hash entries and the 4-byte node count come before the nodes: with 3 hash bits,
        // 8 + 32 * 8 + 4 = 268.
        const quint64 nodesAt = HeaderSize + HashEntrySize * hashSize + 4;
        if (hashSize == 0 || nodesAt > size) {
            reason = QStringLiteral("the hash table is larger than the file");
        } else {
            const quint64 nodes = read<quint32>(bytes + nodesAt - 4);
            // Without the root there is no tree to walk (nor an array to copy the nodes into).
            if (nodes == 0) {
                reason = QStringLiteral("the file holds no nodes");
            } else if (nodesAt + NodeSize * nodes != size) {
                reason = QStringLiteral("%1 bytes where %2 nodes need %3")
                             .arg(size)
                             .arg(nodes)
                             .arg(nodesAt + NodeSize * nodes);
            } else {
                // The low bits of a slot are a node number and the rest belongs to the key: 8
                // index bits give the mask 0xFF.
                file.m_indexMask = (quint64(1) << indexBits) - 1;
                file.m_hashMask = hashSize - 1;
                file.m_hash.resize(size_t(hashSize));
                for (quint64 e = 0; e < hashSize; ++e) {
                    for (int s = 0; s < 4; ++s)
                        file.m_hash[size_t(e)].slot[s]
                            = read<quint64>(bytes + HeaderSize + HashEntrySize * e + 8 * s);
                }
                file.m_nodes.resize(size_t(nodes));
                const char *first = bytes + nodesAt;
                // The other branch reads field by field to swap the bytes; the gaps at offsets 20
                // and 42 are left at zero.
                if (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
                    std::memcpy(static_cast<void *>(file.m_nodes.data()), first, size_t(NodeSize * nodes));
                } else {
                    for (quint64 n = 0; n < nodes; ++n) {
                        const char *at = first + NodeSize * n;
                        Node &node = file.m_nodes[size_t(n)];
                        node.key = read<quint64>(at);
                        node.rangeFirst = read<quint32>(at + 8);
                        node.rangeLast = read<quint32>(at + 12);
                        node.opening = read<quint32>(at + 16);
                        node.firstChild = read<quint32>(at + 24);
                        node.nextSibling = read<quint32>(at + 28);
                        node.nextInGroup = read<quint32>(at + 32);
                        node.nextGroup = read<quint32>(at + 36);
                        node.move = read<quint16>(at + 40);
                    }
                }
                for (Node &node : file.m_nodes)
                    node.move &= StoredMoveMask;
                // The result is not needed here: a failed check leaves its text in reason, which
                // is tested next.
                file.checkLinks(&reason);
            }
        }
    }
    // Any failure drops what was already copied, so a caller gets a complete index or an empty
    // one.
    if (!reason.isEmpty()) {
        file = OpeningIndexFile();
        if (error)
            *error = reason;
    }
    // Must follow checkLinks(), as it indexes arrays with links and opening numbers untested. On
    // the empty index it makes empty tables.
    file.linkNumbers();
    return file;
}

void OpeningIndexFile::linkNumbers()
{
    // Child lists were checked to end and to be disjoint: one pass over them.
    const quint32 count = treeSize();
    m_numberNode.assign(count, 0);
    m_numberParent.assign(count, 0);
    for (quint32 n = 0; n < count; ++n) {
        for (quint32 child = m_nodes[n].firstChild; child; child = m_nodes[child].nextSibling) {
            const quint32 opening = m_nodes[child].opening;
            if (opening == 0)
                continue;
            // Once set, the entry is never 0 again: children 5, 9 and 12 that give the same number
            // leave 5, then SeveralNodes twice. The parent kept is that of the last one.
            m_numberNode[opening] = m_numberNode[opening] == 0 ? child : SeveralNodes;
            m_numberParent[opening] = n;
        }
    }
}

// The bounds of all links come first, because the chain walks after them index the arrays without
// a test. The error pointer must not be null.
bool OpeningIndexFile::checkLinks(QString *error) const
{
    const quint32 count = treeSize();
    for (quint32 n = 0; n < count; ++n) {
        const Node &node = m_nodes[n];
        if (node.firstChild >= count || node.nextSibling >= count || node.nextInGroup >= count
            || node.nextGroup >= count || node.opening >= count) {
            *error = QStringLiteral("node %1 links outside the %2 nodes").arg(n).arg(count);
            return false;
        }
        // A range counts only when both ends are set, the same test nextBitmapMask() makes before
        // it uses one.
        if (node.rangeFirst && node.rangeLast
            && (node.rangeFirst > node.rangeLast || node.rangeLast >= count)) {
            *error = QStringLiteral("node %1 has the range %2 to %3")
                         .arg(n)
                         .arg(node.rangeFirst)
                         .arg(node.rangeLast);
            return false;
        }
    }
    // Every chain a look-up follows ends: child lists from every node, groups from every slot.
    std::vector<bool> inChildList(count);
    // One set of marks serves all parents, so a child listed under two of them is refused as well.
    for (quint32 n = 0; n < count; ++n) {
        if (!markChain(
                m_nodes[n].firstChild, inChildList, [this](quint32 c) { return m_nodes[c].nextSibling; })) {
            *error = QStringLiteral("the children of node %1 run in a circle or into another list").arg(n);
            return false;
        }
    }
    // Groups may end in a common tail (positions of one shape share their last nodes), but no
    // group runs in a circle, and each group belongs to one position.
    std::vector<bool> groupFirst(count);
    std::vector<quint8> inGroup(count); // 0 not seen, 1 on the chain being followed, 2 ends
    std::vector<quint32> chain;
    // Follows a group until 0 or a node seen before. After 3, 5, 0 a chain 8, 5 stops at a node of
    // state 2 and ends; a chain 8, 9, 8 stops at state 1, a circle.
    auto groupEnds = [&](quint32 node) {
        chain.clear();
        for (; node && inGroup[node] == 0; node = m_nodes[node].nextInGroup) {
            inGroup[node] = 1;
            chain.push_back(node);
        }
        const bool ends = node == 0 || inGroup[node] == 2;
        for (quint32 visited : chain)
            inGroup[visited] = 2;
        return ends;
    };
    for (const HashEntry &entry : m_hash) {
        for (quint64 slot : entry.slot) {
            const quint64 first = slot & m_indexMask;
            // Slot numbers are not node links, so the first pass has not covered them; the index
            // mask may allow more than there are nodes.
            if (first >= count) {
                *error = QStringLiteral("a hash slot names node %1 of %2").arg(first).arg(count);
                return false;
            }
            bool chained = true;
            // Node 0 marks an empty slot and ends the list of groups. A group start met twice,
            // from this slot or another, fails before its chain is followed.
            for (quint32 group = quint32(first); group && chained; group = m_nodes[group].nextGroup) {
                chained = !groupFirst[group] && groupEnds(group);
                groupFirst[group] = true;
            }
            if (!chained) {
                *error = QStringLiteral("the groups of node %1 run in a circle or into another position")
                             .arg(first);
                return false;
            }
        }
    }
    return true;
}

OpeningIndexFile OpeningIndexFile::load(const QString &path)
{
    const QByteArray data = Compressor::decompress(path);
    // This text stands when nothing was decompressed; fromData() replaces it with its own reason
    // when it refuses the contents.
    QString reason = QStringLiteral("it cannot be read or is not a compressed index");
    OpeningIndexFile file;
    if (!data.isEmpty())
        file = fromData(data, &reason);
    if (file.isEmpty()) {
        Services::log()->error(LogArea::Resources,
            QStringLiteral(
                "Opening index missing. '%1': %2. The file comes with the program in the data folder "
                "(\"eco/openings.idx\"); reinstall the program, or build the target opening-index.")
                .arg(path, reason));
    }
    return file;
}

bool OpeningIndexFile::install()
{
    const OpeningIndexFile &file = OpeningIndex::data();
    const bool available = !file.isEmpty();
    // Without an index the look-up is set to null and the identity to 0, rather than left as they
    // were.
    OpeningIndex::setChildLookup(available ? &childOf : nullptr);
    OpeningIndex::setIdentity(available ? file.identity() : 0);
    return available;
}

quint32 OpeningIndexFile::identity() const
{
    // FNV-1a over the nodes as the file holds them; never 0, which means no index.
    quint32 hash = 2166136261u;
    // Hashes the nodes in memory, where bit 15 of the moves is already cleared; the hash table
    // does not take part.
    const auto *bytes = reinterpret_cast<const unsigned char *>(m_nodes.data());
    for (size_t i = 0; i < m_nodes.size() * sizeof(Node); ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    return hash ? hash : 1;
}

qint64 OpeningIndexFile::shippedSize()
{
    return OpeningIndexFileSize;
}

// Opening numbers double as node numbers: the result for one move is the n to pass for the next.
// checkLinks() keeps them below the node count for this reason.
quint32 OpeningIndexFile::indexOfPosition(quint64 key, quint16 move, quint32 n) const
{
    if (n >= treeSize())
        return 0;
    move &= StoredMoveMask;
    // Stays 0 for a node without children, which then gives 0.
    quint32 last = 0;
    for (quint32 child = m_nodes[n].firstChild; child; child = m_nodes[child].nextSibling) {
        const Node &node = m_nodes[child];
        if (node.key == key && node.move == move)
            return node.opening;
        last = child;
    }
    // The last child of a position answers every move the index does not list there.
    return last && m_nodes[last].key == key ? m_nodes[last].opening : 0;
}

quint32 OpeningIndexFile::firstNodeOf(quint64 key) const
{
    if (m_hash.empty())
        return 0;
    // The key's low bits choose the entry, and its bits above the index mask must equal the
    // slot's. With the mask 0xFF, key 0xAB12 matches slot 0xAB07 and gives node 7. Key bits that
    // neither step compares are left to the caller.
    for (quint64 slot : m_hash[size_t(key & m_hashMask)].slot) {
        if (slot && (slot & ~m_indexMask) == (key & ~m_indexMask))
            return quint32(slot & m_indexMask);
    }
    return 0;
}

// Adds one group to the signature and returns the first node of the next, or 0 after the last.
// Passing 0 as first starts at the key's first node.
quint32 OpeningIndexFile::nextBitmapMask(
    quint64 key, OpeningIndex::OpeningIndexSignature &signature, quint32 first) const
{
    if (first == 0)
        first = firstNodeOf(key);
    // Compares the full key, as the hash match covers only part of it.
    if (first == 0 || first >= treeSize() || m_nodes[first].key != key)
        return 0;
    // A bitmap of the right size is kept, so that the groups of successive calls add up in it.
    const int size = bitmapSize();
    if (signature.bitmap.size() != size)
        signature.bitmap = QByteArray(size, '\0');
    if (signature.reached.size() != size)
        signature.reached = QByteArray(size, '\0');
    QByteArray group(size, '\0');
    // Chains from the hash are checked at loading; one from elsewhere is cut after every node.
    quint32 steps = 0;
    for (quint32 d = first; d && steps < treeSize(); d = m_nodes[d].nextInGroup, ++steps) {
        const Node &node = m_nodes[d];
        const bool ranged = node.rangeFirst && node.rangeLast;
        // A "cannot tell" node's range holds the places where games left the lines and may still
        // come here: those games are candidates, not games known to have passed.
        const bool sure = !ranged || !isCannotTell(node.move);
        // The null entry leaves out the reached bitmap when the games are only candidates.
        for (QByteArray *bitmap : {&signature.bitmap, &group, sure ? &signature.reached : nullptr}) {
            if (!bitmap)
                continue;
            // The node's own number is set in any case, the range only when it has one.
            OpeningIndex::setBitInstance(*bitmap, d);
            if (ranged)
                OpeningIndex::setBitRange(*bitmap, node.rangeFirst, node.rangeLast);
        }
    }
    signature.groups.append({Move(unsigned(m_nodes[first].move)), group});
    return m_nodes[first].nextGroup;
}

OpeningIndex::OpeningIndexSignature OpeningIndexFile::positionSignature(quint64 key) const
{
    OpeningIndex::OpeningIndexSignature signature;
    signature.bitmap = QByteArray(bitmapSize(), '\0');
    signature.reached = signature.bitmap;
    quint32 first = 0;
    // Zero both starts and ends the walk, so the test has to come after the first call. An unknown
    // key leaves zeroed bitmaps and no groups.
    do {
        first = nextBitmapMask(key, signature, first);
    } while (first);
    return signature;
}

// --- OpeningIndex on the shipped file

const OpeningIndexFile &OpeningIndex::data()
{
    // Initialised once even when threads race for it. A failed load is kept too: the empty index
    // stays until the program ends, and the error is logged once.
    static const OpeningIndexFile file = OpeningIndexFile::load(Paths::openingIndex());
    return file;
}

quint32 OpeningIndex::indexOfPosition(quint64 key, Move move, quint32 n)
{
    return data().indexOfPosition(key, move.getSmallMove(), n);
}

OpeningIndex::OpeningIndexSignature OpeningIndex::positionSignature(quint64 key)
{
    return data().positionSignature(key);
}

quint32 OpeningIndex::nextBitmapMask(quint64 key, OpeningIndexSignature &signature, quint32 first)
{
    return data().nextBitmapMask(key, signature, first);
}

// The opening index file "eco/openings.idx" as loaded: the hash entries that lead from a position
// key to the position's first node, and the 48-byte nodes (see OpeningIndex in core/zerez for the
// walk and the bitmaps). The shipped file is read once, at first use, and only read afterwards;
// OpeningIndex's statics answer from it.
//
// Everything is checked before use (the decompressed length, every link, every range, and that no
// chain runs in a circle): a truncated or inconsistent file counts as a missing one, the empty
// index, with which every opening number is 0 and no position has a signature.
#pragma once

#include "openingindex.h"

#include <QByteArray>
#include <QString>

#include <vector>

class OpeningIndexFile
{
public:
    // Laid out as the file holds a node, so that a little-endian host copies them whole.
    struct Node
    {
        quint64 key = 0; // position key with the side to move in bit 0
        quint32 rangeFirst = 0; // the opening numbers below the node (0 = none)
        quint32 rangeLast = 0;
        quint32 opening = 0; // the opening number a game following the node reaches
        quint32 unused = 0;
        quint32 firstChild = 0;
        quint32 nextSibling = 0;
        quint32 nextInGroup = 0; // same position, same move
        quint32 nextGroup = 0; // the same position's next group
        quint16 move = 0; // stored form without the capture bit; 0: the game ends here
        quint16 padding[3] = {};
    };
    struct HashEntry
    {
        quint64 slot[4] = {}; // a key's high bits and, in the index mask, its first node
    };

    static constexpr int HeaderSize = 8;
    static constexpr int HashEntrySize = 32;
    static constexpr int NodeSize = 48;

    // The empty index.
    OpeningIndexFile() = default;
    // From the uncompressed contents; the empty index, with the reason, when they do not hold.
    static OpeningIndexFile fromData(const QByteArray &data, QString *error = nullptr);
    // Reads a compressed index file; when it is missing or damaged, logs "Opening index
    // missing." with where the file comes from and gives the empty index.
    static OpeningIndexFile load(const QString &path);

    // Numbers games with the shipped index (Paths::openingIndex()), loading it now: plugs its
    // walk step into OpeningIndex. False, and nothing is plugged, when the file is missing or
    // damaged. Call at start-up, before any thread builds signatures.
    static bool install();
    // What tells this index's contents from another's (OpeningIndex::identity()).
    quint32 identity() const;
    // The size of the index file this build ships, for the installation check: stored opening
    // numbers depend on the file, so another one is a damaged installation.
    static qint64 shippedSize();

    bool isEmpty() const { return m_nodes.empty(); }
    const Node &tree(int n) const { return m_nodes[size_t(n)]; }
    const HashEntry &index(int n) const { return m_hash[size_t(n)]; }
    quint32 treeSize() const { return quint32(m_nodes.size()); }
    quint32 hashSize() const { return quint32(m_hash.size()); }
    quint64 hashMask() const { return m_hashMask; }
    quint64 indexMask() const { return m_indexMask; }
    int bitmapSize() const { return int((m_nodes.size() + 7) / 8); }

    // The node whose look-up gives an opening number and the number the walk stood at then:
    // node 0 where no node gives it, SeveralNodes where more than one does.
    static constexpr quint32 SeveralNodes = 0xFFFFFFFF;
    quint32 nodeOfNumber(quint32 opening) const { return opening < m_numberNode.size() ? m_numberNode[opening] : 0; }
    quint32 parentOfNumber(quint32 opening) const
    {
        return opening < m_numberParent.size() ? m_numberParent[opening] : 0;
    }

    // The steps of OpeningIndex on this file.
    quint32 indexOfPosition(quint64 key, quint16 move, quint32 n) const;
    quint32 nextBitmapMask(quint64 key, OpeningIndex::OpeningIndexSignature &signature, quint32 first) const;
    OpeningIndex::OpeningIndexSignature positionSignature(quint64 key) const;

private:
    bool checkLinks(QString *error) const;
    void linkNumbers();
    quint32 firstNodeOf(quint64 key) const;

    std::vector<HashEntry> m_hash;
    std::vector<Node> m_nodes;
    std::vector<quint32> m_numberNode;
    std::vector<quint32> m_numberParent;
    quint64 m_hashMask = 0;
    quint64 m_indexMask = 0;
};

// The comments (or the precomments) of a game, attached to nodes: UTF-8 bytes in one block
// per game, with an index sorted by node number. A reader adds a text without an allocation
// of its own (block and index keep their memory when the game is cleared), and a text
// becomes a QString only when it is asked for. Both parts are implicitly shared, so copies
// of a game stay cheap.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class NodeTexts
{
public:
    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }
    // Keeps the memory (unless it is shared with a copy of the game). Most games have no
    // texts of a kind: those return at once.
    void clear()
    {
        if (!m_entries.isEmpty() || !m_bytes.isEmpty() || m_unused != 0)
            clearAll();
    }

    bool contains(unsigned short node) const { return find(node) >= 0; }
    // The text of `node`, a null string when it has none.
    QString value(unsigned short node) const;
    // The bytes of `node`'s text, valid until the next change.
    QByteArrayView utf8(unsigned short node) const;
    // An empty text removes the node's text.
    void set(unsigned short node, QByteArrayView utf8);
    // Keeps the node's entry with an empty text: what is left of a comment whose
    // commands were stripped stays stored.
    void setEmpty(unsigned short node);
    // Adds `more` at the end of the node's text (the node gets it alone when it has none),
    // after a space when `spaced`.
    void append(unsigned short node, QByteArrayView more, bool spaced);
    void remove(unsigned short node);
    // Room for `bytes` more bytes of text and `texts` more texts, so that a reader that
    // knows its record's size appends without growing the block step by step.
    void reserve(qsizetype bytes, qsizetype texts)
    {
        m_bytes.reserve(m_bytes.size() + bytes);
        m_entries.reserve(m_entries.size() + texts);
    }
    // The nodes with a text, in rising order.
    QList<unsigned short> nodes() const;

    // A node's text: `length` bytes from `offset` in the block.
    struct Entry
    {
        unsigned short node;
        qsizetype offset;
        qsizetype length;
    };
    // Replaces all texts at once by those of `entries` (in rising node order, one per node),
    // whose bytes lie in `bytes`: a record reader gathers its texts first and hands them
    // over in one step.
    void assign(QByteArrayView bytes, const Entry *entries, qsizetype count);

private:

    QByteArrayView bytesOf(const Entry &entry) const
    {
        return QByteArrayView(m_bytes.constData() + entry.offset, entry.length);
    }
    // The common case of a reader: a node after every node that has a text.
    bool isPastLast(unsigned short node) const
    {
        return m_entries.isEmpty() || m_entries.constLast().node < node;
    }
    // The index of `node`'s entry, or -1.
    qsizetype find(unsigned short node) const;
    void clearAll();
    // The index of `node`'s entry, inserted without bytes when the node has none.
    qsizetype entryFor(unsigned short node);
    void dropBytes(const Entry &entry);
    void compactIfWasteful();

    QList<Entry> m_entries;
    QByteArray m_bytes;
    // Bytes of replaced or removed texts, dropped when they outweigh the texts in use.
    qsizetype m_unused = 0;
};

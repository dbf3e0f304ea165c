// Values of a game attached to some of its nodes (NAG sets, the first nodes of the variations
// branching there; the texts have NodeTexts), kept
// in one vector sorted by node number. A reader adds them in (nearly) rising node order,
// so an addition is mostly an append, and clearing keeps the memory for the next game:
// unlike a map, no allocation per entry and no tree to free.
#pragma once

#include <QList>

#include <algorithm>

template<typename T>
class NodeMap
{
public:
    struct Entry
    {
        unsigned short node;
        T value;
    };

    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }
    // Keeps the capacity (unless the entries are shared with a copy of the game).
    void clear() { m_entries.clear(); }
    // Room for `count` entries, so that a reader adding them in order never moves them.
    void reserve(qsizetype count) { m_entries.reserve(count); }
    // Appends `count` entries with default values after every node that has one, for a
    // reader that sets their nodes (rising, past every node before) and values in place;
    // returns the first of them.
    Entry *appendEntries(qsizetype count)
    {
        const qsizetype size = m_entries.size();
        m_entries.resize(size + count);
        return m_entries.data() + size;
    }

    const T *find(unsigned short node) const
    {
        if (isPastLast(node))
            return nullptr;
        const auto it = lowerBound(node);
        return it != m_entries.cend() && it->node == node ? &it->value : nullptr;
    }
    // The same, to change in place; valid until the next addition or removal.
    T *find(unsigned short node)
    {
        if (isPastLast(node))
            return nullptr;
        const qsizetype index = lowerBound(node) - m_entries.cbegin();
        return index < m_entries.size() && m_entries.at(index).node == node ? &m_entries[index].value : nullptr;
    }
    bool contains(unsigned short node) const { return find(node) != nullptr; }
    T value(unsigned short node) const
    {
        const T *found = find(node);
        return found ? *found : T();
    }

    // The value of `node`, inserted empty when the node has none.
    T &operator[](unsigned short node)
    {
        if (isPastLast(node)) {
            m_entries.append(Entry {node, T()});
            return m_entries.last().value;
        }
        const qsizetype index = lowerBound(node) - m_entries.cbegin();
        if (index == m_entries.size() || m_entries.at(index).node != node)
            m_entries.insert(index, Entry {node, T()});
        return m_entries[index].value;
    }
    void insert(unsigned short node, const T &value)
    {
        if (isPastLast(node))
            m_entries.append(Entry {node, value});
        else
            (*this)[node] = value;
    }
    void remove(unsigned short node)
    {
        const qsizetype index = lowerBound(node) - m_entries.cbegin();
        if (index < m_entries.size() && m_entries.at(index).node == node)
            m_entries.removeAt(index);
    }

    // Entries in rising node order.
    typename QList<Entry>::const_iterator begin() const { return m_entries.cbegin(); }
    typename QList<Entry>::const_iterator end() const { return m_entries.cend(); }
    typename QList<Entry>::iterator begin() { return m_entries.begin(); }
    typename QList<Entry>::iterator end() { return m_entries.end(); }

private:
    // The common case of a reader: a node after every node that has a value.
    bool isPastLast(unsigned short node) const
    {
        return m_entries.isEmpty() || m_entries.constLast().node < node;
    }
    typename QList<Entry>::const_iterator lowerBound(unsigned short node) const
    {
        return std::lower_bound(m_entries.cbegin(), m_entries.cend(), node,
            [](const Entry &entry, unsigned short key) { return entry.node < key; });
    }

    QList<Entry> m_entries;
};

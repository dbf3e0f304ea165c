#include "nodetexts.h"

#include <algorithm>
#include <cstring>

namespace {

// QByteArray::append of a view takes Qt's general insertion path; a reader appends every
// comment it reads, so the bytes are copied in after a plain (geometrically growing) resize.
void appendBytes(QByteArray &bytes, QByteArrayView more)
{
    if (more.isEmpty())
        return;
    const qsizetype offset = bytes.size();
    bytes.resize(offset + more.size());
    std::memcpy(bytes.data() + offset, more.data(), size_t(more.size()));
}

} // namespace

void NodeTexts::clearAll()
{
    m_entries.clear();
    m_bytes.resize(0);
    m_unused = 0;
}

void NodeTexts::assign(QByteArrayView bytes, const Entry *entries, qsizetype count)
{
    m_bytes = bytes.toByteArray();
    m_entries = QList<Entry>(entries, entries + count);
    qsizetype used = 0;
    for (qsizetype i = 0; i < count; ++i)
        used += entries[i].length;
    m_unused = bytes.size() - used;
}

qsizetype NodeTexts::find(unsigned short node) const
{
    if (isPastLast(node))
        return -1;
    const auto it = std::lower_bound(m_entries.cbegin(), m_entries.cend(), node,
        [](const Entry &entry, unsigned short key) { return entry.node < key; });
    return it != m_entries.cend() && it->node == node ? it - m_entries.cbegin() : -1;
}

qsizetype NodeTexts::entryFor(unsigned short node)
{
    if (isPastLast(node)) {
        m_entries.append(Entry {node, m_bytes.size(), 0});
        return m_entries.size() - 1;
    }
    const auto it = std::lower_bound(m_entries.cbegin(), m_entries.cend(), node,
        [](const Entry &entry, unsigned short key) { return entry.node < key; });
    const qsizetype index = it - m_entries.cbegin();
    if (it == m_entries.cend() || it->node != node)
        m_entries.insert(index, Entry {node, m_bytes.size(), 0});
    return index;
}

QString NodeTexts::value(unsigned short node) const
{
    const qsizetype index = find(node);
    return index < 0 ? QString() : QString::fromUtf8(bytesOf(m_entries.at(index)));
}

QByteArrayView NodeTexts::utf8(unsigned short node) const
{
    const qsizetype index = find(node);
    return index < 0 ? QByteArrayView() : bytesOf(m_entries.at(index));
}

void NodeTexts::set(unsigned short node, QByteArrayView utf8)
{
    if (utf8.isEmpty()) {
        remove(node);
        return;
    }
    const qsizetype index = entryFor(node);
    Entry &entry = m_entries[index];
    dropBytes(entry);
    entry.offset = m_bytes.size();
    entry.length = utf8.size();
    m_bytes.append(utf8.data(), utf8.size());
    compactIfWasteful();
}

void NodeTexts::setEmpty(unsigned short node)
{
    const qsizetype index = entryFor(node);
    Entry &entry = m_entries[index];
    dropBytes(entry);
    entry.offset = m_bytes.size();
    entry.length = 0;
    compactIfWasteful();
}

void NodeTexts::append(unsigned short node, QByteArrayView more, bool spaced)
{
    if (isPastLast(node)) {
        // A reader's common case: the first text of a node after all others. Nothing is
        // dropped, so the block cannot have become wasteful.
        m_entries.append(Entry {node, m_bytes.size(), more.size()});
        appendBytes(m_bytes, more);
        return;
    }
    const qsizetype index = entryFor(node);
    const Entry old = m_entries.at(index);
    if (old.length == 0)
        spaced = false;
    const qsizetype added = more.size() + (spaced ? 1 : 0);
    if (old.length > 0 && old.offset + old.length == m_bytes.size()) {
        // The text ends the block, as the one a reader just added does: it grows in place.
        if (spaced)
            m_bytes.append(' ');
        appendBytes(m_bytes, more);
        m_entries[index].length += added;
        return;
    }
    // Moved to the end of the block, so that it is one run of bytes again.
    const qsizetype offset = m_bytes.size();
    m_bytes.resize(offset + old.length + added);
    char *to = m_bytes.data() + offset;
    std::memcpy(to, m_bytes.constData() + old.offset, size_t(old.length));
    to += old.length;
    if (spaced)
        *to++ = ' ';
    std::memcpy(to, more.data(), size_t(more.size()));
    Entry &entry = m_entries[index];
    dropBytes(entry);
    entry.offset = offset;
    entry.length = old.length + added;
    compactIfWasteful();
}

void NodeTexts::remove(unsigned short node)
{
    const qsizetype index = find(node);
    if (index < 0)
        return;
    dropBytes(m_entries.at(index));
    m_entries.removeAt(index);
    if (m_entries.isEmpty())
        clear();
    else
        compactIfWasteful();
}

QList<unsigned short> NodeTexts::nodes() const
{
    QList<unsigned short> result;
    result.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        result.append(entry.node);
    return result;
}

void NodeTexts::dropBytes(const Entry &entry)
{
    m_unused += entry.length;
}

void NodeTexts::compactIfWasteful()
{
    // Editing one comment again and again must not grow the block without bound.
    if (m_unused < 4096 || m_unused < m_bytes.size() / 2)
        return;
    QByteArray bytes;
    bytes.reserve(m_bytes.size() - m_unused);
    for (Entry &entry : m_entries) {
        const qsizetype offset = bytes.size();
        bytes.append(bytesOf(entry));
        entry.offset = offset;
    }
    m_bytes = bytes;
    m_unused = 0;
}

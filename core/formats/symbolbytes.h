// The bytes of one PGN symbol. The tokenizer sets them for every symbol it reads, so the
// buffer keeps its capacity and sets its size without a library call; the bytes are
// read through a view. Two of them swap their buffers, not their bytes.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstring>
#include <utility>

class SymbolBytes
{
public:
    QByteArrayView view() const { return QByteArrayView(m_storage.constData(), m_size); }
    const char *constData() const { return m_storage.constData(); }
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    char at(qsizetype i) const { return m_storage.at(i); }

    void clear() { m_size = 0; }
    // Bytes past the old size are left as they are; callers write them.
    void resize(qsizetype size)
    {
        if (size > m_storage.size())
            m_storage.resize(qMax(qMax<qsizetype>(size, 2 * m_storage.size()), minimumRoom));
        m_size = size;
    }
    // Once sized, the buffer has room for this many bytes whatever its size, so that short
    // contents can be written in one fixed-size copy.
    static constexpr qsizetype minimumRoom = 16;
    char *data() { return m_storage.data(); }
    void append(const char *bytes, qsizetype length)
    {
        const qsizetype kept = m_size;
        resize(kept + length);
        std::memcpy(data() + kept, bytes, size_t(length));
    }
    void append(char c) { append(&c, 1); }
    void assign(QByteArrayView bytes)
    {
        resize(bytes.size());
        std::memcpy(data(), bytes.data(), size_t(bytes.size()));
    }
    void chop(qsizetype n) { m_size = n < m_size ? m_size - n : 0; }
    // Drops the first `n` bytes.
    void removeFront(qsizetype n)
    {
        std::memmove(data(), constData() + n, size_t(m_size - n));
        m_size -= n;
    }

    void swap(SymbolBytes &other) noexcept
    {
        m_storage.swap(other.m_storage);
        std::swap(m_size, other.m_size);
    }

private:
    QByteArray m_storage;
    qsizetype m_size = 0;
};

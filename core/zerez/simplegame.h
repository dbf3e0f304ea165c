// A game reduced to its main line: an optional start position and the stored
// 16-bit moves, without a game tree. Searches, the duplicate finder and the
// search index replay it move by move, each move checked against the position
// first (Board::checkedMove): a damaged record only ends the game early.
#pragma once

#include "board.h"
#include "gamesignature.h"

#include <QByteArray>

#include <memory>

class SimpleGame
{
public:
    // Walks the stored plies; each is read back as a bare move (no undo information).
    class iterator
    {
    public:
        iterator() = default;
        explicit iterator(const uchar *ply)
            : m_ply(ply)
        { }
        Move operator*() const { return Move::decode(quint16(m_ply[0] << 8 | m_ply[1])); }
        iterator &operator++()
        {
            m_ply += 2;
            return *this;
        }
        iterator operator+(int n) const { return iterator(m_ply + 2 * n); }
        bool operator==(const iterator &other) const { return m_ply == other.m_ply; }
        bool operator!=(const iterator &other) const { return m_ply != other.m_ply; }

    private:
        const uchar *m_ply = nullptr;
    };

    static constexpr quint16 NotFound = 0xFFFF;

    explicit SimpleGame(const QByteArray &moves);
    SimpleGame(const QByteArray &moves, const Board &start);
    SimpleGame(const SimpleGame &other);
    SimpleGame &operator=(const SimpleGame &other);
    ~SimpleGame();

    bool hasNonstandardPosition() const { return m_start != nullptr; }
    Board startingPosition() const;
    int plyCount() const { return m_end / 2; }
    const QByteArray &moveBytes() const { return m_moves; }

    iterator begin() const;
    iterator end() const;

    // The ply at which the position arises (0 = the start), or NotFound; `move`
    // receives the move played from it (the zero move at the end or when not found).
    quint16 find(const Board &position, Move *move = nullptr) const;
    bool contains(const Board &position) const { return find(position) != NotFound; }

    bool operator==(const SimpleGame &other) const;
    bool operator!=(const SimpleGame &other) const { return !(*this == other); }

    // 3 different (or exactly one from a set-up position), 1 this is a proper
    // beginning of the other, 0 the other is a proper beginning of this, 2 identical.
    int compare(const SimpleGame &other) const;

    GameSignature signature(Result result, int whiteElo, int blackElo, int year) const;

private:
    std::unique_ptr<Board> m_start;
    QByteArray m_moves;
    int m_end = 0;
};

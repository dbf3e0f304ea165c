// An ordered selection of games of one database by their numbers (1-based; 0 means no
// game): the unit that searches, game lists, exports and batch operations pass around.
// Every game in number order can be kept in a compact all-games form that stores no
// numbers; operations that change single entries turn the set into the explicit list.
// Each game may carry a remembered main-line node (where a search found it), and the
// set the description of the filter that made it. A value with shared storage: copies
// are cheap and may be handed to another thread.
#pragma once

#include "filterdescription.h"

#include <QDebug>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class Database;

class GameSet
{
public:
    // Steps through the numbers of a set by index.
    class iterator
    {
    public:
        iterator(const GameSet &set, qint64 index)
            : m_set(&set)
            , m_index(index)
        { }
        int operator*() const { return (*m_set)[m_index]; }
        iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        iterator &operator--()
        {
            --m_index;
            return *this;
        }
        // Moves this iterator itself by n and returns it.
        iterator &operator+(int n)
        {
            m_index += n;
            return *this;
        }
        bool operator==(const iterator &other) const { return m_index == other.m_index; }
        bool operator!=(const iterator &other) const { return m_index != other.m_index; }
        qint64 index() const { return m_index; }

    private:
        const GameSet *m_set;
        qint64 m_index;
    };

    explicit GameSet(Database *database);
    GameSet(Database *database, const QList<int> &games);

    static GameSet allGames(Database *database);
    static GameSet singleGame(Database *database, int game);
    // Reads the text form "GameSet(3,17,5)"; the empty set for any other text.
    static GameSet fromString(Database *database, const QString &text);

    Database *database() const { return m_database; }
    qint64 databaseSize() const { return m_databaseSize; }
    bool isLinearAll() const { return m_linearAll; }

    qint64 size() const { return m_linearAll ? m_databaseSize : m_games.size(); }
    bool isEmpty() const { return size() == 0; }
    // Every game of the database now: the all-games form of its present size, or a list
    // that holds each of 1 to N exactly once (a count alone would take a list with a
    // repeated number for every game).
    bool isFull() const;
    int operator[](qint64 index) const { return m_linearAll ? int(index + 1) : m_games.at(index); }
    // The number at the index, 0 outside the set.
    int value(qint64 index) const;
    int first() const { return value(0); }
    int last() const { return value(size() - 1); }
    bool isSorted() const;
    // Whether every number is greater than the one before it: no number repeats.
    bool isStrictlyAscending() const;
    qint64 indexOf(int game) const;
    bool contains(int game) const { return indexOf(game) >= 0; }
    // The number `step` places away from the game, within the ends.
    int nextPrevious(int game, int step) const;
    quint16 position(int game) const { return m_positions.value(game, 0); }
    bool hasPositions() const { return !m_positions.isEmpty(); }
    FilterDescription description() const { return m_description; }
    QList<int> toList() const;
    QString toString(const QString &prefix, const QString &suffix) const;

    // Same database object, same numbers in the same order; form, description and
    // positions do not count.
    bool operator==(const GameSet &other) const;
    bool operator!=(const GameSet &other) const { return !(*this == other); }

    iterator begin() const { return iterator(*this, 0); }
    iterator end() const { return iterator(*this, size()); }

    void setLinearAll(bool on);
    void fill() { setLinearAll(true); }
    // Write access to the explicit list, for sorting in place.
    int &operator[](qint64 index);
    int *dataBegin();
    int *dataEnd();

    void append(int game) { m_games.append(game); }
    void append(int game, quint16 position);
    void append(const GameSet &other);
    bool remove(int game);
    bool remove(const GameSet &other);
    bool replace(int oldGame, int newGame);
    // Moves the games of `moved` to follow `target`.
    void move(int target, const GameSet &moved);
    GameSet complement() const;
    // Follows the database's game count: new games are appended, numbers beyond a
    // shrunk database dropped.
    void resize();
    void clear();

    void setPosition(int game, quint16 node) { m_positions.insert(game, node); }
    void setPositions(const GameSet &other);
    void setDescription(const FilterDescription &description) { m_description = description; }

private:
    static qint64 currentSize(const Database *database);
    // A hash set of every number of a set, in either form.
    static QSet<int> numbersOf(const GameSet &set);

    Database *m_database;
    QList<int> m_games;
    QHash<int, quint16> m_positions;
    FilterDescription m_description;
    bool m_linearAll = false;
    qint64 m_databaseSize = 0;
};

QDebug operator<<(QDebug debug, const GameSet &set);
